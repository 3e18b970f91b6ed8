// The arena game object: its defaults, the assets it builds once at start-up and what it resets
// per map. The match rules, the players and the console have files of their own.
#include "game/quake3.h"

#include <cstdio>
#include <cstring>

#include "engine/common.h"
#include "files/archives.h"
#include "sound/sound.h"
#include "files/files.h"
#include "game/quake3_assets.h"
#include "render/model.h"
#include "sound/wave.h"

Quake3::Quake3() {
    gametype = GAMETYPE_CTF;
    fraglimit = 10;
    timelimit = 10;
    capturelimit = 8;
    blue_score = 0;
    red_score = 0;
    notif_timer = 0;
    chat_timer = 0;
    spectator = false;
    model_list = nullptr;
    num_models = 0;
}

// Whatever destroy has not freed yet goes with the object.
Quake3::~Quake3() { destroy(); }

void Quake3::init(GameHost* h) {
    host = h;
    Graphics& gfx = host->game_graphics();
    const Archives& archives = host->game_archives();
    create_crosshair(gfx, archives);
    crosshair_size = 1.0f;
    load_icon();
    create_icon(gfx, archives);
    Sound& sound = host->game_sound();
    load_sounds(sound.audio, sound.waves, archives);
    load_models(gfx);
}

void Quake3::load(gametype_t type) {
    last_spawn = 0;
    gametype = type;
    if (!host) return;
    crosshair = host->crosshair_setting();
    rename_player(host->player_name_setting());
}

void Quake3::unload() {
    last_spawn = 0;
    warmup = true;
    clock = 0;
    warmup_time = 30;
    // The next map fills its own teams and its own bots.
    bots_added = 0;
    num_players = num_red = num_blue = 0;
    red_score = blue_score = 0;
    sudden_death = false;
    clear_announcements();
    zoom_held = false;
}

void Quake3::clear_announcements() {
    for (bool& said : frags_left_said) said = false;
    prepare_said = false;
    sudden_death_said = false;
}

void Quake3::destroy() {
    delete[] model_list;
    model_list = nullptr;
    num_models = 0;
}

// A longer name is cut to what the player record holds.
void Quake3::rename_player(const char* name) {
    size_t n = name ? strnlen(name, sizeof(player_name) - 1) : 0;
    memcpy(player_name, name ? name : "", n);
    player_name[n] = '\0';
}

// One vertex whose tangent carries the crosshair's size; the ten images are picked by crosshair.
void Quake3::create_crosshair(Graphics& gfx, const Archives& archives) {
    vertex_t v{};
    v.position = vec3(0.0f, 0.0f, -1.0f);
    v.color = -1;
    v.tangent = vec4(5.0f, 5.0f, -1.0f, 0.0f);
    crosshair_vbo = gfx.CreateVertexBuffer(&v, 1);
    for (int k = 0; k < 10; k++) {
        char path[64];
        snprintf(path, sizeof(path), "media/gfx/2d/crosshair%c.tga", 'a' + k);
        crosshair_tex[k] = load_texture_pk3(gfx, path, archives, true, 0);
    }
    crosshair = 0;
}

void Quake3::load_icon() {
    for (const icon_row_t& row : icon_table) {
        icon_t icon;
        memset(&icon, 0, sizeof(icon));
        icon.x_offset = row.x_offset;
        icon.y_offset = row.y_offset;
        snprintf(icon.file, sizeof(icon.file), "%s", row.file);
        icons.push_back(icon);
    }
}

// One vertex per icon at its offsets; a missing image leaves texture 0 and the icon draws blank.
void Quake3::create_icon(Graphics& gfx, const Archives& archives) {
    int n = (int)icons.size() < max_icons ? (int)icons.size() : max_icons;
    std::vector<vertex_t> vertices((size_t)n);
    for (int i = 0; i < n; i++) {
        icon_t& icon = icons[(size_t)i];
        vertex_t& v = vertices[(size_t)i];  // value-initialised: all zero
        v.position = vec3(icon.x_offset, icon.y_offset, -1.0f);
        v.color = -1;
        v.tangent = vec4(10.0f, 5.0f, -1.0f, 0.0f);
        // The archive search may rewrite the name it is given; the icon keeps its own.
        char path[sizeof(icon.file)];
        memcpy(path, icon.file, sizeof(path));
        icon.texture = load_texture_pk3(gfx, path, archives, true, 0);
        if (!icon.texture) icon.texture = load_texture(gfx, icon.file, true, 0);
        if (!icon.texture) debugf("Failed to load %s\n", icon.file);
    }
    icon_vbo = gfx.CreateVertexBuffer(vertices.data(), n);
}

static void append_wave(Audio& audio, std::vector<wave_t>& waves, const Archives& archives, const char* name) {
    wave_t w;
    memset(&w, 0, sizeof(w));
    snprintf(w.name, sizeof(w.name), "%s", name);
    audio.load(w, archives);
    // A failed load keeps its name, so the slot still says which sound belongs there.
    snprintf(w.name, sizeof(w.name), "%s", name);
    waves.push_back(w);
}

void Quake3::load_sounds(Audio& audio, std::vector<wave_t>& waves, const Archives& archives) {
    for (int m = 0; m < player_model_count; m++)
        for (int k = 0; k < player_sounds_per_model; k++) {
            char name[128];
            snprintf(name, sizeof(name), player_sound_formats[k], models[m]);
            append_wave(audio, waves, archives, name);
        }
    for (const char* name : global_sounds) append_wave(audio, waves, archives, name);
}

void Quake3::load_models(Graphics& gfx) {
    delete[] model_list;
    model_list = new Model[max_models];
    num_models = 0;
    for (const char* base : game_models) model_list[num_models++].load(gfx, base);
}

