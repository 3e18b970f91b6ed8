// Shape overlap tests: the boundary table and a comparison with sampled points.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "physlib/overlap.h"
#include "random_shapes.h"

namespace {

// A cube of side 1 turned about y. At 45 degrees it reaches 0.707 along x and z instead of 0.5,
// while its height stays the same; several rows of the table depend on that difference.
obb_t unit_obb(const vec3& centre, float turn_deg) {
    return make_obb(centre, vec3(0.5f, 0.5f, 0.5f), exact_rotation(vec3(0, 1, 0), turn_deg));
}

// Fixes what touching means for each pair. The sphere against sphere, box and plane tests are
// strict: radii 1 and 2 at distance 3 do not overlap. The triangle-sphere, box and triangle tests
// count contact, such as a shared face or a corner on a plane. Changing a comparison from < to <=
// in the library shows up here first.
TEST(PhyslibOverlap, BoundaryTable) {
    sphere_t unit{vec3(0, 0, 0), 1};
    // The turned boxes near the corner (2, 2) in x and z are decided by their own face normal
    // along the diagonal. With the centre at 3.2 the corner is 1.2 * 1.414 = 1.70 away, more than
    // the half size 1, so they are apart although their extents overlap on x, y and z. At 2.6 it
    // is 0.85, so they meet.
    aabb_t box{vec3(0, 0, 0), vec3(2, 2, 2)};
    triangle_t floor_tri{vec3(-1, 0, -1), vec3(0, 0, 1), vec3(1, 0, -1)};  // in y = 0, facing +y
    // The other two corners are at y = 3, so a plane at y = 0.5 has the whole triangle in front,
    // while the plane at y = 1 touches one corner and counts as an overlap.
    triangle_t tilted{vec3(0, 1, 0), vec3(-1, 3, 0), vec3(1, 3, 0)};      // one corner on y = 1
    // Two planes with the same normal never cross, whatever their distances. For the cube turned
    // about y, a centre at 0.6 spans 0.1 to 1.1 and crosses y = 1, and a centre at 0.4 stops at
    // 0.9.
    plane_t y1{vec3(0, 1, 0), 1}, y1_again{vec3(0, 1, 0), 4}, x0{vec3(1, 0, 0), 0};
    // The last row uses triangles with sides of 0.002, whose edge cross products are about
    // 0.000004 long. Dropping such short axes as degenerate would lose the axis that shows the
    // gap.
    struct Case {
        const char* name;
        bool got, want;
    } cases[] = {
        {"spheres touching", SphereSphere(unit, sphere_t{vec3(3, 0, 0), 2}), false},
        {"spheres overlapping", SphereSphere(unit, sphere_t{vec3(2.9f, 0, 0), 2}), true},
        {"sphere touching a box", SphereAABB(sphere_t{vec3(3, 1, 1), 1}, box), false},
        {"sphere into a box", SphereAABB(sphere_t{vec3(2.9f, 1, 1), 1}, box), true},
        {"sphere inside a box", SphereAABB(sphere_t{vec3(1, 1, 1), 0.1f}, box), true},
        {"sphere touching an obb", SphereOBB(sphere_t{vec3(0, 0, 1.5f), 1}, unit_obb(vec3(0, 0, 0), 0)), false},
        {"sphere into a turned obb", SphereOBB(sphere_t{vec3(0, 0, 1.5f), 1}, unit_obb(vec3(0, 0, 0), 45)), true},
        {"sphere touching a plane", SpherePlane(sphere_t{vec3(0, 2, 0), 1}, y1), false},
        {"sphere across a plane", SpherePlane(sphere_t{vec3(0, 1.5f, 0), 1}, y1), true},
        {"triangle touching a sphere counts", TriangleSphere(floor_tri, sphere_t{vec3(0, 1, 0), 1}), true},
        {"triangle below a sphere", TriangleSphere(floor_tri, sphere_t{vec3(0, 1.01f, 0), 1}), false},
        {"boxes sharing a face", AABB_AABB(box, aabb_t{vec3(2, 0, 0), vec3(3, 2, 2)}), true},
        {"boxes 0.001 apart on x", AABB_AABB(box, aabb_t{vec3(2.001f, -5, -5), vec3(3, 5, 5)}), false},
        {"box and a plane beyond it", AABBPlane(box, plane_t{vec3(1, 0, 0), 3}), false},
        {"box touching a plane", AABBPlane(box, plane_t{vec3(1, 0, 0), 2}), true},
        {"moved box across a plane", AABBPlane(aabb_t{vec3(2, 0, 0), vec3(4, 2, 2)}, plane_t{vec3(1, 0, 0), 3}), true},
        {"obb equal to the aabb", AABB_OBB(box, make_obb(vec3(1, 1, 1), vec3(1, 1, 1), identity3())), true},
        {"turned obb by a box corner", AABB_OBB(box, make_obb(vec3(3.2f, 1, 3.2f), vec3(1, 1, 1), exact_rotation(vec3(0, 1, 0), 45))), false},
        {"turned obb into a box corner", AABB_OBB(box, make_obb(vec3(2.6f, 1, 2.6f), vec3(1, 1, 1), exact_rotation(vec3(0, 1, 0), 45))), true},
        {"obbs at 45 degrees, 1.2 apart", OBB_OBB(unit_obb(vec3(0, 0, 0), 0), unit_obb(vec3(1.2f, 0, 0), 45)), true},
        {"obbs at 45 degrees, 1.8 apart", OBB_OBB(unit_obb(vec3(0, 0, 0), 0), unit_obb(vec3(1.8f, 0, 0), 45)), false},
        {"obb across a plane", OBBPlane(unit_obb(vec3(0, 0.6f, 0), 45), y1), true},
        {"obb below a plane", OBBPlane(unit_obb(vec3(0, 0.4f, 0), 45), y1), false},
        {"planes with one normal", PlanePlane(y1, y1_again), false},
        {"perpendicular planes", PlanePlane(y1, x0), true},
        {"triangle in the plane", TrianglePlane(floor_tri, plane_t{vec3(0, 1, 0), 0}), true},
        {"triangle in front of a plane", TrianglePlane(tilted, plane_t{vec3(0, 1, 0), 0.5f}), false},
        {"triangle with a corner on the plane", TrianglePlane(tilted, y1), true},
        {"triangle through a box", TriangleAABB(triangle_t{vec3(-1, 1, 1), vec3(3, 1, 1), vec3(1, 1, 5)}, box), true},
        {"triangle by a box corner", TriangleAABB(triangle_t{vec3(3, 0, 0), vec3(0, 3, 0), vec3(0, 0, 3.2f)} , aabb_t{vec3(-2, -2, -2), vec3(0.9f, 0.9f, 0.9f)}), false},
        {"triangle cutting a box corner", TriangleAABB(triangle_t{vec3(2, 0, 0), vec3(0, 2, 0), vec3(0, 0, 2)}, aabb_t{vec3(-2, -2, -2), vec3(0.9f, 0.9f, 0.9f)}), true},
        {"triangle by a turned obb", TriangleOBB(floor_tri, unit_obb(vec3(0, 0.75f, 0), 30)), false},
        {"triangle into a turned obb", TriangleOBB(floor_tri, unit_obb(vec3(0, 0.45f, 0), 30)), true},
        {"coplanar overlapping triangles", TriangleTriangle(floor_tri, triangle_t{vec3(0, 0, -2), vec3(-0.5f, 0, 2), vec3(0.5f, 0, 2)}), true},
        {"coplanar triangles apart", TriangleTriangle(floor_tri, triangle_t{vec3(2, 0, 1), vec3(3, 0, -2), vec3(1.2f, 0, 1)}), false},
        {"triangles in parallel planes 0.1 apart", TriangleTriangle(floor_tri, triangle_t{vec3(-1, 0.1f, -1), vec3(0, 0.1f, 1), vec3(1, 0.1f, -1)}), false},
        {"triangles sharing an edge", TriangleTriangle(floor_tri, triangle_t{vec3(-1, 0, -1), vec3(1, 0, -1), vec3(0, 2, -2)}), true},
        {"triangle piercing another", TriangleTriangle(floor_tri, triangle_t{vec3(0, -1, 0), vec3(0, 1, 0.3f), vec3(0, 1, -0.3f)}), true},
        {"small coplanar triangles apart", TriangleTriangle(triangle_t{vec3(0, 0, 0), vec3(0.002f, 0, 0), vec3(0, 0.002f, 0)},
                                                     triangle_t{vec3(0.003f, 0.003f, 0), vec3(0.005f, 0.003f, 0), vec3(0.003f, 0.005f, 0)}), false},
    };
    // The calls were all made while the table was built; this loop only compares. A failing row
    // does not stop the others, and its name identifies it.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// The plain cross product of parallel edges is zero and would separate nothing. For two edges
// along x, one unit apart in y, the fallback axis must lie along y; its sign and length are left
// open. When both edges are on one line no such direction exists, and the result is the zero
// vector.
TEST(PhyslibOverlap, SatCrossEdgeOfParallelEdgesLiesInTheirPlane) {
    vec3 r = SatCrossEdge(vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(1, 1, 0));
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.z, 0);
    EXPECT_NE(r.y, 0);
    expect_vec(SatCrossEdge(vec3(0, 0, 0), vec3(1, 0, 0), vec3(2, 0, 0), vec3(3, 0, 0)), vec3(), 0);  // one line
    // Edges that are not parallel take the ordinary cross product: x cross y is exactly z.
    vec3 c = SatCrossEdge(vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 0, 0), vec3(0, 1, 0));
    expect_vec(c, vec3(0, 0, 1), 0);
}

