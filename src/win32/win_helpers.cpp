/*
 * Holds the shell logic that works purely on the caller's values and buffers: filtering and
 * parsing mode texts, building a bitmap image in memory, and deciding when to render or change the
 * cursor. Bad input is answered with an empty or zero result, or false, rather than an error
 * report. Only the pacing and cursor records keep state between calls; a pacing round is a due()
 * that returns true, the render, then finish().
 */
#include "win32/win_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int list_display_modes(const display_mode_t* modes, int count, char (*out)[DISPLAY_MODE_TEXT], int max) {
    int listed = 0;
    for (int i = 0; modes && out && i < count && listed < max; i++) {
        const display_mode_t& m = modes[i];
        if (m.width < 1024 || m.bits < 32 || m.hertz < 60) continue;
        snprintf(out[listed], DISPLAY_MODE_TEXT, "%dx%d %dHz", m.width, m.height, m.hertz);
        // The text is written into the next free slot first and kept only if it differs from the
        // last one kept. Equal modes that are not neighbours in this filtered order are therefore
        // both listed.
        if (listed == 0 || strcmp(out[listed], out[listed - 1]) != 0)
            listed++;
        else
            out[listed][0] = '\0';
    }
    return listed;
}

bool parse_display_mode(const char* text, int& width, int& height) {
    if (!text) return false;
    char* end = nullptr;
    const long w = strtol(text, &end, 10);
    // For "1920x1080 60Hz" the first strtol stops at the 'x' and the second at the space; whatever
    // follows the height is ignored. The outputs are written only once both numbers pass.
    if (end == text || *end != 'x') return false;
    const char* h_text = end + 1;
    const long h = strtol(h_text, &end, 10);
    if (end == h_text || w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
    width = (int)w;
    height = (int)h;
    return true;
}

namespace {

void put16(std::vector<uint8_t>& v, uint32_t x) {
    // Low byte first, as BMP fields are little-endian: 54 goes out as 36 00 in hex.
    v.push_back((uint8_t)x);
    v.push_back((uint8_t)(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

}  // namespace

std::vector<uint8_t> bmp_file(int width, int height, const uint8_t* bgra) {
    std::vector<uint8_t> f;
    // A picture of at most 32768 x 32768 keeps every size field within 32 bits.
    if (!bgra || width <= 0 || height <= 0 || width > 32768 || height > 32768) return f;
    const uint32_t pixels = 4u * (uint32_t)width * (uint32_t)height;
    f.reserve(54 + pixels);
    f.push_back('B');
    f.push_back('M');
    put32(f, 54 + pixels);
    put32(f, 0);  // two reserved words
    put32(f, 54);
    put32(f, 40);
    put32(f, (uint32_t)width);
    put32(f, (uint32_t)height);  // positive: rows bottom-up
    put16(f, 1);
    put16(f, 32);
    for (int i = 0; i < 6; i++) put32(f, 0);  // no compression, sizes and palette left to the reader
    f.insert(f.end(), bgra, bgra + pixels);
    return f;
}

unsigned capture_luminance(int width, int height, const uint8_t* bgra) {
    if (!bgra || width <= 0 || height <= 0) return 0;
    const uint64_t count = 4ull * (uint64_t)width * (uint64_t)height;
    uint64_t sum = 0;
    for (uint64_t i = 0; i < count; i += 4) sum += (uint64_t)bgra[i] + bgra[i + 1] + bgra[i + 2];
    return (unsigned)((double)sum / (double)count);
}

bool RenderPacing::due(double now, double& previous) {
    // The test uses the time of the previous check, not now. With a 4 ms interval, a start at 0
    // and a finish at 1, due(5) only records 5 and returns false; due(6) then sees 5 - 0 and
    // renders. A render that itself took 4 ms or more is due again at the next call.
    if (interval_ms > last_check - render_start) {
        last_check = now;
        return false;
    }
    render_start = now;
    previous = last_duration;
    return true;
}

void RenderPacing::finish(double now) {
    last_check = now;
    last_duration = last_check - render_start;
}

int CursorFlag::want(bool show) {
    if (show == shown) return 0;
    shown = show;
    return show ? 1 : -1;
}

size_t copy_bounded(const char* text, char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    size_t n = 0;
    // Stopping at n + 1 == size leaves room for the terminator; a null text gives an empty string.
    while (text && text[n] && n + 1 < size) {
        buffer[n] = text[n];
        n++;
    }
    buffer[n] = '\0';
    return n;
}
