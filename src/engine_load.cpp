// Loading and leaving a map.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common.h"
#include "engine.h"
#include "files.h"
#include "light.h"
#include "portal_camera.h"
#include "projectile.h"
#include "rigidbody.h"
#include "speaker.h"
#include "trigger.h"

namespace {

// Writes the side file, making its directory first. Failure only costs the editable copy.
void write_side_file(const char* path, const char* text) {
    // With an error_code, create_directories reports trouble there instead of throwing. The code
    // is not read, because a directory that could not be made shows up as write_file failing just
    // below.
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    if (write_file(path, text, (int)strlen(text)) != 0) debugf("Unable to write %s\n", path);
}

}  // namespace

// The flag decides one thing in load_map: whether a missing .ent side file may be written from the
// map's own entity text.
void Engine::load(char* map) { load_map(map, true); }

void Engine::load_named_by_peer(char* map) { load_map(map, false); }

// The side files ("media/<map>.ent", "media/<map>.nav") sit beside the map under its own name.
void Engine::load_map(char* name, bool local) {
    // A loaded map has to go through unload first; a second load while one is up does nothing.
    if (bsp.loaded) return;
    if (!name || !safe_map_name(name)) {
        debugf("Refusing map name %.64s: a relative .bsp path of [A-Za-z0-9_./-] under 64 characters\n",
               name ? name : "(null)");
        return;
    }

    // The test is case-sensitive and looks anywhere in the name: "maps/q3ctf1.bsp" gives
    // GAMETYPE_CTF, "maps/q3dm17.bsp" gives GAMETYPE_DEATHMATCH.
    if (game) game->load(strstr(name, "ctf") ? GAMETYPE_CTF : GAMETYPE_DEATHMATCH);
    // The loading screen steps through its events, drawn after each, so it shows progress.
    menu.delta("load", *this);
    graphics.clear();
    menu.render(global, false);
    graphics.swap();
    camera.reset();

    // A renderer that fails to start costs only a menu message. The load carries on with the
    // others.
    if (post.init(&graphics) != 0) menu.print("Failed to load post shader");
    if (lighting.init(&graphics, true) != 0) menu.print("Failed to load mlight2 shader");
    if (particle_render.init(&graphics) != 0) menu.print("Failed to load particle_render shader");
    if (particle_update.init(&graphics) != 0) menu.print("Failed to load particle_update shader");
    if (screen_space.init(&graphics) != 0) menu.print("Failed to load screen_space shader");

    lighting.fog = 0.0f;
    lighting.fog_start = 100.0f;
    lighting.fog_end = 500.0f;
    lighting.fog_color = vec3(0.0f, 1.0f, 0.0f);
    lighting.contrast = 2.0f;
    lighting.ambient = 0.2f;
    lighting.lightmap = 1.0f;
    lighting.exposure = 1.0f;
    lighting.max_lights = 64;

    if (!bsp.load(name, pk3_list, (int)pk3_count)) return;
    bsp.generate_meshes(graphics);  // map drawing: the map's geometry

    menu.delta("entities", *this);
    graphics.clear();
    menu.render(global, false);
    graphics.swap();

    char ent_path[96];
    char nav_path[96];
    // The map's extension stays in the name: "maps/q3dm17.bsp" gives "media/maps/q3dm17.bsp.ent".
    // The longest accepted name, 63 characters, needs 6 + 63 + 4 + 1 = 74 of the 96 bytes.
    snprintf(ent_path, sizeof(ent_path), "media/%s.ent", name);
    snprintf(nav_path, sizeof(nav_path), "media/%s.nav", name);

    char* text = get_file(ent_path, nullptr);
    // These blank slots must go in before any parsing. Everything from index max_dynamic on is
    // then a map entity, which the count below and the loop in load_entities depend on.
    for (int i = 0; i < max_dynamic; i++) entity_list.push_back(new Entity());
    lights_created = 0;
    // A side file on disk wins over the entity text inside the map, so an edited copy takes effect
    // at the next load. Its buffer is freed here; the lump came from bsp and is not.
    if (text) {
        parse_entity(this, text, entity_list, graphics, audio);
        delete[] text;
    } else if (char* lump = bsp.get_entities()) {
        parse_entity(this, lump, entity_list, graphics, audio);
        // A name a peer chose never makes us write a file.
        if (local) write_side_file(ent_path, lump);
    }
    int map_entities = (int)entity_list.size() - max_dynamic;
    debugf("Loaded %d entities\n", map_entities);

    char* nav = get_file(nav_path, nullptr);
    if (nav) {
        parse_entity(this, nav, entity_list, graphics, audio);
        delete[] nav;
    }

    if (game) game->setup_func(entity_list, bsp);
    load_entities();

    // A negative index means the map has no such spawn point, and place_camera then leaves the
    // camera as it is.
    int spawn = find_type(ENT_SPAWN_DEATHMATCH, 0);
    auto place_camera = [&]() {
        if (spawn < 0) return;
        Entity& e = *entity_list[spawn];
        if (e.rigid) e.rigid->frame2ent(&camera, input);
        camera.pos = e.position;
    };
    place_camera();

    // A first frame, so the level shows while its textures load.
    spatial_testing();
    graphics.clear();
    global.Select();
    place_camera();
    // The map's own textures come only with load_textures further down, so all four units get the
    // placeholder for now.
    for (int unit = 0; unit < 4; unit++) graphics.SelectTexture(unit, tex_notexture);
    global.Select();
    matrix4 view;
    camera.set(view);
    matrix4 mvp = view * projection;
    global.Params(mvp, 0);
    bsp.textures_on = false;
    bsp.last_leaf = -2;

    menu.delta("textures", *this);
    graphics.clear();
    menu.render(global, false);
    graphics.swap();
    bsp.load_textures(graphics, surface_list, pk3_list, (int)pk3_count, menu.d_anisotropic);  // map drawing

    menu.delta("loaded", *this);
    menu.stop();
    menu.show_console = false;
    menu.show_menu = false;
    debugf("Map %s loaded\n", name);
}

