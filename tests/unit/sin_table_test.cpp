// The table trigonometry and bit-trick roots: the exact entries callers get, the wrap of any
// angle into the table, and refusal of input no table index can stand for.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ostream>
#include <limits>

#include "math/sin_table.h"

namespace {

const double two_pi = 6.283185307179586;
const double half_pi = 1.5707963267948966;
const double pi = 3.141592653589793;
const double inf = std::numeric_limits<double>::infinity();
const double nan_d = std::numeric_limits<double>::quiet_NaN();

TEST(SinTable, HoldsRoundedSinesAndArcSines) {
    ASSERT_EQ(sizeof(sin_table) / sizeof(sin_table[0]), 629u);
    ASSERT_EQ(sizeof(asin_table) / sizeof(asin_table[0]), 200u);
    EXPECT_EQ(sin_table[0], 0.0);
    EXPECT_EQ(sin_table[1], 0.0099998333);
    EXPECT_EQ(sin_table[157], 0.99999968);
    EXPECT_EQ(sin_table[628], -0.0031853018);
    EXPECT_EQ(asin_table[0], -1.570796);
    EXPECT_EQ(asin_table[100], 0.0);
    EXPECT_EQ(asin_table[199], 1.429257);
    // Eight and seven significant digits: a mistyped entry stands out against the library.
    for (int i = 0; i < 629; i++) {
        double exact = std::sin(i / 100.0);
        EXPECT_NEAR(sin_table[i], exact, 5e-8 * std::fabs(exact) + 1e-15) << "entry " << i;
    }
    for (int i = 0; i < 200; i++) {
        double exact = std::asin(i / 100.0 - 1);
        EXPECT_NEAR(asin_table[i], exact, 5e-7 * std::fabs(exact) + 1e-15) << "entry " << i;
    }
}

struct AngleCase {
    const char* what;
    double (*fn)(double);
    double angle;
    double expected;
};

void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.what; }

class TableAngle : public ::testing::TestWithParam<AngleCase> {};

