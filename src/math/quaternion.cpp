// Joint rotations: products, matrix conversion and interpolation.
//
// Convention: a unit quaternion q turns a vector v as the vector part of q (x) (0, v) (x) q*,
// which is what MD5 skinning does with the joint orientations. to_matrix builds the column-major
// matrix M with M * v equal to that same turn (the usual row-major formula, stored transposed so
// the column-major product agrees), so an orientation can be used as a matrix or as a quaternion
// interchangeably; to_quat is its inverse on the same element order.
#include "math/quaternion.h"

quaternion quaternion::operator*(const quaternion& b) const {
    return quaternion(s * b.s - x * b.x - y * b.y - z * b.z,
                      s * b.x + x * b.s + y * b.z - z * b.y,
                      s * b.y + y * b.s + z * b.x - x * b.z,
                      s * b.z + z * b.s + x * b.y - y * b.x);
}

quaternion& quaternion::operator*=(const quaternion& b) {
    *this = *this * b;
    return *this;
}

quaternion quaternion::operator*(const vec3& v) const {
    return quaternion(-(v.x * x + v.y * y + v.z * z),
                      s * v.x + v.y * z - v.z * y,
                      s * v.y + v.z * x - v.x * z,
                      s * v.z + v.x * y - v.y * x);
}

float quaternion::magnitude() const { return newton_sqrt(s * s + x * x + y * y + z * z); }

quaternion& quaternion::normalize() {
    float m = magnitude();
    s /= m;
    x /= m;
    y /= m;
    z /= m;
    return *this;
}

void quaternion::compute_w() {
    float t = 1.0f - x * x - y * y - z * z;
    s = t < 0 ? 0.0f : -newton_sqrt(t);
}

matrix3 quaternion::to_matrix() const {
    matrix3 m;
    // Column 0
    m.m[0] = 1 - 2 * (y * y + z * z);
    m.m[1] = 2 * (x * y + s * z);
    m.m[2] = 2 * (x * z - s * y);
    // Column 1
    m.m[3] = 2 * (x * y - s * z);
    m.m[4] = 1 - 2 * (x * x + z * z);
    m.m[5] = 2 * (y * z + s * x);
    // Column 2
    m.m[6] = 2 * (x * z + s * y);
    m.m[7] = 2 * (y * z - s * x);
    m.m[8] = 1 - 2 * (x * x + y * y);
    return m;
}

void quaternion::to_quat(const matrix3& a) {
    const float* m = a.m;
    float trace = m[0] + m[4] + m[8];
    // Divide by the largest of the four candidates so that k stays well away from zero.
    if (trace > 0) {
        float r = newton_sqrt(1 + trace);
        float k = 2 * r;
        s = r / 2;
        x = (m[5] - m[7]) / k;
        y = (m[6] - m[2]) / k;
        z = (m[1] - m[3]) / k;
    } else if (m[0] > m[4] && m[0] > m[8]) {
        float k = 2 * newton_sqrt(1 + m[0] - m[4] - m[8]);
        s = (m[5] - m[7]) / k;
        x = k / 4;
        y = (m[1] + m[3]) / k;
        z = (m[2] + m[6]) / k;
    } else if (m[4] > m[8]) {
        float k = 2 * newton_sqrt(1 + m[4] - m[0] - m[8]);
        s = (m[6] - m[2]) / k;
        x = (m[1] + m[3]) / k;
        y = k / 4;
        z = (m[5] + m[7]) / k;
    } else {
        float k = 2 * newton_sqrt(1 + m[8] - m[0] - m[4]);
        s = (m[1] - m[3]) / k;
        x = (m[2] + m[6]) / k;
        y = (m[5] + m[7]) / k;
        z = k / 4;
    }
}

vec3 quaternion::rotate(float angle, const vec3& axis, const vec3& v) {
    float half = angle / 2;
    float sn = (float)fsin(half);
    *this = quaternion((float)fcos(half), axis * sn);
    quaternion r = *this * quaternion(0, v) * conjugate();
    return vec3(r.x, r.y, r.z);
}

void quaternion::slerp(const quaternion& a, const quaternion& b, float t, quaternion& out) {
    if (t <= 0) {
        out = a;
        return;
    }
    if (t >= 1) {
        out = b;
        return;
    }
    float dot = a.s * b.s + a.x * b.x + a.y * b.y + a.z * b.z;
    // q and -q are the same rotation: blend towards the nearer one, or the joint swings the long
    // way round.
    quaternion to = b;
    if (dot < 0) {
        to = -b;
        dot = -dot;
    }
    // Close inputs (identical joints in consecutive frames every frame) would divide by sin(0).
    // The arc-cosine table cannot resolve angles below its last step anyway (dot above 0.99 all
    // reads one entry), so below that the normalised linear blend is the better answer.
    const float close = 0.99f;
    if (dot >= close) {
        out = a * (1 - t) + to * t;
        out.normalize();
        return;
    }
    double theta = facos(dot);
    float wa = (float)(fsin((1 - t) * theta) / fsin(theta));
    float wb = (float)(fsin(t * theta) / fsin(theta));
    out = a * wa + to * wb;
}
