// The bodies of the physics library's impulse solver: the body base that the system steps, and
// the rigid body proper, a mass point with orientation carrying a sphere and a box as its
// collision volumes. Not the engine's RigidBody, which moves the game's entities.
#pragma once

#include <vector>

#include "physlib/manifold.h"
#include "physlib/shapes.h"

enum rigidbody_type_t {
    RIGIDBODY_NONE = 0,
    RIGIDBODY_PARTICLE = 1,  // Particle (cloth.h)
    RIGIDBODY_SPHERE = 2,    // a RigidbodyVolume colliding as its sphere
    RIGIDBODY_BOX = 3,       // a RigidbodyVolume colliding as its box
};

class CRigidbody {
public:
    int type = RIGIDBODY_NONE;

    virtual ~CRigidbody() = default;
    // Nothing in the base; each body type brings its own.
    virtual void Update(float) {}
    virtual void ApplyForces() {}
    virtual void SolveConstraints(const std::vector<obb_t>&) {}
    virtual void Render() {}

    bool IsVolume() const { return type == RIGIDBODY_SPHERE || type == RIGIDBODY_BOX; }
};

class RigidbodyVolume : public CRigidbody {
public:
    vec3 position;  // centre of mass
    vec3 velocity;
    vec3 forces;          // for the next Update
    float mass = 1;       // 0 or less: immovable
    float restitution = 0.5f;
    float friction = 0.6f;
    obb_t box;            // follows position and orientation
    sphere_t sphere;      // follows position
    vec3 orientation;     // Euler angles, radians
    vec3 angVel;
    vec3 torques;

    // A unit-sized body: half extents 0.5, radius 0.5.
    explicit RigidbodyVolume(int volume_type = RIGIDBODY_SPHERE);

    float InvMass() const { return mass > 0 ? 1 / mass : 0; }
    // The inverse of the diagonal inertia of the sphere or box; zero for an immovable body (it
    // does not turn either) or one that is neither.
    matrix4 InvTensor() const;

    void ApplyForces() override;  // gravity, replacing the force
    // The volumes onto the body: the box turned by the Euler angles (roll, then pitch, then
    // yaw, as Rotation3x3 orders them, with exact sines so that it stays rigid).
    void SynchCollisionVolumes();
    // Damped by 0.98; only a box turns.
    void Update(float dt) override;
    void Render() override { SynchCollisionVolumes(); }  // draws nothing
};

// The manifold of two volumes, its normal from a towards b; the reset manifold for any pair
// that is not of volumes.
CollisionManifold FindCollisionFeatures(RigidbodyVolume& a, RigidbodyVolume& b);
// A contact's arms r1 and r2 (from a's and b's centres of mass) with the bodies' inverse
// inertia i1 and i2, as the impulse solvers use them:
// the turning part of the contact's inverse mass along the unit direction d,
float contact_angular_term(const vec3& r1, const vec3& r2, const matrix4& i1, const matrix4& i2, const vec3& d);
// and the impulse given at the contact: taken from a, given to b, turning both.
void push_at_contact(RigidbodyVolume& a, RigidbodyVolume& b, const vec3& r1, const vec3& r2, const matrix4& i1,
                     const matrix4& i2, const vec3& impulse);
// The collision and friction impulses of contact c of m, shared over m's contacts.
void ApplyImpulse(RigidbodyVolume& a, RigidbodyVolume& b, const CollisionManifold& m, int c);
