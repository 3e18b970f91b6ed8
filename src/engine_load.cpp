// Loading and leaving a map.
#include "engine.h"

void Engine::load(char*) {}

void Engine::unload() {
    for (Entity* e : entity_list) delete e;
    entity_list.clear();
    if (bsp.loaded) bsp.unload(graphics);
}
