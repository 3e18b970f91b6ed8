// The server build's voice: it makes the same Opus coder as the client, so the program carries a
// working codec, but it opens no microphone and plays nothing. What it does with voice is relay:
// each packet a connected client sends goes on, unchanged, to the server's other clients.
#include "engine/common.h"
#include "sound/voice.h"
#include "sound/voice_coder.h"

int Voice::init(Audio& audio, unsigned short id) {
    sender_id = id;
    audio_used = &audio;
    if (encoder) return 0;
    OpusEncoder* e = create_voice_encoder();
    if (!e) return -1;
    OpusDecoder* d = create_voice_decoder();
    if (!d) {
        opus_encoder_destroy(e);
        return -1;
    }
    encoder = e;
    decoder = d;
    debugf("voice: Opus %s encoder and decoder made (48000 Hz mono); the server relays voice and plays none\n",
           opus_get_version_string());
    return 0;
}

void Voice::release(voice_sender_t& s, Audio*) { s.source = -1; }

void Voice::destroy() {
    close();
    if (encoder) opus_encoder_destroy((OpusEncoder*)encoder);
    if (decoder) opus_decoder_destroy((OpusDecoder*)decoder);
    encoder = nullptr;
    decoder = nullptr;
}

void Voice::update_capture(Audio&) {}
int Voice::voice_send(Audio&, const std::vector<client_t*>&, bool, bool) { return 0; }

int Voice::voice_recv(Audio&, const std::vector<client_t*>& clients, bool client, bool server) {
    // Only a server has use for voice here: it relays. A client of this build hears nothing.
    if (!server) return 0;
    voice_packet_t p;
    voice_sender_t* ignored = nullptr;
    return take_packet(clients, client, server, p, ignored);
}
