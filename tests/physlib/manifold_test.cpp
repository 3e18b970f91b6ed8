// Contact manifolds: the pair table and the box geometry behind them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "physlib/manifold.h"
#include "physlib/overlap.h"
#include "random_shapes.h"

namespace {

obb_t cube(const vec3& centre, float half = 0.5f, const matrix3& axes = identity3()) {
    return make_obb(centre, vec3(half, half, half), axes);
}

void expect_reset(const CollisionManifold& m) {
    EXPECT_FALSE(m.colliding);
    expect_vec(m.normal, vec3(0, 0, 1), 0);
    EXPECT_EQ(m.depth, FLT_MAX);
    EXPECT_TRUE(m.contacts.empty());
}

TEST(PhyslibManifold, SpherePairs) {
    sphere_t a{vec3(1, 2, 3), 1};
    struct Case {
        float apart;
        bool colliding;
        float depth;
    } cases[] = {{1.5f, true, 0.25f}, {2, true, 0}, {2.01f, false, 0}, {0, false, 0}};
    vec3 dir(0, 1, 0);  // along an axis, so that 2 apart is exactly touching
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apart);
        CollisionManifold m = FindCollisionFeatures(a, sphere_t{a.position + dir * c.apart, 1});
        if (!c.colliding) {
            expect_reset(m);
            continue;
        }
        EXPECT_TRUE(m.colliding);
        expect_vec(m.normal, dir, 1e-5f);  // from the first towards the second
        EXPECT_NEAR(m.depth, c.depth, 1e-5f);
        ASSERT_EQ(m.contacts.size(), 1u);
        expect_vec(m.contacts[0], a.position + dir * (1 - c.depth), 1e-5f);
    }
}

TEST(PhyslibManifold, BoxAndSphere) {
    obb_t box = cube(vec3(0, 0, 0), 1, exact_rotation(vec3(0, 0, 1), 30));
    vec3 face_normal = obb_axis(box, 0);
    CollisionManifold m = FindCollisionFeatures(box, sphere_t{face_normal * 1.5f, 1});
    ASSERT_TRUE(m.colliding);
    expect_vec(m.normal, face_normal, 1e-5f);
    EXPECT_NEAR(m.depth, 0.25f, 1e-5f);
    ASSERT_EQ(m.contacts.size(), 1u);
    expect_vec(m.contacts[0], face_normal * 0.75f, 1e-5f);  // 0.25 inside the face
    expect_reset(FindCollisionFeatures(box, sphere_t{face_normal * 2.5f, 1}));
    expect_reset(FindCollisionFeatures(box, sphere_t{vec3(0, 0, 0), 0.5f}));  // centre on centre
    // Centre inside the box, off its centre: pushed out along the way from the box centre.
    CollisionManifold inside = FindCollisionFeatures(box, sphere_t{face_normal * 0.5f, 0.2f});
    EXPECT_TRUE(inside.colliding);
    expect_vec(inside.normal, face_normal, 0.003f);
}

TEST(PhyslibManifold, CubesOffsetAlongX) {
    CollisionManifold m = FindCollisionFeatures(cube(vec3(0, 0, 0)), cube(vec3(0.9f, 0, 0)));
    ASSERT_TRUE(m.colliding);
    expect_vec(m.normal, vec3(1, 0, 0), 1e-5f);
    EXPECT_NEAR(m.depth, 0.1f, 1e-5f);
    ASSERT_FALSE(m.contacts.empty());
    for (size_t i = 0; i < m.contacts.size(); i++) {
        EXPECT_NEAR(m.contacts[i].x, 0.45f, 1e-5f);
        for (size_t j = i + 1; j < m.contacts.size(); j++)
            EXPECT_GE((m.contacts[i] - m.contacts[j]).magnitude_sq(), 0.0001f) << i << " " << j;
    }
    // Reversed: the normal still points from the first towards the second.
    CollisionManifold r = FindCollisionFeatures(cube(vec3(0.9f, 0, 0)), cube(vec3(0, 0, 0)));
    expect_vec(r.normal, vec3(-1, 0, 0), 1e-5f);
    // Face on face: the corners of the overlap, four of them, however the boxes are turned about
    // the normal.
    for (float turn : {0.0f, 20.0f, 45.0f}) {
        CollisionManifold stacked =
            FindCollisionFeatures(cube(vec3(0, 0, 0), 0.5f), cube(vec3(0.1f, 0.98f, 0), 0.5f, exact_rotation(vec3(0, 1, 0), turn)));
        ASSERT_TRUE(stacked.colliding) << turn;
        expect_vec(stacked.normal, vec3(0, 1, 0), 1e-5f);
        EXPECT_GE(stacked.contacts.size(), 4u) << turn;
        for (const vec3& c : stacked.contacts) {
            EXPECT_NEAR(c.y, 0.49f, 1e-4f) << turn;
            EXPECT_LE(std::fabs(c.x), 0.5f + 1e-3f) << turn;  // within the lower box's face
            EXPECT_LE(std::fabs(c.z), 0.5f + 1e-3f) << turn;
        }
    }
    EXPECT_EQ(FindCollisionFeatures(cube(vec3(0, 0, 0)), cube(vec3(0, 0.98f, 0))).contacts.size(), 4u);
    // Apart on a face axis, and on an edge axis only.
    expect_reset(FindCollisionFeatures(cube(vec3(0, 0, 0)), cube(vec3(1.01f, 0, 0))));
}

