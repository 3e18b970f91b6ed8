// The arena game: deathmatch and capture the flag on Quake III maps.
#pragma once

#include <cstddef>
#include <vector>

#include "game/basegame.h"
#include "game/game_host.h"
#include "game/trigger.h"
#include "engine/frame.h"
#include "math/vector.h"

class Archives;
class Audio;
class Constructable;
class Graphics;
class RigidBody;
struct net_item_t;
class Projectile;
struct hud_item_t;
struct path_t;
struct hud_view_t;
struct wave_t;

// Letters, digits and spaces only (an empty name too): what a player may be called, by the same
// rule as the server's host name (alphanumeric_space in files/text.h).
bool valid_player_name(const char* name);

// A flag left where its carrier died (not one at its base).
bool is_dropped_flag(const Entity& entity);

class Quake3 : public BaseGame {
public:
    // The model array's size: the upper bound of game models, and of HUD icons.
    static constexpr int max_models = 512;
    static constexpr int max_icons = 512;

    int weapon_bar_timer = 0;  // while above 0 the HUD shows the weapon bar
    GameHost* host = nullptr;  // the program running the game; null before init
    bool blink = false;     // flips once a second; the HUD flashes warnings with it
    int last_spawn = 0;     // index + 1 of the spawn point used last, 0 for none
    int crosshair_tex[10] = {};
    int crosshair_vbo = 0;  // the one crosshair vertex
    int crosshair = 0;      // the selected crosshair: -1 none, 0 to 9
    float crosshair_size = 1.0f;
    int icon_vbo = 0;       // one vertex per HUD icon
    bool warmup = true;     // the match is in its warm-up count-down
    bool game_over = false; // the winner text is showing
    bool faceicon = true;   // draw the status face
    int clock = 0;          // seconds counted by the rules
    int warmup_time = 30;   // length of the warm-up in seconds
    float respawn_contrast = 2.0f;
    int winner_timer = 0;   // frames the winner text stays on screen
    char winner_text[128] = "";
    int num_players = 0;    // players added since start
    int num_blue = 0;
    int num_red = 0;
    int sentry_cooldown = 0;  // ticks until the local player may start another sentry
    bool frags_left_said[3] = {false, false, false};
    bool prepare_said = false;
    bool sudden_death_said = false;
    // Every announcement free to be made again: a new match, or a new warm-up.
    void clear_announcements();
    // The local player's name as last applied (at most 126 characters).
    char player_name[127] = "";
    // A map change asked for by a trigger: it runs after the game step, never while the step walks
    // the entity list the load replaces. Empty when none.
    char pending_map[80] = "";

    Quake3();
    ~Quake3() override;
    void init(GameHost* host) override;
    void step(int tick) override;
    void load(gametype_t type) override;
    void map_model(Entity& entity) override;
    void unload() override;
    void destroy() override;
    void add_player(std::vector<Entity*>& list, playertype_t type, int& index, char* name) override;
    void console(int player, char* cmd, Menu& menu, std::vector<Entity*>& list) override;
    void setup_func(std::vector<Entity*>& list, Bsp& map) override;
    void render_hud(double last_frametime) override;
    void draw_flash(Player& player) override;
    void draw_icon(float size, int icon, float x, float y, float z) override;
    bool make_dynamic_ent(net_ent_t type, int index) override;
    void endgame(char* winner) override;
    void get_state(serverdata_t* state) override;
    bool set_state(const unsigned char* data, size_t length) override;

    // The asset builders of init, in the order it runs them; the lists they append to are
    // indexed by the rest of the game, so their orders are fixed.
    void create_crosshair(Graphics& gfx, const Archives& archives);
    void load_icon();
    void create_icon(Graphics& gfx, const Archives& archives);
    // Appends every game sound to waves, loaded or not, so that positions never shift.
    void load_sounds(Audio& audio, std::vector<wave_t>& waves, const Archives& archives);
    void load_models(Graphics& gfx);

    // One map entity against one player slot, each tick: touch triggers, and doors, plats and
    // buttons that open for a player near them.
    void check_triggers(Player* player, Entity* entity, int player_index, std::vector<Entity*>& list);
    void check_func(Player* player, Entity* entity, int player_index, std::vector<Entity*>& list);
    // Trains and bobbing parts, once a tick: they run while any player is near.
    void handle_func_train(Entity* train);
    void handle_func_bobbing(Entity* entity);
    // The map entities against every player slot holding a player, then the trains.
    void step_world(std::vector<Entity*>& list);
    // True when a player of the list (local, bot, client or remote) is within the distance.
    bool player_near(const vec3& position, float distance) const;

