// A real map loaded headless through the "map" command, with a game that records what the engine
// asks of it, and a scripted player body in slot 0: the content tests that move a body over a map
// start from this.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/player.h"
#include "physics/rigidbody.h"
#include "support/recording_game.h"
#include "support/scratch.h"

class MapSession {
public:
    ScratchMedia scratch;
    Engine engine;
    RecordingGame game;
    Entity* player = nullptr;
    RigidBody* body = nullptr;

    MapSession() = default;
    MapSession(const MapSession&) = delete;
    MapSession& operator=(const MapSession&) = delete;
    ~MapSession() {
        engine.unload();
        engine.game = nullptr;
    }

    // Links the content and loads maps/MAP.bsp (its log dropped): true once it has loaded with
    // entities.
    bool load(const std::string& map) {
        if (!scratch.link_content()) return false;
        game.init(&engine);
        engine.game = &game;
        engine.archives.load_list("media/pk3list.txt");
        std::string command = "map maps/" + map + ".bsp";
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        testing::internal::CaptureStdout();
        engine.console(line.data());
        testing::internal::GetCapturedStdout();
        return engine.bsp.loaded && !engine.entity_list.empty();
    }
    // Slot 0 as an entity of `ent_type` with a player's body: 30 wide and 56 high about its
    // position, its middle 4 units up.
    void add_player(int ent_type) {
        player = engine.entity_list[0];
        player->ent_type = ent_type;
        body = new RigidBody(player);
        player->rigid = body;
        player->model = &body->model;
        for (int k = 0; k < 8; k++)
            body->model.aabb[k] = vec3((k & 4) ? 15.0f : -15.0f, (k & 2) ? 32.0f : -24.0f, (k & 1) ? 15.0f : -15.0f);
        body->model.center = vec3(0, 4, 0);
        body->recalc();
        body->set_flag(BODY_PLAYER, true);
        player->player = new Player;
        player->player->entity = player;
    }
    bool ready() const { return body != nullptr; }
};
