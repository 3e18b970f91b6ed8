/*
 * Turns a viewer's position, up and forward vectors into matrices, and moves and turns the viewer
 * from key state and two-axis deltas. The right vector is not stored but taken as a cross product
 * where needed, so up and forward must stay perpendicular.
 */
#include "engine/frame.h"

#include <cmath>

void Frame::set(matrix4& m) {
    vec3 right = vec3::crossproduct(up, forward);
    right.normalize();
    m.m[0] = right.x;
    m.m[4] = right.y;
    m.m[8] = right.z;
    m.m[1] = up.x;
    m.m[5] = up.y;
    m.m[9] = up.z;
    m.m[2] = forward.x;
    m.m[6] = forward.y;
    m.m[10] = forward.z;
    m.m[3] = m.m[7] = m.m[11] = 0.0f;
    // The offset is pos measured along each axis and negated, so the viewer's own position maps to
    // the origin.
    m.m[12] = -(right * pos);
    m.m[13] = -(up * pos);
    m.m[14] = -(forward * pos);
    m.m[15] = 1.0f;
}

void Frame::set(matrix3& m) {
    // The operands are swapped against the matrix4 version and forward is negated too, so this is
    // still a rotation; the reset frame gives the identity.
    vec3 right = vec3::crossproduct(forward, up);
    right.normalize();
    m.m[0] = right.x;
    m.m[1] = right.y;
    m.m[2] = right.z;
    m.m[3] = up.x;
    m.m[4] = up.y;
    m.m[5] = up.z;
    m.m[6] = -forward.x;
    m.m[7] = -forward.y;
    m.m[8] = -forward.z;
}

void Frame::update(input_t& input) {
    const float step = 8.0f;
    vec3 right = vec3::crossproduct(up, forward);
    if (input.moveup) pos -= forward * step;
    if (input.movedown) pos += forward * step;
    if (input.moveleft) pos -= right * step;
    if (input.moveright) pos += right * step;
    if (input.jump) pos.y += step;
    if (input.duck) pos.y -= step;
}

void Frame::update(vec2 const& delta, float sensitivity, bool clamp) {
    const vec3 world_up(0.0f, 1.0f, 0.0f);
    // In radians: a delta of 50 at sensitivity 2 turns by 1.
    float yaw = delta.x / 100.0f * sensitivity;
    rotate_vector(yaw, forward, world_up);
    rotate_vector(yaw, up, world_up);
    forward.normalize();
    up.normalize();

    vec3 right = vec3::crossproduct(up, forward);
    right.normalize();
    vec3 old_forward = forward;
    vec3 old_up = up;

    // up * world_up is the cosine of the tilt, so with clamp a step past about 89.8 degrees is
    // dropped whole.
    float pitch = delta.y / 100.0f * sensitivity;
    rotate_vector(pitch, forward, right);
    rotate_vector(pitch, up, right);
    forward.normalize();
    up.normalize();

    // Past straight up or down: keep the turn, undo the tilt.
    if (up * world_up < 0.004f && clamp) {
        forward = old_forward;
        up = old_up;
    }
}

// The axis must have unit length, or the matrix would also stretch v.
void rotate_vector(float angle, vec3& v, vec3 const& axis) {
    float c = cosf(angle);
    float s = sinf(angle);
    float t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    matrix3 r(t * x * x + c, t * x * y - s * z, t * x * z + s * y,
              t * x * y + s * z, t * y * y + c, t * y * z - s * x,
              t * x * z - s * y, t * y * z + s * x, t * z * z + c);
    v = r * v;
}
