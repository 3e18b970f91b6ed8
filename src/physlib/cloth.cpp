// Particles, springs, cloth and distance joints.
#include "physlib/cloth.h"

#include <cmath>

#include "physlib/draw.h"
#include "physlib/raycast.h"

namespace {

vec3 normalized(vec3 v) { return v.normalize(); }

}  // namespace

// The mass cancels in Update, so movable particles all fall at 9.8, while an immovable one gets no
// acceleration. Extra forces must be added after this call, which overwrites them.
void Particle::ApplyForces() { forces = vec3(0, -9.8f * mass, 0); }

void Particle::Update(float dt) {
    // SolveConstraints tests the segment from here to the new position, so it belongs after
    // Update.
    oldPosition = position;
    vec3 acceleration = forces * InvMass();
    vec3 old_velocity = velocity;
    // friction applies once a call whatever dt is, so the step rate changes the damping. The
    // position then moves by the mean of the old and new velocity: from rest with dt 0.1, gravity
    // gives -0.98 and a move of -0.049.
    velocity = velocity * friction + acceleration * dt;
    position += (old_velocity + velocity) * (0.5f * dt);
}

void Particle::SolveConstraints(const std::vector<obb_t>& constraints) {
    for (const obb_t& box : constraints) {
        // The segment test limits hits to boxes crossed in this step; the ray below then supplies
        // the point and normal.
        if (!Linetest(box, line3_t{oldPosition, position})) continue;
        raycast_result_t result;
        if (!Raycast(box, ray_t{oldPosition, normalized(velocity)}, &result)) continue;
        vec3 n = exact_unit(result.normal);
        // Set slightly off the face so that the next segment does not start on it.
        position = result.point + n * 0.002f;
        // Only the part along the normal is reversed and scaled: velocity (3, -4, 0) on a floor
        // with bounce 0.7 leaves as (3, 2.8, 0).
        vec3 vn = n * (n * velocity);
        vec3 vt = velocity - vn;
        // Shortens the tested segment to nothing, so a second call in the same step, as from a
        // joint, does not replay this crossing.
        oldPosition = position;
        velocity = vt - vn * bounce;
        return;  // one box a call
    }
}

void Spring::SetConstants(float k_, float b_) {
    k = k_;
    b = b_;
}

// The time step is ignored: the impulse is the same for each call, however long the step. Both
// ends must be set.
void Spring::ApplyForce(float) {
    vec3 rel_pos = p2->position - p1->position;
    vec3 rel_vel = p2->velocity - p1->velocity;
    float x = rel_pos.magnitude() - restingLength;
    float v = rel_vel.magnitude();
    // With k = -1, b = 0 and a stretch of 0.5, f is +0.5, which drives p1 towards p2 and p2 back
    // towards p1.
    float f = -k * x - b * v;
    vec3 impulse = normalized(rel_pos) * f;
    p1->AddImpulse(impulse * p1->InvMass());
    p2->AddImpulse(impulse * -1 * p2->InvMass());
}

