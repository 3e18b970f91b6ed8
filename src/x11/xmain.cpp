// The Linux client's shell: X11 window, GLX context, the 8 ms tick and the one event loop that turns
// X events into engine calls.
// The engine first: the kernel's input headers define KEY_* macros that would rename its enums.
#include "engine/common.h"
#include "engine/engine.h"
#include "x11/xkeys.h"
#include "x11/xloop.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>


static char cmdline[1024];
static char paste_value[512];

// Set when this client asked another for its selection: only then does a SelectionNotify mean
// anything, and only then may a failed conversion end the loop.
static bool selection_requested = false;

static void fullscreen(Display* display, Window window) {
    XEvent event;
    memset(&event, 0, sizeof(event));
    event.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // toggle
    event.xclient.data.l[1] = (long)XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1;  // source: a normal application
    event.xclient.data.l[4] = 0;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XMoveResizeWindow(display, window, 0, 0, 1920, 1080);
}

// The engine keeps the address of the window handle; the hook reads it back.
static void shell_fullscreen(void* display, void* window_address) {
    fullscreen((Display*)display, *(Window*)window_address);
}

int clipboard_copy(const char* text, int size) {
    (void)size;
    snprintf(paste_value, sizeof(paste_value), "%s", text);
    return 0;
}

static void answer_selection_request(XSelectionRequestEvent& request) {
    XSelectionEvent reply;
    memset(&reply, 0, sizeof(reply));
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    if (request.target == XA_STRING) {
        XChangeProperty(request.display, request.requestor, request.property, XA_STRING, 8,
                        PropModeReplace, (unsigned char*)paste_value, (int)strlen(paste_value));
        reply.property = request.property;
    } else {
        debugf("No String %i\n", (int)request.target);
        reply.property = None;
    }
    XSendEvent(request.display, request.requestor, False, 0, (XEvent*)&reply);
    XFlush(request.display);
}

int request_clipboard(Display* display, Window window) {
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Window owner = XGetSelectionOwner(display, clipboard);
    if (owner == None) {
        debugf("'CLIPBOARD' has no owner\n");
        return 1;
    }
    debugf("0x%lX\n", (unsigned long)owner);
    XSelectInput(display, window,
                 KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask);
    Atom penguin = XInternAtom(display, "PENGUIN", False);
    XConvertSelection(display, clipboard, utf8, penguin, window, CurrentTime);
    selection_requested = true;
    return 0;
}

void show_utf8_prop(Display* display, Window window, Atom property, char* buffer) {
    Atom type;
    int format;
    unsigned long count, size;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format, &count,
                       &size, &data);
    if (data) XFree(data);
    data = nullptr;
    Atom incr = XInternAtom(display, "INCR", False);
    if (type == incr) {
        debugf("Data too large and INCR mechanism not implemented\n");
        return;
    }
    debugf("Property size: %lu\n", size);
    if (XGetWindowProperty(display, window, property, 0, (long)size, False, AnyPropertyType, &type,
                           &format, &count, &size, &data) == Success && data) {
        snprintf(buffer, 512, "%s", (const char*)data);
        XFree(data);
    }
    XDeleteProperty(display, window, property);
}

int clipboard_paste(Display* display, Window window, char* buffer, int size) {
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    Window owner = XGetSelectionOwner(display, XA_PRIMARY);
    debugf("Selection owner%i\n", (int)owner);
    if (owner == None) return -1;
    XSelectInput(display, window,
                 KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask);
    XConvertSelection(display, XA_PRIMARY, XA_STRING, None, owner, CurrentTime);
    XFlush(display);
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, owner, XA_STRING, 0, 512, False, AnyPropertyType, &type, &format,
                           &count, &remaining, &data) != Success) {
        debugf("FAIL");
        return -1;
    }
    if (!data || count == 0) {
        if (data) XFree(data);
        return -1;
    }
    debugf("Clipboard: %s", (const char*)data);
    if (size >= 2) snprintf(buffer, (size_t)size - 1, "%s", (const char*)data);
    XFree(data);
    return 0;
}

