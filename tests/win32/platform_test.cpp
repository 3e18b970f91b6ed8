// The Windows server's platform helpers against the real system calls, cross-built and run under
// Wine (tests/system/win_units.py): the clock, the resolver on loopback names, the refusals for a
// window never shown, and, for a window shown, the capture, the clipboard, the full-screen
// toggle and raw mouse input. Display modes come from whatever display Wine has.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "win32/win_platform.h"

namespace {

// Returns null when the window cannot be created; the caller destroys what it gets. The window
// class is registered once and shared, while the brush is replaced at each call, so it matches the
// newest window's colour. A shown window comes back already painted.
HWND make_window(bool shown, int width, int height, COLORREF colour) {
    static bool registered = false;
    static HBRUSH brush = nullptr;
    if (brush) DeleteObject(brush);
    brush = CreateSolidBrush(colour);
    if (!registered) {
        WNDCLASS wc;
        // The zeroed background brush means the default window procedure erases nothing, so the
        // colour on screen comes from the FillRect calls below.
        memset(&wc, 0, sizeof(wc));
        wc.lpfnWndProc = DefWindowProc;
        wc.hInstance = GetModuleHandle(nullptr);
        wc.lpszClassName = "PlatformTest";
        // Set on success alone, so a failed registration is tried again with the next window.
        registered = RegisterClass(&wc) != 0;
    }
    // A bare popup has no border or caption, so its client area is exactly width by height, which
    // the 2x2 capture test counts on. Topmost keeps ordinary windows from covering it.
    HWND w = CreateWindowEx(WS_EX_TOPMOST, "PlatformTest", "PlatformTest", WS_POPUP, 40, 40, width, height, nullptr,
                            nullptr, GetModuleHandle(nullptr), nullptr);
    if (w && shown) {
        ShowWindow(w, SW_SHOW);
        UpdateWindow(w);
        // Paint it, and let the display catch up before anything reads the screen.
        for (int i = 0; i < 8; i++) {
            HDC dc = GetDC(w);
            RECT r = {0, 0, width, height};
            FillRect(dc, &r, brush);
            // GDI may hold drawing calls back in a batch; flushing sends the fill out before the
            // wait.
            GdiFlush();
            ReleaseDC(w, dc);
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
            // Eight rounds of 25 ms make about 200 ms for a shown window.
            Sleep(25);
        }
    }
    return w;
}

bool file_exists(const char* name) {
    FILE* f = fopen(name, "rb");
    if (f) fclose(f);
    return f != nullptr;
}

// A missing file gives -1, which a test can tell from an empty file's 0.
long file_size(const char* name) {
    FILE* f = fopen(name, "rb");
    if (!f) return -1;
    fseek(f, 0, SEEK_END);
    const long n = ftell(f);
    fclose(f);
    return n;
}

TEST(Counter, MillisecondsFromThePerformanceCounter) {
    double rate = 0;
    EXPECT_EQ(counter_ms(rate), 0.0) << "no rate, no time";
    counter_init(&rate);
    ASSERT_GE(rate, 1000.0);
    // The rate is in counts per millisecond, so 1 MHz is 1000 and 999 falls just below the limit.
    EXPECT_EQ(counter_ms(999.0), 0.0) << "a counter slower than 1 MHz is not used";
    const double start = counter_ms(rate);
    Sleep(30);
    const double passed = counter_ms(rate) - start;
    // The lower bound leaves 5 ms for a sleep that wakes early; the upper one is wide enough for a
    // busy machine.
    EXPECT_GE(passed, 25.0);
    EXPECT_LT(passed, 1000.0);
}

TEST(ResolveHost, LoopbackByNumberAndByName) {
    WSADATA wsa;
    // Winsock has to be started before names can be resolved, and WSACleanup at the end balances
    // this call.
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    const unsigned long loopback = htonl(0x7F000001);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        unsigned long address = 0;
        EXPECT_EQ(resolve_host(AF_INET, host, &address), 1) << host;
        EXPECT_EQ(address, loopback) << host;
    }
    unsigned long kept = 12345;
    EXPECT_EQ(resolve_host(AF_INET, "", &kept), 0);
    EXPECT_EQ(kept, 12345u) << "an unresolved name leaves the address as it was";
    WSACleanup();
}

