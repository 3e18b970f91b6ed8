// The fixed step's schedule on a free-running millisecond clock: the shell asks, each pass of its
// loop, how many step periods have ended since the last step it ran.
#pragma once

struct StepClock {
    double period_ms = 8.0;
    double next_due_ms = 0.0;  // when the next step falls due; 0 until started
    bool started = false;
};

// Starts the schedule: the first step falls due one period after now.
void step_clock_start(StepClock& clock, double now_ms);

// How many periods ended by now since the last call that returned non-zero, and moves the schedule
// past them. The caller runs one step for any non-zero answer: expiries that fell into one long
// pass merge into one step rather than being caught up, and the schedule keeps its phase.
int step_clock_due(StepClock& clock, double now_ms);

// Milliseconds from now until the next step falls due; 0 when one is already due.
double step_clock_wait_ms(const StepClock& clock, double now_ms);
