// Fuzzes the entity record reader on a raw record stream: each record read takes exactly its
// kind's size from the bytes left, and the reader stops at the first that cannot be sized or
// does not fit.
#include <cstdint>
#include <vector>

#include "net/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> in(data, data + size);
    ByteReader r(in.data(), in.size());
    net_record_t rec;
    for (;;) {
        size_t before = r.pos;
        if (!read_record(r, rec)) {
            if (r.pos != before) __builtin_trap();
            break;
        }
        if (r.pos - before != record_size(rec.header.kind) || r.pos > in.size()) __builtin_trap();
    }
    return 0;
}
