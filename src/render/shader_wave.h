// The periodic functions behind the lighting program's stage waves (stretch and colour). Each takes
// the wave's argument and reduces it to one period first, so a long uptime or a huge frequency
// from a shader script costs nothing and keeps its precision.
#pragma once

namespace wave {

// The table sine.
float sine(double x);
// -0.5 atan(1 / tan(x)): a sawtooth of period pi from 0.785 down to -0.785.
float sawtooth(double x);
// 1 - 2 |sign(x) - x| over [-1, 1), repeated with period 2: 1 at odd x, -1 at even x.
float triangle(double x);
// trunc(x) mod 2 (-1, 0 or 1): the half of a square wave that x falls in.
int square_half(double x);

}  // namespace wave
