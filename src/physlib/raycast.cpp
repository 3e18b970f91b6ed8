// Ray casts, segment tests and the capsule test.
#include "physlib/raycast.h"

#include <cmath>
#include <limits>

namespace {

const float inf = std::numeric_limits<float>::infinity();

vec3 normalized(vec3 v) { return v.normalize(); }

float component(const vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// The slab test in a box's own frame: per axis the origin's coordinate, the direction's
// component and the half-open bounds. Faces are numbered 2i (the lower bound of axis i) and
// 2i + 1 (the upper). An axis the ray runs parallel to is no slab at all: the ray misses when
// the origin lies outside it, and otherwise that axis takes no part (so it can neither be the
// face hit nor turn 0/0 into NaN).
struct slab_cast_t {
    bool hit;
    float t;
    int face;
};

slab_cast_t cast_slabs(const float origin[3], const float dir[3], const float lo[3], const float hi[3]) {
    slab_cast_t miss = {false, -1, -1};
    float tmin = -inf, tmax = inf;
    int near_face = -1, far_face = -1;
    for (int i = 0; i < 3; i++) {
        if (NearlyEqual(dir[i], 0)) {
            if (origin[i] < lo[i] || origin[i] > hi[i]) return miss;
            continue;
        }
        float t_lo = (lo[i] - origin[i]) / dir[i], t_hi = (hi[i] - origin[i]) / dir[i];
        float t_near = t_lo, t_far = t_hi;
        int f_near = 2 * i, f_far = 2 * i + 1;
        if (t_near > t_far) {
            std::swap(t_near, t_far);
            std::swap(f_near, f_far);
        }
        // On a tie (an edge or corner) the later axis wins.
        if (t_near >= tmin) {
            tmin = t_near;
            near_face = f_near;
        }
        if (t_far <= tmax) {
            tmax = t_far;
            far_face = f_far;
        }
    }
    if (near_face < 0) return miss;  // no direction at all
    if (tmax < 0 || tmin > tmax) return miss;
    if (tmin < 0) return {true, tmax, far_face};  // from inside: the exit
    return {true, tmin, near_face};
}

void fill(raycast_result_t* out, const ray_t& r, float t, const vec3& normal) {
    if (!out) return;
    out->t = t;
    out->hit = true;
    out->point = r.origin + r.direction * t;
    out->normal = normal;
}

// The parameter in [0, 1] of a hit point along the segment; the point lies on the shape
// whatever the length of the direction that reached it, so this holds exactly where t would
// carry the error of the normalisation.
bool hit_within(const raycast_result_t& hit, const line3_t& l) {
    vec3 d = l.end - l.start;
    float s = ((hit.point - l.start) * d) / (d * d);
    return hit.hit && hit.t >= 0 && s <= 1;
}

}  // namespace

void RaycastClear(raycast_result_t* r) {
    if (!r) return;
    r->point = vec3(0, 0, 0);
    r->normal = vec3(0, 0, 1);
    r->t = -1;
    r->hit = false;
}

bool Raycast(const sphere_t& s, const ray_t& r, raycast_result_t* out) {
    RaycastClear(out);
    vec3 e = s.position - r.origin;
    float r_sq = s.radius * s.radius, e_sq = e.magnitude_sq();
    float a = e * r.direction;
    float b_sq = e_sq - a * a;
    if (r_sq - b_sq < 0) return false;
    float f = newton_sqrt(r_sq - b_sq);
    float t = e_sq < r_sq ? a + f : a - f;  // from inside: the exit
    if (t < 0) return false;                // wholly behind the origin
    if (out) {
        fill(out, r, t, vec3());
        out->normal = normalized(out->point - s.position);
    }
    return true;
}

bool Raycast(const aabb_t& b, const ray_t& r, raycast_result_t* out) {
    RaycastClear(out);
    float o[3] = {r.origin.x, r.origin.y, r.origin.z}, d[3] = {r.direction.x, r.direction.y, r.direction.z};
    float lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
    slab_cast_t c = cast_slabs(o, d, lo, hi);
    if (!c.hit) return false;
    vec3 normal;
    int axis = c.face / 2;
    float sign = c.face % 2 ? 1.0f : -1.0f;
    normal = vec3(axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0);
    fill(out, r, c.t, normal);
    return true;
}

bool Raycast(const obb_t& b, const ray_t& r, raycast_result_t* out) {
    RaycastClear(out);
    const float* m = b.orientation.m;
    vec3 axes[3] = {vec3(m[0], m[1], m[2]), vec3(m[3], m[4], m[5]), vec3(m[6], m[7], m[8])};
    // The ray in the box's frame: the origin's coordinate along each axis relative to the centre.
    vec3 p = r.origin - b.position;
    float o[3], d[3], lo[3], hi[3];
    for (int i = 0; i < 3; i++) {
        o[i] = axes[i] * p;
        d[i] = axes[i] * r.direction;
        hi[i] = component(b.size, i);
        lo[i] = -hi[i];
    }
    slab_cast_t c = cast_slabs(o, d, lo, hi);
    if (!c.hit) return false;
    vec3 normal = normalized(axes[c.face / 2]);
    if (c.face % 2 == 0) normal = -normal;
    fill(out, r, c.t, normal);
    return true;
}

bool Raycast(const plane_t& p, const ray_t& r, raycast_result_t* out) {
    RaycastClear(out);
    float nd = r.direction * p.normal;
    if (!(nd < 0)) return false;
    float t = (p.d - r.origin * p.normal) / nd;
    if (t < 0) return false;
    fill(out, r, t, normalized(p.normal));
    return true;
}

bool Raycast(const triangle_t& t, const ray_t& r, raycast_result_t& out) {
    RaycastClear(&out);
    plane_t plane = FromTriangle(t);
    if (!Raycast(plane, r, &out)) return false;
    float t_hit = out.t;
    vec3 point = r.origin + r.direction * t_hit;
    RaycastClear(&out);
    vec3 w = Barycentric(point, t);
    if (w.x < 0 || w.x > 1 || w.y < 0 || w.y > 1 || w.z < 0 || w.z > 1) return false;
    out.t = t_hit;
    out.hit = true;
    out.point = point;
    out.normal = plane.normal;
    return true;
}

bool Linetest(const sphere_t& s, const line3_t& l) {
    return (s.position - ClosestPoint(l, s.position)).magnitude_sq() <= s.radius * s.radius;
}

bool Linetest(const aabb_t& b, const line3_t& l) {
    // A cast from inside reports the exit, which may lie beyond a segment that never leaves.
    if (PointInAABB(l.start, b)) return true;
    raycast_result_t hit;
    if (!Raycast(b, ray_t{l.start, normalized(l.end - l.start)}, &hit)) return false;
    return hit_within(hit, l);
}

bool Linetest(const obb_t& b, const line3_t& l) {
    if (PointInOBB(l.start, b)) return true;
    raycast_result_t hit;
    if (!Raycast(b, ray_t{l.start, normalized(l.end - l.start)}, &hit)) return false;
    return hit_within(hit, l);
}

bool Linetest(const plane_t& p, const line3_t& l) {
    float t = (p.d - p.normal * l.start) / (p.normal * (l.end - l.start));
    return t >= 0 && t <= 1;  // a parallel segment gives an infinite or NaN t: false
}

bool Linetest(const triangle_t& t, const line3_t& l) {
    if ((l.end - l.start).magnitude_sq() == 0)
        return NearlyEqual((ClosestPoint(t, l.start) - l.start).magnitude_sq(), 0);
    raycast_result_t hit;
    Raycast(t, ray_t{l.start, normalized(l.end - l.start)}, hit);
    return hit_within(hit, l);
}

float distance_segment_segment(const line3_t& s1, const line3_t& s2) {
    // In double: for the long segments of the capsule test (8192 units) the determinant is a
    // difference of numbers near 1e8, which floats would round away.
    struct d3 {
        double x, y, z;
        d3 operator-(const d3& b) const { return {x - b.x, y - b.y, z - b.z}; }
        d3 operator+(const d3& b) const { return {x + b.x, y + b.y, z + b.z}; }
        d3 operator*(double f) const { return {x * f, y * f, z * f}; }
        double dot(const d3& b) const { return x * b.x + y * b.y + z * b.z; }
    };
    auto of = [](const vec3& v) { return d3{v.x, v.y, v.z}; };
    d3 u = of(s1.end) - of(s1.start), v = of(s2.end) - of(s2.start), w = of(s1.start) - of(s2.start);
    double a = u.dot(u), b = u.dot(v), c = v.dot(v), d = u.dot(w), e = v.dot(w);
    double D = a * c - b * b;
    double sN, sD = D, tN, tD = D;
    // Parallel relative to the segments' lengths, so short segments are not all "parallel".
    if (D <= 1e-12 * a * c) {
        sN = 0;
        sD = 1;
        tN = e;
        tD = c;
    } else {
        sN = b * e - c * d;
        tN = a * e - b * d;
        if (sN < 0) {
            sN = 0;
            tN = e;
            tD = c;
        } else if (sN > sD) {
            sN = sD;
            tN = e + b;
            tD = c;
        }
    }
    if (tN < 0) {
        tN = 0;
        if (-d < 0) sN = 0;
        else if (-d > a) sN = sD;
        else {
            sN = -d;
            sD = a;
        }
    } else if (tN > tD) {
        tN = tD;
        if (-d + b < 0) sN = 0;
        else if (-d + b > a) sN = sD;
        else {
            sN = -d + b;
            sD = a;
        }
    }
    // Each numerator lies in [0, its denominator]; only a zero denominator (a segment with no
    // length) needs a guard, not a small numerator, which short segments have everywhere.
    double sc = sD > 0 ? sN / sD : 0, tc = tD > 0 ? tN / tD : 0;
    d3 gap = w + u * sc - v * tc;
    return vec3((float)gap.x, (float)gap.y, (float)gap.z).magnitude();
}

bool IntersectCapsule(const vec3& origin, const vec3& direction, const vec3& a, const vec3& b, float radius) {
    line3_t ray{origin, origin + direction * 8192.0f};
    return radius > distance_segment_segment(ray, line3_t{a, b});
}
