/*
 * Wraps the Windows calls the shell needs for timing, the console, screen capture, the clipboard,
 * display modes, raw mouse input, window style, pixel format and host lookup. Capture and
 * clipboard access first ask window_shown and refuse a hidden window. Work that needs no system
 * call, such as mode filtering, bitmap building and bounded copies, is passed on to win_helpers.
 * Failures come back as return values, mostly with a logged message, and the handles opened along
 * the way are released before returning.
 */
#include "win32/win_platform.h"

#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/common.h"

// The rate is in ticks per millisecond: a 10,000,000 Hz counter gives 10000. When the query fails,
// *rate keeps the value the caller put there, so it should be set beforehand.
void counter_init(double* rate) {
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency)) {
        printf("QueryPerformanceFrequency() failed\n");
        return;
    }
    *rate = (double)frequency.QuadPart / 1000.0;
}

double counter_ms(double rate) {
    // A rate under 1000 means a counter slower than 1 MHz or one that was never set up; returning
    // 0 also keeps a zero rate out of the division.
    if (rate < 1000.0) return 0.0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / rate;
}

void open_console() {
    // A pipe or file under a test, a terminal under Wine: the text goes there. From the desktop
    // there is none, and the process opens its own console.
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        if (AllocConsole()) {
            ShowWindow(GetConsoleWindow(), SW_SHOWMAXIMIZED);
            // Asked for again because AllocConsole installs new standard handles; the one fetched
            // above is unusable.
            HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
            CONSOLE_SCREEN_BUFFER_INFO info;
            if (GetConsoleScreenBufferInfo(console, &info)) {
                // The width is kept and the buffer set to 512 rows, so earlier output can be
                // scrolled back to.
                COORD size = {info.dwSize.X, 512};
                SetConsoleScreenBufferSize(console, size);
            }
            // The C streams do not follow the new console by themselves, so each is reopened on
            // the console's device names.
            freopen("CONOUT$", "w", stdout);
            freopen("CONOUT$", "w", stderr);
            freopen("CONIN$", "r", stdin);
        }
    }
    // Without buffering, each message shows at once and is not lost if the process ends abruptly.
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stderr, nullptr, _IONBF, 0);
}

// ---- capture

namespace {

// Number of the next screenshot file. It advances only after a complete write, so a failed number
// is used again; it starts at 0 in each run, which then overwrites the files of an earlier one.
int captures = 0;

// Writes all bytes or reports why not.
bool write_file(const char* name, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(name, "wb");
    if (!f) {
        debugf("screenshot: could not create %s\n", name);
        return false;
    }
    const bool whole = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes the last buffered bytes, so a full disk may show only here. It is called even
    // after a short write, so the file never stays open.
    const bool closed = fclose(f) == 0;
    if (!whole || !closed) {
        debugf("screenshot: could not write %s\n", name);
        return false;
    }
    return true;
}

}  // namespace

bool window_shown(HWND window) { return window && IsWindowVisible(window); }

int capture_count() { return captures; }

