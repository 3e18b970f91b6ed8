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

// Codes are written whole: up to 56 bits wait in the accumulator, so every code fits beside the
// fewer than 8 bits left over from the last byte.
struct CodeOut {
    uint8_t* data;
    size_t capacity;
    size_t pos = 0;  // bytes written
    uint64_t acc = 0;
    int pending = 0;  // bits in acc
    bool ok = true;

    void put(uint64_t bits, int length) {  // the first bit to send is the highest of length
        acc = (acc << length) | bits;
        pending += length;
        while (pending >= 8) {
            if (pos >= capacity) {
                ok = false;
                pending = 0;
                return;
            }
            pending -= 8;
            data[pos++] = (uint8_t)(acc >> pending);
        }
    }
    void finish() {
        if (pending == 0) return;
        if (pos >= capacity) {
            ok = false;
            return;
        }
        data[pos++] = (uint8_t)(acc << (8 - pending));
        pending = 0;
    }
};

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

    // The merge takes the two smallest nodes, ties going to the node made first. Leaves are made
    // before any inner node and inner nodes are made with growing counts, so two queues give the
    // same order as one list searched from its head: the leaves sorted by (count, symbol), and the
    // inner nodes as they are made.
    int made = 0, leaves = 0;
    int16_t leaf_of[huffman_symbols];
    for (int sym = 0; sym < huffman_symbols; sym++) {
        leaf_of[sym] = -1;
        if (!s.counts[sym]) continue;
        s.nodes[made] = {-1, -1, -1, (int16_t)sym, s.counts[sym]};
        leaf_of[sym] = (int16_t)made;
        // Insertion into the sorted leaf queue; equal counts keep symbol order.
        int at = leaves++;
        while (at > 0 && s.nodes[s.work[at - 1]].count > s.counts[sym]) {
            s.work[at] = s.work[at - 1];
            at--;
        }
        s.work[at] = (int16_t)made++;
    }
    int next_leaf = 0, next_inner = made;
    auto take = [&]() -> int16_t {
        bool leaf = next_leaf < leaves &&
                    (next_inner >= made || s.nodes[s.work[next_leaf]].count <= s.nodes[next_inner].count);
        return leaf ? s.work[next_leaf++] : (int16_t)next_inner++;
    };
    int16_t root = (int16_t)(made - 1);
    for (int merges = leaves - 1; merges > 0; merges--) {
        int16_t a = take();
        int16_t b = take();
        s.nodes[made] = {a, b, -1, -1, s.nodes[a].count + s.nodes[b].count};
        s.nodes[a].parent = s.nodes[b].parent = (int16_t)made;
        root = (int16_t)made++;
    }

    // Each leaf's code from its path up to the root, kept with the root's step as its highest bit.
    for (int sym = 0; sym < huffman_symbols; sym++) {
        s.code[sym] = 0;
        s.length[sym] = 0;
        if (leaf_of[sym] < 0) continue;
        int depth = 0;
        uint64_t code = 0;
        for (int16_t n = leaf_of[sym]; s.nodes[n].parent >= 0; n = s.nodes[n].parent, depth++)
            if (s.nodes[s.nodes[n].parent].right == n) code |= (uint64_t)1 << depth;
        if (depth > 56) return 0;  // cannot happen below huffman_max_input; the writer holds 56 bits
        s.code[sym] = code;
        s.length[sym] = (uint8_t)depth;
    }

    BitOut tree{out, out_cap > ((size_t)-1 >> 3) ? ((size_t)-1 >> 3) << 3 : out_cap * 8};
    write_tree(s, root, tree);
    if (!tree.ok) return 0;
    // The codes continue from the tree's last bit.
    CodeOut codes{out, out_cap, tree.pos / 8};
    codes.pending = (int)(tree.pos & 7);
    codes.acc = codes.pending ? (uint64_t)(out[tree.pos / 8] >> (8 - codes.pending)) : 0;
    for (size_t i = 0; i < in_len && codes.ok; i++) codes.put(s.code[in[i]], s.length[in[i]]);
    codes.put(s.code[huffman_end], s.length[huffman_end]);
    codes.finish();
    return codes.ok ? codes.pos : 0;
}

extern "C" long huffman_decompress(const uint8_t* in, size_t in_len, uint8_t* out, size_t out_cap,
                                   huffman_scratch_t* scratch) {
    if (!scratch || !in || (out_cap && !out) || in_len > huffman_bound(huffman_max_input)) return -1;
    huffman_scratch_t& s = *scratch;
    BitIn bits{in, in_len * 8};
    int made = 0;
    int root = read_tree(s, bits, made);
    if (root < 0) return -1;
    // Eight steps at a time where eight bits are left: the prefix table walks them at once.
    for (int p = 0; p < 256; p++) {
        int n = root, used = 0;
        while (used < 8 && !is_leaf(s.nodes[n])) {
            n = ((p >> (7 - used)) & 1) ? s.nodes[n].right : s.nodes[n].left;
            used++;
        }
        s.prefix_node[p] = (int16_t)n;
        s.prefix_bits[p] = (uint8_t)used;
    }
    size_t count = 0;
    for (;;) {
        int n = root;
        if (bits.pos + 8 <= bits.length_bits) {
            size_t byte = bits.pos >> 3;
            unsigned shift = (unsigned)(bits.pos & 7);
            unsigned window = (unsigned)in[byte] << 8 | (byte + 1 < in_len ? in[byte + 1] : 0u);
            unsigned p = (window >> (8 - shift)) & 0xffu;
            n = s.prefix_node[p];
            bits.pos += s.prefix_bits[p];
        }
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
