// The periodic functions behind the lighting program's stage waves.
#include <gtest/gtest.h>

#include <cmath>

#include "render/shader_wave.h"
#include "math/sin_table.h"

namespace {

TEST(Wave, SineIsTheTableSineOfTheReducedPhase) {
    EXPECT_FLOAT_EQ(wave::sine(1.0), (float)fsin(1.0));
    EXPECT_NEAR(wave::sine(1.0 + 2 * M_PI * 1000), (float)fsin(1.0), 0.011f);
    EXPECT_NEAR(wave::sine(-M_PI / 2), -1.0f, 0.001f);
    EXPECT_EQ(wave::sine(NAN), 0.0f);
    EXPECT_EQ(wave::sine(INFINITY), 0.0f);
}

TEST(Wave, TriangleRepeatsWithPeriodTwo) {
    const double xs[] = {-0.75, -0.5, 0.0, 0.25, 0.5, 0.9, 1.0};
    for (double x : xs) {
        float base = wave::triangle(x);
        EXPECT_GE(base, -1.0f);
        EXPECT_LE(base, 1.0f);
        for (double shift : {2.0, 4.0, -6.0, 2000000.0})
            EXPECT_NEAR(wave::triangle(x + shift), base, 1e-4) << x << " + " << shift;
    }
    // 1 - 2 |sign(x) - x| on [-1, 1): -1 at 0, 0 at +-0.5, 1 at the ends.
    EXPECT_FLOAT_EQ(wave::triangle(0.0), -1.0f);
    EXPECT_FLOAT_EQ(wave::triangle(0.5), 0.0f);
    EXPECT_FLOAT_EQ(wave::triangle(-0.5), 0.0f);
    EXPECT_FLOAT_EQ(wave::triangle(-1.0), 1.0f);
    EXPECT_NEAR(wave::triangle(0.999), 0.998f, 1e-4);
}

TEST(Wave, SawtoothStaysInItsRange) {
    for (double x = -20; x < 20; x += 0.37) {
        float s = wave::sawtooth(x);
        EXPECT_LE(std::fabs(s), 0.7854f) << x;
    }
    EXPECT_NEAR(wave::sawtooth(M_PI / 4), -0.5 * M_PI / 4, 1e-5);
    EXPECT_NEAR(wave::sawtooth(M_PI / 4 + M_PI * 1e6), -0.5 * M_PI / 4, 1e-3);
}

TEST(Wave, SquareHalfIsTheParityOfTheTruncatedPhase) {
    EXPECT_EQ(wave::square_half(0.5), 0);
    EXPECT_EQ(wave::square_half(1.5), 1);
    EXPECT_EQ(wave::square_half(2.0), 0);
    EXPECT_EQ(wave::square_half(-1.5), -1);
    EXPECT_EQ(wave::square_half(-0.5), 0);
    EXPECT_EQ(wave::square_half(3.0e15 + 1), 1);
    EXPECT_EQ(wave::square_half(1e300), 0);
    EXPECT_EQ(wave::square_half(NAN), 0);
}

// A long uptime or a huge frequency: the phase is reduced to one period in double precision
// before anything takes it to float, so the value is the one of the reduced phase.
TEST(Wave, HugePhasesGiveTheValueOfTheirReducedPhase) {
    // Whole multiples of the period (products of powers of two with the period are exact).
    const double turns = 1099511627776.0;  // 2^40
    EXPECT_NEAR(wave::sine(2 * M_PI * turns + M_PI / 2), 1.0f, 0.011f);
    EXPECT_NEAR(wave::sine(2 * M_PI * turns + 3 * M_PI / 2), -1.0f, 0.011f);
    EXPECT_NEAR(wave::sawtooth(M_PI * turns + M_PI / 4), -0.5 * M_PI / 4, 1e-3);
    EXPECT_NEAR(wave::sawtooth(M_PI * turns + 3 * M_PI / 4), 0.5 * M_PI / 4, 1e-3);
    // 1e30 times a whole number is an even whole number: the start of a triangle's period.
    for (double k : {1.0, 3.0, 1000.0, 3.0e8}) EXPECT_EQ(wave::triangle(1e30 * k), -1.0f) << k;
    // Half-way through a period at 10^15.
    EXPECT_FLOAT_EQ(wave::triangle(1e15 + 0.5), 0.0f);
    EXPECT_FLOAT_EQ(wave::triangle(1e15 + 1.0), 1.0f);
}

// A stage wave: a colour wave runs at a tenth of a stretch's rate, and no wave scales nothing.
TEST(Wave, ColourWavesRunAtATenthOfTheStretchRate) {
    for (wave_func_t func : {WAVE_TRIANGLE, WAVE_SAWTOOTH, WAVE_INVERSE_SAWTOOTH}) {
        const wave_form_t w{func, 0.0f, 0.75f, 0.2f, 1.5f};
        for (int tick : {0, 7, 1234}) {
            EXPECT_NEAR(wave::value(w, WAVE_COLOR, 10 * tick), wave::value(w, WAVE_STRETCH, tick), 1e-4)
                << func << " at " << tick;
        }
    }
    EXPECT_NE(wave::value({WAVE_TRIANGLE, 0.0f, 0.75f, 0.2f, 1.5f}, WAVE_COLOR, 7),
              wave::value({WAVE_TRIANGLE, 0.0f, 0.75f, 0.2f, 1.5f}, WAVE_STRETCH, 7));
    EXPECT_EQ(wave::value({WAVE_NONE, 5.0f, 5.0f, 5.0f, 5.0f}, WAVE_STRETCH, 3), 1.0f);
    EXPECT_EQ(wave::value({WAVE_NONE, 5.0f, 5.0f, 5.0f, 5.0f}, WAVE_COLOR, 3), 1.0f);
}

}  // namespace
