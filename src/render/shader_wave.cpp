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

// A wave's rate; a near-zero one from a shader script falls back to 0.1.
float rate_or_default(float rate) { return std::fabs(rate - 0.001f) <= 0.0011f ? 0.1f : rate; }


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

float value(const wave_form_t& w, wave_target_t target, int tick) {
    const double t = (double)tick;
    const bool color = target == WAVE_COLOR;
    // Each expression is kept as the program has always computed it: a huge phase reduces to
    // another place in the period if its rounding changes.
    switch (w.func) {
    case WAVE_NONE: break;
    case WAVE_SIN: {
        const float scale = w.base, offset = w.amplitude, rate = w.phase;
        if (color) return (float)((double)sine(t * rate / 10.0 + offset) * scale);
        return (float)((double)sine(t * rate_or_default(rate) + offset) * (0.8 * scale / 2.25 + 0.8 * scale));
    }
    case WAVE_SAWTOOTH:
    case WAVE_INVERSE_SAWTOOTH: {
        const double turn = color ? t * (w.frequency / 10.0) / pi : t * w.frequency / pi;
        const double x = (w.func == WAVE_SAWTOOTH ? turn : -turn) + w.phase;
        return (float)((double)sawtooth(x) * w.amplitude);
    }
    case WAVE_TRIANGLE: {
        const double x = (color ? t * 0.5 / 10.0 * w.frequency : t * 0.5 * w.frequency) + w.phase;
        return (float)((double)triangle(x) * w.amplitude);
    }
    case WAVE_SQUARE: {
        // The off half gives the neutral scale, so no stale value of another surface stays in the
        // program's slot; a colour square is lifted by a half in its on half.
        const double x = color ? t * rate_or_default(w.frequency) / 10.0 + w.phase : t * w.frequency + w.phase;
        const double d = square_half(x) * pi;
        if (std::fabs(d) <= 0.0001) return 1.0f;
        return color ? (float)(4.0 / d * w.amplitude + 0.5) : (float)(4.0 / d * w.amplitude);
    }
    }
    return 1.0f;
}

}  // namespace wave
