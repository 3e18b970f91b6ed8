#include "gl_context.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

pid_t server_pid = -1;

void stop_at_exit() { stop_private_display(); }

}  // namespace

bool start_private_display() {
    if (server_pid > 0) return true;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    int fds[2];
    if (pipe(fds) != 0) {
        perror("pipe");
        return false;
    }
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return false;
    }
    if (pid == 0) {
        // The server goes when the test process goes, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        char fd_text[16];
        snprintf(fd_text, sizeof(fd_text), "%d", fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd_text, "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset",
               (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    char number[32] = {0};
    size_t used = 0;
    while (used + 1 < sizeof(number)) {
        ssize_t n = read(fds[0], number + used, 1);
        if (n <= 0) break;
        if (number[used] == '\n') break;
        used++;
    }
    close(fds[0]);
    number[used] = '\0';
    if (used == 0) {
        fprintf(stderr, "Xvfb did not start (is the xvfb package installed?)\n");
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return false;
    }
    server_pid = pid;
    std::string display = std::string(":") + number;
    setenv("DISPLAY", display.c_str(), 1);
    static bool registered = false;
    if (!registered) atexit(stop_at_exit);
    registered = true;
    return true;
}

void stop_private_display() {
    if (server_pid <= 0) return;
    kill(server_pid, SIGTERM);
    waitpid(server_pid, nullptr, 0);
    server_pid = -1;
}

typedef GLXContext (*create_context_t)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

bool GLTestWindow::open(int w, int h) {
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
    GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(dpy, config);
    if (!visual) {
        close();
        return false;
    }
    Window root = RootWindow(dpy, visual->screen);
    XSetWindowAttributes attrs = {};
    attrs.colormap = XCreateColormap(dpy, root, visual->visual, AllocNone);
    attrs.event_mask = ExposureMask | StructureNotifyMask;
    window = XCreateWindow(dpy, root, 0, 0, (unsigned)w, (unsigned)h, 0, visual->depth, InputOutput, visual->visual,
                           CWColormap | CWEventMask, &attrs);
    XFree(visual);
    XMapWindow(dpy, window);
    XEvent event;
    do XNextEvent(dpy, &event);
    while (event.type != MapNotify);

    create_context_t create =
        (create_context_t)glXGetProcAddressARB((const GLubyte*)"glXCreateContextAttribsARB");
    if (!create) {
        fprintf(stderr, "no glXCreateContextAttribsARB\n");
        close();
        return false;
    }
    int context_attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 4, GLX_CONTEXT_MINOR_VERSION_ARB, 4,
                                GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
    GLXContext ctx = create(dpy, config, nullptr, True, context_attributes);
    if (!ctx) {
        fprintf(stderr, "no OpenGL 4.4 core context\n");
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
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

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
    return v ? v : "";
}
