// The per-player component of an entity: health, armour, weapons and the rest of a player's state.
//
// The entity owns it (Entity::reset deletes it). All timers count 8 ms ticks unless said otherwise.
#pragma once

#include <vector>

#include "engine/entity.h"
#include "game/basegame.h"
#include "render/model.h"

class Bsp;
class Graphics;

// What a player is doing, as Player::move_state holds it.
enum move_state_t { MOVE_STANDING, MOVE_RUNNING, MOVE_JUMPING, MOVE_CROUCHING, MOVE_FIRING, MOVE_DEAD };

// A bot's decision state, as Player::bot_state holds it.
enum bot_state_t { BOT_IDLE, BOT_ALERT, BOT_ATTACK, BOT_GET_ITEM, BOT_EXPLORE, BOT_DEAD };

// Weapon bits: the held set (Player::weapons) and the selection (Player::weapon) use the same values.
enum weapon_t {
    WEAPON_NONE = 0,
    WEAPON_GAUNTLET = 1,
    WEAPON_MACHINEGUN = 2,
    WEAPON_SHOTGUN = 4,
    WEAPON_GRENADE = 8,
    WEAPON_ROCKET = 16,
    WEAPON_RAILGUN = 32,
    WEAPON_LIGHTNING = 64,
    WEAPON_PLASMA = 128,
};

class Player;

// What belongs to one weapon bit: its first-person model, its muzzle-flash icon and its ammunition.
struct weapon_info_t {
    unsigned short bit;
    int view_model;                   // game model index
    int flash_icon;                   // HUD icon index
    unsigned short Player::*ammo;     // null for the gauntlet, which needs none
};
const int weapon_count = 8;
// In bit order, gauntlet (1) to plasma gun (128).
extern const weapon_info_t weapon_table[weapon_count];
// The row of a single weapon bit; null for 0 or anything that is not one weapon.
const weapon_info_t* weapon_info(unsigned bit);

// A bot's route over the navigation graph: graph node numbers, the count planned (-1 when the
// search gave up) and the node being walked to.
struct path_t {
    int* nodes = nullptr;
    int capacity = 0;  // entries nodes has room for
    int count = 0;
    int position = 0;
    // Following it: calls since the last point was reached, and where the bot stood at the
    // previous call (each bot its own, so that one bot's arrival never cuts another's walk).
    int follow_timer = 0;
    vec3 last_position;
    bool has_last_position = false;
    // Progress toward the current point: the nearest the bot came, and ticks since it came nearer.
    float best_distance = 0.0f;
    int stalled = 0;
    int stall_jumps = 0;  // jumps in a row that brought it no nearer
    // A short walk another way that takes a held bot off what holds it: ticks left, heading.
    int detour = 0;
    vec3 detour_heading;
};

class Player {
public:
    // The room a fresh path buffer has before the navigation graph is known: 64 nodes.
    static constexpr int initial_path_capacity = 64;
    static constexpr int name_size = 128;
    static constexpr int unreachable_size = 1024;
    // The unreachable list is emptied once it is this long, so that items are tried again.
    static constexpr int unreachable_limit = 1000;

    Entity* entity = nullptr;       // owner
    char model_name[128] = "";      // the player model's name (the models table)
    int model = 0;                  // index into models; also the block of ten player sounds, 10 x model
    playertype_t type = PLAYER_NONE;
    int health = 125;               // dead at 0 or below; 125 only until the first respawn
    unsigned short armor = 0;
    unsigned char weapons = WEAPON_GAUNTLET | WEAPON_MACHINEGUN;  // held weapon bits
    unsigned short weapon = WEAPON_MACHINEGUN;                     // selected weapon bit, 0 none
    unsigned short last_weapon = 0;  // the selection the weapon step saw last
    unsigned short rockets = 0, grenades = 0, slugs = 0, shells = 0, bullets = 50, lightning = 0, cells = 0,
                   bfg = 0;
    unsigned char has_teleporter = 0;
    unsigned char has_medkit = 0;
    unsigned char has_flag = 0;     // carries the enemy team's flag
    Entity* toucher = nullptr;      // entity whose body last came within 10 units of this living player
    unsigned short reload = 0;      // ticks until the weapon fires or changes; after death the respawn delay
    unsigned short fall_cooldown = 0;  // no further landing damage or sound while it runs
    unsigned short air = 0;            // ticks with the head under water
    // Powerups, the use-nothing sound's cooldown and invisibility.
    unsigned short flight = 0, regen = 0, haste = 0, quad = 0, use_cooldown = 0, invis = 0;
    unsigned short jumppad_cooldown = 0;   // non-zero while a jump pad's push lasts
    unsigned short teleport_cooldown = 0;
    unsigned short kill_window = 0;        // a further railgun kill within it earns an excellent
    unsigned short rail_streak = 0;        // railgun kills in a row
    unsigned short impressive_timer = 0, excellent_timer = 0, gauntlet_timer = 0;  // reward display
    unsigned short pain_cooldown = 0;
    unsigned short alert_sound_timer = 0;  // bot: before its sighting sound may play again
    unsigned short idle_sound_timer;       // bot: before its next idle sound (set by the constructors)
    unsigned short respawn_delay = 0;      // bot: ticks it stays dead
    unsigned short alive_ticks = 0;        // since the last respawn
    unsigned short sentry_build = 0;       // ticks left of building a sentry
    unsigned short flash[weapon_count] = {};  // muzzle-flash timers, element k for weapon bit 2^k
    int sentry_count = 0;                  // sentries built; neither respawn nor reset clears it