// Exact distances from a point to a box: the point in the box's own frame, clamped.
float distance_to_box(const vec3& p, const vec3& centre, const vec3 axes[3], const vec3& half) {
    // The axes must be perpendicular and of unit length, or the projections are not distances.
    // Half sizes of 1 and an offset of (3, 0, 2) give excesses 2, -1 and 1, and so a distance of
    // sqrt(5).
    vec3 d = p - centre;
    float h[3] = {half.x, half.y, half.z}, sum = 0;
    for (int i = 0; i < 3; i++) {
        float out = std::fabs(d * axes[i]) - h[i];
        // An axis on which the point is within the box adds nothing, so any point inside gives
        // exactly 0 and never a negative depth.
        if (out > 0) sum += out * out;
    }
    return std::sqrt(sum);
}

// The size field holds half extents, which is what the clamping expects.
float distance_to(const obb_t& b, const vec3& p) {
    vec3 axes[3] = {obb_axis(b, 0), obb_axis(b, 1), obb_axis(b, 2)};
    return distance_to_box(p, b.position, axes, b.size);
}

// Brings the box into centre and half-extent form so that both kinds of box share one distance
// routine.
float distance_to(const aabb_t& b, const vec3& p) {
    vec3 axes[3] = {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)};
    return distance_to_box(p, aabb_center_word(b), axes, aabb_center_model(b));
}

