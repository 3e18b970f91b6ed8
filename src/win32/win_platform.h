// The Windows server's platform helpers: the performance-counter clock, the text console, the
// window capture, the clipboard, display modes, raw mouse input, the pixel format and the host
// resolver. The server's window is never shown: a capture or clipboard use of such a window is
// refused with a message (the remote console must not reach the desktop through it).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "win32/win_helpers.h"

// rate := counter frequency / 1000 (ticks a millisecond); on failure a message, rate unchanged.
void counter_init(double* rate);
// Milliseconds since an arbitrary start; 0 for a counter slower than 1 MHz or no rate.
double counter_ms(double rate);
// Standard output and error unbuffered; started with none (from the desktop), a console of its own.
void open_console();

// Whether the window has ever been made visible (a capture needs pixels someone could see).
bool window_shown(HWND window);
// The window's client area from the screen as a 32-bit bitmap: always the luminance; unless
// quiet also "screenshot%d.bmp" (the capture counter) and the bitmap on the clipboard. False after
// a message for a window never shown, a capture that failed or a file not written.
bool capture_window(HWND window, unsigned* luminance, bool quiet);
// The name the next written capture takes.
int capture_count();

// Clipboard text, at most size - 1 characters; the buffer is always NUL-terminated (empty when
// there is none or the window was never shown). The characters copied.
size_t clipboard_get_text(HWND window, char* buffer, size_t size);
// The text as the clipboard's text: 0, or -1 after a message (the window was never shown, no
// memory, the clipboard would not open or refused it).
int clipboard_set_text(HWND window, const char* text, size_t block_size);

// The current display mode; false when the system does not tell it.
bool get_video_mode(int& width, int& height, int& bits, int& hertz);
// Requests a full-screen mode of that size and depth; false after a message.
bool set_video_mode(int width, int height, int bits);
// The system's display modes, listed as the player picks them (list_display_modes).
int enum_display_modes(char (*out)[DISPLAY_MODE_TEXT], int max);

// Raw mouse input (usage page 1, usage 2) for the window, even in the background.
bool raw_mouse_register(HWND window);
void raw_mouse_unregister();

// The full-screen toggle: the window takes the stored style and the stored style becomes the
// window's (so the first call, from FULLSCREEN_FIRST_STYLE, drops the frame and shows the window;
// the second puts the frame back), and it covers its monitor, whose device name goes into
// display_name. False when the window or its monitor is not known.
constexpr LONG_PTR FULLSCREEN_FIRST_STYLE = WS_CHILD | WS_VISIBLE;
bool toggle_fullscreen(HWND window, LONG_PTR& stored_style, char* display_name, size_t name_size);

// A double-buffered RGBA OpenGL format of 32 colour, 24 depth and 8 stencil bits on the context;
// false after a message.
bool set_pixel_format(HDC context);

// A host name or dotted quad through the system resolver: the first IPv4 address (network byte
// order) into *address and 1, or 0 with *address left as it was.
int resolve_host(int family, const char* host, unsigned long* address);
