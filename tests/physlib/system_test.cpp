// The physics system step: its table, and stability of stacks, cloth and a box of spheres.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "physlib/cloth.h"
#include "physlib/system.h"
#include "random_shapes.h"

namespace {

std::unique_ptr<RigidbodyVolume> sphere_body(const vec3& at, float radius = 1, float mass = 1) {
    std::unique_ptr<RigidbodyVolume> b(new RigidbodyVolume(RIGIDBODY_SPHERE));
    b->position = at;
    b->sphere.radius = radius;
    b->mass = mass;
    b->SynchCollisionVolumes();
    return b;
}

std::unique_ptr<RigidbodyVolume> box_body(const vec3& at, const vec3& half, float mass) {
    std::unique_ptr<RigidbodyVolume> b(new RigidbodyVolume(RIGIDBODY_BOX));
    b->position = at;
    b->box.size = half;
    b->mass = mass;
    b->SynchCollisionVolumes();
    return b;
}

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(PhyslibSystem, EmptyStepAndPairOrder) {
    PhysicsSystem sys;
    sys.Update(0.1f);
    EXPECT_TRUE(sys.results.empty());
    auto a = sphere_body(vec3(0, 0, 0)), b = sphere_body(vec3(1, 0, 0)), c = sphere_body(vec3(0, 1, 0));
    for (auto* p : {a.get(), b.get(), c.get()}) sys.AddRigidbody(p);
    sys.Update(0.01f);
    ASSERT_EQ(sys.results.size(), 3u);
    EXPECT_EQ(sys.colliders1[0], a.get());
    EXPECT_EQ(sys.colliders2[0], b.get());
    EXPECT_EQ(sys.colliders1[1], a.get());
    EXPECT_EQ(sys.colliders2[1], c.get());
    EXPECT_EQ(sys.colliders1[2], b.get());
    EXPECT_EQ(sys.colliders2[2], c.get());
}

TEST(PhyslibSystem, OverlappingSpheresSeparateByTheCorrection) {
    PhysicsSystem sys;
    auto a = sphere_body(vec3(0, 0, 0)), b = sphere_body(vec3(1.8f, 0, 0));
    sys.AddRigidbody(a.get());
    sys.AddRigidbody(b.get());
    const float dt = 0.01f;
    sys.Update(dt);
    ASSERT_EQ(sys.results.size(), 1u);
    EXPECT_NEAR(sys.results[0].depth, 0.1f, 1e-5f);
    // (0.1 - 0.01) / 2 * 0.45 apart each, after one step of gravity.
    EXPECT_NEAR(a->position.x, -0.02025f, 1e-5f);
    EXPECT_NEAR(b->position.x, 1.8f + 0.02025f, 1e-5f);
    float fall = -9.8f * dt * 0.98f * dt;
    EXPECT_NEAR(a->position.y, fall, 1e-6f);

    // Immovable pairs are paired but left alone; shallow overlaps are left in place.
    PhysicsSystem still;
    auto c = sphere_body(vec3(0, 0, 0), 1, 0), d = sphere_body(vec3(1.5f, 0, 0), 1, 0);
    still.AddRigidbody(c.get());
    still.AddRigidbody(d.get());
    still.Update(dt);
    EXPECT_EQ(still.results.size(), 1u);
    expect_vec(c->position, vec3(0, 0, 0), 0);
    expect_vec(d->position, vec3(1.5f, 0, 0), 0);
    PhysicsSystem shallow;
    auto e = sphere_body(vec3(0, 0, 0)), f = sphere_body(vec3(1.99f, 0, 0));
    shallow.AddRigidbody(e.get());
    shallow.AddRigidbody(f.get());
    shallow.Update(dt);
    EXPECT_NEAR(e->position.x, 0, 1e-6f);
}

TEST(PhyslibSystem, ParticlesAreSteppedButNeverReadAsVolumes) {
    PhysicsSystem sys;
    Particle p;
    p.position = vec3(0, 0.5f, 0);
    auto s = sphere_body(vec3(0, 0.5f, 0));
    sys.AddRigidbody(&p);
    sys.AddRigidbody(s.get());
    sys.AddConstraint(make_obb(vec3(0, -1, 0), vec3(5, 1, 5), identity3()));
    for (int i = 0; i < 200; i++) sys.Update(0.01f);
    EXPECT_TRUE(sys.results.empty());
    EXPECT_GT(p.position.y, -0.01f);  // it bounced off the constraint box
    EXPECT_LT(s->position.y, -1);     // a volume ignores constraints
}

// Five boxes on a static one, 1,000 steps at 60 a second: they stay stacked, level and still.
// (Each resting contact keeps a few hundredths of overlap, where the position correction
// balances the step's gravity.)
TEST(PhyslibSystem, StackOfFiveBoxesStaysAtRest) {
    PhysicsSystem sys;
    std::vector<std::unique_ptr<RigidbodyVolume>> boxes;
    boxes.push_back(box_body(vec3(0, -0.5f, 0), vec3(5, 0.5f, 5), 0));
    for (int i = 0; i < 5; i++) boxes.push_back(box_body(vec3(0, 0.5f + i * 1.0f, 0), vec3(0.5f, 0.5f, 0.5f), 1));
    for (auto& b : boxes) sys.AddRigidbody(b.get());
    std::vector<vec3> earlier;
    for (int step = 0; step < 1000; step++) {
        sys.Update(1.0f / 60);
        if (step == 899)
            for (auto& b : boxes) earlier.push_back(b->position);
    }
    for (int i = 1; i <= 5; i++) {
        const RigidbodyVolume& b = *boxes[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(finite(b.position) && finite(b.velocity) && finite(b.orientation));
        EXPECT_NEAR(b.position.x, 0, 0.01f);
        EXPECT_NEAR(b.position.z, 0, 0.01f);
        EXPECT_NEAR(b.position.y, 0.5f + (i - 1), 0.15f * i);
        EXPECT_GT(b.position.y - boxes[i - 1]->position.y, 0.8f);  // still on the one below
        EXPECT_LT(b.orientation.magnitude(), 0.01f);
        EXPECT_LT(b.angVel.magnitude(), 0.01f);
        EXPECT_LT(exact_length(b.position - earlier[i]), 0.005f);  // still over the last 100 steps
    }
}

// Boxes dropped turned onto a floor land on it, come to rest on it and stay finite: edges and
// corners meet the floor first, with contacts close together.
TEST(PhyslibSystem, TurnedBoxesSettleOnAFloor) {
    PhysicsSystem sys;
    std::vector<std::unique_ptr<RigidbodyVolume>> bodies;
    bodies.push_back(box_body(vec3(0, -0.5f, 0), vec3(20, 0.5f, 20), 0));
    Rng rng(1280);
    for (int i = 0; i < 12; i++) {
        bodies.push_back(box_body(vec3(-9 + i * 1.6f, rng.uniform(1, 3), rng.uniform(-2, 2)), rng.point(0.2f, 0.7f), 1));
        bodies.back()->orientation = rng.point(-1, 1);
        bodies.back()->velocity = rng.point(-1, 1);
        bodies.back()->SynchCollisionVolumes();
    }
    for (auto& b : bodies) sys.AddRigidbody(b.get());
    float fastest = 0;
    for (int step = 0; step < 1000; step++) {
        sys.Update(1.0f / 60);
        if (step > 900)
            for (size_t i = 1; i < bodies.size(); i++) fastest = std::fmax(fastest, bodies[i]->angVel.magnitude());
    }
    for (size_t i = 1; i < bodies.size(); i++) {
        const RigidbodyVolume& b = *bodies[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(finite(b.position) && finite(b.velocity) && finite(b.angVel));
        EXPECT_GT(b.position.y, 0.1f);  // on the floor, not through it
        EXPECT_LT(b.position.y, 1.5f);  // and not thrown off
    }
    EXPECT_LT(fastest, 0.5f);
}

// Fifty spheres in a closed box of immovable walls: the total energy never grows.
TEST(PhyslibSystem, EnergyDoesNotGrowInAClosedBox) {
    PhysicsSystem sys;
    std::vector<std::unique_ptr<RigidbodyVolume>> walls, balls;
    const float h = 4;  // inner half size
    walls.push_back(box_body(vec3(0, -h - 0.5f, 0), vec3(h + 1, 0.5f, h + 1), 0));
    walls.push_back(box_body(vec3(0, h + 0.5f, 0), vec3(h + 1, 0.5f, h + 1), 0));
    walls.push_back(box_body(vec3(-h - 0.5f, 0, 0), vec3(0.5f, h + 1, h + 1), 0));
    walls.push_back(box_body(vec3(h + 0.5f, 0, 0), vec3(0.5f, h + 1, h + 1), 0));
    walls.push_back(box_body(vec3(0, 0, -h - 0.5f), vec3(h + 1, h + 1, 0.5f), 0));
    walls.push_back(box_body(vec3(0, 0, h + 0.5f), vec3(h + 1, h + 1, 0.5f), 0));
    Rng rng(128);
    for (int i = 0; i < 50; i++) {
        // On a grid, so that they start apart.
        vec3 at(-3 + (i % 5) * 1.5f, -3 + ((i / 5) % 5) * 1.5f, -1.5f + (i / 25) * 3.0f);
        balls.push_back(sphere_body(at, 0.5f));
        balls.back()->velocity = rng.point(-3, 3);
        balls.back()->restitution = 0.9f;
        balls.back()->friction = 0.2f;
    }
    for (auto& w : walls) sys.AddRigidbody(w.get());
    for (auto& b : balls) sys.AddRigidbody(b.get());
    auto energy = [&] {
        float e = 0;
        for (auto& b : balls) e += 0.5f * b->mass * (b->velocity * b->velocity) + b->mass * 9.8f * (b->position.y + h);
        return e;
    };
    float start = energy(), highest = start;
    for (int step = 0; step < 1000; step++) {
        sys.Update(1.0f / 60);
        highest = std::fmax(highest, energy());
    }
    for (auto& b : balls) {
        ASSERT_TRUE(finite(b->position));
        EXPECT_LT(std::fabs(b->position.x), h + 0.5f);
        EXPECT_LT(std::fabs(b->position.y), h + 0.5f);
        EXPECT_LT(std::fabs(b->position.z), h + 0.5f);
    }
    EXPECT_LE(highest, start * 1.01f);
    EXPECT_LT(energy(), start);
}

TEST(PhyslibSystem, RenderRunsEveryBodysOwn) {
    PhysicsSystem sys;
    auto s = sphere_body(vec3(1, 2, 3));
    s->sphere.position = vec3();
    sys.AddRigidbody(s.get());
    sys.Render();  // a volume only synchronises its volumes
    expect_vec(s->sphere.position, vec3(1, 2, 3), 0);
}

}  // namespace