int joystick_open() {
    int fd = open("/dev/input/js0", O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        debugf("Failed to open /dev/input/js0");
        return -1;
    }
    char axes = 0, buttons = 0;
    int version = 0;
    char name[128];
    ioctl(fd, JSIOCGAXES, &axes);
    debugf("Number of axis: %d\n", axes);
    ioctl(fd, JSIOCGBUTTONS, &buttons);
    debugf("Number of buttons: %d\n", buttons);
    ioctl(fd, JSIOCGVERSION, &version);
    debugf("version: %X\n", version);
    if (ioctl(fd, JSIOCGNAME(sizeof(name)), name) < 0) snprintf(name, sizeof(name), "Unknown");
    name[sizeof(name) - 1] = '\0';
    debugf("Name: %s\n", name);
    return fd;
}

int joystick_read(int fd) {
    struct js_event event;
    ssize_t got = read(fd, &event, sizeof(event));
    if (got < 0) {
        if (errno == EAGAIN) return 0;
        debugf("read failed %s\n", strerror(errno));
        return -1;
    }
    if (got != (ssize_t)sizeof(event)) return 0;
    if (event.type == JS_EVENT_BUTTON || event.type == JS_EVENT_AXIS || event.type == JS_EVENT_INIT) {
        debugf("Axis %d\n", event.number);
        debugf("value %d\n", event.value);
        debugf("time %d\n", (int)event.time);
    }
    return 0;
}

static double now_ms() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return tv.tv_sec * 1000.0 + tv.tv_usec / 1000.0;
}

// The engine only learns the shell quit when it asks; the exit status of a normal close is 0.
static void shell_quit() { exit(0); }

static Atom wm_delete_window = None;

// used by the menu: the menu is drawn again whenever the window is exposed, so a draw may reach a
// window that is being closed. Errors about a window that is gone are logged and the DestroyNotify
// that follows ends the program; any other error goes to Xlib's own handler.
// Once the window is gone, the GL driver's own resources for it (its GCs, images) fail to free as
// well: from then on every error is shutdown noise.
static XErrorHandler xlib_error_handler = nullptr;
static bool window_gone = false;
static int x_error(Display* display, XErrorEvent* error) {
    if (window_gone || error->error_code == BadWindow || error->error_code == BadDrawable) {
        window_gone = true;
        debugf("X error %d on request %d: the window is gone\n", (int)error->error_code, (int)error->request_code);
        return 0;
    }
    return xlib_error_handler ? xlib_error_handler(display, error) : 0;
}

// After each new picture the window carries the number of pictures presented so far and the engine
// tick it was drawn at: the property VARNOK_FRAME, two 32-bit cardinals. A program watching the
// window (the whole-program tests) learns from its change that what the window shows was drawn
// after a moment of its choosing. The change goes out on the connection that carried the picture,
// after it, so the server holds the picture before anyone hears of the change.
static void report_frame(Display* display, Window window, const Engine& engine) {
    static unsigned reported = 0;
    static Atom property = None;
    if (!display || window_gone || engine.renderer.graphics.frames == reported) return;
    if (property == None) property = XInternAtom(display, "VARNOK_FRAME", False);
    reported = engine.renderer.graphics.frames;
    long values[2] = {(long)reported, (long)engine.tick};
    XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace, (unsigned char*)values, 2);
}

