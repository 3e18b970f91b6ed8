// Shape overlap tests: distances for spheres, separating axes for boxes and triangles.
#include "physlib/overlap.h"

#include <cfloat>
#include <cmath>

namespace {

// Shaped like the output of obb_axes, so the templates below treat an axis-aligned box as one more
// oriented box.
const vec3 world_axes[3] = {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)};

// Both intervals scale alike with the axis's length, so axes need not be normalised before the
// comparison.
bool intervals_overlap(const interval_t& a, const interval_t& b) { return b.min <= a.max && a.min <= b.max; }

// A cross product shorter than the tolerance relative to its two factors' lengths (scale_sq is
// the product of their squared lengths) is the rounding of parallel directions. Relative, so
// that small shapes keep their axes.
bool usable_axis(const vec3& axis, float scale_sq) { return axis.magnitude_sq() > FLT_EPSILON * scale_sq; }

// Returns the product together with the scale that usable_axis needs, so the two always come from
// the same factors. For unit vectors the squared length must exceed about 1.2e-7, an angle of
// roughly 0.00035 radians.
vec3 cross_of(const vec3& a, const vec3& b, float& scale_sq) {
    scale_sq = a.magnitude_sq() * b.magnitude_sq();
    return vec3::crossproduct(a, b);
}

// Box axes u against the second shape: the face axes of both, then every cross product.
template <class A, class B>
bool boxes_overlap(const A& a, const vec3 (&ua)[3], const B& b, const vec3 (&ub)[3]) {
    vec3 axes[15];
    float scale[15];
    for (int i = 0; i < 3; i++) {
        axes[i] = ua[i];
        axes[3 + i] = ub[i];
        // A scale of 0 turns the tolerance off for the face axes, which are not products; only a
        // zero-length one is skipped.
        scale[i] = scale[3 + i] = 0;
    }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) axes[6 + 3 * i + j] = cross_of(ua[i], ub[j], scale[6 + 3 * i + j]);
    // One axis with a gap proves the boxes apart and ends the test. Overlap needs all the usable
    // axes to agree.
    for (int i = 0; i < 15; i++)
        if (usable_axis(axes[i], scale[i]) && !OverlapOnAxis(a, b, axes[i])) return false;
    return true;
}

template <class Box>
bool triangle_box(const triangle_t& t, const Box& box, const vec3 (&u)[3]) {
    // The edges run head to tail round the triangle. The 13 candidates are 3 box axes, the
    // triangle's normal and 9 products of a box axis with an edge.
    vec3 f[3] = {t.b - t.a, t.c - t.b, t.a - t.c};
    vec3 axes[13];
    float scale[13];
    for (int i = 0; i < 3; i++) {
        axes[i] = u[i];
        scale[i] = 0;
    }
    // If the corners lie on one line this normal fails usable_axis, and the remaining axes decide.
    axes[3] = cross_of(f[0], f[1], scale[3]);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) axes[4 + 3 * i + j] = cross_of(u[i], f[j], scale[4 + 3 * i + j]);
    for (int i = 0; i < 13; i++)
        if (usable_axis(axes[i], scale[i]) && !OverlapOnAxis(box, t, axes[i])) return false;
    return true;
}

void obb_axes(const obb_t& b, vec3 (&out)[3]) {
    for (int i = 0; i < 3; i++) out[i] = obb_axis(b, i);
}

}  // namespace

bool SphereSphere(const sphere_t& a, const sphere_t& b) {
    float r = a.radius + b.radius;
    // Compares squares to avoid a root. Radii 1 and 2 with centres 3 apart give 9 < 9, so no
    // overlap.
    return (a.position - b.position).magnitude_sq() < r * r;
}

bool SphereAABB(const sphere_t& s, const aabb_t& b) {
    return (s.position - ClosestPoint(b, s.position)).magnitude_sq() < s.radius * s.radius;
}

bool SphereOBB(const sphere_t& s, const obb_t& b) {
    return (s.position - ClosestPoint(b, s.position)).magnitude_sq() < s.radius * s.radius;
}

bool SpherePlane(const sphere_t& s, const plane_t& p) {
    return (s.position - ClosestPoint(s.position, p)).magnitude_sq() < s.radius * s.radius;
}

bool AABB_AABB(const aabb_t& a, const aabb_t& b) {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
           a.min.z <= b.max.z && a.max.z >= b.min.z;
}

bool AABB_OBB(const aabb_t& a, const obb_t& b) {
    vec3 ub[3];
    obb_axes(b, ub);
    return boxes_overlap(a, world_axes, b, ub);
}

bool AABBPlane(const aabb_t& b, const plane_t& p) {
    vec3 c = aabb_center_word(b), e = aabb_center_model(b);
    // How far the box reaches from its centre along the normal. Half sizes (1, 2, 3) and normal
    // (0, 1, 0) give 2, so a centre at y = 5 just touches the plane y = 3. The absolute values
    // pick the corner farthest along the normal.
    float r = e.x * std::fabs(p.normal.x) + e.y * std::fabs(p.normal.y) + e.z * std::fabs(p.normal.z);
    return std::fabs(p.normal * c - p.d) <= r;
}

bool OBB_OBB(const obb_t& a, const obb_t& b) {
    vec3 ua[3], ub[3];
    obb_axes(a, ua);
    obb_axes(b, ub);
    return boxes_overlap(a, ua, b, ub);
}

