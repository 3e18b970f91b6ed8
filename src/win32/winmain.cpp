// The Windows dedicated server's shell: Winsock, a window that is never shown, the text console,
// the 8 ms step from the performance counter and a message loop that polls the network between steps.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/command_line.h"
#include "engine/common.h"
#include "engine/engine.h"
#include "engine/step_clock.h"
#include "files/utility.h"
#include "win32/win_keys.h"
#include "win32/win_platform.h"

static const char* CLASS_NAME = "WinMain";
static const UINT WM_RENDER = WM_USER + 1;

static HWND window = nullptr;
static HDC device_context = nullptr;
static double ticks_per_ms = 0.0;
static bool engine_started = false;

// Pointer state: the client area's centre the pointer is held at, whether the shell shows the
// cursor, and the cursor drawn over the client area (null without media/mouse.cur).
static int centre_x = 0, centre_y = 0;
static CursorFlag cursor;
static HCURSOR custom_cursor = nullptr;
static RenderPacing pacing;

// The engine lives as long as the process; it is built before the window, does no network work in
// its constructor, and is started only after Winsock is.
static Engine& engine() {
    static Engine varnok;
    return varnok;
}

// "quit" closes the window; its destruction ends the message loop, so the process leaves WinMain.
static void shell_quit() {
    if (window) PostMessage(window, WM_CLOSE, 0, 0);
}

// Full screen (the engine's countdown keeps a second toggle within 125 ticks from acting).
static void shell_fullscreen(void*, void* window_address) {
    static LONG_PTR stored_style = FULLSCREEN_FIRST_STYLE;
    Engine& e = engine();
    toggle_fullscreen(window_address ? *(HWND*)window_address : nullptr, stored_style, e.menu.d_window,
                      sizeof(e.menu.d_window));
}

static bool shell_capture(void* window_address, unsigned& luminance, bool quiet) {
    return capture_window(window_address ? *(HWND*)window_address : nullptr, &luminance, quiet);
}

static void shell_video_mode(int width, int height, int bits) { set_video_mode(width, height, bits); }

static void shell_raw_mouse(void* window_address, bool on) {
    if (on)
        raw_mouse_register(window_address ? *(HWND*)window_address : nullptr);
    else
        raw_mouse_unregister();
}

static void start_engine(const char* full_command_line) {
    Engine& e = engine();
    e.shell_quit = shell_quit;
    e.shell_fullscreen = shell_fullscreen;
    e.shell_capture = shell_capture;
    e.shell_display_modes = enum_display_modes;
    e.shell_video_mode = shell_video_mode;
    e.shell_raw_mouse = shell_raw_mouse;
    static char empty[] = "";
    e.init(&device_context, &window, empty);
    e.enum_resolutions();
    // The system's line starts with the program's own path; the engine gets the arguments only.
    // Its first ";" field is the program's place, so the arguments follow an empty one.
    const std::string arguments = command_line_arguments(full_command_line);
    const std::string line = arguments.empty() ? std::string() : ";" + arguments;
    e.run_cmdline(line.c_str());
    engine_started = true;
}

static void key(const char* name, bool down) {
    if (engine_started && name) engine().keypress(name, down);
}

static void show_cursor(bool show) {
    const int change = cursor.want(show);
    if (change != 0) ShowCursor(change > 0);
}

// The pointer is the game's (held at the centre, cursor hidden) or the menu's (cursor shown).
static void pointer_captured(bool captured) {
    if (captured) {
        POINT p = {centre_x, centre_y};
        ClientToScreen(window, &p);
        SetCursorPos(p.x, p.y);
    }
    show_cursor(!captured);
}

// One idle pass: a render when the interval has passed (the server's render takes the waiting
// datagrams), judged on the performance counter.
static void paced_render() {
    if (!engine_started) return;
    pacing.interval_ms = engine().com_maxfps;
    double previous = 0.0;
    if (!pacing.due(counter_ms(ticks_per_ms), previous)) return;
    engine().render(previous);
    pacing.finish(counter_ms(ticks_per_ms));
}

