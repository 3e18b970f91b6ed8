// The fixed 8 ms step.
#include "engine.h"

void Engine::step(int t) {
    tick = t;
    if (fullscreen_countdown > 0) fullscreen_countdown--;
    if (!bsp.loaded) return;
    if (menu_countdown > 0) menu_countdown--;
}
