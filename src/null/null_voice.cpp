// The server build's voice: no coding and no playback, so it neither sends nor plays voice; the
// socket and its rules are the shared ones.
#include "sound/voice.h"

int Voice::init(Audio& audio, unsigned short id) {
    sender_id = id;
    audio_used = &audio;
    return 0;
}
void Voice::release(voice_sender_t& s, Audio*) { s.source = -1; }
void Voice::destroy() { close(); }
void Voice::update_capture(Audio&) {}
int Voice::voice_send(Audio&, const std::vector<client_t*>&, bool, bool) { return 0; }
int Voice::voice_recv(Audio&, const std::vector<client_t*>&, bool, bool) { return 0; }
