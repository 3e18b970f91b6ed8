// Rigid-body volumes: mass properties, integration, pair dispatch and the contact impulse.
#include "physlib/rigidbody.h"

#include <cmath>


namespace {

const float DAMPING = 0.98f;

matrix4 zero4() {
    matrix4 m;
    for (float& e : m.m) e = 0;
    return m;
}

}  // namespace

RigidbodyVolume::RigidbodyVolume(int volume_type) {
    type = volume_type;
    box.size = vec3(0.5f, 0.5f, 0.5f);
    box.orientation = matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1);
    sphere.radius = 0.5f;
    SynchCollisionVolumes();
}

matrix4 RigidbodyVolume::InvTensor() const {
    float i[3];
    if (!(mass > 0) || !IsVolume()) return zero4();
    if (type == RIGIDBODY_SPHERE) {
        i[0] = i[1] = i[2] = mass * sphere.radius * sphere.radius * 0.4f;
    } else {
        vec3 s = box.size * 2;
        i[0] = (s.y * s.y + s.z * s.z) * mass * 0.083333336f;
        i[1] = (s.x * s.x + s.z * s.z) * mass * 0.083333336f;
        i[2] = (s.x * s.x + s.y * s.y) * mass * 0.083333336f;
    }
    matrix4 m = zero4();
    // A volume of no extent cannot turn: its inverse inertia stays 0 rather than infinite.
    for (int k = 0; k < 3; k++) m.m[5 * k] = i[k] > 0 ? 1 / i[k] : 0;
    m.m[15] = 1;
    return m;
}

void RigidbodyVolume::ApplyForces() { forces = vec3(0, -9.8f * mass, 0); }

// Roll, then pitch, then yaw, as Rotation3x3 builds them, but with the exact sine and cosine.
// The tables step by 0.01 rad and take sine and cosine from different steps: a box turned by a
// few thousandths of a radian would come out sheared and shrunk, its contacts moved under it,
// and a resting stack would tip over on them.
matrix3 rigid_rotation(float pitch, float yaw, float roll) {
    float cp = std::cos(pitch), sp = std::sin(pitch), cy = std::cos(yaw), sy = std::sin(yaw), cr = std::cos(roll),
          sr = std::sin(roll);
    matrix3 x(1, 0, 0, 0, cp, sp, 0, -sp, cp), y(cy, 0, -sy, 0, 1, 0, sy, 0, cy), z(cr, sr, 0, -sr, cr, 0, 0, 0, 1);
    return z * x * y;
}

void RigidbodyVolume::SynchCollisionVolumes() {
    sphere.position = position;
    box.position = position;
    box.orientation = rigid_rotation(orientation.x, orientation.y, orientation.z);
}

void RigidbodyVolume::Update(float dt) {
    vec3 acceleration = forces * InvMass();
    velocity += acceleration * dt;
    velocity *= DAMPING;
    position += velocity * dt;
    SynchCollisionVolumes();  // from the orientation before this step's turn
    if (type == RIGIDBODY_BOX) {
        vec3 angular = transform_point(InvTensor(), torques);
        angVel += angular * dt;
        angVel *= DAMPING;
        orientation += angVel * dt;
    }
}

CollisionManifold FindCollisionFeatures(RigidbodyVolume& a, RigidbodyVolume& b) {
    CollisionManifold m;
    if (a.type == RIGIDBODY_SPHERE && b.type == RIGIDBODY_SPHERE) return FindCollisionFeatures(a.sphere, b.sphere);
    if (a.type == RIGIDBODY_SPHERE && b.type == RIGIDBODY_BOX) {
        m = FindCollisionFeatures(b.box, a.sphere);
        m.normal = -m.normal;  // from a towards b
        return m;
    }
    if (a.type == RIGIDBODY_BOX && b.type == RIGIDBODY_BOX) return FindCollisionFeatures(a.box, b.box);
    if (a.type == RIGIDBODY_BOX && b.type == RIGIDBODY_SPHERE) return FindCollisionFeatures(a.box, b.sphere);
    return m;
}

float contact_angular_term(const vec3& r1, const vec3& r2, const matrix4& i1, const matrix4& i2, const vec3& d) {
    return d * (vec3::crossproduct(transform_point(i1, vec3::crossproduct(r1, d)), r1) +
                vec3::crossproduct(transform_point(i2, vec3::crossproduct(r2, d)), r2));
}

void push_at_contact(RigidbodyVolume& a, RigidbodyVolume& b, const vec3& r1, const vec3& r2, const matrix4& i1,
                     const matrix4& i2, const vec3& impulse) {
    a.velocity -= impulse * a.InvMass();
    b.velocity += impulse * b.InvMass();
    a.angVel -= transform_point(i1, vec3::crossproduct(r1, impulse));
    b.angVel += transform_point(i2, vec3::crossproduct(r2, impulse));
}

void ApplyImpulse(RigidbodyVolume& a, RigidbodyVolume& b, const CollisionManifold& m, int c) {
    if (c < 0 || c >= (int)m.contacts.size()) return;
    float inv1 = a.InvMass(), inv2 = b.InvMass(), inv_sum = inv1 + inv2;
    if (inv_sum == 0) return;
    vec3 r1 = m.contacts[c] - a.position, r2 = m.contacts[c] - b.position;
    matrix4 i1 = a.InvTensor(), i2 = b.InvTensor();
    vec3 rv = (b.velocity + vec3::crossproduct(b.angVel, r2)) - (a.velocity + vec3::crossproduct(a.angVel, r1));
    vec3 n = exact_unit(m.normal);
    if (rv * n > 0) return;  // already parting

    float contacts = (float)m.contacts.size();
    auto angular_term = [&](const vec3& d) { return contact_angular_term(r1, r2, i1, i2, d); };
    auto push = [&](const vec3& impulse) { push_at_contact(a, b, r1, r2, i1, i2, impulse); };

    float e = std::fmin(a.restitution, b.restitution);
    float numerator = -(1 + e) * (rv * n);
    float denominator = inv_sum + angular_term(n);
    float j = denominator == 0 ? 0 : numerator / denominator;
    if (j != 0) j /= contacts;
    push(n * j);

    vec3 t = rv - n * (rv * n);
    if (NearlyEqual(t.magnitude_sq(), 0)) return;
    t = exact_unit(t);
    numerator = -(rv * t);
    denominator = inv_sum + angular_term(t);
    if (denominator == 0) return;
    float jt = numerator / denominator / contacts;
    if (NearlyEqual(jt, 0)) return;
    float mu = newton_sqrt(a.friction * b.friction);
    if (jt > j * mu) jt = j * mu;
    else if (jt < -j * mu) jt = -j * mu;
    push(t * jt);
}
