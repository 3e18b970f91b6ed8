// The vector value types: packed layouts that file and network records rely on, the operator
// meanings (dot product, sum of quotients), the guarded normalisation and the tolerant equality.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

#include "math/vector.h"

namespace {

// NaN compares unequal even to itself, which the equality and angle tests rely on.
const float nan_f = std::numeric_limits<float>::quiet_NaN();

// Compares by component because the vectors' own == is tolerant. A tolerance of 0 demands equal
// values, though -0 still passes for 0; a NaN fails.
void expect_vec(const vec3& v, float x, float y, float z, float tol) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(Vector, LayoutsArePackedFloatsZeroByDefault) {
    static_assert(offsetof(vec2, y) == 4, "");
    static_assert(offsetof(vec3, y) == 4 && offsetof(vec3, z) == 8, "");
    static_assert(offsetof(vec4, z) == 8 && offsetof(vec4, w) == 12, "");
    vec3 a[2];
    // A stride of 12 bytes means no padding between elements, so the two vectors are six floats in
    // a row.
    EXPECT_EQ((const char*)&a[1].x - (const char*)&a[0].x, 12);
    const float* f = &a[0].x;
    for (int i = 0; i < 6; i++) EXPECT_EQ(f[i], 0.0f);
    vec2 b;
    vec4 c;
    EXPECT_EQ(b.x + b.y, 0.0f);
    EXPECT_TRUE(c.x == 0 && c.y == 0 && c.z == 0 && c.w == 0);
    vec3 d(vec4(1, 2, 3, 4));  // drops w
    EXPECT_TRUE(d.x == 1 && d.y == 2 && d.z == 3);
}

TEST(Vector, OperatorsBetweenVectorsAreDotAndQuotientSum) {
    // 4 - 10 + 18 = 12, and below 2/1 + 4/2 + 6/3 = 6. Small whole numbers are exact in a float,
    // so plain equality will do.
    EXPECT_EQ(vec3(1, 2, 3) * vec3(4, -5, 6), 12.0f);
    EXPECT_EQ(vec3(2, 4, 6) / vec3(1, 2, 3), 6.0f);
    EXPECT_EQ(vec2(3, 4) * vec2(2, -1), 2.0f);
    EXPECT_EQ(vec2(3, 8) / vec2(3, 2), 5.0f);
}

TEST(Vector, ScalingAndInPlaceOperators) {
    vec3 a(1, -2, 4);
    vec3 b = a * 2;
    vec3 c = a / 4;
    expect_vec(a, 1, -2, 4, 0);  // copies: a unchanged
    expect_vec(b, 2, -4, 8, 0);
    expect_vec(c, 0.25f, -0.5f, 1, 0);
    a += vec3(1, 1, 1);
    expect_vec(a, 2, -1, 5, 0);
    a -= vec3(2, 0, 1);
    expect_vec(a, 0, -1, 4, 0);
    a *= -1;
    expect_vec(a, 0, 1, -4, 0);
    expect_vec(vec3(1, 2, 3) + vec3(1, 1, 1), 2, 3, 4, 0);
    expect_vec(vec3(1, 2, 3) - vec3(1, 1, 1), 0, 1, 2, 0);

    vec3 n = -vec3(0, 1, -2);
    // The sign bit has to be read, since -0 == 0 is true.
    EXPECT_TRUE(std::signbit(n.x)) << "0 becomes -0";
    EXPECT_EQ(n.y, -1.0f);
    EXPECT_EQ(n.z, 2.0f);

    vec4 v(1, 2, 3, 4);
    v *= 2;
    v += vec4(1, 1, 1, 1);
    // Adding a scalar reaches w too: 4 * 2 + 1 + 0.5 = 9.5.
    v += 0.5f;
    EXPECT_TRUE(v.x == 3.5f && v.y == 5.5f && v.z == 7.5f && v.w == 9.5f);

    vec2 p(1, 2);
    p *= 3;
    EXPECT_TRUE(p.x == 3 && p.y == 6);
    vec2 q = (p + vec2(1, 1)) - vec2(0, 2);
    EXPECT_TRUE(q.x == 4 && q.y == 5);
    vec2 r = q / 2;
    EXPECT_TRUE(r.x == 2 && r.y == 2.5f);
}

TEST(Vector, CrossProductIsRightHanded) {
    // The fourth row swaps the arguments of the first, which flips the sign. In the last row x is
    // 2*6 - 3*5 = -3.
    struct { vec3 a, b, c; } cases[] = {
        {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)},
        {vec3(0, 1, 0), vec3(0, 0, 1), vec3(1, 0, 0)},
        {vec3(0, 0, 1), vec3(1, 0, 0), vec3(0, 1, 0)},
        {vec3(0, 1, 0), vec3(1, 0, 0), vec3(0, 0, -1)},
        {vec3(1, 2, 3), vec3(4, 5, 6), vec3(-3, 6, -3)},
    };
    for (auto& c : cases) {
        vec3 r = vec3::crossproduct(c.a, c.b);
        expect_vec(r, c.c.x, c.c.y, c.c.z, 0);
    }
}

