// The engine's sound operations: entry points of its sound subsystem, with the engine's archive
// list, camera and entities.
#include "engine/engine.h"

void Engine::create_source_pools() { sound.create_source_pools(); }
// This lookup is given the archive list as well as the name; select_wave passes on just the source
// and the name.
int Engine::get_load_wave(const char* name) { return sound.get_load_wave(name, archives); }
bool Engine::select_wave(int source, const char* name) { return sound.select_wave(source, name); }
int Engine::get_source() { return sound.get_source(); }
int Engine::get_loop_source() { return sound.get_loop_source(); }
int Engine::get_global_source() { return sound.get_global_source(); }
int Engine::get_global_loop_source() { return sound.get_global_loop_source(); }
bool Engine::play_wave_source(int source, int w) { return sound.play_wave_source(source, w); }
// The position is a non-const reference, here and in play_wave_loop, so the caller needs a vec3
// variable and cannot pass a temporary.
int Engine::play_wave(vec3& position, int w) { return sound.play_wave(position, w); }
int Engine::play_wave_loop(vec3& position, int w) { return sound.play_wave_loop(position, w); }
int Engine::play_wave_global(int w) { return sound.play_wave_global(w); }
int Engine::play_wave_global_loop(int w) { return sound.play_wave_global_loop(w); }
void Engine::set_reference_distance(float distance) { sound.set_reference_distance(distance); }
void Engine::set_max_distance(float distance) { sound.set_max_distance(distance); }
void Engine::set_rolloff_factor(float factor) { sound.set_rolloff_factor(factor); }
// Engine::step calls this after game->step and dynamics, so the listener gets the camera and
// entities as this tick left them. Demo playback and an unloaded map return from step before this
// call.
void Engine::update_audio() { sound.update_listener(camera, entity_list); }
void Engine::create_sources() { sound.create_sources(entity_list, camera); }
