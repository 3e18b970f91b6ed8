// The one object of each program that owns every other component.
#pragma once

#include <cstdio>
#include <vector>

#include "game/basegame.h"
#include "game/game_host.h"
#include "map/bsp_hl.h"
#include "map/bsp_q3.h"
#include "files/archives.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "engine/navigation.h"
#include "render/graphics.h"
#include "engine/hashtable.h"
#include "engine/settings.h"
#include "render/light.h"
#include "math/matrix.h"
#include "render/md5model.h"
#include "render/renderer.h"
#include "ui/menu.h"
#include "net/net_host.h"
#include "net/netcode.h"
#include "map/parse.h"
#include "render/heightmap_sphere.h"
#include "render/shader.h"
#include "render/terrain.h"
#include "sound/sound.h"
#include "sound/voice.h"

// The digest of the demo release's pak0.pk3: an archive listed as the full release's but carrying
// this digest switches to the demo menus.
#define DEMO_PAK0_DIGEST "2b6a2dd8ac5cd3f1ab0fa6a23e4f6a54"

class Engine final : public MenuHost, public GameHost, public NetHost {
public:
    static constexpr int max_cmds = 1024;
    static constexpr int max_shader_files = 256;
    static constexpr int max_hacklist = 1024;

    int width = 0, height = 0;
    int tick = 0;
    int quad_ibo = -1, quad_vbo = -1;
    int fullscreen_countdown = 0;
    int menu_countdown = 0;
    int render_mode = 1;
    bool dynamic_res = false;

    // The archives of media/pk3list.txt that every content lookup goes through.
    Archives archives;
    char* cmd_list[max_cmds];
    unsigned cmd_count = 0;
    char* shader_files[max_shader_files];
    int shader_file_count = 0;
    HashTable bindings;

    // Whole-file buffers behind the lists.
    char* cmd_file = nullptr;
    char* hack_file = nullptr;
    char* master_file = nullptr;
    char* wad_file = nullptr;

    Entity* spare_body = nullptr;
    std::vector<Entity*> entity_list;

    // Render and debug switches.
    bool demo_content = false;
    // The digest that marks the demo release's pak0.pk3 (a setting, DEMO_PAK0_DIGEST by default).
    char demo_pak0_digest[33] = DEMO_PAK0_DIGEST;
    bool showhud = true;
    bool shownames = false, showdebug = false, showlines = false;  // the HUD's debug labels and read-outs
    bool r_bloom = true;
    bool r_entities = true;
    bool r_stencil = false;
    bool r_shadowmaps = false;
    bool r_portal = false;
    bool r_map = true;
    bool r_terrain = false;
    bool r_planet = false;
    bool rebuild_shadow_volumes = false;
    bool is_fullscreen = false;
    int r_res = 0;
    int cg_model = 21;
    int cg_team = 2;
    float mouse_sensitivity = 1.0f;
    int selected_light = 107;

    BaseGame* game = nullptr;
    Netcode netcode;
    bool recording = false;
    bool playback = false;
    FILE* demo_file = nullptr;
    // Closes the demo file, recorded or played, and ends both.
    void close_demo();

    MD5Model player_model;
    MD5Model second_model;
    std::vector<surface_t*> surface_list;
    Bsp bsp;
    // The navigation graph of the loaded map and the arrays it reads (made at load from the ".nav"
    // side file, freed at unload).
    Graph graph;
    graph_node_t* nav_nodes = nullptr;
    ref_t* nav_positions = nullptr;
    // A node path from start to goal into the caller's buffer (room for node count + 1 entries),
    // its length into count: 0 when the map has no graph, -1 when there is no path.
    void find_path(int*& path, int& count, int start, int goal);
    HLBsp hlbsp;
    // The landscape, the planets and the height-mapped cubes (engine_terrain.cpp): a map load
    // with r_terrain loads the terrain, with r_planet the first planet; unload releases them.
    Terrain terrain;
    static constexpr int max_planets = 10;
    IsoSphere planets[max_planets];
    IsoCube cubes[max_planets];
    void load_terrain_and_planet();
    void unload_terrain_and_planet();
    bool terrain_touched = false;  // the terrain answered the body's last contact test
    float res_scale = 1.0f;

    ScreenSpace screen_space;
    float ssao_level = 0.0f, object_level = 0.0f, ssao_radius = 0.0f;
    bool ssao_randomize = false;
    int ssao_points = 0;
    float bloom_threshold = 0.9f, bloom_strength = 0.5f, bloom_amount = 20.0f;
    float dof_near = 0.4f, dof_far = 0.1f;

