// The static Huffman coder. Counts are integers (the same order as probabilities over one packet,
// without rounding), nodes are indices into the scratch area, and both bit cursors stop at their
// buffer's end whatever the data says.
#include "net/huffman.h"

namespace {

struct BitOut {
    uint8_t* data;
    size_t capacity_bits;
    size_t pos = 0;
    bool ok = true;

    void put(unsigned bit) {
        if (!ok || pos >= capacity_bits) {
            ok = false;
            return;
        }
        size_t byte = pos >> 3;
        unsigned shift = 7 - (unsigned)(pos & 7);
        if (shift == 7) data[byte] = 0;
        data[byte] |= (uint8_t)((bit & 1u) << shift);
        pos++;
    }
};

struct BitIn {
    const uint8_t* data;
    size_t length_bits;
    size_t pos = 0;

    // 0 or 1, or -1 past the end.
    int get() {
        if (pos >= length_bits) return -1;
        int bit = (data[pos >> 3] >> (7 - (pos & 7))) & 1;
        pos++;
        return bit;
    }
};

bool is_leaf(const huffman_node_t& n) { return n.left < 0; }

// The first node of the work list with the smallest count, taken out of the list.
int16_t take_smallest(huffman_scratch_t& s, int& work_len) {
    int best = 0;
    for (int i = 1; i < work_len; i++)
        if (s.nodes[s.work[i]].count < s.nodes[s.work[best]].count) best = i;
    int16_t node = s.work[best];
    for (int i = best; i + 1 < work_len; i++) s.work[i] = s.work[i + 1];
    work_len--;
    return node;
}

// Pre-order, without recursion: the stack never holds more than the node count.
void write_tree(huffman_scratch_t& s, int16_t root, BitOut& out) {
    int16_t stack[huffman_max_nodes];
    int top = 0;
    stack[top++] = root;
    while (top > 0 && out.ok) {
        const huffman_node_t& n = s.nodes[stack[--top]];
        if (is_leaf(n)) {
            out.put(1);
            for (int b = 0; b < 9; b++) out.put((unsigned)(n.symbol >> b) & 1u);
        } else {
            out.put(0);
            stack[top++] = n.right;
            stack[top++] = n.left;
        }
    }
}

// One subtree; -1 when the input ends, the node storage runs out or a symbol is out of range.
// The depth is bounded by the node storage, since every level makes a node.
int read_tree(huffman_scratch_t& s, BitIn& in, int& made) {
    int bit = in.get();
    if (bit < 0 || made >= huffman_max_nodes) return -1;
    int index = made++;
    huffman_node_t& n = s.nodes[index];
    n.parent = -1;
    n.count = 0;
    if (bit == 1) {
        int symbol = 0;
        for (int b = 0; b < 9; b++) {
            int v = in.get();
            if (v < 0) return -1;
            symbol |= v << b;
        }
        if (symbol > huffman_end) return -1;
        n.left = n.right = -1;
        n.symbol = (int16_t)symbol;
        return index;
    }
    int left = read_tree(s, in, made);
    if (left < 0) return -1;
    int right = read_tree(s, in, made);
    if (right < 0) return -1;
    s.nodes[index].left = (int16_t)left;
    s.nodes[index].right = (int16_t)right;
    s.nodes[index].symbol = -1;
    return index;
}

}  // namespace

extern "C" size_t huffman_compress(const uint8_t* in, size_t in_len, uint8_t* out, size_t out_cap,
                                   huffman_scratch_t* scratch) {
    if (!scratch || !out || (in_len && !in) || in_len > huffman_max_input) return 0;
    huffman_scratch_t& s = *scratch;
    for (int i = 0; i < huffman_symbols; i++) s.counts[i] = 0;
    s.counts[huffman_end] = 1;
    for (size_t i = 0; i < in_len; i++) s.counts[in[i]]++;

    int made = 0, work_len = 0;
    int16_t leaf_of[huffman_symbols];
    for (int sym = 0; sym < huffman_symbols; sym++) {
        leaf_of[sym] = -1;
        if (!s.counts[sym]) continue;
        s.nodes[made] = {-1, -1, -1, (int16_t)sym, s.counts[sym]};
        leaf_of[sym] = (int16_t)made;
        s.work[work_len++] = (int16_t)made++;
    }
    while (work_len > 1) {
        int16_t a = take_smallest(s, work_len);
        int16_t b = take_smallest(s, work_len);
        s.nodes[made] = {a, b, -1, -1, s.nodes[a].count + s.nodes[b].count};
        s.nodes[a].parent = s.nodes[b].parent = (int16_t)made;
        s.work[work_len++] = (int16_t)made++;
    }
    const int16_t root = s.work[0];

    // Each leaf's code from its path up to the root; the step nearest the root is bit 0.
    for (int sym = 0; sym < huffman_symbols; sym++) {
        s.code[sym] = 0;
        s.length[sym] = 0;
        if (leaf_of[sym] < 0) continue;
        int depth = 0;
        for (int16_t n = leaf_of[sym]; s.nodes[n].parent >= 0; n = s.nodes[n].parent) depth++;
        if (depth > 64) return 0;  // cannot happen below huffman_max_input; never code past 64 bits
        int step = depth - 1;
        uint64_t code = 0;
        for (int16_t n = leaf_of[sym]; s.nodes[n].parent >= 0; n = s.nodes[n].parent, step--)
            if (s.nodes[s.nodes[n].parent].right == n) code |= (uint64_t)1 << step;
        s.code[sym] = code;
        s.length[sym] = (uint8_t)depth;
    }

    BitOut bits{out, out_cap > ((size_t)-1 >> 3) ? ((size_t)-1 >> 3) << 3 : out_cap * 8};
    write_tree(s, root, bits);
    for (size_t i = 0; i <= in_len && bits.ok; i++) {
        int sym = i < in_len ? in[i] : huffman_end;
        uint64_t code = s.code[sym];
        for (int b = 0; b < s.length[sym]; b++) bits.put((unsigned)(code >> b) & 1u);
    }
    if (!bits.ok) return 0;
    return (bits.pos + 7) / 8;
}

extern "C" long huffman_decompress(const uint8_t* in, size_t in_len, uint8_t* out, size_t out_cap,
                                   huffman_scratch_t* scratch) {
    if (!scratch || !in || (out_cap && !out) || in_len > huffman_bound(huffman_max_input)) return -1;
    huffman_scratch_t& s = *scratch;
    BitIn bits{in, in_len * 8};
    int made = 0;
    int root = read_tree(s, bits, made);
    if (root < 0) return -1;
    size_t count = 0;
    for (;;) {
        int n = root;
        while (!is_leaf(s.nodes[n])) {
            int bit = bits.get();
            if (bit < 0) return -1;  // the stream ended before its end symbol
            n = bit ? s.nodes[n].right : s.nodes[n].left;
        }
        int sym = s.nodes[n].symbol;
        if (sym == huffman_end) return (long)count;
        if (count >= out_cap) return -1;
        out[count++] = (uint8_t)sym;
    }
}
