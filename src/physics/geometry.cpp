/*
 * Answers ray, visibility and overlap questions from plain vectors, and adds sampling, convolution
 * and spring integration helpers. For overlap, gjk grows a simplex from a line to a triangle to a
 * tetrahedron, with each new point coming from support. The box test works the other way:
 * separating_axis_theorem derives axes from one corner of each box, and test_intersection looks
 * for one whose projections leave a gap. Results go out through reference parameters, and a failed
 * test may leave them untouched, so callers should check the return value first.
 */
#include "physics/geometry.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "math/sin_table.h"

// Ray tests -------------------------------------------------------------------------------------

bool ray_box_slab(vec3& origin, vec3& dir, vec3& box_min, vec3& box_max, float& t) {
    // The starting range also bounds the answer: a box entered beyond 10000 lengths of dir is a
    // miss, and an exit beyond that is reported as 10000.
    float t_near = -10000.0f, t_far = 10000.0f;
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {dir.x, dir.y, dir.z};
    const float lo[3] = {box_min.x, box_min.y, box_min.z};
    const float hi[3] = {box_max.x, box_max.y, box_max.z};
    for (int a = 0; a < 3; a++) {
        if (fabsf(d[a]) <= 1e-4f) {
            // Parallel to this slab: it never enters it from outside.
            if (o[a] < lo[a] || o[a] > hi[a]) return false;
            continue;
        }
        float t1 = (lo[a] - o[a]) / d[a];
        float t2 = (hi[a] - o[a]) / d[a];
        // A negative direction component meets the upper bound first, so the two are put in order.
        float tmin = t1 < t2 ? t1 : t2;
        float tmax = t1 < t2 ? t2 : t1;
        if (tmin > t_near) t_near = tmin;
        if (tmax < t_far) t_far = tmax;
    }
    // For a ray from 0 along x and a box from 2 to 5 in x, t becomes 5. An origin inside the box
    // hits too; a box wholly behind has t_far at or below 0. Touching just an edge gives equal
    // bounds and counts as a miss.
    if (t_far > 0.0f && t_far > t_near) {
        t = t_far;
        return true;
    }
    return false;
}

