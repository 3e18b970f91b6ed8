// Fuzzes the reader of server packets with the records inside: the compressed records lie in the
// datagram, expanding them stays within its buffer, and every record read lies in the expanded
// bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include <string>

#include "fuzz_input.h"
#include "net/packet.h"

namespace {

huffman_scratch_t scratch;

// A state packet of a few records of each kind and a text, for the patches to start from.
std::string base_packet() {
    uint8_t records[1024];
    ByteWriter w(records, sizeof(records));
    for (int i = 0; i < 4; i++) {
        net_rigid_t rigid = {{RECORD_RIGID, 4, (uint16_t)(16 + i), 0}, {0, 0, 1}, {1, 0, 0}, {}, {}, {(float)i, 2, 3}};
        write_rigid(w, rigid);
        net_player_t player = {};
        player.header = {RECORD_PLAYER, 0, (uint16_t)i, 0};
        player.health = 100;
        write_player(w, player);
        net_trigger_t trigger = {{RECORD_TRIGGER, 15, (uint16_t)(120 + i), 0}, 1};
        write_trigger(w, trigger);
        net_projectile_t projectile = {};
        projectile.header = {RECORD_PROJECTILE, 6, (uint16_t)(30 + i), 0};
        projectile.owner = -1;
        write_projectile(w, projectile);
    }
    reliablemsg_t text;
    set_reliable(text, 2, "<chat>a: b</chat>");
    servermsg_t h = {};
    h.count = 16;
    static uint8_t out[max_server_packet];
    size_t n = write_state_packet(h, records, w.pos, &text, out, sizeof(out), &scratch);
    return std::string(reinterpret_cast<char*>(out), n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static server_packet_t packet;
    static const std::string base = base_packet();
    const std::string image = patched(base, data, size);
    std::vector<uint8_t> in(image.begin(), image.end());
    if (!read_server_packet(in.data(), in.size(), packet)) return 0;
    if (packet.records < in.data() || packet.records + packet.header.compressed > in.data() + in.size())
        __builtin_trap();
    std::vector<uint8_t> records(max_records_size);
    size_t n = expand_records(packet, records.data(), records.size(), &scratch);
    if (n > records.size()) __builtin_trap();
    records.resize(n);
    ByteReader r(records.data(), records.size());
    net_record_t rec;
    for (unsigned k = 0; k < packet.header.count && read_record(r, rec); k++)
        if (r.pos > records.size()) __builtin_trap();
    return 0;
}
