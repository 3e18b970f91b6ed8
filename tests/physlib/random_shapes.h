// Shapes for the physics library's tests: exact rotations (std::sqrt, std::cos, not the
// library's tables) and random shapes from a fixed seed, so the property tests repeat exactly.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "physlib/shapes.h"

// Compares each component on its own. A tolerance of 0 demands equal values, used where the result
// involves no rounding.
inline void expect_vec(const vec3& got, const vec3& want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The product of two vectors is their dot product.
inline float exact_length(const vec3& v) { return std::sqrt(v * v); }

// Columns are the box axes: rotation by deg about the unit axis (Rodrigues).
inline matrix3 exact_rotation(const vec3& axis, float deg) {
    vec3 k = exact_unit(axis);
    // The work is done in double and rounded to float once at the end, which keeps the axes close
    // to unit length and perpendicular.
    double a = deg * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    auto col = [&](const vec3& v) {
        vec3 kxv = vec3::crossproduct(k, v);
        double kv = k * v;
        // For 90 degrees about z, the x axis has c = 0 and k * v = 0, which leaves only the cross
        // product term, and (1, 0, 0) becomes (0, 1, 0).
        return vec3((float)(v.x * c + kxv.x * s + k.x * kv * t), (float)(v.y * c + kxv.y * s + k.y * kv * t),
                    (float)(v.z * c + kxv.z * s + k.z * kv * t));
    };
    vec3 x = col(vec3(1, 0, 0)), y = col(vec3(0, 1, 0)), z = col(vec3(0, 0, 1));
    return matrix3(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z);
}

inline matrix3 identity3() { return matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1); }

// Takes half extents, not full sides, and axes that are already perpendicular and of unit length.
inline obb_t make_obb(const vec3& centre, const vec3& half, const matrix3& axes) {
    obb_t b;
    b.position = centre;
    b.size = half;
    b.orientation = axes;
    return b;
}

// All shapes draw from one generator, so adding, removing or reordering a draw changes every later
// shape of that test.
struct Rng {
    std::mt19937 gen;
    explicit Rng(unsigned seed) : gen(seed) {}

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    vec3 point(float lo, float hi) { return vec3(uniform(lo, hi), uniform(lo, hi), uniform(lo, hi)); }
    // Draws points in a cube and keeps those in the unit ball, since the cube's corners would
    // otherwise be favoured. Points closer than 0.1 to the origin are dropped before normalising.
    vec3 direction() {
        for (;;) {
            vec3 v = point(-1, 1);
            float l = v * v;
            if (l > 0.01f && l <= 1) return exact_unit(v);
        }
    }
    sphere_t sphere() { return sphere_t{point(-3, 3), uniform(0.3f, 2)}; }
    aabb_t aabb() {
        // Half sizes of at least 0.2 keep min below max on each axis.
        vec3 c = point(-3, 3), h = point(0.2f, 2);
        return aabb_t{c - h, c + h};
    }
    obb_t obb() { return make_obb(point(-3, 3), point(0.2f, 2), exact_rotation(direction(), uniform(0, 180))); }
    // Nothing rules out a nearly flat triangle; a test that needs area must check for it.
    triangle_t triangle() {
        vec3 c = point(-3, 3);
        return triangle_t{c + point(-2, 2), c + point(-2, 2), c + point(-2, 2)};
    }
};

// Samples of the solid shapes on a grid of n steps per axis (boxes) or of their surfaces.
template <class F>
void each_point_of_box(const vec3& centre, const vec3 axes[3], const vec3& half, int n, F f) {
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= n; j++)
            for (int k = 0; k <= n; k++) {
                // Maps 0..n to -1..1, so the faces and corners are sampled too. With n = 10, step
                // 5 is the centre. n must be positive, and f runs (n + 1)^3 times.
                float u = 2.0f * i / n - 1, v = 2.0f * j / n - 1, w = 2.0f * k / n - 1;
                f(centre + axes[0] * (u * half.x) + axes[1] * (v * half.y) + axes[2] * (w * half.z));
            }
}

template <class F>
void each_point_of_obb(const obb_t& b, int n, F f) {
    vec3 axes[3] = {obb_axis(b, 0), obb_axis(b, 1), obb_axis(b, 2)};
    each_point_of_box(b.position, axes, b.size, n, f);
}

template <class F>
void each_point_of_aabb(const aabb_t& b, int n, F f) {
    vec3 axes[3] = {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)};
    each_point_of_box(aabb_center_word(b), axes, aabb_center_model(b), n, f);
}

template <class F>
void each_point_of_triangle(const triangle_t& t, int n, F f) {
    for (int i = 0; i <= n; i++)
        for (int j = 0; i + j <= n; j++) {
            // As i + j <= n, u + v never exceeds 1 and the point stays in the triangle, edges
            // included. The casts avoid integer division.
            float u = (float)i / n, v = (float)j / n;
            f(t.a + (t.b - t.a) * u + (t.c - t.a) * v);
        }
}

// Solid sphere: shells of the radius times r/n on a latitude-longitude grid.
template <class F>
void each_point_of_sphere(const sphere_t& s, int n, F f) {
    f(s.position);
    for (int r = 1; r <= n; r++)
        for (int i = 0; i <= n; i++)
            for (int j = 0; j < 2 * n; j++) {
                // th runs from pole to pole inclusive, while ph stops one step short of the full
                // turn so that the seam is not sampled twice.
                double th = 3.14159265358979 * i / n, ph = 3.14159265358979 * j / n;
                vec3 d((float)(std::sin(th) * std::cos(ph)), (float)std::cos(th), (float)(std::sin(th) * std::sin(ph)));
                f(s.position + d * (s.radius * r / n));
            }
}