bool OBBPlane(const obb_t& b, const plane_t& p) {
    // The same reach as in AABBPlane, with the normal projected onto the box's own axes; size
    // holds half extents measured from the centre.
    float r = b.size.x * std::fabs(p.normal * obb_axis(b, 0)) + b.size.y * std::fabs(p.normal * obb_axis(b, 1)) +
              b.size.z * std::fabs(p.normal * obb_axis(b, 2));
    return std::fabs(p.normal * b.position - p.d) <= r;
}

bool PlanePlane(const plane_t& a, const plane_t& b) {
    vec3 c = vec3::crossproduct(a.normal, b.normal);
    // For unit normals this is the squared sine of the angle between them, so planes within about
    // 0.18 degrees of each other count as parallel.
    return std::fabs(c * c) >= 0.00001f;
}

bool TriangleSphere(const triangle_t& t, const sphere_t& s) {
    return (ClosestPoint(t, s.position) - s.position).magnitude_sq() <= s.radius * s.radius;
}

bool TriangleAABB(const triangle_t& t, const aabb_t& b) { return triangle_box(t, b, world_axes); }

bool TriangleOBB(const triangle_t& t, const obb_t& b) {
    vec3 u[3];
    obb_axes(b, u);
    return triangle_box(t, b, u);
}

bool TrianglePlane(const triangle_t& t, const plane_t& p) {
    float s0 = PlaneEquation(t.a, p.normal, p.d), s1 = PlaneEquation(t.b, p.normal, p.d),
          s2 = PlaneEquation(t.c, p.normal, p.d);
    // Must come before the sign tests: rounding can leave all three corners of a triangle in the
    // plane slightly on one side, which would then be reported as apart.
    if (NearlyEqual(s0, 0) && NearlyEqual(s1, 0) && NearlyEqual(s2, 0)) return true;
    if (s0 > 0 && s1 > 0 && s2 > 0) return false;
    if (s0 < 0 && s1 < 0 && s2 < 0) return false;
    return true;
}

bool TriangleTriangle(const triangle_t& t1, const triangle_t& t2) {
    // SatCrossEdge has screened its axes already: scale 0 skips only exact zeros.
    vec3 axes[17];
    float scale[17] = {};
    int n = 0;
    // Two edges of one triangle give its normal. SatCrossEdge returns a zero vector when the
    // corners lie on one line, and the final loop skips it.
    axes[n++] = SatCrossEdge(t1.a, t1.b, t1.b, t1.c);
    axes[n++] = SatCrossEdge(t2.a, t2.b, t2.b, t2.c);
    const vec3* e2[3][2] = {{&t2.a, &t2.b}, {&t2.b, &t2.c}, {&t2.c, &t2.a}};
    const vec3* e1[3][2] = {{&t1.a, &t1.b}, {&t1.b, &t1.c}, {&t1.c, &t1.a}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) axes[n++] = SatCrossEdge(*e2[i][0], *e2[i][1], *e1[j][0], *e1[j][1]);
    // Coplanar triangles are separated only by directions inside their plane, which no cross
    // product of their edges gives: each edge's normal within its own triangle's plane.
    vec3 n1 = axes[0], n2 = axes[1];
    // These six are tested for other pairs too. An extra axis can only separate triangles that
    // really are disjoint, so it costs time but cannot spoil the answer. They bring the total to 2
    // + 9 + 6 = 17, the size of the arrays.
    for (int i = 0; i < 3; i++) {
        axes[n] = cross_of(n1, *e1[i][1] - *e1[i][0], scale[n]);
        n++;
        axes[n] = cross_of(n2, *e2[i][1] - *e2[i][0], scale[n]);
        n++;
    }
    for (int i = 0; i < n; i++)
        if (usable_axis(axes[i], scale[i]) && !OverlapOnAxis(t1, t2, axes[i])) return false;
    return true;
}

bool OverlapOnAxis(const aabb_t& a, const obb_t& b, const vec3& axis) {
    return intervals_overlap(GetInterval(a, axis), GetInterval(b, axis));
}

bool OverlapOnAxis(const obb_t& a, const obb_t& b, const vec3& axis) {
    return intervals_overlap(GetInterval(a, axis), GetInterval(b, axis));
}

bool OverlapOnAxis(const aabb_t& a, const triangle_t& b, const vec3& axis) {
    return intervals_overlap(GetInterval(a, axis), GetInterval(b, axis));
}

bool OverlapOnAxis(const obb_t& a, const triangle_t& b, const vec3& axis) {
    return intervals_overlap(GetInterval(a, axis), GetInterval(b, axis));
}

bool OverlapOnAxis(const triangle_t& a, const triangle_t& b, const vec3& axis) {
    return intervals_overlap(GetInterval(a, axis), GetInterval(b, axis));
}

vec3 SatCrossEdge(const vec3& a, const vec3& b, const vec3& c, const vec3& d) {
    vec3 ab = a - b, cd = c - d;
    float scale;
    vec3 r = cross_of(ab, cd, scale);
    if (usable_axis(r, scale)) return r;
    // For parallel edges, the step from a to c supplies the second direction. With a (0, 0, 0), b
    // (1, 0, 0), c (0, 1, 0) and d (1, 1, 0), n is (0, 0, -1) and the result (0, -1, 0), which
    // points across the gap between the edges.
    vec3 n = cross_of(ab, c - a, scale);
    if (!usable_axis(n, scale)) return vec3();  // the two edges lie on one line
    r = cross_of(ab, n, scale);
    if (usable_axis(r, scale)) return r;
    return vec3();
}
