// The floor the archive benchmarks set beside the engine's reader: a ZIP directory parsed straight
// from its bytes and members inflated with zlib alone. Made for the content's archives (no
// archive comment); a damaged directory gives fewer members, never a read past its end.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct raw_member_t {
    uint16_t method;
    uint32_t compressed, uncompressed, local;
    std::string name;
};

inline uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
inline uint16_t le16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }

// The members in directory order.
inline std::vector<raw_member_t> raw_directory(FILE* fp) {
    std::vector<raw_member_t> out;
    fseek(fp, 0, SEEK_END);
    long size = ftell(fp);
    if (size < 22) return out;
    unsigned char end[22];
    fseek(fp, size - 22, SEEK_SET);
    if (fread(end, 1, 22, fp) != 22 || le32(end) != 0x06054B50) return out;
    std::vector<unsigned char> dir(le32(end + 12));
    fseek(fp, le32(end + 16), SEEK_SET);
    if (fread(dir.data(), 1, dir.size(), fp) != dir.size()) return out;
    for (size_t p = 0; p + 46 <= dir.size() && le32(&dir[p]) == 0x02014B50;) {
        const unsigned char* h = &dir[p];
        const size_t name_length = le16(h + 28);
        if (p + 46 + name_length > dir.size()) break;
        std::string name((const char*)h + 46, name_length);
        out.push_back({le16(h + 10), le32(h + 20), le32(h + 24), le32(h + 42), name});
        p += 46 + name_length + le16(h + 30) + le16(h + 32);
    }
    return out;
}

// The member's bytes in out (one spare byte past them); false when they cannot be read.
inline bool read_raw_member(FILE* fp, const raw_member_t& m, std::vector<unsigned char>& out) {
    unsigned char local[30];
    fseek(fp, m.local, SEEK_SET);
    if (fread(local, 1, 30, fp) != 30) return false;
    fseek(fp, le16(local + 26) + le16(local + 28), SEEK_CUR);
    std::vector<unsigned char> in(m.compressed + 1);
    out.resize(m.uncompressed + 1);
    if (fread(in.data(), 1, m.compressed, fp) != m.compressed) return false;
    if (m.method == 8) {
        z_stream z;
        memset(&z, 0, sizeof(z));
        inflateInit2(&z, -MAX_WBITS);
        z.next_in = in.data();
        z.avail_in = m.compressed;
        z.next_out = out.data();
        z.avail_out = m.uncompressed;
        inflate(&z, Z_FINISH);
        inflateEnd(&z);
    } else {
        memcpy(out.data(), in.data(), m.compressed);
    }
    return true;
}
