// A game object for engine tests: it records what the engine asked of it, and at each step what
// the engine had already done (tick, network counter, a probed entity's flags and leaf).
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"

struct RecordingGame : BaseGame {
    Engine* engine = nullptr;
    struct Seen {
        int tick;
        int sequence;
        int stage_tex;  // stage 1 of `texture`
        unsigned char probe_flags;
        int probe_leaf;
    };
    std::vector<Seen> steps;
    std::vector<int> loads;  // game types
    std::vector<playertype_t> players_added;
    int unloads = 0;
    int setups = 0;
    int map_models = 0;
    texture_t* texture = nullptr;
    int probe = -1;  // entity index to look at during a step

    void init(GameHost* h) override { engine = static_cast<Engine*>(h); }
    void step(int tick) override {
        Entity* p = probe >= 0 && probe < (int)engine->entity_list.size() ? engine->entity_list[probe] : nullptr;
        steps.push_back({tick, engine->netcode.sequence, texture ? texture->stage_tex[1] : 0,
                         p ? p->flags : (unsigned char)0, p ? p->leaf : -1});
    }
    void load(gametype_t type) override {
        gametype = type;
        loads.push_back(type);
    }
    void map_model(Entity&) override { map_models++; }
    void unload() override { unloads++; }
    void destroy() override {}
    void add_player(std::vector<Entity*>&, playertype_t type, int& index, char*) override {
        players_added.push_back(type);
        index = -1;
    }
    void console(int, char*, Menu&, std::vector<Entity*>&) override {}
    void setup_func(std::vector<Entity*>&, Bsp&) override { setups++; }
    void render_hud(double) override {}
    void draw_flash(Player&) override {}
    void draw_icon(float, int, float, float, float) override {}
    bool make_dynamic_ent(net_ent_t, int) override { return false; }
    void endgame(char*) override {}
    void get_state(serverdata_t*) override {}
    bool set_state(const unsigned char*, size_t) override { return false; }
};