// Stored because the points are reused against several shapes. With n = 24 there are 25 * 26 / 2 =
// 325 of them, so a triangle pair costs about 105,000 distances.
std::vector<vec3> samples(const triangle_t& t, int n) {
    std::vector<vec3> out;
    each_point_of_triangle(t, n, [&](const vec3& q) { out.push_back(q); });
    return out;
}

// The grid cuts the triangle into similar ones with edges 1/n as long, so no point of it is
// farther from a sample than the longest edge divided by n.
float spacing(const triangle_t& t, int n) {
    float e = std::fmax(exact_length(t.b - t.a), std::fmax(exact_length(t.c - t.b), exact_length(t.a - t.c)));
    return e / n;
}

// A grid cell is 2 * half / n wide on each axis, and the farthest point from its corners is the
// middle, half a diagonal away. Half sizes (1, 2, 2) with n = 10 give 0.3.
float spacing(const vec3& half, int n) { return exact_length(half) / n; }

// The sampled distance D between two shapes overestimates the true one by at most h: D <= 0
// (a sample inside) settles an overlap, D > h settles a gap; the rest is left undecided.
struct Tally {
    int overlaps = 0, gaps = 0;
    // Set strict for the tests in which touching is no overlap. A distance of exactly 0 then falls
    // in neither branch, as h is positive, and the case is left out.
    void check(const char* what, int i, bool got, float D, float h, bool strict) {
        if (strict ? D < 0 : D <= 0) {
            overlaps++;
            EXPECT_TRUE(got) << what << " case " << i << ": sampled distance " << D;
        } else if (D > h) {
            // With h = 0.1, a sampled distance of 0.05 could still hide a contact between samples
            // and is ignored; 0.15 cannot.
            gaps++;
            EXPECT_FALSE(got) << what << " case " << i << ": sampled distance " << D << " > " << h;
        }
    }
};

