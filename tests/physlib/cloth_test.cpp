// Particles, springs, cloth and joints.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physlib/cloth.h"
#include "random_shapes.h"

namespace {

TEST(PhyslibCloth, ParticleFallsAndBouncesOffABox) {
    Particle p;
    EXPECT_EQ(p.type, RIGIDBODY_PARTICLE);
    p.position = vec3(0, 2, 0);
    p.ApplyForces();
    p.Update(0.1f);
    expect_vec(p.velocity, vec3(0, -0.98f, 0), 1e-6f);
    expect_vec(p.position, vec3(0, 2 - 0.049f, 0), 1e-6f);
    expect_vec(p.oldPosition, vec3(0, 2, 0), 0);

    // Across the top face (y = 1) of the first box; a second box crossed too is not examined.
    std::vector<obb_t> boxes = {make_obb(vec3(0, 0, 0), vec3(2, 1, 2), identity3()),
                                make_obb(vec3(0, 0.5f, 0), vec3(3, 1, 3), identity3())};
    Particle q;
    q.oldPosition = vec3(0, 1.2f, 0);
    q.position = vec3(0.1f, 0.8f, 0);
    q.velocity = vec3(0.5f, -2, 0);
    q.SolveConstraints(boxes);
    expect_vec(q.position, vec3(0.05f, 1.002f, 0), 1e-4f);
    expect_vec(q.velocity, vec3(0.5f, 1.4f, 0), 1e-5f);  // vertical reversed and scaled by 0.7
    expect_vec(q.oldPosition, q.position, 0);
}

TEST(PhyslibCloth, ImmovableParticlesAndSprings) {
    Particle fixed;
    fixed.mass = -1;
    fixed.ApplyForces();
    fixed.Update(0.1f);
    expect_vec(fixed.position, vec3(), 0);
    Particle zero;
    zero.mass = 0;  // also immovable, never infinite
    zero.forces = vec3(0, -1, 0);
    zero.Update(0.1f);
    expect_vec(zero.position, vec3(), 0);

    Particle a, b;
    b.position = vec3(2, 0, 0);
    Spring s;
    s.p1 = &a;
    s.p2 = &b;
    s.SetConstants(-1, 0);
    s.restingLength = 1;
    s.ApplyForce(0.1f);
    expect_vec(a.velocity, vec3(1, 0, 0), 0.003f);  // 1 towards the other, through the table root
    expect_vec(b.velocity, vec3(-1, 0, 0), 0.003f);
    Spring held = s;
    held.p1 = &fixed;
    fixed.position = vec3(0, 0, 0);
    b.velocity = vec3();
    held.ApplyForce(0.1f);
    expect_vec(fixed.velocity, vec3(), 0);
    EXPECT_LT(b.velocity.x, -0.99f);
}

TEST(PhyslibCloth, InitializeCountsPlacesAndRestLengths) {
    Cloth c;
    c.Initialize(3, 1, vec3(0, 0, 0));
    ASSERT_EQ(c.vertices.size(), 9u);
    for (int z = 0; z < 3; z++)
        for (int x = 0; x < 3; x++) expect_vec(c.vertices[z * 3 + x].position, vec3(x - 1.0f, 0, z - 1.0f), 0);
    struct Set {
        const std::vector<Spring>& springs;
        size_t count;
        float rest;
    } sets[] = {{c.structural, 12, 1}, {c.shear, 8, 1.41421356f}, {c.bend, 6, 2}};
    for (const Set& s : sets) {
        ASSERT_EQ(s.springs.size(), s.count);
        for (const Spring& sp : s.springs) {
            EXPECT_NEAR(sp.restingLength, s.rest, 0.003f * s.rest);
            EXPECT_EQ(sp.k, -1);
            EXPECT_GE(sp.p1, &c.vertices.front());
            EXPECT_LE(sp.p2, &c.vertices.back());
        }
    }
    EXPECT_EQ(c.vertices[0].bounce, 0);
    EXPECT_FLOAT_EQ(c.vertices[0].friction, 0.9f);

    // The placement is a position: not scaled with the spacing.
    c.Initialize(4, 2, vec3(1, 5, 0));
    expect_vec(c.vertices[0].position, vec3(1 - 3, 5, -3), 0);
    ASSERT_EQ(c.structural.size(), 2u * 4 * 3);
    ASSERT_EQ(c.shear.size(), 2u * 3 * 3);
    ASSERT_EQ(c.bend.size(), 2u * 4 * 2);

    // Small grids are whole cloths too: no spring reaches past the particles.
    for (unsigned n : {0u, 1u, 2u}) {
        Cloth small;
        small.Initialize(n, 1, vec3());
        EXPECT_EQ(small.vertices.size(), (size_t)n * n);
        EXPECT_EQ(small.structural.size(), n ? 2u * n * (n - 1) : 0u);
        EXPECT_EQ(small.bend.size(), 0u);
        small.ApplyForces();
        small.ApplySpringForces(0.01f);
        small.Update(0.01f);
        small.Render();
    }
}

TEST(PhyslibCloth, DistanceJoint) {
    Particle a, b;
    b.position = vec3(3, 0, 0);
    DistanceJoint j;
    j.Initialize(&a, &b, 2);
    j.SolveConstraints({});
    EXPECT_NEAR((b.position - a.position).magnitude(), 2, 0.01f);
    EXPECT_NEAR(a.position.x, 0.5f, 0.005f);  // each end half the error
    EXPECT_NEAR(b.position.x, 2.5f, 0.005f);

    Particle c, d;  // one point: nothing to divide by, nothing moved
    j.Initialize(&c, &d, 1);
    j.SolveConstraints({});
    expect_vec(c.position, vec3(), 0);
    expect_vec(d.position, vec3(), 0);

    Particle anchor, weight;  // an immovable end stays, the other takes the whole error
    anchor.mass = 0;
    weight.position = vec3(0, -3, 0);
    j.Initialize(&anchor, &weight, 2);
    j.SolveConstraints({});
    expect_vec(anchor.position, vec3(), 0);
    EXPECT_NEAR(weight.position.y, -2, 0.01f);
}

// A cloth dropped onto a box drapes over it, settles and stays finite. (The library's
// particles collide with boxes only.)
TEST(PhyslibCloth, ClothOnABoxSettles) {
    Cloth c;
    c.Initialize(10, 0.2f, vec3(0, 1.05f, 0));
    // The springs' impulses are per step, not per second: the defaults (k -1) already hold a
    // cloth of 0.2 spacing at 120 steps a second.
    std::vector<obb_t> table = {make_obb(vec3(0, 0.5f, 0), vec3(0.6f, 0.5f, 0.6f), identity3())};
    const float dt = 1.0f / 120;
    std::vector<vec3> earlier;
    for (int step = 0; step < 1000; step++) {
        c.ApplyForces();
        c.ApplySpringForces(dt);
        c.Update(dt);
        c.SolveConstraints(table);
        if (step == 899)
            for (const Particle& p : c.vertices) earlier.push_back(p.position);
    }
    // At rest: over the last 100 steps no particle moved more than a few millimetres (resting
    // particles sink a step's fall and are put back, so speeds never reach 0).
    float moved = 0;
    for (size_t i = 0; i < c.vertices.size(); i++) moved = std::fmax(moved, exact_length(c.vertices[i].position - earlier[i]));
    EXPECT_LT(moved, 0.005f);
    for (const Particle& p : c.vertices) {
        ASSERT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z));
        // Nothing fell through the table top.
        bool over_table = std::fabs(p.position.x) < 0.55f && std::fabs(p.position.z) < 0.55f;
        if (over_table) {
            EXPECT_GT(p.position.y, 0.99f);
        }
    }
}

}  // namespace
