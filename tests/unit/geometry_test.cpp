// Free geometry functions: ray tests, box culling, the velocity clip, GJK and the separating-axis
// test, random numbers, clamps, convolution and the Runge-Kutta spring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "physics/geometry.h"

namespace {

void expect_vec(const vec3& got, const vec3& want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The first three values of a fresh process; exits 0 when they are right.
void check_first_random_values() {
    float a = random_float(), b = random_float(), c = random_float();
    bool ok = fabsf(a - 0.70095968f) < 1e-7f && fabsf(b - 0.83735394f) < 1e-7f &&
              fabsf(c - 0.40348101f) < 1e-7f;
    if (!ok) fprintf(stderr, "got %.8f %.8f %.8f\n", a, b, c);
    exit(ok ? 0 : 1);
}

// The generator's state is process-wide, so the sequence is checked in a fresh process of its
// own (the threadsafe style re-runs this program for the check).
TEST(Geometry, RandomFloatSequenceIsFixed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_first_random_values(), testing::ExitedWithCode(0), "");
    for (int i = 0; i < 10000; i++) {
        float r = random_float();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

TEST(Geometry, RandFloatCoversBothEnds) {
    srand(12345);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 20000; i++) {
        float r = rand_float(-100, 200);
        ASSERT_GE(r, -100.0f);
        ASSERT_LE(r, 100.0f);
        lo = fminf(lo, r);
        hi = fmaxf(hi, r);
    }
    EXPECT_LT(lo, -99.0f);
    EXPECT_GT(hi, 99.0f);
}

// The ray is (origin, dir); the box [-1, 1]^3 unless given.
TEST(Geometry, RayBoxSlab) {
    struct Case {
        const char* name;
        vec3 origin, dir;
        bool hit;
        float t;
    } cases[] = {
        {"from inside: exit distance", vec3(0, 0, 0), vec3(1, 0, 0), true, 1},
        {"from outside: exit, not entry", vec3(-5, 0, 0), vec3(1, 0, 0), true, 6},
        {"diagonal", vec3(-5, -5, 0.5f), vec3(1, 1, 0), true, 6},
        {"scaled direction", vec3(-5, 0, 0), vec3(2, 0, 0), true, 3},
        {"box behind", vec3(5, 0, 0), vec3(1, 0, 0), false, 0},
        {"passing beside", vec3(-5, 3, 0), vec3(1, 0, 0), false, 0},
        {"parallel inside the slab", vec3(-5, 0.5f, 0.5f), vec3(1, 0, 0), true, 6},
        {"parallel outside the slab", vec3(-5, 0, 3), vec3(1, 0, 0.00005f), false, 0},
        {"level shot above the box", vec3(-50, 2, 0), vec3(1, 0, 0), false, 0},
        {"level shot below the box", vec3(0, -1.5f, 50), vec3(0, 0, -1), false, 0},
        {"zero direction inside", vec3(0.5f, 0, 0), vec3(0, 0, 0), true, 10000},
        {"zero direction outside", vec3(5, 0, 0), vec3(0, 0, 0), false, 0},
    };
    vec3 lo(-1, -1, -1), hi(1, 1, 1);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        float t = -123.0f;
        EXPECT_EQ(ray_box_slab(c.origin, c.dir, lo, hi, t), c.hit);
        if (c.hit)
            EXPECT_NEAR(t, c.t, 1e-4f);
        else
            EXPECT_EQ(t, -123.0f);  // not written on a miss
    }
}

TEST(Geometry, RayBoxSlabPlayerBox) {
    // A level shot at a player box of 30 x 56 x 30 standing on y = 0: at head height it hits,
    // a shot over the head misses.
    vec3 lo(-15, 0, -15), hi(15, 56, 15), dir(0, 0, -1), t_dir(1, 0, 0);
    vec3 head(0, 50, 300), over(0, 70, 300);
    float t = 0;
    EXPECT_TRUE(ray_box_slab(head, dir, lo, hi, t));
    EXPECT_FLOAT_EQ(t, 315.0f);
    EXPECT_FALSE(ray_box_slab(over, dir, lo, hi, t));
    vec3 side(-300, 70, 0);
    EXPECT_FALSE(ray_box_slab(side, t_dir, lo, hi, t));
}

TEST(Geometry, RayTriangle) {
    vec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    vec3 origin(0.25f, 0.25f, 5), down(0, 0, -1);
    float t = 0, u = 0, v = 0;
    EXPECT_TRUE(ray_triangle(origin, down, a, b, c, t, u, v));
    EXPECT_FLOAT_EQ(t, 5);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    // Behind the origin still counts, with a negative distance.
    vec3 below(0.25f, 0.25f, -2);
    EXPECT_TRUE(ray_triangle(below, down, a, b, c, t, u, v));
    EXPECT_FLOAT_EQ(t, -2);
    // Outside the triangle.
    vec3 off(0.8f, 0.8f, 5);
    EXPECT_FALSE(ray_triangle(off, down, a, b, c, t, u, v));
    // Nearly parallel: det below 0.001.
    vec3 grazing(0.3f, 0.3f, 0.0009f);
    grazing.normalize();
    vec3 o2(-1, -1, 0.01f);
    EXPECT_FALSE(ray_triangle(o2, grazing, a, b, c, t, u, v));
}

TEST(Geometry, RaySphereKeepsTheNearestBelowTheLimit) {
    vec3 centre(0, 0, 10), dir(0, 0, 1), origin(0, 0, 0);
    float t = 100;
    EXPECT_TRUE(ray_sphere(origin, dir, centre, 2, t));
    EXPECT_NEAR(t, 8, 0.05f);
    t = 5;  // preset: a hit must beat it
    EXPECT_FALSE(ray_sphere(origin, dir, centre, 2, t));
    EXPECT_EQ(t, 5);
    // From inside: t0 is behind, t1 ahead.
    vec3 inside(0, 0, 10);
    t = 100;
    EXPECT_TRUE(ray_sphere(inside, dir, centre, 2, t));
    EXPECT_NEAR(t, 2, 0.05f);
    vec3 miss(5, 0, 0);
    t = 100;
    EXPECT_FALSE(ray_sphere(miss, dir, centre, 2, t));
}

TEST(Geometry, RayPlane) {
    vec3 origin(1, 5, 2), dir(0, -2, 0), n(0, 1, 0), p;
    EXPECT_TRUE(ray_plane(origin, dir, n, -1, p));  // the plane y = 1
    expect_vec(p, vec3(1, 1, 2));
    vec3 flat(1, 0, 0);
    EXPECT_FALSE(ray_plane(origin, flat, n, -1, p));
}

// A 90 degree perspective looking along -z, near 1, far 1000 (no view transform).
matrix4 projection() {
    const float n = 1, f = 1000;
    return matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0);
}

