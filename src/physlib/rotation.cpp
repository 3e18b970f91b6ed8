// Rotation matrix builders, element by element in storage order.
#include "physlib/rotation.h"

namespace {

// Writes translation and rotation matrices element by element, each group of elements being where
// one axis ends up. The rotations share one helper that converts degrees and looks up sine and
// cosine. The combined forms multiply the single-axis results.
struct sin_cos_t {
    float s, c;
};

sin_cos_t table_sin_cos(float deg) {
    float rad = deg * DEG_TO_RAD;
    return {(float)fsin(rad), (float)fcos(rad)};
}

}  // namespace

matrix4 Translation(const vec3& t) {
    return matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1);
}

matrix4 XRotation(float deg) {
    sin_cos_t a = table_sin_cos(deg);
    return matrix4(1, 0, 0, 0, 0, a.c, a.s, 0, 0, -a.s, a.c, 0, 0, 0, 0, 1);
}

// At 90 degrees x goes to about -z, while XRotation takes y to about +z, so the minus sign sits in
// the first group here.
matrix4 YRotation(float deg) {
    sin_cos_t a = table_sin_cos(deg);
    return matrix4(a.c, 0, -a.s, 0, 0, 1, 0, 0, a.s, 0, a.c, 0, 0, 0, 0, 1);
}

matrix4 ZRotation(float deg) {
    sin_cos_t a = table_sin_cos(deg);
    return matrix4(a.c, a.s, 0, 0, -a.s, a.c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

matrix3 XRotation3(float deg) {
    sin_cos_t a = table_sin_cos(deg);
    return matrix3(1, 0, 0, 0, a.c, a.s, 0, -a.s, a.c);
}

matrix3 YRotation3(float deg) {
    sin_cos_t a = table_sin_cos(deg);
    return matrix3(a.c, 0, -a.s, 0, 1, 0, a.s, 0, a.c);
}

matrix3 ZRotation3(float deg) {
    sin_cos_t a = table_sin_cos(deg);
    return matrix3(a.c, a.s, 0, -a.s, a.c, 0, 0, 0, 1);
}

// Rotation3x3 must keep this factor order, or the two forms would disagree.
matrix4 Rotation(float pitch, float yaw, float roll) { return ZRotation(roll) * XRotation(pitch) * YRotation(yaw); }

matrix3 Rotation3x3(float pitch, float yaw, float roll) {
    return ZRotation3(roll) * XRotation3(pitch) * YRotation3(yaw);
}