    float znear = 1.0f, zfar = 2001.0f;
    bool infinite_far = true;
    float fov = 50.0f;
    matrix4 projection, ortho;

    Renderer renderer;  // the graphics device, the frame's programs and its render targets
    Sound sound;  // the Audio it drives, the source pools, the loaded sounds, the listener
    Menu menu;
    Frame camera;

    unsigned spiral_ibo = 0, spiral_vbo = 0;
    unsigned lightning_ibo = 0, lightning_vbo = 0;
    unsigned vao = 0;

    int tex_notexture = 0, tex_flare = 0, tex_palette = 0, tex_palette2 = 0;
    int max_dynamic = 100;
    int max_player = 16;

    std::vector<Light*> lights;
    Voice voice;

    ParticleUpdate particle_update;
    ParticleRender particle_render;
    // GPU particles (engine_particles.cpp): the one emitter, moved by the trails the entity pass
    // draws; the step tests whether the eye can see it, the world pass steps and draws it.
    TrailEmitter trail;
    void render_particles(matrix4& view);
    // The spiral and lightning beams of the dynamic entities, as point sprites.
    void render_trails(matrix4& view);
    // The sprite the particles are drawn with when media/flare.png is missing: a soft white dot.
    int make_flare_texture();

    bool started = false;
    void* display = nullptr;
    void* window_address = nullptr;

    // The shell's platform operations, set by the shell before init: the full-screen toggle and
    // the way the program ends. Left null they do nothing / exit(0).
    void (*shell_fullscreen)(void* display, void* window) = nullptr;
    void (*shell_quit)() = nullptr;
    // The Windows shell's window operations, left null elsewhere: the capture of the window (it
    // sets the luminance; false after a message when refused), the display modes listed, a
    // display-mode change, and raw mouse input turned on or off for the window.
    bool (*shell_capture)(void* window, unsigned& luminance, bool quiet) = nullptr;
    int (*shell_display_modes)(char (*modes)[80], int max) = nullptr;
    void (*shell_video_mode)(int width, int height, int bits) = nullptr;
    void (*shell_raw_mouse)(void* window, bool on) = nullptr;
    int shell_screenshots = 0;  // the captures the shell has written

    Engine();
    ~Engine();

    // Life cycle.
    void init(void* display, void* window_address, char* cmdline);
    void destroy();
    void quit();
    void fullscreen();
    void create_objects();
    void load_md5();
    void get_shaderlist_pk3(char** names, int& count);
    int reload_shaders();
    void load_models();
    void enum_resolutions();

    // Start-up pieces, each on its own so it can be run and checked alone.
    void check_archives();
    // Leaves out of the archives every one whose directory cannot be read (missing or damaged):
    // such an archive answers no lookup, and once out of the list it is reported only here.
    void drop_unreadable_archives();
    void apply_hacklist(char** lines, int count);
    void parse_shaders();
    // The Windows server's command line: ";"-separated, the first field the program path, every
    // further non-empty field a console command.
    void run_cmdline(const char* cmdline);

    // Per tick, per frame, per event.
    void step(int tick);
    void render(double last_frametime);
    void resize(int width, int height);
    void keypress(const char* key, bool pressed);
    void keystroke(char code, const char* key);
    bool mousepos(int x, int y, int deltax, int deltay);
    void console(char* cmd);
    void bind_keys();

