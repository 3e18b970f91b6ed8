// Loading and leaving a map.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/common.h"
#include "engine/engine.h"
#include "files/files.h"
#include "render/light.h"
#include "files/md5sum.h"
#include "map/parse.h"
#include "game/portal_camera.h"
#include "game/projectile.h"
#include "physics/geometry.h"
#include "physics/rigidbody.h"
#include "sound/speaker.h"
#include "game/trigger.h"

namespace {

// Writes the side file, making its directory first: the mark line, then the lump's text.
// Failure only costs the editable copy.
void write_side_file(const char* path, const char* digest, const char* lump) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    std::string text = std::string(side_file_mark) + digest + "\n" + lump;
    if (write_file(path, text.data(), (int)text.size()) != 0) debugf("Unable to write %s\n", path);
}

// The map-name rule, with the message a refused name gets.
bool accepted_map_name(const char* name) {
    if (name && safe_map_name(name)) return true;
    debugf("Refusing map name %.64s: a relative .bsp path of [A-Za-z0-9_./-] under 64 characters\n",
           name ? name : "(null)");
    return false;
}

// Where the first frame looks from: the first deathmatch spawn point, else the first team spawn
// point, else the first player start; -1 when the map has none of them.
int camera_spawn(const std::vector<Entity*>& list, size_t first) {
    int team = -1, start = -1;
    for (size_t i = first; i < list.size(); i++) {
        if (!list[i]) continue;
        const int type = list[i]->ent_type;
        if (type == ENT_SPAWN_DEATHMATCH) return (int)i;
        if (team < 0 && type >= ENT_TEAM_BLUE_SPAWN && type <= ENT_TEAM_RED_PLAYER) team = (int)i;
        if (start < 0 && type == ENT_PLAYER_START) start = (int)i;
    }
    return team >= 0 ? team : start;
}

}  // namespace

void Engine::load(char* map) { load_map(map, true); }

// The map is read and checked into a map object of its own, which the running game never sees.
bool Engine::map_available(const char* name) {
    if (!accepted_map_name(name)) return false;
    std::unique_ptr<Bsp> probe(new Bsp());
    return probe->load(name, archives);
}

void Engine::load_named_by_peer(char* map) { load_map(map, false); }

// The side files ("media/<map>.ent", "media/<map>.nav") sit beside the map under its own name.
void Engine::load_map(char* name, bool local) {
    if (bsp.loaded) return;
    if (!accepted_map_name(name)) return;

    if (game) game->load(strstr(name, "ctf") ? GAMETYPE_CTF : GAMETYPE_DEATHMATCH);
    // The loading screen steps through its events, drawn after each, so it shows progress.
    menu.delta("load", *this);
    renderer.graphics.clear();
    menu.render(renderer.global, false);
    renderer.graphics.swap();
    camera.reset();

    if (renderer.post.init(&renderer.graphics) != 0) menu.print("Failed to load renderer.post shader");
    if (renderer.lighting.init(&renderer.graphics, true) != 0) menu.print("Failed to load mlight2 shader");
    if (particle_render.init(&renderer.graphics) != 0) menu.print("Failed to load particle_render shader");
    if (particle_update.init(&renderer.graphics) != 0) menu.print("Failed to load particle_update shader");
    if (screen_space.init(&renderer.graphics) != 0) menu.print("Failed to load screen_space shader");

    renderer.lighting.fog = 0.0f;
    renderer.lighting.fog_start = 100.0f;
    renderer.lighting.fog_end = 500.0f;
    renderer.lighting.fog_color = vec3(0.0f, 1.0f, 0.0f);
    renderer.lighting.contrast = 2.0f;
    renderer.lighting.ambient = 0.2f;
    renderer.lighting.lightmap = 1.0f;
    renderer.lighting.exposure = 1.0f;
    renderer.lighting.max_lights = 64;
    trail.reset(rand_float(-100.0f, 200.0f), rand_float(-100.0f, 200.0f), rand_float(-100.0f, 200.0f));

    if (!bsp.load(name, archives)) return;
    bsp.generate_meshes(renderer.graphics);  // map drawing: the map's geometry

    menu.delta("entities", *this);
    renderer.graphics.clear();
    menu.render(renderer.global, false);
    renderer.graphics.swap();

    char ent_path[96];
    char nav_path[96];
    snprintf(ent_path, sizeof(ent_path), "media/%s.ent", name);
    snprintf(nav_path, sizeof(nav_path), "media/%s.nav", name);

    // The side file is the editable copy of this map's entities; one written from another copy
    // of the map (an older or newer file under the same name) would put its spawns, items and
    // lights on geometry they were not made for, so it gives way to the map's own text.
    char* lump = bsp.get_entities();
    char digest[33];
    md5sum(lump ? lump : "", lump ? (int)strlen(lump) : 0, digest);
    char* text = get_file(ent_path, nullptr);
    if (text && !side_file_matches(text, digest)) {
        delete[] text;
        text = nullptr;
        if (local) {
            std::string old_path = std::string(ent_path) + ".old";
            std::error_code ec;
            std::filesystem::rename(ent_path, old_path, ec);
            debugf("%s was written for another copy of %s: rewriting it from the map%s%s\n", ent_path, name,
                   ec ? "" : ", the old file kept as ", ec ? "" : old_path.c_str());
        } else {
            debugf("%s was written for another copy of %s: reading the map's own entities\n", ent_path, name);
        }
    }
    for (int i = 0; i < max_dynamic; i++) entity_list.push_back(new Entity());
    lights_created = 0;
    entity_setup_t setup = entity_setup();
    if (text) {
        parse_entity(setup, text, entity_list);
        delete[] text;
    } else if (lump) {
        parse_entity(setup, lump, entity_list);
        // A name a peer chose never makes us write a file.
        if (local) write_side_file(ent_path, digest, lump);
    }
    int map_entities = (int)entity_list.size() - max_dynamic;
    debugf("Loaded %d entities\n", map_entities);

    char* nav = get_file(nav_path, nullptr);
    if (nav) {
        const size_t first_nav = entity_list.size();
        parse_entity(setup, nav, entity_list);
        delete[] nav;
        const int nodes = navdata_to_graph(nav_positions, nav_nodes, entity_list, (int)first_nav);
        print_graph(nav_nodes, nodes);
        graph.load(nav_nodes, nodes, nav_positions);
        debugf("Loaded %d navigation points\n", nodes);
    }

    if (game) game->setup_func(entity_list, bsp);
    // Until the game's own set-up shares out the portal views, the engine does; a second run
    // changes nothing.
    settle_portal_cameras(entity_list, (size_t)max_dynamic, bsp);
    load_entities();

    // A map without deathmatch spawns (a team or single-player map) still opens inside the world.
    int spawn = camera_spawn(entity_list, (size_t)max_dynamic);
    auto place_camera = [&]() {
        if (spawn < 0) return;
        Entity& e = *entity_list[spawn];
        // A spawn's "angle" is the way the player faces: degrees about the up axis, 0 along the
        // map's x when the key is absent. The map's y is our -z, and the camera's forward points
        // back out of the screen.
        const int angle = e.mover ? e.mover->angle : 0;
        if (angle >= 0) {
            const float yaw = (float)angle * 3.14159265f / 180.0f;
            camera.up = vec3(0.0f, 1.0f, 0.0f);
            camera.forward = vec3(-cosf(yaw), 0.0f, sinf(yaw));
        }
        if (e.rigid) e.rigid->frame2ent(&camera);
        camera.pos = e.position;
    };
    place_camera();

    // A first frame, so the level shows while its textures load.
    spatial_testing();
    renderer.graphics.clear();
    renderer.global.Select();
    place_camera();
    for (int unit = 0; unit < 4; unit++) renderer.graphics.SelectTexture(unit, tex_notexture);
    renderer.global.Select();
    matrix4 view;
    camera.set(view);
    matrix4 mvp = view * projection;
    renderer.global.Params(mvp, 0);
    bsp.textures_on = false;
    bsp.last_leaf = -2;

    menu.delta("textures", *this);
    renderer.graphics.clear();
    menu.render(renderer.global, false);
    renderer.graphics.swap();
    bsp.load_textures(renderer.graphics, surface_list, archives, r_anisotropic);  // map drawing
    portal_views_due = true;  // the portal faces show a view from the first frame on

    load_terrain_and_planet();

    menu.delta("loaded", *this);
    menu.stop();
    menu.show_console = false;
    menu.show_menu = false;
    debugf("Map %s loaded\n", name);
}