// Copies the window's client area from the screen into a memory bitmap, then measures it and,
// unless quiet, saves it and offers it to the clipboard. Since the source is the screen, anything
// lying over the window is captured too. A clipboard failure is logged but does not change the
// result, as the file is already written.
bool capture_window(HWND window, unsigned* luminance, bool quiet) {
    if (!window_shown(window)) {
        debugf("screenshot refused: the window is never shown\n");
        return false;
    }
    RECT client;
    if (!GetClientRect(window, &client)) return false;
    POINT corner = {client.left, client.top};
    // Client coordinates start at 0,0 in the window, while the copy below reads from the screen,
    // so the corner has to be converted.
    ClientToScreen(window, &corner);
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0) {
        debugf("screenshot refused: the window has no client area\n");
        return false;
    }
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info;
    memset(&info, 0, sizeof(info));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // A DIB section gives direct access to its pixels through bits, in the 32-bit bottom-up layout
    // that bmp_file expects.
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = bitmap && bits && memory;
    if (ok) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, screen, corner.x, corner.y, SRCCOPY) != 0;
        // GDI may batch its drawing; the flush makes sure the copy is finished before the pixels
        // are read through bits.
        GdiFlush();
        // The old object goes back in because a bitmap still selected into a device context cannot
        // be deleted.
        SelectObject(memory, old);
    }
    if (!ok) debugf("screenshot: the screen could not be copied\n");
    if (ok) {
        const uint8_t* pixels = (const uint8_t*)bits;
        if (luminance) *luminance = capture_luminance(width, height, pixels);
        if (!quiet) {
            char name[64];
            snprintf(name, sizeof(name), "screenshot%d.bmp", captures);
            ok = write_file(name, bmp_file(width, height, pixels));
            if (ok) captures++;
            // The picture on the clipboard too; the clipboard owns the copy it is given.
            if (ok && OpenClipboard(window)) {
                HBITMAP copy = (HBITMAP)CopyImage(bitmap, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
                EmptyClipboard();
                // A successful SetClipboardData hands the copy over to the system, so it is
                // deleted here only when refused. The original bitmap remains ours and is freed
                // below.
                if (!copy || !SetClipboardData(CF_BITMAP, copy)) {
                    if (copy) DeleteObject(copy);
                    debugf("screenshot: the clipboard refused the picture\n");
                }
                CloseClipboard();
            }
        }
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

// ---- clipboard

size_t clipboard_get_text(HWND window, char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    // Terminated before any check, so every failure below leaves the caller an empty string.
    buffer[0] = '\0';
    if (!window_shown(window)) {
        debugf("clipboard refused: the window is never shown\n");
        return 0;
    }
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(window)) return 0;
    size_t n = 0;
    HANDLE data = GetClipboardData(CF_TEXT);
    if (data) {
        const char* text = (const char*)GlobalLock(data);
        if (text) {
            // The block may lack a terminator: never read past its own size.
            const size_t block = GlobalSize(data);
            // Copying the whole block and adding a terminator gives copy_bounded a sure place to
            // stop, even when the block has none.
            std::vector<char> bounded(text, text + block);
            bounded.push_back('\0');
            n = copy_bounded(bounded.data(), buffer, size);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return n;
}

// block_size includes the terminator: "hello" needs 6, and a smaller size cuts the text. Returns 0
// once the clipboard holds the text and -1 otherwise.
int clipboard_set_text(HWND window, const char* text, size_t block_size) {
    if (!window_shown(window)) {
        debugf("clipboard refused: the window is never shown\n");
        return -1;
    }
    if (!text || block_size == 0) return -1;
    if (!OpenClipboard(window)) {
        debugf("clipboard: could not open it\n");
        return -1;
    }
    // SetClipboardData requires movable memory. It is allocated before the clipboard is emptied,
    // so running out of memory leaves the old contents in place.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, block_size);
    if (!block) {
        CloseClipboard();
        debugf("clipboard: no memory for %u bytes\n", (unsigned)block_size);
        return -1;
    }
    // Emptying also makes the window the clipboard's owner, which has to happen before new data is
    // set.
    EmptyClipboard();
    char* into = (char*)GlobalLock(block);
    copy_bounded(text, into, block_size);
    GlobalUnlock(block);
    int result = 0;
    if (!SetClipboardData(CF_TEXT, block)) {
        GlobalFree(block);  // still ours when the clipboard refused it
        debugf("clipboard: it refused the text\n");
        result = -1;
    }
    CloseClipboard();
    return result;
}

// ---- display modes

bool get_video_mode(int& width, int& height, int& bits, int& hertz) {
    DEVMODE mode;
    memset(&mode, 0, sizeof(mode));
    // Windows reads dmSize to learn which layout of the structure it was given, so it is set
    // before the call.
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return false;
    width = (int)mode.dmPelsWidth;
    height = (int)mode.dmPelsHeight;
    bits = (int)mode.dmBitsPerPel;
    hertz = (int)mode.dmDisplayFrequency;
    return true;
}

bool set_video_mode(int width, int height, int bits) {
    debugf("Attempting to set Video mode to %dx%d:%dbpp\n", width, height, bits);
    DEVMODE mode;
    memset(&mode, 0, sizeof(mode));
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = (DWORD)width;
    mode.dmPelsHeight = (DWORD)height;
    mode.dmBitsPerPel = (DWORD)bits;
    // Only the fields flagged here are applied; the refresh rate is left to the system.
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    // CDS_FULLSCREEN makes the change temporary, so it is not stored as the user's desktop
    // setting.
    const LONG result = ChangeDisplaySettings(&mode, CDS_FULLSCREEN);
    if (result != DISP_CHANGE_SUCCESSFUL) {
        debugf("*** Failed to set fullscreen mode: Error %ld\n", (long)result);
        return false;
    }
    debugf("video mode set\n");
    return true;
}

int enum_display_modes(char (*out)[DISPLAY_MODE_TEXT], int max) {
    std::vector<display_mode_t> modes;
    DEVMODE mode;
    memset(&mode, 0, sizeof(mode));
    mode.dmSize = sizeof(mode);
    // A bound on the walk all the same: a display reports a few hundred modes at most.
    for (DWORD i = 0; i < 4096 && EnumDisplaySettings(nullptr, i, &mode); i++) {
        display_mode_t m;
        m.width = (int)mode.dmPelsWidth;
        m.height = (int)mode.dmPelsHeight;
        m.bits = (int)mode.dmBitsPerPel;
        m.hertz = (int)mode.dmDisplayFrequency;
        modes.push_back(m);
    }
    // The full list is gathered first because list_display_modes drops repeats by comparing
    // neighbours; max limits the modes kept, not those examined.
    return list_display_modes(modes.data(), (int)modes.size(), out, max);
}

// ---- raw mouse

bool raw_mouse_register(HWND window) {
    RAWINPUTDEVICE device;
    device.usUsagePage = 1;  // generic desktop
    device.usUsage = 2;      // mouse
    // With this flag the window receives mouse input even when it is not in the foreground; it
    // requires a real target window.
    device.dwFlags = RIDEV_INPUTSINK;
    device.hwndTarget = window;
    if (!RegisterRawInputDevices(&device, 1, sizeof(device))) {
        debugf("RegisterRawInputDevices() failed\n");
        return false;
    }
    return true;
}

void raw_mouse_unregister() {
    RAWINPUTDEVICE device;
    device.usUsagePage = 1;
    device.usUsage = 2;
    device.dwFlags = RIDEV_REMOVE;
    // Removal requires a null target; with a window here the call would fail.
    device.hwndTarget = nullptr;
    RegisterRawInputDevices(&device, 1, sizeof(device));
}

// ---- full screen

bool toggle_fullscreen(HWND window, LONG_PTR& stored_style, char* display_name, size_t name_size) {
    if (!window) return false;
    MONITORINFOEX monitor;
    memset(&monitor, 0, sizeof(monitor));
    // The size of the extended structure tells GetMonitorInfo to fill in szDevice as well.
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfo(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return false;
    if (display_name) copy_bounded(monitor.szDevice, display_name, name_size);
    const LONG_PTR had = GetWindowLongPtr(window, GWL_STYLE);
    SetWindowLongPtr(window, GWL_STYLE, stored_style);
    // The styles trade places: with style A on the window and B stored, one call leaves B on the
    // window and A stored, and the next call swaps them back. The caller must keep stored_style
    // between calls and give it a usable style before the first.
    stored_style = had;
    const RECT& r = monitor.rcMonitor;
    // SWP_FRAMECHANGED makes Windows recompute the frame; without it the new style's borders might
    // not take effect.
    SetWindowPos(window, nullptr, 0, 0, abs(r.right - r.left), abs(r.bottom - r.top), SWP_NOZORDER | SWP_FRAMECHANGED);
    return true;
}

// ---- pixel format

bool set_pixel_format(HDC context) {
    PIXELFORMATDESCRIPTOR want;
    memset(&want, 0, sizeof(want));
    want.nSize = sizeof(want);
    want.nVersion = 1;
    want.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_GENERIC_ACCELERATED;
    want.iPixelType = PFD_TYPE_RGBA;
    want.cColorBits = 32;
    want.cDepthBits = 24;
    want.cStencilBits = 8;
    want.iLayerType = PFD_MAIN_PLANE;
    // A message, not a message box: a modal box would stop the server's step until answered.
    const int format = context ? ChoosePixelFormat(context, &want) : 0;
    // Also reached with a null context, for which no format is asked.
    if (format == 0) {
        debugf("ChoosePixelFormat failed\n");
        return false;
    }
    // Windows lets a window's pixel format be set only once, so a second call with a different
    // format fails here.
    if (!SetPixelFormat(context, format, &want)) {
        debugf("SetPixelFormat failed\n");
        return false;
    }
    return true;
}

// ---- resolver

int resolve_host(int family, const char* host, unsigned long* address) {
    if (!host || !host[0] || !address) return 0;
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return 0;
    int resolved = 0;
    for (addrinfo* a = found; a; a = a->ai_next)
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            *address = ((sockaddr_in*)a->ai_addr)->sin_addr.s_addr;
            resolved = 1;
            break;
        }
    // The list belongs to the resolver library and is freed whether or not an entry matched; the
    // address has already been copied out.
    freeaddrinfo(found);
    return resolved;
}