static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            centre_x = LOWORD(lparam) / 2;
            centre_y = HIWORD(lparam) / 2;
            if (engine_started) engine().resize(LOWORD(lparam), HIWORD(lparam));
            return 0;
        case WM_SETFOCUS:
            pointer_captured(true);
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lparam) == HTCLIENT) {
                SetCursor(custom_cursor);
                return TRUE;
            }
            break;
        case WM_SYSCOMMAND:
            if ((wparam & 0xFFF0) == SC_SCREENSAVE || (wparam & 0xFFF0) == SC_MONITORPOWER) return 0;
            break;
        case WM_RENDER:
            paced_render();
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP: {
            const char* name = virtual_key_name((unsigned)wparam);
            key(name, message == WM_KEYDOWN);
            if (name && wparam >= '0' && wparam <= 'Z') break;  // letters and digits: default handling
            return 0;
        }
        case WM_CHAR:
            if (engine_started) engine().keystroke((char)wparam, nullptr);
            return 0;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            if (wparam == VK_RETURN && (lparam & (1 << 29))) {
                char command[] = "fullscreen";
                if (engine_started) engine().console(command);
                break;
            }
            if (wparam == VK_F10) {
                key("F10", message == WM_SYSKEYDOWN);
                return 0;
            }
            break;
        case WM_LBUTTONDOWN: key("leftbutton", true); return 0;
        case WM_LBUTTONUP: key("leftbutton", false); return 0;
        case WM_RBUTTONDOWN: key("rightbutton", true); return 0;
        case WM_RBUTTONUP: key("rightbutton", false); return 0;
        case WM_MBUTTONDOWN: {
            // Middle click pastes the clipboard's text first (none for a window never shown).
            char text[512];
            const size_t n = clipboard_get_text(hwnd, text, sizeof(text));
            if (engine_started && n > 0) engine().paste(text, (unsigned)n + 1);
            key("middlebutton", true);
            return 0;
        }
        case WM_MOUSEMOVE: {
            const int x = (int)(unsigned short)LOWORD(lparam), y = (int)(unsigned short)HIWORD(lparam);
            if (engine_started && (x != centre_x || y != centre_y))
                pointer_captured(engine().mousepos(x, y, x - centre_x, y - centre_y));
            return 0;
        }
        case WM_INPUT: {
            RAWINPUT input;
            UINT size = sizeof(input);
            if (GetRawInputData((HRAWINPUT)lparam, RID_INPUT, &input, &size, sizeof(RAWINPUTHEADER)) != (UINT)-1 &&
                input.header.dwType == RIM_TYPEMOUSE && engine_started)
                pointer_captured(engine().mousepos_raw((int)input.data.mouse.lLastX, (int)input.data.mouse.lLastY));
            break;
        }
        case WM_MBUTTONUP: key("middlebutton", false); return 0;
        case WM_MOUSEWHEEL:
            key(GET_WHEEL_DELTA_WPARAM(wparam) > 0 ? "mousewheelup" : "mousewheeldown", true);
            return 0;
        default:
            break;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// Steps every 8 ms of the performance counter; the server reports its count every 10 s of it.
static void run_due_step(StepClock& clock, int& tick, double& report_start, int& report_steps) {
    const double now = counter_ms(ticks_per_ms);
    if (step_clock_due(clock, now) == 0) return;
    engine().step(tick);
    tick++;
    report_steps++;
    if (now - report_start >= 10000.0) {
        debugf("server steps: %d in %.0f ms\n", report_steps, now - report_start);
        report_start = now;
        report_steps = 0;
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    open_console();
    counter_init(&ticks_per_ms);

    // The network first: the engine's start-up may already open sockets (a map on the command line).
    WSADATA wsa;
    const int wsa_error = WSAStartup(MAKEWORD(2, 2), &wsa);
    if (wsa_error != 0) {
        printf("WSAStartup failed: %d\n", wsa_error);
        return 1;
    }

    WNDCLASS wc;
    memset(&wc, 0, sizeof(wc));
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, CLASS_NAME);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = CLASS_NAME;
    if (!RegisterClass(&wc)) {
        printf("Unable to register window class.\n");
        WSACleanup();
        return 1;
    }
    // Never shown: the server has no picture.
    window = CreateWindow(CLASS_NAME, "Varnok2", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                          instance, nullptr);
    if (!window) {
        printf("Unable to create the window: error %lu\n", (unsigned long)GetLastError());
        UnregisterClass(CLASS_NAME, instance);
        WSACleanup();
        return 1;
    }
    device_context = GetDC(window);
    // The context gets its drawing format as a shown window would (the server draws nothing; a
    // failure is only reported).
    set_pixel_format(device_context);
    // The pointer's own picture over the client area, when the media has one.
    custom_cursor = LoadCursorFromFileA("media/mouse.cur");
    SetProcessDPIAware();
    // Sleeps and waits of a millisecond really are one.
    timeBeginPeriod(1);

    start_engine(GetCommandLineA());
    show_hw_info();
    if (!SetPriorityClass(GetCurrentProcess(), ABOVE_NORMAL_PRIORITY_CLASS))
        debugf("Failed to set process priority to high Error #%lu)\n", (unsigned long)GetLastError());

    StepClock clock;
    step_clock_start(clock, counter_ms(ticks_per_ms));
    int tick = 0, report_steps = 0;
    double report_start = counter_ms(ticks_per_ms);
    int exit_code = 0;
    bool running = true;
    while (running) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                exit_code = (int)msg.wParam;
                running = false;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (!running) break;
        run_due_step(clock, tick, report_start, report_steps);
        // Idle: one poll of the network, then sleep until the next step or a message.
        SendMessage(window, WM_RENDER, 0, 0);
        const double wait = step_clock_wait_ms(clock, counter_ms(ticks_per_ms));
        if (wait >= 1.0) MsgWaitForMultipleObjects(0, nullptr, FALSE, (DWORD)wait, QS_ALLINPUT);
    }

    timeEndPeriod(1);
    ReleaseDC(window, device_context);
    UnregisterClass(CLASS_NAME, instance);
    WSACleanup();
    return exit_code;
}