TEST(HiddenWindow, CaptureAndClipboardAreRefused) {
    HWND w = make_window(false, 64, 48, RGB(255, 255, 255));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(window_shown(w));
    // A marker value: finding 77 afterwards shows that a refused capture leaves the output alone.
    unsigned luminance = 77;
    const int before = capture_count();
    EXPECT_FALSE(capture_window(w, &luminance, false));
    EXPECT_FALSE(capture_window(w, &luminance, true));
    EXPECT_EQ(luminance, 77u);
    EXPECT_EQ(capture_count(), before);
    char name[64];
    // The count before a capture is the number in the name of the file it would write.
    snprintf(name, sizeof(name), "screenshot%d.bmp", before);
    EXPECT_FALSE(file_exists(name));
    EXPECT_EQ(clipboard_set_text(w, "secret", 16), -1);
    // Filled beforehand so that the test sees the refused read empty the buffer.
    char text[32] = "left over";
    EXPECT_EQ(clipboard_get_text(w, text, sizeof(text)), 0u);
    EXPECT_STREQ(text, "");
    DestroyWindow(w);
}

TEST(ShownWindow, CaptureWritesTheBitmapAndMeasuresIt) {
    struct {
        COLORREF colour;
        unsigned luminance;
    } cases[] = {{RGB(255, 0, 0), 63}, {RGB(255, 255, 255), 191}, {RGB(0, 0, 0), 0}};
    for (auto& c : cases) {
        HWND w = make_window(true, 2, 2, c.colour);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(window_shown(w));
        const int n = capture_count();
        unsigned luminance = 999;
        ASSERT_TRUE(capture_window(w, &luminance, false));
        EXPECT_EQ(luminance, c.luminance);
        EXPECT_EQ(capture_count(), n + 1);
        char name[64];
        snprintf(name, sizeof(name), "screenshot%d.bmp", n);
        // 54 bytes of headers plus 2 x 2 pixels of 4 bytes make 70.
        EXPECT_EQ(file_size(name), 70);
        // A bitmap left behind could fail the hidden window's file check in a later run that
        // reaches the same number.
        remove(name);
        // Quiet: the measure only.
        luminance = 999;
        ASSERT_TRUE(capture_window(w, &luminance, true));
        EXPECT_EQ(luminance, c.luminance);
        EXPECT_EQ(capture_count(), n + 1);
        DestroyWindow(w);
    }
}

TEST(ShownWindow, ClipboardTextRoundTripsCutToTheBuffer) {
    HWND w = make_window(true, 32, 32, RGB(0, 0, 0));
    ASSERT_NE(w, nullptr);
    const std::string thousand(1000, 'k');
    // The size counts the terminator, so 1001 bytes go in; the 512-byte buffer below then takes
    // 511 characters and its own terminator.
    ASSERT_EQ(clipboard_set_text(w, thousand.c_str(), thousand.size() + 1), 0);
    char text[512];
    EXPECT_EQ(clipboard_get_text(w, text, sizeof(text)), 511u);
    EXPECT_EQ(std::string(text), thousand.substr(0, 511));
    ASSERT_EQ(clipboard_set_text(w, "short", 4), 0) << "the block's size bounds the text";
    EXPECT_EQ(clipboard_get_text(w, text, sizeof(text)), 3u);
    EXPECT_STREQ(text, "sho");
    DestroyWindow(w);
}

