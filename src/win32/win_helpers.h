// The parts of the Windows shell's helpers that need no system call: the display-mode list, the
// bitmap file and brightness of a capture, render pacing, the cursor's show count and bounded
// text copies. Kept apart so the Linux tests check them too; win_platform.h holds the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct display_mode_t {
    int width = 0, height = 0, bits = 0, hertz = 0;
};

constexpr int DISPLAY_MODE_TEXT = 80;

// The modes a player may pick, as "%dx%d %dHz" texts into `out` (at most `max`): modes narrower
// than 1024 pixels, of fewer than 32 bits or below 60 Hz are left out, and a mode whose text is
// the same as the one before it (it differs only in what the text does not show) is listed once.
// Returns the count.
int list_display_modes(const display_mode_t* modes, int count, char (*out)[DISPLAY_MODE_TEXT], int max);

// "WIDTHxHEIGHT" at the start of a mode text; false when it is not one.
bool parse_display_mode(const char* text, int& width, int& height);

// A 32-bit bottom-up BMP file of the pixels (blue, green, red, a fourth byte each): the 14-byte
// file header, the 40-byte information header, the pixels as given. Empty for a size that does
// not make a picture.
std::vector<uint8_t> bmp_file(int width, int height, const uint8_t* bgra);
// The capture's brightness: the sum of every blue, green and red byte over the count of pixel
// bytes (the fourth bytes count as zero), truncated: 191 for white, 63 for pure red, 0 for black.
unsigned capture_luminance(int width, int height, const uint8_t* bgra);

// A render runs at most once per interval, judged at the idle pass after the interval passed.
struct RenderPacing {
    double interval_ms = 4.0;  // 1000 / com_maxfps
    double render_start = 0.0;
    double last_check = 0.0;
    double last_duration = 0.0;
    // Whether to render at `now`; when it is, `previous` is the last render's duration for the
    // engine and the start is taken. Call finish() once the render returns.
    bool due(double now, double& previous);
    void finish(double now);
};

// The shell's belief about the cursor: ShowCursor is called only when it changes, so the
// system's show count stays balanced. Returns +1 (show), -1 (hide) or 0 (no call needed).
struct CursorFlag {
    bool shown = true;
    int want(bool show);
};

// At most size - 1 characters of `text` into `buffer`, always NUL-terminated; the count copied.
size_t copy_bounded(const char* text, char* buffer, size_t size);
