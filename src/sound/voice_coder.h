// The Opus coder both programs make for voice: 48 kHz mono, the encoder at the lowest complexity
// (a voice packet is coded every 40 ms on the game's own thread). Only the layers that link Opus
// (src/al, src/null) include this.
#pragma once

#include <opus/opus.h>

#include "engine/common.h"

// A voice encoder, or null after a message.
inline OpusEncoder* create_voice_encoder() {
    int error = 0;
    OpusEncoder* e = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
    if (error != OPUS_OK || !e) {
        debugf("failed to create an encoder: %s\n", opus_strerror(error));
        return nullptr;
    }
    error = opus_encoder_ctl(e, OPUS_SET_COMPLEXITY(0));
    if (error != OPUS_OK) {
        debugf("failed to set complexity: %s\n", opus_strerror(error));
        opus_encoder_destroy(e);
        return nullptr;
    }
    return e;
}

// A voice decoder, or null after a message.
inline OpusDecoder* create_voice_decoder() {
    int error = 0;
    OpusDecoder* d = opus_decoder_create(48000, 1, &error);
    if (error != OPUS_OK || !d) {
        debugf("failed to create decoder: %s\n", opus_strerror(error));
        return nullptr;
    }
    return d;
}