TEST(ShownWindow, FullScreenCoversTheMonitorAndTheSecondTogglePutsTheFrameBack) {
    HWND w = make_window(false, 64, 48, RGB(0, 0, 0));
    ASSERT_NE(w, nullptr);
    // Read while the window is still hidden, so this style lacks WS_VISIBLE.
    const LONG_PTR own = GetWindowLongPtr(w, GWL_STYLE);
    LONG_PTR stored = FULLSCREEN_FIRST_STYLE;
    char display[64] = "";
    ASSERT_TRUE(toggle_fullscreen(w, stored, display, sizeof(display)));
    EXPECT_TRUE(window_shown(w)) << "full screen shows the window";
    EXPECT_EQ(stored, own);
    EXPECT_NE(display[0], '\0');
    MONITORINFO m;
    // GetMonitorInfo fails unless the structure's size is filled in first.
    m.cbSize = sizeof(m);
    ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &m));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, m.rcMonitor.right - m.rcMonitor.left);
    EXPECT_EQ(r.bottom - r.top, m.rcMonitor.bottom - m.rcMonitor.top);
    ASSERT_TRUE(toggle_fullscreen(w, stored, display, sizeof(display)));
    // The first toggle showed the window, so the visible bit is masked out of both sides before
    // comparing.
    EXPECT_EQ(GetWindowLongPtr(w, GWL_STYLE) & ~WS_VISIBLE, own & ~WS_VISIBLE);
    EXPECT_TRUE(stored & WS_CHILD) << "the frameless style is stored for the next toggle";
    EXPECT_FALSE(toggle_fullscreen(nullptr, stored, display, sizeof(display)));
    DestroyWindow(w);
}

TEST(DisplayModes, WhatTheDisplayOffersIsListedByTheRule) {
    int width = 0, height = 0, bits = 0, hertz = 0;
    ASSERT_TRUE(get_video_mode(width, height, bits, hertz));
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    char modes[32][DISPLAY_MODE_TEXT];
    // A count of 0 passes too, since the display may offer nothing that the rule accepts.
    const int n = enum_display_modes(modes, 32);
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 32);
    for (int i = 0; i < n; i++) {
        int w = 0, h = 0, hz = 0;
        ASSERT_EQ(sscanf(modes[i], "%dx%d %dHz", &w, &h, &hz), 3) << modes[i];
        EXPECT_GE(w, 1024) << modes[i];
        EXPECT_GE(hz, 60) << modes[i];
        // Neighbours must differ, but a text may return further down: the unit test's list has
        // 1920x1080 60Hz on both sides of 144Hz.
        if (i > 0) EXPECT_STRNE(modes[i], modes[i - 1]);
    }
}

TEST(PixelFormat, AnOpenGLFormatOnTheWindowsContext) {
    HWND w = make_window(true, 16, 16, RGB(0, 0, 0));
    ASSERT_NE(w, nullptr);
    HDC dc = GetDC(w);
    ASSERT_TRUE(set_pixel_format(dc));
    PIXELFORMATDESCRIPTOR got;
    const int format = GetPixelFormat(dc);
    // GetPixelFormat gives 0 when the context has no format, so a positive number shows one was
    // really set.
    ASSERT_GT(format, 0);
    ASSERT_GT(DescribePixelFormat(dc, format, sizeof(got), &got), 0);
    EXPECT_TRUE(got.dwFlags & PFD_SUPPORT_OPENGL);
    EXPECT_TRUE(got.dwFlags & PFD_DOUBLEBUFFER);
    // Lower bounds, because the driver picks the nearest format it has and may give more bits.
    EXPECT_GE(got.cDepthBits, 24);
    EXPECT_GE(got.cStencilBits, 8);
    EXPECT_FALSE(set_pixel_format(nullptr));
    ReleaseDC(w, dc);
    DestroyWindow(w);
}

TEST(RawMouse, RegistersForTheWindowAndGoes) {
    HWND w = make_window(false, 16, 16, RGB(0, 0, 0));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(raw_mouse_register(w));
    RAWINPUTDEVICE devices[4];
    UINT count = 4;
    const UINT listed = GetRegisteredRawInputDevices(devices, &count, sizeof(RAWINPUTDEVICE));
    // The error value is the largest UINT; going on with it would run the loop far past the four
    // entries.
    ASSERT_NE(listed, (UINT)-1);
    bool mouse = false;
    for (UINT i = 0; i < listed; i++)
        if (devices[i].usUsagePage == 1 && devices[i].usUsage == 2 && devices[i].hwndTarget == w) mouse = true;
    EXPECT_TRUE(mouse);
    raw_mouse_unregister();
    // The count is both input and output, so the array's room is stated again before the second
    // query.
    count = 4;
    EXPECT_EQ(GetRegisteredRawInputDevices(devices, &count, sizeof(RAWINPUTDEVICE)), 0u);
    DestroyWindow(w);
}

}  // namespace