    // movement tuning: what the movement rules read of a player
    float ground_accel = 0.25f;  // acceleration per call on the ground, in flight and in water
    float air_accel = 0.5f;      // acceleration per call in the air (times air_control)
    float ground_speed = 3.0f;   // horizontal limit of the periodic ground cap
    float top_speed = 5.5f;      // limit in the air and in flight (half in water); every ground move sets it
    float air_control = 0.25f;
    float haste_factor = 2.0f;   // speed factor while haste runs

    int sources[2] = {-1, -1};   // the player's sound sources
    bool godmode = false;        // damage does nothing
    bool local = false;          // sounds play without position: this player is the listener
    bool has_quad_light = false;
    bool falling_said = false;   // a falling trigger already announced this life
    bool death_counted = false;  // this life's death is in the statistics (counted once)
    bool corpse = false;         // this life's death handling (sound, drops, corpse) has run
    path_t path;                 // bot route; the constructors make its buffer
    char name[name_size] = "UnnamedPlayer";
    int frags = 0, deaths = 0, hits = 0, shots = 0, impressives = 0, excellents = 0, gauntlets = 0;
    bool weapon_change_seen = false;
    int bot_state = BOT_IDLE;    // bot_state_t
    int bot_search = BOT_IDLE;   // the bot_state seen at the previous item test
    int move_state = MOVE_STANDING;  // move_state_t
    int bot_target = 0;          // entity index of the bot's target item or enemy
    char unreachable[unreachable_size] = "";  // space-separated classnames the bot found no route to
    // An item the bot stood at and could not take (full up): passed over for a while.
    int bot_skip_item = -1;
    int bot_skip_ticks = 0;
    int bot_roam = -1;           // entity index of the navigation point an exploring bot walks to
    int bot_animation = 0;       // the player model's animation the bot is drawn with
    // Where the bot stood when its current 30 s spell began, ticks into it, and whether it went
    // far from there: a bot held fast a whole spell (wedged, or in a pit its graph has no way
    // out of) starts again at a spawn point.
    vec3 bot_anchor;
    int bot_still_ticks = 0;
    bool bot_spell_moved = false;
    float zoom = 4.0f;
    team_t team = TEAM_NONE;
    // First-person weapons, gauntlet, machinegun, shotgun, grenade launcher, rocket launcher,
    // lightning gun, railgun, plasma gun: clones of game models 19 to 26.
    Model view_weapon[weapon_count];

    // A bare player: no owner, no view models. The bodies and their tests need no more.
    Player();
    // A player of the owner entity: model indexes the models table, game_models is the game's model
    // array (null leaves the view models empty). Entity types 52 and 54 make the local and the
    // remote player and set the owner's type code; other types leave type to the creator.
    Player(Entity* owner, int model, team_t team, entity_type_t entity_type, Model* game_models);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Back to life: full start-up loadout, timers and the body's motion cleared.
    void respawn();
    // The start of a match: respawn and every statistic cleared.
    void reset();
    // Death: nothing held and the respawn delay.
    void kill();
    // Draws the selected weapon's view model; additively while invisible.
    void render_weapon(Graphics& gfx);
    // The next held weapon up or down the cycling order; nothing while reload runs.
    void change_weapon_up();
    void change_weapon_down();
    // Selects the strongest held weapon with ammunition; the selection stays when none has any.
    void best_weapon();

    // Takes a name, cut to what the buffer holds.
    void set_name(const char* new_name);
    // Makes room in the path buffer for a route over a graph of node_count nodes (a route holds
    // node_count + 1 entries at most). False, with a message, when it cannot; the buffer is kept.
    bool reserve_path(int node_count);
    // Notes a classname the bot found no route to. The list is emptied once it reaches
    // unreachable_limit characters, or when the name would not fit; it never overflows.
    void add_unreachable(const char* classname);
    // True when classname is one of the noted names (whole names only).
    bool is_unreachable(const char* classname) const;
    // The ammunition counter of a weapon bit; null for the gauntlet or no weapon.
    unsigned short* ammo_of(unsigned bit);

    // ---- a bot's mind (quake3_bots.cpp)
    // Hunts the local player (never a bot or a network client): alert within 500, attack within
    // 400 while the weapon is ready, back to idle beyond.
    void handle_bot(std::vector<Entity*>& entities, int own_index);
    // Picks the best held weapon, then the first item worth fetching: its entity index, with
    // bot_state BOT_GET_ITEM; -1 when there is none (an idle bot starts exploring).
    int bot_search_for_items(std::vector<Entity*>* entities, int own_index);
    // Probes the map around the body and steers away from walls, jumping where the floor ends.
    void avoid_walls(Bsp& map);

private:
    void make_path_buffer();
};