    // key bindings and input routing
    // Who takes a typed code, by the open modes: the console, the menu, value entry inside the
    // menu (its command runs when the entry ends), the chat line, value entry over the game,
    // nobody, or the game; bind marks a key the settings menu captures first.
    enum key_target_t { KEY_CONSOLE, KEY_MENU, KEY_MENU_VALUE, KEY_CHAT, KEY_VALUE, KEY_NONE, KEY_GAME };
    struct key_route_t {
        bool bind;
        key_target_t target;
    };
    key_route_t key_route() const;
    input_t input = {};       // the local key state, one byte per action
    bool raw_mouse = false;   // Windows raw input: mousepos_raw turns the camera, mousepos does not
    bool mouse_latch = true;  // the next captured motion is the shell's recentring, not a turn
    void handle_game(char code);
    // What the menu starts and reads here.
    void run_command(char* command) override;
    void send_chat(char* text) override;
    bool map_loaded() override;
    int menu_countdown_left() override;
    void start_menu_countdown(int ticks) override;
    unsigned command_count() override;
    const char* command_name(unsigned index) override;
    // What the game reaches here (run_command above serves it too).
    const Archives& game_archives() override { return archives; }
    Sound& game_sound() override { return sound; }
    Graphics& game_graphics() override { return renderer.graphics; }
    Bsp& game_map() override { return bsp; }
    std::vector<Entity*>& game_entities() override { return entity_list; }
    int player_slots() override { return max_player; }
    int crosshair_setting() override { return cg_crosshair; }
    const char* player_name_setting() override { return menu.d_name; }
    bool hud_view(hud_view_t& view) override;  // engine_hud.cpp
    Menu* game_menu() override { return &menu; }
    input_t& game_input() override { return input; }
    Frame& game_camera() override { return camera; }
    bool net_server() override { return netcode.server; }
    bool net_client() override { return netcode.client; }
    Entity* game_spare_body() override { return spare_body; }
    bool demo_content_found() override { return demo_content; }
    int claim_player_slot() override { return get_player(); }
    int claim_dynamic_slot() override { return get_entity(); }
    void release_slot(int index) override { clean_entity(index); }
    void set_zoom(float factor) override { zoom(factor); }
    void set_crosshair_setting(int value) override { cg_crosshair = value; }
    void unload_map() override { unload(); }
    void net_chat(const char* name, const char* text) override;
    // The network hooks of the match (net/server.cpp, net/client_side.cpp).
    const input_t* client_input(int index) override;
    void net_rename(const char* name) override;
    void net_kick(int client) override;
    float light_scale() override { return res_scale; }
    void forget_light(Light* light) override;
    int flip_switch(const char* name) override;
    int game_hitscan(const vec3& origin, const vec3& dir, int self, float range) override {
        vec3 o = origin, d = dir;
        int hit = -1, count = 0;
        hitscan(o, d, &hit, count, self, range);
        return count ? hit : -1;
    }
    int nav_node_count() override { return graph.size(); }
    void nav_find_path(int*& path, int& count, int start, int goal) override { find_path(path, count, start, goal); }
    bool mousepos_raw(int deltax, int deltay);
    void paste(char* text, unsigned length);
    void copy(char* buffer, unsigned size);

    // console commands
    // Every setting the console and the settings menu read, one row each (engine_settings.cpp).
    Settings settings;
    void add_settings();
    // The settings menu's own values, rows of the settings table.
    bool r_skyray = false;
    bool in_invert = false;   // the mouse's pitch turned over
    int r_anisotropic = 0;    // the texture filtering a map load asks for
    int r_vsync = 0;          // 0 off, 1 on, 2 adaptive
    int cg_crosshair = 0;     // -1 off, else the crosshair the game is told
    int in_mouse = 0;         // the mouse input the game is told: 0 window motion, 1 raw input
    float s_volume = 0.5f, s_musicvol = 0.5f, s_sfxvol = 0.5f;
    // Slider positions, 0 to 1, of settings the menu sets through their commands: the brightness
    // (as the exposure), the contrast, the field of view and the mouse sensitivity. Of the
    // commands typed in the console only r_brightness and r_contrast move them.
    float menu_brightness = 0.5f, menu_contrast = 0.5f, menu_fov = 0.1f, menu_sensitivity = 1.0f;
    bool r_ssao = false;
    bool postprocess = false;
    bool bloom_debug = false;
    bool blur = false;
    bool emboss = false;
    bool g_collision = true;  // rigid-body dynamics for every body, not only the player slots
    int in_controller = 0;
    double com_maxfps = 4.0;  // the server build's render interval in milliseconds
    bool voted = false;       // one vote per run
    int votes_yes = 0, votes_no = 0;
    static const int max_display_modes = 32;
    char display_modes[max_display_modes][80] = {};
    int display_mode_count = 0;
    // Captures the frame; unless quiet writes it as a numbered bitmap. Sets the luminance average.
    // True when a picture was captured (and, unless quiet, written); false after a message when
    // there is nothing to capture (the server's window is never shown) or the file failed.
    bool screenshot(unsigned& average, bool quiet);

    // Maps.
    void load(char* map);
    void unload();
    void destroy_buffers();

