/*
 * Runs a private Xvfb and opens GL windows on it for tests that read pixels back.
 * start_private_display has to come before GLTestWindow::open, because open finds the server
 * through the DISPLAY variable set there. The server's pid is shared by the start and stop
 * functions, while each window holds its own X connection and context. The picture helpers work on
 * plain RGBA byte vectors, so pictures can be compared or written after the window has gone.
 */
#include "gl_context.h"

#include "support/child_process.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Above 0 only while a server of ours runs; this makes a second start or a second stop do nothing.
pid_t server_pid = -1;

// Xvfb is up in well under a second on an idle machine; a cold, loaded one can take many.
const double server_start_seconds = 60.0;
// What a server gets to end on TERM before it is killed, and then to go after KILL.
const double server_grace_seconds = 2.0;
const double server_kill_seconds = 10.0;

// A busy server can be slow to map a window, but a test never waits on it for ever.
const double window_map_seconds = 30.0;

void stop_at_exit() { stop_private_display(); }

// Reads the display's events until the MapNotify of a window, for at most the given time.
bool wait_for_map(Display* dpy, double seconds) {
    // The monotonic clock keeps the limit right when the system time is changed during the wait.
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        // Drain Xlib's queue before polling: events already read from the socket would not wake
        // poll.
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == MapNotify) return true;
        }
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        double left = seconds - ((double)(now.tv_sec - start.tv_sec) + (double)(now.tv_nsec - start.tv_nsec) * 1e-9);
        if (left <= 0.0) return false;
        pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
        // The added millisecond rounds up; with 0.4 ms left the cast gives 0, and poll would
        // return at once and spin.
        poll(&p, 1, (int)(left * 1000.0) + 1);
    }
}

}  // namespace

bool start_private_display() {
    if (server_pid > 0) return true;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    ChildProcess server;
    // -displayfd comes last: the pipe's number is appended to the command.
    if (!start_child({"Xvfb", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset", "-displayfd"},
                     server_start_seconds, server)) {
        fprintf(stderr, "Xvfb did not start (is the xvfb package installed?)\n");
        return false;
    }
    const std::string& number = server.ready_line;
    if (number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos) {
        fprintf(stderr, "Xvfb reported %.32s for its display number\n", number.c_str());
        // server_pid is not set yet, so stop_private_display could not reach this child; it has to
        // be stopped here.
        stop_child(server.pid, server_grace_seconds, server_kill_seconds);
        return false;
    }
    server_pid = server.pid;
    std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    // Starting again after a stop must not register the exit handler twice.
    static bool registered = false;
    if (!registered) atexit(stop_at_exit);
    registered = true;
    return true;
}

void stop_private_display() {
    if (server_pid <= 0) return;
    stop_child(server_pid, server_grace_seconds, server_kill_seconds);
    server_pid = -1;
}

typedef GLXContext (*create_context_t)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

// Closes what an earlier open left, so a window can be reopened. The handles are stored as soon as
// they exist, which lets close() release a half-finished open on the failure paths. Width and
// height are set only on success.
bool GLTestWindow::open(int w, int h, bool compatibility) {
    close();
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        fprintf(stderr, "no X display (%s)\n", getenv("DISPLAY") ? getenv("DISPLAY") : "unset");
        return false;
    }
    display = dpy;
    int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                        GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 24,
                        GLX_STENCIL_SIZE, 8, GLX_DOUBLEBUFFER, True, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), attributes, &count);
    if (!configs || count == 0) {
        fprintf(stderr, "no GLX framebuffer configuration\n");
        close();
        return false;
    }
    // The handle is copied out before XFree releases the array that held it.
    GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(dpy, config);
    if (!visual) {
        close();
        return false;
    }
    Window root = RootWindow(dpy, visual->screen);
    XSetWindowAttributes attrs = {};
    // The chosen visual may differ from the root window's, and X then refuses the window unless it
    // has a colormap made for that visual.
    attrs.colormap = XCreateColormap(dpy, root, visual->visual, AllocNone);
    // StructureNotifyMask is what delivers MapNotify; without it wait_for_map would run into its
    // time limit.
    attrs.event_mask = ExposureMask | StructureNotifyMask;
    window = XCreateWindow(dpy, root, 0, 0, (unsigned)w, (unsigned)h, 0, visual->depth, InputOutput, visual->visual,
                           CWColormap | CWEventMask, &attrs);
    XFree(visual);
    XMapWindow(dpy, window);
    if (!wait_for_map(dpy, window_map_seconds)) {
        fprintf(stderr, "the test window was not mapped within %.0f s\n", window_map_seconds);
        close();
        return false;
    }

    create_context_t create =
        (create_context_t)glXGetProcAddressARB((const GLubyte*)"glXCreateContextAttribsARB");
    if (!create) {
        fprintf(stderr, "no glXCreateContextAttribsARB\n");
        close();
        return false;
    }
    int context_attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 4, GLX_CONTEXT_MINOR_VERSION_ARB, 4,
                                GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
    int compatibility_attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 2, GLX_CONTEXT_MINOR_VERSION_ARB, 1,
                                      GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, None};
    GLXContext ctx = create(dpy, config, nullptr, True, compatibility ? compatibility_attributes : context_attributes);
    if (!ctx) {
        fprintf(stderr, compatibility ? "no OpenGL compatibility context\n" : "no OpenGL 4.4 core context\n");
        close();
        return false;
    }
    context = ctx;
    if (!glXMakeCurrent(dpy, window, ctx)) {
        close();
        return false;
    }
    width = w;
    height = h;
    return true;
}

