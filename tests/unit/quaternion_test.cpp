// Joint rotations: scalar-first layout, the Hamilton product, the matrix conversion both ways
// (and its agreement with the turn MD5 skinning applies), the rebuilt scalar and slerp.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <cstddef>
#include <random>

#include "math/quaternion.h"

namespace {

void expect_quat(const quaternion& q, float s, float x, float y, float z, float tol) {
    EXPECT_NEAR(q.s, s, tol);
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
}

// q or -q: both are the same rotation.
void expect_same_rotation(const quaternion& got, const quaternion& want, float tol) {
    float sign = (got.s * want.s + got.x * want.x + got.y * want.y + got.z * want.z) < 0 ? -1.f : 1.f;
    expect_quat(got, sign * want.s, sign * want.x, sign * want.y, sign * want.z, tol);
}

quaternion unit(float s, float x, float y, float z) {
    float n = std::sqrt(s * s + x * x + y * y + z * z);
    return quaternion(s / n, x / n, y / n, z / n);
}

float mag(const quaternion& q) { return std::sqrt(q.s * q.s + q.x * q.x + q.y * q.y + q.z * q.z); }

TEST(Quaternion, ScalarFirstAndAHalfTurnByDefault) {
    static_assert(offsetof(quaternion, s) == 0 && offsetof(quaternion, x) == 4, "");
    static_assert(offsetof(quaternion, y) == 8 && offsetof(quaternion, z) == 12, "");
    quaternion d;
    expect_quat(d, 0, 0, 1, 0, 0);
    matrix3 m = d.to_matrix();
    const float half_turn_y[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    for (int i = 0; i < 9; i++) EXPECT_EQ(m.m[i], half_turn_y[i]) << i;
    expect_quat(quaternion(2, vec3(3, 4, 5)), 2, 3, 4, 5, 0);
    expect_quat(quaternion(2, 3, 4, 5), 2, 3, 4, 5, 0);
}

TEST(Quaternion, ComponentwiseArithmetic) {
    quaternion a(1, 2, 3, 4), b(0.5f, -1, 2, 0);
    expect_quat(a + b, 1.5f, 1, 5, 4, 0);
    expect_quat(a - b, 0.5f, 3, 1, 4, 0);
    expect_quat(-a, -1, -2, -3, -4, 0);
    expect_quat(a * 2, 2, 4, 6, 8, 0);
    expect_quat(a / 2, 0.5f, 1, 1.5f, 2, 0);
    expect_quat(a.conjugate(), 1, -2, -3, -4, 0);
    quaternion c = a;
    c += b;
    expect_quat(c, 1.5f, 1, 5, 4, 0);
    c -= b;
    expect_quat(c, 1, 2, 3, 4, 0);
    EXPECT_FLOAT_EQ(a.magnitude(), 5.4772291f);  // newton_sqrt(30)
    c.normalize();
    const float n = 5.4772291f;
    expect_quat(c, 1 / n, 2 / n, 3 / n, 4 / n, 1e-7f);
}

TEST(Quaternion, HamiltonProduct) {
    quaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    expect_quat(i * j, 0, 0, 0, 1, 0);
    expect_quat(j * i, 0, 0, 0, -1, 0);
    expect_quat(j * k, 0, 1, 0, 0, 0);
    expect_quat(k * i, 0, 0, 1, 0, 0);
    expect_quat(i * i, -1, 0, 0, 0, 0);
    expect_quat(quaternion(1, 2, 3, 4) * quaternion(5, 6, 7, 8), -60, 12, 30, 24, 0);
    // In place, from the values before the call even when the operand is the object itself.
    quaternion q(1, 2, 3, 4);
    q *= q;
    expect_quat(q, -28, 4, 6, 8, 0);
    quaternion r(1, 2, 3, 4);
    r *= quaternion(5, 6, 7, 8);
    expect_quat(r, -60, 12, 30, 24, 0);
}

TEST(Quaternion, VectorProductIsThePureQuaternionOnTheLeft) {
    quaternion q(1, 2, 3, 4);
    expect_quat(q * vec3(1, 0, 0), -2, 1, -4, 3, 0);
    expect_quat(q * vec3(0, 1, 0), -3, 4, 1, -2, 0);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-2, 2);
    for (int n = 0; n < 20; n++) {
        quaternion a(u(rng), u(rng), u(rng), u(rng));
        vec3 v(u(rng), u(rng), u(rng));
        quaternion want = quaternion(0, v) * a, got = a * v;
        expect_quat(got, want.s, want.x, want.y, want.z, 1e-5f);
    }
}

TEST(Quaternion, ComputeWTakesTheNegativeRoot) {
    quaternion q(7, 0, 0, 0);
    q.compute_w();
    EXPECT_EQ(q.s, -1.0f);
    q = quaternion(7, 1, 1, 0);  // vector part longer than 1
    q.compute_w();
    EXPECT_EQ(q.s, 0.0f);
    q = quaternion(7, 0.6f, 0, 0);
    q.compute_w();
    EXPECT_NEAR(q.s, -0.8f, 1e-6f);
    expect_quat(q, q.s, 0.6f, 0, 0, 0);
}

TEST(Quaternion, ToMatrixTurnsTheAxes) {
    // 90 degrees about z: x goes to y. The columns are the images of the axes.
    const float h = std::sqrt(0.5f);
    matrix3 m = quaternion(h, 0, 0, h).to_matrix();
    const float z90[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++) EXPECT_NEAR(m.m[i], z90[i], 1e-6f) << i;
    vec3 r = m * vec3(1, 0, 0);
    EXPECT_TRUE(r == vec3(0, 1, 0));
    // 120 degrees about (1,1,1): x to y, y to z, z to x.
    m = quaternion(0.5f, 0.5f, 0.5f, 0.5f).to_matrix();
    const float cyc[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    for (int i = 0; i < 9; i++) EXPECT_EQ(m.m[i], cyc[i]) << i;
}

TEST(Quaternion, RotateBuildsTheTableQuaternionAndTurns) {
    quaternion q;
    vec3 r = q.rotate(1.5707964f, vec3(0, 0, 1), vec3(1, 0, 0));
    // Half angle pi/4: fsin and fcos both read entry 78, so q is not quite of unit length and
    // the turned vector is 2 * 0.70327942^2 long.
    const float c = 0.70327942f;
    expect_quat(q, c, 0, 0, c, 0);
    EXPECT_NEAR(r.x, 0, 1e-7f);
    EXPECT_NEAR(r.y, 2 * c * c, 1e-6f);
    EXPECT_NEAR(r.z, 0, 1e-7f);
}

// MD5 skinning turns a weight's position by q (x) (0, v) (x) conjugate(q); to_matrix must give
// that same turn, or a mesh skinned through matrices would rotate its joints backwards.
TEST(Quaternion, ToMatrixAgreesWithRotate) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int n = 0; n < 200; n++) {
        vec3 axis(u(rng), u(rng), u(rng));
        float len = std::sqrt(axis * axis);
        axis = axis / len;
        vec3 v(u(rng) * 10, u(rng) * 10, u(rng) * 10);
        quaternion q;
        vec3 turned = q.rotate(u(rng) * 6.0f, axis, v);
        // The table quaternion is a little short of unit length; rotate scales by its square.
        float n2 = q.s * q.s + q.x * q.x + q.y * q.y + q.z * q.z;
        quaternion qn = q / std::sqrt(n2);
        vec3 m = qn.to_matrix() * v;
        EXPECT_NEAR(turned.x, m.x * n2, 1e-4f) << n;
        EXPECT_NEAR(turned.y, m.y * n2, 1e-4f) << n;
        EXPECT_NEAR(turned.z, m.z * n2, 1e-4f) << n;
        // And the sandwich written with the products.
        quaternion s = qn * quaternion(0, v) * qn.conjugate();
        EXPECT_NEAR(s.x, m.x, 1e-4f);
        EXPECT_NEAR(s.y, m.y, 1e-4f);
        EXPECT_NEAR(s.z, m.z, 1e-4f);
    }
}

