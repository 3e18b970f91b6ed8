// Fuzzes the reader of client packets: a packet it takes is written back to the same bytes, and
// its reliable text is a C string inside the block.
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static client_packet_t packet;
    std::vector<uint8_t> in(data, data + size);
    if (!read_client_packet(in.data(), in.size(), packet)) return 0;
    const reliablemsg_t& r = packet.reliable;
    if (r.size && (r.size < empty_reliable_block || r.size > max_reliable_block)) __builtin_trap();
    if (r.size && strnlen(r.text, r.size - reliable_header_size) == r.size - reliable_header_size) __builtin_trap();
    static uint8_t out[max_client_packet];
    size_t n = write_client_packet(packet, out, sizeof(out));
    if (n != size || memcmp(out, in.data(), size) != 0) __builtin_trap();
    return 0;
}