TEST(Geometry, AabbVisible) {
    matrix4 m = projection();
    struct Case {
        const char* name;
        vec3 lo, hi;
        bool visible;
    } cases[] = {
        {"in view", vec3(-1, -1, -12), vec3(1, 1, -10), true},
        {"one corner in view", vec3(9, 9, -12), vec3(20, 20, -10), true},
        {"behind the camera", vec3(-1, -1, 10), vec3(1, 1, 12), false},
        {"far behind and wide", vec3(-100, -100, 200), vec3(100, 100, 300), false},
        {"surrounding the camera", vec3(-10, -10, -10), vec3(10, 10, 10), true},
        {"filling the screen", vec3(-50, -50, -12), vec3(50, 50, -10), true},
        {"off to the left", vec3(-100, -1, -12), vec3(-90, 1, -10), false},
        {"above", vec3(-1, 30, -12), vec3(1, 40, -10), false},
        {"left and right of the view, not inside it", vec3(-100, 20, -12), vec3(100, 30, -10), false},
        {"a corner on the eye plane", vec3(0, 0, 0), vec3(1, 1, 1), true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(aabb_visible(c.lo, c.hi, m), c.visible);
    }
}

TEST(Geometry, ClipVelocity) {
    vec3 v(0, -10, 0), n(0, 1, 0);
    clip_velocity(v, n);
    expect_vec(v, vec3(0, 2, 0));
    vec3 slide(3, -1, 4);
    clip_velocity(slide, n);
    expect_vec(slide, vec3(3, 0.2f, 4));
    vec3 away(0, 5, 0);  // also moving away from the plane: 1.2 times the normal part removed
    clip_velocity(away, n);
    expect_vec(away, vec3(0, -1, 0));
}

void box_corners(vec3* out, const vec3& lo, const vec3& hi) {
    for (int k = 0; k < 8; k++)
        out[k] = vec3((k & 4) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 1) ? hi.z : lo.z);
}

