// Out-of-line vector operations: the ones that go through the approximate roots and tables.
#include "math/vector.h"

namespace {

// inv_sqrt gives 0 for tiny lengths; only a finite, normal factor is applied, so a vector too
// short to have a direction keeps its value instead of blowing up.
bool usable_factor(float f) { return f < 3.4028235e38f && f > 1.1754944e-38f; }

// facos of the normalised dot product; a zero-length vector has no angle, so it yields 0.
float angle_from(float dot, float lengths_sq) {
    float len = newton_sqrt(lengths_sq);
    if (!(len > 0)) return 0;
    return (float)facos(dot / len);
}

}  // namespace

float vec2::magnitude() const { return newton_sqrt(x * x + y * y); }

vec2& vec2::normalize() {
    float f = inv_sqrt(x * x + y * y);
    if (usable_factor(f)) {
        x *= f;
        y *= f;
    }
    return *this;
}

vec2 vec2::project(const vec2& b) const { return *this * ((*this * b) / (*this * *this)); }

float vec2::angle(const vec2& b) const { return angle_from(*this * b, (*this * *this) * (b * b)); }

vec2 vec2::reflect(const vec2& n) const { return *this - n * (2 * (*this * n)); }

bool vec3::operator==(const vec3& b) const {
    // Written as "less than" so that a NaN component compares unequal.
    return abs32(x - b.x) < 0.0001f && abs32(y - b.y) < 0.0001f && abs32(z - b.z) < 0.0001f;
}

float vec3::magnitude() const { return newton_sqrt(x * x + y * y + z * z); }

vec3& vec3::normalize() {
    float f = inv_sqrt(x * x + y * y + z * z);
    if (usable_factor(f)) {
        x *= f;
        y *= f;
        z *= f;
    }
    return *this;
}

vec3 vec3::project(const vec3& b) const { return *this * ((*this * b) / (*this * *this)); }

float vec3::angle(const vec3& b) const { return angle_from(*this * b, (*this * *this) * (b * b)); }

vec3 vec3::reflect(const vec3& n) const { return *this - n * (2 * (*this * n)); }

float vec4::magnitude() const { return newton_sqrt(x * x + y * y + z * z); }

vec4& vec4::normalize() {
    float f = inv_sqrt(x * x + y * y + z * z);
    x *= f;
    y *= f;
    z *= f;
    return *this;
}
