// The physics library's primitive records and the operations every later test builds on: the
// tolerance comparison, small constructors, point containment, closest points and the
// projection of a shape onto an axis.
//
// The library stands apart from the engine: nothing in either program calls it, and it builds
// only on the math types. Lengths and normalisation go through the approximate roots of
// math/sin_table.h, so results that pass through them carry about 0.2 % error.
#pragma once

#include "math/matrix.h"
#include "math/plane.h"
#include "math/vector.h"

// plane_t (math/plane.h) is shared with the map code: a point p lies on it when
// normal * p == d. The frustum tests use the other convention, that of Plane; see frustum.h.

struct sphere_t {
    vec3 position;
    float radius;
};

struct aabb_t {
    vec3 min;
    vec3 max;
};

// Oriented box: centre, half extents, and the three unit axes as the matrix's columns
// (elements 0-2, 3-5 and 6-8).
struct obb_t {
    vec3 position;
    vec3 size;
    matrix3 orientation;
};

// Half-line; callers hand a unit direction.
struct ray_t {
    vec3 origin;
    vec3 direction;
};

struct line3_t {
    vec3 start;
    vec3 end;
};

// Read as the infinite line through both points.
struct line2_t {
    vec2 start;
    vec2 end;
};

struct triangle_t {
    vec3 a, b, c;

    vec3& corner(int i) { return i == 0 ? a : i == 1 ? b : c; }
    const vec3& corner(int i) const { return i == 0 ? a : i == 1 ? b : c; }
};

struct circle_t {
    vec2 position;
    float radius;
};

// Upper corner first.
struct rect2_t {
    vec2 max;
    vec2 min;
};

struct raycast_result_t {
    vec3 point;
    vec3 normal;
    float t;
    bool hit;
};

struct interval_t {
    float min;
    float max;
};

// The library's one float comparison: |a - b| <= FLT_EPSILON * max(1, |a|, |b|), so the
// tolerance is absolute near zero and grows with the magnitude.
bool NearlyEqual(float a, float b);

// v / |v| with the exact root, v itself when it has no length. The approximate root leaves even a
// unit vector 0.17 % short, which would shrink the normals, depths and impulses that go with it
// (an impulse or reflection with its square loses 0.3 %), and leave axes that fail an
// orthonormality test straight after.
vec3 exact_unit(const vec3& v);
// m * (p, 1): the point moved by the matrix's translation too.
vec3 transform_point(const matrix4& m, const vec3& p);
// The box's axis i (0 to 2), a column of its orientation, and its half extent along it.
vec3 obb_axis(const obb_t& b, int i);
float obb_half(const obb_t& b, int i);

// The box of two opposite corners given in any order: min and max per component.
aabb_t AABB(const vec3& first, const vec3& second);
vec3 aabb_center_word(const aabb_t& b);   // the centre
vec3 aabb_center_model(const aabb_t& b);  // the half extents

// normal * point - d: positive in front, negative behind, 0 on the plane.
float PlaneEquation(const vec3& point, const vec3& normal, float d);
plane_t FromTriangle(const triangle_t& t);
// The standard barycentric weights (of a, b, c) of p projected into the triangle's plane: they
// sum to 1 and all lie in [0, 1] exactly when p is inside. A triangle without area has no
// inside: every weight is -1.
vec3 Barycentric(const vec3& p, const triangle_t& t);

interval_t GetInterval(const aabb_t& b, const vec3& axis);
interval_t GetInterval(const obb_t& b, const vec3& axis);
interval_t GetInterval(const triangle_t& t, const vec3& axis);

// Point tests. Spheres and circles are open (a point on the surface is outside); boxes and
// rectangles are closed.
bool PointInSphere(const vec3& p, const sphere_t& s);
bool PointInAABB(const vec3& p, const aabb_t& b);
bool PointInOBB(const vec3& p, const obb_t& b);
bool PointOnPlane(const vec3& p, const vec3& normal, float d);
// Within the library tolerance of the squared distance.
bool PointOnLine(const vec3& p, const line3_t& l);
// The origin, or a point ahead of it whose squared distance from the ray is nearly zero (the
// test the segment gets, so rounding of the direction does not reject points on the ray).
bool PointOnRay(const vec3& p, const ray_t& r);
// Edges and corners count as inside.
bool PointInTriangle(const vec3& p, const triangle_t& t);
// p's x and y against the infinite line (z ignored): its squared distance from the line is
// nearly zero. Vertical lines work like any other; a line whose two points coincide is that
// point.
bool PointOnLine(const vec3& p, const line2_t& l);
bool PointInCircle(const vec2& p, const circle_t& c);
bool PointInRectangle(const vec2& p, const rect2_t& r);

// Closest points; the argument order is part of each name's meaning.
vec3 ClosestPoint(const sphere_t& s, const vec3& p);  // the centre itself for p at the centre
vec3 ClosestPoint(const aabb_t& b, const vec3& p);
vec3 ClosestPoint(const obb_t& b, const vec3& p);
// Divides by the normal's squared length, so a normal that came through the approximate
// normalisation still gives the foot of the perpendicular.
vec3 ClosestPoint(const vec3& p, const plane_t& pl);
vec3 ClosestPoint(const line3_t& l, const vec3& p);  // the start for a segment of no length
vec3 ClosestPoint(const ray_t& r, const vec3& p);
vec3 ClosestPoint(const triangle_t& t, const vec3& p);
