// The small value types of all geometry: packed 32-bit floats, zero when default-constructed.
// Lengths and normalisation go through the approximate roots of sin_table.h. y is up.
#pragma once

#include "math/sin_table.h"

struct vec4;

struct vec2 {
    float x, y;

    vec2() : x(0), y(0) {}
    vec2(float x, float y) : x(x), y(y) {}

    vec2 operator+(const vec2& b) const { return vec2(x + b.x, y + b.y); }
    vec2 operator-(const vec2& b) const { return vec2(x - b.x, y - b.y); }
    vec2 operator*(float f) const { return vec2(x * f, y * f); }
    vec2 operator/(float f) const { return vec2(x / f, y / f); }
    float operator*(const vec2& b) const { return x * b.x + y * b.y; }  // dot product
    float operator/(const vec2& b) const { return x / b.x + y / b.y; }  // sum of the quotients
    vec2& operator*=(float f) { x *= f; y *= f; return *this; }

    float magnitude_sq() const { return x * x + y * y; }
    float magnitude() const;
    vec2& normalize();  // leaves vectors with squared length below 0.00001 unchanged
    vec2 project(const vec2& b) const;
    float angle(const vec2& b) const;  // radians; 0 when either vector has zero length
    vec2 reflect(const vec2& n) const;
};

struct vec3 {
    float x, y, z;

    vec3() : x(0), y(0), z(0) {}
    vec3(float x, float y, float z) : x(x), y(y), z(z) {}
    vec3(const vec4& v);  // drops w

    vec3 operator+(const vec3& b) const { return vec3(x + b.x, y + b.y, z + b.z); }
    vec3 operator-(const vec3& b) const { return vec3(x - b.x, y - b.y, z - b.z); }
    vec3 operator-() const { return vec3(-x, -y, -z); }
    vec3 operator*(float f) const { return vec3(x * f, y * f, z * f); }
    vec3 operator/(float f) const { return vec3(x / f, y / f, z / f); }
    float operator*(const vec3& b) const { return x * b.x + y * b.y + z * b.z; }  // dot product
    float operator/(const vec3& b) const { return x / b.x + y / b.y + z / b.z; }  // sum of quotients
    vec3& operator+=(const vec3& b) { x += b.x; y += b.y; z += b.z; return *this; }
    vec3& operator-=(const vec3& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
    vec3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
    // Every component within 0.0001 (strictly); NaN compares unequal.
    bool operator==(const vec3& b) const;

    static vec3 crossproduct(const vec3& a, const vec3& b) {
        return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }

    float magnitude_sq() const { return x * x + y * y + z * z; }
    float magnitude() const;
    vec3& normalize();  // leaves vectors with squared length below 0.00001 unchanged
    vec3 project(const vec3& b) const;  // b projected onto this; a zero this gives non-finite
    float angle(const vec3& b) const;   // radians; 0 when either vector has zero length
    vec3 reflect(const vec3& n) const;  // n of unit length
};

struct vec4 {
    float x, y, z, w;

    vec4() : x(0), y(0), z(0), w(0) {}
    vec4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    float magnitude() const;  // of x, y, z; w ignored
    vec4& normalize();        // x, y, z only, unguarded: a tiny xyz becomes zero
    vec4& operator*=(float f) { x *= f; y *= f; z *= f; w *= f; return *this; }
    vec4& operator+=(const vec4& b) { x += b.x; y += b.y; z += b.z; w += b.w; return *this; }
    vec4& operator+=(float f) { x += f; y += f; z += f; w += f; return *this; }
};

inline vec3::vec3(const vec4& v) : x(v.x), y(v.y), z(v.z) {}

static_assert(sizeof(vec2) == 8, "vec2 is two packed floats");
static_assert(sizeof(vec3) == 12, "vec3 is three packed floats");
static_assert(sizeof(vec4) == 16, "vec4 is four packed floats");