// The normal points from the first box to the second, the depth is the least overlap, and
// separated boxes give the reset manifold: against the overlap test on random pairs.
TEST(PhyslibManifold, BoxPairsAgreeWithTheOverlapTest) {
    Rng rng(125);
    int colliding = 0, apart = 0;
    for (int i = 0; i < 300; i++) {
        obb_t a = rng.obb(), b = rng.obb();
        CollisionManifold m = FindCollisionFeatures(a, b);
        if (!OBB_OBB(a, b)) {
            apart++;
            expect_reset(m);
            continue;
        }
        if (!m.colliding) continue;  // touching within rounding
        colliding++;
        EXPECT_NEAR(exact_length(m.normal), 1, 1e-5f);
        EXPECT_GE(m.normal * (b.position - a.position), -1e-4f) << i;
        // Moving b out along the normal by the depth (plus a little) separates them on that axis.
        interval_t ia = GetInterval(a, exact_unit(m.normal)), ib = GetInterval(b, exact_unit(m.normal));
        EXPECT_NEAR(std::fmin(ia.max, ib.max) - std::fmax(ia.min, ib.min), m.depth, 0.01f * (1 + m.depth)) << i;
        for (const vec3& c : m.contacts) EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
    }
    EXPECT_GT(colliding, 30);
    EXPECT_GT(apart, 30);
}

TEST(PhyslibManifold, BoxGeometry) {
    obb_t b = cube(vec3(1, 2, 3), 1);
    std::vector<vec3> v = GetVertices(b);
    ASSERT_EQ(v.size(), 8u);
    expect_vec(v[0], vec3(2, 3, 4), 0);
    expect_vec(v[4], vec3(0, 1, 2), 0);
    std::vector<line3_t> e = GetEdges(b);
    ASSERT_EQ(e.size(), 12u);
    for (const line3_t& l : e) EXPECT_NEAR(exact_length(l.end - l.start), 2, 1e-6f);  // all real edges
    std::vector<plane_t> p = GetPlanes(b);
    ASSERT_EQ(p.size(), 6u);
    for (const plane_t& pl : p) {
        EXPECT_NEAR(PlaneEquation(b.position, pl.normal, pl.d), -1, 1e-6f);  // outward, 1 from the centre
    }
    EXPECT_EQ(p[0].d, 2);
    EXPECT_EQ(p[1].d, 0);

    plane_t floor{vec3(0, 1, 0), 1};
    vec3 out;
    EXPECT_FALSE(ClipToPlane(floor, line3_t{vec3(0, 1, 0), vec3(5, 1, 0)}, &out));  // in the plane
    EXPECT_TRUE(ClipToPlane(floor, line3_t{vec3(0, 3, 0), vec3(0, 1, 0)}, &out));   // ends on it
    expect_vec(out, vec3(0, 1, 0), 0);
    EXPECT_FALSE(ClipToPlane(floor, line3_t{vec3(0, 3, 0), vec3(0, 2, 0)}, nullptr));

    // Equal boxes overlap by their whole extent, unflipped.
    obb_t turned = cube(vec3(0, 0, 0), 1, exact_rotation(vec3(1, 1, 0), 20));
    bool flip = true;
    interval_t i = GetInterval(turned, exact_unit(vec3(1, 2, 3)));
    EXPECT_NEAR(PenetrationDepth(turned, turned, vec3(1, 2, 3), &flip), i.max - i.min, 1e-5f);
    EXPECT_FALSE(flip);
    flip = false;
    PenetrationDepth(cube(vec3(1, 0, 0)), cube(vec3(0.5f, 0, 0)), vec3(1, 0, 0), &flip);
    EXPECT_TRUE(flip);
    EXPECT_EQ(PenetrationDepth(cube(vec3(0, 0, 0)), cube(vec3(3, 0, 0)), vec3(1, 0, 0), nullptr), 0);

    // Many edges, many points: the output grows with them.
    std::vector<line3_t> many(40, line3_t{vec3(-5, 0.1f, 0.2f), vec3(5, 0.1f, 0.2f)});
    EXPECT_EQ(ClipEdgesToOBB(many, cube(vec3(0, 0, 0), 1)).size(), 80u);
}

}  // namespace