TEST_P(TableAngle, ReadsTheTruncatedEntry) {
    const AngleCase& c = GetParam();
    EXPECT_EQ(c.fn(c.angle), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableAngle,
    ::testing::Values(
        AngleCase{"fsin(pi/2): entry 157", fsin, half_pi, 0.99999968},
        AngleCase{"fcos(0): the same entry", fcos, 0, 0.99999968},
        AngleCase{"fcos(pi): entry 471", fcos, pi, -0.99999715},
        AngleCase{"fsin(2 pi) is not reduced: entry 628", fsin, two_pi, -0.0031853018},
        AngleCase{"fsin(-0.001) wraps to entry 628", fsin, -0.001, -0.0031853018},
        AngleCase{"fsin(4 pi) reduces to 2 pi, as whole turns do", fsin, 2 * two_pi, -0.0031853018},
        AngleCase{"fsin(-2 pi) reduces to 0", fsin, -two_pi, 0.0},
        AngleCase{"fsin of a thousand turns and 1.005: entry 100", fsin, 1000 * two_pi + 1.005,
                  0.84147098},
        AngleCase{"fsin of 1.005 minus a thousand turns: entry 100", fsin,
                  -1000 * two_pi + 1.005, 0.84147098},
        AngleCase{"fcos(pi/4): entry 78", fcos, pi / 4, 0.70327942},
        AngleCase{"fasin(-1)", fasin, -1, -half_pi},
        AngleCase{"fasin(2)", fasin, 2, half_pi},
        AngleCase{"fasin(0): entry 100", fasin, 0, 0.0},
        AngleCase{"fasin(0.5): entry 150", fasin, 0.5, 0.5235988},
        AngleCase{"fasin(-0.999): entry 0", fasin, -0.999, -1.570796},
        AngleCase{"facos(0) is exactly pi/2", facos, 0, half_pi},
        AngleCase{"facos(1)", facos, 1, 0.0},
        AngleCase{"facos(-1.5)", facos, -1.5, pi},
        AngleCase{"facos(0.5): pi/2 - entry 150", facos, 0.5, half_pi - 0.5235988},
        AngleCase{"fasin one ulp below 1 stays in the table", fasin, std::nextafter(1.0, 0.0),
                  1.429257},
        AngleCase{"facos one ulp below 1 stays in the table", facos, std::nextafter(1.0, 0.0),
                  half_pi - 1.429257},
        AngleCase{"fasin(-inf) is below -1", fasin, -inf, -half_pi},
        AngleCase{"facos(inf) is above 1", facos, inf, 0.0}));

// An infinite angle never leaves a subtraction loop and NaN makes no index: all give 0.
TEST(SinTable, RefusesAnglesNoEntryStandsFor) {
    for (double x : {inf, -inf, nan_d}) {
        EXPECT_EQ(fsin(x), 0.0) << x;
        EXPECT_EQ(fcos(x), 0.0) << x;
    }
    EXPECT_EQ(fasin(nan_d), 0.0);
    EXPECT_EQ(facos(nan_d), 0.0);
}

// Huge finite angles are reduced in one step and still land on an entry.
TEST(SinTable, ReducesHugeAnglesToAnEntry) {
    for (double x : {1e300, -1e300, 1e18, -1e18, (double)std::numeric_limits<float>::max()}) {
        for (double (*fn)(double) : {fsin, fcos}) {
            double r = fn(x);
            bool found = false;
            for (double e : sin_table) found = found || e == r;
            EXPECT_TRUE(found) << x << " gave " << r;
        }
    }
}

TEST(SinTable, InvSqrtIsZeroBelowTheThreshold) {
    EXPECT_EQ(inv_sqrt(0), 0.0f);
    EXPECT_EQ(inv_sqrt(0.000009f), 0.0f);
    EXPECT_EQ(inv_sqrt(-4), 0.0f);
    EXPECT_EQ(inv_sqrt(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // The float nearest 0.00001 lies just below it; the next one up is past the threshold.
    EXPECT_EQ(inv_sqrt(0.00001f), 0.0f);
    EXPECT_FLOAT_EQ(inv_sqrt(std::nextafter(0.00001f, 1.0f)), 315.67834f);
}

TEST(SinTable, InvSqrtTakesOneNewtonStepFromTheBitGuess) {
    // 0x5F3759DF - (pattern >> 1), then y (1.5 - 0.5 x y y), worked through by hand.
    EXPECT_FLOAT_EQ(inv_sqrt(4), 0.49915358f);
    EXPECT_FLOAT_EQ(inv_sqrt(16), 0.24957679f);
    EXPECT_NEAR(inv_sqrt(4), 0.5f, 0.5f * 0.002f);
    for (float x : {0.0001f, 0.37f, 2.0f, 1000.0f, 1e20f})
        EXPECT_NEAR(inv_sqrt(x), 1 / std::sqrt(x), 0.002f / std::sqrt(x)) << x;
}

TEST(SinTable, NewtonSqrt) {
    EXPECT_EQ(newton_sqrt(0), 0.0f);
    EXPECT_EQ(newton_sqrt(1e-11f), 0.0f);  // the guess is below 0.00001
    // The guess for 16 is 4 exactly and the steps keep it.
    EXPECT_EQ(newton_sqrt(16), 4.0f);
    EXPECT_EQ(newton_sqrt(1), 1.0f);
    // Unlike inv_sqrt, it still answers just below 0.00001.
    EXPECT_FLOAT_EQ(newton_sqrt(9e-6f), 0.0030000005f);
    EXPECT_FLOAT_EQ(newton_sqrt(30), 5.4772291f);
    for (float x : {1e-9f, 0.5f, 2.0f, 12345.0f, 1e30f})
        EXPECT_NEAR(newton_sqrt(x), std::sqrt(x), 1e-5f * std::sqrt(x)) << x;
    EXPECT_FALSE(std::isfinite(newton_sqrt(-1)));
}

TEST(SinTable, SmallIntegerAndSignHelpers) {
    EXPECT_EQ(abs32(-2.5f), 2.5f);
    EXPECT_FALSE(std::signbit(abs32(-0.0f)));
    EXPECT_EQ(abs32(-5), 5);
    EXPECT_EQ(abs32(7), 7);
    EXPECT_EQ(abs32(INT_MIN), INT_MIN);
    EXPECT_EQ(sign(2), 1.0f);
    EXPECT_EQ(sign(-3), -1.0f);
    EXPECT_EQ(sign(0), -1.0f);
    EXPECT_EQ(sign(-0.0f), -1.0f);
    EXPECT_EQ(sign(std::numeric_limits<float>::quiet_NaN()), -1.0f);
}

TEST(SinTable, FceilRoundsTheTruncatedQuotientUp) {
    struct { int num, den, expected; } cases[] = {
        {7, 2, 4}, {8, 2, 4}, {0, 5, 0}, {1, 3, 1},
        {-7, 2, -2},  // truncated -3, plus 1 for the remainder: not the ceiling below zero
        {7, 0, 0},  {INT_MIN, -1, INT_MIN},  // the quotients C++ cannot form do not trap
    };
    for (auto& c : cases) EXPECT_EQ(fceil(c.num, c.den), c.expected) << c.num << "/" << c.den;
}

}  // namespace
