/*
 * Checks the fixed-step timing and the splitting of arguments from a command line, using made-up
 * clock times, so no test sleeps. A clock is started once at a given time; each later look takes
 * the expiries that have passed, and the wait is measured to the next one still ahead.
 */
#include <gtest/gtest.h>

#include "engine/command_line.h"
#include "engine/step_clock.h"

// Each row: the times (ms) the loop looks at the clock, started at 0, and the steps it runs.
struct ScheduleCase {
    const char* name;
    std::vector<double> looks;
    int steps;
};

TEST(StepClock, RunsOneStepPerPassThatSeesAnExpiry) {
    // Expiries stay on multiples of 8 ms from the start, however late a look comes. In the last
    // row the look at 100 takes 8 to 96 as one step, 103 finds nothing because 104 is next, and
    // 112 merges 104 and 112.
    const ScheduleCase cases[] = {
        {"before the first period", {1.0, 7.9}, 0},
        {"on time every period", {8.0, 16.0, 24.0, 32.0}, 4},
        {"a little late each time keeps the phase", {9.5, 16.1, 24.3}, 3},
        {"looked at often within one period", {8.0, 8.5, 9.0, 15.9}, 1},
        {"one long pass of 100 ms merges", {100.0}, 1},
        {"a long pass, then on time again", {100.0, 103.0, 112.0}, 2},
    };
    for (const ScheduleCase& c : cases) {
        StepClock clock;
        step_clock_start(clock, 0.0);
        int steps = 0;
        for (double t : c.looks)
            if (step_clock_due(clock, t) > 0) steps++;
        EXPECT_EQ(steps, c.steps) << c.name;
    }
}

TEST(StepClock, ReportsMergedExpiriesAndTheWaitToTheNext) {
    StepClock clock;
    step_clock_start(clock, 1000.0);
    EXPECT_DOUBLE_EQ(step_clock_wait_ms(clock, 1003.0), 5.0);
    EXPECT_EQ(step_clock_due(clock, 1041.0), 5);  // 1008..1040 ended
    // The late look leaves the phase alone: the next expiry is 1048, not 1049.
    EXPECT_DOUBLE_EQ(step_clock_wait_ms(clock, 1041.0), 7.0);
    EXPECT_EQ(step_clock_due(clock, 1041.5), 0);
}

TEST(StepClock, TenSecondsOfOnTimeLooksGiveTheFullRate) {
    StepClock clock;
    step_clock_start(clock, 0.0);
    int steps = 0;
    // The loop wakes when told and a fraction of a millisecond late.
    double now = 0.0;
    // Looks fall at 8.3, 16.3 and so on, so lateness must not add up. Restarting the period at
    // each look would stretch it to 8.3 ms and give only about 1205 steps.
    while (now < 10000.0) {
        now += step_clock_wait_ms(clock, now) + 0.3;
        if (step_clock_due(clock, now) > 0) steps++;
    }
    EXPECT_GE(steps, 1249);
    EXPECT_LE(steps, 1250);
}

TEST(CommandLineArguments, LeavesOutTheProgramPath) {
    struct Case {
        const char* full;
        const char* arguments;
    };
    // Quotes around the whole argument text are dropped and the ends trimmed, but quotes around
    // just a part, as in the say row, are kept.
    const Case cases[] = {
        {"Varnok2.exe", ""},
        {"Varnok2.exe map maps/oa_dm1.bsp", "map maps/oa_dm1.bsp"},
        {"\"C:\\Program Files\\Varnok2.exe\" net_port 27960;host maps/oa_dm1.bsp",
         "net_port 27960;host maps/oa_dm1.bsp"},
        {"\"C:\\games\\Varnok2.exe\"", ""},
        {"  Z:\\build\\Varnok2.exe   ;map a.bsp", ";map a.bsp"},
        {"\"unterminated path", ""},
        {"Z:\\Varnok2.exe \"net_port 27999;host maps/oa_dm1.bsp\"", "net_port 27999;host maps/oa_dm1.bsp"},
        {"Varnok2.exe say \"hi there\"", "say \"hi there\""},
        {"Varnok2.exe map a.bsp  ", "map a.bsp"},
        {"\"\" \"  \"", ""},
        {"Varnok2.exe \" map a.bsp \"", "map a.bsp"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(command_line_arguments(c.full), c.arguments) << c.full;
    EXPECT_EQ(command_line_arguments(nullptr), "");
}
