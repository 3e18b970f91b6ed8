// Primitive records: tolerance, constructors, point tests, closest points, intervals.
#include "physlib/shapes.h"

#include <cfloat>
#include <cmath>

namespace {

// Provides point tests, closest points, axis projections and small constructors for the geometric
// primitives, as free functions without shared state. The projections gather a shape's corners and
// pass them to one min/max loop. Oriented boxes are handled along their own axes, and a triangle's
// closest point goes through its plane, the inside test and then its edges. Tests for lying on a
// line, ray or plane end in NearlyEqual, while containment tests compare directly.
vec3 normalized(vec3 v) { return v.normalize(); }

float max3(float a, float b, float c) { return std::fmax(a, std::fmax(b, c)); }

float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Needs at least one corner, since the first seeds both ends. The result scales with the axis
// length, so two intervals are comparable only when taken along the same axis.
interval_t interval_of(const vec3* corners, int count, const vec3& axis) {
    interval_t r;
    r.min = r.max = axis * corners[0];
    for (int i = 1; i < count; i++) {
        float p = axis * corners[i];
        r.min = std::fmin(r.min, p);
        r.max = std::fmax(r.max, p);
    }
    return r;
}

}  // namespace

vec3 exact_unit(const vec3& v) {
    float len = std::sqrt(v * v);
    return len > 0 ? v / len : v;
}

vec3 transform_point(const matrix4& m, const vec3& p) { return vec3(m * vec4(p.x, p.y, p.z, 1)); }

vec3 obb_axis(const obb_t& b, int i) {
    const float* m = b.orientation.m;
    return vec3(m[3 * i], m[3 * i + 1], m[3 * i + 2]);
}

float obb_half(const obb_t& b, int i) { return i == 0 ? b.size.x : i == 1 ? b.size.y : b.size.z; }

// Against 0 the tolerance is about 1.2e-7, so a caller passing a squared distance accepts points
// up to roughly 0.00035 away.
bool NearlyEqual(float a, float b) {
    return std::fabs(a - b) <= FLT_EPSILON * max3(1.0f, std::fabs(a), std::fabs(b));
}

aabb_t AABB(const vec3& first, const vec3& second) {
    aabb_t b;
    b.min = vec3(std::fmin(first.x, second.x), std::fmin(first.y, second.y), std::fmin(first.z, second.z));
    b.max = vec3(std::fmax(first.x, second.x), std::fmax(first.y, second.y), std::fmax(first.z, second.z));
    return b;
}

vec3 aabb_center_word(const aabb_t& b) { return (b.max - b.min) * 0.5f + b.min; }

// A size, not a position: for a box from 2 to 6 this gives 2, where aabb_center_word gives 4.
vec3 aabb_center_model(const aabb_t& b) { return (b.max - b.min) * 0.5f; }

float PlaneEquation(const vec3& point, const vec3& normal, float d) { return normal * point - d; }

// The normal follows the corner order a, b, c; swapping two corners flips it and the sign of d.
plane_t FromTriangle(const triangle_t& t) {
    plane_t p;
    p.normal = normalized(vec3::crossproduct(t.b - t.a, t.c - t.a));
    p.d = p.normal * t.a;
    return p;
}

vec3 Barycentric(const vec3& p, const triangle_t& t) {
    vec3 ab = t.b - t.a, ac = t.c - t.a, ap = p - t.a;
    float d00 = ab * ab, d01 = ab * ac, d11 = ac * ac, d20 = ap * ab, d21 = ap * ac;
    float denom = d00 * d11 - d01 * d01;
    // Relative to the edge lengths, so that only a truly flat triangle is refused; also catches
    // NaN.
    if (!(denom > FLT_EPSILON * d00 * d11)) return vec3(-1, -1, -1);
    // Solves ap = v * ab + w * ac by Cramer's rule. With a at the origin, b = (2, 0, 0), c = (0,
    // 2, 0) and p = (1, 0.5, 0), denom is 16, v = 8 / 16 = 0.5 and w = 4 / 16 = 0.25, leaving 0.25
    // for a.
    float v = (d11 * d20 - d01 * d21) / denom;
    float w = (d00 * d21 - d01 * d20) / denom;
    return vec3(1 - v - w, v, w);
}

