// An X window with an OpenGL 4.4 core context on a display of the test's own, for the tests that
// draw and read pixels back. No X or GL headers here: X's macros (None, Bool) clash with gtest.
#pragma once

#include <string>
#include <vector>

// Starts an Xvfb of this process's own, points DISPLAY at it and selects Mesa's software renderer
// and OpenAL's null output. Returns false (with a message on stderr) when no server came up.
bool start_private_display();
// Stops the server started above (also done at exit).
void stop_private_display();

struct GLTestWindow {
    void* display = nullptr;   // Display*
    unsigned long window = 0;  // Window
    void* context = nullptr;   // GLXContext
    int width = 0, height = 0;

    // Opens the window (mapped, w x h) with a double-buffered RGBA8, depth 24, stencil 8
    // framebuffer and makes a 4.4 core context current on it; with compatibility, a context of
    // the compatibility profile instead (the legacy fixed-function calls work in it).
    bool open(int w, int h, bool compatibility = false);
    void close();
    ~GLTestWindow() { close(); }

    // RGBA bytes of the read framebuffer, rows bottom-up as GL gives them.
    static std::vector<unsigned char> read_rgba(int x, int y, int w, int h);
    // Such a picture as a binary PPM at path (its folder made when missing), for a look by eye;
    // false when it could not be written.
    static bool write_ppm(const std::string& path, const std::vector<unsigned char>& rgba, int w, int h);
    // How two pixels are told apart: by any one channel past the threshold, or by the sum of the
    // three channels' differences past it.
    enum difference_t { ANY_CHANNEL, CHANNEL_SUM };
    // Pixels of two RGBA pictures that differ past threshold by that measure.
    static int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int threshold,
                         difference_t measure);
    // The pixel the X server shows at (x, y) of the window, top-down, as 0xRRGGBB.
    unsigned long screen_pixel(int x, int y) const;
    // The GL_VERSION text of the current context.
    static std::string version();
};
