// The client's voice: Opus coding, the microphone and the streamed playback of every sender.
#include <AL/al.h>
#include <opus/opus.h>

#include <cstring>

#include "engine/common.h"
#include "net/client.h"
#include "sound/audio.h"
#include "sound/voice.h"
#include "sound/voice_coder.h"

namespace {

uint8_t capture_bytes[VOICE_FRAME * 2];  // 8-bit samples; room for a 16-bit block all the same
// Sending and receiving share this scratch block, so its samples last only until the next call of
// either, and the two must not run at the same time.
int16_t pcm[VOICE_FRAME];
uint8_t coded[VOICE_MAX_OPUS];
uint8_t packet[VOICE_MAX_PACKET];

}  // namespace

// May be called again: the id and the sound system are replaced, while an existing encoder is
// kept. Returns -1 only when no encoder could be made.
int Voice::init(Audio& audio, unsigned short id) {
    sender_id = id;
    audio_used = &audio;
    if (encoder) return 0;
    encoder = create_voice_encoder();
    return encoder ? 0 : -1;
}

void Voice::release(voice_sender_t& s, Audio* audio) {
    if (s.decoder) opus_decoder_destroy((OpusDecoder*)s.decoder);
    s.decoder = nullptr;
    if (audio && audio->context && s.source >= 0) {
        audio->stop(s.source);
        // OpenAL refuses to delete a buffer that a source still holds, so the source is stopped
        // and its queue emptied before the buffers go.
        alSourcei((ALuint)s.source, AL_BUFFER, 0);
        audio->delete_source(s.source);
        alDeleteBuffers(2, s.buffers);
    }
    s.source = -1;
}

void Voice::destroy() {
    close();
    if (encoder) opus_encoder_destroy((OpusEncoder*)encoder);
    encoder = nullptr;
    if (audio_used) audio_used->capture_stop();
}

void Voice::update_capture(Audio& audio) {
    // With a capture_source set, the samples come from there and the microphone stays closed.
    const bool want = enabled && talking && !capture_source;
    audio.voice_enabled = enabled;
    if (want && !audio.capture_device) audio.capture_start();
    if (!want && audio.capture_device) audio.capture_stop();
}

int Voice::voice_send(Audio& audio, const std::vector<client_t*>& clients, bool client, bool server) {
    update_capture(audio);
    if (!enabled || !talking || !encoder || !socket.is_open() || (!client && !server)) return 0;
    int n = 0;
    if (capture_source) {
        if (capture_source(capture_data, capture_bytes)) n = VOICE_FRAME;
    } else {
        audio.capture_sample((unsigned short*)capture_bytes, n);
    }
    // Only a full frame is encoded; with anything less, nothing is sent and the result is 0.
    if (n != VOICE_FRAME) return 0;
    // Unsigned 8-bit samples become signed 16-bit ones by flipping the top bit: 128 (silence)
    // gives 0, 0 gives -32768 and 255 gives 32512.
    for (int i = 0; i < VOICE_FRAME; i++) pcm[i] = (int16_t)(uint16_t)((capture_bytes[i] << 8) ^ 0x8000);
    const int length = opus_encode((OpusEncoder*)encoder, pcm, VOICE_FRAME, coded, (opus_int32)sizeof(coded));
    if (length < 0) {
        debugf("encode failed: %s\n", opus_strerror(length));
        return 1;
    }
    const size_t size = write_voice_packet(send_sequence, sender_id, coded, (size_t)length, packet, sizeof(packet));
    // The number moves on for each encoded frame, even when the writer returned 0 and nothing goes
    // out.
    send_sequence++;
    if (size == 0) return 1;
    if (server)
        send_to_clients(packet, size, -1, clients);
    else if (peer[0] && socket.sendto((const char*)packet, (int)size, peer) != (long)size)
        debugf("Failed to send voice data to %s\n", peer);
    return 1;
}

namespace {

// A sender's playback: the first two blocks fill both buffers and start the source; after that
// each block refills the buffer the source has finished with.
void play_block(Audio& audio, voice_sender_t& s, const int16_t* samples, int n) {
    if (!audio.context) return;
    if (s.source < 0) {
        s.source = audio.create_source(false, true);
        if (s.source < 0) return;
        alGenBuffers(2, s.buffers);
    }
    const ALuint source = (ALuint)s.source;
    ALuint buffer = 0;
    if (s.streaming) {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        if (processed <= 0) return;  // both still waiting to be heard: this block is late, skip it
        // The buffer handed back is the oldest one already played, so no more than two are ever
        // queued.
        alSourceUnqueueBuffers(source, 1, &buffer);
    } else {
        buffer = s.buffers[s.block];
    }
    alBufferData(buffer, AL_FORMAT_MONO16, samples, n * 2, 48000);
    alSourceQueueBuffers(source, 1, &buffer);
    if (!s.streaming) {
        s.block++;
        if (s.block == 2) {
            s.streaming = true;
            alSourcePlay(source);
        }
        return;
    }
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // A source that ran out of blocks stops by itself and has to be started again to be heard.
    if (state != AL_PLAYING) alSourcePlay(source);
}

}  // namespace

// Returns 0 when no packet was taken and 1 when one was, even if it had no sender or could not be
// decoded.
int Voice::voice_recv(Audio& audio, const std::vector<client_t*>& clients, bool client, bool server) {
    voice_packet_t p;
    voice_sender_t* s = nullptr;
    if (!take_packet(clients, client, server, p, s)) return 0;
    if (!s) return 1;
    // Opus decoding builds on the earlier frames of the same stream, so each sender keeps a
    // decoder of its own.
    if (!s->decoder) s->decoder = create_voice_decoder();
    if (!s->decoder) return 1;
    const int samples = opus_decode((OpusDecoder*)s->decoder, p.opus, (opus_int32)p.opus_length, pcm, VOICE_FRAME, 0);
    if (samples <= 0) {
        debugf("decoder failed: %s\n", opus_strerror(samples));
        dropped++;
        return 1;
    }
    // Runs before playback, so the callback gets the samples even when there is no sound context.
    if (on_decoded) on_decoded(decoded_data, s->id, pcm, samples);
    play_block(audio, *s, pcm, samples);
    return 1;
}