interval_t GetInterval(const aabb_t& b, const vec3& axis) {
    vec3 c[8];
    // Bits 0, 1 and 2 of i pick max over min for x, y and z: i = 5 is (max.x, min.y, max.z).
    for (int i = 0; i < 8; i++)
        c[i] = vec3(i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z);
    return interval_of(c, 8, axis);
}

interval_t GetInterval(const obb_t& b, const vec3& axis) {
    vec3 c[8];
    vec3 e0 = obb_axis(b, 0) * b.size.x, e1 = obb_axis(b, 1) * b.size.y, e2 = obb_axis(b, 2) * b.size.z;
    for (int i = 0; i < 8; i++)
        c[i] = b.position + (i & 1 ? e0 : -e0) + (i & 2 ? e1 : -e1) + (i & 4 ? e2 : -e2);
    return interval_of(c, 8, axis);
}

interval_t GetInterval(const triangle_t& t, const vec3& axis) {
    vec3 c[3] = {t.a, t.b, t.c};
    return interval_of(c, 3, axis);
}

// Comparing squares avoids the root; a sphere of radius 0 contains nothing, not even its centre.
bool PointInSphere(const vec3& p, const sphere_t& s) {
    return (p - s.position).magnitude_sq() < s.radius * s.radius;
}

bool PointInAABB(const vec3& p, const aabb_t& b) {
    return b.min.x <= p.x && p.x <= b.max.x && b.min.y <= p.y && p.y <= b.max.y && b.min.z <= p.z &&
           p.z <= b.max.z;
}

bool PointInOBB(const vec3& p, const obb_t& b) {
    vec3 d = p - b.position;
    for (int i = 0; i < 3; i++) {
        // With a unit axis this is the signed distance from the centre, directly comparable with
        // the half extent.
        float dist = d * obb_axis(b, i);
        if (dist > obb_half(b, i) || dist < -obb_half(b, i)) return false;
    }
    return true;
}

bool PointOnPlane(const vec3& p, const vec3& normal, float d) { return NearlyEqual(normal * p - d, 0); }

bool PointOnLine(const vec3& p, const line3_t& l) {
    return NearlyEqual((p - ClosestPoint(l, p)).magnitude_sq(), 0);
}

bool PointOnRay(const vec3& p, const ray_t& r) {
    if (p == r.origin) return true;
    float dd = r.direction * r.direction;
    // A ray without direction holds just its origin, accepted above; this also keeps the division
    // below from a zero divisor.
    if (!(dd > 0)) return false;
    float t = ((p - r.origin) * r.direction) / dd;
    if (t < 0) return false;
    return NearlyEqual((p - (r.origin + r.direction * t)).magnitude_sq(), 0);
}

bool PointInTriangle(const vec3& p, const triangle_t& t) {
    // Each corner pair seen from p must turn the same way as the triangle itself. Compared with
    // the triangle's normal rather than with one another: a point on the line through an edge
    // but beyond it makes that pair's cross product zero, which agrees with any sign.
    vec3 n = vec3::crossproduct(t.b - t.a, t.c - t.a);
    if (n * n == 0) return false;  // no area, no inside
    // Height above the plane drops out of the products with n, so a point off the plane is judged
    // by its perpendicular projection.
    vec3 a = t.a - p, b = t.b - p, c = t.c - p;
    return vec3::crossproduct(b, c) * n >= 0 && vec3::crossproduct(c, a) * n >= 0 &&
           vec3::crossproduct(a, b) * n >= 0;
}