long EventProc(Display* display, Window* window_address, GLXContext context) {
    (void)context;
    static Engine Varnok;
    static bool init = false;
    static bool once = false;
    static int xcenter = 0, ycenter = 0;
    static int frame_step = 0;
    static Cursor cursor = 0, invisibleCursor = 0;
    static char clip[512];
    static Atom target_property = None;
    static double render_start = 0.0, render_end = 0.0;

    if (display == nullptr) {
        double frame_time = render_end - render_start;
        render_start = now_ms();
        Varnok.render(frame_time);
        render_end = now_ms();
        report_frame((Display*)Varnok.renderer.graphics.display, *window_address, Varnok);
        return 0;
    }
    if (display == (Display*)1) {
        Varnok.step(frame_step);
        frame_step++;
        return 0;
    }

    Window window = *window_address;
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
        case KeyPress:
        case KeyRelease: {
            bool down = event.type == KeyPress;
            KeySym sym = XkbKeycodeToKeysym(display, (KeyCode)event.xkey.keycode, 0, 0);
            if (down) {
                char text[128];
                memset(text, 0, sizeof(text));
                KeySym typed = 0;
                int n = XLookupString(&event.xkey, text, sizeof(text), &typed, nullptr);
                sym = typed;
                for (int i = 0; i < n && i < (int)sizeof(text); i++) Varnok.keystroke(text[i], text);
            }
            const char* name = x_key_name(sym);
            if (name) Varnok.keypress(name, down);
            break;
        }
        case ButtonPress: {
            static const char* names[] = {"leftbutton", "middlebutton", "rightbutton", "mousewheelup",
                                          "mousewheeldown"};
            unsigned b = event.xbutton.button;
            if (b >= 1 && b <= 5) Varnok.keypress(names[b - 1], true);
            break;
        }
        case ButtonRelease: {
            static const char* names[] = {"leftbutton", "middlebutton", "rightbutton"};
            unsigned b = event.xbutton.button;
            if (b >= 1 && b <= 3) Varnok.keypress(names[b - 1], false);
            break;
        }
        case MotionNotify: {
            int x = event.xmotion.x, y = event.xmotion.y;
            if (x == xcenter && y == ycenter) break;  // our own warp
            if (!once) {
                once = true;
                XMoveResizeWindow(display, window, 0, 0, 1920, 1080);
            }
            if (Varnok.mousepos(x, y, x - xcenter, y - ycenter)) {
                XWarpPointer(display, None, window, 0, 0, 0, 0, xcenter, ycenter);
                if (invisibleCursor) XDefineCursor(display, window, invisibleCursor);
            } else if (cursor) {
                XDefineCursor(display, window, cursor);
            }
            break;
        }
        case Expose:
            debugf("Expose %d\n", event.xexpose.count);
            if (!init) {
                Varnok.shell_fullscreen = shell_fullscreen;
                Varnok.shell_quit = shell_quit;
                // used by the menu: init draws the menu, at the window's size. Without a window
                // manager no ConfigureNotify told it; the window itself does. Before start-up
                // resize only records the size; after it the projection and the render targets
                // follow the window.
                XWindowAttributes attributes;
                if ((xcenter == 0 || ycenter == 0) && XGetWindowAttributes(display, window, &attributes)) {
                    xcenter = attributes.width / 2;
                    ycenter = attributes.height / 2;
                }
                Varnok.resize(xcenter * 2, ycenter * 2);
                Varnok.init(display, window_address, cmdline);
                if (xcenter > 0 && ycenter > 0) Varnok.resize(xcenter * 2, ycenter * 2);
                static char noData[8] = {0};
                XColor black;
                memset(&black, 0, sizeof(black));
                Pixmap bitmapNoData = XCreateBitmapFromData(display, window, noData, 8, 8);
                invisibleCursor = XCreatePixmapCursor(display, bitmapNoData, bitmapNoData, &black, &black, 0, 0);
                XFreePixmap(display, bitmapNoData);
                cursor = XCreateFontCursor(display, 68);
                init = true;
            } else if (event.xexpose.count == 0 && !Varnok.bsp.loaded && !Varnok.hlbsp.loaded) {
                // used by the menu: with no map loaded nothing draws each frame, so an exposed
                // window shows the menu again.
                Varnok.resize(xcenter * 2, ycenter * 2);
                Varnok.renderer.graphics.clear();
                Varnok.menu.render(Varnok.renderer.global, false);
                if (Varnok.menu.show_console) Varnok.menu.render_console(Varnok.renderer.global);
                if (Varnok.menu.string_mode) Varnok.menu.render_stringmode();
                Varnok.renderer.graphics.swap();
            }
            break;
        case CreateNotify:
            debugf("CreateNotify\n");
            target_property = XInternAtom(display, "PENGUIN", False);
            break;
        case DestroyNotify:
            debugf("DestroyNotify\n");
            window_gone = true;
            if (init) Varnok.destroy();
            exit(0);
        case UnmapNotify:
            debugf("UnmapNotify\n");
            break;
        case MapNotify:
            debugf("MapNotify\n");
            break;
        case ConfigureNotify:
            xcenter = event.xconfigure.width / 2;
            ycenter = event.xconfigure.height / 2;
            if (init) Varnok.resize(event.xconfigure.width, event.xconfigure.height);
            break;
        case ClientMessage:
            // The window manager's close button.
            if (wm_delete_window != None && (Atom)event.xclient.data.l[0] == wm_delete_window) {
                debugf("DestroyNotify\n");
                if (init) Varnok.destroy();
                exit(0);
            }
            break;
        case SelectionRequest:
            answer_selection_request(event.xselectionrequest);
            break;
        case SelectionNotify:
            if (!selection_requested) break;  // nobody here asked: not ours to act on
            selection_requested = false;
            if (event.xselection.property == None) {
                debugf("Conversion could not be performed.\n");
                return 1;
            }
            if (target_property == None) target_property = XInternAtom(display, "PENGUIN", False);
            show_utf8_prop(display, window, target_property, clip);
            break;
        default:
            break;
    }
    report_frame(display, window, Varnok);
    return 0;
}

