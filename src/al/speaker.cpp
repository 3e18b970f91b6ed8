#include "sound/speaker.h"

#include <AL/al.h>

#include "sound/audio.h"

// Where the looping source sounds from is settled when the map starts it (Sound::create_sources).
Speaker::Speaker(Entity* owner_in, Audio& audio) : owner(owner_in) {
    source = audio.create_source(false, false);
    loop_source = audio.create_source(true, false);
    wave = -1;
    audio.play(loop_source);
}

Speaker::~Speaker() { source = -1; }

void Speaker::gain(float g) {
    if (source >= 0) alSourcef((ALuint)source, AL_GAIN, g);
}

void Speaker::loop_gain(float g) {
    if (loop_source >= 0) alSourcef((ALuint)loop_source, AL_GAIN, g);
}

void Speaker::destroy(Audio& audio) {
    if (source >= 0) audio.delete_source(source);
    if (loop_source >= 0) audio.delete_source(loop_source);
    source = -1;
    loop_source = -1;
}
