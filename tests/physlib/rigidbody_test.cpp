// Rigid-body volumes: mass properties, integration and the contact impulse.
#include <gtest/gtest.h>

#include <cmath>

#include "physlib/rigidbody.h"
#include "random_shapes.h"

namespace {

RigidbodyVolume ball(const vec3& at, const vec3& v, float mass = 1) {
    RigidbodyVolume b(RIGIDBODY_SPHERE);
    b.position = at;
    b.velocity = v;
    b.mass = mass;
    b.sphere.radius = 1;
    b.restitution = 1;
    b.friction = 0;
    b.SynchCollisionVolumes();
    return b;
}

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(PhyslibRigidbody, DefaultsAndTensors) {
    RigidbodyVolume v;
    EXPECT_EQ(v.type, RIGIDBODY_SPHERE);
    EXPECT_EQ(v.mass, 1);
    expect_vec(v.velocity, vec3(), 0);
    EXPECT_EQ(v.sphere.radius, 0.5f);
    matrix4 t = v.InvTensor();
    EXPECT_NEAR(t.m[0], 1 / (0.4f * 0.25f), 1e-4f);
    EXPECT_EQ(t.m[15], 1);

    RigidbodyVolume box(RIGIDBODY_BOX);
    box.mass = 12;
    box.box.size = vec3(0.5f, 1, 1.5f);  // edges 1, 2, 3
    matrix4 bt = box.InvTensor();
    EXPECT_NEAR(bt.m[0], 1 / (4 + 9.0f), 1e-5f);
    EXPECT_NEAR(bt.m[5], 1 / (1 + 9.0f), 1e-5f);
    EXPECT_NEAR(bt.m[10], 1 / (1 + 4.0f), 1e-5f);

    box.mass = 0;  // immovable: no inverse mass, no turning, nothing non-finite
    EXPECT_EQ(box.InvMass(), 0);
    for (float e : box.InvTensor().m) EXPECT_EQ(e, 0);
    CRigidbody plain;
    EXPECT_EQ(plain.type, RIGIDBODY_NONE);
}

TEST(PhyslibRigidbody, UpdateUnderGravity) {
    RigidbodyVolume v;
    v.mass = 2;
    v.ApplyForces();
    expect_vec(v.forces, vec3(0, -19.6f, 0), 1e-5f);
    v.Update(0.1f);
    expect_vec(v.velocity, vec3(0, -0.9604f, 0), 1e-6f);
    expect_vec(v.position, vec3(0, -0.09604f, 0), 1e-6f);
    expect_vec(v.sphere.position, v.position, 0);

    // A sphere never turns; a box at rest keeps its orientation; a turning box's volume shows
    // the orientation before the step.
    RigidbodyVolume s;
    s.angVel = vec3(1, 2, 3);
    s.Update(0.1f);
    expect_vec(s.orientation, vec3(), 0);
    RigidbodyVolume b(RIGIDBODY_BOX);
    b.orientation = vec3(0.1f, 0.2f, 0.3f);
    b.Update(0.1f);
    expect_vec(b.orientation, vec3(0.1f, 0.2f, 0.3f), 0);
    b.angVel = vec3(0, 1, 0);
    // Roll, then pitch, then yaw, exactly (a rigid box, not the table's 0.01 rad steps).
    matrix3 before = exact_rotation(vec3(0, 0, 1), 0.3f * 57.29578f) * exact_rotation(vec3(1, 0, 0), 0.1f * 57.29578f) *
                     exact_rotation(vec3(0, 1, 0), 0.2f * 57.29578f);
    b.Update(0.1f);
    for (int i = 0; i < 9; i++) EXPECT_NEAR(b.box.orientation.m[i], before.m[i], 1e-5f) << i;
    EXPECT_GT(b.orientation.y, 0.2f);
    // A small turn stays rigid: unit, orthogonal axes.
    RigidbodyVolume tiny(RIGIDBODY_BOX);
    tiny.orientation = vec3(0.003f, -0.002f, 0.001f);
    tiny.SynchCollisionVolumes();
    const float* m = tiny.box.orientation.m;
    for (int i = 0; i < 3; i++) {
        vec3 a(m[3 * i], m[3 * i + 1], m[3 * i + 2]), c(m[3 * ((i + 1) % 3)], m[3 * ((i + 1) % 3) + 1], m[3 * ((i + 1) % 3) + 2]);
        EXPECT_NEAR(a * a, 1, 1e-6f);
        EXPECT_NEAR(a * c, 0, 1e-6f);
    }
}

TEST(PhyslibRigidbody, HeadOnElasticExchange) {
    RigidbodyVolume a = ball(vec3(0, 0, 0), vec3(1, 0, 0)), b = ball(vec3(1.9f, 0, 0), vec3(-1, 0, 0));
    CollisionManifold m = FindCollisionFeatures(a, b);
    ASSERT_TRUE(m.colliding);
    ApplyImpulse(a, b, m, 0);
    expect_vec(a.velocity, vec3(-1, 0, 0), 1e-5f);
    expect_vec(b.velocity, vec3(1, 0, 0), 1e-5f);
    // Now parting: a second impulse does nothing.
    ApplyImpulse(a, b, m, 0);
    expect_vec(a.velocity, vec3(-1, 0, 0), 1e-5f);
}

TEST(PhyslibRigidbody, RestitutionContactsAndImmovablePartners) {
    // The smaller restitution: approach speed 2, parting speed 0.3 * 2.
    RigidbodyVolume a = ball(vec3(0, 0, 0), vec3(1, 0, 0)), b = ball(vec3(1.9f, 0, 0), vec3(-1, 0, 0));
    a.restitution = 0.3f;
    b.restitution = 0.8f;
    CollisionManifold m = FindCollisionFeatures(a, b);
    ApplyImpulse(a, b, m, 0);
    EXPECT_NEAR(b.velocity.x - a.velocity.x, 0.6f, 1e-5f);

    // Four contacts: each carries a quarter.
    RigidbodyVolume c = ball(vec3(0, 0, 0), vec3(1, 0, 0)), d = ball(vec3(1.9f, 0, 0), vec3(-1, 0, 0));
    CollisionManifold four = FindCollisionFeatures(c, d);
    four.contacts.assign(4, four.contacts[0]);
    ApplyImpulse(c, d, four, 0);
    EXPECT_NEAR(c.velocity.x, 1 - 2.0f / 4, 1e-5f);

    // Both immovable: untouched.
    RigidbodyVolume e = ball(vec3(0, 0, 0), vec3(1, 0, 0), 0), f = ball(vec3(1.9f, 0, 0), vec3(-1, 0, 0), 0);
    ApplyImpulse(e, f, FindCollisionFeatures(e, f), 0);
    expect_vec(e.velocity, vec3(1, 0, 0), 0);
    expect_vec(f.velocity, vec3(-1, 0, 0), 0);

    // A movable box on an immovable one, falling with a spin and sliding: finite, bounced, and
    // the immovable body keeps still.
    RigidbodyVolume floor(RIGIDBODY_BOX), crate(RIGIDBODY_BOX);
    floor.mass = 0;
    floor.box.size = vec3(5, 0.5f, 5);
    floor.SynchCollisionVolumes();
    crate.position = vec3(0, 0.95f, 0);
    crate.velocity = vec3(0.5f, -1, 0);
    crate.angVel = vec3(0.3f, 0, 0.2f);
    crate.SynchCollisionVolumes();
    CollisionManifold fm = FindCollisionFeatures(floor, crate);
    ASSERT_TRUE(fm.colliding);
    for (size_t i = 0; i < fm.contacts.size(); i++) ApplyImpulse(floor, crate, fm, (int)i);
    EXPECT_TRUE(finite(crate.velocity));
    EXPECT_TRUE(finite(crate.angVel));
    EXPECT_GT(crate.velocity.y, -0.9f);  // slowed (the system repeats the passes to finish)
    expect_vec(floor.velocity, vec3(), 0);
    expect_vec(floor.angVel, vec3(), 0);
}

TEST(PhyslibRigidbody, PairDispatch) {
    RigidbodyVolume s = ball(vec3(0, 1.2f, 0), vec3()), box(RIGIDBODY_BOX);
    box.box.size = vec3(1, 0.5f, 1);
    box.SynchCollisionVolumes();
    CollisionManifold sb = FindCollisionFeatures(s, box);
    ASSERT_TRUE(sb.colliding);
    EXPECT_LT(sb.normal.y, -0.99f);  // from the sphere (above) down to the box
    CollisionManifold bs = FindCollisionFeatures(box, s);
    EXPECT_GT(bs.normal.y, 0.99f);
    RigidbodyVolume odd;
    odd.type = RIGIDBODY_PARTICLE;
    EXPECT_FALSE(FindCollisionFeatures(odd, s).colliding);
}

}  // namespace