    // sound-source pools and listener: entry points of the sound subsystem
    // Wave id that plays the built-in teleport sound in the positional pools.
    static constexpr int teleport_wave = Sound::teleport_wave;
    // Makes the four pools of sources (start-up does this once).
    void create_source_pools();
    int get_load_wave(const char* name);
    bool select_wave(int source, const char* name);
    int get_source();
    int get_loop_source();
    int get_global_source();
    int get_global_loop_source();
    bool play_wave_source(int source, int w);
    int play_wave(vec3& position, int w);
    int play_wave_loop(vec3& position, int w);
    int play_wave_global(int w);
    int play_wave_global_loop(int w);
    void set_reference_distance(float distance);
    void set_max_distance(float distance);
    void set_rolloff_factor(float factor);
    void update_audio();
    void create_sources();

    // entity pool (engine_entity.cpp)
    int dynamic_search = 16;  // where get_entity goes on looking (max_player at first)
    int player_search = 0;    // where get_player goes on looking
    // A free dynamic slot (16 to 99), cleaned and reset; -1 after a message when none is free.
    int get_entity();
    // A slot (0 to 15) holding no player, cleaned and reset; -1 after a message when none is free.
    int get_player();
    // Gives back what the slot holds in sound and physics: sources, sentry, body or model, and
    // its light's place in the active list. Other components stay until the reset.
    void clean_entity(int index);
    // Index of the n-th entity (from 0) of that type, -1 when there are fewer.
    int find_type(int code, int n);

    // map loading
    // Loads a map unless one is loaded. `load` is for a name the local user gave; a name a peer
    // chose goes through load_named_by_peer, which never writes the side file.
    void load_named_by_peer(char* map);
    // True when the name passes the map-name rule and names a map that can be read and is not
    // refused; otherwise false after the message loading it would print. Changes nothing.
    bool map_available(const char* map);
    // What the network layer reaches here (engine_net.cpp).
    std::vector<Entity*>& net_entities() override { return entity_list; }
    BaseGame* net_game() override { return game; }
    Bsp& net_map() override { return bsp; }
    Voice& net_voice() override { return voice; }
    Frame& net_camera() override { return camera; }
    Entity* net_spare_body() override { return spare_body; }
    int net_player_slots() override { return max_player; }
    int net_tick() override { return tick; }
    const char* net_player_name() override { return menu.d_name; }
    int net_find_type(int type, int from) override { return find_type(type, from); }
    bool net_map_available(const char* name) override { return map_available(name); }
    void net_load_peer_map(char* name) override { load_named_by_peer(name); }
    void net_unload() override { unload(); }
    void net_clean_entity(int index) override { clean_entity(index); }
    void net_console(char* command) override { console(command); }
    void net_print_chat(const char* text) override { menu.print_chat(text); }
    void net_play_global(int wave) override { play_wave_global(wave); }
    int lights_created = 0;  // lights the entity text made for this map: each light's number
    void load_map(char* map, bool local);
    // What the entity text makes this engine's entities with.
    entity_setup_t entity_setup();
    void load_entities();

    // fixed step
    // A flooding sender cannot hold the step: at most this many datagrams a tick per receive loop.
    static constexpr int max_datagrams_per_tick = 256;
    // Runs receive until it reports no more waiting datagrams or the cap is reached; the count run.
    template <class Receive>
    static int receive_capped(Receive receive) {
        int n = 0;
        while (n < max_datagrams_per_tick && receive()) n++;
        return n;
    }
    static constexpr float light_range_squared = 5760000.0f;  // 2400 units
    void spatial_testing();
    void activate_light(float distance_squared, Light* light);
    // Integrates and collides the bodies (engine_dynamics.cpp).
    void dynamics();

    // body dynamics (engine_dynamics.cpp)
    // One sub-step's contact test: the map, then the terrain, then the other bodies (players and
    // sentries only).
    bool collision_detect(RigidBody& b);
    // Map contact with the response (clip against the plane, step-up, landing); true on contact.
    bool map_collision(RigidBody& b);
    // True when the body's box overlaps one it is tested against: the local player and built
    // sentry bases; running as the server (netcode.server) every sentry base and built sentries
    // too, and a body within reach of any other is pushed away from it.
    bool body_collision(RigidBody& b);
    // The spring demonstration between the first entities of types 2 and 29 (nothing calls it).
    void handle_springs();
    // How far each brush model moved in the last tick (from its offset), so that a mover pushes
    // what it runs into with its own motion; the offsets of the tick before, and the map they
    // belong to.
    vec3 mover_delta[Bsp::max_models];
    vec3 mover_last_offset[Bsp::max_models];
    const void* mover_map = nullptr;
    bool movers_moving = false;  // some brush model moved in the last tick
    // What the mover contacts of the body under way ask for: carry it out of the mover (once a
    // tick), applied when its sub-step is undone.
    vec3 mover_carry;
    bool mover_carried = false;
    void track_movers();
    // One map point of the body in mover `model`: records its push and its carry.
    void mover_contact(RigidBody& b, int model, const vec3& P, const vec3& O, const plane_t& found,
                       vec3& push_normal, float& push_speed);

