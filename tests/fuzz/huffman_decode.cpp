// Fuzzes the packet decoder: it never reads past its input nor writes past its capacity, and what
// it decodes codes again to a stream that decodes to the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/huffman.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static huffman_scratch_t scratch;
    std::vector<uint8_t> in(data, data + size);  // exactly sized, so an over-read is caught
    const size_t cap = 4096;
    std::vector<uint8_t> out(cap);
    long n = huffman_decompress(in.data(), in.size(), out.data(), cap, &scratch);
    if (n < -1 || n > (long)cap) __builtin_trap();
    if (n < 0) return 0;
    std::vector<uint8_t> stream(huffman_bound((size_t)n));
    size_t c = huffman_compress(out.data(), (size_t)n, stream.data(), stream.size(), &scratch);
    if (c == 0) __builtin_trap();
    stream.resize(c);
    std::vector<uint8_t> back((size_t)n);
    if (huffman_decompress(stream.data(), c, back.data(), back.size(), &scratch) != n) __builtin_trap();
    if (n && memcmp(back.data(), out.data(), (size_t)n) != 0) __builtin_trap();
    return 0;
}
