// Free geometry functions: ray and box tests, box culling, the velocity clip, convex overlap
// tests (GJK and separating axes) and small numeric helpers. None allocates or prints; only
// random_float keeps state (its own generator).
#pragma once

#include "math/matrix.h"
#include "math/vector.h"

// Ray tests. None normalises dir, so distances are in units of |dir|.

// Slab test against an axis-aligned box; on a hit t is the exit distance (the larger slab bound).
// An axis along which dir is (nearly) zero misses when the origin lies outside that slab.
bool ray_box_slab(vec3& origin, vec3& dir, vec3& box_min, vec3& box_max, float& t);
// Moller-Trumbore; writes the distance and barycentric coordinates (u and v possibly even on a
// miss). A triangle behind the origin also counts as a hit.
bool ray_triangle(vec3& origin, vec3& dir, vec3& a, vec3& b, vec3& c, float& t, float& u,
                   float& v);
// t is in and out: the nearest distance so far; a hit must be above 0.1 and below it.
bool ray_sphere(vec3& origin, vec3& dir, vec3& centre, float radius, float& t);
// The plane normal * p + d == 0; false for a ray (nearly) parallel to it.
bool ray_plane(vec3& origin, vec3& dir, vec3& normal, float d, vec3& point);

// False only when the box is certainly off screen under the view-projection m: all eight corners
// beyond one and the same side of the view.
bool aabb_visible(vec3& box_min, vec3& box_max, matrix4& m);

// Removes the velocity's component along the normal with an overbounce of 1.2, in place.
void clip_velocity(vec3& velocity, vec3& normal);

// Convex overlap tests of point sets.

int get_farthest_in_dir(const vec3* points, const vec3& dir, int count);
// Support point of the Minkowski difference A - B in direction dir.
void support(const vec3* A, const vec3* B, const vec3& dir, vec3& out, int count_a, int count_b);
void pick_line(const vec3& dir, const vec3* B, const vec3* A, vec3& b, vec3& c, int count_b,
               int count_a);
void pick_triangle(vec3& a, vec3& b, vec3& c, int& found, const vec3* B, const vec3* A,
                   int iterations, int count_b, int count_a);
void pick_tetrahedron(vec3& a, vec3& b, vec3& c, int& overlap, const vec3* B, const vec3* A,
                      int iterations, int count_b, int count_a);
// 1 when the two sets overlap, 0 otherwise (also when the iteration limit runs out).
int gjk(const vec3* A, const vec3* B, int iterations, int count_a, int count_b);

// Projection interval of exactly eight points.
void get_interval(const vec3* points, const vec3& axis, float& min, float& max);
// Separating-axis test of two eight-point sets with three face axes each and nine cross axes each.
bool test_intersection(const vec3* A, const vec3* B, const vec3* faces_a, const vec3* faces_b,
                      const vec3* cross_a, const vec3* cross_b);
// Two boxes given by their eight corners in model-box order (bit 2 max x, bit 1 max y, bit 0 max
// z); true when they overlap.
bool separating_axis_theorem(const vec3* A, const vec3* B);

// Numeric helpers.

// origin to origin + width, both ends included, from the C library's rand().
float rand_float(float origin, float width);
// [0, 1) from the process-wide generator; the same sequence in every run.
float random_float();

float clamp(float x, float lo, float hi);
int clamp(int x, int lo, int hi);

// Full convolution: y holds n + m - 1 values, length becomes n + m - 1. n and m at least 1.
void convolve(const float* x, unsigned n, const float* h, unsigned m, float* y, int* length);
// The centred n values of the full convolution at the front of y (which must hold n + m - 1).
void convolve_same(const float* x, unsigned n, const float* h, unsigned m, float* y, int* length);

// Runge-Kutta integration of the damped spring x'' = -10 x - v.
struct Derivative {
    vec3 dx;
    vec3 dv;
};
vec3 rk4_acceleration(const vec3& x, const vec3& v);
Derivative rk4_evaluate(const vec3& x, const vec3& v);
Derivative rk4_evaluate(const vec3& x, const vec3& v, float dt, const Derivative& d);
void rk4_integrate(vec3& x, vec3& v, float dt);
