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

// used by the console: the frame capture comes with the frame drawing; until then nothing is
// captured and the average is 0.
void Engine::screenshot(unsigned& average, bool) { average = 0; }