bool PointOnLine(const vec3& p, const line2_t& l) {
    // The cross-product form needs no slope, so a vertical line is no special case.
    float dx = l.end.x - l.start.x, dy = l.end.y - l.start.y;
    float px = p.x - l.start.x, py = p.y - l.start.y;
    float len_sq = dx * dx + dy * dy;
    if (!(len_sq > 0)) return NearlyEqual(px * px + py * py, 0);
    // The cross product is the line's length times the distance from it: for (0, 0) to (4, 0) and
    // p = (1, 3) it is 12, and 144 / 16 = 9 is the squared distance.
    float cross = dx * py - dy * px;
    return NearlyEqual(cross * cross / len_sq, 0);
}

bool PointInCircle(const vec2& p, const circle_t& c) {
    return (p - c.position).magnitude_sq() < c.radius * c.radius;
}

bool PointInRectangle(const vec2& p, const rect2_t& r) {
    // rect2_t lists max first; braced the other way round, a rectangle with distinct corners
    // contains no point.
    return r.min.x <= p.x && p.x <= r.max.x && r.min.y <= p.y && p.y <= r.max.y;
}

// A point inside the sphere is moved out to the surface as well, whereas the box versions leave an
// inside point in place.
vec3 ClosestPoint(const sphere_t& s, const vec3& p) {
    return normalized(p - s.position) * s.radius + s.position;
}

vec3 ClosestPoint(const aabb_t& b, const vec3& p) {
    return vec3(clampf(p.x, b.min.x, b.max.x), clampf(p.y, b.min.y, b.max.y), clampf(p.z, b.min.z, b.max.z));
}

vec3 ClosestPoint(const obb_t& b, const vec3& p) {
    vec3 d = p - b.position, result = b.position;
    for (int i = 0; i < 3; i++) {
        vec3 axis = obb_axis(b, i);
        float dist = d * axis, half = obb_half(b, i);
        if (dist > half) dist = half;
        if (dist < -half) dist = -half;
        // Rebuilds the point from its clamped coordinates along the box axes, which relies on
        // those axes being orthonormal.
        result += axis * dist;
    }
    return result;
}

vec3 ClosestPoint(const vec3& p, const plane_t& pl) {
    float nn = pl.normal * pl.normal;
    if (!(nn > 0)) return p;
    // For normal (0, 2, 0) and d = 4, the plane y = 2, a point at y = 5 gives (10 - 4) / 4 = 1.5
    // and moves down by 3 to y = 2.
    return p - pl.normal * ((p * pl.normal - pl.d) / nn);
}

vec3 ClosestPoint(const line3_t& l, const vec3& p) {
    vec3 ab = l.end - l.start;
    float t = ((p - l.start) * ab) / (ab * ab);
    // Written so that the 0/0 of a segment without length falls to the start.
    if (!(t > 0)) t = 0;
    if (!(t < 1)) t = 1;
    return l.start + ab * t;
}

vec3 ClosestPoint(const ray_t& r, const vec3& p) {
    float dd = r.direction * r.direction;
    if (!(dd > 0)) return r.origin;
    float t = ((p - r.origin) * r.direction) / dd;
    // The maximum holds points behind the ray at its origin; there is no upper limit.
    return r.origin + r.direction * std::fmax(0.0f, t);
}

vec3 ClosestPoint(const triangle_t& t, const vec3& p) {
    vec3 q = ClosestPoint(p, FromTriangle(t));
    // If the foot of the perpendicular falls outside, the nearest point lies on an edge. Each edge
    // search stops at its ends, so the corners are covered too, and a triangle of zero area is
    // also settled by its edges.
    if (PointInTriangle(q, t)) return q;
    vec3 c1 = ClosestPoint(line3_t{t.a, t.b}, p);
    vec3 c2 = ClosestPoint(line3_t{t.b, t.c}, p);
    vec3 c3 = ClosestPoint(line3_t{t.c, t.a}, p);
    float m1 = (p - c1).magnitude_sq(), m2 = (p - c2).magnitude_sq(), m3 = (p - c3).magnitude_sq();
    // The nearest candidate; on a tie any of them is as near. (Strict comparisons both ways
    // would hand back the far edge when the two edges at one corner tie.)
    if (m1 <= m2 && m1 <= m3) return c1;
    if (m2 <= m3) return c2;
    return c3;
}
