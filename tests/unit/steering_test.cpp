// Steering forces, the PID controllers and the two path followers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/entity.h"
#include "physics/rigidbody.h"
#include "support/unit_bodies.h"

namespace {

// The unit vectors of the approximate roots are short by up to 0.2 %.
const float unit_tol = 0.02f;

TEST(Steering, SeekAndFleeAskForSpeed8) {
    Body body(vec3(10, 0, 0));
    RigidBody& b = *body.b;
    b.velocity = vec3(1, 2, 3);
    b.seek(vec3(10, 0, 100));
    expect_vec(b.force, vec3(-1, -2, 5), unit_tol);
    b.force = vec3();
    b.flee(vec3(10, 0, 100));
    expect_vec(b.force, vec3(-1, -2, -11), unit_tol);
    // Toward its own position there is no direction: only the velocity is taken off.
    b.force = vec3();
    b.seek(vec3(10, 0, 0));
    expect_vec(b.force, vec3(-1, -2, -3), 0.0f);
}

TEST(Steering, ArriveSlowsDownAndFacesTheWay) {
    struct Case {
        float distance, speed;
    } cases[] = {{100, 8}, {40, 8}, {20, 4}, {5, 1}};
    for (const Case& c : cases) {
        Body body;
        body.b->arrive(vec3(c.distance, 0, 0));
        expect_vec(body.b->force, vec3(c.speed, 0, 0), unit_tol);
        // Row 2 points the way it goes, row 0 across it.
        EXPECT_NEAR(body.b->model.orientation.m[6], c.speed, unit_tol);
        EXPECT_NEAR(body.b->model.orientation.m[2], -1.0f, unit_tol);
    }
    // Already there: no force but the braking, no turn, nothing non-finite.
    Body here(vec3(3, 4, 5));
    here.b->velocity = vec3(0, 0, 2);
    matrix3 before = here.b->model.orientation;
    here.b->arrive(vec3(3, 4, 5));
    expect_vec(here.b->force, vec3(0, 0, -2), 0.0f);
    for (int i = 0; i < 9; i++) EXPECT_EQ(here.b->model.orientation.m[i], before.m[i]);
}

TEST(Steering, PursueLeadsTheTargetAndEvadeRunsFromThatPoint) {
    Body hunter;
    Body prey(vec3(0, 0, 160));
    prey.b->velocity = vec3(10, 0, 0);
    hunter.b->pursue();  // no target yet: nothing
    expect_vec(hunter.b->force, vec3(), 0.0f);
    hunter.b->set_target(prey.ent);
    EXPECT_EQ(hunter.b->steer_target, &prey.ent);
    hunter.b->pursue();
    // 160 units away: aims 10 x 160 x 0.0625 = 100 units ahead of the prey.
    vec3 aim = vec3(100, 0, 160);
    aim.normalize();
    expect_vec(hunter.b->force, aim * 8.0f, unit_tol);
    hunter.b->force = vec3();
    hunter.b->evade();
    expect_vec(hunter.b->force, aim * -8.0f, unit_tol);
}

TEST(Steering, WanderAccumulatesItsPointAhead) {
    Body body(vec3(0, 0, 0));
    RigidBody& b = *body.b;
    b.wander(30, 50, 0);  // no jitter: the point starts at the owner's forward offset
    expect_vec(b.wander_point, vec3(50, 0, 0), 0.0f);
    expect_vec(b.force, vec3(8, 0, 0), unit_tol);
    b.wander(30, 50, 0);  // the point is brought to the radius, then pushed ahead again
    expect_vec(b.wander_point, vec3(80, 0, 0), 0.2f);
    // Jitter only ever adds.
    Body j;
    srand(7);
    for (int i = 0; i < 50; i++) j.b->wander(1, 0, 0.5f);
    EXPECT_GT(j.b->wander_point.x, 0.0f);
    EXPECT_GT(j.b->wander_point.y, 0.0f);
    EXPECT_GT(j.b->wander_point.z, 0.0f);
    EXPECT_NEAR(j.b->wander_point.magnitude(), 1.0f, 0.01f);
}

TEST(Steering, UpdatePidTermsAndLimits) {
    pid_state_t s;
    init_pid(&s);
    EXPECT_EQ(s.kp, 100.0f);
    EXPECT_EQ(s.kd, 250.0f);
    EXPECT_EQ(s.ki, 0.0f);
    EXPECT_EQ(s.integral_max, 800.0f);
    vec3 force;
    // First call: the derivative term takes the position against (0, 0, 0).
    update_pid(&s, vec3(2, 0, 0), vec3(1, 0, 0), force);
    expect_vec(force, vec3(100 - 250, 0, 0), 1e-3f);
    expect_vec(s.prev_position, vec3(1, 0, 0), 0.0f);
    // Far away: P and D are each limited to 1000; with ki 0 the integral adds nothing but is
    // still kept, at most 800 long.
    force = vec3();
    update_pid(&s, vec3(0, 0, 5000), vec3(1, 0, 0), force);
    expect_vec(force, vec3(0, 0, 1000), 1.0f);
    EXPECT_NEAR(s.integral.magnitude(), 800.0f, 1.0f);
    force = vec3();
    s.ki = 1.0f;
    update_pid(&s, vec3(0, 0, 5000), vec3(1, 0, 0), force);
    EXPECT_NEAR(force.z, 1800.0f, 2.0f);
}

TEST(Steering, PidControllerRemembersItsLastCall) {
    pid_memory = pid_memory_t();
    vec3 out(1, 0, 0);
    // The first call of the process takes its own error as the previous one.
    pid_controller(vec3(10, 0, 0), 0.5f, vec3(), out, 1.0f);
    EXPECT_NEAR(out.x, (10 * 5 + 0 - 1 / 0.5f) / 50, 1e-5f);
    EXPECT_TRUE(pid_memory.start);
    float first = out.x;
    vec3 out2(0, 0, 0);
    pid_controller(vec3(12, 0, 0), 0.5f, vec3(), out2, 1.0f);
    EXPECT_NEAR(out2.x, (12 * 5 + 2 / 0.5f - (0 - first) / 0.5f) / 50, 1e-5f);
}

// Integrates a body under its path following for up to `ticks` and records the point it takes
// as its target at the start and at every advance (an advance to the same point included).
std::vector<int> follow(RigidBody& b, vec3* path, int count, int ticks, int wait) {
    std::vector<int> targets{(int)(b.path_target - path)};
    for (int t = 0; t < ticks; t++) {
        int counter = b.path_counter;
        b.pid_follow_path(path, count, 8.5f, 75.0f, wait);
        b.integrate(0.008f);
        b.force = vec3();
        if (b.path_counter < counter) targets.push_back((int)(b.path_target - path));
    }
    return targets;
}

TEST(Steering, PathFollowingLoopsThroughThreePointsInOrder) {
    Body body(vec3(0, 100, 0));
    RigidBody& b = *body.b;
    b.set_flag(BODY_GRAVITY, false);
    b.path_points[0] = vec3(0, 100, 0);
    b.path_points[1] = vec3(400, 100, 0);
    b.path_points[2] = vec3(400, 100, 400);
    b.path_count = 3;
    b.path_loop = 1;
    std::vector<int> targets = follow(b, b.path_points, b.path_count, 2500, 10);
    ASSERT_GE(targets.size(), 6u);
    for (size_t i = 0; i < targets.size(); i++) EXPECT_EQ(targets[i], (int)(i % 3)) << "target " << i;
    EXPECT_EQ(b.path_next, &b.path_points[(b.path_index + 1) % 3]);
}

TEST(Steering, OneWayPathStaysAtItsLastPoint) {
    Body body(vec3(0, 100, 0));
    RigidBody& b = *body.b;
    b.set_flag(BODY_GRAVITY, false);
    b.path_points[0] = vec3(0, 100, 0);
    b.path_points[1] = vec3(300, 100, 0);
    b.path_points[2] = vec3(300, 100, 300);
    b.path_count = 3;
    std::vector<int> targets = follow(b, b.path_points, b.path_count, 2500, 10);
    ASSERT_GE(targets.size(), 5u);
    EXPECT_EQ(std::vector<int>(targets.begin(), targets.begin() + 3), (std::vector<int>{0, 1, 2}));
    for (size_t i = 3; i < targets.size(); i++) EXPECT_EQ(targets[i], 2);  // waiting there again and again
    EXPECT_EQ(b.path_index, 2);
    EXPECT_LT((body.ent.position - b.path_points[2]).magnitude(), 75.0f);
}

TEST(Steering, EmptyAndSinglePointPaths) {
    // No points (a train whose target matched nothing): the body stays as it is.
    Body idle(vec3(500, 50, 500));
    RigidBody& b = *idle.b;
    b.velocity = vec3(1, 0, 0);
    vec3* target = b.path_target;
    for (int i = 0; i < 10; i++) b.pid_follow_path(b.path_points, 0, 8.5f, 75, 10);
    b.pid_follow_path(nullptr, 3, 8.5f, 75, 10);
    expect_vec(b.force, vec3(), 0.0f);
    expect_vec(b.velocity, vec3(1, 0, 0), 0.0f);
    EXPECT_EQ(b.path_target, target);
    EXPECT_EQ(b.path_index, 0);

    // One point: it is reached and kept, never the unset second slot at the origin.
    Body one(vec3(300, 0, 0));
    RigidBody& o = *one.b;
    o.set_flag(BODY_GRAVITY, false);
    o.path_points[0] = vec3(500, 0, 0);
    o.path_count = 1;
    o.path_loop = 1;
    std::vector<int> targets = follow(o, o.path_points, 1, 1500, 5);
    ASSERT_GE(targets.size(), 3u);
    for (int t : targets) EXPECT_EQ(t, 0);
    EXPECT_LT((one.ent.position - o.path_points[0]).magnitude(), 75.0f);
}

TEST(Steering, TrainFollowWaitsAtItsTarget) {
    Body body(vec3(0, 0, 0));
    RigidBody& b = *body.b;
    b.path_points[0] = vec3(10, 0, 0);  // within the radius
    b.velocity = vec3(3, 0, 0);
    for (int call = 0; call < 4; call++) EXPECT_EQ(b.train_follow_path(8.5f, 75, 4), -1);
    expect_vec(b.velocity, vec3(), 0.0f);
    EXPECT_EQ(b.train_follow_path(8.5f, 75, 4), 0);
    EXPECT_EQ(b.path_counter, 0);
    EXPECT_EQ(b.path_target, &b.path_points[0]);  // the caller advances it

    // Away from it, the controller (dt 0.16, gain 0) only brakes: out = -(v - old thrust) / 8.
    pid_memory = pid_memory_t();
    b.path_points[0] = vec3(1000, 0, 0);
    b.velocity = vec3(4, 0, -8);
    EXPECT_EQ(b.train_follow_path(8.5f, 75, 4), -1);
    expect_vec(b.velocity, vec3(-0.5f, 0, 1), 1e-5f);
}

}  // namespace
