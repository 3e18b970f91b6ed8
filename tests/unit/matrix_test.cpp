// The matrices: column-major storage, products in which the left operand acts first, inverses,
// and the projection and view builders whose elements the shader programs take as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>

#include "math/matrix.h"

namespace {

void expect_elements(const float* m, std::initializer_list<float> expected, float tol) {
    int i = 0;
    for (float e : expected) {
        EXPECT_NEAR(m[i], e, tol) << "element " << i;
        i++;
    }
}

void expect_vec4(const vec4& v, float x, float y, float z, float w, float tol) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
    EXPECT_NEAR(v.w, w, tol);
}

matrix4 identity4() { return matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

matrix4 translation(float x, float y, float z) {
    matrix4 m = identity4();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// A turn of `deg` degrees about y, by the library's cosine (right-handed: x goes to -z at 90).
matrix4 turn_y(double deg) {
    double a = deg * 3.141592653589793 / 180;
    float c = (float)std::cos(a), s = (float)std::sin(a);
    return matrix4(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

// A random affine transform: a rotation about a random axis, a scale and a translation.
matrix4 random_affine(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1, 1), sc(0.5f, 3);
    float ax = u(rng), ay = u(rng), az = u(rng);
    float len = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= len; ay /= len; az /= len;
    float a = u(rng) * 3.1f, c = std::cos(a), s = std::sin(a), t = 1 - c;
    float k = sc(rng);
    // Rodrigues, column-major: column j is the image of axis j.
    return matrix4(k * (t * ax * ax + c), k * (t * ax * ay + s * az), k * (t * ax * az - s * ay), 0,
                   k * (t * ax * ay - s * az), k * (t * ay * ay + c), k * (t * ay * az + s * ax), 0,
                   k * (t * ax * az + s * ay), k * (t * ay * az - s * ax), k * (t * az * az + c), 0,
                   u(rng) * 100, u(rng) * 100, u(rng) * 100, 1);
}

TEST(Matrix, ProductsOfVectorsAreColumnMajor) {
    // Columns (1,2,3), (4,5,6), (7,8,9).
    matrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    vec3 r = a * vec3(1, 0, 0);
    EXPECT_TRUE(r.x == 1 && r.y == 2 && r.z == 3) << "column 0";
    r = a * vec3(1, 10, 100);
    EXPECT_TRUE(r.x == 741 && r.y == 852 && r.z == 963);

    // The translation of an affine matrix is m[12..14].
    vec4 p = translation(1, 2, 3) * vec4(0, 0, 0, 1);
    expect_vec4(p, 1, 2, 3, 1, 0);
    vec4 d = translation(1, 2, 3) * vec4(1, 1, 1, 0);  // a direction is not moved
    expect_vec4(d, 1, 1, 1, 0, 0);
    matrix4 b(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    expect_vec4(b * vec4(1, 0, 0, 0), 1, 2, 3, 4, 0);
    expect_vec4(b * vec4(0, 0, 0, 1), 13, 14, 15, 16, 0);
}

TEST(Matrix, ProductElementsFollowTheLeftActsFirstRule) {
    // C[3k+i] = sum over j of A[3k+j] B[3j+i], worked by hand.
    matrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 9), b(10, 11, 12, 13, 14, 15, 16, 17, 18);
    matrix3 c = a * b;
    expect_elements(c.m, {84, 90, 96, 201, 216, 231, 318, 342, 366}, 0);
}

TEST(Matrix, LeftOperandActsFirst) {
    // A moves by (1,0,0), B turns 90 degrees about y: A * B moves, then turns the translation.
    matrix4 a = translation(1, 0, 0), b = turn_y(90);
    expect_vec4((a * b) * vec4(0, 0, 0, 1), 0, 0, -1, 1, 1e-6f);
    expect_vec4(b * vec4(1, 0, 0, 1), 0, 0, -1, 1, 1e-6f);
    expect_vec4((b * a) * vec4(0, 0, 0, 1), 1, 0, 0, 1, 1e-6f);

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-2, 2);
    for (int n = 0; n < 50; n++) {
        matrix4 x, y;
        matrix3 x3, y3;
        for (float& e : x.m) e = u(rng);
        for (float& e : y.m) e = u(rng);
        for (float& e : x3.m) e = u(rng);
        for (float& e : y3.m) e = u(rng);
        vec4 v(u(rng), u(rng), u(rng), u(rng));
        vec4 lhs = (x * y) * v, rhs = y * (x * v);
        expect_vec4(lhs, rhs.x, rhs.y, rhs.z, rhs.w, 1e-4f);
        vec3 w(u(rng), u(rng), u(rng));
        vec3 l3 = (x3 * y3) * w, r3 = y3 * (x3 * w);
        EXPECT_NEAR(l3.x, r3.x, 1e-4f);
        EXPECT_NEAR(l3.y, r3.y, 1e-4f);
        EXPECT_NEAR(l3.z, r3.z, 1e-4f);

        // The pointer forms: operator*(p) has p on the right, premultiply on the left.
        matrix4 by_ptr = x * y.m, pre = x.premultiply(y.m), yx = y * x, xy = x * y;
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(by_ptr.m[i], xy.m[i]);
            EXPECT_EQ(pre.m[i], yx.m[i]);
        }
    }
}

TEST(Matrix, ElementwiseOperationsAndTranspose) {
    matrix4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    matrix4 t = a.transpose();
    expect_elements(t.m, {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}, 0);
    matrix4 s = a + t, d = a - t, k = a * 0.5f;
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(s.m[i], a.m[i] + t.m[i]);
        EXPECT_EQ(d.m[i], a.m[i] - t.m[i]);
        EXPECT_EQ(k.m[i], a.m[i] * 0.5f);
    }
    float raw[16];
    for (int i = 0; i < 16; i++) raw[i] = (float)(100 + i);
    matrix4 e;
    e = raw;
    for (int i = 0; i < 16; i++) EXPECT_EQ(e.m[i], raw[i]);

    matrix3 b(1, 2, 3, 4, 5, 6, 7, 8, 9);
    expect_elements(b.transpose().m, {1, 4, 7, 2, 5, 8, 3, 6, 9}, 0);
    matrix3 b2 = b + b, b0 = b - b, bh = b * 2.0f;
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(b2.m[i], 2 * b.m[i]);
        EXPECT_EQ(b0.m[i], 0.0f);
        EXPECT_EQ(bh.m[i], 2 * b.m[i]);
    }
}

