/*
 * A POSIX timer's signal only raises a flag, which the loop checks between events, so tick work
 * runs in ordinary code and not inside the handler. The handler is installed before the timer is
 * armed, because an unhandled SIGRTMIN would end the process.
 */
#include "x11/xloop.h"

#include <cstdio>
#include <cstring>

volatile sig_atomic_t timer_tick = 0;

static void timer_handler(int, siginfo_t*, void*) { timer_tick = 1; }

int make_timer(const char* name, timer_t* timer_id, int period_ms) {
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_flags = SA_SIGINFO;
    action.sa_sigaction = timer_handler;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGRTMIN, &action, nullptr) == -1) {
        fprintf(stderr, "Failed to setup signal handling for %s.\n", name);
        return -1;
    }
    struct sigevent event;
    memset(&event, 0, sizeof(event));
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGRTMIN;
    event.sigev_value.sival_ptr = timer_id;
    if (timer_create(CLOCK_MONOTONIC, &event, timer_id) == -1) {
        fprintf(stderr, "Failed to setup signal handling for %s.\n", name);
        return -1;
    }
    struct itimerspec spec;
    memset(&spec, 0, sizeof(spec));
    // tv_nsec must stay below one second, so period_ms has to be 1 to 999; 8 gives 8000000.
    spec.it_value.tv_nsec = (long)period_ms * 1000000L;
    spec.it_interval.tv_nsec = (long)period_ms * 1000000L;
    timer_settime(*timer_id, 0, &spec, nullptr);
    return 0;
}

void main_loop(const LoopCalls& calls) {
    for (;;) {
        if (calls.pending(calls.user)) {
            if (calls.event(calls.user)) return;
            continue;
        }
        if (timer_tick) {
            calls.tick(calls.user);
            // Cleared after the tick, so expiries during it merge into it.
            timer_tick = 0;
        }
        calls.frame(calls.user);
    }
}
