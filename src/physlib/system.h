// The world of the impulse solver: bodies, static constraint boxes, and one step that finds the
// colliding pairs, resolves them in several impulse passes, integrates, corrects the remaining
// penetration and lets the bodies resolve their constraints.
//
// The pair search is all-pairs, n (n - 1) / 2 manifold tests a step, with no broad phase.
#pragma once

#include <vector>

#include "physlib/manifold.h"
#include "physlib/rigidbody.h"

class PhysicsSystem {
public:
    std::vector<CRigidbody*> bodies;  // not owned, in insertion order
    std::vector<obb_t> constraints;
    // The colliding pairs of the last Update and their manifolds, index by index.
    std::vector<RigidbodyVolume*> colliders1, colliders2;
    std::vector<CollisionManifold> results;
    float positionCorrectionShare = 0.45f;
    float penetrationAllowance = 0.01f;
    int impulsePasses = 5;

    PhysicsSystem();

    // Any body type: volumes collide with each other, every body integrates and meets the
    // constraint boxes by its own rules (a Particle bounces off them, a volume ignores them).
    void AddRigidbody(CRigidbody* body);
    void AddConstraint(const obb_t& box) { constraints.push_back(box); }

    // The impulse passes use ApplyImpulse's response with each contact's impulse accumulated
    // over the passes (see solve_contacts), so that resting contacts share their load.
    void Update(float dt);
    // Sets the bodies' and constraints' colours and lets every body draw itself.
    void Render();

private:
    void solve_contacts(float dt);
};