TEST(Matrix, DeterminantCofactorsAndInverse3) {
    // Rows (2,0,1), (1,3,2), (1,1,2), stored by columns.
    matrix3 a(2, 1, 1, 0, 3, 1, 1, 2, 2);
    EXPECT_FLOAT_EQ(a.det(), 6);
    EXPECT_FLOAT_EQ(a.transpose().det(), 6);
    // Cofactor (row r, column c) sits at m[3c + r]: (0,0) = 4, (1,0) = 1, (2,0) = -3,
    // (0,1) = 0, (1,1) = 3, (2,1) = -3, (0,2) = -2, (1,2) = -2, (2,2) = 6.
    matrix3 c = a.cofactor();
    expect_elements(c.m, {4, 1, -3, 0, 3, -3, -2, -2, 6}, 1e-6f);
    matrix3 adj = a.adjoint();
    expect_elements(adj.m, {4, 0, -2, 1, 3, -2, -3, -3, 6}, 1e-6f);
    matrix3 inv = a.inverse();
    expect_elements(inv.m, {4 / 6.f, 0, -2 / 6.f, 1 / 6.f, 3 / 6.f, -2 / 6.f, -3 / 6.f, -3 / 6.f, 1},
                    1e-6f);
    expect_elements((inv * a).m, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-6f);
}

