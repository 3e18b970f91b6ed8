// The speaker's gains, set on its OpenAL sources.
#include "sound/speaker.h"

#include <AL/al.h>

void Speaker::gain(float g) {
    if (source >= 0) alSourcef((ALuint)source, AL_GAIN, g);
}

void Speaker::loop_gain(float g) {
    if (loop_source >= 0) alSourcef((ALuint)loop_source, AL_GAIN, g);
}
