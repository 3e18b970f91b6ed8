// Translation and rotation matrices from a vector or from angles in degrees. The sines and
// cosines come from the 0.01 rad tables (math/sin_table.h), so angles step by that much and
// Rotation(0, 0, 0) is diagonal with 0.99999936, not the exact identity.
#pragma once

#include "math/matrix.h"

// pi / 180 to six significant digits.
constexpr float DEG_TO_RAD = 0.0174533f;

matrix4 Translation(const vec3& t);
matrix4 XRotation(float deg);
matrix4 YRotation(float deg);
matrix4 ZRotation(float deg);
matrix3 XRotation3(float deg);
matrix3 YRotation3(float deg);
matrix3 ZRotation3(float deg);
// Roll acts first, then pitch, then yaw (the engine's product: the left operand acts first).
matrix4 Rotation(float pitch, float yaw, float roll);
matrix3 Rotation3x3(float pitch, float yaw, float roll);