TEST(Vector, EqualityIsWithinOneTenThousandth) {
    EXPECT_TRUE(vec3(1, 2, 3) == vec3(1.00009f, 2, 3));
    // The nearest float to 1.0001 lies slightly above it, so the difference is just past the
    // tolerance. The next two rows do the same for y and z.
    EXPECT_FALSE(vec3(1, 2, 3) == vec3(1.0001f, 2, 3));
    EXPECT_FALSE(vec3(1, 2, 3) == vec3(1, 2.0002f, 3));
    EXPECT_FALSE(vec3(1, 2, 3) == vec3(1, 2, 2.9998f));
    // A NaN difference fails any comparison, so equality must require "within tolerance";
    // rejecting only "beyond tolerance" would call these equal.
    EXPECT_FALSE(vec3(nan_f, 0, 0) == vec3(nan_f, 0, 0));
    EXPECT_FALSE(vec3(0, 0, 0) == vec3(0, nan_f, 0));
}

TEST(Vector, NormalizeLeavesTooShortVectorsAlone) {
    vec3 zero;
    zero.normalize();
    expect_vec(zero, 0, 0, 0, 0);
    vec3 tiny(0.001f, 0, 0);
    tiny.normalize();
    expect_vec(tiny, 0.001f, 0, 0, 0);
    // Squared lengths 9.9856e-6 and 1.024e-5, either side of 0.00001.
    vec3 below(0.00316f, 0, 0), above(0.0032f, 0, 0);
    below.normalize();
    above.normalize();
    EXPECT_EQ(below.x, 0.00316f);
    EXPECT_NEAR(above.x, 1.0f, 0.002f);
    vec2 below2(0.00316f, 0), above2(0, 0.0032f);
    below2.normalize();
    above2.normalize();
    EXPECT_EQ(below2.x, 0.00316f);
    EXPECT_NEAR(above2.y, 1.0f, 0.002f);

    vec3 a(3, 0, 4);
    // The result is the vector itself, not a copy, so calls can be chained.
    vec3& same = a.normalize();
    EXPECT_EQ(&same, &a);
    expect_vec(a, 0.6f, 0, 0.8f, 0.8f * 0.002f);
    // The factor is about 0.16% short of the exact 0.2, which is why the checks around it allow
    // 0.002.
    EXPECT_FLOAT_EQ(a.x, 3 * 0.19968976f);  // one Newton step of the bit guess for 1/5
    vec2 b(3, 4);
    b.normalize();
    EXPECT_NEAR(b.x, 0.6f, 0.002f);
    EXPECT_NEAR(b.y, 0.8f, 0.002f);
}

// w takes no part in the length and is not scaled: (3, 0, 4, 7) is divided by about 5 and keeps
// its 7.
TEST(Vector, Vec4NormalizeIsUnguardedAndKeepsW) {
    vec4 a(0, 0, 0, 5);
    a.normalize();
    EXPECT_TRUE(a.x == 0 && a.y == 0 && a.z == 0 && a.w == 5);
    vec4 b(3, 0, 4, 7);
    b.normalize();
    EXPECT_NEAR(b.x, 0.6f, 0.002f);
    EXPECT_NEAR(b.z, 0.8f, 0.002f);
    EXPECT_EQ(b.w, 7.0f);
    // The vec3 version leaves this same x of 0.001 unchanged, so the two types differ for short
    // vectors.
    vec4 c(0.001f, 0, 0, 2);  // too short for inv_sqrt: becomes zero
    c.normalize();
    EXPECT_TRUE(c.x == 0 && c.w == 2);
    EXPECT_NEAR(vec4(3, 0, 4, 100).magnitude(), 5.0f, 1e-4f);
}

