/*
 * Opens the default OpenAL device and context and hands out sources as plain ints, with -1 for
 * none. While context is null, creating a source gives -1 and deleting one does nothing.
 */
#include "audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "common.h"

void Audio::init() {
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
        debugf("Unable to open sound device\n");
        return;
    }
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        debugf("Unable to create sound context\n");
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        return;
    }
    // Stored only after both steps succeeded, so a failed start leaves the two null.
    device = dev;
    context = ctx;
}

void Audio::destroy() {
    if (context) {
        // The context is released from use before it is destroyed, and the device closes last.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext((ALCcontext*)context);
    }
    if (device) alcCloseDevice((ALCdevice*)device);
    context = nullptr;
    device = nullptr;
}

int Audio::create_source(bool, bool) {
    if (!context) return -1;
    ALuint source = 0;
    alGenSources(1, &source);
    return alGetError() == AL_NO_ERROR ? (int)source : -1;
}

void Audio::delete_source(int source) {
    if (source < 0 || !context) return;
    ALuint s = (ALuint)source;
    alDeleteSources(1, &s);
}

void Audio::load_doom(wave_t&, int&) {}
// The microphone stays closed at start-up: capture belongs to voice chat.
void Audio::capture_start() {}
void Audio::capture_stop() {}
