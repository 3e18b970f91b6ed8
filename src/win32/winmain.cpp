// The Windows dedicated server's shell: Winsock, a window that is never shown, the text console,
// the 8 ms step from the performance counter and a message loop that polls the network between steps.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/command_line.h"
#include "engine/common.h"
#include "engine/engine.h"
#include "engine/step_clock.h"
#include "files/utility.h"
#include "win32/win_keys.h"

static const char* CLASS_NAME = "WinMain";
static const UINT WM_RENDER = WM_USER + 1;

static HWND window = nullptr;
static HDC device_context = nullptr;
static double ticks_per_ms = 0.0;
static bool engine_started = false;

// The engine lives as long as the process; it is built before the window, does no network work in
// its constructor, and is started only after Winsock is.
static Engine& engine() {
    static Engine varnok;
    return varnok;
}

static void counter_init(double* rate) {
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency)) {
        printf("QueryPerformanceFrequency() failed\n");
        return;
    }
    *rate = (double)frequency.QuadPart / 1000.0;
}

// Milliseconds since an arbitrary start; 0 for a counter slower than 1 MHz or no rate.
static double counter_ms(double rate) {
    if (rate < 1000.0) return 0.0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / rate;
}

// The console's text goes to the standard output the process was given (a pipe or file under a
// test, a terminal under Wine); started from the desktop with none, the process opens a console.
static void open_console() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        if (AllocConsole()) {
            freopen("CONOUT$", "w", stdout);
            freopen("CONOUT$", "w", stderr);
            freopen("CONIN$", "r", stdin);
        }
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stderr, nullptr, _IONBF, 0);
}

// "quit" closes the window; its destruction ends the message loop, so the process leaves WinMain.
static void shell_quit() {
    if (window) PostMessage(window, WM_CLOSE, 0, 0);
}

// The server's window is never shown: going full screen would show it, so the toggle does nothing.
static void shell_fullscreen(void*, void*) { debugf("fullscreen: the server has no visible window\n"); }

static void start_engine(const char* full_command_line) {
    Engine& e = engine();
    e.shell_quit = shell_quit;
    e.shell_fullscreen = shell_fullscreen;
    static char empty[] = "";
    e.init(&device_context, &window, empty);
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

static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            if (engine_started) engine().resize(LOWORD(lparam), HIWORD(lparam));
            return 0;
        case WM_SYSCOMMAND:
            if ((wparam & 0xFFF0) == SC_SCREENSAVE || (wparam & 0xFFF0) == SC_MONITORPOWER) return 0;
            break;
        case WM_RENDER:
            if (engine_started) engine().render(0.0);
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
        case WM_MBUTTONDOWN: key("middlebutton", true); return 0;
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