TEST(Vector, MagnitudeUsesTheApproximateRoot) {
    EXPECT_EQ(vec3(0, 4, 0).magnitude(), 4.0f);  // newton_sqrt(16) is exact
    EXPECT_NEAR(vec3(3, 0, 4).magnitude(), 5.0f, 1e-4f);
    // The squared length takes no root, so 1 + 4 + 9 is exact.
    EXPECT_EQ(vec3(1, 2, 3).magnitude_sq(), 14.0f);
    EXPECT_NEAR(vec2(6, 8).magnitude(), 10.0f, 1e-4f);
    EXPECT_EQ(vec2(1, 2).magnitude_sq(), 5.0f);
    EXPECT_EQ(vec3().magnitude(), 0.0f);
}

TEST(Vector, ProjectAndReflect) {
    expect_vec(vec3(1, 0, 0).project(vec3(3, 4, 0)), 3, 0, 0, 0);
    // The receiver is the axis and need not be of unit length: the dot product 8 over the squared
    // length 4 gives 2, and 2 * (0, 2, 0) is (0, 4, 0).
    expect_vec(vec3(0, 2, 0).project(vec3(3, 4, 5)), 0, 4, 0, 0);
    // Here the receiver is the incoming vector and the argument the unit normal: the dot product
    // is -1, and taking away twice that along the normal turns y from -1 to 1.
    expect_vec(vec3(1, -1, 0).reflect(vec3(0, 1, 0)), 1, 1, 0, 0);
    vec2 r = vec2(2, -3).reflect(vec2(0, 1));
    EXPECT_TRUE(r.x == 2 && r.y == 3);
    vec2 p = vec2(1, 1).project(vec2(2, 0));
    EXPECT_TRUE(p.x == 1 && p.y == 1);
}

TEST(Vector, AngleReadsTheArcCosineTable) {
    EXPECT_FLOAT_EQ(vec3(1, 0, 0).angle(vec3(0, 1, 0)), 1.5707963f);
    EXPECT_EQ(vec3(1, 0, 0).angle(vec3(2, 0, 0)), 0.0f);  // parallel: facos(1)
    EXPECT_FLOAT_EQ(vec3(1, 0, 0).angle(vec3(-4, 0, 0)), 3.1415927f);
    // Cosine 0.6: pi/2 - entry 160; cosine 5/13: pi/2 - entry 138, not the exact 1.1760052.
    EXPECT_FLOAT_EQ(vec3(1, 0, 0).angle(vec3(3, 0, 4)), (float)(1.5707963267948966 - 0.6435011));
    // The table gives about 1.1810, some 0.005 above the true angle, so callers get a coarse value
    // between the exact ends.
    EXPECT_FLOAT_EQ(vec3(1, 0, 0).angle(vec3(5, 12, 0)), (float)(1.5707963267948966 - 0.3897963));
    EXPECT_FLOAT_EQ(vec2(0, 1).angle(vec2(5, 0)), 1.5707963f);
}

// The quotient is 0/0 for a zero vector; an angle of 0 keeps NaN out of the callers.
TEST(Vector, AngleWithAZeroVectorIsZero) {
    EXPECT_EQ(vec3().angle(vec3(1, 0, 0)), 0.0f);
    // Either operand can make the divisor zero, so both sides are tried.
    EXPECT_EQ(vec3(1, 0, 0).angle(vec3()), 0.0f);
    EXPECT_EQ(vec3().angle(vec3()), 0.0f);
    EXPECT_EQ(vec2().angle(vec2(0, 1)), 0.0f);
    // A NaN component makes the cosine NaN as well, and it too must come out as 0.
    EXPECT_EQ(vec3(1, 0, 0).angle(vec3(nan_f, 0, 0)), 0.0f);
}

}  // namespace
