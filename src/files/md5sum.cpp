/*
 * Computes MD5 digests, of a buffer in memory or of a file streamed in 64 KiB reads, and writes
 * them as hexadecimal text. Both entry points keep an md5_state_t on their own stack and take it
 * through md5_init, md5_append for each piece and one md5_finish, in that order. md5_append cuts
 * the message into 64-byte blocks for md5_process, which mixes each into the four chaining words;
 * bytes that do not fill a block wait in buf.
 */
#include "files/md5sum.h"

#include <cstdio>
#include <cstring>

#include "files/files.h"

static const uint32_t T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
static const int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                          5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                          4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                          6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n must lie in 1 to 31, since a shift by 32 is undefined; the shifts in S run from 4 to 23.
static inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void md5_process(md5_state_t* st, const uint8_t* block) {
    uint32_t X[16];
    for (int i = 0; i < 16; i++) X[i] = read_le32(block + i * 4);
    uint32_t a = st->abcd[0], b = st->abcd[1], c = st->abcd[2], d = st->abcd[3];
    // The four rounds as separate unrolled loops: constants and shifts fold, no branch per step.
#define MD5_STEP(f, g)                                    \
    {                                                     \
        uint32_t sum = a + (f) + T[i] + X[g];             \
        a = d;                                            \
        d = c;                                            \
        c = b;                                            \
        b = b + rotl(sum, S[i]);                          \
    }
#pragma GCC unroll 16
    // The expression takes c's bit where b is 1 and d's where b is 0. The later rounds change the
    // mix and the word order: i = 17 reads X[(85 + 1) & 15] = X[6].
    for (int i = 0; i < 16; i++) MD5_STEP(d ^ (b & (c ^ d)), i)
#pragma GCC unroll 16
    for (int i = 16; i < 32; i++) MD5_STEP(c ^ (d & (b ^ c)), (5 * i + 1) & 15)
#pragma GCC unroll 16
    for (int i = 32; i < 48; i++) MD5_STEP(b ^ c ^ d, (3 * i + 5) & 15)
#pragma GCC unroll 16
    for (int i = 48; i < 64; i++) MD5_STEP(c ^ (b | ~d), (7 * i) & 15)
#undef MD5_STEP
    st->abcd[0] += a;
    st->abcd[1] += b;
    st->abcd[2] += c;
    st->abcd[3] += d;
}

void md5_init(md5_state_t* st) {
    st->count[0] = st->count[1] = 0;
    st->abcd[0] = 0x67452301;
    st->abcd[1] = 0xefcdab89;
    st->abcd[2] = 0x98badcfe;
    st->abcd[3] = 0x10325476;
}

void md5_append(md5_state_t* st, const uint8_t* data, int length) {
    if (length <= 0) return;
    // Bytes already waiting in buf, read before count changes: after 100 bytes count[0] is 800 and
    // offset is 36. A wrap of the low word does no harm, as 2^32 bits are whole blocks.
    size_t offset = (st->count[0] >> 3) & 63;
    uint32_t bits = (uint32_t)length << 3;
    // The three bits that the shift by 3 pushes out of the low word belong in the high one.
    st->count[1] += (uint32_t)length >> 29;
    st->count[0] += bits;
    // An unsigned sum smaller than its addend has wrapped, so carry one.
    if (st->count[0] < bits) st->count[1]++;
    size_t left = (size_t)length;
    if (offset) {
        size_t copy = offset + left > 64 ? 64 - offset : left;
        memcpy(st->buf + offset, data, copy);
        if (offset + copy < 64) return;
        data += copy;
        left -= copy;
        md5_process(st, st->buf);
    }
    // Whole blocks are digested straight from the caller's memory, without passing through buf.
    for (; left >= 64; data += 64, left -= 64) md5_process(st, data);
    if (left) memcpy(st->buf, data, left);
}

void md5_finish(md5_state_t* st, uint8_t digest[16]) {
    static const uint8_t pad[64] = {0x80};
    uint8_t length[8];
    // The length is saved first because appending the padding advances count.
    for (int i = 0; i < 8; i++) length[i] = (uint8_t)(st->count[i >> 2] >> ((i & 3) << 3));
    // Pads by 1 to 64 bytes up to 56 modulo 64, so the 8 length bytes complete a block. A 3-byte
    // message gets 53; a 56-byte one gets 64.
    md5_append(st, pad, (int)((55 - (st->count[0] >> 3)) & 63) + 1);
    md5_append(st, length, 8);
    for (int i = 0; i < 16; i++) digest[i] = (uint8_t)(st->abcd[i >> 2] >> ((i & 3) << 3));
}

static void to_hex(const uint8_t digest[16], char* out) {
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        out[i * 2] = hex[digest[i] >> 4];
        out[i * 2 + 1] = hex[digest[i] & 15];
    }
    out[32] = '\0';
}

void md5sum(const char* data, int length, char* out) {
    md5_state_t st;
    uint8_t digest[16];
    md5_init(&st);
    md5_append(&st, (const uint8_t*)data, length);
    md5_finish(&st, digest);
    to_hex(digest, out);
}

void calc_hash(const char* path, char* slot) {
    FILE* fp = path ? fopen(path, "rb") : nullptr;
    if (!fp) {
        strcpy(slot, "missing file");
        return;
    }
    static const int block = 1 << 16;
    uint8_t* buffer = new uint8_t[block];
    md5_state_t st;
    md5_init(&st);
    size_t got;
    while ((got = fread(buffer, 1, block, fp)) > 0) md5_append(&st, buffer, (int)got);
    // fread returns 0 at the end and on an error alike, so the stream is asked before fclose; a
    // partial digest is never written.
    bool failed = ferror(fp) != 0;
    fclose(fp);
    delete[] buffer;
    if (failed) {
        strcpy(slot, "missing file");
        return;
    }
    uint8_t digest[16];
    md5_finish(&st, digest);
    to_hex(digest, slot);
}
