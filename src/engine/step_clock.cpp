/*
 * Keeps a due time that moves in whole periods, so late calls do not shift the schedule; the first
 * step_clock_due call starts it if needed.
 */
#include "engine/step_clock.h"

#include <cmath>

void step_clock_start(StepClock& clock, double now_ms) {
    if (!(clock.period_ms > 0.0)) clock.period_ms = 8.0;
    clock.next_due_ms = now_ms + clock.period_ms;
    clock.started = true;
}

int step_clock_due(StepClock& clock, double now_ms) {
    if (!clock.started) step_clock_start(clock, now_ms);
    if (now_ms < clock.next_due_ms) return 0;
    const double late = now_ms - clock.next_due_ms;
    const double whole = std::floor(late / clock.period_ms);
    // A clock that jumped absurdly far (or a bad value) restarts the schedule from now.
    if (!(whole < 1e9)) {
        step_clock_start(clock, now_ms);
        return 1;
    }
    // With period 8, due 108 and now 125, late is 17 and whole 2: due becomes 132 and 3 is
    // returned.
    clock.next_due_ms += (whole + 1.0) * clock.period_ms;
    return (int)whole + 1;
}

double step_clock_wait_ms(const StepClock& clock, double now_ms) {
    if (!clock.started) return 0.0;
    const double wait = clock.next_due_ms - now_ms;
    return wait > 0.0 ? wait : 0.0;
}
