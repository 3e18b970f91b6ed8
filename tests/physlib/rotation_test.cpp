// Rotation and translation builders: the table trigonometry's exact elements and the order in
// which the combined rotations act.
#include <gtest/gtest.h>

#include "physlib/rotation.h"
#include "random_shapes.h"

namespace {

TEST(PhyslibRotation, ZRotationOf90FromTheTable) {
    // 90 degrees is 1.5707969 rad, just past pi/2: the cosine wraps to the table's last entry.
    const float c = -0.0031853018f, s = 0.99999968f;
    float want[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    matrix4 m = ZRotation(90);
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(m.m[i], want[i]) << i;
    matrix3 m3 = ZRotation3(90);
    float want3[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(m3.m[i], want3[i]) << i;
}

TEST(PhyslibRotation, NoRotationIsNearlyTheIdentity) {
    const float d = 0.99999936f;  // the square of the table's sin(1.57)
    matrix4 m = Rotation(0, 0, 0);
    matrix3 m3 = Rotation3x3(0, 0, 0);
    for (int i = 0; i < 16; i++) {
        bool diagonal = i % 5 == 0;
        EXPECT_FLOAT_EQ(m.m[i], i == 15 ? 1 : diagonal ? d : 0) << i;
    }
    for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(m3.m[i], i % 4 == 0 ? d : 0) << i;
}

TEST(PhyslibRotation, TranslationMovesThePointOnly) {
    vec4 p = Translation(vec3(1, 2, 3)) * vec4(0, 0, 0, 1);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.z, 3);
    EXPECT_EQ(p.w, 1);
    vec4 d = Translation(vec3(1, 2, 3)) * vec4(4, 5, 6, 0);  // a direction is not moved
    EXPECT_EQ(d.x, 4);
    EXPECT_EQ(d.z, 6);
}

TEST(PhyslibRotation, SingleAxisTurnsAndTheirOrder) {
    const float tol = 0.01f;  // the table's step
    struct Case {
        const char* name;
        vec4 got;
        vec3 want;
    } cases[] = {
        {"x by 90 takes y to z", XRotation(90) * vec4(0, 1, 0, 0), vec3(0, 0, 1)},
        {"y by 90 takes z to x", YRotation(90) * vec4(0, 0, 1, 0), vec3(1, 0, 0)},
        {"z by 90 takes x to y", ZRotation(90) * vec4(1, 0, 0, 0), vec3(0, 1, 0)},
        {"y by -90 takes x to z", YRotation(-90) * vec4(1, 0, 0, 0), vec3(0, 0, 1)},
        // Pitch acts before yaw: y goes to z under the pitch, then z to x under the yaw.
        {"pitch then yaw", Rotation(90, 90, 0) * vec4(0, 1, 0, 0), vec3(1, 0, 0)},
        // Roll acts first: x goes to y under the roll, then y to z under the pitch.
        {"roll then pitch", Rotation(90, 0, 90) * vec4(1, 0, 0, 0), vec3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_vec(vec3(c.got.x, c.got.y, c.got.z), c.want, tol);
    }
    expect_vec(Rotation3x3(90, 90, 0) * vec3(0, 1, 0), vec3(1, 0, 0), tol);
    expect_vec(Rotation3x3(90, 0, 90) * vec3(1, 0, 0), vec3(0, 0, 1), tol);
}

TEST(PhyslibRotation, ThreeByThreeMatchesTheUpperLeftOfFourByFour) {
    Rng rng(150);
    for (int i = 0; i < 50; i++) {
        float p = rng.uniform(-400, 400), y = rng.uniform(-400, 400), r = rng.uniform(-400, 400);
        matrix4 m = Rotation(p, y, r);
        matrix3 m3 = Rotation3x3(p, y, r);
        for (int col = 0; col < 3; col++)
            for (int row = 0; row < 3; row++) EXPECT_NEAR(m3.m[3 * col + row], m.m[4 * col + row], 1e-6f);
        // A rotation keeps lengths, up to the table's error.
        vec3 v = m3 * vec3(1, 2, 3);
        EXPECT_NEAR(exact_length(v), exact_length(vec3(1, 2, 3)), 0.05f);
    }
}

}  // namespace
