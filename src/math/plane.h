// Planes of the collision code and the frustum tests.
#pragma once

#include "math/matrix.h"
#include "math/vector.h"

// A point p lies on a Plane when normal * p + d == 0.
struct Plane {
    vec3 normal;
    float d;

    Plane() : normal(0, 1, 0), d(0) {}
    Plane(const vec4& v) : normal(v.x, v.y, v.z), d(v.w) {}
    Plane(const vec3& n, float d) : normal(n), d(d) {}

    // Writes the six view-frustum planes of m (left, right, bottom, top, near, far) to out,
    // unnormalised; p is inside when normal * p + d >= 0 for all six.
    static void get_frustum(const matrix4& m, Plane* out);
};

// The plain plane record of the map and geometry code. Unlike Plane, a point p lies on it when
// normal * p == d.
struct plane_t {
    vec3 normal;
    float d;
};

static_assert(sizeof(plane_t) == 16, "plane_t is four packed floats");
