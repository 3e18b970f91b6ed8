// Drives a running client the way a person at the X display would: finds its window by title,
// types keys into it through XTest, or closes it.
//   xdrive wait  <title> <seconds>      exit 0 once a window with that title exists
//   xdrive keys  <title> <keysym>...    press and release each key in turn ("shift+a" holds shift)
//   xdrive close <title>                destroy the window, as a window manager's close would end it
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

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: xdrive wait|keys|close <title> ...\n");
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
    } else {
        fprintf(stderr, "xdrive: unknown verb %s\n", verb.c_str());
        return 2;
    }
    XCloseDisplay(display);
    return 0;
}
