// Fuzzes the voice packet reader and the sender rules: no read past the input, the Opus data lies
// inside the packet, and no sender is taken from anyone but a listed client.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "net/client.h"
#include "sound/voice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Voice voice;
    static client_t known;
    static std::vector<client_t*> clients{&known};
    snprintf(known.address, sizeof(known.address), "%s", "127.0.0.1:5000");
    known.qport = 7;
    std::vector<uint8_t> in(data, data + size);
    voice_packet_t p;
    if (!read_voice_packet(in.data(), in.size(), p)) return 0;
    if (p.opus < in.data() || p.opus + p.opus_length != in.data() + in.size() || p.opus_length == 0) __builtin_trap();
    voice_sender_t* s = voice.accept("127.0.0.1:6000", p.sender, clients, false, true);
    if ((s != nullptr) != (p.sender == 7)) __builtin_trap();
    if (voice.senders.size() > (size_t)Voice::max_senders) __builtin_trap();
    return 0;
}
