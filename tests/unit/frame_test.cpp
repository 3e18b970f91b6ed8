// The camera frame: its view and orientation matrices, free flight by keys and turning by the mouse.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/frame.h"

namespace {

Frame reset_frame() {
    Frame f;
    f.reset();
    return f;
}

// Normalising goes through the engine's approximate roots, good to about 0.2 percent.
const float approx = 2e-3f;

void expect_vec(const vec3& v, float x, float y, float z, float tol = approx) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// The rotation written out: v cos + (v x axis) sin + axis (axis . v)(1 - cos).
vec3 rotated(vec3 v, const vec3& axis, float angle) {
    float c = cosf(angle), s = sinf(angle);
    return v * c + vec3::crossproduct(v, axis) * s + axis * ((axis * v) * (1.0f - c));
}

TEST(FrameMatrix, ResetFrameLooksDownMinusForwardFromTheOrigin) {
    Frame f = reset_frame();
    matrix4 m;
    f.set(m);
    const float expected[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m.m[i], expected[i], approx) << "element " << i;
}

TEST(FrameMatrix, TranslationMapsThePositionToTheOrigin) {
    Frame f = reset_frame();
    f.pos = vec3(1, 2, 3);
    matrix4 m;
    f.set(m);
    EXPECT_NEAR(m.m[12], 1, approx);
    EXPECT_FLOAT_EQ(m.m[13], -2);
    EXPECT_FLOAT_EQ(m.m[14], 3);
    vec4 origin = m * vec4(1, 2, 3, 1);
    expect_vec(vec3(origin), 0, 0, 0, 1e-5f);

    // A turned frame too: its own position goes to the origin, a point ahead lies along -z.
    f.forward = vec3(1, 0, 0);
    f.pos = vec3(10, -4, 7);
    f.set(m);
    expect_vec(vec3(m * vec4(10, -4, 7, 1)), 0, 0, 0, 1e-5f);
    expect_vec(vec3(m * vec4(10 - 5, -4, 7, 1)), 0, 0, -5, 5 * approx);
}

TEST(FrameMatrix, OrientationColumnsAreRightUpAndBack) {
    Frame f = reset_frame();
    f.forward = vec3(1, 0, 0);
    matrix3 m;
    f.set(m);
    // right = normalize(forward x up), then up, then -forward.
    const float expected[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    for (int i = 0; i < 9; i++) EXPECT_NEAR(m.m[i], expected[i], approx) << "element " << i;
}

struct MoveCase {
    const char* name;
    input_t keys;
    vec3 expected;
};

input_t keys_of(std::initializer_list<unsigned char input_t::*> pressed) {
    input_t in = {};
    for (auto k : pressed) in.*k = 1;
    return in;
}

class FrameFlight : public ::testing::TestWithParam<MoveCase> {};

TEST_P(FrameFlight, KeysMoveEightUnitsEach) {
    Frame f = reset_frame();
    input_t keys = GetParam().keys;
    f.update(keys);
    const vec3& e = GetParam().expected;
    expect_vec(f.pos, e.x, e.y, e.z);
    // Flight never turns the frame.
    expect_vec(f.forward, 0, 0, -1);
    expect_vec(f.up, 0, 1, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FrameFlight,
    ::testing::Values(MoveCase{"Forward", keys_of({&input_t::moveup}), vec3(0, 0, 8)},
                      MoveCase{"Back", keys_of({&input_t::movedown}), vec3(0, 0, -8)},
                      MoveCase{"Left", keys_of({&input_t::moveleft}), vec3(8, 0, 0)},
                      MoveCase{"Right", keys_of({&input_t::moveright}), vec3(-8, 0, 0)},
                      MoveCase{"Jump", keys_of({&input_t::jump}), vec3(0, 8, 0)},
                      MoveCase{"Duck", keys_of({&input_t::duck}), vec3(0, -8, 0)},
                      MoveCase{"ForwardAndBackCancel", keys_of({&input_t::moveup, &input_t::movedown}), vec3()},
                      MoveCase{"SeveralAddUp", keys_of({&input_t::moveup, &input_t::moveright, &input_t::jump}),
                               vec3(-8, 8, 8)},
                      MoveCase{"NothingHeld", input_t{}, vec3()}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(FrameTurn, RotateVectorIsTheWrittenOutRotation) {
    const vec3 axes[] = {vec3(0, 1, 0), vec3(1, 0, 0), vec3(0.6f, 0.8f, 0)};
    const float angles[] = {0.3f, -1.2f, 3.0f};
    for (const vec3& axis : axes)
        for (float a : angles) {
            vec3 v(0.3f, -2.0f, 5.0f);
            vec3 expected = rotated(v, axis, a);
            rotate_vector(a, v, axis);
            expect_vec(v, expected.x, expected.y, expected.z, 1e-4f);
        }
}

TEST(FrameTurn, YawTurnsAboutTheWorldUp) {
    Frame f = reset_frame();
    // delta.x / 100 * sensitivity radians: a quarter turn.
    f.update(vec2(50.0f * (float)M_PI, 0.0f), 1.0f, true);
    expect_vec(f.forward, 1, 0, 0);
    expect_vec(f.up, 0, 1, 0);
    // The sensitivity scales the same turn.
    Frame g = reset_frame();
    g.update(vec2(25.0f * (float)M_PI, 0.0f), 2.0f, true);
    expect_vec(g.forward, 1, 0, 0);
}

TEST(FrameTurn, PitchTiltsAboutTheRightAxis) {
    Frame f = reset_frame();
    f.update(vec2(0.0f, 10.0f), 1.0f, true);  // 0.1 radian
    vec3 right(-1, 0, 0);
    vec3 fwd = rotated(vec3(0, 0, -1), right, 0.1f);
    vec3 up = rotated(vec3(0, 1, 0), right, 0.1f);
    expect_vec(f.forward, fwd.x, fwd.y, fwd.z);
    expect_vec(f.up, up.x, up.y, up.z);
}

TEST(FrameTurn, ClampKeepsThePitchThatWouldTipOver) {
    // 10 radians of pitch leaves up pointing below the horizon.
    Frame clamped = reset_frame();
    clamped.update(vec2(0.0f, 1000.0f), 1.0f, true);
    expect_vec(clamped.forward, 0, 0, -1);
    expect_vec(clamped.up, 0, 1, 0);

    // The yaw of the same motion stays; only the tilt is undone.
    Frame turned = reset_frame();
    turned.update(vec2(50.0f * (float)M_PI, 1000.0f), 1.0f, true);
    expect_vec(turned.forward, 1, 0, 0);
    expect_vec(turned.up, 0, 1, 0);

    // Without the clamp the frame rolls over.
    Frame free_frame = reset_frame();
    free_frame.update(vec2(0.0f, 1000.0f), 1.0f, false);
    EXPECT_LT(free_frame.up.y, 0.0f);
    EXPECT_NEAR(free_frame.up.y, cosf(10.0f), approx);
}

TEST(FrameTurn, ZeroDeltaOnlyRenormalises) {
    Frame f = reset_frame();
    f.forward = vec3(0, 0, -3);
    f.up = vec3(0, 2, 0);
    f.pos = vec3(5, 6, 7);
    f.update(vec2(0, 0), 1.0f, true);
    expect_vec(f.forward, 0, 0, -1);
    expect_vec(f.up, 0, 1, 0);
    expect_vec(f.pos, 5, 6, 7);
}

}  // namespace