bool ray_triangle(vec3& origin, vec3& dir, vec3& a, vec3& b, vec3& c, float& t, float& u,
                   float& v) {
    vec3 e1 = b - a, e2 = c - a;
    vec3 p = vec3::crossproduct(dir, e2);
    float det = e1 * p;
    // det shrinks with the triangle's area and the length of dir as well as with the angle, so
    // very small triangles are rejected along with parallel ones. fabsf lets both sides of the
    // triangle be hit.
    if (fabsf(det) < 0.001f) return false;
    float inv = 1.0f / det;
    vec3 s = origin - a;
    u = (s * p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    vec3 q = vec3::crossproduct(s, e1);
    v = (dir * q) * inv;
    // u and v are the weights of b and c, and a gets 1 - u - v; the point lies inside when none of
    // the three is negative.
    if (v < 0.0f || u + v > 1.0f) return false;
    t = (e2 * q) * inv;
    return true;
}

bool ray_sphere(vec3& origin, vec3& dir, vec3& centre, float radius, float& t) {
    vec3 L = centre - origin;
    float tca = dir * L;
    // This form takes dir * dir as 1, so dir must be of unit length. A centre 10 ahead with radius
    // 2 gives tca = 10 and disc = 4 + 100 - 100 = 4, hence roots 8 and 12.
    float disc = radius * radius + tca * tca - L * L;
    if (disc < 0.0f) return false;
    float s = newton_sqrt(disc);
    float t0 = tca - s, t1 = tca + s;
    bool hit = false;
    if (t0 > 0.1f && t0 < t) {
        t = t0;
        hit = true;
    }
    // Reached with t already lowered if the near root hit, so the far root then fails t1 < t. It
    // counts when the origin is inside the sphere and t0 is negative.
    if (t1 > 0.1f && t1 < t) {
        t = t1;
        hit = true;
    }
    return hit;
}

bool ray_plane(vec3& origin, vec3& dir, vec3& normal, float d, vec3& point) {
    float denom = dir * normal;
    if (fabsf(denom) <= 1e-4f) return false;
    // Origin at height 5 looking straight down on the plane y = 0: denom is -1 and t = 5. A
    // negative t is accepted, so the point may lie behind the origin.
    float t = -(origin * normal + d) / denom;
    point = origin + dir * t;
    return true;
}

// A corner is tested against the four side planes of the view in clip space (x < -w, x > w,
// y < -w, y > w): the same as comparing x/w and y/w with [-1, 1] for corners in front, and still
// right for corners behind the eye, where the division would flip the sides. The box is culled
// only when every corner lies beyond one common plane; each plane is a plane in world space too,
// so the whole box then lies beyond it. Depth is not tested.
bool aabb_visible(vec3& box_min, vec3& box_max, matrix4& m) {
    unsigned common = 0xF;
    for (int k = 0; k < 8; k++) {
        vec4 corner((k & 4) ? box_max.x : box_min.x, (k & 2) ? box_max.y : box_min.y,
                    (k & 1) ? box_max.z : box_min.z, 1.0f);
        vec4 c = m * corner;
        if (fabsf(c.w) < 1e-5f) return true;  // on the eye plane: no reliable side
        unsigned out = 0;
        if (c.x < -c.w) out |= 1;
        if (c.x > c.w) out |= 2;
        if (c.y < -c.w) out |= 4;
        if (c.y > c.w) out |= 8;
        // Keeps the planes that each corner so far lies beyond. One corner off the left (1) and
        // another off the right (2) leave 1 & 2 = 0, and the box may cross the view.
        common &= out;
        if (!common) return true;
    }
    return false;
}

// The normal must be of unit length. Falling at -10 onto a floor, the removed part is -10 * 1.2 =
// -12, which leaves +2 away from the surface.
void clip_velocity(vec3& velocity, vec3& normal) {
    velocity = velocity - normal * ((velocity * normal) * 1.2f);
}

// GJK ------------------------------------------------------------------------------------------

int get_farthest_in_dir(const vec3* points, const vec3& dir, int count) {
    // Index 0 is returned for an empty set too, and support then reads that element, so support
    // needs at least one point in each set.
    if (count <= 0) return 0;
    float best = points[0] * dir;
    int result = 0;
    for (int k = 1; k < count; k++) {
        float d = points[k] * dir;
        if (d > best) {
            best = d;
            result = k;
        }
    }
    return result;
}

// Two convex sets overlap exactly when their difference A - B contains the origin. Its farthest
// point along dir is A's farthest along dir minus B's farthest along -dir, so the difference
// itself is never built.
void support(const vec3* A, const vec3* B, const vec3& dir, vec3& out, int count_a, int count_b) {
    int i = get_farthest_in_dir(A, dir, count_a);
    int j = get_farthest_in_dir(B, -dir, count_b);
    out = A[i] - B[j];
}

// B and its count come before A and its count here, the reverse of support. c is the point along
// dir, b the opposite one.
void pick_line(const vec3& dir, const vec3* B, const vec3* A, vec3& b, vec3& c, int count_b,
               int count_a) {
    support(A, B, dir, c, count_a, count_b);
    support(A, B, -dir, b, count_a, count_b);
}

void pick_triangle(vec3& a, vec3& b, vec3& c, int& found, const vec3* B, const vec3* A,
                   int iterations, int count_b, int count_a) {
    found = 0;
    vec3 ab = b - a, ao = -a;
    // Perpendicular to the line ab and pointing to the side where the origin lies.
    vec3 d = vec3::crossproduct(vec3::crossproduct(ab, ao), ab);
    if (d.magnitude() < 1e-5f) {
        // Both points coincide: nothing to build a triangle from.
        if (ab.magnitude_sq() < 1e-10f) return;
        // The line runs through the origin: search on in any direction across it.
        vec3 axis = fabsf(ab.x) <= fabsf(ab.y) && fabsf(ab.x) <= fabsf(ab.z) ? vec3(1, 0, 0)
                    : fabsf(ab.y) <= fabsf(ab.z)                            ? vec3(0, 1, 0)
                                                                            : vec3(0, 0, 1);
        d = vec3::crossproduct(ab, axis);
    }
    c = b;
    b = a;
    support(A, B, d, a, count_a, count_b);
    // A support point that does not pass the origin proves it lies outside (or on the surface):
    // going on would build flat simplices that seem to enclose it.
    if (a * d < 0.0f) return;
    // a is always the newest point. Edge bc needs no test, because a was sought beyond it towards
    // the origin.
    for (int i = 0; i < iterations; i++) {
        ab = b - a;
        vec3 ac = c - a;
        ao = -a;
        vec3 n = vec3::crossproduct(ab, ac);
        // Both edge normals lie in the triangle's plane and point outwards: with ab along x and ac
        // along y, n is z, e_ab is -y and e_ac is -x. An origin on the outer side drops the
        // opposite point.
        vec3 e_ab = vec3::crossproduct(ab, n);
        vec3 e_ac = vec3::crossproduct(n, ac);
        if (e_ab * ao > 0.0f) {
            c = b;
            b = a;
            d = e_ab;
        } else if (e_ac * ao > 0.0f) {
            b = a;
            d = e_ac;
        } else {
            found = 1;
            return;
        }
        support(A, B, d, a, count_a, count_b);
        if (a * d < 0.0f) return;
    }
}

void pick_tetrahedron(vec3& a, vec3& b, vec3& c, int& overlap, const vec3* B, const vec3* A,
                      int iterations, int count_b, int count_a) {
    vec3 ab = b - a, ac = c - a, ao = -a;
    vec3 n = vec3::crossproduct(ab, ac);
    vec3 e, d;
    // The triangle's points become b, c and e, ordered by the side the origin is on. The next
    // support point becomes a, and this order makes the normals of the three faces around a point
    // outwards.
    if (n * ao > 0.0f) {
        e = c;
        c = b;
        b = a;
        d = n;
    } else {
        e = b;
        b = a;
        d = -n;
    }
    support(A, B, d, a, count_a, count_b);
    if (a * d < 0.0f) return;
    for (int i = 0; i < iterations; i++) {
        ab = b - a;
        ac = c - a;
        vec3 ae = e - a;
        ao = -a;
        n = vec3::crossproduct(ab, ac);
        // Tests the three faces meeting at a; the base was already passed when a was found. The
        // face seen from the origin is renamed (a, b, c) and the point behind it is dropped.
        if (n * ao > 0.0f) {
            // face (a, b, c)
        } else {
            vec3 n1 = vec3::crossproduct(ac, ae);
            if (n1 * ao > 0.0f) {
                b = c;
                c = e;
                ab = ac;
                ac = ae;
                n = n1;
            } else {
                vec3 n2 = vec3::crossproduct(ae, ab);
                if (n2 * ao > 0.0f) {
                    c = b;
                    b = e;
                    ac = ab;
                    ab = ae;
                    n = n2;
                } else {
                    overlap = 1;  // the origin is inside the tetrahedron
                    return;
                }
            }
        }
        // Every branch above left n facing the origin.
        e = c;
        c = b;
        b = a;
        d = n;
        support(A, B, d, a, count_a, count_b);
        if (a * d < 0.0f) return;
    }
}

int gjk(const vec3* A, const vec3* B, int iterations, int count_a, int count_b) {
    // Any direction other than zero would do as a start.
    vec3 d(0.8f, 0.5f, 1.0f);
    vec3 b, c, t;
    pick_line(d, B, A, b, c, count_b, count_a);
    if (c * d < 0.0f) return 0;  // the whole difference lies on the far side of the origin
    int found = 0;
    pick_triangle(b, c, t, found, B, A, iterations, count_b, count_a);
    if (!found) return 0;
    int overlap = 0;
    pick_tetrahedron(b, c, t, overlap, B, A, iterations, count_b, count_a);
    return overlap;
}

// Separating axes ------------------------------------------------------------------------------

void get_interval(const vec3* points, const vec3& axis, float& min, float& max) {
    // The values scale with the axis length, so two intervals compare only when they were taken on
    // the same axis.
    min = max = points[0] * axis;
    for (int i = 1; i < 8; i++) {
        float p = points[i] * axis;
        if (p < min) min = p;
        if (p > max) max = p;
    }
}

static bool separates(const vec3* A, const vec3* B, const vec3& axis) {
    float min_a, max_a, min_b, max_b;
    get_interval(A, axis, min_a, max_a);
    get_interval(B, axis, min_b, max_b);
    // Touching intervals do not separate. A zero axis, the cross product of parallel edges, gives
    // 0 to 0 for both sets and so separates nothing.
    return min_b > max_a || min_a > max_b;
}

bool test_intersection(const vec3* A, const vec3* B, const vec3* faces_a, const vec3* faces_b,
                      const vec3* cross_a, const vec3* cross_b) {
    for (int i = 0; i < 3; i++)
        if (separates(A, B, faces_a[i])) return false;
    for (int i = 0; i < 3; i++)
        if (separates(A, B, faces_b[i])) return false;
    // The edge-pair axes themselves: without them two boxes apart edge to edge would overlap.
    for (int l = 0; l < 9; l++)
        if (separates(A, B, cross_a[l]) || separates(A, B, cross_b[l])) return false;
    // Additional axes cannot produce a wrong miss, since a gap on any axis proves the sets apart;
    // they cost time alone.
    for (int l = 0; l < 9; l++)
        for (int k = 0; k < 9; k++)
            if (separates(A, B, vec3::crossproduct(cross_a[l], cross_b[k]))) return false;
    return true;
}

// The three edges leaving corner t (normalised) and the outward normals of the three faces that
// meet there.
static void corner_axes(const vec3* P, int t, vec3* edges, vec3* faces) {
    static const int bits[3] = {4, 2, 1};
    for (int i = 0; i < 3; i++) {
        // Flipping one bit of the corner number walks along one box axis: from corner 5 the
        // neighbours are 1, 7 and 4.
        edges[i] = P[t ^ bits[i]] - P[t];
        edges[i].normalize();
    }
    for (int i = 0; i < 3; i++) {
        // The face spanned by the other two edges, turned away from this one.
        vec3 n = vec3::crossproduct(edges[(i + 1) % 3], edges[(i + 2) % 3]);
        n.normalize();
        // The edges run into the box from this corner, so an outward normal has to oppose the
        // remaining edge.
        if (n * edges[i] > 0.0f) n = -n;
        faces[i] = n;
    }
}

bool separating_axis_theorem(const vec3* A, const vec3* B) {
    float closest = FLT_MAX;
    int t_a = 0, t_b = 0;
    for (int i = 0; i < 6; i++)
        for (int j = 0; j < 6; j++) {
            float dist = (A[i] - B[j]).magnitude();
            if (dist < closest) {
                closest = dist;
                t_a = i;
                t_b = j;
            }
        }
    float diag_a = (A[0] - A[7]).magnitude(), diag_b = (B[0] - B[7]).magnitude();
    if (closest > (diag_a > diag_b ? diag_a : diag_b)) return false;

    vec3 edges_a[3], faces_a[3], edges_b[3], faces_b[3];
    corner_axes(A, t_a, edges_a, faces_a);
    corner_axes(B, t_b, edges_b, faces_b);
    vec3 xa[9], xb[9];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            // Opposite edges of a box are parallel, so the choice of corner changes at most the
            // signs of these axes, which the gap test ignores.
            xa[3 * i + j] = vec3::crossproduct(edges_a[i], edges_b[j]);
            xb[3 * i + j] = vec3::crossproduct(edges_b[j], edges_a[i]);
        }
    return test_intersection(A, B, faces_a, faces_b, xa, xb);
}

