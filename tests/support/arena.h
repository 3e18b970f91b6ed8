// An arena game on an engine with no map and no devices: the entity list made by hand (player
// slots, the dynamic slots, then spawn points and items), players joined through the game.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/player.h"
#include "game/quake3.h"
#include "game/trigger.h"
#include "physics/rigidbody.h"

struct Arena {
    Engine engine;
    Quake3 game;
    std::vector<Entity*>& list;

    explicit Arena(gametype_t type = GAMETYPE_DEATHMATCH) : list(engine.entity_list) {
        game.host = &engine;
        game.gametype = type;
        game.bots_wanted = 0;  // the tests add their own players
        for (int i = 0; i < engine.max_dynamic; i++) list.push_back(new Entity());
    }
    ~Arena() {
        game.host = nullptr;
        for (Entity* e : list) delete e;
        list.clear();
    }
    int add(int type, const vec3& position) {
        Entity* e = new Entity();
        e->ent_type = type;
        e->position = position;
        list.push_back(e);
        return (int)list.size() - 1;
    }
    Entity* item(const char* action, const vec3& position) {
        Entity* e = list[(size_t)add(5, position)];
        e->trigger = new Trigger(e);
        e->trigger->action = item_action(action);
        return e;
    }
    int join(playertype_t type, const char* name = "Player") {
        std::vector<char> n(name, name + strlen(name) + 1);
        int index = -1;
        game.add_player(list, type, index, n.data());
        return index;
    }
    Player& player(int i) { return *list[(size_t)i]->player; }
    // A command for player i, its console output returned (the log: no menu).
    std::string run(int i, const std::string& command) {
        testing::internal::CaptureStdout();
        game.run_console(i, command.c_str(), nullptr, list);
        return testing::internal::GetCapturedStdout();
    }
    // One game step, its log dropped.
    void step() {
        testing::internal::CaptureStdout();
        game.step(++engine.tick);
        testing::internal::GetCapturedStdout();
    }
};
