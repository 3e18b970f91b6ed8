// Ray casts, segment tests and the capsule test: the edge-case table, then comparisons with
// dense marching along random rays and with brute-force segment distances.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "physlib/raycast.h"
#include "random_shapes.h"

namespace {

// Holds the shared shapes for two kinds of check: tables with answers worked out by hand, and
// random cases judged by slower arithmetic that the tests do themselves. The two cast overloads
// give every shape one calling form, so a table row can keep the returned flag and the filled
// record side by side. The random ray tests sort rays into hits and misses on their own, skip
// those too close to call, and require a minimum count of each kind at the end. Without those
// counts, a change to the random shapes could leave a test that passes while checking almost
// nothing.
const sphere_t unit_sphere{vec3(0, 0, 0), 1};
const aabb_t cube{vec3(-1, -1, -1), vec3(1, 1, 1)};
// The vertex order sets the front: (b - a) x (c - a) = (1, 2, 0) x (2, 0, 0) = (0, 0, -4).
// Swapping two vertices would turn the hits in the tables into misses, because the cast ignores a
// triangle met from behind.
const triangle_t facing_minus_z{vec3(-1, -1, 0), vec3(0, 1, 0), vec3(1, -1, 0)};  // normal (0, 0, -1)

// The returned flag is kept apart from r.hit so that the table can check that both agree.
struct Cast {
    bool hit;
    raycast_result_t r;
};

template <class Shape>
Cast cast(const Shape& s, const vec3& o, const vec3& d) {
    Cast c;
    c.hit = Raycast(s, ray_t{o, d}, &c.r);
    return c;
}

// The triangle cast takes its record by reference, not by pointer, so the template would not
// compile for it. Overload resolution prefers this non-template form for a triangle_t.
Cast cast(const triangle_t& t, const vec3& o, const vec3& d) {
    Cast c;
    c.hit = Raycast(t, ray_t{o, d}, c.r);
    return c;
}

// A miss must leave these exact values, with no tolerance. The normal of a cleared record is +z,
// not zero, so a normal alone does not show that something was hit.
void expect_cleared(const raycast_result_t& r) {
    EXPECT_FALSE(r.hit);
    EXPECT_EQ(r.t, -1);
    expect_vec(r.point, vec3(0, 0, 0), 0);
    expect_vec(r.normal, vec3(0, 0, 1), 0);
}

TEST(PhyslibRaycast, CastTable) {
    // Seen along y, the turned cube is a diamond whose corners lie sqrt(2) from the centre on the
    // x and z axes, while its faces stay 1 away.
    obb_t turned = make_obb(vec3(0, 0, 0), vec3(1, 1, 1), exact_rotation(vec3(0, 1, 0), 45));
    // Used for the slanted distances. The ray at x = 0.3 meets the diamond |x| + |z| = 1.414 at z
    // = -1.114, so from z = -5 it travels 5 + 0.3 - 1.414 = 3.886.
    const float r2 = 1.41421356f;
    struct Case {
        const char* name;
        Cast c;
        bool hit;
        float t;
        vec3 normal;
        // Allowed error of t; 0 demands the exact float. Rows that expect a miss do not use t,
        // normal or tol, since expect_cleared has its own values.
        float tol;
    } cases[] = {
        {"sphere ahead", cast(unit_sphere, vec3(0, 0, -5), vec3(0, 0, 1)), true, 4, vec3(0, 0, -1), 1e-4f},
        {"sphere from its centre: the exit", cast(unit_sphere, vec3(0, 0, 0), vec3(0, 0, 1)), true, 1, vec3(0, 0, 1), 1e-4f},
        {"sphere wholly behind", cast(unit_sphere, vec3(0, 0, 5), vec3(0, 0, 1)), false, -1, vec3(0, 0, 1), 0},
        {"sphere to the side", cast(unit_sphere, vec3(1.01f, 0, -5), vec3(0, 0, 1)), false, -1, vec3(0, 0, 1), 0},
        {"box ahead", cast(cube, vec3(0, 0, -5), vec3(0, 0, 1)), true, 4, vec3(0, 0, -1), 0},
        {"box along +x: the face it enters", cast(cube, vec3(-5, 0, 0), vec3(1, 0, 0)), true, 4, vec3(-1, 0, 0), 0},
        {"box along -y", cast(cube, vec3(0.5f, 5, 0.5f), vec3(0, -1, 0)), true, 4, vec3(0, 1, 0), 0},
        {"box from inside: the exit", cast(cube, vec3(0, 0, 0.5f), vec3(0, 0, 1)), true, 0.5f, vec3(0, 0, 1), 0},
        {"box wholly behind", cast(cube, vec3(0, 0, 5), vec3(0, 0, 1)), false, -1, vec3(0, 0, 1), 0},
        {"box: parallel outside its slab", cast(cube, vec3(-5, 1.5f, 0), vec3(1, 0, 0)), false, -1, vec3(0, 0, 1), 0},
        {"box: origin on a face plane, parallel to it (0/0)", cast(cube, vec3(-5, 1, 0), vec3(1, 0, 0)), true, 4, vec3(-1, 0, 0), 0},
        {"box: diagonal", cast(cube, vec3(-3, -3, 0), exact_unit(vec3(1, 1, 0))), true, 2 * r2, vec3(0, -1, 0), 1e-5f},
        {"obb ahead through its turned face", cast(turned, vec3(-5, 0, -5), exact_unit(vec3(1, 0, 1))), true, 5 * r2 - 1,
         exact_unit(vec3(-1, 0, -1)), 1e-4f},
        {"obb from inside: positive exit", cast(turned, vec3(0, 0, 0), exact_unit(vec3(1, 0, -1))), true, 1, vec3(0.70711f, 0, -0.70711f), 1e-4f},
        {"obb: parallel outside its slab", cast(turned, vec3(0, 1.5f, -5), vec3(0, 0, 1)), false, -1, vec3(0, 0, 1), 0},
        {"obb: parallel inside its slab", cast(turned, vec3(0.3f, 0.5f, -5), vec3(0, 0, 1)), true, 5 + 0.3f - r2, vec3(0.70711f, 0, -0.70711f), 1e-4f},
        {"plane against its normal", cast(plane_t{vec3(0, 0, 1), 5}, vec3(0, 0, 10), vec3(0, 0, -1)), true, 5, vec3(0, 0, 1), 1e-5f},
        {"plane ahead, ray along its normal", cast(plane_t{vec3(0, 0, 1), 5}, vec3(0, 0, 0), vec3(0, 0, 1)), false, -1, vec3(0, 0, 1), 0},
        {"plane parallel", cast(plane_t{vec3(0, 0, 1), 5}, vec3(0, 0, 10), vec3(1, 0, 0)), false, -1, vec3(0, 0, 1), 0},
        {"plane behind", cast(plane_t{vec3(0, 0, 1), 5}, vec3(0, 0, 2), vec3(0, 0, -1)), false, -1, vec3(0, 0, 1), 0},
        {"triangle through its middle", cast(facing_minus_z, vec3(0, -0.2f, -3), vec3(0, 0, 1)), true, 3, vec3(0, 0, -1), 0.003f},
        {"triangle's plane outside it", cast(facing_minus_z, vec3(0.9f, 0.9f, -3), vec3(0, 0, 1)), false, -1, vec3(0, 0, 1), 0},
        {"triangle from behind", cast(facing_minus_z, vec3(0, -0.2f, 3), vec3(0, 0, -1)), false, -1, vec3(0, 0, 1), 0},
        {"triangle, right angle corner", cast(triangle_t{vec3(0, 0, 0), vec3(0, 1, 0), vec3(1, 0, 0)}, vec3(0.2f, 0.2f, -1), vec3(0, 0, 1)),
         true, 1, vec3(0, 0, -1), 0.003f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.c.hit, c.hit);
        if (!c.hit) {
            expect_cleared(c.c.r);
            continue;
        }
        EXPECT_TRUE(c.c.r.hit);
        EXPECT_NEAR(c.c.r.t, c.t, c.tol);
        // Normals get at least 0.003 of slack, even in rows where t must be exact.
        expect_vec(c.c.r.normal, c.normal, std::fmax(c.tol, 0.003f));
    }
    // The point of a hit is where the ray is at t.
    Cast s = cast(unit_sphere, vec3(0, 0, -5), vec3(0, 0, 1));
    expect_vec(s.r.point, vec3(0, 0, -1), 1e-4f);
}

TEST(PhyslibRaycast, NullRecordAndClear) {
    // With no record to fill, the return value still has to tell a hit from a miss.
    EXPECT_TRUE(Raycast(cube, ray_t{vec3(0, 0, -5), vec3(0, 0, 1)}, nullptr));
    EXPECT_FALSE(Raycast(unit_sphere, ray_t{vec3(0, 0, 5), vec3(0, 0, 1)}, nullptr));
    RaycastClear(nullptr);
    // Each field starts at a value different from its cleared one, so a field that RaycastClear
    // left alone would show.
    raycast_result_t r{vec3(1, 2, 3), vec3(4, 5, 6), 7, true};
    RaycastClear(&r);
    expect_cleared(r);
}

// Segments differ from rays in having an end: in the first row a ray would reach the box at 4, but
// the segment is 3.5 long. Touching counts as a hit for the sphere row at y = 1.
TEST(PhyslibRaycast, LineTable) {
    // Its corner on the -x axis is at -1.414, which is why a segment ending at -1.5 falls short
    // and one ending at -1.3 is inside.
    obb_t turned = make_obb(vec3(0, 0, 0), vec3(1, 1, 1), exact_rotation(vec3(0, 1, 0), 45));
    struct Case {
        const char* name;
        bool got, want;
    } cases[] = {
        {"segment ending 0.5 short of a box", Linetest(cube, line3_t{vec3(0, 0, -5), vec3(0, 0, -1.5f)}), false},
        {"segment ending inside a box", Linetest(cube, line3_t{vec3(0, 0, -5), vec3(0, 0, -0.5f)}), true},
        {"segment through a box", Linetest(cube, line3_t{vec3(0, 0, -5), vec3(0, 0, 5)}), true},
        {"segment wholly inside a box", Linetest(cube, line3_t{vec3(-0.5f, 0, 0), vec3(0.5f, 0, 0)}), true},
        {"segment leaving a box", Linetest(cube, line3_t{vec3(0, 0, 0), vec3(0, 0, 7)}), true},
        {"segment beside a box", Linetest(cube, line3_t{vec3(-5, 1.2f, 0), vec3(5, 1.2f, 0)}), false},
        {"segment ending short of an obb", Linetest(turned, line3_t{vec3(-3, 0, 0), vec3(-1.5f, 0, 0)}), false},
        {"segment ending inside an obb", Linetest(turned, line3_t{vec3(-3, 0, 0), vec3(-1.3f, 0, 0)}), true},
        {"segment wholly inside an obb", Linetest(turned, line3_t{vec3(0.1f, 0, 0), vec3(0.2f, 0, 0)}), true},
        {"segment touching a sphere", Linetest(unit_sphere, line3_t{vec3(-2, 1, 0), vec3(2, 1, 0)}), true},
        {"segment passing a sphere", Linetest(unit_sphere, line3_t{vec3(-2, 1.01f, 0), vec3(2, 1.01f, 0)}), false},
        {"segment across a plane", Linetest(plane_t{vec3(0, 1, 0), 2}, line3_t{vec3(0, 0, 0), vec3(0, 3, 0)}), true},
        {"segment short of a plane", Linetest(plane_t{vec3(0, 1, 0), 2}, line3_t{vec3(0, 0, 0), vec3(0, 1.9f, 0)}), false},
        {"segment parallel to a plane", Linetest(plane_t{vec3(0, 1, 0), 2}, line3_t{vec3(0, 0, 0), vec3(5, 0, 0)}), false},
        {"segment through a triangle", Linetest(facing_minus_z, line3_t{vec3(0, -0.2f, -3), vec3(0, -0.2f, 0.5f)}), true},
        {"segment short of a triangle", Linetest(facing_minus_z, line3_t{vec3(0, -0.2f, -3), vec3(0, -0.2f, -0.1f)}), false},
        {"segment beside a triangle", Linetest(facing_minus_z, line3_t{vec3(0.9f, 0.9f, -3), vec3(0.9f, 0.9f, 3)}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(PhyslibRaycast, SegmentDistancesAndCapsule) {
    struct Case {
        const char* name;
        line3_t a, b;
        // For the offset parallel pair the gap is 2 along x and 1 across, so the distance is
        // sqrt(4 + 1) = 2.236.
        float want;
    } cases[] = {
        {"crossing perpendicular", {vec3(-1, 0, 0), vec3(1, 0, 0)}, {vec3(0, -1, 0), vec3(0, 1, 0)}, 0},
        {"short crossing perpendicular", {vec3(-0.05f, 0, 0), vec3(0.05f, 0, 0)}, {vec3(0, -0.05f, 0), vec3(0, 0.05f, 0)}, 0},
        {"parallel unit segments 1 apart", {vec3(0, 0, 0), vec3(1, 0, 0)}, {vec3(0, 1, 0), vec3(1, 1, 0)}, 1},
        {"parallel, offset along their line", {vec3(0, 0, 0), vec3(1, 0, 0)}, {vec3(3, 1, 0), vec3(4, 1, 0)}, 2.2360680f},
        {"skew, over each other", {vec3(-1, 0, 0), vec3(1, 0, 0)}, {vec3(0, -1, 2), vec3(0, 1, 2)}, 2},
        {"end to end", {vec3(0, 0, 0), vec3(1, 0, 0)}, {vec3(2, 0, 0), vec3(2, 5, 0)}, 1},
        {"points", {vec3(1, 2, 3), vec3(1, 2, 3)}, {vec3(1, 2, 6), vec3(1, 2, 6)}, 3},
        {"point and segment", {vec3(0, 3, 0), vec3(0, 3, 0)}, {vec3(-1, 0, 0), vec3(1, 0, 0)}, 3},
    };
    for (const Case& c : cases) EXPECT_NEAR(distance_segment_segment(c.a, c.b), c.want, 1e-4f) << c.name;

    vec3 a(0, 0, -1), b(0, 0, 1), along_x(1, 0, 0);
    // The capsule's core runs along z and its radius is 1. A ray exactly 1 away must miss and one
    // 0.999 away must hit, so touching does not count here, unlike in the sphere row of LineTable.
    vec3 at_radius(-5, 1, 0), inside(-5, 0.999f, 0);
    EXPECT_FALSE(IntersectCapsule(at_radius, along_x, a, b, 1));
    EXPECT_TRUE(IntersectCapsule(inside, along_x, a, b, 1));
    // The core ends at z = 1, so these rays pass 0.9 and 1.1 from its end, either side of the
    // radius.
    vec3 past_end(-5, 0, 1.9f), beyond(-5, 0, 2.1f);  // the rounded end cap
    EXPECT_TRUE(IntersectCapsule(past_end, along_x, a, b, 1));
    EXPECT_FALSE(IntersectCapsule(beyond, along_x, a, b, 1));
    // The ray points straight at the capsule, but after 8192 units it is at x = 808, still 1098
    // short of the core's near end at -290.
    vec3 far_away(9000, 0, 0);  // beyond the reach of 8192
    EXPECT_FALSE(IntersectCapsule(far_away, vec3(-1, 0, 0), vec3(-300, 0, 0), vec3(-290, 0, 0), 1));
}

TEST(PhyslibRaycast, SegmentDistanceMatchesBruteForce) {
    Rng rng(1220);
    const int n = 300;
    for (int i = 0; i < 60; i++) {
        float scale = i % 3 == 0 ? 0.01f : 1;  // short segments too
        line3_t a{rng.point(-2, 2) * scale, rng.point(-2, 2) * scale}, b{rng.point(-2, 2) * scale, rng.point(-2, 2) * scale};
        // Parallel segments have no single closest pair, which makes them a case of their own. At
        // i = 0, 21 and 42 the pair is both parallel and short.
        if (i % 7 == 0) b.end = b.start + (a.end - a.start) * 0.5f;  // parallel pairs
        float best = FLT_MAX;
        for (int s = 0; s <= n; s++)
            for (int t = 0; t <= n; t++) {
                // The casts to float matter: s / n in integers would be 0 for every s below n, and
                // the samples would collapse onto the end points.
                vec3 p = a.start + (a.end - a.start) * ((float)s / n), q = b.start + (b.end - b.start) * ((float)t / n);
                best = std::fmin(best, exact_length(p - q));
            }
        // The true closest points lie within half a sample step on each segment, so the best
        // sampled distance exceeds the true one by at most half this sum. The full sum leaves room
        // to spare.
        float spacing = (exact_length(a.end - a.start) + exact_length(b.end - b.start)) / n;
        float got = distance_segment_segment(a, b);
        // Sampled points lie on the segments, so their best distance cannot undercut the true one
        // beyond rounding. The slack shrinks with scale, to 1e-6 for the short segments, or it
        // would hide errors there.
        EXPECT_LE(got, best + 1e-4f * scale) << i;
        EXPECT_GE(got, best - spacing - 1e-4f * scale) << i;
    }
}

// Depth of a point inside a shape: positive inside, negative outside (by how far in the worst
// direction, exact formulas of the test's own).
float depth(const sphere_t& s, const vec3& p) { return s.radius - exact_length(p - s.position); }

// Measures p along each axis and returns the smallest margin to a face; the axes must be unit
// length. With half sizes of 1, an offset of (0.5, 0, 2) gives margins 0.5, 1 and -1, so the depth
// is -1. Beyond a corner the result understates the distance: (2, 2, 0) also gives -1, though the
// box is 1.414 away.
float depth_box(const vec3& p, const vec3& centre, const vec3 axes[3], const vec3& half) {
    vec3 d = p - centre;
    float h[3] = {half.x, half.y, half.z}, m = FLT_MAX;
    for (int i = 0; i < 3; i++) m = std::fmin(m, h[i] - std::fabs(d * axes[i]));
    return m;
}

// Here aabb_center_word supplies the centre and aabb_center_model the half sizes.
float depth(const aabb_t& b, const vec3& p) {
    vec3 axes[3] = {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)};
    return depth_box(p, aabb_center_word(b), axes, aabb_center_model(b));
}

float depth(const obb_t& b, const vec3& p) {
    vec3 axes[3] = {obb_axis(b, 0), obb_axis(b, 1), obb_axis(b, 2)};
    return depth_box(p, b.position, axes, b.size);
}

vec3 centre(const sphere_t& s) { return s.position; }
vec3 centre(const aabb_t& b) { return aabb_center_word(b); }
vec3 centre(const obb_t& b) { return b.position; }

// March the ray in small steps and compare with the cast: where the ray first enters the
// shape (or, from inside, first leaves it), and that the reported normal points out of the
// shape at the hit point. Grazing rays (never deeper than the margin) are left out.
template <class Shape>
void compare_with_march(const char* what, Rng& rng, Shape (Rng::*make)()) {
    // reach has to cover any shape the generator can place along a ray: one lying farther off
    // would be marched as a miss while the cast reports a hit.
    const float step = 0.002f, margin = 0.01f, reach = 25;
    int hits = 0, misses = 0, insides = 0;
    for (int i = 0; i < 300; i++) {
        Shape shape = (rng.*make)();
        ray_t r{rng.point(-8, 8), rng.direction()};
        // Aimed near the shape half the time, and from near its centre (mostly inside) a fifth.
        if (i % 2) r.direction = exact_unit(centre(shape) + rng.point(-1.5f, 1.5f) - r.origin);
        // The direction is kept from the earlier origin. That is fine, since a ray starting inside
        // must leave whichever way it points.
        if (i % 5 == 0) r.origin = centre(shape) + rng.point(-0.5f, 0.5f);
        bool inside = depth(shape, r.origin) > 0;
        float first = -1, deepest = -FLT_MAX;
        for (float t = 0; t < reach; t += step) {
            float d = depth(shape, r.origin + r.direction * t);
            deepest = std::fmax(deepest, d);
            // Only the first crossing is stored, as -1 means none so far. The sign looked for
            // depends on the start: leaving for a ray from inside, entering for the rest.
            if (first < 0 && (inside ? d < 0 : d > 0)) first = t;
        }
        raycast_result_t res;
        bool hit = Raycast(shape, r, &res);
        if (inside) {
            // A start within 0.01 of the surface could leave almost at once, so it is dropped
            // before being counted.
            if (std::fabs(depth(shape, r.origin)) < margin) continue;
            insides++;
            // A failed ASSERT returns from this function, so a missed hit is not followed by
            // checks on an empty record; the other shapes still run.
            ASSERT_TRUE(hit) << what << " " << i;
            EXPECT_NEAR(res.t, first, step + 0.01f) << what << " " << i;
        } else if (deepest > margin) {
            hits++;
            ASSERT_TRUE(hit) << what << " " << i;
            // The march notices a crossing up to one step late, hence step in the tolerance.
            EXPECT_NEAR(res.t, first, step + 0.01f) << what << " " << i;
        } else if (deepest < -margin) {
            misses++;
            EXPECT_FALSE(hit) << what << " " << i;
            continue;
        } else {
            // The deepest point lies within 0.01 of the surface, too near for sampling to settle
            // whether the ray touches.
            continue;
        }
        // Outward normal: a little along it is outside (or at least no deeper), a little
        // against it is inside.
        EXPECT_LT(depth(shape, res.point + res.normal * 0.01f), depth(shape, res.point - res.normal * 0.01f)) << what << " " << i;
        EXPECT_NEAR(depth(shape, res.point), 0, 0.01f) << what << " " << i;
    }
    EXPECT_GT(hits, 20) << what;
    EXPECT_GT(misses, 20) << what;
    EXPECT_GT(insides, 10) << what;
}

TEST(PhyslibRaycast, CastsAgreeWithMarching) {
    Rng rng(122);
    // The member pointer picks the generator and, through its return type, the Shape. The three
    // calls share one rng, so changing how many numbers one draws changes the cases of the next.
    compare_with_march("sphere", rng, &Rng::sphere);
    compare_with_march("aabb", rng, &Rng::aabb);
    compare_with_march("obb", rng, &Rng::obb);
}

// The triangle against an independent crossing: the segment's sign change across the plane,
// found by bisection, and an area-sum inside test.
TEST(PhyslibRaycast, TriangleCastAgreesWithPlaneCrossing) {
    Rng rng(1221);
    // Gives twice the triangle's area. The factor cancels, because whole is doubled as well and
    // only ratios are compared.
    auto area = [](const vec3& a, const vec3& b, const vec3& c) { return exact_length(vec3::crossproduct(b - a, c - a)); };
    int hits = 0, misses = 0;
    for (int i = 0; i < 400; i++) {
        triangle_t t = rng.triangle();
        vec3 n = vec3::crossproduct(t.b - t.a, t.c - t.a);
        float whole = exact_length(n);
        // Slivers are skipped, as dividing by a tiny whole would magnify rounding in n and in the
        // area ratios.
        if (whole < 0.3f) continue;
        n = n / whole;
        ray_t r{rng.point(-8, 8), rng.direction()};
        if (i % 2) r.direction = exact_unit((t.a + t.b + t.c) * (1.0f / 3) + rng.point(-1, 1) - r.origin);
        // Signed distance from the triangle's plane at ray distance s, positive on the side its
        // normal points to.
        auto side = [&](float s) { return (r.origin + r.direction * s - t.a) * n; };
        raycast_result_t res;
        Raycast(t, r, res);
        // The cast is one-sided, so a crossing counts only if the ray starts in front and moves
        // against the normal.
        bool front = side(0) > 0 && r.direction * n < 0;
        float lo = 0, hi = 40;
        bool crosses = front && side(hi) < 0;
        if (crosses) {
            // Keeps side(lo) > 0 and side(hi) <= 0 while halving the gap; 60 halvings of 40 go
            // past what a float can resolve.
            for (int k = 0; k < 60; k++) {
                float mid = (lo + hi) / 2;
                (side(mid) > 0 ? lo : hi) = mid;
            }
            vec3 p = r.origin + r.direction * lo;
            // The three parts add up to the whole when p is inside and to more when it is outside.
            // For corners (0,0), (1,0), (0,1) and p = (1,1), the doubled areas are 1 + 1 + 1
            // against 1, an excess of 2.
            float sum = area(p, t.b, t.c) + area(t.a, p, t.c) + area(t.a, t.b, p);
            float excess = (sum - whole) / whole;
            // Near an edge the two answers may differ by rounding: leave those out.
            float nearest_edge = std::fmin(area(p, t.b, t.c), std::fmin(area(t.a, p, t.c), area(t.a, t.b, p))) / whole;
            // Both tests are needed: a point far out on the line of an edge also has a part of
            // zero area, but its large excess keeps it as a clear miss.
            if (nearest_edge < 1e-3f && excess < 1e-3f) continue;
            // From here crosses means inside the triangle, not just through its plane.
            crosses = excess < 1e-4f;
            if (crosses) {
                hits++;
                EXPECT_TRUE(res.hit) << i;
                EXPECT_NEAR(res.t, lo, 1e-3f * (1 + lo)) << i;
                continue;
            }
        }
        // Reached by rays from behind, rays that do not cross the plane within 40, and crossings
        // outside the triangle.
        misses++;
        EXPECT_FALSE(res.hit) << i;
        EXPECT_EQ(res.t, -1) << i;
    }
    EXPECT_GT(hits, 30);
    EXPECT_GT(misses, 30);
}

}  // namespace