    // hitscan
    // The nearest entity with a player's or a sentry's body that the ray from origin along dir
    // meets before the map stops it, within range (0 or less: unlimited), never self: hits[0]
    // and count 1, else count 0.
    void hitscan(vec3& origin, vec3& dir, int* hits, int& count, int self, float range);

    // frame drawing (engine_render.cpp)
    // The graphics statistics of the last presented frame (the counters restart at every swap).
    int frame_drawcalls = 0, frame_triangles = 0;
    void present();
    void render_to_framebuffer(double last_frametime);
    void render_scene(bool lit);
    void render_entities(matrix4& view, matrix4& projection, bool lit, bool second, bool cull);
    // The local player's weapon in the view, with its muzzle flash (engine_weapon.cpp).
    void render_weapon(matrix4& view, bool lit, int player);
    // The views of the portal cameras into their targets (engine_portal.cpp).
    void render_portalcamera();
    bool portal_views_due = false;  // a map was loaded: its first frame draws the portal views
    // The player bodies with the animated player model (engine_players.cpp). show_local draws
    // the local player's own body too (the views that are not the player's eyes).
    void render_players(matrix4& view, matrix4& projection, bool lit, bool show_local);
    // A player slot's entity that render_players draws: a living player with a body, of a kind
    // this program shows, visible (a spectator always), the local one only with show_local.
    bool player_drawn(const Entity& e, bool show_local) const;
    // The matrix a player body is drawn with: the body's, stood upright with the model's x along
    // its third axis laid flat; a network client's bodies at the standing height.
    static void player_model_matrix(Entity& e, bool network_client, matrix4& out);
    bool show_local_player = false;  // the main view draws the local player's own body
    bool select_player_animation(int index) override;
    bool bot_hold = false;  // developer setting: bots keep their minds and poses but do not move
    bool bots_held() override { return bot_hold; }
    void render_texture(int texture);
    void zoom(float factor);
    // The bloom pass inside the scene target (the first of the full-screen passes).
    void render_bloom(bool debug);
    // The post program's composite over the scene target (drawn to that many of its colour
    // targets): the effect image added by blending, or in the debug view the first post target's
    // image with its effect in place of the scene. Leaves blending off and units 0 to 2 empty.
    void composite_over_scene(unsigned effect, bool debug, int buffers);
    // Draws into post target t (colour and depth attached, cleared) with the post program, the
    // inputs on units 0 and 1 (0: none).
    void draw_post_pass(int t, unsigned input0, unsigned input1, int effect, int dir, float amount, int xres, int yres);
    // The renderer's targets made (again) at the target size; nothing before start-up, when
    // there is no renderer yet.
    void create_render_targets();

    // shadow passes (engine_shadows.cpp)
    bool r_all_lights = false;  // every light's every face into its shadow maps, every frame
    // Cube faces the shadow-map pass draws a frame (unless all lights), the shadow maps the lit
    // pass binds (units 10 on), and the lights that hold cube targets at once.
    static constexpr int shadow_face_budget = 5;
    static constexpr int max_bound_shadow_maps = 6;
    static constexpr int max_shadow_lights = 6;
    int shadow_faces_drawn = 0;  // by the last shadow-map pass
    int shadow_maps_bound = 0;   // by the last lit pass with shadow maps
    void render_shadowmaps(bool all_lights);
    void render_scene_using_shadowmap(bool lit);
    void ensure_shadow_targets(Light& light);
    // The lit lights' map and entity volumes, rebuilt by the step while r_stencil is on.
    void build_shadow_volumes();
    void render_shadow_volumes();
    void stencil_shadow_pass();
    void render_scene_with_stencil(bool shadow_maps);
    // The passes around the scene target (engine_post.cpp). The dynamic resolution steps res_scale
    // by the last frame's time and resizes every target drawn at that scale together; the
    // full-screen passes run by their switches inside the scene target; the post effects run on
    // the window picture.
    void set_dynamic_resolution(double ms);
    void resize_scaled_targets();
    void render_screen_passes();
    void render_ssao(bool unused);
    void render_skyray(bool debug);
    void render_wave(bool unused);
    void render_post_effects();
    void post_process(int count, int effect);
};
