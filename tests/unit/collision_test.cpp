// Body contact tests and impulses: against a plane, a point and another body, and the push-apart
// of close bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/entity.h"
#include "game/player.h"
#include "physics/rigidbody.h"
#include "support/unit_bodies.h"

namespace {

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Velocity of a body's point at lever arm r.
vec3 point_velocity(const RigidBody& b, const vec3& r) {
    return b.velocity + vec3::crossproduct(b.angular_velocity, r);
}

TEST(BodyCollision, ShallowPlaneContactBouncesAndUndoesTheStep) {
    Body body(vec3(0, 4.9f, 0));
    set_box(*body.b, vec3(-5, -5, -5), vec3(5, 5, 5));
    body.b->velocity = vec3(0, -1, 0);
    body.b->prev_position = vec3(0, 6, 0);
    body.b->prev_orientation = matrix3(0, 0, -1, 0, 1, 0, 1, 0, 0);
    Plane floor(vec3(0, 1, 0), 0.0f);
    EXPECT_FALSE(body.b->collision_detect(floor));
    expect_vec(body.ent.position, vec3(0, 6, 0), 0.0f);
    EXPECT_EQ(memcmp(&body.b->model.orientation, &body.b->prev_orientation, sizeof(matrix3)), 0);
    // No world inertia yet: a pure bounce with restitution 0.5.
    expect_vec(body.b->velocity, vec3(0, 0.5f, 0));
}

TEST(BodyCollision, DeepPlaneContactReportsWithoutResponse) {
    Body body(vec3(0, 4.7f, 0));
    set_box(*body.b, vec3(-5, -5, -5), vec3(5, 5, 5));
    body.b->velocity = vec3(0, -1, 0);
    body.b->prev_position = vec3(0, 6, 0);
    Plane floor(vec3(0, 1, 0), 0.0f);
    EXPECT_TRUE(body.b->collision_detect(floor));
    expect_vec(body.ent.position, vec3(0, 4.7f, 0), 0.0f);
    expect_vec(body.b->velocity, vec3(0, -1, 0), 0.0f);
    // Clear of the plane: nothing happens.
    body.ent.position = vec3(0, 5.5f, 0);
    EXPECT_FALSE(body.b->collision_detect(floor));
    expect_vec(body.b->velocity, vec3(0, -1, 0), 0.0f);
}

TEST(BodyCollision, PlaneImpulseReversesTheContactSpeedByRestitution) {
    Body body;
    RigidBody& b = *body.b;
    b.inv_inertia_world = matrix3(3, 0, 0, 0, 5, 0, 0, 0, 2);
    b.velocity = vec3(0.3f, -2, 0.1f);
    b.angular_velocity = vec3(0.5f, 0, 1);
    vec3 r(0.02f, -0.03f, 0.01f);
    Plane floor(vec3(0, 2, 0), 0.0f);  // not of unit length: the impulse uses the direction
    vec3 n(0, 1, 0);
    float before = point_velocity(b, r) * n;
    ASSERT_LT(before, 0.0f);
    b.impulse(floor, r);
    EXPECT_NEAR(point_velocity(b, r) * n, -b.restitution * before, 1e-5f);
    // Along the plane the impulse changes nothing.
    EXPECT_FLOAT_EQ(b.velocity.x, 0.3f);
    EXPECT_FLOAT_EQ(b.velocity.z, 0.1f);

    // At the centre (r = 0) only the velocity changes; the spin is kept.
    b.velocity = vec3(0, -2, 0);
    b.angular_velocity = vec3(1, 2, 3);
    vec3 zero;
    b.impulse(floor, zero);
    expect_vec(b.velocity, vec3(0, 1, 0));
    expect_vec(b.angular_velocity, vec3(1, 2, 3), 0.0f);
}

TEST(BodyCollision, BodyImpulseConservesMomentumAndWakesBoth) {
    for (bool with_plane : {false, true}) {
        SCOPED_TRACE(with_plane ? "plane normal" : "contact normal");
        Body a(vec3(0, 0, 0)), o(vec3(30, 5, 0));
        a.b->mass = 10;
        o.b->mass = 25;
        a.b->inv_inertia_world = matrix3(2, 0, 0, 0, 3, 0, 0, 0, 4);
        o.b->inv_inertia_world = matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1);
        a.b->velocity = vec3(3, 0.5f, 0);
        o.b->velocity = vec3(-1, 0, 0.2f);
        a.b->angular_velocity = vec3(0, 0.4f, 0);
        a.b->set_flag(BODY_ASLEEP, true);
        o.b->set_flag(BODY_ASLEEP, true);
        a.b->set_flag(BODY_GRAVITY, false);
        vec3 contact(20, 1, 0);
        vec3 momentum = a.b->velocity * a.b->mass + o.b->velocity * o.b->mass;

        float scale = with_plane ? 1.0f : 1.0f / 211.2f;
        vec3 ra = (contact - a.ent.position) * scale, rb = (contact - o.ent.position) * scale;
        vec3 n = o.ent.position - contact;
        Plane plane(vec3(-4, 0, 0), 0.0f);
        if (with_plane) n = vec3(-1, 0, 0);
        n.normalize();
        float before = (point_velocity(*a.b, ra) - point_velocity(*o.b, rb)) * n;
        if (with_plane)
            a.b->impulse(*o.b, contact, plane);
        else
            a.b->impulse(*o.b, contact);
        float after = (point_velocity(*a.b, ra) - point_velocity(*o.b, rb)) * n;
        EXPECT_NEAR(after, -0.5f * before, 1e-4f * fabsf(before));
        expect_vec(a.b->velocity * a.b->mass + o.b->velocity * o.b->mass, momentum, 1e-4f);
        EXPECT_FALSE(a.b->flag(BODY_ASLEEP));
        EXPECT_FALSE(o.b->flag(BODY_ASLEEP));
        EXPECT_TRUE(a.b->flag(BODY_GRAVITY));
    }
}

