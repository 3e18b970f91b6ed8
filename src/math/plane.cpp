// Frustum planes from a combined view-projection matrix.
#include "math/plane.h"

void Plane::get_frustum(const matrix4& m, Plane* out) {
    // Row i of the column-major matrix.
    vec4 r[4];
    for (int i = 0; i < 4; i++) r[i] = vec4(m.m[i], m.m[4 + i], m.m[8 + i], m.m[12 + i]);
    auto sum = [](const vec4& a, const vec4& b) { return vec4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); };
    auto diff = [](const vec4& a, const vec4& b) { return vec4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); };
    out[0] = Plane(sum(r[3], r[0]));   // left
    out[1] = Plane(diff(r[3], r[0]));  // right
    out[2] = Plane(sum(r[3], r[1]));   // bottom
    out[3] = Plane(diff(r[3], r[1]));  // top
    out[4] = Plane(sum(r[3], r[2]));   // near
    out[5] = Plane(diff(r[3], r[2]));  // far
}
