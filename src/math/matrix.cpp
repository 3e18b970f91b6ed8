// Matrix products, inverses and the view and projection builders.
#include "math/matrix.h"

namespace {

// Implements column-major matrix algebra and builds the view and projection matrices on the same
// layout. Determinants, cofactors and inverses of both sizes reduce to the two minor helpers,
// which rely on that layout. Products, transposes and inverses fill a local result and leave their
// operands unchanged, whereas normalize and the builders overwrite their target. The view builders
// pass three axes and a position to one helper that writes all sixteen elements.
const double pi = 3.141592653589793;

// Determinant of the 3x3 minor of a column-major 4x4 matrix without row r and column c.
float minor4(const float* m, int r, int c) {
    // The kept elements are packed column by column, so e is itself a column-major 3x3 matrix, and
    // the return expression depends on that order. With r = 0 and c = 0 it holds m[5], m[6], m[7],
    // m[9], m[10], m[11], m[13], m[14], m[15].
    float e[9];
    int n = 0;
    for (int col = 0; col < 4; col++) {
        if (col == c) continue;
        for (int row = 0; row < 4; row++) {
            if (row == r) continue;
            e[n++] = m[col * 4 + row];
        }
    }
    return e[0] * (e[4] * e[8] - e[7] * e[5]) - e[3] * (e[1] * e[8] - e[7] * e[2]) +
           e[6] * (e[1] * e[5] - e[4] * e[2]);
}

// Determinant of the 2x2 minor of a column-major 3x3 matrix without row r and column c.
float minor3(const float* m, int r, int c) {
    float e[4];
    int n = 0;
    for (int col = 0; col < 3; col++) {
        if (col == c) continue;
        for (int row = 0; row < 3; row++) {
            if (row == r) continue;
            e[n++] = m[col * 3 + row];
        }
    }
    return e[0] * e[3] - e[2] * e[1];
}

// Shared by the cube-face views and lookat: rows r, u, f and the translation that moves p to the
// origin first.
void view_from_axes(matrix4& out, const vec3& r, const vec3& u, const vec3& f, const vec3& p) {
    out.m[0] = r.x; out.m[1] = u.x; out.m[2] = f.x;  out.m[3] = 0;
    out.m[4] = r.y; out.m[5] = u.y; out.m[6] = f.y;  out.m[7] = 0;
    out.m[8] = r.z; out.m[9] = u.z; out.m[10] = f.z; out.m[11] = 0;
    // The product of two vec3 is their dot product. The translation is measured along the new
    // axes, so p itself lands on r * p - r * p = 0; storing plain -p would be right only for
    // unrotated axes.
    out.m[12] = -(r * p);
    out.m[13] = -(u * p);
    out.m[14] = -(f * p);
    out.m[15] = 1;
}

// Gram-Schmidt from the first two axes; the old third axis is discarded.
void orthonormalise(vec3& a, vec3& b, vec3& c) {
    a.normalize();
    // The order matters: a keeps its direction, and b merely fixes the plane. Taking c as a x b
    // makes the result right-handed, so a mirrored input comes back with its third axis flipped.
    // Parallel a and b have a zero cross product and define no third axis.
    c = vec3::crossproduct(a, b);
    c.normalize();
    // Turns b to a right angle with a: a = (1, 0, 0) and b = (1, 1, 0) give c = (0, 0, 1) and then
    // b = (0, 1, 0).
    b = vec3::crossproduct(c, a);
    b.normalize();
}

}  // namespace

// ---- matrix3 ----

matrix3::matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                 float m8)
    : m{m0, m1, m2, m3, m4, m5, m6, m7, m8} {}

vec3 matrix3::operator*(const vec3& v) const {
    return vec3(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                m[2] * v.x + m[5] * v.y + m[8] * v.z);
}

// Column k of the result is b applied to column k of this, which is why the left operand acts
// first.
matrix3 matrix3::operator*(const matrix3& b) const {
    matrix3 c;
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 3; i++)
            c.m[3 * k + i] = m[3 * k] * b.m[i] + m[3 * k + 1] * b.m[3 + i] + m[3 * k + 2] * b.m[6 + i];
    return c;
}

matrix3 matrix3::operator+(const matrix3& b) const {
    matrix3 c;
    for (int i = 0; i < 9; i++) c.m[i] = m[i] + b.m[i];
    return c;
}

matrix3 matrix3::operator-(const matrix3& b) const {
    matrix3 c;
    for (int i = 0; i < 9; i++) c.m[i] = m[i] - b.m[i];
    return c;
}

