// Frustum planes of a camera, their corners and the containment tests.
#include "physlib/frustum.h"

#include <cmath>

namespace {

// The box's reach r along n against the centre's distance s.
float classify(float s, float r) {
    if (r > std::fabs(s)) return 0;
    return s < 0 ? s + r : s - r;
}

float det3(const vec3& c0, const vec3& c1, const vec3& c2) {
    return matrix3(c0.x, c0.y, c0.z, c1.x, c1.y, c1.z, c2.x, c2.y, c2.z).det();
}

}  // namespace

plane_t to_plane_record(const Plane& p) { return plane_t{p.normal, -p.d}; }

Plane to_frustum_plane(const plane_t& p) { return Plane(p.normal, -p.d); }

Frustum FrustumOf(const matrix4& view_projection) {
    const float* m = view_projection.m;
    vec3 c1(m[0], m[4], m[8]), c2(m[1], m[5], m[9]), c3(m[2], m[6], m[10]), c4(m[3], m[7], m[11]);
    Frustum f;
    f.planes[FRUSTUM_LEFT] = Plane(c4 + c1, m[15] + m[12]);
    f.planes[FRUSTUM_RIGHT] = Plane(c4 - c1, m[15] - m[12]);
    f.planes[FRUSTUM_BOTTOM] = Plane(c4 + c2, m[15] + m[13]);
    f.planes[FRUSTUM_TOP] = Plane(c4 - c2, m[15] - m[13]);
    // Depth 0 is the near plane in these projections: clip z >= 0 alone. (w + z >= 0, the
    // near plane of a [-w, w] depth range, would sit at about half the near distance.)
    f.planes[FRUSTUM_NEAR] = Plane(c3, m[14]);
    f.planes[FRUSTUM_FAR] = Plane(c4 - c3, m[15] - m[14]);
    for (Plane& p : f.planes) {
        float len = p.normal.magnitude();
        if (len > 0) {
            p.normal = p.normal * (1 / len);
            p.d *= 1 / len;
        }
    }
    return f;
}

vec3 Intersection(const Plane& a, const Plane& b, const Plane& c) {
    // Row i of the system is plane i's normal; its columns are the x, y and z coefficients.
    vec3 cx(a.normal.x, b.normal.x, c.normal.x), cy(a.normal.y, b.normal.y, c.normal.y),
        cz(a.normal.z, b.normal.z, c.normal.z), k(-a.d, -b.d, -c.d);
    float d = det3(cx, cy, cz);
    if (NearlyEqual(d, 0)) return vec3(0, 0, 0);
    return vec3(det3(k, cy, cz) / d, det3(cx, k, cz) / d, det3(cx, cy, k) / d);
}

void GetCorners(const Frustum& f, vec3* corners) {
    const Plane* p = f.planes;
    corners[0] = Intersection(p[FRUSTUM_NEAR], p[FRUSTUM_TOP], p[FRUSTUM_LEFT]);
    corners[1] = Intersection(p[FRUSTUM_NEAR], p[FRUSTUM_TOP], p[FRUSTUM_RIGHT]);
    corners[2] = Intersection(p[FRUSTUM_NEAR], p[FRUSTUM_BOTTOM], p[FRUSTUM_LEFT]);
    corners[3] = Intersection(p[FRUSTUM_NEAR], p[FRUSTUM_BOTTOM], p[FRUSTUM_RIGHT]);
    corners[4] = Intersection(p[FRUSTUM_FAR], p[FRUSTUM_TOP], p[FRUSTUM_LEFT]);
    corners[5] = Intersection(p[FRUSTUM_FAR], p[FRUSTUM_TOP], p[FRUSTUM_RIGHT]);
    corners[6] = Intersection(p[FRUSTUM_FAR], p[FRUSTUM_BOTTOM], p[FRUSTUM_LEFT]);
    corners[7] = Intersection(p[FRUSTUM_FAR], p[FRUSTUM_BOTTOM], p[FRUSTUM_RIGHT]);
}

bool Intersects(const Frustum& f, const vec3& point) {
    for (const Plane& p : f.planes)
        if (p.normal * point + p.d < 0) return false;
    return true;
}

bool Intersects(const Frustum& f, const sphere_t& s) {
    for (const Plane& p : f.planes)
        if (p.normal * s.position + p.d < -s.radius) return false;
    return true;
}

bool Intersects(const Frustum& f, const aabb_t& b) {
    for (const Plane& p : f.planes)
        if (Classify(b, p) < 0) return false;
    return true;
}

bool Intersects(const Frustum& f, const obb_t& b) {
    for (const Plane& p : f.planes)
        if (Classify(b, p) < 0) return false;
    return true;
}

float Classify(const aabb_t& b, const Plane& p) {
    vec3 h = (b.max - b.min) * 0.5f, centre = h + b.min;
    const vec3& n = p.normal;
    float r = std::fabs(h.x * n.x) + std::fabs(h.y * n.y) + std::fabs(h.z * n.z);
    return classify(n * centre + p.d, r);
}

float Classify(const obb_t& b, const Plane& p) {
    // The normal along each box axis (the matrix's columns): its transpose times the normal.
    vec3 a = b.orientation.transpose() * p.normal;
    float r = std::fabs(b.size.x * a.x) + std::fabs(b.size.y * a.y) + std::fabs(b.size.z * a.z);
    return classify(p.normal * b.position + p.d, r);
}