TEST(PhyslibOverlap, AgreesWithSampledPoints) {
    Rng rng(121);
    Tally sphere_aabb, sphere_obb, aabb_obb, obb_obb, tri_aabb, tri_obb, tri_tri, tri_sphere;
    const int N = 10, T = 24;
    for (int i = 0; i < 300; i++) {
        sphere_t s = rng.sphere();
        aabb_t a = rng.aabb();
        obb_t o = rng.obb(), o2 = rng.obb();
        triangle_t t = rng.triangle(), t2 = rng.triangle();

        // No sampling is needed against a sphere: the distance from its centre to the box, less
        // the radius, is exact up to rounding, and h is only a margin for that.
        sphere_aabb.check("sphere-aabb", i, SphereAABB(s, a), distance_to(a, s.position) - s.radius, 1e-4f, true);
        sphere_obb.check("sphere-obb", i, SphereOBB(s, o), distance_to(o, s.position) - s.radius, 1e-4f, true);

        float D = FLT_MAX;
        each_point_of_aabb(a, N, [&](const vec3& q) { D = std::fmin(D, distance_to(o, q)); });
        // Only the first shape is sampled and the distance to the other is exact, so the error
        // comes from the sampled shape's grid alone. Pass the spacing of the shape whose points
        // are visited.
        aabb_obb.check("aabb-obb", i, AABB_OBB(a, o), D, spacing(aabb_center_model(a), N), false);

        D = FLT_MAX;
        each_point_of_obb(o2, N, [&](const vec3& q) { D = std::fmin(D, distance_to(o, q)); });
        obb_obb.check("obb-obb", i, OBB_OBB(o2, o), D, spacing(o2.size, N), false);

        std::vector<vec3> ts = samples(t, T), t2s = samples(t2, T);
        D = FLT_MAX;
        for (const vec3& q : ts) D = std::fmin(D, distance_to(a, q));
        tri_aabb.check("triangle-aabb", i, TriangleAABB(t, a), D, spacing(t, T), false);

        D = FLT_MAX;
        for (const vec3& q : ts) D = std::fmin(D, distance_to(o, q));
        tri_obb.check("triangle-obb", i, TriangleOBB(t, o), D, spacing(t, T), false);

        // Two flat shapes meet in a line at most; no pair of samples lands on it exactly, so
        // only gaps are settled here (overlaps by the table and the box tests).
        D = FLT_MAX;
        for (const vec3& p : ts)
            for (const vec3& q : t2s) D = std::fmin(D, exact_length(p - q));
        // Here both shapes are sampled, so the two errors add up.
        tri_tri.check("triangle-triangle", i, TriangleTriangle(t, t2), D, spacing(t, T) + spacing(t2, T), false);

        D = FLT_MAX;
        for (const vec3& q : ts) D = std::fmin(D, exact_length(q - s.position) - s.radius);
        tri_sphere.check("triangle-sphere", i, TriangleSphere(t, s), D, spacing(t, T), false);
    }
    // Both answers turned up often enough for the comparison to mean something.
    for (const Tally* tally : {&sphere_aabb, &sphere_obb, &aabb_obb, &obb_obb, &tri_aabb, &tri_obb, &tri_sphere}) {
        EXPECT_GT(tally->overlaps, 15);
        EXPECT_GT(tally->gaps, 15);
    }
    // Checked apart from the loop above, which also demands overlaps.
    EXPECT_GT(tri_tri.gaps, 60);
}

// Triangle pairs that do meet: one pierces the other, found by the segment of its edge crossing
// the other's plane inside it (an independent construction, not a sampled guess).
TEST(PhyslibOverlap, PiercingTrianglesOverlap) {
    Rng rng(1210);
    int checked = 0;
    for (int i = 0; i < 200; i++) {
        triangle_t t = rng.triangle();
        vec3 n = vec3::crossproduct(t.b - t.a, t.c - t.a);
        // Skips slivers with an area under 0.25, whose normal would be unreliable.
        if (exact_length(n) < 0.5f) continue;
        n = exact_unit(n);
        // A point well inside t, and a second triangle with an edge through it.
        vec3 p = t.a * 0.3f + t.b * 0.3f + t.c * 0.4f;
        // Perpendicular to n and therefore parallel to the plane of t.
        vec3 side = exact_unit(vec3::crossproduct(n, rng.direction()));
        float up = rng.uniform(0.1f, 2), down = rng.uniform(0.1f, 2);
        // The first edge runs from above t to below it through p, which guarantees the crossing.
        // The third corner is the upper one moved sideways, so u has a real area.
        triangle_t u{p + n * up, p - n * down, p + n * up + side * rng.uniform(0.5f, 2)};
        EXPECT_TRUE(TriangleTriangle(t, u)) << i;
        // The answer must not depend on the order of the arguments.
        EXPECT_TRUE(TriangleTriangle(u, t)) << i;
        checked++;
    }
    // Guards against the sliver check skipping so many rounds that the test proves little.
    EXPECT_GT(checked, 50);
}

}  // namespace
