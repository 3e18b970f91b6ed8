// Table sines and cosines, table arc sines, and bit-trick square roots. They trade accuracy for
// speed: fsin/fcos step by 0.01 rad (no interpolation), the roots carry about 0.2 % error.
#pragma once

extern const double sin_table[629];   // sin(i / 100), i = 0..628
extern const double asin_table[200];  // asin(i / 100 - 1), i = 0..199

// Non-finite input gives 0; any finite angle is reduced into [0, 2*pi] first.
double fsin(double x);
double fcos(double x);
// Clamped to [-pi/2, pi/2] and [0, pi] outside [-1, 1]; NaN gives 0.
double fasin(double x);
double facos(double x);

// Approximate 1/sqrt(x); 0 below 0.00001.
float InvSqrt(float x);
// Approximate sqrt(x); 0 for x below about 1e-10.
float newtonSqrt(float x);

float abs32(float x);  // sign bit cleared
int abs32(int x);      // INT_MIN is returned unchanged
float sign(float x);   // 1 when x > 0, otherwise -1 (0 and NaN included)
int fceil(int num, int den);  // truncated quotient, +1 when there is a remainder