TEST(Matrix, DeterminantAndInverse4) {
    // Upper triangular (row r <= column c at m[4c + r]) with the diagonal 1, 2, 3, 4.
    matrix4 u(1, 0, 0, 0, 5, 2, 0, 0, 6, 7, 3, 0, 8, 9, 10, 4);
    EXPECT_FLOAT_EQ(u.det(), 24);
    EXPECT_FLOAT_EQ(u.transpose().det(), 24);
    matrix4 ui = u.inverse();
    matrix4 one = ui * u;
    for (int i = 0; i < 16; i++) EXPECT_NEAR(one.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;
    // Of a pure translation: the opposite translation.
    matrix4 ti = translation(3, -4, 5).inverse();
    expect_elements(ti.m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, 4, -5, 1}, 1e-6f);

    std::mt19937 rng(11);
    for (int n = 0; n < 100; n++) {
        matrix4 m = random_affine(rng);
        matrix4 p = m.inverse() * m, q = m * m.inverse();
        for (int i = 0; i < 16; i++) {
            float e = (i % 5 == 0) ? 1.0f : 0.0f;
            // The translation column carries the magnitude of the translation (up to 100).
            float tol = (i >= 12) ? 1e-3f : 1e-4f;
            EXPECT_NEAR(p.m[i], e, tol) << "sample " << n << " element " << i;
            EXPECT_NEAR(q.m[i], e, tol) << "sample " << n << " element " << i;
        }
    }
}

TEST(Matrix, InverseOfASingularMatrixIsNotFinite) {
    matrix3 s(1, 2, 3, 2, 4, 6, 0, 1, 1);  // two parallel columns
    matrix3 si = s.inverse();
    bool any_bad = false;
    for (float e : si.m) any_bad = any_bad || !std::isfinite(e);
    EXPECT_TRUE(any_bad);
    matrix4 z = matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1).inverse();
    any_bad = false;
    for (float e : z.m) any_bad = any_bad || !std::isfinite(e);
    EXPECT_TRUE(any_bad);
}

TEST(Matrix, PerspectiveTakesTheCotangentFromTheSineTable) {
    matrix4 p;
    p.perspective(90, 1, 1, 2001, false);
    // Both lookups hit entry 78, so f is exactly 1.
    expect_elements(p.m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.001f, -1, 0, 0, -2.001f, 0}, 0);
    p.perspective(90, 1, 1, 2001, true);
    expect_elements(p.m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.999f, -1, 0, 0, -1.999f, 0}, 0);
    p.perspective(90, 2, 4, 100, true);
    EXPECT_FLOAT_EQ(p.m[0], 0.5f);
    EXPECT_FLOAT_EQ(p.m[14], -1.999f * 4);

    // 25 degrees: entries 113 over 43, not the exact cotangent 2.14451.
    p.perspective(50, 1.5f, 0.5f, 100, false);
    const double f = 0.90441219 / 0.4168708;
    EXPECT_FLOAT_EQ(p.m[5], (float)f);
    EXPECT_NEAR(p.m[5], 2.16953f, 1e-5f);
    EXPECT_FLOAT_EQ(p.m[0], (float)(f / 1.5));
    EXPECT_FLOAT_EQ(p.m[10], -100.5f / 99.5f);
    EXPECT_FLOAT_EQ(p.m[14], -100.0f / 99.5f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(p.m[i], 0.0f) << i;
}

TEST(Matrix, Ortho) {
    matrix4 o;
    for (float& e : o.m) e = 99;  // every element is written
    o.ortho(-1, 3, -2, 2, 0.5f, 10.5f);
    expect_elements(o.m, {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.2f, 0, -0.5f, 0, -1.1f, 1}, 1e-6f);
}

struct FaceCase {
    const char* name;
    void (*build)(matrix4&, const vec3&);
    vec3 r, u, f;
    vec3 translation;  // -(r.p), -(u.p), -(f.p) for p = (1, 2, 3), by hand
};

void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }

class CubeFace : public ::testing::TestWithParam<FaceCase> {};

