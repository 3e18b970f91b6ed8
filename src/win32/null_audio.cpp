// The server build's sound system: no device is opened and nothing is heard; every source is the
// dummy source 1 so callers take their success paths.
#include "audio.h"

void Audio::init() {}
void Audio::destroy() {}
int Audio::create_source(bool, bool) { return 1; }
void Audio::delete_source(int) {}
void Audio::load_doom(wave_t&, int&) {}
void Audio::capture_start() {}
void Audio::capture_stop() {}
