// 3x3 and 4x4 float matrices, column-major as OpenGL takes them (column j of a matrix4 is
// m[4j..4j+3], its translation m[12..14]). In A * B the left operand acts first:
// (A * B) * v == B * (A * v), so model * view * projection reads in the order the transforms act.
// The default constructors leave the elements unset.
#pragma once

#include "math/vector.h"

struct matrix4;

struct matrix3 {
    float m[9];

    matrix3() = default;
    matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
            float m8);

    vec3 operator*(const vec3& v) const;         // M v
    matrix3 operator*(const matrix3& b) const;   // this acts first, then b
    matrix3 operator+(const matrix3& b) const;
    matrix3 operator-(const matrix3& b) const;
    matrix3 operator*(float f) const;

    matrix3 transpose() const;
    float det() const;
    matrix3 cofactor() const;
    matrix3 adjoint() const;
    matrix3 inverse() const;  // unchecked: a singular matrix gives non-finite elements

    // Re-orthonormalises from the first two columns; the old third column is discarded.
    void normalize();
    // The cross-product matrix of v, elements 0, -v.z, v.y, v.z, 0, -v.x, -v.y, v.x, 0: under the
    // column-major product star(v) * w == w x v.
    void star(const vec3& v);
    // The upper-left 3x3 of m.
    void matrix4to3(const matrix4& m);
};

struct matrix4 {
    float m[16];

    matrix4() = default;
    matrix4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
            float m8, float m9, float m10, float m11, float m12, float m13, float m14, float m15);

    matrix4& operator=(const float* p);  // sixteen floats in storage order

    vec4 operator*(const vec4& v) const;          // M v
    matrix4 operator*(const matrix4& b) const;    // this acts first, then b
    matrix4 operator*(const float* p) const;      // as above with the sixteen floats at p as b
    matrix4 premultiply(const float* p) const;    // p * this: p acts first
    matrix4 operator+(const matrix4& b) const;
    matrix4 operator-(const matrix4& b) const;
    matrix4 operator*(float f) const;

    matrix4 transpose() const;
    float det() const;
    matrix4 cofactor() const;
    matrix4 adjoint() const;
    matrix4 inverse() const;  // unchecked: a singular matrix gives non-finite elements

    // matrix3::normalize on the upper-left 3x3; the fourth row and column stay.
    void normalize();

    // fovy in degrees. The cotangent comes from the sine table, so it steps with fovy.
    void perspective(float fovy, float aspect, float znear, float zfar, bool infinite);
    void ortho(float left, float right, float bottom, float top, float znear, float zfar);
    // View matrix looking from eye towards target.
    void lookat(const vec3& eye, const vec3& target, const vec3& up);

    // The six cube-face views from pos (for cube shadow maps).
    static void mat_forward(matrix4& out, const vec3& pos);
    static void mat_backward(matrix4& out, const vec3& pos);
    static void mat_left(matrix4& out, const vec3& pos);
    static void mat_right(matrix4& out, const vec3& pos);
    static void mat_top(matrix4& out, const vec3& pos);
    static void mat_bottom(matrix4& out, const vec3& pos);
};

static_assert(sizeof(matrix3) == 36, "matrix3 is nine packed floats");
static_assert(sizeof(matrix4) == 64, "matrix4 is sixteen packed floats");
