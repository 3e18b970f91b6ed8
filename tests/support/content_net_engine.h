// An engine started as the programs start it, with no window, under a player name of its own and
// on the test's clock, for the content tests that run a server and its clients in one process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/engine.h"

inline std::unique_ptr<Engine> start_net_engine(const char* name, uint32_t (*clock)()) {
    std::unique_ptr<Engine> e(new Engine());
    unsigned long window = 0;
    char cmdline[] = "Varnok2 ";
    e->init(nullptr, &window, cmdline);
    snprintf(e->menu.d_name, sizeof(e->menu.d_name), "%s", name);
    e->netcode.clock_ms = clock;
    return e;
}
