// Drives a running client the way a person at the X display would: finds its window by title,
// types keys into it through XTest, or closes it.
//   xdrive wait  <title> <seconds>      exit 0 once a window with that title exists
//   xdrive keys  <title> <keysym>...    press and release each key in turn ("shift+a" holds shift)
//   xdrive close <title>                destroy the window, as a window manager's close would end it
//   xdrive size  <title>                print the window's width and height
//   xdrive resize <title> <w> <h>       resize the window, as a person dragging its border would
//   xdrive move  <title> <x> <y>        move the pointer to that pixel of the window (real motion events)
//   xdrive click <title> <button>       press and release a pointer button (1 left, 3 right, 4 and 5 wheel)
//   xdrive shot  <title> <file>         write what the window shows as a binary PPM (P6)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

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
    usleep(30000);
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

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: xdrive wait|keys|close|size|resize|move|click|shot <title> ...\n");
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
        double seconds = argc > 3 ? atof(argv[3]) : 10.0;
        for (double waited = 0; waited < seconds; waited += 0.05) {
            if (find_window(display, root, title)) return 0;
            usleep(50000);
        }
        return 1;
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
        usleep(30000);
    } else if (verb == "click" && argc > 3) {
        unsigned button = (unsigned)atoi(argv[3]);
        XTestFakeButtonEvent(display, button, True, 0);
        XTestFakeButtonEvent(display, button, False, 0);
        XSync(display, False);
        usleep(30000);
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
