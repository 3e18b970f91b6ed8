// The mass-point side of the physics library: particles that bounce off boxes, damped springs
// between them, a square cloth of particles and springs, and rigid distance joints.
#pragma once

#include <vector>

#include "physlib/rigidbody.h"
#include "physlib/shapes.h"

class Particle : public CRigidbody {
public:
    float mass = 1;  // 0 or less: immovable, as for the volumes
    vec3 forces;
    vec3 velocity;
    vec3 position;
    vec3 oldPosition;  // before the last Update
    float friction = 0.95f;  // velocity factor each step
    float bounce = 0.7f;     // restitution against constraint boxes

    Particle() { type = RIGIDBODY_PARTICLE; }

    float InvMass() const { return mass > 0 ? 1 / mass : 0; }
    void ApplyForces() override;  // gravity, replacing the force
    void AddImpulse(const vec3& v) { velocity += v; }
    void Update(float dt) override;
    // Moves the particle back out of the first box its last step crossed, and reflects it.
    void SolveConstraints(const std::vector<obb_t>& constraints) override;
};

struct Spring {
    Particle* p1 = nullptr;  // not owned
    Particle* p2 = nullptr;
    float k = 0;  // negative: a stretched spring pulls its ends together
    float b = 0;  // damping, by the magnitude of the relative velocity
    float restingLength = 0;

    void SetConstants(float k, float b);
    // Velocity impulses on both ends (immovable ends take none).
    void ApplyForce(float dt);
};

// A square grid of particles, row by row (particle (x, z) is z * n + x), joined by structural,
// shear and bend springs that point into its own particles: not copyable.
class Cloth {
public:
    std::vector<Particle> vertices;
    std::vector<Spring> structural, shear, bend;
    float clothSize = 0;

    Cloth() = default;
    Cloth(const Cloth&) = delete;
    Cloth& operator=(const Cloth&) = delete;

    // gridSize x gridSize particles distance apart, centred on position in x and z. Any size
    // works (one row has no shear or bend springs, two have no bend springs); 0 is empty.
    void Initialize(unsigned gridSize, float distance, const vec3& position);
    void ApplyForces();
    void ApplySpringForces(float dt);
    void Update(float dt);
    void SolveConstraints(const std::vector<obb_t>& constraints);
    // Two triangles a grid cell, one batch each.
    void Render();
};

class DistanceJoint {
public:
    Particle* p1 = nullptr;  // not owned
    Particle* p2 = nullptr;
    float length = 0;

    void Initialize(Particle* a, Particle* b, float length);
    // Moves both ends half the error each (an immovable end stays and the other takes all),
    // then lets them resolve their constraints. Ends on one point have no direction to part in
    // and are left.
    void SolveConstraints(const std::vector<obb_t>& constraints);
    void Render();
};
