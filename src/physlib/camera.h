// The physics library's viewing camera and an orbit camera that circles a target point. The
// engine's own camera is the Frame; nothing in the engine makes one of these.
//
// The world matrix is the camera's placement: right, up and forward axes in elements 0-2, 4-6
// and 8-10, position in 12-14. The camera looks along +forward, and its projections map depth
// to [0, w] (near to far), the range the frustum planes (frustum.h) are taken for.
#pragma once

#include "math/matrix.h"
#include "math/vector.h"

struct Frustum;

enum projection_mode_t { PROJECTION_PERSPECTIVE = 0, PROJECTION_ORTHOGRAPHIC = 1, PROJECTION_USER = 2 };

class Camera {
public:
    float fov = 60;  // degrees
    float aspect = 1.3f;
    float z_near = 0.01f;  // not near/far: Windows headers take those names as macros
    float z_far = 1000;
    float width = 1, height = 1;  // the orthographic extent
    matrix4 world;                // the identity until set
    matrix4 projection;
    int projectionMode = PROJECTION_PERSPECTIVE;

    Camera();
    virtual ~Camera() = default;

    // Build, but do not store, the projections.
    matrix4 Perspective(float fov, float aspect, float z_near, float z_far) const;
    matrix4 Ortho(float left, float right, float bottom, float top, float z_near, float z_far) const;

    // A new viewport size. A size without area (a minimised window) changes nothing and answers
    // false, so the aspect stays finite.
    bool Resize(int width, int height);
    void SetProjection(const matrix4& p);  // a projection of the user's own: Resize leaves it
    void SetWorld(const matrix4& w);

    matrix4 GetWorldMatrix() const { return world; }
    matrix4 GetProjectionMatrix() const { return projection; }
    float GetAspect() const { return aspect; }
    bool IsPerspective() const { return projectionMode == PROJECTION_PERSPECTIVE; }
    bool IsOrthographic() const { return projectionMode == PROJECTION_ORTHOGRAPHIC; }

    bool IsOrthoNormal() const;
    // Rebuilds right and up from up and forward; the position stays.
    void OrthoNormalize();
    // The inverse placement; orthonormalises the world matrix first when it has drifted.
    matrix4 GetViewMatrix();
    Frustum GetFrustum();
};

class OrbitCamera : public Camera {
public:
    vec3 target;
    vec2 pan_speed = vec2(180, 180);
    float zoom_distance = 10;
    vec2 zoom_limits = vec2(3, 15);  // minimum, maximum
    float zoom_speed = 200;
    vec2 rotation_speed = vec2(250, 120);
    vec2 vertical_limits = vec2(-20, 80);  // degrees
    vec2 current_rotation;                 // x about the vertical axis, y the tilt, degrees

    ~OrbitCamera() override = default;

    void Rotate(const vec2& delta, float dt);
    void Zoom(float delta, float dt);
    void Pan(const vec2& delta, float dt);
    // Places the camera on its orbit looking at the target; dt is not needed.
    void Update(float dt);

    // Whole turns are taken off until the angle lies in [-360, 360], then it is clamped to
    // [min, max]. A non-finite angle gives min.
    static float ClampAngle(float angle, float min, float max);
};
