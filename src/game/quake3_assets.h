// The game's fixed asset tables and the positions the rest of the game names in them.
#pragma once

// The player models, by the index a player keeps.
const int player_model_count = 23;
extern const char* const models[player_model_count];

// Sounds: ten per player model first (block m at 10 m), then the game's own sounds. The game is
// the first to add to the engine's sound list, so these positions are the sounds' ids.
const int player_sounds_per_model = 10;
const int player_sound_count = player_model_count * player_sounds_per_model;  // 230
const int global_sound_count = 96;
const int game_sound_count = player_sound_count + global_sound_count;  // 326
extern const char* const player_sound_formats[player_sounds_per_model];
extern const char* const global_sounds[global_sound_count];  // ids 230 on

enum game_sound_t {
    SOUND_TELEPORT_IN = 239,
    SOUND_TELEPORT_OUT = 240,
    SOUND_JUMPPAD = 258,
    SOUND_SUDDEN_DEATH = 286,
    SOUND_PREPARE = 292,
    SOUND_LAVA = 321,  // burning in lava or slime
};

// Game models, cloned by index.
const int game_model_count = 55;
extern const char* const game_models[game_model_count];
enum game_model_t {
    GAME_MODEL_DEFAULT_ITEM = 17,  // the box: dead bodies and anything without a model of its own
    GAME_MODEL_SPAWN_MARKER = 18,
    GAME_MODEL_VIEW_WEAPON_FIRST = 19,  // gauntlet to plasma gun, 19 to 26
    GAME_MODEL_TERRAIN = 50,
    GAME_MODEL_SENTRY_FIRST = 51,  // the three stages, then the base: 51 to 54
    GAME_MODEL_SENTRY_BASE = 54,
};

// HUD icons: file and the offsets added where the HUD draws them.
struct icon_row_t {
    const char* file;
    float x_offset;
    float y_offset;
};
const int icon_count = 67;
extern const icon_row_t icon_table[icon_count];
