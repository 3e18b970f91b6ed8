// The engine object: its construction, start-up sequence and orderly shutdown.
#include "engine/engine.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>

#include "engine/common.h"
#include "files/files.h"
#include "files/pak.h"
#include "render/procedural.h"
#include "game/quake3.h"
#include "physics/rigidbody.h"

Engine::Engine() : netcode(this) {
    memset(cmd_list, 0, sizeof(cmd_list));
    memset(shader_files, 0, sizeof(shader_files));
    camera.reset();
    add_settings();
    menu.settings = &settings;
}

Engine::~Engine() {}

// Later steps rely on this order: graphics first, then the archive list, textures and sound, the
// game, the shaders and then their patches. The command line passed here is ignored; run_cmdline
// is what executes one.
void Engine::init(void* display_in, void* window_in, char* cmdline) {
    (void)cmdline;
    display = display_in;
    window_address = window_in;
    started = true;
    snprintf(voice.peer, sizeof(voice.peer), "%s", "127.0.0.1:65530");
    srand((unsigned)time(nullptr));

    ssao_level = 1.0f;
    object_level = 1.0f;
    ssao_radius = 0.01f;
    ssao_randomize = true;
    ssao_points = 8;
    r_map = true;
    r_terrain = false;
    r_planet = false;
    renderer.graphics.StencilFunc(GL_ALWAYS, 255, 255);
    renderer.graphics.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    r_stencil = false;
    rebuild_shadow_volumes = false;
    mouse_sensitivity = 1.0f;
    selected_light = 107;

    game = new Quake3();

    debugf("Varnok2 built %s\n", __DATE__);
    bind_keys();
    ortho = matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    projection = ortho;

    renderer.graphics.init(display, window_address);
    renderer.graphics.clear();
    renderer.graphics.swap();
    // OpenGL keeps the index buffer binding in the selected vertex array, so one is made and
    // selected before create_objects builds its buffers.
    renderer.graphics.CreateVertexArrayObject(vao);
    renderer.graphics.SelectVertexArrayObject(vao);
    create_objects();

    newlinelist("media/cmdlist.txt", cmd_list, max_cmds, cmd_count, &cmd_file);
    archives.load_list("media/pk3list.txt");
    newlinelist("media/sv_master.txt", netcode.master_list, Netcode::max_master, netcode.master_count,
                &master_file);

    // Needs the list loaded above and has to run before the menu files are picked, because
    // demo_content decides between the two sets.
    check_archives();
    drop_unreadable_archives();

    tex_notexture = load_texture(renderer.graphics, "media/notexture.tga", false, 0);
    tex_flare = load_texture(renderer.graphics, "media/flare.png", false, 0);
    if (!tex_flare) tex_flare = make_flare_texture();
    tex_palette = load_texture(renderer.graphics, "media/palette.png", false, 0);
    tex_palette2 = load_texture(renderer.graphics, "media/palette2.png", false, 0);

    make_skybox(renderer.graphics, bsp.sky_num_verts, bsp.sky_num_indices, bsp.sky_vbo, bsp.sky_ibo);

    spare_body = new Entity();
    spare_body->rigid = new RigidBody(spare_body);
    // The entity points at the model inside its own rigid body, so the pointer is good only as
    // long as that body lives.
    spare_body->model = &spare_body->rigid->model;
    spare_body->rigid->load(renderer.graphics, "media/models/thug22/thug22");
    // Shrinks the box about the model's origin to 0.7 of its size on each axis: a corner at 10
    // moves to 7.
    for (vec3& corner : spare_body->rigid->model.aabb) corner = corner * 0.7f;

    renderer.global.init(&renderer.graphics);
    sound.audio.init();
    // The microphone stays closed: it opens only while voice is on and push-to-talk is held.
    voice.init(sound.audio, netcode.qport);

    int lump_size = 0;
    char* lump = get_wadfile("media/doom1.wad", "DSTELEPT", &lump_size, &wad_file);
    if (lump) {
        // files: the lump's description needs a format block of the caller's.
        wave_format_t format = {};
        // wave points at a format block that lives only in this scope, so it must not be used
        // after the block ends.
        wave_t wave = {};
        wave.fmt = &format;
        if (lump_to_wave(lump, lump_size, &wave)) sound.audio.load_doom(wave, sound.teleport_buffer);
    }

    menu.init(&renderer.graphics, &sound.audio, archives);

    create_source_pools();

    game->init(this);

    if (demo_content)
        menu.load("media/newmenu.txt", "media/newstate.txt");
    else
        menu.load("media/fullmenu.txt", "media/fullstate.txt");

    debugf("Loading md5 models...\n");
    load_md5();

    // The targets are square and do not follow the window: a res_scale of 0.5 gives 512 by 512.
    renderer.target_width = renderer.target_height = (int)(res_scale * 1024);
    create_render_targets();

    parse_shaders();

    unsigned hack_count = 0;
    char* hack_lines[max_hacklist];
    newlinelist("media/hacklist.txt", hack_lines, max_hacklist, hack_count, &hack_file);
    // The patches look shaders up in surface_list, so they have to follow parse_shaders; run
    // earlier, they would miss the shaders it adds.
    apply_hacklist(hack_lines, (int)hack_count);

    // Off unless something before this turned it on; it never delays or fails the start-up.
    netcode.name_query();

    debugf("Done\n");
    renderer.graphics.resize(width, height);
    menu.render(renderer.global, false);
    renderer.graphics.swap();
    if (render_mode == 1) {
        renderer.graphics.bindFramebuffer(renderer.fb_main, 2);
        renderer.graphics.resize(renderer.target_width, renderer.target_height);
        renderer.graphics.bindFramebuffer(0, 1);
    }
}