// Numeric helpers ------------------------------------------------------------------------------

float rand_float(float origin, float width) {
#if RAND_MAX == 32767
    float u = (float)(rand() % 32767) / 32766.0f;
#else
    // The largest remainder, 2147483646, rounds to 2147483648 as a float, so u reaches exactly 1.
    float u = (float)(rand() % 2147483647) * (1.0f / 2147483648.0f);
#endif
    return origin + width * u;
}

static uint32_t random_seed = 0x13371337u;

float random_float() {
    // Unsigned overflow wraps by definition. An odd seed times an odd factor stays odd, so the
    // state can never become 0 and stick there.
    random_seed *= 16807u;
    uint32_t r = ((random_seed >> 4) ^ (random_seed << 15) ^ random_seed) >> 9;
    // Shifting by 9 leaves 23 bits, which fill the mantissa of 1.0: f lies in [1, 2), and
    // subtracting 1 gives [0, 1). r = 0x400000 gives 1.5 and so 0.5.
    uint32_t bits = 0x3F800000u | r;
    float f;
    memcpy(&f, &bits, sizeof f);
    return f - 1.0f;
}

float clamp(float x, float lo, float hi) {
    // A NaN x fails the comparison and yields lo.
    float v = x > lo ? x : lo;  // max(lo, x)
    return hi < v ? hi : v;     // min(hi, ...)
}