struct BranchCase {
    const char* why;
    quaternion q;
    quaternion expected;  // the sign each branch yields: its divisor is positive
};

void PrintTo(const BranchCase& c, std::ostream* os) { *os << c.why; }

class ToQuat : public ::testing::TestWithParam<BranchCase> {};

TEST_P(ToQuat, InvertsToMatrix) {
    const BranchCase& c = GetParam();
    quaternion back(9, 9, 9, 9);
    back.to_quat(c.q.to_matrix());
    expect_quat(back, c.expected.s, c.expected.x, c.expected.y, c.expected.z, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Branches, ToQuat,
    ::testing::Values(
        BranchCase{"trace 1.56 > 0", quaternion(0.8f, 0.6f, 0, 0), quaternion(0.8f, 0.6f, 0, 0)},
        BranchCase{"trace -0.96, m[0] = 0.64 largest", quaternion(0.1f, 0.9f, 0.3f, 0.3f),
                   quaternion(0.1f, 0.9f, 0.3f, 0.3f)},
        BranchCase{"m[4] largest", quaternion(0.1f, 0.3f, 0.9f, 0.3f),
                   quaternion(0.1f, 0.3f, 0.9f, 0.3f)},
        BranchCase{"m[8] largest", quaternion(0.1f, 0.3f, 0.3f, 0.9f),
                   quaternion(0.1f, 0.3f, 0.3f, 0.9f)},
        BranchCase{"m[0] largest, negative x: -q", quaternion(0.1f, -0.9f, 0.3f, 0.3f),
                   quaternion(-0.1f, 0.9f, -0.3f, -0.3f)},
        BranchCase{"m[8] largest, negative z: -q", quaternion(-0.1f, 0.3f, -0.3f, -0.9f),
                   quaternion(0.1f, -0.3f, 0.3f, 0.9f)},
        BranchCase{"the default half turn about y: m[4] = 1", quaternion(), quaternion()}));

TEST(Quaternion, ToQuatOfToMatrixIsTheSameRotation) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int n = 0; n < 500; n++) {
        quaternion q = unit(u(rng), u(rng), u(rng), u(rng));
        quaternion back;
        back.to_quat(q.to_matrix());
        expect_same_rotation(back, q, 2e-5f);
    }
}

