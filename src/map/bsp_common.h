// What the map loaders share: the refusal message, index and lump placement checks, and the
// change from the files' z-up axes to the engine's y-up ones.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "math/vector.h"

// The reason a map is refused, kept for the one message load prints.
struct refusal_t {
    char text[160] = {0};
    bool refuse(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
    {
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        return false;
    }
};

inline bool index_ok(int64_t i, unsigned total) { return i >= 0 && i < (int64_t)total; }

// (x, y, z) to (x, z, -y).
inline void y_up(vec3& v) {
    float y = v.y;
    v.y = v.z;
    v.z = -y;
}

// A lump a loader reads, and whether it is read as records of 4-byte fields (which must then be
// aligned).
struct lump_rule_t {
    int lump;
    bool aligned;
};

// Every lump named lies inside the file after the header, aligned when its rule says so, apart
// from the others (the axis change rewrites lumps in place). Lump is the file's lump record: an
// offset and a length.
template <class Lump, size_t N>
bool check_lumps(const Lump* lumps, const lump_rule_t (&rules)[N], unsigned header_size, unsigned file_size,
                 refusal_t& why) {
    std::vector<int> order;
    order.reserve(N);
    for (const lump_rule_t& r : rules) {
        const Lump& l = lumps[r.lump];
        if (l.offset < 0 || l.length < 0 || (uint64_t)l.offset + (uint64_t)l.length > file_size)
            return why.refuse("lump %d (offset %d, length %d) reaches past the end of the file", r.lump, l.offset,
                              l.length);
        if (l.length == 0) continue;
        if ((unsigned)l.offset < header_size) return why.refuse("lump %d overlaps the header", r.lump);
        if (r.aligned && l.offset % 4 != 0) return why.refuse("lump %d is not aligned", r.lump);
        order.push_back(r.lump);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) { return lumps[a].offset < lumps[b].offset; });
    for (size_t k = 1; k < order.size(); k++) {
        const Lump& a = lumps[order[k - 1]];
        if ((int64_t)a.offset + a.length > lumps[order[k]].offset)
            return why.refuse("lumps %d and %d overlap", order[k - 1], order[k]);
    }
    return true;
}