// The corners of a box of half-size h about c, turned by angle (radians) about the axis.
void turned_box(vec3* out, const vec3& c, const vec3& h, float angle, vec3 axis) {
    axis.normalize();
    float s = sinf(angle), co = cosf(angle);
    for (int k = 0; k < 8; k++) {
        vec3 p((k & 4) ? h.x : -h.x, (k & 2) ? h.y : -h.y, (k & 1) ? h.z : -h.z);
        vec3 r = p * co + vec3::crossproduct(axis, p) * s + axis * ((axis * p) * (1 - co));
        out[k] = c + r;
    }
}

TEST(Geometry, SupportAndFarthestPoint) {
    vec3 pts[3] = {vec3(1, 0, 0), vec3(3, 0, 0), vec3(3, 1, 0)};
    EXPECT_EQ(get_farthest_in_dir(pts, vec3(1, 0, 0), 3), 1);  // the earlier of the tie
    EXPECT_EQ(get_farthest_in_dir(pts, vec3(0, 1, 0), 3), 2);
    EXPECT_EQ(get_farthest_in_dir(pts, vec3(1, 0, 0), 0), 0);
    vec3 same[2] = {vec3(1, 1, 1), vec3(1, 1, 1)}, other[2] = {vec3(0, 2, 0), vec3(0, 2, 0)}, out;
    support(same, other, vec3(0.3f, 0.2f, 0.1f), out, 2, 2);
    expect_vec(out, vec3(1, -1, 1), 0.0f);
    vec3 zero_dir;
    support(pts, pts, zero_dir, out, 3, 3);
    expect_vec(out, pts[0] - pts[0], 0.0f);
}

