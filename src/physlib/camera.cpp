// Camera matrices and the orbit camera's controls.
#include "physlib/camera.h"

#include <cmath>

#include "physlib/frustum.h"
#include "physlib/rotation.h"
#include "physlib/shapes.h"

namespace {

matrix4 identity() { return matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

vec3 axis_of(const matrix4& m, int i) { return vec3(m.m[4 * i], m.m[4 * i + 1], m.m[4 * i + 2]); }

// Writes one row of the rotation part and zeroes its fourth element. For i from 0 to 2 the
// position in elements 12-14 is left alone.
void set_axis(matrix4& m, int i, const vec3& v) {
    m.m[4 * i] = v.x;
    m.m[4 * i + 1] = v.y;
    m.m[4 * i + 2] = v.z;
    m.m[4 * i + 3] = 0;
}

}  // namespace

Camera::Camera() : world(identity()), projection(Perspective(60, 1.3f, 0.01f, 1000)) {}

matrix4 Camera::Perspective(float fov, float aspect, float z_near, float z_far) const {
    // fov is the full vertical angle in degrees, so half of it gives the slope of the top edge: 60
    // gives t = 0.577 and m[5] = 1.732.
    float t = tanf(fov * 0.5f * DEG_TO_RAD);
    matrix4 m;
    for (float& e : m.m) e = 0;
    m.m[0] = 1 / t / aspect;
    m.m[5] = 1 / t;
    // With w = z from m[11], depth z * m[10] + m[14] is 0 at z_near and z_far, which equals w, at
    // z_far. Equal near and far distances would divide by zero.
    m.m[10] = z_far / (z_far - z_near);
    m.m[11] = 1;
    m.m[14] = -z_near * z_far / (z_far - z_near);
    return m;
}

matrix4 Camera::Ortho(float left, float right, float bottom, float top, float z_near, float z_far) const {
    return matrix4(2 / (right - left), 0, 0, 0, 0, 2 / (top - bottom), 0, 0, 0, 0, 1 / (z_far - z_near), 0,
                   (left + right) / (left - right), (bottom + top) / (bottom - top), z_near / (z_near - z_far), 1);
}

bool Camera::Resize(int w, int h) {
    if (w <= 0 || h <= 0) return false;
    aspect = (float)w / (float)h;
    // A user projection matches neither branch: the aspect is updated but the matrix stays.
    if (projectionMode == PROJECTION_PERSPECTIVE) {
        projection = Perspective(fov, aspect, z_near, z_far);
    } else if (projectionMode == PROJECTION_ORTHOGRAPHIC) {
        // One world unit per pixel: 800 x 600 shows x from -400 to 400.
        width = (float)w;
        height = (float)h;
        // y grows downwards, as in window coordinates.
        projection = Ortho(-width / 2, width / 2, height / 2, -height / 2, z_near, z_far);
    }
    return true;
}

void Camera::SetProjection(const matrix4& p) {
    projection = p;
    projectionMode = PROJECTION_USER;
}

void Camera::SetWorld(const matrix4& w) { world = w; }

bool Camera::IsOrthoNormal() const {
    vec3 r = axis_of(world, 0), u = axis_of(world, 1), f = axis_of(world, 2);
    return NearlyEqual(r * r, 1) && NearlyEqual(u * u, 1) && NearlyEqual(f * f, 1) && NearlyEqual(r * u, 0) &&
           NearlyEqual(r * f, 0) && NearlyEqual(u * f, 0);
}

void Camera::OrthoNormalize() {
    // Forward keeps its direction, and the old up only fixes the roll. The last cross product
    // needs no scaling because forward and right are already perpendicular units.
    vec3 forward = exact_unit(axis_of(world, 2));
    vec3 right = exact_unit(vec3::crossproduct(axis_of(world, 1), forward));
    vec3 up = vec3::crossproduct(forward, right);
    set_axis(world, 0, right);
    set_axis(world, 1, up);
    set_axis(world, 2, forward);
    world.m[15] = 1;
}

matrix4 Camera::GetViewMatrix() {
    if (!IsOrthoNormal()) OrthoNormalize();
    matrix4 v = world.transpose();
    // The transpose inverts the rotation but also moves the position into these elements, where it
    // would disturb w. The position returns below as negated dot products: with identity axes and
    // the camera at (0, 0, -10), m[14] is 10, the depth of the origin.
    v.m[3] = v.m[7] = v.m[11] = 0;
    vec3 r = axis_of(world, 0), u = axis_of(world, 1), f = axis_of(world, 2);
    vec3 p(world.m[12], world.m[13], world.m[14]);
    v.m[12] = -(r * p);
    v.m[13] = -(u * p);
    v.m[14] = -(f * p);
    v.m[15] = world.m[15];
    return v;
}

// View comes before projection because points are row vectors here; the planes come out in world
// space.
Frustum Camera::GetFrustum() { return FrustumOf(GetViewMatrix() * projection); }

void OrbitCamera::Rotate(const vec2& delta, float dt) {
    // The turn grows with the orbit's distance: delta 1 at distance 10 and dt 0.01 gives 25
    // degrees at the default speed. The world matrix follows only at the next Update.
    current_rotation.x += delta.x * rotation_speed.x * zoom_distance * dt;
    current_rotation.y += delta.y * rotation_speed.y * zoom_distance * dt;
    current_rotation.x = ClampAngle(current_rotation.x, -360, 360);
    current_rotation.y = ClampAngle(current_rotation.y, vertical_limits.x, vertical_limits.y);
}

void OrbitCamera::Zoom(float delta, float dt) {
    zoom_distance += delta * zoom_speed * dt;
    if (zoom_distance < zoom_limits.x) zoom_distance = zoom_limits.x;
    if (zoom_distance > zoom_limits.y) zoom_distance = zoom_limits.y;
}

void OrbitCamera::Pan(const vec2& delta, float dt) {
    // The right axis is the one left by the last Update, so a Rotate since then does not count
    // yet. Vertical panning follows the world's y, not the camera's tilted up.
    target -= axis_of(world, 0) * (delta.x * pan_speed.x * dt);
    target += vec3(0, 1, 0) * (delta.y * pan_speed.y * dt);
}

void OrbitCamera::Update(float) {
    matrix3 orientation = Rotation3x3(current_rotation.y, current_rotation.x, 0);
    // Starts zoom_distance behind the target on -z, turns that offset, then moves it to the
    // target. The look-at matrix is a view, so its inverse is the placement.
    vec3 position = orientation * vec3(0, 0, -zoom_distance) + target;
    matrix4 view;
    view.lookat(position, target, vec3(0, 1, 0));
    world = view.inverse();
}

float OrbitCamera::ClampAngle(float angle, float min, float max) {
    // NaN would fail every comparison below and stay in the stored rotation for good.
    if (!std::isfinite(angle)) return min;
    // fmod takes the whole turns off in one step (a loop would run for ever on a huge angle);
    // like the loop it keeps the sign and stops at +-360 for whole multiples.
    if (angle < -360 || angle > 360) {
        // Kept for its sign, since fmod turns whole multiples into zero: 725 becomes 5, 720
        // becomes 360 and -720 becomes -360.
        float whole = angle;
        angle = std::fmod(angle, 360.0f);
        if (angle == 0) angle = whole > 0 ? 360.0f : -360.0f;
    }
    if (angle < min) angle = min;
    if (angle > max) angle = max;
    return angle;
}