    // A touched trigger's action for the player in that slot. A map change is only queued.
    void run_action(std::vector<Entity*>& list, int player_index, const trigger_action_t& action);
    // Brush volumes the players' bodies touched, and the entities they target.
    void handle_model_trigger(std::vector<Entity*>& list, Entity* entity, int player_index);
    // Fires target when source names it; relays pass on, each relay at most once per chain.
    void check_target(std::vector<Entity*>& list, Entity* source, Entity* target, int player_index);
    // The map change a trigger queued, taken out (false when none).
    bool take_pending_map(char* out, size_t size);

    // Takes the local player's name.
    void rename_player(const char* name);

    // The HUD's drawing (quake3_hud.cpp). The dotted target lines share one vertex buffer,
    // made at the first line and refilled for each: 0 until then.
    static constexpr int line_points = 50;
    int line_vbo = 0;
    void draw_crosshair(hud_view_t& view);
    void draw_line(const vec3& from, const vec3& to, hud_view_t& view);
    // The frame's HUD items, in order.
    void draw_hud(const std::vector<hud_item_t>& plan, hud_view_t& view);
    // ---- match rules and game step (quake3_match.cpp)
    int tick = 0;             // the tick of the step under way: the once-a-second rules read it
    int bots_wanted = 3;      // bots that join a local game in its first tick
    int bots_added = 0;       // bots this map has added
    bool sudden_death = false;  // the time ran out on a tie: the next lead ends the match
    int footstep_counter = 0;   // footstep and gurgle sounds take turns through it
    bool zoom_held = false;     // the local zoom key, acted on once per press
    // The match announcements (count-down, fight, time and frags left, sudden death): the last
    // one made and how many so far; each plays for everyone.
    bool stepping = false;        // the step is walking the entity list
    bool pending_unload = false;  // a disconnect asked for during the step
    int last_announcement = -1;
    int announcements = 0;
    void announce(int wave);
    // A sound of that player's: in the local player's own ears, at the position for anyone else.
    // The source, -1 when none.
    int play_for(const Player& p, vec3 at, int wave);

    // The once-a-second clock: warm-up count-down, time warnings, the time-limit end.
    void clock_second();
    void end_warmup();
    void time_limit_end();
    // Every player, bot and sentry of the player slots for one tick.
    void step_players(std::vector<Entity*>& list);
    // After every frag: the frags-left announcements, the frag limit and a sudden-death lead.
    void handle_frags_left(Player& p);
    // A kill scored: the shooter's frag (none for a suicide or without shooter), the victim's
    // death, the message, then the frag rules. False, doing nothing, unless the victim is a
    // player just killed whose death is not counted yet.
    bool score_kill(int shooter, int victim, const char* weapon_name);
    // The fired triggers' cooldowns, once a tick whatever the number of players.
    void tick_triggers(std::vector<Entity*>& list);

    // ---- joining, spawning and dying (quake3_spawn.cpp)
    // The next spawn point after the last one used, for a team (TEAM_NONE: deathmatch), walking
    // round once; a map with one spawn point reuses it. -1 when the map has none.
    int find_spawn(std::vector<Entity*>& list, team_t team);
    // The respawn of the player in slot i at the next spawn point; false when there is none.
    bool respawn_player(std::vector<Entity*>& list, int i);
    // The holdable teleporter: the player in slot i to the next spawn point, turned its way.
    void teleport_to_spawn(std::vector<Entity*>& list, int i);
    // Puts e 50 units above the point, at rest (its body's last position there too), and with
    // turn facing the way the point does; the local player's view, unless spectating, goes along.
    void place_at(Entity& e, const Entity& point, bool turn);
    void handle_player(int i, input_t& input);
    void player_died(int i);
    // A carried flag left where its carrier died: the other team takes it, its own returns it.
    void drop_flag(std::vector<Entity*>& list, int i);
    // The flags at their bases and the dropped ones, touched by a player (capture, take, return).
    void touch_flag(Player& player, Entity& flag, int index, std::vector<Entity*>& list);
    // A flag of that team back at its base.
    void return_flag(std::vector<Entity*>& list, team_t team);
    // The damage rule for the entity at target: armour takes two of every three; the pain sound.
    // False when nothing was dealt (dead, godmode, no player).
    bool damage_player(std::vector<Entity*>& list, int target, int amount, int pain_cap);

