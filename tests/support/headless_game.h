// A headless local game for the content tests and benchmarks: a scratch media/ with the content,
// the engine started without a display (the server build's null renderer and programs), a map
// loaded through the console, and the engine's fixed step run tick by tick.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/player.h"
#include "game/quake3.h"
#include "support/scratch.h"

class HeadlessGame {
public:
    ScratchMedia scratch;
    Engine engine;
    // The engine's log is captured (and dropped) around start-up, map loads and the end; a
    // benchmark, with no test to capture for, turns this off.
    bool quiet = true;

    HeadlessGame() = default;
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;
    ~HeadlessGame() {
        engine.shell_quit = [] {};
        if (quiet) testing::internal::CaptureStdout();
        engine.destroy();
        if (quiet) testing::internal::GetCapturedStdout();
    }

    // Links the media files named (e.g. "maps/oa_dm1.bsp.nav") and the content into the scratch
    // media/, then starts the engine; false when something to link is missing.
    bool start(const std::vector<std::string>& links = {}) {
        for (const std::string& name : links)
            if (!scratch.link(name)) return false;
        if (!scratch.link_content()) return false;
        unsetenv("DISPLAY");
        unsigned long window = 0;
        char cmdline[] = "Varnok2 ";
        if (quiet) testing::internal::CaptureStdout();
        engine.init(nullptr, &window, cmdline);
        if (quiet) testing::internal::GetCapturedStdout();
        return true;
    }
    // Loads maps/MAP.bsp through the console: true once it has loaded with the Quake III game.
    bool load(const std::string& map) {
        if (quiet) testing::internal::CaptureStdout();
        run("map maps/" + map + ".bsp");
        if (quiet) testing::internal::GetCapturedStdout();
        return quake3() && engine.bsp.loaded;
    }

    Quake3* quake3() const { return dynamic_cast<Quake3*>(engine.game); }
    // A console line, as typed.
    void run(const std::string& command) {
        std::string line = command;
        engine.console(&line[0]);
    }
    // Ticks of the engine's fixed step; their log is kept for the caller.
    std::string ticks(int n) {
        testing::internal::CaptureStdout();
        for (int t = 0; t < n; t++) engine.step(engine.tick + 1);
        return testing::internal::GetCapturedStdout();
    }
    // The player slots the bots hold.
    std::vector<int> bots() const {
        std::vector<int> out;
        for (int i = 0; i < engine.max_player; i++) {
            const Entity* e = engine.entity_list[(size_t)i];
            if (e && e->player && e->player->type == PLAYER_BOT) out.push_back(i);
        }
        return out;
    }
};
