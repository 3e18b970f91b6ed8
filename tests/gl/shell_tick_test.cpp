// The client's shell steps the simulation on its 8 ms clock while it renders real frames.
// gtest before Xlib: X defines None and Bool as macros.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>

#include "x11/xloop.h"

namespace {

struct TickRun {
    Display* display = nullptr;
    Window window = 0;
    std::chrono::steady_clock::time_point start;
    double seconds = 4.0;
    int ticks = 0;
    int frames = 0;
    bool end_sent = false;
};

TEST(ShellTick, StepsOnThe8msClockWhileRendering) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "gl tests run under their own X server";
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    ASSERT_NE(visual, nullptr);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    ASSERT_NE(context, nullptr);
    Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes attrs = {};
    attrs.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attrs.event_mask = ExposureMask | StructureNotifyMask;
    Window window = XCreateWindow(display, root, 0, 0, 640, 480, 0, visual->depth, InputOutput,
                                  visual->visual, CWColormap | CWEventMask, &attrs);
    ASSERT_TRUE(glXMakeCurrent(display, window, context));
    XMapWindow(display, window);

    TickRun run;
    run.display = display;
    run.window = window;
    timer_t timer;
    ASSERT_EQ(make_timer("Timer", &timer, 8), 0);
    run.start = std::chrono::steady_clock::now();

    LoopCalls calls;
    calls.user = &run;
    calls.pending = [](void* u) { return XPending(((TickRun*)u)->display) != 0; };
    calls.event = [](void* u) -> long {
        XEvent event;
        XNextEvent(((TickRun*)u)->display, &event);
        return event.type == ClientMessage ? 1 : 0;
    };
    calls.tick = [](void* u) { ((TickRun*)u)->ticks++; };
    calls.frame = [](void* u) {
        TickRun* r = (TickRun*)u;
        glClearColor((r->frames % 255) / 255.0f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glXSwapBuffers(r->display, r->window);
        glFinish();
        r->frames++;
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - r->start;
        if (elapsed.count() >= r->seconds && !r->end_sent) {
            // End the loop the way the shell's own events do: through the event queue.
            XEvent end = {};
            end.type = ClientMessage;
            end.xclient.window = r->window;
            end.xclient.format = 32;
            XSendEvent(r->display, r->window, False, 0, &end);
            XFlush(r->display);
            r->end_sent = true;
        }
    };
    main_loop(calls);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - run.start;
    timer_delete(timer);

    // The clock, not the frames, makes the ticks: never more than its expiries, since a pass that
    // outlasts 8 ms merges them; and on a busy machine still most of them, while frames run freely.
    // How close the rate comes to 125 is for the benchmarks to show, not for a timed test.
    const double expiries = elapsed.count() * 125.0;
    EXPECT_LE(run.ticks, expiries + 1.0) << run.ticks << " ticks in " << elapsed.count() << " s";
    EXPECT_GE(run.ticks, expiries * 0.5) << run.ticks << " ticks in " << elapsed.count() << " s";
    EXPECT_GT(run.frames, run.ticks) << "frames are drawn between ticks, uncapped";

    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFree(visual);
    XCloseDisplay(display);
}

}  // namespace
