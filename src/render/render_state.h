// The fixed-function choices a shader script makes for its draws, as data: how a stage blends
// over what is drawn, which alpha test it passes, which faces its surface culls, and the periodic
// waves of a stage. Every zero-filled value is the default: no blend, no test, front faces, no wave.
#pragma once

// The factors of a blend function, one for the incoming colour and one for the colour drawn.
enum class blend_factor_t {
    ZERO,
    ONE,
    SRC_COLOR,
    ONE_MINUS_SRC_COLOR,
    DST_COLOR,
    ONE_MINUS_DST_COLOR,
    SRC_ALPHA,
    ONE_MINUS_SRC_ALPHA,
    DST_ALPHA,
    ONE_MINUS_DST_ALPHA
};

// result = incoming * src + drawn * dst. A stage that is not enabled draws opaque in the first
// pass, whatever its factors are.
struct blend_t {
    blend_factor_t src, dst;
    bool enabled;
};

inline bool operator==(const blend_t& a, const blend_t& b) {
    return a.src == b.src && a.dst == b.dst && a.enabled == b.enabled;
}
inline bool operator!=(const blend_t& a, const blend_t& b) { return !(a == b); }

// The blends a script names by a word: add, filter (multiply) and blend (by the incoming alpha).
constexpr blend_t BLEND_ADD = {blend_factor_t::ONE, blend_factor_t::ONE, true};
constexpr blend_t BLEND_FILTER = {blend_factor_t::DST_COLOR, blend_factor_t::ZERO, true};
constexpr blend_t BLEND_ALPHA = {blend_factor_t::SRC_ALPHA, blend_factor_t::ONE_MINUS_SRC_ALPHA, true};

// A stage's alpha test; the values are the lighting program's test codes.
enum alpha_func_t { ALPHA_NONE = 0, ALPHA_GT0 = 1, ALPHA_LT128 = 2, ALPHA_GE128 = 3 };

// The side a surface is drawn from: the front (the default), the back, or both (no culling).
enum cull_t { CULL_FRONT, CULL_BACK, CULL_NONE };

// The periodic functions of a stage's waves.
enum wave_func_t { WAVE_NONE, WAVE_SIN, WAVE_SQUARE, WAVE_TRIANGLE, WAVE_SAWTOOTH, WAVE_INVERSE_SAWTOOTH };

// A wave as a script writes it: func, then base, amplitude, phase and frequency.
struct wave_form_t {
    wave_func_t func;
    float base, amplitude, phase, frequency;
};