int clamp(int x, int lo, int hi) {
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

void convolve(const float* x, unsigned n, const float* h, unsigned m, float* y, int* length) {
    if (n == 0 || m == 0) {
        *length = 0;
        return;
    }
    *length = (int)(n + m - 1);
    for (unsigned k = 0; k < n + m - 1; k++) {
        // These bounds keep l below n and k - l below m. They compare before subtracting because
        // unsigned values would wrap. With n = 3, m = 2 and k = 3 only l = 2 is left: x[2] * h[1].
        unsigned first = k >= m - 1 ? k - (m - 1) : 0;
        unsigned last = k < n - 1 ? k : n - 1;
        float sum = 0.0f;
        for (unsigned l = first; l <= last; l++) sum += x[l] * h[k - l];
        y[k] = sum;
    }
}

void convolve_same(const float* x, unsigned n, const float* h, unsigned m, float* y, int* length) {
    int full = 0;
    convolve(x, n, h, m, y, &full);
    if (full == 0) {
        *length = 0;
        return;
    }
    // Copying upwards reads each value before it is overwritten. For n = 4 and m = 3 the full
    // result has 6 values and y[1] to y[4] move to the front.
    for (unsigned k = 0; k < n; k++) y[k] = y[k + m / 2];
    *length = (int)n;
}

vec3 rk4_acceleration(const vec3& x, const vec3& v) { return x * -10.0f + v * -1.0f; }

Derivative rk4_evaluate(const vec3& x, const vec3& v) {
    Derivative out;
    out.dx = v;
    out.dv = rk4_acceleration(x, v);
    return out;
}

Derivative rk4_evaluate(const vec3& x, const vec3& v, float dt, const Derivative& d) {
    // Each trial state starts from the original x and v, not from the previous trial.
    vec3 x2 = x + d.dx * dt;
    vec3 v2 = v + d.dv * dt;
    Derivative out;
    out.dx = v2;
    out.dv = rk4_acceleration(x2, v2);
    return out;
}

void rk4_integrate(vec3& x, vec3& v, float dt) {
    Derivative a = rk4_evaluate(x, v);
    Derivative b = rk4_evaluate(x, v, dt * 0.5f, a);
    Derivative c = rk4_evaluate(x, v, dt * 0.5f, b);
    Derivative d = rk4_evaluate(x, v, dt, c);
    // The slopes are weighted 1, 2, 2, 1 over 6. x and v change only now, since the four
    // evaluations need the starting state.
    x += (a.dx + (b.dx + c.dx) * 2.0f + d.dx) / 6.0f * dt;
    v += (a.dv + (b.dv + c.dv) * 2.0f + d.dv) / 6.0f * dt;
}
