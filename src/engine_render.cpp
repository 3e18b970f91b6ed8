// Drawing one frame.
#include "engine.h"

void Engine::render(double) {
    if (!bsp.loaded) return;
}

void Engine::resize(int w, int h) {
    width = w;
    height = h;
    graphics.resize(w, h);
}

void Engine::destroy_buffers() {}