int main(int argc, char** argv) {
    // Tests and players watching a terminal read the log as it happens.
    setvbuf(stdout, nullptr, _IOLBF, 0);

    size_t used = 0;
    for (int i = 0; i < argc; i++) {
        const char* parts[2] = {argv[i], " "};
        for (const char* part : parts) {
            for (const char* c = part; *c && used < sizeof(cmdline) - 1; c++) cmdline[used++] = *c;
        }
    }
    cmdline[used] = '\0';
    debugf("commandline: %d %s\n", argc, cmdline);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        debugf("Cannot connect to X server %s\n", XDisplayName(nullptr));
        return 1;
    }
    xlib_error_handler = XSetErrorHandler(x_error);  // used by the menu
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual) {
        debugf("Unable to create suitable opengl visual.");
        XCloseDisplay(display);
        return 1;
    }
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (!context) {
        debugf("Unable to create opengl context.");
        XFree(visual);
        XCloseDisplay(display);
        return 1;
    }
    Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes attrs;
    memset(&attrs, 0, sizeof(attrs));
    attrs.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attrs.border_pixel = 0;
    attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                       ExposureMask | StructureNotifyMask;
    // Static: the engine keeps this handle's address for the life of the process.
    static Window window;
    window = XCreateWindow(display, root, 0, 0, 640, 480, 0, visual->depth, InputOutput, visual->visual,
                           CWColormap | CWBorderPixel | CWEventMask, &attrs);
    XSetStandardProperties(display, window, "Varnok2", "Varnok2", None, argv, argc, nullptr);
    wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &wm_delete_window, 1);

    if (glXMakeCurrent(display, window, context))
        debugf("GL Version: %s\n", (const char*)glGetString(GL_VERSION));

    XMapWindow(display, window);
    timer_t timer_id;
    make_timer("Timer", &timer_id, 8);

    struct Shell {
        Display* display;
        Window* window;
        GLXContext context;
    } shell = {display, &window, context};
    LoopCalls calls;
    calls.user = &shell;
    calls.pending = [](void* u) { return XPending(((Shell*)u)->display) != 0; };
    calls.event = [](void* u) {
        Shell* s = (Shell*)u;
        return EventProc(s->display, s->window, s->context);
    };
    calls.tick = [](void* u) { EventProc((Display*)1, ((Shell*)u)->window, ((Shell*)u)->context); };
    calls.frame = [](void* u) { EventProc(nullptr, ((Shell*)u)->window, ((Shell*)u)->context); };
    main_loop(calls);
    debugf("Closing...");
    glXDestroyContext(display, context);
    XFree(visual);
    XCloseDisplay(display);
    return 0;
}