matrix3 matrix3::operator*(float f) const {
    matrix3 c;
    for (int i = 0; i < 9; i++) c.m[i] = m[i] * f;
    return c;
}

matrix3 matrix3::transpose() const {
    return matrix3(m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
}

float matrix3::det() const {
    return m[0] * minor3(m, 0, 0) - m[3] * minor3(m, 0, 1) + m[6] * minor3(m, 0, 2);
}

matrix3 matrix3::cofactor() const {
    matrix3 c;
    for (int col = 0; col < 3; col++)
        for (int row = 0; row < 3; row++) {
            // Signs alternate like a chessboard: row 1, column 0 has an odd sum and is negated.
            float s = ((row + col) & 1) ? -1.0f : 1.0f;
            c.m[col * 3 + row] = s * minor3(m, row, col);
        }
    return c;
}

matrix3 matrix3::adjoint() const { return cofactor().transpose(); }

// Adjoint divided by determinant. For a diagonal of 2, 4, 5 the adjoint diagonal is 20, 10, 8 and
// the determinant 40, giving 0.5, 0.25, 0.2.
matrix3 matrix3::inverse() const {
    matrix3 a = adjoint();
    float d = det();
    for (int i = 0; i < 9; i++) a.m[i] /= d;
    return a;
}

void matrix3::normalize() {
    vec3 a(m[0], m[1], m[2]), b(m[3], m[4], m[5]), c;
    orthonormalise(a, b, c);
    m[0] = a.x; m[1] = a.y; m[2] = a.z;
    m[3] = b.x; m[4] = b.y; m[5] = b.z;
    m[6] = c.x; m[7] = c.y; m[8] = c.z;
}

void matrix3::star(const vec3& v) {
    m[0] = 0;    m[1] = -v.z; m[2] = v.y;
    m[3] = v.z;  m[4] = 0;    m[5] = -v.x;
    m[6] = -v.y; m[7] = v.x;  m[8] = 0;
}

// Skips the fourth element of each column and the whole last column, so the translation is
// dropped.
void matrix3::matrix4to3(const matrix4& a) {
    m[0] = a.m[0]; m[1] = a.m[1]; m[2] = a.m[2];
    m[3] = a.m[4]; m[4] = a.m[5]; m[5] = a.m[6];
    m[6] = a.m[8]; m[7] = a.m[9]; m[8] = a.m[10];
}

// ---- matrix4 ----

matrix4::matrix4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                 float m8, float m9, float m10, float m11, float m12, float m13, float m14,
                 float m15)
    : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}

matrix4& matrix4::operator=(const float* p) {
    for (int i = 0; i < 16; i++) m[i] = p[i];
    return *this;
}

vec4 matrix4::operator*(const vec4& v) const {
    return vec4(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
}

// The result is built in c, so b may point at this matrix's own elements.
matrix4 matrix4::operator*(const float* b) const {
    matrix4 c;
    for (int k = 0; k < 4; k++)
        for (int i = 0; i < 4; i++)
            c.m[4 * k + i] = m[4 * k] * b[i] + m[4 * k + 1] * b[4 + i] + m[4 * k + 2] * b[8 + i] +
                             m[4 * k + 3] * b[12 + i];
    return c;
}

matrix4 matrix4::operator*(const matrix4& b) const { return *this * b.m; }

// p is copied into a matrix because the product needs a matrix4 as its left operand.
matrix4 matrix4::premultiply(const float* p) const {
    matrix4 a;
    a = p;
    return a * m;
}

matrix4 matrix4::operator+(const matrix4& b) const {
    matrix4 c;
    for (int i = 0; i < 16; i++) c.m[i] = m[i] + b.m[i];
    return c;
}

matrix4 matrix4::operator-(const matrix4& b) const {
    matrix4 c;
    for (int i = 0; i < 16; i++) c.m[i] = m[i] - b.m[i];
    return c;
}

matrix4 matrix4::operator*(float f) const {
    matrix4 c;
    for (int i = 0; i < 16; i++) c.m[i] = m[i] * f;
    return c;
}

matrix4 matrix4::transpose() const {
    matrix4 c;
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) c.m[row * 4 + col] = m[col * 4 + row];
    return c;
}

float matrix4::det() const {
    // Expansion along the first row.
    return m[0] * minor4(m, 0, 0) - m[4] * minor4(m, 0, 1) + m[8] * minor4(m, 0, 2) -
           m[12] * minor4(m, 0, 3);
}

