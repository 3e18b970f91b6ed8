// The game-mode interface the engine drives; Quake3 is its one implementation.
#pragma once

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

// The game-state record the server's game fills and the clients' games apply: 28 bytes.
#pragma pack(push, 1)
struct serverdata_t {
    unsigned char bytes[28];
};
#pragma pack(pop)
static_assert(sizeof(serverdata_t) == 28, "serverdata_t travels as 28 bytes");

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
    virtual void make_dynamic_ent(net_ent_t type, int index) = 0;
    virtual void endgame(char* winner) = 0;
    virtual void get_state(serverdata_t* state) = 0;
    virtual void set_state(serverdata_t* state) = 0;
    virtual ~BaseGame() {}
};
