// Drives a running client the way a person at the X display would: finds its window by title,
// types keys into it through XTest, or closes it.
//   xdrive wait  <title> <seconds>      exit 0 once a window with that title exists
//   xdrive keys  <title> <keysym>...    press and release each key in turn ("shift+a" holds shift)
//   xdrive close <title>                destroy the window, as a window manager's close would end it
//   xdrive size  <title>                print the window's width and height
//   xdrive resize <title> <w> <h>       resize the window, as a person dragging its border would
//   xdrive move  <title> <x> <y>        move the pointer to that pixel of the window (real motion events)
//   xdrive click <title> <button>       press and release a pointer button (1 left, 3 right, 4 and 5 wheel)
//   xdrive keydown <title> <keysym>     press a key and leave it held (keyup lets it go)
//   xdrive keyup <title> <keysym>
//   xdrive shot  <title> <file>         write what the window shows as a binary PPM (P6)
//   xdrive frames <title> <n> <seconds> exit 0 once the client has presented n more pictures than
//                                       when this started (1 when the time runs out first)
//   xdrive tick  <title> <tick> <seconds>  exit 0 once the picture shown was drawn at that engine
//                                       tick or later
//   xdrive now   <title>                print the engine tick of the picture shown
// The last two read the VARNOK_FRAME property the client sets on its window after every picture
// (pictures presented, engine tick); they wait on its changes, never on a time of their own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <X11/Xatom.h>
#include <poll.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static Window find_window(Display* display, Window top, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, top, &name) && name) {
        bool match = strcmp(name, title) == 0;
        XFree(name);
        if (match) return top;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, top, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; i++) found = find_window(display, children[i], title);
    if (children) XFree(children);
    return found;
}

static void tap(Display* display, const std::string& spec) {
    std::string key = spec;
    KeyCode shift = 0;
    if (key.rfind("shift+", 0) == 0) {
        shift = XKeysymToKeycode(display, XK_Shift_L);
        key = key.substr(6);
    }
    KeySym sym = XStringToKeysym(key.c_str());
    if (sym == NoSymbol) {
        fprintf(stderr, "xdrive: unknown key %s\n", key.c_str());
        exit(2);
    }
    KeyCode code = XKeysymToKeycode(display, sym);
    if (shift) XTestFakeKeyEvent(display, shift, True, 0);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    if (shift) XTestFakeKeyEvent(display, shift, False, 0);
    XSync(display, False);
}

static bool window_size(Display* display, Window window, int& w, int& h) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a)) return false;
    w = a.width;
    h = a.height;
    return true;
}

