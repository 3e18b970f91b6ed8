// Primitive records: the tolerance, constructors, point tests, closest points and intervals.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "physlib/shapes.h"
#include "random_shapes.h"

namespace {

// Checks the primitive shape functions in two ways. Most tests hold a table of hand-computed
// cases, with the boundaries and degenerate shapes that formulas tend to get wrong, and one loop
// at the end compares the results. The others draw random shapes from a seeded generator and
// compare the functions with a reconstruction or with sampled points, so a failure can be
// repeated. The tests share just the two constant shapes below and keep no state between them.
const aabb_t unit_box{vec3(0, 0, 0), vec3(1, 1, 1)};
// With the right angle at a and legs of length 1 in the plane z = 0, a point (x, y) has the
// weights (1 - x - y, x, y), so expected values can be read off its coordinates.
const triangle_t right_triangle{vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)};

TEST(PhyslibShapes, NearlyEqualScalesWithMagnitude) {
    struct Case {
        float a, b;
        bool want;
    } cases[] = {
        {1000, 1000.00006f, true},  // the next float after 1000
        {1, 1.00006f, false},
        {0, 1e-6f, false},
        {0, 1e-7f, true},  // absolute near zero
        {-5, -5, true},
        {1e6f, 1e6f + 0.0625f, true},  // one step of floats that large
        {1e6f, 1e6f + 0.25f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(NearlyEqual(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(PhyslibShapes, AabbTakesMinAndMaxPerComponent) {
    // Neither argument is the lower corner: the first holds the larger x and z but the smaller y,
    // so swapping whole corners would not be enough.
    aabb_t b = AABB(vec3(1, -2, 3), vec3(-1, 2, 0));
    expect_vec(b.min, vec3(-1, -2, 0), 0);
    expect_vec(b.max, vec3(1, 2, 3), 0);
    expect_vec(aabb_center_word(b), vec3(0, 0, 1.5f), 0);
    // This is half the extent and not a position: (1 - -1) / 2, (2 - -2) / 2, (3 - 0) / 2.
    expect_vec(aabb_center_model(b), vec3(1, 2, 1.5f), 0);
}

TEST(PhyslibShapes, PlaneOfTriangleAndItsSides) {
    // The winding a, b, c is counterclockwise seen from +z, which gives a normal of +z; reversing
    // two corners would flip both the normal and the sign of d.
    plane_t p = FromTriangle(triangle_t{vec3(0, 0, 2), vec3(1, 0, 2), vec3(0, 1, 2)});
    expect_vec(p.normal, vec3(0, 0, 1), 0.003f);  // through the approximate normalisation
    // d is the normal's dot product with a point at height 2, so an error of 0.003 in the normal
    // can become 0.006 here.
    EXPECT_NEAR(p.d, 2, 0.006f);
    // Just the sign matters: positive on the side the normal points to, negative behind it.
    EXPECT_GT(PlaneEquation(vec3(0, 0, 3), p.normal, p.d), 0);
    EXPECT_LT(PlaneEquation(vec3(0, 0, 1), p.normal, p.d), 0);
}

TEST(PhyslibShapes, BarycentricIsStandardAndRightAnglesAreFinite) {
    // The weights come in the order a, b, c and add up to 1. A negative one means the point lies
    // outside: (1, 1, 0) gives 1 - 1 - 1 = -1 for a.
    struct Case {
        vec3 p, want;
    } cases[] = {
        {vec3(0.25f, 0.25f, 0), vec3(0.5f, 0.25f, 0.25f)},
        {vec3(0, 0, 0), vec3(1, 0, 0)},
        {vec3(1, 0, 0), vec3(0, 1, 0)},
        {vec3(0, 1, 0), vec3(0, 0, 1)},
        {vec3(0.5f, 0.5f, 0), vec3(0, 0.5f, 0.5f)},  // on the hypotenuse
        {vec3(0.25f, 0.25f, 7), vec3(0.5f, 0.25f, 0.25f)},  // off the plane: its projection
        {vec3(1, 1, 0), vec3(-1, 1, 1)},
    };
    for (const Case& c : cases) expect_vec(Barycentric(c.p, right_triangle), c.want, 1e-6f);
    // Both halves of a split quad: every interior point is inside one of them.
    triangle_t upper{vec3(1, 0, 0), vec3(1, 1, 0), vec3(0, 1, 0)};
    // Here the right angle is at b instead of a. The weights are (0.25, 0.5, 0.25): 0.25 * (1, 0)
    // + 0.5 * (1, 1) + 0.25 * (0, 1) = (0.75, 0.75).
    vec3 w = Barycentric(vec3(0.75f, 0.75f, 0), upper);
    EXPECT_TRUE(w.x >= 0 && w.y >= 0 && w.z >= 0) << w.x << " " << w.y << " " << w.z;
    // No area, no inside.
    expect_vec(Barycentric(vec3(0.5f, 0, 0), triangle_t{vec3(0, 0, 0), vec3(1, 0, 0), vec3(2, 0, 0)}),
               vec3(-1, -1, -1), 0);
}

TEST(PhyslibShapes, BarycentricWeightsRebuildThePoint) {
    Rng rng(29);
    for (int i = 0; i < 200; i++) {
        triangle_t t = rng.triangle();
        // The range reaches past 0 and 1 on both sides, so points outside the triangle are rebuilt
        // as well as points inside it.
        float u = rng.uniform(-0.5f, 1.5f), v = rng.uniform(-0.5f, 1.5f);
        vec3 p = t.a + (t.b - t.a) * u + (t.c - t.a) * v;
        vec3 w = Barycentric(p, t);
        // A flat triangle yields -1 for all three weights. A real result can't be mistaken for
        // that, because w.y should equal u, which is at least -0.5.
        if (w.x == -1 && w.y == -1) continue;  // a flat random triangle
        EXPECT_NEAR(w.x + w.y + w.z, 1, 1e-4f);
        expect_vec(t.a * w.x + t.b * w.y + t.c * w.z, p, 2e-3f);
        // p was built as a + (b - a) * u + (c - a) * v, so u is the weight of b and v that of c;
        // this catches weights returned in the wrong order.
        EXPECT_NEAR(w.y, u, 2e-3f);
        EXPECT_NEAR(w.z, v, 2e-3f);
    }
}

// The table fixes which boundaries belong to a shape: spheres and circles leave theirs out, while
// boxes, triangles and rectangles include theirs. A triangle without area contains nothing, not
// even a point on its edge.
TEST(PhyslibShapes, PointTestBoundaries) {
    // The second vector is the half size, so the box spans 0 to 2 in x, -1 to 3 in y and -2 to 4
    // in z.
    obb_t axis_box = make_obb(vec3(1, 1, 1), vec3(1, 2, 3), identity3());
    // Turned by 45 degrees, a face lies 1 away along (0.7071, 0, 0.7071). The point (0.95, 0,
    // 0.95) is 1.34 out in that direction, so it is outside although the unturned box would
    // contain it.
    obb_t turned = make_obb(vec3(0, 0, 0), vec3(1, 1, 1), exact_rotation(vec3(0, 1, 0), 45));
    sphere_t ball{vec3(1, 0, 0), 2};
    // The components of this direction are rounded, so points on the ray miss it slightly, and by
    // more the farther out they are; the case at 300 needs a tolerance that allows for this.
    ray_t diagonal{vec3(1, 1, 1), exact_unit(vec3(1, 1, 1))};
    ray_t along_x{vec3(0, 0, 0), vec3(1, 0, 0)};
    line3_t seg{vec3(0, 0, 0), vec3(2, 0, 0)};
    // Unlike line3_t, which ends at its end points, line2_t is tested as an endless line, and z is
    // ignored: (2, 7, 9) is on the vertical one. The slanted one is y = 2x + 1, so (-1, -1) is on
    // it too.
    line2_t vertical{vec2(2, 0), vec2(2, 5)}, slanted{vec2(0, 1), vec2(2, 5)};
    struct Case {
        const char* name;
        bool got, want;
    } cases[] = {
        {"sphere centre", PointInSphere(vec3(1, 0, 0), ball), true},
        {"sphere surface is outside", PointInSphere(vec3(3, 0, 0), ball), false},
        {"aabb face is inside", PointInAABB(vec3(1, 0.5f, 0.5f), unit_box), true},
        {"aabb corner is inside", PointInAABB(vec3(0, 0, 0), unit_box), true},
        {"aabb just beyond a face", PointInAABB(vec3(1.001f, 0.5f, 0.5f), unit_box), false},
        {"obb face is inside", PointInOBB(vec3(1, 3, 1), axis_box), true},
        {"obb beyond its long axis", PointInOBB(vec3(1, 1, 4.01f), axis_box), false},
        {"turned obb: along the turned axis", PointInOBB(vec3(0.99f, 0, 0.99f) * 0.7071f, turned), true},
        {"turned obb: a corner of the unturned box", PointInOBB(vec3(0.95f, 0, 0.95f), turned), false},
        {"on plane", PointOnPlane(vec3(3, 5, -2), vec3(0, 1, 0), 5), true},
        {"on plane far out", PointOnPlane(vec3(1000, 5, 0), vec3(0, 1, 0), 5), true},
        {"0.001 off plane", PointOnPlane(vec3(3, 5.001f, -2), vec3(0, 1, 0), 5), false},
        {"on segment", PointOnLine(vec3(1.5f, 0, 0), seg), true},
        {"0.001 off segment", PointOnLine(vec3(1, 0.001f, 0), seg), false},
        {"beyond segment end", PointOnLine(vec3(2.5f, 0, 0), seg), false},
        {"ray origin", PointOnRay(vec3(0, 0, 0), along_x), true},
        {"behind ray", PointOnRay(vec3(-1, 0, 0), along_x), false},
        {"ahead on ray", PointOnRay(vec3(7, 0, 0), along_x), true},
        {"ahead, 0.001 off the ray", PointOnRay(vec3(7, 0.001f, 0), along_x), false},
        {"on a diagonal ray", PointOnRay(vec3(6, 6, 6), diagonal), true},
        {"far out on a diagonal ray", PointOnRay(vec3(300, 300, 300), diagonal), true},
        {"behind a diagonal ray", PointOnRay(vec3(0, 0, 0), diagonal), false},
        {"triangle inside", PointInTriangle(vec3(0.2f, 0.2f, 0), right_triangle), true},
        {"triangle edge", PointInTriangle(vec3(0.5f, 0, 0), right_triangle), true},
        {"triangle corner", PointInTriangle(vec3(0, 1, 0), right_triangle), true},
        {"triangle outside", PointInTriangle(vec3(0.6f, 0.6f, 0), right_triangle), false},
        {"on an edge's line beyond the edge", PointInTriangle(vec3(2, -1, 0), right_triangle), false},
        {"flat triangle", PointInTriangle(vec3(0.5f, 0, 0), triangle_t{vec3(0, 0, 0), vec3(1, 0, 0), vec3(2, 0, 0)}), false},
        {"vertical line", PointOnLine(vec3(2, 7, 9), vertical), true},
        {"off a vertical line", PointOnLine(vec3(2.001f, 7, 0), vertical), false},
        {"slanted line", PointOnLine(vec3(-1, -1, 0), slanted), true},
        {"off a slanted line", PointOnLine(vec3(1, 3.001f, 0), slanted), false},
        {"line of one point", PointOnLine(vec3(2, 0, 0), line2_t{vec2(2, 0), vec2(2, 0)}), true},
        {"circle boundary is outside", PointInCircle(vec2(1, 0), circle_t{vec2(0, 0), 1}), false},
        {"circle inside", PointInCircle(vec2(0.5f, 0.5f), circle_t{vec2(0, 0), 1}), true},
        {"rectangle boundary is inside", PointInRectangle(vec2(2, 1), rect2_t{vec2(2, 1), vec2(0, 0)}), true},
        {"rectangle outside", PointInRectangle(vec2(2.01f, 1), rect2_t{vec2(2, 1), vec2(0, 0)}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(PhyslibShapes, ClosestPointCases) {
    sphere_t ball{vec3(1, 1, 1), 2};
    // The point (5, 5, 0) projects to 3.54 on both turned horizontal axes. Each is clamped to 1,
    // and together they give x = 2 * 0.7071 = 1.41421.
    obb_t turned = make_obb(vec3(0, 0, 0), vec3(1, 1, 1), exact_rotation(vec3(0, 1, 0), 45));
    line3_t seg{vec3(0, 0, 0), vec3(2, 0, 0)};
    // Both ends coincide, so projecting onto the segment would divide by a squared length of zero;
    // the expected answer is the shared point.
    line3_t dot{vec3(3, 4, 5), vec3(3, 4, 5)};
    plane_t floor{vec3(0, 1, 0), 2};
    ray_t ray{vec3(1, 0, 0), vec3(1, 0, 0)};
    struct Case {
        const char* name;
        vec3 got, want;
        // Zero where clamping or simple arithmetic gives the exact value; larger where a rotation
        // or a normalised vector takes part in the result.
        float tol;
    } cases[] = {
        {"aabb clamps each axis on its own", ClosestPoint(aabb_t{vec3(0, 0, 0), vec3(1, 2, 3)}, vec3(5, -1, 2.5f)),
         vec3(1, 0, 2.5f), 0},
        {"aabb inside is the point", ClosestPoint(unit_box, vec3(0.5f, 0.2f, 0.9f)), vec3(0.5f, 0.2f, 0.9f), 0},
        {"sphere from its centre", ClosestPoint(ball, vec3(1, 1, 1)), vec3(1, 1, 1), 0},
        {"sphere from outside", ClosestPoint(ball, vec3(1, 9, 1)), vec3(1, 3, 1), 0.01f},
        {"obb beyond its turned face", ClosestPoint(turned, vec3(3, 0, 3)), vec3(0.70711f, 0, 0.70711f), 1e-4f},
        {"obb beyond its corner", ClosestPoint(turned, vec3(5, 5, 0)), vec3(1.41421f, 1, 0), 1e-4f},
        {"plane foot", ClosestPoint(vec3(4, 7, -1), floor), vec3(4, 2, -1), 0},
        {"segment middle", ClosestPoint(seg, vec3(1.5f, 3, 0)), vec3(1.5f, 0, 0), 0},
        {"segment beyond its end", ClosestPoint(seg, vec3(9, 1, 0)), vec3(2, 0, 0), 0},
        {"segment before its start", ClosestPoint(seg, vec3(-9, 1, 0)), vec3(0, 0, 0), 0},
        {"segment of no length", ClosestPoint(dot, vec3(0, 0, 0)), vec3(3, 4, 5), 0},
        {"ray ahead", ClosestPoint(ray, vec3(4, 2, 0)), vec3(4, 0, 0), 0},
        {"ray behind is its origin", ClosestPoint(ray, vec3(-4, 2, 0)), vec3(1, 0, 0), 0},
        {"triangle above its inside", ClosestPoint(right_triangle, vec3(0.2f, 0.3f, 4)), vec3(0.2f, 0.3f, 0), 0.02f},
        {"triangle beyond corner a", ClosestPoint(right_triangle, vec3(-1, -1, 0.5f)), vec3(0, 0, 0), 0},
        {"triangle beyond corner b", ClosestPoint(right_triangle, vec3(2, -1, 0.5f)), vec3(1, 0, 0), 0},
        {"triangle beyond corner c", ClosestPoint(right_triangle, vec3(-1, 2, 0.5f)), vec3(0, 1, 0), 0},
        {"triangle beyond an edge", ClosestPoint(right_triangle, vec3(0.5f, -3, 0)), vec3(0.5f, 0, 0), 0},
    };
    for (const Case& c : cases) {
        // The comparison helper is given no label, so the trace is what names the failing case.
        SCOPED_TRACE(c.name);
        expect_vec(c.got, c.want, c.tol);
    }
}

// An interval is the range of the corners' dot products with the axis, which is not normalised
// first: the unit box on (1, 1, 0) reaches 1 + 1 = 2, not 1.41. The turned box reaches 0.7071 +
// 0.7071 to each side of its centre at 5.
TEST(PhyslibShapes, IntervalsOfEachShape) {
    struct Case {
        const char* name;
        interval_t got;
        float min, max;
    } cases[] = {
        {"aabb on (1, 1, 0)", GetInterval(unit_box, vec3(1, 1, 0)), 0, 2},
        {"aabb on -x", GetInterval(unit_box, vec3(-1, 0, 0)), -1, 0},
        {"turned obb on x", GetInterval(make_obb(vec3(5, 0, 0), vec3(1, 1, 1), exact_rotation(vec3(0, 1, 0), 45)), vec3(1, 0, 0)),
         5 - 1.41421f, 5 + 1.41421f},
        {"triangle on (1, 2, 0)", GetInterval(right_triangle, vec3(1, 2, 0)), 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.got.min, c.min, 1e-5f) << c.name;
        EXPECT_NEAR(c.got.max, c.max, 1e-5f) << c.name;
    }
}

// Against brute force: no sampled point of the shape is nearer to p than the closest point, and
// the closest point lies in (or, for the sphere, on) the shape.
TEST(PhyslibShapes, ClosestPointsBeatSampledPoints) {
    Rng rng(120);
    // One-sided on purpose: samples are coarse, so the true closest point may be nearer than the
    // best of them, but must not be farther. A result that is too near is caught by the separate
    // checks that it lies on the shape.
    auto check = [](const char* what, const vec3& p, const vec3& cp, float best_sq, float tol) {
        float got = exact_length(p - cp), best = std::sqrt(best_sq);
        EXPECT_LE(got, best + tol) << what;
    };
    for (int i = 0; i < 60; i++) {
        vec3 p = rng.point(-6, 6);
        // Takes a function that feeds sample points to a callback and keeps the smallest squared
        // distance; the root is taken once, in check.
        auto nearest = [&](auto each) {
            float best = FLT_MAX;
            each([&](const vec3& q) { best = std::fmin(best, (p - q).magnitude_sq()); });
            return best;
        };
        aabb_t a = rng.aabb();
        vec3 ca = ClosestPoint(a, p);
        EXPECT_TRUE(PointInAABB(ca, a));
        check("aabb", p, ca, nearest([&](auto f) { each_point_of_aabb(a, 8, f); }), 1e-4f);

        obb_t o = rng.obb();
        vec3 co = ClosestPoint(o, p);
        // Turning the point into the box's axes and back can round it to just outside a face, so
        // it is first moved a ten-thousandth of the way to the centre.
        EXPECT_TRUE(PointInOBB(co + (o.position - co) * 1e-4f, o));
        check("obb", p, co, nearest([&](auto f) { each_point_of_obb(o, 8, f); }), 1e-4f);

        triangle_t t = rng.triangle();
        vec3 ct = ClosestPoint(t, p);
        // Its distance from the triangle's plane is its rounding only.
        plane_t plane = FromTriangle(t);
        EXPECT_NEAR((ct - ClosestPoint(ct, plane)).magnitude(), 0, 1e-3f);
        check("triangle", p, ct, nearest([&](auto f) { each_point_of_triangle(t, 40, f); }), 2e-3f);

        sphere_t s = rng.sphere();
        vec3 cs = ClosestPoint(s, p);
        // Expected on the surface even when p is inside the sphere. The tolerance grows with the
        // radius because an error in the unit direction is multiplied by it.
        EXPECT_NEAR(exact_length(cs - s.position), s.radius, 0.005f * s.radius);
        float surface_best = FLT_MAX;
        each_point_of_sphere(s, 24, [&](const vec3& q) {
            // Samples from the interior must be dropped: with p inside the sphere, one of them
            // could be nearer than every surface point and fail a correct result.
            if (std::fabs(exact_length(q - s.position) - s.radius) < 1e-4f * s.radius)
                surface_best = std::fmin(surface_best, (p - q).magnitude_sq());
        });
        check("sphere surface", p, cs, surface_best, 0.005f * s.radius);

        line3_t seg{rng.point(-4, 4), rng.point(-4, 4)};
        vec3 cl = ClosestPoint(seg, p);
        EXPECT_TRUE(PointOnLine(cl, seg));
        float seg_best = FLT_MAX;
        // Both ends are sampled, as k runs from 0 to 400 inclusive; this matters because the end
        // is the closest point whenever p lies beyond it.
        for (int k = 0; k <= 400; k++)
            seg_best = std::fmin(seg_best, (p - (seg.start + (seg.end - seg.start) * (k / 400.0f))).magnitude_sq());
        check("segment", p, cl, seg_best, 1e-4f);
    }
}

}  // namespace