    // ---- game console (quake3_console.cpp)
    // Runs a command the game makes itself, for the player index, through the console.
    void game_command(int player, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    // The console with an optional menu: output goes to the log without one.
    void run_console(int player, const char* cmd, Menu* menu, std::vector<Entity*>& list);
    // A message on the console (the menu when there is one) and the notification lines.
    void notify(const char* text);

    // ---- bots (quake3_bots.cpp)
    // The navigation graph's nodes as entity indices: node n is the entity nav_array[n]. Built
    // at each map load (and again by a route search when the graph's size has changed).
    std::vector<int> nav_array;
    void build_nav_array(const std::vector<Entity*>& list, int nodes);
    // The bots' minds skip their ticks: they stand where they are (their deaths and respawns
    // still run).
    bool bots_paused = false;
    // A route for the bot in slot own_index to the entity target_index over the graph: 0 planned
    // (path count -1 when the graph has no route), -1 the bot's nearest point is the target's, -2
    // no graph or no navigation point.
    int bot_get_path(int target_index, int own_index, path_t& path);
    // One tick along the path: 1 still walking (the count becomes -1 when it gives up, 0 when it
    // must plan again), 0 arrived at the current point or at the end.
    int bot_follow(path_t& path, Entity* bot, float speed);
    // One tick of an exploring bot: a walk to a navigation point picked at random, straight at it
    // when the graph has no route there.
    void bot_explore(int index, float speed);

    // ---- what other parts of the game fill in; empty here
    void handle_weapons(Player& player, input_t& input, int index, bool client_program);
    void handle_bot(int index);
    void build_sentry();
    void step_sentry(int index);
    void check_projectiles(Player* player, Entity* entity, Entity* owner, int player_index, int entity_index,
                           std::vector<Entity*>& list);
    void drop_weapon(int index);
    void drop_powerup(const vec3& position, int net_kind);

    // ---- weapons (quake3_weapons.cpp)
    static constexpr int weapon_slots = 16;  // player slots with sound state of their own
    // Per player slot: the lightning sound was played during this press; the gauntlet loop plays.
    bool lightning_said[weapon_slots] = {};
    bool gauntlet_looping[weapon_slots] = {};
    // The handlers of the eight weapons; sentry is the turret firing for its builder, else null.
    void handle_gauntlet(Player& p, int index, bool client_program);
    void handle_machinegun(Player& p, Constructable* sentry, int index, bool client_program);
    void handle_shotgun(Player& p, int index, bool client_program);
    void handle_grenade(Player& p, int index, bool client_program);
    void handle_rocketlauncher(Player& p, Constructable* sentry, int index, bool client_program);
    void handle_railgun(Player& p, int index, bool client_program);
    void handle_lightning(Player& p, int index, bool client_program);
    void handle_plasma(Player& p, int index, bool client_program);
    // One hitscan hit for the shooter (a sentry fires for its builder): the team rule, the damage
    // through "hurt", the kill rule. The victim index when a player was hurt, else -1.
    int hitscan_hit(int shooter, Constructable* sentry, const vec3& origin, const vec3& dir, float range, int damage,
                    const char* weapon_name);

    // ---- projectiles (quake3_projectiles.cpp)
    // A missile of that weapon fired by the shooter (or its sentry) along the aim: its slot, -1
    // when the pool is full.
    int launch_projectile(int shooter, unsigned weapon, const vec3& origin, const vec3& aim, const Frame& frame,
                          float factor);

    // ---- drops, gibs, decals and short-lived effects (quake3_drops.cpp)
    // Per dynamic slot: ticks an effect (muzzle light, casing, gib, dropped item) has left; the
    // slot is given back and typed free at 0.
    static constexpr int effect_slots = 100;
    int effect_ticks[effect_slots] = {};
    // A dynamic slot for an effect, typed so that it is not handed out again while it lives; -1
    // when the pool is full (the effect is skipped).
    int claim_effect(int type, int ticks);
    // The same for what only shows (casings, gibs, muzzle lights): skipped while fewer than
    // cosmetic_reserve dynamic slots are free, so that missiles, marks and drops find room.
    static constexpr int cosmetic_reserve = 24;
    int claim_cosmetic(int ticks);
    // A new body owned by e, its model a copy of game model game_model when that one is loaded
    // (the body's default model otherwise, e.g. for -1).
    RigidBody* attach_body(Entity& e, int game_model);
    bool has_game_model(int game_model) const { return model_list && game_model >= 0 && game_model < num_models; }
    // A new live projectile owned by e.
    Projectile* attach_projectile(Entity& e);
    // A mark on a wall at e: a still body passing through the map, drawn additively without
    // culling, and a projectile counting its frames down.
    RigidBody* attach_mark(Entity& e, int game_model, int frames, bool live);
    // The trigger of an item that can be picked up: its action, and the pick-up sounds.
    void attach_pickup(Entity& e, const net_item_t& item);
    // Entity slot index (holding e) given back to the engine, reset and typed free.
    void release_slot(Entity& e, int index);
    // The same for an effect's slot: its flight sound stopped, its flags, trail and time cleared.
    void free_effect(int index);
    // The effects' lifetimes, once a tick.
    void expire_effects();
    void handle_gibs(int index);
    // A mark where the ray from position along the frame's aim meets the map; false when it meets
    // nothing solid (or the sky) within reach.
    bool add_decal(const vec3& position, const vec3& aim, const vec3& up, int net_kind, int model, float size,
                   bool live, int frames);
};