entity_setup_t Engine::entity_setup() {
    return entity_setup_t{renderer.graphics, sound, archives, lights_created, res_scale, znear, zfar, infinite_far};
}

void Engine::load_entities() {
    if (game && !netcode.client) {
        int index = -1;
        char name[] = "UnnamedPlayer";
        game->add_player(entity_list, PLAYER_LOCAL, index, name);
    }
    create_sources();
    for (size_t i = (size_t)max_dynamic; i < entity_list.size(); i++)
        if (entity_list[i] && entity_list[i]->model && game) game->map_model(*entity_list[i]);
    for (Entity* e : entity_list)
        if (e && e->light && e->rigid) e->rigid->set_flag(BODY_GRAVITY, false);
}

void Engine::unload() {
    if (!bsp.loaded) return;
    netcode.leave();  // the clients are sent away, or the server is left
    if (game) game->unload();
    menu.show_menu = false;
    graph.destroy();
    delete[] nav_nodes;
    delete[] nav_positions;
    nav_nodes = nullptr;
    nav_positions = nullptr;

    for (Entity* e : entity_list) {
        if (!e) continue;
        if (e->speaker) e->speaker->destroy(sound.audio);
        if (e->trigger) e->trigger->destroy(sound.audio);
        if (e->projectile) e->projectile->destroy(sound.audio);
        if (e->light) e->light->destroy(renderer.graphics);
        if (e->portal_camera) e->portal_camera->destroy(renderer.graphics);
        delete e;
    }
    entity_list.clear();
    lights.clear();

    // Every program the load built goes with the map.
    renderer.post.destroy();
    renderer.lighting.destroy();
    particle_render.destroy();
    particle_update.destroy();
    screen_space.destroy();
    bsp.unload(renderer.graphics);
    unload_terrain_and_planet();

    menu.play();
    menu.delta("unload", *this);
    renderer.graphics.clear();
    menu.render(renderer.global, false);
    renderer.graphics.swap();
    menu.show_console = false;
}

void Engine::find_path(int*& path, int& count, int start, int goal) {
    if (graph.size() <= 0) {
        count = 0;
        return;
    }
    // The caller's buffer keeps its address whatever the answer (a null would lose it).
    graph.astar_path(path, nav_positions, start, goal, &count);
}
