// The physics system step.
#include "physlib/system.h"

#include <cmath>

#include "physlib/draw.h"

PhysicsSystem::PhysicsSystem() {
    colliders1.reserve(100);
    colliders2.reserve(100);
    results.reserve(100);
}

void PhysicsSystem::AddRigidbody(CRigidbody* body) {
    if (body) bodies.push_back(body);
}

namespace {

// What a contact has pushed so far, over the passes of one step.
struct contact_push_t {
    float normal = 0;  // never below 0: contacts push, they do not pull
    vec3 tangent;      // within the friction cone of the normal push
    float target = 0;  // the parting speed along the normal it aims for (restitution)
};

}  // namespace

// Every contact keeps the total impulse it has given in this step, and each pass corrects that
// total rather than adding to it: a push that turned out too strong is taken back (never below
// zero). The contacts of one manifold are solved from the same velocities and their changes
// summed, and the pairs are taken forwards and backwards in turn. Contacts solved one after
// another with each keeping what it took (ApplyImpulse's way) set a box resting on four
// corners turning, and a stack topples within a few hundred steps. The response is otherwise
// ApplyImpulse's: the smaller restitution (only for an approach faster than two steps of
// gravity, so that resting bodies do not hop), and Coulomb friction with the root of the two
// coefficients.
void PhysicsSystem::solve_contacts(float dt) {
    std::vector<std::vector<contact_push_t>> pushes(results.size());
    const float resting_speed = 2 * 9.8f * dt;
    for (int pass = 0; pass < impulsePasses; pass++)
        for (size_t order = 0; order < results.size(); order++) {
            // Pairs forwards and backwards in turn, so that support passes both up and down a
            // stack within the passes of one step.
            size_t k = pass % 2 ? results.size() - 1 - order : order;
            RigidbodyVolume& a = *colliders1[k];
            RigidbodyVolume& b = *colliders2[k];
            const CollisionManifold& m = results[k];
            float inv_sum = a.InvMass() + b.InvMass();
            if (inv_sum == 0) continue;
            pushes[k].resize(m.contacts.size());
            matrix4 i1 = a.InvTensor(), i2 = b.InvTensor();
            vec3 n = exact_unit(m.normal);
            float e = std::fmin(a.restitution, b.restitution);
            float mu = newton_sqrt(a.friction * b.friction);
            // Every contact of the manifold from the same velocities (the bodies as they were at
            // the start of this pass over it), the changes summed: the order of the contacts then
            // leaves no trace, and a box resting on four corners gets no turn from it.
            const RigidbodyVolume a0 = a, b0 = b;
            auto relative_at = [&](const RigidbodyVolume& x, const RigidbodyVolume& y, const vec3& point) {
                vec3 r1 = point - x.position, r2 = point - y.position;
                return (y.velocity + vec3::crossproduct(y.angVel, r2)) - (x.velocity + vec3::crossproduct(x.angVel, r1));
            };
            std::vector<contact_push_t> proposed = pushes[k];
            vec3 dva, dwa, dvb, dwb;
            for (size_t c = 0; c < m.contacts.size(); c++) {
                contact_push_t& p = proposed[c];
                RigidbodyVolume ac = a0, bc = b0;
                vec3 r1 = m.contacts[c] - a.position, r2 = m.contacts[c] - b.position;
                auto effective = [&](const vec3& d) { return inv_sum + contact_angular_term(r1, r2, i1, i2, d); };
                vec3 rv = relative_at(ac, bc, m.contacts[c]);
                float vn = rv * n;
                if (pass == 0) p.target = -vn > resting_speed ? -e * vn : 0;
                float kn = effective(n);
                if (kn > 0) {
                    float total = std::fmax(p.normal + (p.target - vn) / kn, 0.0f);
                    push_at_contact(ac, bc, r1, r2, i1, i2, n * (total - p.normal));
                    p.normal = total;
                }
                rv = relative_at(ac, bc, m.contacts[c]);
                vec3 vt = rv - n * (rv * n);
                if (!NearlyEqual(vt.magnitude_sq(), 0)) {
                    vec3 t = exact_unit(vt);
                    float kt = effective(t);
                    if (kt > 0) {
                        vec3 total = p.tangent - t * ((rv * t) / kt);
                        float limit = mu * p.normal, len = std::sqrt(total * total);
                        if (len > limit) total = len > 0 ? total * (limit / len) : total;
                        push_at_contact(ac, bc, r1, r2, i1, i2, total - p.tangent);
                        p.tangent = total;
                    }
                }
                dva += ac.velocity - a0.velocity;
                dwa += ac.angVel - a0.angVel;
                dvb += bc.velocity - b0.velocity;
                dwb += bc.angVel - b0.angVel;
            }
            // Summed, contacts close together would each push the whole way and the bodies
            // would part several times too fast: the sum is scaled back until no contact parts
            // faster than it aims to (for corners of a resting face the sum is already right).
            RigidbodyVolume a1 = a0, b1 = b0;
            a1.velocity += dva;
            a1.angVel += dwa;
            b1.velocity += dvb;
            b1.angVel += dwb;
            float scale = 1, least = 1.0f / (float)m.contacts.size();
            for (size_t c = 0; c < m.contacts.size(); c++) {
                float before = relative_at(a0, b0, m.contacts[c]) * n, after = relative_at(a1, b1, m.contacts[c]) * n;
                float aim = std::fmax(proposed[c].target, before) + 1e-4f;
                if (after > aim && after > before) scale = std::fmin(scale, (aim - before) / (after - before));
            }
            scale = std::fmax(scale, least);
            for (size_t c = 0; c < m.contacts.size(); c++) {
                contact_push_t& p = pushes[k][c];
                p.normal += (proposed[c].normal - p.normal) * scale;
                p.tangent += (proposed[c].tangent - p.tangent) * scale;
                p.target = proposed[c].target;
            }
            a.velocity += dva * scale;
            a.angVel += dwa * scale;
            b.velocity += dvb * scale;
            b.angVel += dwb * scale;
        }
}