TEST(BodyCollision, PointInsideTheBoxIsStrict) {
    Body body(vec3(10, 0, 0));
    set_box(*body.b, vec3(-5, 0, -5), vec3(5, 20, 5));
    body.b->model.center = vec3(0, 10, 0);  // the box is placed with the centre added
    struct Case {
        vec3 p;
        bool inside;
    } cases[] = {
        {vec3(10, 15, 0), true},  {vec3(10, 29.9f, 4.9f), true}, {vec3(10, 30, 0), false},
        {vec3(15, 15, 0), false}, {vec3(10, 5, 0), false},       {vec3(4.9f, 15, 0), false},
    };
    for (Case& c : cases) EXPECT_EQ(body.b->collision_detect(c.p), c.inside) << c.p.x << " " << c.p.y;
}

TEST(BodyCollision, SimpleTestFindsAnOtherCornerInside) {
    Body a(vec3(0, 0, 0)), o(vec3(7, 0, 0));
    set_box(*a.b, vec3(-5, -5, -5), vec3(5, 5, 5));
    set_box(*o.b, vec3(-3, -3, -3), vec3(3, 3, 3));  // its corner 0 at (4, -3, -3) is inside
    a.b->prev_position = vec3(-2, 0, 0);
    a.b->velocity = vec3(2, 0, 0);
    EXPECT_TRUE(a.b->collision_detect_simple(*o.b));
    expect_vec(a.ent.position, vec3(-2, 0, 0), 0.0f);
    EXPECT_LT(a.b->velocity.x, 2.0f);
    EXPECT_GT(o.b->velocity.x, 0.0f);  // the other is pushed away
    o.ent.position = vec3(20, 0, 0);
    EXPECT_FALSE(a.b->collision_detect_simple(*o.b));
}

