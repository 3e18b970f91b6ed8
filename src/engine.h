// The one object of each program that owns every other component.
#pragma once

#include <cstdio>
#include <vector>

#include "audio.h"
#include "basegame.h"
#include "bsp_hl.h"
#include "bsp_q3.h"
#include "entity.h"
#include "frame.h"
#include "graph.h"
#include "graphics.h"
#include "hashtable.h"
#include "isocube.h"
#include "isosphere.h"
#include "light.h"
#include "matrix.h"
#include "md5model.h"
#include "menu.h"
#include "netcode.h"
#include "parse.h"
#include "shader.h"
#include "terrain.h"
#include "voice.h"
#include "wave.h"

// The digest of the demo release's pak0.pk3: an archive listed as the full release's but carrying
// this digest switches to the demo menus.
#define DEMO_PAK0_DIGEST "2b6a2dd8ac5cd3f1ab0fa6a23e4f6a54"

class Engine {
public:
    static constexpr int max_pk3 = 64;
    static constexpr int max_cmds = 1024;
    static constexpr int max_shader_files = 256;
    static constexpr int max_hacklist = 1024;

    int width = 0, height = 0;
    int tick = 0;
    int quad_ibo = -1, quad_vbo = -1;
    int teleport_buffer = 0;
    int fullscreen_countdown = 0;
    int menu_countdown = 0;
    Terrain terrain;
    IsoSphere planets[10];
    IsoCube cubes[10];
    int sources[128];
    int sources_per_pool = 32;
    int render_mode = 1;
    bool dynamic_res = false;

    char* pk3_list[max_pk3];
    unsigned pk3_count = 0;
    char pk3_digest[max_pk3][33];
    char* cmd_list[max_cmds];
    unsigned cmd_count = 0;
    char* shader_files[max_shader_files];
    int shader_file_count = 0;
    HashTable bindings;

    // Whole-file buffers behind the lists.
    char* pk3_file = nullptr;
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

    MD5Model player_model;
    MD5Model second_model;
    std::vector<surface_t*> surface_list;
    Bsp bsp;
    HLBsp hlbsp;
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

    Graphics graphics;
    Audio audio;
    Menu menu;
    Frame camera;

    unsigned spiral_ibo = 0, spiral_vbo = 0;
    unsigned lightning_ibo = 0, lightning_vbo = 0;
    unsigned vao = 0;
    unsigned fb_main = 0, fb_main_color = 0, fb_main_depth = 0, fb_main_color2 = 0;
    unsigned fb_post[4] = {0}, fb_post_color[4] = {0}, fb_post_depth[4] = {0};
    int target_width = 1024, target_height = 1024;
    int multisample = 0;

    int tex_notexture = 0, tex_flare = 0, tex_palette = 0, tex_palette2 = 0;
    int max_dynamic = 100;
    int max_player = 16;

    std::vector<Light*> lights;
    std::vector<wave_t> waves;
    Voice voice;
    Graph graph;

    Global global;
    Post post;
    mLight2 lighting;
    ParticleUpdate particle_update;
    ParticleRender particle_render;

    bool started = false;
    void* display = nullptr;
    void* window_address = nullptr;

    // The shell's platform operations, set by the shell before init: the full-screen toggle and
    // the way the program ends. Left null they do nothing / exit(0).
    void (*shell_fullscreen)(void* display, void* window) = nullptr;
    void (*shell_quit)() = nullptr;

    Engine();
    ~Engine();

    // Life cycle.
    void init(void* display, void* window_address, char* cmdline);
    void destroy();
    void quit();
    void fullscreen();
    void CreateObjects();
    void load_md5();
    void get_shaderlist_pk3(char** names, int& count);
    int reload_shaders();
    void load_models();
    void enum_resolutions();

    // Start-up pieces, each on its own so it can be run and checked alone.
    void check_archives();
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
    void keystroke(char key, char* text);
    bool mousepos(int x, int y, int deltax, int deltay);
    void console(char* cmd);
    void bind_keys();

    // Maps.
    void load(char* map);
    void unload();
    void destroy_buffers();

    // sound-source pools and listener
    void set_reference_distance(float distance);
};
