// The camera's matrices and the orbit camera's controls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physlib/camera.h"
#include "physlib/rotation.h"
#include "random_shapes.h"

namespace {

vec3 axis(const matrix4& m, int i) { return vec3(m.m[4 * i], m.m[4 * i + 1], m.m[4 * i + 2]); }
vec3 position(const matrix4& m) { return vec3(m.m[12], m.m[13], m.m[14]); }
vec3 apply(const matrix4& m, const vec3& p) {
    vec4 r = m * vec4(p.x, p.y, p.z, 1);
    return vec3(r.x, r.y, r.z);
}

TEST(PhyslibCamera, DefaultsAndIdentityWorld) {
    Camera cam;
    for (int i = 0; i < 16; i++) EXPECT_EQ(cam.GetWorldMatrix().m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_TRUE(cam.IsOrthoNormal());
    EXPECT_TRUE(cam.IsPerspective());
    EXPECT_FLOAT_EQ(cam.GetAspect(), 1.3f);
    matrix4 p = cam.Perspective(60, 1.3f, 0.01f, 1000);
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(cam.GetProjectionMatrix().m[i], p.m[i]) << i;
}

TEST(PhyslibCamera, PerspectiveMapsNearToZeroAndFarToOne) {
    Camera cam;
    matrix4 p = cam.Perspective(90, 2, 1, 10);
    EXPECT_NEAR(p.m[5], 1, 1e-6f);  // tan 45
    EXPECT_NEAR(p.m[0], 0.5f, 1e-6f);
    EXPECT_EQ(p.m[11], 1);
    EXPECT_EQ(p.m[15], 0);
    vec4 near = p * vec4(2, 1, 1, 1), far = p * vec4(-20, -10, 10, 1);
    EXPECT_NEAR(near.z / near.w, 0, 1e-6f);
    EXPECT_NEAR(far.z / far.w, 1, 1e-6f);
    EXPECT_NEAR(near.x / near.w, 1, 1e-6f);   // the right edge
    EXPECT_NEAR(far.y / far.w, -1, 1e-6f);    // the bottom edge
}

TEST(PhyslibCamera, ResizeKeepsItsProjectionMode) {
    Camera cam;
    EXPECT_TRUE(cam.Resize(800, 600));
    EXPECT_FLOAT_EQ(cam.GetAspect(), 1.3333334f);
    EXPECT_FLOAT_EQ(cam.GetProjectionMatrix().m[0], cam.GetProjectionMatrix().m[5] / 1.3333334f);

    // A minimised window: nothing changes and the aspect stays finite.
    matrix4 before = cam.GetProjectionMatrix();
    EXPECT_FALSE(cam.Resize(800, 0));
    EXPECT_FALSE(cam.Resize(0, 600));
    EXPECT_FLOAT_EQ(cam.GetAspect(), 1.3333334f);
    for (int i = 0; i < 16; i++) EXPECT_EQ(cam.GetProjectionMatrix().m[i], before.m[i]) << i;

    // Orthographic: the extent is the window, y grows downwards.
    cam.projectionMode = PROJECTION_ORTHOGRAPHIC;
    cam.Resize(800, 600);
    EXPECT_EQ(cam.width, 800);
    EXPECT_EQ(cam.height, 600);
    vec4 corner = cam.GetProjectionMatrix() * vec4(400, 300, cam.z_near, 1);
    EXPECT_NEAR(corner.x, 1, 1e-6f);
    EXPECT_NEAR(corner.y, -1, 1e-6f);
    EXPECT_NEAR(corner.z, 0, 1e-6f);

    // A projection of the user's own survives a resize.
    matrix4 own = Translation(vec3(1, 2, 3));
    cam.SetProjection(own);
    EXPECT_FALSE(cam.IsPerspective());
    EXPECT_FALSE(cam.IsOrthographic());
    cam.Resize(320, 200);
    for (int i = 0; i < 16; i++) EXPECT_EQ(cam.GetProjectionMatrix().m[i], own.m[i]) << i;
    EXPECT_FLOAT_EQ(cam.GetAspect(), 1.6f);
}

TEST(PhyslibCamera, ViewMatrixUndoesThePlacement) {
    Camera cam;
    matrix3 r = exact_rotation(vec3(1, 2, 3), 70);
    matrix4 world(r.m[0], r.m[1], r.m[2], 0, r.m[3], r.m[4], r.m[5], 0, r.m[6], r.m[7], r.m[8], 0, 4, -5, 6, 1);
    cam.SetWorld(world);
    matrix4 view = cam.GetViewMatrix();
    expect_vec(apply(view, vec3(4, -5, 6)), vec3(0, 0, 0), 1e-5f);
    expect_vec(apply(view, vec3(4, -5, 6) + axis(world, 2) * 3), vec3(0, 0, 3), 1e-5f);
    expect_vec(apply(view, vec3(4, -5, 6) + axis(world, 0)), vec3(1, 0, 0), 1e-5f);
}

TEST(PhyslibCamera, DriftedWorldIsOrthonormalisedBeforeTheView) {
    Camera cam;
    // An up axis of length 2, and a forward axis leaning towards it.
    cam.SetWorld(matrix4(1, 0, 0, 0, 0, 2, 0, 0, 0, 0.5f, 1, 0, 1, 2, 3, 1));
    EXPECT_FALSE(cam.IsOrthoNormal());
    matrix4 view = cam.GetViewMatrix();
    EXPECT_TRUE(cam.IsOrthoNormal());
    matrix4 w = cam.GetWorldMatrix();
    EXPECT_NEAR(exact_length(axis(w, 1)), 1, 1e-6f);
    expect_vec(axis(w, 2), exact_unit(vec3(0, 0.5f, 1)), 1e-6f);  // forward keeps its direction
    expect_vec(position(w), vec3(1, 2, 3), 0);
    EXPECT_NEAR(axis(w, 0) * axis(w, 1), 0, 1e-6f);
    EXPECT_NEAR(axis(w, 1) * axis(w, 2), 0, 1e-6f);
    // The view's rows are the new axes: its up row has length 1.
    EXPECT_NEAR(exact_length(vec3(view.m[1], view.m[5], view.m[9])), 1, 1e-6f);
}

TEST(PhyslibOrbitCamera, ClampAngle) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float angle, min, max, want;
    } cases[] = {
        {725, -360, 360, 5},  {-725, -360, 360, -5}, {100, -20, 80, 80}, {-30, -20, 80, -20},
        {720, -360, 360, 360}, {-720, -360, 360, -360}, {40, -20, 80, 40}, {inf, -20, 80, -20},
        {1e30f, -360, 360, std::fmod(1e30f, 360.0f)},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(OrbitCamera::ClampAngle(c.angle, c.min, c.max), c.want) << c.angle;
    EXPECT_EQ(OrbitCamera::ClampAngle(std::nanf(""), -20, 80), -20);
}

TEST(PhyslibOrbitCamera, ZoomRotateAndPanControls) {
    OrbitCamera cam;
    cam.Zoom(-1, 1);  // 10 - 200 stops at the minimum
    EXPECT_EQ(cam.zoom_distance, 3);
    cam.Zoom(1, 1);
    EXPECT_EQ(cam.zoom_distance, 15);
    cam.Zoom(-0.01f, 1);
    EXPECT_FLOAT_EQ(cam.zoom_distance, 13);

    cam.zoom_distance = 10;
    cam.Rotate(vec2(0.001f, 0.01f), 1);  // scaled by speed and distance
    EXPECT_FLOAT_EQ(cam.current_rotation.x, 2.5f);
    EXPECT_FLOAT_EQ(cam.current_rotation.y, 12);
    cam.Rotate(vec2(0, 1), 1);  // the tilt stops at its limit
    EXPECT_EQ(cam.current_rotation.y, 80);

    cam.Pan(vec2(1, 0), 0.01f);  // against the right axis of the (identity) world
    expect_vec(cam.target, vec3(-1.8f, 0, 0), 1e-5f);
    cam.Pan(vec2(0, 1), 0.01f);  // up is always world up
    expect_vec(cam.target, vec3(-1.8f, 1.8f, 0), 1e-5f);
}

TEST(PhyslibOrbitCamera, UpdateCirclesTheTargetAndLooksAtIt) {
    OrbitCamera cam;
    cam.target = vec3(1, 2, 3);
    Rng rng(151);
    for (int i = 0; i < 40; i++) {
        cam.current_rotation = vec2(rng.uniform(-360, 360), rng.uniform(-20, 80));
        cam.zoom_distance = rng.uniform(3, 15);
        cam.Update(0);
        matrix4 w = cam.GetWorldMatrix();
        vec3 to_target = cam.target - position(w);
        // The table's sine and cosine of one angle come from different steps, so the orbit's
        // radius is off by up to about 1 %.
        EXPECT_NEAR(exact_length(to_target), cam.zoom_distance, 0.015f * cam.zoom_distance);
        expect_vec(exact_unit(axis(w, 2)), exact_unit(to_target), 0.004f);
        EXPECT_NEAR(axis(w, 0).y, 0, 0.004f);  // no roll: right stays level
    }
    // No rotation: behind the target along -z.
    cam.current_rotation = vec2(0, 0);
    cam.zoom_distance = 10;
    cam.Update(0);
    expect_vec(position(cam.GetWorldMatrix()), vec3(1, 2, -7), 1e-4f);
    expect_vec(axis(cam.GetWorldMatrix(), 2), vec3(0, 0, 1), 0.003f);
}

}  // namespace