void GLTestWindow::close() {
    Display* dpy = (Display*)display;
    if (!dpy) return;
    // Unbind first, since GLX puts off destroying a context that is still current. Clearing the
    // fields afterwards makes the destructor's call harmless after an explicit close.
    glXMakeCurrent(dpy, None, nullptr);
    if (context) glXDestroyContext(dpy, (GLXContext)context);
    if (window) XDestroyWindow(dpy, window);
    XCloseDisplay(dpy);
    display = nullptr;
    context = nullptr;
    window = 0;
}

std::vector<unsigned char> GLTestWindow::read_rgba(int x, int y, int w, int h) {
    std::vector<unsigned char> pixels((size_t)w * (size_t)h * 4);
    // Rows are packed without padding to match the buffer's size: at an alignment of 8, a row 3
    // pixels wide would take 16 bytes instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

bool GLTestWindow::write_ppm(const std::string& path, const std::vector<unsigned char>& rgba, int w, int h) {
    if (rgba.size() < (size_t)w * (size_t)h * 4) return false;
    std::error_code ec;
    // The error code is not looked at, because a folder that could not be made shows up as a
    // failed fopen.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) return false;
    fprintf(out, "P6\n%d %d\n255\n", w, h);
    // PPM stores the top row first and GL the bottom one, so rows go out in reverse; three of each
    // four bytes are written, dropping alpha.
    for (int y = h - 1; y >= 0; y--)
        for (int x = 0; x < w; x++) fwrite(&rgba[((size_t)y * w + (size_t)x) * 4], 1, 3, out);
    // Buffered data may only reach the disk here, so a full disk can first show up in fclose.
    return fclose(out) == 0;
}

// Alpha is ignored, and pixels beyond the end of the shorter picture are not counted. A difference
// must exceed the threshold: channels off by 4, 4 and 4 against 10 count under CHANNEL_SUM (12)
// but not under ANY_CHANNEL.
int GLTestWindow::differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int threshold,
                            difference_t measure) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        int sum = 0;
        bool any = false;
        for (int c = 0; c < 3; c++) {
            const int d = std::abs((int)a[i + c] - (int)b[i + c]);
            sum += d;
            any = any || d > threshold;
        }
        n += (measure == ANY_CHANNEL ? any : sum > threshold) ? 1 : 0;
    }
    return n;
}

// Asks the X server rather than GL. Returns 0 when there is no display or no image, which a caller
// cannot tell from black. The point must lie inside the window, or XGetImage raises an X error.
unsigned long GLTestWindow::screen_pixel(int x, int y) const {
    Display* dpy = (Display*)display;
    if (!dpy) return 0;
    XSync(dpy, False);
    XImage* image = XGetImage(dpy, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

std::string GLTestWindow::version() {
    const char* v = (const char*)glGetString(GL_VERSION);
    // A std::string must not be built from null, so a missing answer becomes empty text.
    return v ? v : "";
}
