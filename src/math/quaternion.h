// Rotations of the MD5 joints, stored scalar first (s, x, y, z).
// The default constructor gives (0, 0, 1, 0), a half turn about y - not the identity.
#pragma once

#include "math/matrix.h"
#include "math/vector.h"

struct quaternion {
    float s, x, y, z;

    quaternion() : s(0), x(0), y(1), z(0) {}
    quaternion(float s, const vec3& v) : s(s), x(v.x), y(v.y), z(v.z) {}
    quaternion(float s, float x, float y, float z) : s(s), x(x), y(y), z(z) {}

    quaternion operator+(const quaternion& b) const { return quaternion(s + b.s, x + b.x, y + b.y, z + b.z); }
    quaternion operator-(const quaternion& b) const { return quaternion(s - b.s, x - b.x, y - b.y, z - b.z); }
    quaternion operator-() const { return quaternion(-s, -x, -y, -z); }
    quaternion operator*(float f) const { return quaternion(s * f, x * f, y * f, z * f); }
    quaternion operator/(float f) const { return quaternion(s / f, x / f, y / f, z / f); }
    quaternion& operator+=(const quaternion& b) { s += b.s; x += b.x; y += b.y; z += b.z; return *this; }
    quaternion& operator-=(const quaternion& b) { s -= b.s; x -= b.x; y -= b.y; z -= b.z; return *this; }

    quaternion operator*(const quaternion& b) const;  // Hamilton product this (x) b
    quaternion& operator*=(const quaternion& b);      // this = this (x) b
    quaternion operator*(const vec3& v) const;        // (0, v) (x) this

    quaternion conjugate() const { return quaternion(s, -x, -y, -z); }
    float magnitude() const;
    quaternion& normalize();  // unguarded: a zero quaternion gives non-finite components
    // Rebuilds the scalar of a unit quaternion from its vector part: the negative root, 0 when
    // the vector part is longer than 1.
    void compute_w();

    // The column-major rotation matrix M of this unit quaternion: M * v turns v exactly as
    // rotate and MD5 skinning do, q (x) (0, v) (x) conjugate(q). Its columns (element triples)
    // are the images of the x, y and z axes.
    matrix3 to_matrix() const;
    void to_quat(const matrix3& m);  // this becomes the rotation of m (inverse of to_matrix)

    // This becomes the rotation by angle (radians) about axis (unit); returns v rotated by it.
    vec3 rotate(float angle, const vec3& axis, const vec3& v);

    // Shortest-arc interpolation; t <= 0 gives a, t >= 1 gives b. Inputs closer than the arc
    // cosine table resolves (a . b >= 0.99 after the flip) give the normalised linear blend.
    static void slerp(const quaternion& a, const quaternion& b, float t, quaternion& out);
};

static_assert(sizeof(quaternion) == 16, "quaternion is four packed floats");
