// The packet coder: round trips of random and record-like data, the stream's fixed shapes, its
// worst-case size, and corrupt streams refused without reading or writing out of bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "net/huffman.h"
#include "net/packet.h"

namespace {

using bytes_t = std::vector<uint8_t>;

huffman_scratch_t scratch;

bytes_t compress(const bytes_t& in, size_t cap) {
    bytes_t out(cap + 1, 0xcc);
    size_t n = huffman_compress(in.data(), in.size(), out.data(), cap, &scratch);
    EXPECT_EQ(out[cap], 0xcc) << "wrote past the capacity";
    out.resize(n);
    return out;
}

// Decodes into an exactly sized buffer (with a guard byte behind it); -1 on refusal.
long expand(const bytes_t& stream, size_t cap, bytes_t* result = nullptr) {
    bytes_t out(cap + 1, 0xcc);
    long n = huffman_decompress(stream.data(), stream.size(), out.data(), cap, &scratch);
    EXPECT_EQ(out[cap], 0xcc) << "wrote past the capacity";
    if (result && n >= 0) *result = bytes_t(out.begin(), out.begin() + n);
    return n;
}

void expect_round_trip(const bytes_t& in) {
    bytes_t stream = compress(in, huffman_bound(in.size()));
    ASSERT_GT(stream.size(), 0u);
    EXPECT_LE(stream.size(), huffman_bound(in.size()));
    bytes_t back;
    ASSERT_EQ(expand(stream, in.size(), &back), (long)in.size());
    EXPECT_EQ(back, in);
}

TEST(Huffman, EmptyInputIsTheLoneEndLeaf) {
    bytes_t stream = compress({}, 16);
    // 1, then 256 least significant bit first (0 0 0 0 0 0 0 0 1), padded with zeros.
    EXPECT_EQ(stream, (bytes_t{0x80, 0x40}));
    EXPECT_EQ(expand(stream, 0), 0);
}

// The tree's shape is fixed by its merge rule (the two smallest, ties to the earliest made), so
// small inputs have one stream each.
TEST(Huffman, SmallInputsGiveTheirOneStream) {
    const struct {
        bytes_t in;
        bytes_t stream;
    } rows[] = {
        {{'a', 'b'}, {0x40, 0x2c, 0x32, 0x8c, 0xb0}},
        {{'a', 'b', 'r', 'a', 'c', 'a', 'd', 'a', 'b', 'r', 'a'},
         {0x61, 0x84, 0x03, 0x46, 0x29, 0xc7, 0x19, 0x26, 0x2e, 0x73, 0xd7, 0x20}},
        {{0, 0, 0, 255, 1, 1}, {0x40, 0x0c, 0x01, 0xff, 0x40, 0x23, 0x57}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(compress(row.in, 64), row.stream);
        bytes_t back;
        EXPECT_EQ(expand(row.stream, row.in.size(), &back), (long)row.in.size());
        EXPECT_EQ(back, row.in);
    }
}

TEST(Huffman, OneRepeatedByteTakesOneBitEach) {
    bytes_t in(800, 'q');
    bytes_t stream = compress(in, 2000);
    // Tree: 0, leaf 'q', leaf 256 = 21 bits; 800 one-bit codes and the end code.
    EXPECT_EQ(stream.size(), (21u + 800u + 1u + 7u) / 8u);
    bytes_t back;
    EXPECT_EQ(expand(stream, in.size(), &back), 800);
    EXPECT_EQ(back, in);
}

TEST(Huffman, EveryByteValueAndRandomInputsRoundTrip) {
    bytes_t all;
    for (int v = 0; v < 256; v++) all.push_back((uint8_t)v);
    expect_round_trip(all);
    std::mt19937 rng(11);
    for (size_t size : {1u, 2u, 3u, 100u, 4095u, 16384u}) {
        bytes_t in(size);
        for (uint8_t& b : in) b = (uint8_t)rng();
        expect_round_trip(in);
        // Skewed data: a few common bytes and a long tail of rare ones.
        for (uint8_t& b : in) b = (uint8_t)(rng() % 7 == 0 ? rng() : rng() % 4);
        expect_round_trip(in);
    }
}

TEST(Huffman, RecordLikePacketsShrink) {
    // Forty rigid records of bodies at rest near each other: mostly zeros and repeated floats.
    bytes_t in(40 * net_rigid_size);
    ByteWriter w(in.data(), in.size());
    for (int i = 0; i < 40; i++) {
        net_rigid_t r = {};
        r.header = {RECORD_RIGID, (uint16_t)(i % 3), (uint16_t)(16 + i), 0};
        r.row2[2] = 1.0f;
        r.row0[0] = 1.0f;
        r.position[0] = 100.0f + (float)i;
        r.position[1] = 64.0f;
        write_rigid(w, r);
    }
    ASSERT_TRUE(w.ok);
    bytes_t stream = compress(in, huffman_bound(in.size()));
    EXPECT_LT(stream.size(), in.size() / 3);
    expect_round_trip(in);
}

TEST(Huffman, TheBoundHoldsAndTooSmallAnOutputGivesNothing) {
    std::mt19937 rng(5);
    // Uniform bytes are the hardest input: close to 8 bits a byte plus the full tree.
    for (size_t size : {0u, 1u, 257u, 16384u}) {
        bytes_t in(size);
        for (uint8_t& b : in) b = (uint8_t)rng();
        size_t exact = compress(in, huffman_bound(size)).size();
        ASSERT_GT(exact, 0u);
        EXPECT_LE(exact, huffman_bound(size));
        EXPECT_TRUE(compress(in, exact - 1).empty()) << size;  // never a partial stream
        EXPECT_EQ(compress(in, exact).size(), exact);
    }
    // Counts that make the deepest tree (Fibonacci-like) still stay within the bound.
    bytes_t fib;
    uint64_t a = 1, b = 1;
    for (int sym = 0; sym < 20; sym++) {
        for (uint64_t k = 0; k < a; k++) fib.push_back((uint8_t)sym);
        uint64_t c = a + b;
        a = b;
        b = c;
    }
    expect_round_trip(fib);
}

TEST(Huffman, CorruptStreamsAreRefused) {
    bytes_t in = {'a', 'b', 'b', 'c', 'c', 'c', 0, 255};
    bytes_t good = compress(in, 64);
    ASSERT_GT(good.size(), 2u);
    ASSERT_EQ(expand(good, in.size()), (long)in.size());

    // Every cut before the end symbol.
    for (size_t cut = 0; cut + 1 < good.size(); cut++) {
        bytes_t part(good.begin(), good.begin() + cut);
        EXPECT_EQ(expand(part, 64), -1) << "cut at " << cut;
    }
    struct case_t {
        const char* what;
        bytes_t stream;
        size_t cap;
    } cases[] = {
        {"all zero bits: inner nodes without end", bytes_t(64, 0x00), 64},
        {"a leaf symbol above 256", {0xff, 0xff}, 64},                 // 1, symbol 511
        {"a single byte leaf never ends", {0x80, 0x00}, 64},          // root leaf symbol 0
        {"output above its capacity", good, in.size() - 1},
    };
    for (const case_t& c : cases) EXPECT_EQ(expand(c.stream, c.cap), -1) << c.what;

    // Random garbage is refused or decodes within bounds, never past them.
    std::mt19937 rng(9);
    for (int round = 0; round < 2000; round++) {
        bytes_t junk(1 + rng() % 64);
        for (uint8_t& b : junk) b = (uint8_t)rng();
        long n = expand(junk, 32);
        EXPECT_LE(n, 32);
    }
}

}  // namespace
