// Table sines and cosines, table arc sines, and bit-trick square roots. They trade accuracy for
// speed: fsin/fcos step by 0.01 rad (no interpolation), the roots carry about 0.2 % error.
// Inline, since an out-of-line call costs as much as the lookup itself.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

extern const double sin_table[629];   // sin(i / 100), i = 0..628
extern const double asin_table[200];  // asin(i / 100 - 1), i = 0..199

namespace fast_math {

const double two_pi = 6.283185307179586;
const double half_pi = 1.5707963267948966;
const double pi = 3.141592653589793;

// Brings a finite angle into [0, 2*pi] as whole turns would: a positive angle into (0, 2*pi]
// (so 2*pi itself reads the last entry), a negative one into [0, 2*pi). The few turns callers
// pass are subtracted; beyond that fmod, or a huge angle would loop for ever.
inline double wrap_angle(double x) {
    if (x > two_pi) {
        if (x < 16 * two_pi) {
            do x -= two_pi; while (x > two_pi);
        } else {
            x = std::fmod(x, two_pi);
            if (x == 0) x = two_pi;
        }
    }
    if (x < 0) {
        if (x > -16 * two_pi) {
            do x += two_pi; while (x < 0);
        } else {
            x = std::fmod(x, two_pi);
            if (x < 0) x += two_pi;
        }
    }
    return x;
}

// Non-finite angles have no entry: 0.
inline double sin_lookup(double x) {
    if (!std::isfinite(x)) return 0;
    int i = (int)(wrap_angle(x) * 100);
    if (i < 0) i = 0;
    if (i > 628) i = 628;
    return sin_table[i];
}

// Clamped so that a value just below 1 (which rounds up to 200) stays in the table.
inline double asin_lookup(double x) {
    int i = (int)(x * 100 + 100);
    if (i < 0) i = 0;
    if (i > 199) i = 199;
    return asin_table[i];
}

inline uint32_t float_bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

inline float bits_float(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

}  // namespace fast_math

// Non-finite input gives 0; any finite angle is reduced into [0, 2*pi] first.
inline double fsin(double x) { return fast_math::sin_lookup(x); }
inline double fcos(double x) {
    if (!std::isfinite(x)) return 0;
    return fast_math::sin_lookup(fast_math::half_pi - x);
}

// Clamped to [-pi/2, pi/2] and [0, pi] outside [-1, 1] (infinities included); NaN gives 0.
inline double fasin(double x) {
    if (std::isnan(x)) return 0;
    if (x <= -1) return -fast_math::half_pi;
    if (x >= 1) return fast_math::half_pi;
    return fast_math::asin_lookup(x);
}
inline double facos(double x) {
    if (std::isnan(x)) return 0;
    if (x <= -1) return fast_math::pi;
    if (x >= 1) return 0;
    return fast_math::half_pi - fast_math::asin_lookup(x);
}

inline float abs32(float x) { return fast_math::bits_float(fast_math::float_bits(x) & 0x7FFFFFFFu); }
// Through unsigned, so that the most negative int comes back unchanged instead of overflowing.
inline int abs32(int x) { return x < 0 ? (int)(0u - (unsigned)x) : x; }

// Approximate 1/sqrt(x): the bit-pattern guess and one Newton step; 0 below 0.00001 (and NaN).
inline float inv_sqrt(float x) {
    if (!(x >= 0.00001)) return 0;
    int32_t i = (int32_t)fast_math::float_bits(x);
    i = 0x5F3759DF - (i >> 1);
    float y = fast_math::bits_float((uint32_t)i);
    return y * (1.5f - 0.5f * x * y * y);
}

// Approximate sqrt(x): the bit-pattern guess and two Newton steps; 0 for x below about 1e-10.
inline float newton_sqrt(float x) {
    float g = fast_math::bits_float((fast_math::float_bits(x) + 0x3F800000u) >> 1);
    if (abs32(g) < 0.00001) return 0;
    g = g - (g * g - x) / (2 * g);
    g = g - (g * g - x) / (2 * g);
    return g;
}

inline float sign(float x) { return x > 0 ? 1.0f : -1.0f; }  // 0 and NaN give -1

// The truncated quotient, +1 when there is a remainder. The two quotients C++ cannot form
// (by 0, and the most negative int by -1) give 0 and the dividend instead of trapping.
inline int fceil(int num, int den) {
    if (den == 0) return 0;
    if (den == -1) return num == INT32_MIN ? num : -num;
    int q = num / den;
    return num % den != 0 ? q + 1 : q;
}
