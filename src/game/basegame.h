// The game-mode interface the engine drives; Quake3 is its one implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GameHost;
class Entity;
class Menu;
class Bsp;
class Model;
class Player;

enum gametype_t { GAMETYPE_DEATHMATCH = 0, GAMETYPE_CTF = 2 };
enum playertype_t { PLAYER_NONE = 0, PLAYER_LOCAL = 1, PLAYER_BOT = 2, PLAYER_CLIENT = 3, PLAYER_REMOTE = 4,
                    PLAYER_SPECTATOR = 5 };
enum team_t { TEAM_NONE = 0, TEAM_BLUE = 1, TEAM_RED = 2 };
typedef int net_ent_t;

// The game-state record the server's game fills and the clients' games apply: 28 bytes on the
// wire, little-endian, written and read field by field (game/net_state.h). The limits and scores
// travel in one byte each, so they are kept within 0 to 255 (clamp_state_field).
#pragma pack(push, 1)
struct serverdata_t {
    char tag[6];        // "<data>", no NUL
    uint8_t warmup;     // 255 while the match is in warm-up, else 0
    uint8_t reserved;
    int32_t warmup_time;  // seconds
    int32_t clock;        // seconds
    uint8_t fraglimit;
    uint8_t timelimit;  // minutes
    uint8_t red_score;
    uint8_t blue_score;
    char end_tag[8];    // "</data>" and a NUL
};
#pragma pack(pop)
static_assert(sizeof(serverdata_t) == 28, "serverdata_t travels as 28 bytes");
static_assert(offsetof(serverdata_t, warmup) == 6 && offsetof(serverdata_t, warmup_time) == 8 &&
                  offsetof(serverdata_t, clock) == 12 && offsetof(serverdata_t, fraglimit) == 16 &&
                  offsetof(serverdata_t, timelimit) == 17 && offsetof(serverdata_t, red_score) == 18 &&
                  offsetof(serverdata_t, blue_score) == 19 && offsetof(serverdata_t, end_tag) == 20,
              "serverdata_t fields");

// One HUD icon: the offsets are added to where the HUD draws it; texture 0 when its image is missing.
struct icon_t {
    float x_offset;
    float y_offset;
    int texture;
    char file[128];
};

class BaseGame {
public:
    gametype_t gametype = GAMETYPE_DEATHMATCH;
    int fraglimit = 8;
    int timelimit = 10;
    int capturelimit = 8;
    int blue_score = 0;
    int red_score = 0;
    int notif_timer = 0;
    int chat_timer = 0;
    bool spectator = false;
    Model* model_list = nullptr;  // the game's model array (new[]), freed by destroy
    int num_models = 0;           // entries of model_list loaded so far
    std::vector<icon_t> icons;

    virtual void init(GameHost* host) = 0;
    virtual void step(int tick) = 0;
    virtual void load(gametype_t type) = 0;
    virtual void map_model(Entity& entity) = 0;
    virtual void unload() = 0;
    virtual void destroy() = 0;
    virtual void add_player(std::vector<Entity*>& list, playertype_t type, int& index, char* name) = 0;
    virtual void console(int player, char* cmd, Menu& menu, std::vector<Entity*>& list) = 0;
    virtual void setup_func(std::vector<Entity*>& list, Bsp& map) = 0;
    virtual void render_hud(double last_frametime) = 0;
    virtual void draw_flash(Player& player) = 0;
    virtual void draw_icon(float size, int icon, float x, float y, float z) = 0;
    // Rebuilds dynamic entity `index` (16 to 99) as a client's copy of a network kind; false
    // (after a message, nothing changed) for an index outside the dynamic slots.
    virtual bool make_dynamic_ent(net_ent_t type, int index) = 0;
    virtual void endgame(char* winner) = 0;
    virtual void get_state(serverdata_t* state) = 0;
    // Applies a received record from the bytes left in the datagram; false (changing nothing)
    // when fewer than the record's 28 bytes are left or its tags are damaged.
    virtual bool set_state(const unsigned char* data, size_t length) = 0;
    virtual ~BaseGame() {}
};
