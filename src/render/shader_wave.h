// The periodic functions behind the lighting program's stage waves (stretch and colour). Each takes
// the wave's argument and reduces it to one period first, so a long uptime or a huge frequency
// from a shader script costs nothing and keeps its precision.
#pragma once

#include "render/render_state.h"

// What a stage wave drives: the stretch of both texture axes, or the scale of the stage colour.
enum wave_target_t { WAVE_STRETCH, WAVE_COLOR };

namespace wave {

// The scale a stage wave gives at the engine tick; 1 (no change) for WAVE_NONE. A colour wave
// runs at a tenth of a stretch's rate. The sine takes base, amplitude and phase as its scale,
// offset and rate, the order the lighting program's first wave was written for; the other
// functions take amplitude, phase and frequency.
float value(const wave_form_t& w, wave_target_t target, int tick);

// The table sine.
float sine(double x);
// -0.5 atan(1 / tan(x)): a sawtooth of period pi from 0.785 down to -0.785.
float sawtooth(double x);
// 1 - 2 |sign(x) - x| over [-1, 1), repeated with period 2: 1 at odd x, -1 at even x.
float triangle(double x);
// trunc(x) mod 2 (-1, 0 or 1): the half of a square wave that x falls in.
int square_half(double x);

}  // namespace wave
