#include "render/shader_wave.h"

#include <cmath>

#include "math/sin_table.h"

namespace {

const double two_pi = 6.283185307179586;
const double pi = 3.141592653589793;

// x reduced into [0, period); non-finite input gives 0.
double reduce(double x, double period) {
    if (!std::isfinite(x)) return 0.0;
    double r = std::fmod(x, period);
    if (r < 0) r += period;
    return r >= period ? 0.0 : r;
}

}  // namespace

namespace wave {

float sine(double x) { return (float)fsin(reduce(x, two_pi)); }

float sawtooth(double x) {
    float r = (float)reduce(x, pi);
    return (float)(-0.5 * std::atan(1.0 / (double)std::tan(r)));
}

float triangle(double x) {
    // Into [-1, 1): the one period on which the formula is a triangle. Reduced first, so that a
    // huge phase keeps its place in the period (x + 1 would round back to x).
    double r = reduce(x, 2.0);
    if (r >= 1.0) r -= 2.0;
    float xf = (float)r;
    float s = xf > 0 ? 1.0f : -1.0f;
    return 1.0f - 2.0f * std::fabs(s - xf);
}

int square_half(double x) {
    if (!std::isfinite(x)) return 0;
    // The parity of trunc(x) is that of x reduced by any multiple of 2 of the same sign.
    double t = std::trunc(x);
    double m = std::fmod(t, 2.0);
    return (int)m;
}

}  // namespace wave
