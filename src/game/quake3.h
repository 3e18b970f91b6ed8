// The arena game: deathmatch and capture the flag on Quake III maps.
#pragma once

#include "game/basegame.h"

class Quake3 : public BaseGame {
public:
    Engine* engine = nullptr;

    Quake3();
    void init(Engine* engine) override;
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
    void make_dynamic_ent(net_ent_t type, int index) override;
    void endgame(char* winner) override;
    void get_state(serverdata_t* state) override;
    void set_state(serverdata_t* state) override;
};