void PhysicsSystem::Update(float dt) {
    colliders1.clear();
    colliders2.clear();
    results.clear();

    // Only volumes are read as volumes: anything else in the list is stepped through its own
    // operations and never paired.
    for (size_t i = 0; i < bodies.size(); i++) {
        if (!bodies[i]->IsVolume()) continue;
        RigidbodyVolume* a = static_cast<RigidbodyVolume*>(bodies[i]);
        for (size_t j = i + 1; j < bodies.size(); j++) {
            if (!bodies[j]->IsVolume()) continue;
            RigidbodyVolume* b = static_cast<RigidbodyVolume*>(bodies[j]);
            CollisionManifold m = FindCollisionFeatures(*a, *b);
            if (!m.colliding) continue;
            colliders1.push_back(a);
            colliders2.push_back(b);
            results.push_back(m);
        }
    }

    for (CRigidbody* b : bodies) b->ApplyForces();

    solve_contacts(dt);

    for (CRigidbody* b : bodies) b->Update(dt);

    for (size_t k = 0; k < results.size(); k++) {
        RigidbodyVolume* a = colliders1[k];
        RigidbodyVolume* b = colliders2[k];
        float inv_sum = a->InvMass() + b->InvMass();
        if (inv_sum == 0) continue;
        float depth = std::fmax(results[k].depth - penetrationAllowance, 0.0f);
        vec3 correction = results[k].normal * (depth / inv_sum * positionCorrectionShare);
        a->position -= correction * a->InvMass();
        b->position += correction * b->InvMass();
        a->SynchCollisionVolumes();
        b->SynchCollisionVolumes();
    }

    for (CRigidbody* b : bodies) b->SolveConstraints(constraints);
}

void PhysicsSystem::Render() {
    static const float rigidbodyDiffuse[4] = {200 / 255.0f, 0, 0, 0};
    static const float rigidbodyAmbient[4] = {200 / 255.0f, 50 / 255.0f, 50 / 255.0f, 0};
    static const float constraintDiffuse[4] = {0, 200 / 255.0f, 0, 0};
    static const float constraintAmbient[4] = {50 / 255.0f, 200 / 255.0f, 50 / 255.0f, 0};
    static const float zero[4] = {0, 0, 0, 0};
    physlib_set_color(200 / 255.0f, 0, 0);
    physlib_set_light0(rigidbodyAmbient, rigidbodyDiffuse, zero);
    for (CRigidbody* b : bodies) b->Render();
    physlib_set_color(0, 200 / 255.0f, 0);
    physlib_set_light0(constraintAmbient, constraintDiffuse, zero);
}