void Engine::check_archives() {
    if (archives.check(demo_pak0_digest)) demo_content = true;
}

void Engine::drop_unreadable_archives() { archives.drop_unreadable(); }

// Pairs of lines: a shader name, then a number that patches the first shader of that name.
void Engine::apply_hacklist(char** lines, int count) {
    // A last line without a partner is ignored: five lines give the pairs 0-1 and 2-3. A number of
    // 0 or more sets the stage count, -1 turns the stages into alpha ones without lightmap, -2
    // deletes the shader, and anything lower changes nothing.
    for (int i = 0; i + 1 < count; i += 2) {
        const char* name = lines[i];
        // Text that holds no number reads as 0, which leaves the shader without stages.
        long number = strtol(lines[i + 1], nullptr, 10);
        for (size_t s = 0; s < surface_list.size(); s++) {
            surface_t* surface = surface_list[s];
            if (strcmp(surface->name, name) != 0) continue;
            if (number >= 0) {
                surface->num_stage = (unsigned)(number < MAX_STAGE ? number : MAX_STAGE);
            } else if (number == -1) {
                unsigned used = surface->num_stage < (unsigned)MAX_STAGE ? surface->num_stage : MAX_STAGE;
                for (unsigned j = 0; j < used; j++) {
                    stage_t& st = surface->stage[j];
                    st.lightmap = false;
                    st.alpha = true;
                    st.blend = blend_t{};
                }
            } else if (number == -2) {
                // Erasing inside the loop works because the break below ends the search at once:
                // the later surfaces move down one place, but s is not used again.
                delete surface;
                surface_list.erase(surface_list.begin() + s);
            }
            break;
        }
    }
}

// Appends to names from count onward, so the caller sets count first. A script held by several
// archives is listed once, and the new strings belong to the caller, who frees them with delete[].
void Engine::get_shaderlist_pk3(char** names, int& count) {
    for (const std::string& member : archives.members(".shader")) {
        const char* line = member.c_str();
        bool known = false;
        for (int i = 0; i < count && !known; i++) known = names[i] && strcmp(names[i], line) == 0;
        if (known) continue;
        if (count >= max_shader_files) {
            debugf("Too many shader scripts, ignoring %s and the rest\n", line);
            return;
        }
        names[count] = new char[256];
        snprintf(names[count], 256, "%s", line);
        count++;
    }
}

// Reads every script from the first archive of the list that holds it: scripts outside
// media/pak0.pk3 are parsed too.
void Engine::parse_shaders() {
    debugf("Loading Quake3 shaders...\n");
    shader_file_count = 0;
    get_shaderlist_pk3(shader_files, shader_file_count);
    if (shader_file_count == 0) debugf("Unable to load shaders!\n");
    for (int i = 0; i < shader_file_count; i++) {
        if (!shader_files[i]) continue;
        int size = 0;
        unsigned char* text = archives.read(shader_files[i], &size);
        debugf("Parsing %s...\n", shader_files[i]);
        // A script that could not be read is passed over, but its name is still freed.
        if (text) {
            parse_shader((char*)text, surface_list, shader_files[i]);
            delete[] text;
        }
        delete[] shader_files[i];
        shader_files[i] = nullptr;
    }
}

void Engine::create_objects() {
    vertex_t quad[4];
    const vec3 positions[4] = {vec3(-1, -1, 0), vec3(-1, 1, 0), vec3(1, -1, 0), vec3(1, 1, 0)};
    const vec2 coords[4] = {vec2(0, 0), vec2(0, 1), vec2(1, 0), vec2(1, 1)};
    for (int i = 0; i < 4; i++) {
        quad[i] = vertex_t();
        quad[i].position = positions[i];
        quad[i].texcoord = coords[i];
        quad[i].color = (int)0xFFFFFFFFu;
    }
    // Two triangles share the diagonal from corner 0 at the bottom left to corner 3 at the top
    // right, and both run clockwise, so face culling treats them alike.
    unsigned indices[6] = {0, 1, 3, 0, 3, 2};
    quad_ibo = renderer.graphics.CreateIndexBuffer(indices, 6);
    quad_vbo = renderer.graphics.CreateVertexBuffer(quad, 4, false);
    // The map and the menu borrow these handles; the engine deletes them in destroy.
    bsp.quad_ibo = menu.quad_ibo = quad_ibo;
    bsp.quad_vbo = menu.quad_vbo = quad_vbo;
    gen_spiral(renderer.graphics, spiral_ibo, spiral_vbo);
    gen_lightning(renderer.graphics, lightning_ibo, lightning_vbo);
}