TEST(Quaternion, SlerpEnds) {
    quaternion a = unit(1, 2, 3, 4), b = unit(-2, 1, 0, 1), out;
    quaternion::slerp(a, b, 0, out);
    expect_quat(out, a.s, a.x, a.y, a.z, 0);
    quaternion::slerp(a, b, -1, out);
    expect_quat(out, a.s, a.x, a.y, a.z, 0);
    quaternion::slerp(a, b, 1, out);
    expect_quat(out, b.s, b.x, b.y, b.z, 0);
    quaternion::slerp(a, b, 2, out);
    expect_quat(out, b.s, b.x, b.y, b.z, 0);
}

TEST(Quaternion, SlerpWeightsComeFromTheTables) {
    // a . b = 0: theta = pi/2, both weights fsin(pi/4) / fsin(pi/2) = entry 78 / entry 157.
    quaternion out;
    quaternion::slerp(quaternion(1, 0, 0, 0), quaternion(0, 1, 0, 0), 0.5f, out);
    const float w = (float)(0.70327942 / 0.99999968);
    expect_quat(out, w, w, 0, 0, 1e-7f);
}

// q and -q are one rotation: a negative dot product blends towards -b, the short way.
TEST(Quaternion, SlerpTakesTheShorterArc) {
    quaternion a(1, 0, 0, 0), b(-0.6f, 0.8f, 0, 0), out;
    quaternion::slerp(a, b, 0.5f, out);
    // With -b = (0.6, -0.8, 0, 0): theta = pi/2 - entry 160, weights entry 46 / entry 92.
    const double w = 0.44394811 / 0.79560162;
    expect_quat(out, (float)(1.6 * w), (float)(-0.8 * w), 0, 0, 1e-6f);

    quaternion::slerp(a, -a, 0.5f, out);  // the same rotation: stays
    expect_same_rotation(out, a, 1e-6f);
    EXPECT_NEAR(mag(out), 1, 1e-5f);
}

// MD5 blending slerps every joint every frame, most of them unchanged between frames.
TEST(Quaternion, SlerpOfEqualOrNearlyEqualJointsStaysUnit) {
    quaternion q = unit(0.5f, 0.5f, 0.5f, 0.5f), out;
    for (float t : {0.1f, 0.25f, 0.5f, 0.9f}) {
        quaternion::slerp(q, q, t, out);
        expect_quat(out, q.s, q.x, q.y, q.z, 1e-6f);
    }
    // A dot product rounded above 1.
    quaternion big = q * 1.0000002f;
    quaternion::slerp(q, big, 0.5f, out);
    EXPECT_TRUE(std::isfinite(out.s) && std::isfinite(out.x) && std::isfinite(out.y) &&
                std::isfinite(out.z));
    EXPECT_NEAR(mag(out), 1, 1e-5f);

    // Closer than the arc-cosine table resolves (a . b = 0.9999): the table would weigh these
    // 0.858 and 0.072 at t = 0.1, shrinking the joint by 7 %.
    quaternion a(1, 0, 0, 0), b = unit(0.9999f, 0.0141386f, 0, 0);
    for (float t : {0.1f, 0.5f, 0.9f}) {
        quaternion::slerp(a, b, t, out);
        EXPECT_NEAR(mag(out), 1, 1e-5f) << t;
        EXPECT_GT(out.x, 0);
        EXPECT_LT(out.x, b.x);
        EXPECT_NEAR(out.x, t * b.x, 0.01f * b.x) << t;
    }
}

}  // namespace