matrix4 matrix4::cofactor() const {
    matrix4 c;
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            float s = ((row + col) & 1) ? -1.0f : 1.0f;
            c.m[col * 4 + row] = s * minor4(m, row, col);
        }
    return c;
}

matrix4 matrix4::adjoint() const { return cofactor().transpose(); }

matrix4 matrix4::inverse() const {
    matrix4 a = adjoint();
    float d = det();
    for (int i = 0; i < 16; i++) a.m[i] /= d;
    return a;
}

void matrix4::normalize() {
    vec3 a(m[0], m[1], m[2]), b(m[4], m[5], m[6]), c;
    orthonormalise(a, b, c);
    m[0] = a.x; m[1] = a.y; m[2] = a.z;
    m[4] = b.x; m[5] = b.y; m[6] = b.z;
    m[8] = c.x; m[9] = c.y; m[10] = c.z;
}

void matrix4::perspective(float fovy, float aspect, float znear, float zfar, bool infinite) {
    // Half the field of view in radians; fovy = 90 gives pi / 4 and a cotangent near 1.
    double e = (fovy * 0.5) * pi / 180.0;
    double f = fcos(e) / fsin(e);
    for (int i = 0; i < 16; i++) m[i] = 0;
    m[0] = (float)(f / aspect);
    m[5] = (float)f;
    m[10] = -(znear + zfar) / (zfar - znear);
    // Makes clip w equal to -z, so points in view have negative view-space z.
    m[11] = -1;
    // With znear = 1 and zfar = 100, z = -1 gives -1 after the divide by w and z = -100 gives 1.
    m[14] = -2 * znear * zfar / (zfar - znear);
    // Replaces both depth terms, so zfar no longer matters. The near plane still maps to -1, while
    // depth approaches 0.999 with distance and so never reaches the far limit of 1.
    if (infinite) {
        m[10] = -0.999f;
        m[14] = -1.999f * znear;
    }
}

void matrix4::ortho(float left, float right, float bottom, float top, float znear, float zfar) {
    for (int i = 0; i < 16; i++) m[i] = 0;
    // Each axis is scaled and shifted to -1..1: left = 0 and right = 800 give 0.0025 here and -1
    // in m[12], so x = 800 maps to 1. Opposite bounds must differ, or the divisor is zero.
    m[0] = 2 / (right - left);
    m[5] = 2 / (top - bottom);
    m[10] = -2 / (zfar - znear);
    m[12] = -(left + right) / (right - left);
    m[13] = -(bottom + top) / (top - bottom);
    m[14] = -(znear + zfar) / (zfar - znear);
    m[15] = 1;
}

void matrix4::lookat(const vec3& eye, const vec3& target, const vec3& up) {
    vec3 f = target - eye;
    f.normalize();
    // Normalised, or an up vector not at right angles to f would scale the view.
    vec3 s = vec3::crossproduct(up, f);
    s.normalize();
    // Already unit length, since f and s are perpendicular unit vectors.
    vec3 u = vec3::crossproduct(f, s);
    view_from_axes(*this, s, u, f, eye);
}

// In these six views the third axis points opposite to the viewing direction, matching the
// negative z that perspective expects. Each axis triple is right-handed, so no face is mirrored.
void matrix4::mat_forward(matrix4& out, const vec3& pos) {
    view_from_axes(out, vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), pos);
}

void matrix4::mat_backward(matrix4& out, const vec3& pos) {
    view_from_axes(out, vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, 0, -1), pos);
}

void matrix4::mat_left(matrix4& out, const vec3& pos) {
    view_from_axes(out, vec3(0, 0, -1), vec3(0, 1, 0), vec3(1, 0, 0), pos);
}

// A point 5 units along +x from pos gets view z = -5, so this face looks down +x.
void matrix4::mat_right(matrix4& out, const vec3& pos) {
    view_from_axes(out, vec3(0, 0, 1), vec3(0, 1, 0), vec3(-1, 0, 0), pos);
}

void matrix4::mat_top(matrix4& out, const vec3& pos) {
    view_from_axes(out, vec3(1, 0, 0), vec3(0, 0, 1), vec3(0, -1, 0), pos);
}

void matrix4::mat_bottom(matrix4& out, const vec3& pos) {
    view_from_axes(out, vec3(1, 0, 0), vec3(0, 0, -1), vec3(0, 1, 0), pos);
}
