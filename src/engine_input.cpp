// Key bindings and the routing of keys, typed text and pointer motion.
#include "engine.h"

void Engine::bind_keys() {}
void Engine::keypress(const char*, bool) {}
void Engine::keystroke(char, char*) {}
bool Engine::mousepos(int, int, int, int) { return false; }
