// Little-endian byte cursors for everything the network puts on or takes off the wire, and the
// serial arithmetic of 16-bit sequence numbers.
//
// Records are never copied to or from memory as structs: each field is written and read here,
// byte by byte, so the layout is the same on every compiler and host, and every read is checked
// against the bytes that were actually received.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Writes fields one after another; a field that would pass the capacity writes nothing and
// marks the cursor failed (later fields are skipped too), so a caller checks `ok` once.
struct ByteWriter {
    uint8_t* data;
    size_t capacity;
    size_t pos = 0;
    bool ok = true;

    ByteWriter(uint8_t* out, size_t cap) : data(out), capacity(cap) {}

    bool room(size_t n) {
        if (!ok || n > capacity - pos) ok = false;
        return ok;
    }
    void u8(unsigned v) {
        if (room(1)) data[pos++] = (uint8_t)v;
    }
    void u16(unsigned v) {
        if (!room(2)) return;
        data[pos++] = (uint8_t)(v & 0xff);
        data[pos++] = (uint8_t)((v >> 8) & 0xff);
    }
    void i16(int v) { u16((unsigned)(uint16_t)(int16_t)v); }
    void u32(uint32_t v) {
        if (!room(4)) return;
        for (int k = 0; k < 4; k++) data[pos++] = (uint8_t)((v >> (8 * k)) & 0xff);
    }
    void i32(int32_t v) { u32((uint32_t)v); }
    void f32(float v) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        u32(bits);
    }
    void bytes(const void* src, size_t n) {
        if (!room(n)) return;
        if (n) memcpy(data + pos, src, n);
        pos += n;
    }
    void zeros(size_t n) {
        if (!room(n)) return;
        memset(data + pos, 0, n);
        pos += n;
    }
};

// Reads fields one after another from the bytes received; a field past the end reads as zero
// and marks the cursor failed, so a caller checks `ok` once and never reads outside the input.
struct ByteReader {
    const uint8_t* data;
    size_t length;
    size_t pos = 0;
    bool ok = true;

    ByteReader(const uint8_t* in, size_t len) : data(in), length(len) {}

    bool has(size_t n) {
        if (!ok || n > length - pos) ok = false;
        return ok;
    }
    size_t remaining() const { return length - pos; }
    unsigned u8() { return has(1) ? data[pos++] : 0u; }
    unsigned u16() {
        if (!has(2)) return 0;
        unsigned v = (unsigned)data[pos] | (unsigned)data[pos + 1] << 8;
        pos += 2;
        return v;
    }
    int i16() { return (int16_t)(uint16_t)u16(); }
    uint32_t u32() {
        if (!has(4)) return 0;
        uint32_t v = 0;
        for (int k = 0; k < 4; k++) v |= (uint32_t)data[pos + k] << (8 * k);
        pos += 4;
        return v;
    }
    int32_t i32() { return (int32_t)u32(); }
    float f32() {
        uint32_t bits = u32();
        float v;
        memcpy(&v, &bits, 4);
        return v;
    }
    void bytes(void* dst, size_t n) {
        if (!has(n)) {
            if (n) memset(dst, 0, n);
            return;
        }
        if (n) memcpy(dst, data + pos, n);
        pos += n;
    }
    void skip(size_t n) {
        if (has(n)) pos += n;
    }
};

// Sequence numbers are the low 16 bits of counters that are never reset, so they wrap every
// 65536 ticks (about 8.7 minutes). Comparing them as serial numbers keeps a session alive past the
// wrap: a is newer than b when it lies less than half the circle ahead of it.
inline int sequence_delta(uint16_t a, uint16_t b) { return (int16_t)(uint16_t)(a - b); }
inline bool sequence_newer(uint16_t a, uint16_t b) { return sequence_delta(a, b) > 0; }
// A receiver takes only packets newer than the last it accepted; true (and `last` moved) for one.
inline bool accept_sequence(uint16_t& last, uint16_t incoming) {
    if (!sequence_newer(incoming, last)) return false;
    last = incoming;
    return true;
}
// A reliable text stamped with `stamp` is done once the peer's acknowledged sequence reaches it.
inline bool reliable_acknowledged(uint16_t stamp, uint16_t ack) { return !sequence_newer(stamp, ack); }