void Engine::load_entities() {
    // A network client adds no local player here; a server or a single-player game does.
    if (game && !netcode.client) {
        int index = -1;
        char name[] = "UnnamedPlayer";
        game->add_player(entity_list, PLAYER_LOCAL, index, name);
    }
    create_sources();
    // Starting at max_dynamic passes over the blank slots, so only entities beyond them are handed
    // to map_model.
    for (size_t i = (size_t)max_dynamic; i < entity_list.size(); i++)
        if (entity_list[i] && entity_list[i]->model && game) game->map_model(*entity_list[i]);
    // This runs over the whole list, the first slots included, so that no light with a body falls
    // under gravity.
    for (Entity* e : entity_list)
        if (e && e->light && e->rigid) e->rigid->set_flag(BODY_GRAVITY, false);
}

void Engine::unload() {
    if (!bsp.loaded) return;
    if (game) game->unload();
    menu.show_menu = false;

    // The components need audio or graphics to let go of their resources, and the Entity
    // destructor has neither. Each destroy must therefore come before the delete, while the
    // pointers can still be reached.
    for (Entity* e : entity_list) {
        if (!e) continue;
        if (e->speaker) e->speaker->destroy(audio);
        if (e->trigger) e->trigger->destroy(audio);
        if (e->projectile) e->projectile->destroy(audio);
        if (e->light) e->light->destroy(graphics);
        if (e->portal_camera) e->portal_camera->destroy(graphics);
        delete e;
    }
    // The pointers are dangling by now. The next load also counts on an empty list, since its
    // blank slots must start at index 0.
    entity_list.clear();
    lights.clear();

    // Every program the load built goes with the map.
    post.destroy();
    lighting.destroy();
    particle_render.destroy();
    particle_update.destroy();
    screen_space.destroy();
    bsp.unload(graphics);

    menu.play();
    menu.delta("unload", *this);
    graphics.clear();
    menu.render(global, false);
    graphics.swap();
    menu.show_console = false;
}
