// The Linux shell's clock and main loop, apart from X event handling so they can be driven alone.
#pragma once

#include <signal.h>
#include <time.h>

// Set by the tick signal, cleared by the loop.
extern volatile sig_atomic_t timer_tick;

// Starts a periodic timer on the monotonic clock that raises SIGRTMIN every period_ms; the
// handler only sets timer_tick. 0 on success, -1 when the signal or timer cannot be set up.
int make_timer(const char* name, timer_t* timer_id, int period_ms);

// What one pass of the loop can call. event() returns non-zero to end the loop.
struct LoopCalls {
    bool (*pending)(void* user);
    long (*event)(void* user);
    void (*tick)(void* user);
    void (*frame)(void* user);
    void* user;
};

// Every waiting event first, one per call; then at most one tick however many expiries fell into
// the pass (expiries merge, never catch up); then one frame. Returns when an event asks to end.
void main_loop(const LoopCalls& calls);