TEST(Geometry, GjkOnBoxes) {
    vec3 a[8], b[8];
    box_corners(a, vec3(0, 0, 0), vec3(10, 10, 10));
    struct Case {
        const char* name;
        vec3 lo, hi;
        int overlap;
    } cases[] = {
        {"overlapping", vec3(5, 5, 5), vec3(15, 15, 15), 1},
        {"one inside the other", vec3(2, 2, 2), vec3(4, 4, 4), 1},
        {"crossing", vec3(-5, 4, 4), vec3(15, 6, 6), 1},
        {"slightly apart in x", vec3(10.5f, 0, 0), vec3(20, 10, 10), 0},
        {"slightly apart in y", vec3(0, 10.2f, 0), vec3(10, 20, 10), 0},
        {"slightly apart diagonally", vec3(10.3f, 10.3f, 10.3f), vec3(20, 20, 20), 0},
        {"far apart", vec3(100, 100, 100), vec3(110, 110, 110), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box_corners(b, c.lo, c.hi);
        EXPECT_EQ(gjk(a, b, 10, 8, 8), c.overlap);
        EXPECT_EQ(gjk(b, a, 10, 8, 8), c.overlap);
    }
}

TEST(Geometry, GjkTouchingBoxesCountAsOverlapping) {
    // Sharing a face, an edge or a corner: the origin lies on the surface of the difference,
    // and closed boxes that touch share those points.
    vec3 a[8], b[8];
    box_corners(a, vec3(0, 0, 0), vec3(10, 10, 10));
    for (vec3 lo : {vec3(10, 0, 0), vec3(10, 10, 0), vec3(10, 10, 10), vec3(0, -10, 0)}) {
        box_corners(b, lo, lo + vec3(10, 10, 10));
        EXPECT_EQ(gjk(a, b, 10, 8, 8), 1) << lo.x << " " << lo.y << " " << lo.z;
    }
}

// A small fixed generator, so the sampled cases are the same on every platform.
struct Lcg {
    uint32_t s = 12345;
    float next(float lo, float hi) {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(s >> 8) / 16777216.0f;
    }
};

TEST(Geometry, GjkAgreesWithIntervalOverlapOnSampledBoxes) {
    // Boxes sharing an extent or differing by a small shift make the flat and collinear
    // simplices that a search without the "passes the origin" check mistakes for overlap.
    Lcg rng;
    int overlapping = 0;
    for (int t = 0; t < 3000; t++) {
        vec3 lo1(rng.next(-20, 20), rng.next(-20, 20), rng.next(-20, 20));
        vec3 lo2(rng.next(-20, 20), rng.next(-20, 20), rng.next(-20, 20));
        vec3 s1(rng.next(1, 30), rng.next(1, 30), rng.next(1, 30));
        vec3 s2(rng.next(1, 30), rng.next(1, 30), rng.next(1, 30));
        if (t % 3 == 0) lo2.y = lo1.y, s2.y = s1.y;
        if (t % 5 == 0) lo2 = lo1 + vec3(rng.next(-3, 3), 0, 0), s2 = s1;
        vec3 a[8], b[8], hi1 = lo1 + s1, hi2 = lo2 + s2;
        box_corners(a, lo1, hi1);
        box_corners(b, lo2, hi2);
        bool truth = lo1.x < hi2.x && lo2.x < hi1.x && lo1.y < hi2.y && lo2.y < hi1.y &&
                     lo1.z < hi2.z && lo2.z < hi1.z;
        overlapping += truth;
        ASSERT_EQ(gjk(a, b, 10, 8, 8), truth ? 1 : 0) << "case " << t;
    }
    EXPECT_GT(overlapping, 500);
    EXPECT_LT(overlapping, 2500);
}

TEST(Geometry, GjkOnRotatedBoxes) {
    vec3 a[8], b[8];
    box_corners(a, vec3(-5, -5, -5), vec3(5, 5, 5));
    // A box turned 45 degrees about z with its corner pointing at a's face: its centre at 11
    // puts the corner at 11 - 7.07 = 3.93, inside a; at 12.5 the corner (5.43) is outside.
    turned_box(b, vec3(11, 0, 0), vec3(5, 5, 5), 0.7853982f, vec3(0, 0, 1));
    EXPECT_EQ(gjk(a, b, 10, 8, 8), 1);
    turned_box(b, vec3(12.5f, 0, 0), vec3(5, 5, 5), 0.7853982f, vec3(0, 0, 1));
    EXPECT_EQ(gjk(a, b, 10, 8, 8), 0);
    // Turned about a skew axis, overlapping in the middle.
    turned_box(b, vec3(3, 2, -1), vec3(4, 6, 2), 0.6f, vec3(1, 2, 3));
    EXPECT_EQ(gjk(a, b, 10, 8, 8), 1);
}

TEST(Geometry, GjkDegenerateAndExhaustedInputs) {
    vec3 p[3] = {vec3(2, 2, 2), vec3(2, 2, 2), vec3(2, 2, 2)};
    EXPECT_EQ(gjk(p, p, 10, 3, 3), 0);  // one and the same point
    vec3 a[8], b[8];
    box_corners(a, vec3(0, 0, 0), vec3(10, 10, 10));
    box_corners(b, vec3(5, 5, 5), vec3(15, 15, 15));
    EXPECT_EQ(gjk(a, b, 0, 8, 8), 0);  // no iterations: never enclosed
}

TEST(Geometry, SeparatingAxisTheorem) {
    vec3 a[8], b[8];
    box_corners(a, vec3(-5, -5, -5), vec3(5, 5, 5));
    box_corners(b, vec3(3, 3, 3), vec3(13, 13, 13));
    EXPECT_TRUE(separating_axis_theorem(a, b));
    box_corners(b, vec3(5.5f, -5, -5), vec3(15, 5, 5));
    EXPECT_FALSE(separating_axis_theorem(a, b));
    box_corners(b, vec3(100, 100, 100), vec3(110, 110, 110));
    EXPECT_FALSE(separating_axis_theorem(a, b));  // the early distance rejection
    turned_box(b, vec3(11, 0, 0), vec3(5, 5, 5), 0.7853982f, vec3(0, 0, 1));
    EXPECT_TRUE(separating_axis_theorem(a, b));
    turned_box(b, vec3(12.5f, 0, 0), vec3(5, 5, 5), 0.7853982f, vec3(0, 0, 1));
    EXPECT_FALSE(separating_axis_theorem(a, b));
}

TEST(Geometry, SeparatingAxisFindsEdgeToEdgeGaps) {
    // Two boxes turned so that only an edge-pair axis separates them: a turned 45 degrees about
    // x and b 45 degrees about z, with their edges crossing at right angles above each other.
    vec3 a[8], b[8];
    const float q = 0.7853982f, reach = 5 * sqrtf(2.0f);
    turned_box(a, vec3(0, 0, 0), vec3(20, 5, 5), q, vec3(1, 0, 0));
    turned_box(b, vec3(0, 2 * reach + 0.2f, 0), vec3(5, 5, 20), q, vec3(0, 0, 1));
    EXPECT_FALSE(separating_axis_theorem(a, b));
    turned_box(b, vec3(0, 2 * reach - 0.5f, 0), vec3(5, 5, 20), q, vec3(0, 0, 1));
    EXPECT_TRUE(separating_axis_theorem(a, b));
}

TEST(Geometry, GjkAndSeparatingAxesAgreeOnSampledTurnedBoxes) {
    Lcg rng;
    int overlapping = 0;
    for (int t = 0; t < 3000; t++) {
        vec3 a[8], b[8];
        turned_box(a, vec3(rng.next(-10, 10), rng.next(-10, 10), rng.next(-10, 10)),
                   vec3(rng.next(0.5f, 12), rng.next(0.5f, 12), rng.next(0.5f, 12)), rng.next(0, 6.28f),
                   vec3(rng.next(-1, 1), rng.next(-1, 1), rng.next(-1, 1)));
        turned_box(b, vec3(rng.next(-10, 10), rng.next(-10, 10), rng.next(-10, 10)),
                   vec3(rng.next(0.5f, 12), rng.next(0.5f, 12), rng.next(0.5f, 12)), rng.next(0, 6.28f),
                   vec3(rng.next(-1, 1), rng.next(-1, 1), rng.next(-1, 1)));
        bool sat = separating_axis_theorem(a, b);
        overlapping += sat;
        ASSERT_EQ(gjk(a, b, 10, 8, 8), sat ? 1 : 0) << "case " << t;
    }
    EXPECT_GT(overlapping, 500);
    EXPECT_LT(overlapping, 2500);
}

TEST(Geometry, GetIntervalReadsEightPoints) {
    vec3 pts[9];
    for (int i = 0; i < 9; i++) pts[i] = vec3((float)i, 0, 0);
    pts[8] = vec3(1000, 0, 0);  // a ninth point is not read
    float lo, hi;
    get_interval(pts, vec3(1, 0, 0), lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 7);
}

TEST(Geometry, Clamps) {
    EXPECT_EQ(clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(clamp(-5.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(clamp(0.25f, 0.0f, 1.0f), 0.25f);
    EXPECT_EQ(clamp(-3, 0, 7), 0);
    EXPECT_EQ(clamp(9, 0, 7), 7);
    EXPECT_EQ(clamp(4, 0, 7), 4);
}

TEST(Geometry, Convolution) {
    const float x[3] = {1, 2, 3}, h[3] = {0, 1, 0.5f};
    float y[5] = {-1, -1, -1, -1, -1};
    int length = 0;
    convolve(x, 3, h, 3, y, &length);
    EXPECT_EQ(length, 5);
    const float full[5] = {0, 1, 2.5f, 4, 1.5f};
    for (int i = 0; i < 5; i++) EXPECT_FLOAT_EQ(y[i], full[i]) << i;
    convolve_same(x, 3, h, 3, y, &length);
    EXPECT_EQ(length, 3);
    EXPECT_FLOAT_EQ(y[0], 1);
    EXPECT_FLOAT_EQ(y[1], 2.5f);
    EXPECT_FLOAT_EQ(y[2], 4);
    // Unequal lengths.
    const float g[2] = {1, -1};
    float z[4];
    convolve(x, 3, g, 2, z, &length);
    EXPECT_EQ(length, 4);
    const float diff[4] = {1, 1, 1, -3};
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(z[i], diff[i]) << i;
    // Empty input writes nothing.
    z[0] = 42;
    convolve(x, 0, g, 2, z, &length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(z[0], 42);
}

TEST(Geometry, RungeKuttaSpringDecaysWhileOscillating) {
    vec3 x(1, 0, 0), v;
    float dt = 0.01f;
    int sign_changes = 0;
    float prev = x.x, peak_late = 0;
    for (int i = 0; i < 1000; i++) {
        rk4_integrate(x, v, dt);
        if ((x.x < 0) != (prev < 0)) sign_changes++;
        prev = x.x;
        if (i > 900) peak_late = fmaxf(peak_late, fabsf(x.x));
    }
    EXPECT_GE(sign_changes, 8);  // omega about 3.1: ten seconds hold about 9 half periods
    EXPECT_LT(peak_late, 0.02f);
    EXPECT_EQ(x.y, 0);
    // One step against the analytic first terms: x(dt) ~ 1 - 5 dt^2.
    vec3 x1(1, 0, 0), v1;
    rk4_integrate(x1, v1, 0.001f);
    EXPECT_NEAR(x1.x, 1 - 5e-6f, 1e-7f);
    EXPECT_NEAR(v1.x, -0.01f + 0.5e-5f, 1e-6f);
}

}  // namespace
