// The static Huffman coder of state packets: a code built afresh for each packet, its tree sent in
// front of the coded bytes, so the receiver needs no shared table.
//
// Stream: the tree in pre-order (an inner node is a 0 bit, then its left and right subtrees; a leaf
// is a 1 bit and its 9-bit symbol, least significant bit first), the code of every input byte (root
// step first, 0 left, 1 right), then the code of the end symbol 256. Bits fill each byte from its
// most significant bit; the last byte is padded with zero bits.
//
// Both directions work in a caller's scratch area and allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int huffman_symbols = 257;  // the byte values and the end symbol
constexpr int huffman_end = 256;
constexpr int huffman_max_nodes = 2 * huffman_symbols - 1;  // 513
// Inputs longer than this are refused: it keeps every code within 64 bits.
constexpr size_t huffman_max_input = (size_t)1 << 24;

struct huffman_node_t {
    int16_t left;    // -1 for a leaf
    int16_t right;
    int16_t parent;  // -1 for the root
    int16_t symbol;  // a leaf's symbol
    uint32_t count;  // occurrences under this node (compression only)
};

// The area one compression or decompression works in.
struct huffman_scratch_t {
    uint32_t counts[huffman_symbols];
    huffman_node_t nodes[huffman_max_nodes];
    int16_t work[huffman_symbols];  // the leaves by (count, symbol): the order they are merged in
    uint64_t code[huffman_symbols];  // bit i is the i-th step from the root
    uint8_t length[huffman_symbols];
    // Decoding: where each 8-bit prefix leads from the root, and how many of its bits it takes.
    int16_t prefix_node[256];
    uint8_t prefix_bits[256];
};

// The most bytes compressing n input bytes can take: the largest tree (257 leaves of 10 bits and
// 256 inner nodes of 1) and at most 9 bits a symbol, since a Huffman code is never longer in total
// than the 9-bit fixed code over the same 257 symbols.
constexpr size_t huffman_bound(size_t n) { return (size_t)(257 * 10 + 256 + 9 * (n + 1) + 7) / 8; }

extern "C" {
// The bytes written, or 0 when the stream does not fit into out_cap bytes (nothing partial is
// ever reported) or the input is longer than huffman_max_input.
size_t huffman_compress(const uint8_t* in, size_t in_len, uint8_t* out, size_t out_cap, huffman_scratch_t* scratch);
// The bytes decoded before the end symbol (0 for an empty packet), or -1 on any error: a tree cut
// short or malformed, a stream that ends before its end symbol, or more output than out_cap.
// Never reads past in_len bytes nor writes past out_cap.
long huffman_decompress(const uint8_t* in, size_t in_len, uint8_t* out, size_t out_cap, huffman_scratch_t* scratch);
}