TEST(BodyCollision, DistancePushApart) {
    {
        // At 20 units a speed of 2 away from the other body.
        Body a(vec3(0, 0, 0)), item(vec3(20, 0, 0));
        EXPECT_TRUE(a.b->collision_distance(*item.b));
        expect_vec(a.b->velocity, vec3(-2, 0, 0), 1e-2f);
    }
    {
        // A living player within 10 units records the item.
        Body player(vec3(0, 0, 0)), item(vec3(0, 0, 9));
        Player* p = player.make_player(100);
        EXPECT_TRUE(item.b->collision_distance(*player.b));
        EXPECT_EQ(p->toucher, &item.ent);
        EXPECT_NEAR(item.b->velocity.z, 40.0f / 9, 0.02f);  // away from the player
        // From the player's side as well.
        p->toucher = nullptr;
        EXPECT_TRUE(player.b->collision_distance(*item.b));
        EXPECT_EQ(p->toucher, &item.ent);
    }
    {
        // Two players never push each other; nor does a dead player.
        Body p1(vec3(0, 0, 0)), p2(vec3(5, 0, 0)), item(vec3(0, 5, 0));
        p1.make_player(100);
        p2.make_player(100);
        EXPECT_FALSE(p1.b->collision_distance(*p2.b));
        p2.ent.player->health = -1;
        EXPECT_FALSE(item.b->collision_distance(*p2.b));
        EXPECT_FALSE(p2.b->collision_distance(*item.b));
        expect_vec(p1.b->velocity, vec3(), 0.0f);
        expect_vec(item.b->velocity, vec3(), 0.0f);
    }
    {
        Body a(vec3(0, 0, 0)), far(vec3(40, 0, 0));
        EXPECT_FALSE(a.b->collision_distance(*far.b));
    }
}

TEST(BodyCollision, DistanceAtOnePointStaysFinite) {
    // A weapon dropped where a body already is.
    Body dead(vec3(3, 4, 5)), weapon(vec3(3, 4, 5));
    dead.make_player(0);
    EXPECT_FALSE(weapon.b->collision_distance(*dead.b));
    EXPECT_TRUE(finite(weapon.b->velocity));
    expect_vec(weapon.b->velocity, vec3(), 0.0f);
    // Very close: pushed, but not to an absurd speed.
    weapon.ent.position = vec3(3, 4, 5.05f);
    EXPECT_TRUE(weapon.b->collision_distance(*dead.b));
    EXPECT_TRUE(finite(weapon.b->velocity));
    EXPECT_LE(weapon.b->velocity.magnitude(), 10.1f);
    EXPECT_GT(weapon.b->velocity.z, 0.0f);
}

TEST(BodyCollision, OrientedCubeTestAgainstOtherCorners) {
    // The other body's corner 0 just inside the +y face of this body's unit cube.
    Body a(vec3(0, 0, 0)), o(vec3(0, 0.49f, 0));
    set_box(*o.b, vec3(0, 0, 0), vec3(50, 50, 50));
    a.b->prev_position = vec3(0, -1, 0);
    a.b->velocity = vec3(0, 1, 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(a.b->collision_detect(*o.b));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "body body impact\n");
    expect_vec(a.ent.position, vec3(0, -1, 0), 0.0f);
    EXPECT_LT(a.b->velocity.y, 1.0f);

    // Deep inside (nearest face 0.5 away): reported at once, no response.
    Body c(vec3(0, 0, 0)), d(vec3(0, 0, 0));
    set_box(*d.b, vec3(0, 0, 0), vec3(50, 50, 50));
    c.b->velocity = vec3(0, 1, 0);
    EXPECT_TRUE(c.b->collision_detect(*d.b));
    expect_vec(c.b->velocity, vec3(0, 1, 0), 0.0f);

    // Outside: nothing.
    d.ent.position = vec3(0, 2, 0);
    EXPECT_FALSE(c.b->collision_detect(*d.b));
}

}  // namespace
