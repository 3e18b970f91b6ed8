// The decisions of the frame's passes that need no device: the dynamic resolution's steps from a
// frame's time, and the view a portal entity looks along for its angle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/entity.h"
#include "engine/render_passes.h"

namespace {

// The sides a run of frames of one length leads through, from a scale of 1.
std::vector<int> sides_after(double ms, int frames) {
    std::vector<int> out;
    float scale = 1.0f;
    for (int k = 0; k < frames; k++) {
        scale = dynamic_resolution_scale(scale, ms);
        out.push_back(dynamic_resolution_side(scale));
    }
    return out;
}

TEST(DynamicResolution, SlowFramesShrinkAndFastFramesGrowTheTargetWithinTheirBounds) {
    // 20 ms is 50 frames a second: three quarters a step until the scale is no longer above 0.1
    // (the ninth step starts from about 0.1001); then nothing changes.
    EXPECT_EQ(sides_after(20.0, 11), (std::vector<int>{768, 576, 432, 324, 243, 182, 136, 102, 76, 76, 76}));
    // 8 ms is 125 a second: five quarters a step until 2.44 is no longer below 2.
    EXPECT_EQ(sides_after(8.0, 6), (std::vector<int>{1280, 1600, 2000, 2500, 2500, 2500}));
}

TEST(DynamicResolution, FramesBetweenTheBoundsAndTimesThatAreNoTimeChangeNothing) {
    const double keep[] = {12.5 /* 80 fps */, 10.0 /* 100 */, 16.0 /* 62.5 */, 0.0, -5.0, NAN, INFINITY};
    for (double ms : keep) EXPECT_EQ(dynamic_resolution_scale(1.0f, ms), 1.0f) << ms << " ms";
    EXPECT_EQ(dynamic_resolution_scale(0.1f, 20.0), 0.1f) << "not above the lowest scale";
    EXPECT_EQ(dynamic_resolution_scale(2.0f, 8.0), 2.0f) << "not below the highest";
    EXPECT_EQ(dynamic_resolution_side(0.0f), 1) << "a target keeps a pixel";
}

// The view direction (the way the view looks: minus its third row) and the eye it was built at.
vec3 looks_along(const matrix4& view) { return vec3(-view.m[2], -view.m[6], -view.m[10]); }

TEST(PortalView, TheAngleChoosesOneOfFourViewsAtTheEntitysPosition) {
    const vec3 forward(0, 0, -1), right(1, 0, 0), left(-1, 0, 0), backward(0, 0, 1);
    struct {
        int angle;  // -1000: no mover record
        vec3 looks;
    } const cases[] = {
        {0, forward},    {360, forward},  {45, right},     {90, right},     {225, left},
        {270, left},     {180, backward}, {245, backward}, {135, backward}, {315, backward},
        {-1, backward},  {-1000, backward},
    };
    for (const auto& c : cases) {
        Entity e;
        e.position = vec3(10, 20, 30);
        if (c.angle != -1000) {
            e.mover = new mover_t();  // the entity owns it
            e.mover->angle = c.angle;
        }
        matrix4 view;
        portal_view(e, view);
        const vec3 got = looks_along(view);
        EXPECT_TRUE(got == c.looks) << "angle " << c.angle << ": (" << got.x << ", " << got.y << ", " << got.z << ")";
        // The eye is at the entity: the view takes its position to the origin.
        const float* m = view.m;
        const vec3 p = e.position;
        EXPECT_NEAR(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], 0.0f, 1e-4f);
        EXPECT_NEAR(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14], 0.0f, 1e-4f);
    }
}

}  // namespace
