// The speaker's sources through the Audio in use; only the gains talk to the device itself.
#include "sound/speaker.h"

#include "sound/audio.h"

// Where the looping source sounds from is settled when the map starts it (Sound::create_sources).
Speaker::Speaker(Entity* owner_in, Audio& audio) : owner(owner_in) {
    source = audio.create_source(false, false);
    loop_source = audio.create_source(true, false);
    wave = -1;
    audio.play(loop_source);
}

Speaker::~Speaker() { source = -1; }

void Speaker::destroy(Audio& audio) {
    if (source >= 0) audio.delete_source(source);
    if (loop_source >= 0) audio.delete_source(loop_source);
    source = -1;
    loop_source = -1;
}