void Engine::load_md5() {
    const char* animations[2] = {"media/md5/chaingun_stand_fire.md5anim", "media/md5/chaingun_idle.md5anim"};
    player_model.load("media/md5/zcc.md5mesh", animations, 2, renderer.graphics, 0);
}

// Each part is destroyed before it is built again on the same graphics object. The result is that
// of post.init alone.
int Engine::reload_shaders() {
    renderer.lighting.destroy();
    renderer.lighting.init(&renderer.graphics, true);
    renderer.global.destroy();
    renderer.global.init(&renderer.graphics);
    particle_update.destroy();
    particle_update.init(&renderer.graphics);
    particle_render.destroy();
    particle_render.init(&renderer.graphics);
    renderer.post.destroy();
    return renderer.post.init(&renderer.graphics);
}

void Engine::load_models() {
    // Entities below index max_dynamic are skipped: with 100, the first one looked at is number
    // 100, and a shorter list maps nothing.
    for (size_t i = (size_t)max_dynamic; i < entity_list.size(); i++)
        if (entity_list[i] && entity_list[i]->model) game->map_model(*entity_list[i]);
}

void Engine::fullscreen() {
    // Requests are dropped until the countdown set below is back at 0, so a repeated one cannot
    // flip the window straight back.
    if (fullscreen_countdown != 0) return;
    is_fullscreen = !is_fullscreen;
    if (shell_fullscreen && window_address) shell_fullscreen(display, window_address);
    fullscreen_countdown = 125;
}

void Engine::enum_resolutions() {
    display_mode_count = shell_display_modes ? shell_display_modes(display_modes, max_display_modes) : 0;
}

void Engine::quit() {
    if (shell_quit)
        shell_quit();
    else
        exit(0);
}

// The map is left before the game goes, because leaving the map calls into the game.
void Engine::destroy() {
    // Recording ends through the console's own command while the game and the map still exist. The
    // text is a local array because console takes a writable char pointer.
    if (recording) {
        char stop[] = "stop";
        console(stop);
    }
    close_demo();  // a demo still playing
    delete spare_body;
    spare_body = nullptr;
    renderer.graphics.DeleteIndexBuffer(quad_ibo);
    renderer.graphics.DeleteVertexBuffer(quad_vbo);
    delete[] wad_file;
    archives.clear();
    delete[] cmd_file;
    delete[] hack_file;
    delete[] master_file;
    wad_file = cmd_file = hack_file = master_file = nullptr;
    // The lists point into the buffers just freed, so their counts drop to 0 and no loop over them
    // reaches a stale entry.
    cmd_count = 0;
    netcode.master_count = 0;
    netcode.close_sockets();

    debugf("destroying buffers\n");
    destroy_buffers();
    debugf("unloading\n");
    unload();

    if (game) {
        game->destroy();
        delete game;
        game = nullptr;
    }
    debugf("Shutting down.\n");
    for (surface_t* s : surface_list) delete s;
    surface_list.clear();

    renderer.graphics.GetDebugLog();
    debugf("Destroying gfx\n");
    renderer.graphics.destroy();
    debugf("Destroying audio\n");
    // Voice first: its playback sources belong to the sound system's context.
    voice.destroy();
    // voice.destroy stops the microphone only if voice.init has run; this call covers the case
    // where it has not.
    sound.audio.capture_stop();
    sound.audio.destroy();
    debugf("quit\n");
    quit();
}

void Engine::run_cmdline(const char* cmdline) {
    static const char* default_cmdline = ";bind 65535;map media/maps/q3tourney2.bsp;";
    debugf("Dedicated server mode\n");
    debugf("Sending cmdline to console\n");
    debugf("semicolon delimited example:\n%s\n", default_cmdline);
    if (!cmdline || strlen(cmdline) < 2) {
        debugf("No cmdline set, using default: %s\n", default_cmdline);
        cmdline = default_cmdline;
    }
    std::string text(cmdline);
    size_t start = 0;
    bool first = true;
    // The bound includes text.size(), so the field after a final semicolon is visited too. For
    // "a;b", of size 3, the fields start at 0 and 2; then start becomes 4 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        if (first) {
            // The program path: the default command line has an empty one, so both its commands run.
            if (!piece.empty()) debugf("Binary path: %s\n", piece.c_str());
            first = false;
        } else if (!piece.empty()) {
            // The operator's password never reaches the log.
            if (piece.compare(0, 14, "rcon_password ") == 0)
                debugf("Command string: rcon_password (hidden)\n");
            else
                debugf("Command string: %s\n", piece.c_str());
            // console takes a writable, null-terminated line, so each command gets a copy of its
            // own.
            std::vector<char> cmd(piece.begin(), piece.end());
            cmd.push_back('\0');
            console(cmd.data());
        }
        start = end + 1;
    }
    debugf("Finished processing cmdline\n");
}
