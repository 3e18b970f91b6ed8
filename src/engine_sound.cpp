// The engine's four pools of sound sources and the listener.
#include "engine.h"

void Engine::set_reference_distance(float) {}
