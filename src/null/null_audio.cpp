// The server build's sound system: no device is opened and nothing is heard; every source is the
// dummy source 1 so callers take their success paths, and loaded sounds carry no data.
#include <cstdint>

#include "sound/audio.h"
#include "sound/speaker.h"
#include "sound/wave.h"

void Audio::init() {}
void Audio::destroy() {}
void Audio::set_audio_model(int) {}
void Audio::effects(int) {}
void Audio::load(wave_t&, const Archives&) {}
unsigned Audio::load_ogg(const char*, wave_t&) { return 0; }
void Audio::load_doom(wave_t&, int&) {}
int Audio::al_format(wave_t*) { return 0x1103; }
int Audio::check_format(char*, const char*) { return 0; }
char* Audio::find_chunk(char*, const char*, int*, char*) { return (char*)(uintptr_t)0xDEADBEEFu; }
int Audio::create_source(bool, bool) { return 1; }
void Audio::delete_source(int) {}
void Audio::delete_buffer(int) {}
bool Audio::select_buffer(int, int) { return true; }
void Audio::play(int) {}
void Audio::stop(int) {}
void Audio::source_position(int, float*) {}
void Audio::source_velocity(int, float*) {}
void Audio::source_relative(int, bool) {}
void Audio::source_param(int, source_param_t, float) {}
void Audio::listener_position(float*) {}
void Audio::listener_velocity(float*) {}
void Audio::listener_orientation(float*) {}
void Audio::capture_start() {}
void Audio::capture_stop() {}
void Audio::capture_sample(unsigned short*, int& n) { n = 0; }

void Speaker::gain(float) {}
void Speaker::loop_gain(float) {}