void Cloth::Initialize(unsigned gridSize, float distance, const vec3& position) {
    clothSize = (float)gridSize;
    // The springs point into vertices, which assign may reallocate, so the old ones go first.
    // Resizing vertices later would leave the new ones dangling too.
    structural.clear();
    shear.clear();
    bend.clear();
    vertices.assign((size_t)gridSize * gridSize, Particle());
    int n = (int)gridSize;
    // Half the grid's span in cells: three particles a side give offsets -1, 0 and 1 times
    // distance.
    float hs = (float)(n - 1) * 0.5f;
    for (int x = 0; x < n; x++)
        for (int z = 0; z < n; z++) {
            Particle& p = vertices[(size_t)(z * n + x)];
            // The offset is a position, not scaled with the spacing.
            p.position = vec3(position.x + ((float)x - hs) * distance, position.y, position.z + ((float)z - hs) * distance);
            p.oldPosition = p.position;
            p.mass = 1;
            p.friction = 0.9f;
            p.bounce = 0;
        }
    auto at = [&](int x, int z) { return &vertices[(size_t)(z * n + x)]; };
    auto add = [&](std::vector<Spring>& set, Particle* a, Particle* b) {
        Spring s;
        s.p1 = a;
        s.p2 = b;
        s.k = -1;
        s.b = 0;
        // Taken from the placed particles, so the cloth starts at rest: spacing 0.5 gives 0.5 for
        // structural, 0.707 for shear and 1 for bend springs.
        s.restingLength = (b->position - a->position).magnitude();
        set.push_back(s);
    };
    // Written with signed bounds, so that small grids run no loop past their edge.
    for (int x = 0; x < n; x++)
        for (int z = 0; z < n - 1; z++) add(structural, at(x, z), at(x, z + 1));
    for (int x = 1; x < n; x++)
        for (int z = 0; z < n; z++) add(structural, at(x - 1, z), at(x, z));
    for (int x = 0; x < n - 1; x++)
        for (int z = 0; z < n - 1; z++) add(shear, at(x, z), at(x + 1, z + 1));
    for (int x = 0; x < n - 1; x++)
        for (int z = 0; z < n - 1; z++) add(shear, at(x + 1, z), at(x, z + 1));
    // Bend springs skip one particle, so folding the cloth at the middle one shortens them and is
    // resisted.
    for (int x = 0; x < n; x++)
        for (int z = 0; z < n - 2; z++) add(bend, at(x, z), at(x, z + 2));
    for (int x = 2; x < n; x++)
        for (int z = 0; z < n; z++) add(bend, at(x - 2, z), at(x, z));
}

void Cloth::ApplyForces() {
    for (Particle& p : vertices) p.ApplyForces();
}

// Changes velocities directly, so it must run before Update to affect this step's movement. With
// damping set, later springs see velocities already changed by earlier ones.
void Cloth::ApplySpringForces(float dt) {
    for (Spring& s : structural) s.ApplyForce(dt);
    for (Spring& s : shear) s.ApplyForce(dt);
    for (Spring& s : bend) s.ApplyForce(dt);
}

void Cloth::Update(float dt) {
    for (Particle& p : vertices) p.Update(dt);
}

void Cloth::SolveConstraints(const std::vector<obb_t>& constraints) {
    for (Particle& p : vertices) p.SolveConstraints(constraints);
}

void Cloth::Render() {
    int n = (int)clothSize;
    auto at = [&](int x, int z) { return vertices[(size_t)(z * n + x)].position; };
    for (int x = 0; x < n - 1; x++)
        for (int z = 0; z < n - 1; z++) {
            // Both triangles share the diagonal from (x, z) to (x + 1, z + 1).
            vec3 cell[6] = {at(x, z), at(x + 1, z + 1), at(x, z + 1), at(x, z), at(x + 1, z), at(x + 1, z + 1)};
            physlib_draw_triangles(cell, 6);
        }
}

void DistanceJoint::Initialize(Particle* a, Particle* b, float len) {
    p1 = a;
    p2 = b;
    length = len;
}

void DistanceJoint::SolveConstraints(const std::vector<obb_t>& constraints) {
    vec3 delta = p2->position - p1->position;
    float distance = delta.magnitude();
    if (distance > 0) {
        // The fraction of delta to take away, negative when the ends are too close. At length 1
        // and distance 1.5 it is 1/3, so equal masses move 0.25 each. Velocities are not touched.
        float correction = (distance - length) / distance;
        // Shared by inverse mass: half each for equal ends, none for an immovable one.
        float w1 = p1->InvMass(), w2 = p2->InvMass(), sum = w1 + w2;
        if (sum > 0) {
            p1->position += delta * (correction * w1 / sum);
            p2->position -= delta * (correction * w2 / sum);
        }
    }
    // Boxes come last, so leaving a box wins over the exact length, which may be slightly off
    // afterwards.
    p1->SolveConstraints(constraints);
    p2->SolveConstraints(constraints);
}

void DistanceJoint::Render() {
    vec3 ends[2] = {p1->position, p2->position};
    physlib_draw_lines(ends, 2);
}