static int screenshot(Display* display, Window window, const char* path) {
    int w = 0, h = 0;
    if (!window_size(display, window, w, h)) return 1;
    XImage* image = XGetImage(display, window, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image) {
        fprintf(stderr, "xdrive: no image of the window\n");
        return 1;
    }
    FILE* f = fopen(path, "wb");
    if (!f) {
        XDestroyImage(image);
        fprintf(stderr, "xdrive: cannot write %s\n", path);
        return 1;
    }
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    std::string row((size_t)w * 3, '\0');
    bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                  image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            unsigned char* out = (unsigned char*)&row[(size_t)x * 3];
            if (direct) {
                const unsigned char* p = (const unsigned char*)image->data + (size_t)y * image->bytes_per_line + x * 4;
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                continue;
            }
            unsigned long p = XGetPixel(image, x, y);
            out[0] = (unsigned char)((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
            out[1] = (unsigned char)((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
            out[2] = (unsigned char)((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        }
        fwrite(row.data(), 1, row.size(), f);
    }
    fclose(f);
    XDestroyImage(image);
    return 0;
}

struct frame_t {
    unsigned long pictures = 0;  // 0 before the first
    unsigned long tick = 0;
};

// The window's VARNOK_FRAME property; pictures stays 0 while it is missing or malformed.
static frame_t read_frame(Display* display, Window window, Atom property) {
    frame_t f;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 2, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 2) {
        const long* values = (const long*)data;  // Xlib hands format-32 items over as longs
        f.pictures = (unsigned long)values[0] & 0xFFFFFFFFul;
        f.tick = (unsigned long)values[1] & 0xFFFFFFFFul;
    }
    if (data) XFree(data);
    return f;
}

static double now_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Waits until done(frame) holds, reading the property again at each of its changes; 1 (with the
// last frame seen) when the time runs out.
template <typename F>
static int wait_frame(Display* display, Window window, double seconds, F done) {
    Atom property = XInternAtom(display, "VARNOK_FRAME", False);
    XSelectInput(display, window, PropertyChangeMask | StructureNotifyMask);
    XSync(display, False);
    const double deadline = now_seconds() + seconds;
    frame_t first = read_frame(display, window, property);
    frame_t f = first;
    for (;;) {
        if (done(first, f)) return 0;
        bool changed = false;
        while (!changed) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == PropertyNotify && event.xproperty.atom == property) changed = true;
                if (event.type == DestroyNotify) {
                    fprintf(stderr, "xdrive: the window went away\n");
                    return 1;
                }
            }
            if (changed) break;
            double left = deadline - now_seconds();
            if (left <= 0) {
                fprintf(stderr, "xdrive: after %.0f s the window shows picture %lu of tick %lu\n", seconds,
                        f.pictures, f.tick);
                return 1;
            }
            pollfd p = {ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, (int)(left * 1000.0) + 1);
        }
        f = read_frame(display, window, property);
    }
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: xdrive wait|keys|close|size|resize|move|click|keydown|keyup|shot|frames|tick|now <title> ...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "xdrive: no display\n");
        return 2;
    }
    std::string verb = argv[1];
    const char* title = argv[2];
    Window root = DefaultRootWindow(display);
    if (verb == "wait") {
        // Looks again at every window made or renamed anywhere on the screen, until the time is up.
        const double deadline = now_seconds() + (argc > 3 ? atof(argv[3]) : 10.0);
        XSelectInput(display, root, SubstructureNotifyMask);
        XSync(display, False);
        for (;;) {
            if (find_window(display, root, title)) return 0;
            double left = deadline - now_seconds();
            if (left <= 0) return 1;
            pollfd p = {ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, (int)(left * 1000.0) + 1);
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
            }
        }
    }
    Window window = find_window(display, root, title);
    if (!window) {
        fprintf(stderr, "xdrive: no window titled %s\n", title);
        return 1;
    }
    if (verb == "close") {
        XDestroyWindow(display, window);
        XSync(display, False);
    } else if (verb == "keys") {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        for (int i = 3; i < argc; i++) tap(display, argv[i]);
    } else if (verb == "size") {
        int w = 0, h = 0;
        if (!window_size(display, window, w, h)) return 1;
        printf("%d %d\n", w, h);
    } else if (verb == "resize" && argc > 4) {
        XResizeWindow(display, window, (unsigned)atoi(argv[3]), (unsigned)atoi(argv[4]));
        XSync(display, False);
    } else if (verb == "move" && argc > 4) {
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(display, window, root, atoi(argv[3]), atoi(argv[4]), &rx, &ry, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, 0);
        XSync(display, False);
    } else if (verb == "click" && argc > 3) {
        unsigned button = (unsigned)atoi(argv[3]);
        XTestFakeButtonEvent(display, button, True, 0);
        XTestFakeButtonEvent(display, button, False, 0);
        XSync(display, False);
    } else if ((verb == "keydown" || verb == "keyup") && argc > 3) {
        KeySym sym = XStringToKeysym(argv[3]);
        if (sym == NoSymbol) {
            fprintf(stderr, "xdrive: unknown key %s\n", argv[3]);
            return 2;
        }
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), verb == "keydown" ? True : False, 0);
        XSync(display, False);
    } else if (verb == "frames" && argc > 4) {
        const unsigned long n = strtoul(argv[3], nullptr, 10);
        int result = wait_frame(display, window, atof(argv[4]),
                                [n](const frame_t& first, const frame_t& f) { return f.pictures >= first.pictures + n; });
        XCloseDisplay(display);
        return result;
    } else if (verb == "tick" && argc > 4) {
        const unsigned long tick = strtoul(argv[3], nullptr, 10);
        int result = wait_frame(display, window, atof(argv[4]),
                                [tick](const frame_t&, const frame_t& f) { return f.pictures > 0 && f.tick >= tick; });
        XCloseDisplay(display);
        return result;
    } else if (verb == "now") {
        const frame_t f = read_frame(display, window, XInternAtom(display, "VARNOK_FRAME", False));
        printf("%lu\n", f.tick);
        XCloseDisplay(display);
        return f.pictures > 0 ? 0 : 1;
    } else if (verb == "shot" && argc > 3) {
        int result = screenshot(display, window, argv[3]);
        XCloseDisplay(display);
        return result;
    } else {
        fprintf(stderr, "xdrive: unknown verb %s\n", verb.c_str());
        return 2;
    }
    XCloseDisplay(display);
    return 0;
}
