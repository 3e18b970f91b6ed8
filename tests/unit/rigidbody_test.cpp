// Rigid bodies: defaults, mass and inertia from the box, the integrator and its flags, the model
// matrix and camera frame, and saving and restoring a step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/entity.h"
#include "engine/frame.h"
#include "physics/rigidbody.h"
#include "support/unit_bodies.h"

namespace {

// Stops at the first NaN or infinity. It matters because a NaN entry would fail later comparisons
// without saying that the matrix itself had broken down.
bool finite(const matrix3& m) {
    for (float f : m.m)
        if (!std::isfinite(f)) return false;
    return true;
}

// Other tests in this file lean on these defaults: gravity is on at the start, so a test that
// wants undisturbed motion clears body_flags first, and a body has mass 10 before any recalc.
TEST(RigidBody, ConstructorDefaults) {
    Body body;
    RigidBody& b = *body.b;
    EXPECT_EQ(b.entity, &body.ent);
    EXPECT_EQ(b.landing_sound, 244);
    EXPECT_EQ(b.body_flags, BODY_GRAVITY | BODY_PURSUE);
    EXPECT_EQ(b.restitution, 0.5f);
    EXPECT_EQ(b.angular_damping, 0.99f);
    EXPECT_EQ(b.linear_damping, 0.99f);
    EXPECT_EQ(b.mass, 10.0f);
    EXPECT_NEAR(b.inv_inertia.m[0], 267.63f, 0.01f);
    EXPECT_EQ(b.inv_inertia.m[0], b.inv_inertia.m[4]);
    EXPECT_EQ(b.inv_inertia.m[0], b.inv_inertia.m[8]);
    EXPECT_EQ(b.inv_inertia.m[1], 0.0f);
    // The world inertia starts at zero and is filled by integrate, so it can't be read before the
    // first step.
    for (float f : b.inv_inertia_world.m) EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(memcmp(&b.prev_orientation, &b.model.orientation, sizeof(matrix3)), 0);
    EXPECT_TRUE(b.wait_for_player);
    EXPECT_EQ(b.path_speed, 8.5f);
    EXPECT_EQ(b.path_wait, 100);
    EXPECT_EQ(b.path_radius, 75.0f);
    // Both pointers aim into the body's own path_points array, at its first two entries.
    EXPECT_EQ(b.path_target, &b.path_points[0]);
    EXPECT_EQ(b.path_next, &b.path_points[1]);
    EXPECT_EQ(b.pid.integral_max, 800.0f);
    EXPECT_EQ(b.pid.kp, 100.0f);
    EXPECT_EQ(b.pid.kd, 250.0f);
    EXPECT_EQ(b.pid.ki, 0.0f);
}

TEST(RigidBody, FirstStepFromRestFallsUnderGravity) {
    Body body;
    body.ent.position = vec3(5, 100, -3);
    body.b->integrate(0.008f);
    // One step adds 13.72 * 0.008 = 0.10976 of downward speed.
    EXPECT_FLOAT_EQ(body.b->velocity.y, -0.10976f);
    // The drop is one and a half times the new speed times the step, scaled by 211.2: 1.5 *
    // 0.10976 * 0.008 * 211.2 = 0.2782. The next line checks the same distance as a plain number.
    EXPECT_NEAR(body.ent.position.y, 100.0f - 1.5f * 13.72f * 0.008f * 0.008f * 211.2f, 1e-4f);
    EXPECT_NEAR(100.0f - body.ent.position.y, 0.2782f, 1e-4f);
    EXPECT_FLOAT_EQ(body.ent.position.x, 5.0f);
    // prev_position keeps the place the step started from, exactly, so the tolerance is zero.
    expect_vec(body.b->prev_position, vec3(5, 100, -3), 0.0f);
}

TEST(RigidBody, AsleepBodyIsLeftAlone) {
    Body body;
    // Velocity, spin and force are all set to something non-zero, so that only the flag can
    // account for the body staying put. The stored velocity must survive as well, not be zeroed.
    body.b->set_flag(BODY_ASLEEP, true);
    body.b->velocity = vec3(1, 2, 3);
    body.b->angular_velocity = vec3(0, 5, 0);
    body.b->force = vec3(100, 100, 100);
    body.ent.position = vec3(7, 8, 9);
    for (int i = 0; i < 100; i++) body.b->integrate(0.008f);
    expect_vec(body.b->velocity, vec3(1, 2, 3), 0.0f);
    expect_vec(body.ent.position, vec3(7, 8, 9), 0.0f);
    // Entries 0, 4 and 8 are the diagonal, so this is the identity matrix the body started with,
    // in spite of the spin.
    for (int i = 0; i < 9; i++) EXPECT_EQ(body.b->model.orientation.m[i], (i % 4 == 0) ? 1.0f : 0.0f);
}

// Gravity acts only when its flag stands without noclip and flight. At 0.10976 a step the limit of
// 10 is reached in step 92, so 200 steps leave plenty of time to run past it if the clamp did not
// hold.
TEST(RigidBody, GravityAndTheVerticalClamp) {
    struct Case {
        const char* name;
        unsigned short flags;
        bool falls;
    } cases[] = {
        {"gravity", BODY_GRAVITY, true},
        {"gravity with noclip", BODY_GRAVITY | BODY_NOCLIP, false},
        {"gravity with flight", BODY_GRAVITY | BODY_FLIGHT, false},
        {"no gravity", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body body;
        body.b->body_flags = c.flags;
        float lowest = 0.0f;
        for (int i = 0; i < 200; i++) {
            body.b->integrate(0.008f);
            // The lowest speed of the run is kept because the final value alone would not reveal a
            // step that overshot the limit and was then pulled back.
            if (body.b->velocity.y < lowest) lowest = body.b->velocity.y;
        }
        if (c.falls) {
            EXPECT_EQ(body.b->velocity.y, -10.0f);  // reached exactly and no further
            EXPECT_EQ(lowest, -10.0f);
        } else {
            EXPECT_EQ(body.b->velocity.y, 0.0f);
        }
    }
    // An upward speed is clamped too.
    Body up;
    // With no flags there is neither gravity nor damping, so the change from 25 to 10 comes from
    // the clamp alone.
    up.b->body_flags = 0;
    up.b->velocity = vec3(0, 25, 0);
    up.b->integrate(0.008f);
    EXPECT_EQ(up.b->velocity.y, 10.0f);
}

// Above 800 a step multiplies the velocity by 0.95 instead of cutting it to the limit: 1000
// becomes 950, then 902.5. The speed is put along x because the vertical part has its own clamp at
// 10, and 799 shows that nothing is lost below the threshold.
TEST(RigidBody, SpeedAbove800IsScaledOncePerStep) {
    Body body;
    body.b->body_flags = 0;
    body.b->velocity = vec3(1000, 0, 0);
    body.b->integrate(0.008f);
    EXPECT_FLOAT_EQ(body.b->velocity.x, 950.0f);
    body.b->integrate(0.008f);
    EXPECT_FLOAT_EQ(body.b->velocity.x, 902.5f);
    body.b->velocity = vec3(799, 0, 0);
    body.b->integrate(0.008f);
    EXPECT_FLOAT_EQ(body.b->velocity.x, 799.0f);
}

// Each row gives the factors left after one step. Noclip damps both motions, flight only the
// linear one, and water only the spin. Ground damping needs the on-ground flag too, and when it
// meets linear damping both apply, giving 0.99 * 0.99 = 0.9801. No row has gravity, and a vertical
// speed of 1 stays clear of the clamp, so the factors are seen alone.
TEST(RigidBody, DampingFlagsAndOrder) {
    const float d = 0.99f;
    struct Case {
        const char* name;
        unsigned short flags;
        float linear, angular;  // factors after one step
    } cases[] = {
        {"none", 0, 1, 1},
        {"damp_linear", BODY_DAMP_LINEAR, d, 1},
        {"noclip", BODY_NOCLIP, d, d},
        {"flight", BODY_FLIGHT, d, 1},
        {"damp_ground off the ground", BODY_DAMP_GROUND, 1, 1},
        {"damp_ground on the ground", BODY_DAMP_GROUND | BODY_ON_GROUND, d, 1},
        {"damp_linear and damp_ground on the ground",
         BODY_DAMP_LINEAR | BODY_DAMP_GROUND | BODY_ON_GROUND, d * d, 1},
        {"damp_angular", BODY_DAMP_ANGULAR, 1, d},
        {"in_water", BODY_IN_WATER, 1, d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body body;
        body.b->body_flags = c.flags;
        body.b->velocity = vec3(2, 1, -3);
        body.b->angular_velocity = vec3(0, 0.5f, 0);
        body.b->integrate(0.008f);
        expect_vec(body.b->velocity, vec3(2, 1, -3) * c.linear);
        expect_vec(body.b->angular_velocity, vec3(0, 0.5f, 0) * c.angular);
        // The position used the velocity before damping.
        EXPECT_NEAR(body.ent.position.x, 2 * 0.008f * 211.2f, 1e-4f);
    }
}

TEST(RigidBody, RotationKeepsTheOrientationOrthonormal) {
    Body body;
    body.b->body_flags = 0;
    body.b->angular_velocity = vec3(0, 2.0f, 0);
    matrix3 before = body.b->model.orientation;
    body.b->integrate(0.008f);
    // The previous orientation must be the one from before the step, byte for byte, which is why a
    // copy is taken first.
    EXPECT_EQ(memcmp(&body.b->prev_orientation, &before, sizeof before), 0);
    for (int i = 0; i < 500; i++) body.b->integrate(0.008f);
    const matrix3& r = body.b->model.orientation;
    // This is an assertion that ends the test, as the checks below mean nothing on a matrix
    // holding NaN.
    ASSERT_TRUE(finite(r));
    EXPECT_GT(fabsf(r.m[2]), 0.05f);  // it did turn about y
    for (int a = 0; a < 3; a++)
        for (int c = 0; c < 3; c++) {
            // Dot product of rows a and c: 1 for a row with itself, 0 for two different rows.
            // Drift over the 501 steps would show up here as stretched or skewed axes.
            float dot = r.m[3 * a] * r.m[3 * c] + r.m[3 * a + 1] * r.m[3 * c + 1] +
                        r.m[3 * a + 2] * r.m[3 * c + 2];
            EXPECT_NEAR(dot, a == c ? 1.0f : 0.0f, 1e-2f);  // approximate roots
        }
    EXPECT_NEAR(r.m[4], 1.0f, 5e-3f);  // the up row stays up
    EXPECT_NEAR(r.m[1], 0.0f, 1e-5f);
    // The world inertia follows: R I R^T with the body inertia.
    matrix3 expect = r * body.b->inv_inertia * r.transpose();
    // Rebuilt from the current orientation, so a world inertia left over from an earlier step
    // would not match.
    for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(body.b->inv_inertia_world.m[i], expect.m[i]);
}

// Mass is the volume over 800: 10 * 50 * 20 = 10000 gives 12.5. Each diagonal entry is the inverse
// of the mass times the squares of the two extents across that axis, so x uses 50 and 20: 1 /
// (12.5 * 2900). The box is set first because recalc reads it.
TEST(RigidBody, RecalcFromTheBox) {
    Body body;
    RigidBody& b = *body.b;
    set_box(b, vec3(0, 0, 0), vec3(10, 50, 20));
    b.recalc();
    EXPECT_FLOAT_EQ(b.mass, 12.5f);
    EXPECT_FLOAT_EQ(b.inv_inertia.m[0], 1.0f / (12.5f * (2500 + 400)));
    EXPECT_FLOAT_EQ(b.inv_inertia.m[4], 1.0f / (12.5f * (400 + 100)));
    EXPECT_FLOAT_EQ(b.inv_inertia.m[8], 1.0f / (12.5f * (100 + 2500)));
    EXPECT_EQ(b.inv_inertia.m[1], 0.0f);
    EXPECT_FLOAT_EQ(b.get_volume(), 10000.0f);
    EXPECT_FLOAT_EQ(b.get_height(), 20.0f);  // along z, not y

    // Flat: zero volume gives mass 10.
    set_box(b, vec3(0, 0, 0), vec3(10, 0, 20));
    // With no height the y extent drops out of the sums: 400 for x, 100 + 400 for y and 100 for z.
    // All three stay above zero, so a flat box can still rotate.
    b.recalc();
    EXPECT_EQ(b.mass, 10.0f);
    EXPECT_FLOAT_EQ(b.inv_inertia.m[0], 1.0f / (10.0f * 400));
    EXPECT_FLOAT_EQ(b.inv_inertia.m[4], 1.0f / (10.0f * 500));
    EXPECT_FLOAT_EQ(b.inv_inertia.m[8], 1.0f / (10.0f * 100));
}

// A box with extent along one axis at most has a zero sum about that axis: (0, 0, 20) gives 400,
// 400 and 0, and the last has no finite inverse. The whole inverse inertia is then zero, not just
// that entry, so torque cannot produce any spin.
TEST(RigidBody, LineBoxDoesNotRotateOrTurnNaN) {
    for (vec3 hi : {vec3(0, 0, 20), vec3(0, 30, 0), vec3(5, 0, 0), vec3(0, 0, 0)}) {
        Body body;
        set_box(*body.b, vec3(0, 0, 0), hi);
        body.b->recalc();
        for (float f : body.b->inv_inertia.m) EXPECT_EQ(f, 0.0f);
        body.b->torque = vec3(1, 2, 3);
        for (int i = 0; i < 10; i++) body.b->integrate(0.008f);
        EXPECT_TRUE(finite(body.b->model.orientation));
        EXPECT_TRUE(finite(body.b->inv_inertia_world));
        expect_vec(body.b->angular_velocity, vec3(), 0.0f);
    }
}

// The translation is the position minus the turned centre, with the crouch added to y. Upright
// that is (10 - 1, 0 - 1, 0 - 1) = (9, -1, -1). After the half turn the centre becomes (-1, 1,
// -1), so x is 10 + 1 = 11, z is 1, and y is -1 - 25 = -26.
TEST(RigidBody, MatrixAndFrameCarryTheCrouch) {
    Body body;
    body.ent.position = vec3(10, 0, 0);
    body.b->model.center = vec3(1, 1, 1);
    float m[16];
    body.b->get_matrix(m);
    const float standing[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, -1, -1, 1};
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(m[i], standing[i]) << i;

    body.b->crouch_height = -25;
    body.b->get_matrix(m);
    EXPECT_FLOAT_EQ(m[13], -26.0f);  // the centre vertex is drawn 25 units lower
    // Turned half about y: rows (-1, 0, 0), (0, 1, 0), (0, 0, -1).
    body.b->model.orientation = matrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    body.b->get_matrix(m);
    EXPECT_FLOAT_EQ(m[0], -1.0f);
    EXPECT_FLOAT_EQ(m[10], -1.0f);
    EXPECT_FLOAT_EQ(m[12], 11.0f);
    EXPECT_FLOAT_EQ(m[13], -26.0f);
    EXPECT_FLOAT_EQ(m[14], 1.0f);

    Frame f;
    f.reset();
    body.b->get_frame(f);
    // The frame sits at the entity's position plus the crouch; unlike the matrix, it does not
    // subtract the model's centre.
    expect_vec(f.pos, vec3(10, -25, 0));
    expect_vec(f.up, vec3(0, 1, 0));
    // A frame's forward is the orientation's third row negated, here (0, 0, -1) turned into (0, 0,
    // 1).
    expect_vec(f.forward, vec3(0, 0, 1));
}

// The engine draws an entity's model with the body's matrix when the model is the body's own
// (so a crouching player is drawn lower), and a model of its own with that model's matrix.
TEST(RigidBody, EntityIsDrawnWithItsBodysCrouch) {
    Body body;
    body.ent.position = vec3(10, 0, 0);
    body.b->model.center = vec3(1, 1, 1);
    body.b->crouch_height = -25;
    float m[16];
    drawn_matrix(body.ent, m);
    EXPECT_FLOAT_EQ(m[12], 9.0f);
    EXPECT_FLOAT_EQ(m[13], -26.0f);

    // This model is on the stack and is destroyed before body, so the entity's pointer has to be
    // put back before the test ends.
    Model own(&body.ent);
    own.center = vec3(1, 1, 1);
    body.ent.model = &own;
    drawn_matrix(body.ent, m);
    EXPECT_FLOAT_EQ(m[12], 9.0f);
    EXPECT_FLOAT_EQ(m[13], -1.0f);
    body.ent.model = &body.b->model;  // the entity deletes a model of its own
}

TEST(RigidBody, FrameToEntityFacesLikeTheCamera) {
    Body body;
    body.ent.position = vec3(1, 2, 3);
    body.b->crouch_height = -25;
    // Cleared beforehand so the check below proves that frame2ent switches gravity back on.
    body.b->set_flag(BODY_GRAVITY, false);
    Frame f;
    f.reset();
    f.forward = vec3(1, 0, 0);  // looking along -x
    input_t in;
    memset(&in, 0, sizeof in);
    body.b->frame2ent(&f);
    EXPECT_TRUE(body.b->flag(BODY_GRAVITY));
    // frame2ent also writes to the frame: it moves it to the entity with the crouch added, 2 - 25
    // = -23.
    expect_vec(f.pos, vec3(1, -23, 3));
    // A reference, so the checks after frame2ent_yaw read the new orientation through it.
    const matrix3& r = body.b->model.orientation;
    expect_vec(vec3(r.m[0], r.m[1], r.m[2]), vec3(0, 0, 1), 3e-3f);  // forward x up
    expect_vec(vec3(r.m[3], r.m[4], r.m[5]), vec3(0, 1, 0), 0.0f);
    expect_vec(vec3(r.m[6], r.m[7], r.m[8]), vec3(-1, 0, 0), 0.0f);

    // Yaw only: a pitched frame gives a level body placed without the crouch.
    f.forward = vec3(0.6f, 0.8f, 0);
    f.up = vec3(-0.8f, 0.6f, 0);
    // Only the heading is kept: (0.6, 0.8, 0) without its height is (0.6, 0, 0), which normalizes
    // to (1, 0, 0) and is negated into the third row.
    body.b->frame2ent_yaw(&f);
    expect_vec(f.pos, vec3(1, 2, 3));
    expect_vec(vec3(r.m[3], r.m[4], r.m[5]), vec3(0, 1, 0), 3e-3f);
    expect_vec(vec3(r.m[6], r.m[7], r.m[8]), vec3(-1, 0, 0), 3e-3f);
}

// Here the third row points at the target, without the sign change frame2ent makes. (3, 4, 0) has
// length 5, giving (0.6, 0.8, 0). The yaw form drops the height first, so (3, 0, 0) gives (1, 0,
// 0) and the up row stays vertical.
TEST(RigidBody, LookAtTurnsTheModelTowardThePoint) {
    Body body;
    body.ent.position = vec3(0, 0, 0);
    vec3 point(3, 4, 0);
    body.b->lookat(point);
    const matrix3& r = body.b->model.orientation;
    expect_vec(vec3(r.m[6], r.m[7], r.m[8]), vec3(0.6f, 0.8f, 0), 3e-3f);
    expect_vec(vec3(r.m[0], r.m[1], r.m[2]), vec3(0, 0, -1), 3e-3f);
    body.b->lookat_yaw(point);
    expect_vec(vec3(r.m[6], r.m[7], r.m[8]), vec3(1, 0, 0), 3e-3f);
    expect_vec(vec3(r.m[3], r.m[4], r.m[5]), vec3(0, 1, 0), 3e-3f);
}

TEST(RigidBody, SaveThenLoadRestoresTheStepBitForBit) {
    Body body;
    RigidBody& b = *body.b;
    set_box(b, vec3(-5, -5, -5), vec3(5, 20, 5));
    b.recalc();
    body.ent.position = vec3(10, 20, 30);
    b.velocity = vec3(0.3f, 1.7f, -2.2f);
    b.angular_velocity = vec3(0.2f, 1.1f, -0.4f);
    b.torque = vec3(0.1f, 0, 0.3f);
    b.integrate(0.008f);  // a non-trivial orientation and world inertia

    cfg_t saved;
    b.save_config(saved);
    unsigned char before[sizeof(cfg_t)];
    // The bytes are copied aside so that the final comparison rests on the state as first saved.
    memcpy(before, &saved, sizeof saved);
    // Steps of another length carry the body well away from the saved state before it is restored.
    for (int i = 0; i < 5; i++) b.integrate(0.004f);
    b.load_config(saved);
    cfg_t again;
    b.save_config(again);
    EXPECT_EQ(memcmp(before, &again, sizeof again), 0);
    // The position belongs to the entity and not to the body, so it is checked there directly:
    // load_config has to write it back through the entity.
    EXPECT_EQ(memcmp(&body.ent.position, &saved.position, sizeof(vec3)), 0);
    EXPECT_EQ(memcmp(&b.model.orientation, &saved.orientation, sizeof(matrix3)), 0);
}

// Each run builds a fresh body and records the position after each of 250 steps. The two paths are
// compared bit for bit, so any state leaking from one body to the next, or any uninitialized value
// used in a step, can show up as a difference.
TEST(RigidBody, SameInputsGiveTheSamePath) {
    auto run = [](vec3* out) {
        Body body;
        set_box(*body.b, vec3(-10, -10, -10), vec3(10, 30, 10));
        body.b->recalc();
        body.b->body_flags |= BODY_DAMP_ANGULAR;
        body.b->velocity = vec3(1.5f, 4, -0.5f);
        body.b->torque = vec3(0.3f, -0.2f, 0.1f);
        for (int i = 0; i < 250; i++) {
            body.b->integrate(0.008f);
            out[i] = body.ent.position;
        }
    };
    static vec3 a[250], b[250];
    run(a);
    run(b);
    EXPECT_EQ(memcmp(a, b, sizeof a), 0);
}

}  // namespace
