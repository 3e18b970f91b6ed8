// The engine's console commands.
#include "engine.h"

#include "common.h"

void Engine::console(char* cmd) {
    if (!cmd) return;
    debugf("Unknown command: %s\n", cmd);
}