TEST_P(CubeFace, IsTheTabledViewFromThePosition) {
    const FaceCase& c = GetParam();
    matrix4 m;
    for (float& e : m.m) e = 99;
    vec3 pos(1, 2, 3);
    c.build(m, pos);
    expect_elements(m.m,
                    {c.r.x, c.u.x, c.f.x, 0, c.r.y, c.u.y, c.f.y, 0, c.r.z, c.u.z, c.f.z, 0,
                     c.translation.x, c.translation.y, c.translation.z, 1},
                    0);
    // A proper rotation (orthonormal, determinant +1) that takes the position to the origin.
    EXPECT_FLOAT_EQ(m.det(), 1);
    matrix3 r;
    r.matrix4to3(m);
    expect_elements((r * r.transpose()).m, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0);
    expect_vec4(m * vec4(1, 2, 3, 1), 0, 0, 0, 1, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, CubeFace,
    ::testing::Values(
        FaceCase{"forward", matrix4::mat_forward, vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1),
                 vec3(-1, -2, -3)},
        FaceCase{"backward", matrix4::mat_backward, vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, 0, -1),
                 vec3(1, -2, 3)},
        FaceCase{"left", matrix4::mat_left, vec3(0, 0, -1), vec3(0, 1, 0), vec3(1, 0, 0),
                 vec3(3, -2, -1)},
        FaceCase{"right", matrix4::mat_right, vec3(0, 0, 1), vec3(0, 1, 0), vec3(-1, 0, 0),
                 vec3(-3, -2, 1)},
        FaceCase{"top", matrix4::mat_top, vec3(1, 0, 0), vec3(0, 0, 1), vec3(0, -1, 0),
                 vec3(-1, -3, 2)},
        FaceCase{"bottom", matrix4::mat_bottom, vec3(1, 0, 0), vec3(0, 0, -1), vec3(0, 1, 0),
                 vec3(-1, 3, -2)}),
    [](const ::testing::TestParamInfo<FaceCase>& i) { return std::string(i.param.name); });

TEST(Matrix, LookatDownMinusZ) {
    matrix4 m;
    m.lookat(vec3(0, 0, 0), vec3(0, 0, -1), vec3(0, 1, 0));
    // Within inv_sqrt's error: its 1/sqrt(1) is 0.99831.
    expect_elements(m.m, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 5e-3f);
    // The eye's position is subtracted along each axis.
    m.lookat(vec3(0, 0, 5), vec3(0, 0, 0), vec3(0, 1, 0));
    expect_vec4(m * vec4(0, 0, 5, 1), 0, 0, 0, 1, 1e-6f);
}

// With an up vector that is not at right angles to the view direction, up x f is shorter than
// one; left as it is, it would squash the view sideways.
TEST(Matrix, LookatNormalisesTheSideVector) {
    matrix4 m;
    m.lookat(vec3(0, 0, 0), vec3(0, 1, -1), vec3(0, 1, 0));
    const float h = 0.70710678f, tol = 5e-3f;  // the roots carry inv_sqrt's error
    // s = (-1, 0, 0), u = (0, h, h), f = (0, h, -h).
    expect_elements(m.m, {-1, 0, 0, 0, 0, h, h, 0, 0, h, -h, 0, 0, 0, 0, 1}, tol);
    m.lookat(vec3(0, 0, 0), vec3(0, 0, -1), vec3(0, 3, 0));
    expect_elements(m.m, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, tol);
}

TEST(Matrix, NormalizeRebuildsFromTheFirstTwoAxes) {
    // First axis (2,0,0), second (1,3,0) leaning on it, third thrown away.
    matrix3 a(2, 0, 0, 1, 3, 0, 5, 5, 5);
    a.normalize();
    const float tol = 3e-3f;
    expect_elements(a.m, {1, 0, 0, 0, 1, 0, 0, 0, 1}, tol);

    // Parallel first axes: the unit first axis and two zero axes.
    matrix3 p(2, 0, 0, 4, 0, 0, 9, 9, 9);
    p.normalize();
    EXPECT_NEAR(p.m[0], 1, tol);
    for (int i = 1; i < 9; i++) EXPECT_EQ(p.m[i], 0.0f) << i;

    // matrix4 does the same on its upper-left 3x3 and leaves the fourth row and column.
    matrix4 b(0, 0, 3, 7, 0, 2, 0, 8, 1, 1, 1, 9, 10, 11, 12, 13);
    b.normalize();
    expect_elements(b.m, {0, 0, 1, 7, 0, 1, 0, 8, -1, 0, 0, 9, 10, 11, 12, 13}, tol);
}

TEST(Matrix, StarAndUpperLeftCopy) {
    matrix3 s;
    s.star(vec3(1, 2, 3));
    expect_elements(s.m, {0, -3, 2, 3, 0, -1, -2, 1, 0}, 0);
    vec3 w(4, -5, 6), r = s * w, c = vec3::crossproduct(w, vec3(1, 2, 3));
    EXPECT_TRUE(r == c);

    matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    matrix3 u;
    u.matrix4to3(m);
    expect_elements(u.m, {1, 2, 3, 5, 6, 7, 9, 10, 11}, 0);
}

}  // namespace
