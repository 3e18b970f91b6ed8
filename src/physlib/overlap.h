// Boolean overlap tests between pairs of primitive shapes. Box and triangle pairs use the
// separating-axis test: two convex shapes are disjoint exactly when their projections onto some
// candidate axis do not overlap. A candidate axis of (nearly) zero length, the cross product of
// parallel directions, is skipped: it carries no direction, only rounding.
#pragma once

#include "physlib/shapes.h"

// Sphere tests are strict: spheres that only touch do not overlap.
bool SphereSphere(const sphere_t& a, const sphere_t& b);
bool SphereAABB(const sphere_t& s, const aabb_t& b);
bool SphereOBB(const sphere_t& s, const obb_t& b);
bool SpherePlane(const sphere_t& s, const plane_t& p);
// Touching boxes overlap.
bool AABB_AABB(const aabb_t& a, const aabb_t& b);
bool AABB_OBB(const aabb_t& a, const obb_t& b);
bool AABBPlane(const aabb_t& b, const plane_t& p);
bool OBB_OBB(const obb_t& a, const obb_t& b);
bool OBBPlane(const obb_t& b, const plane_t& p);
// Not parallel.
bool PlanePlane(const plane_t& a, const plane_t& b);
// Touching counts here.
bool TriangleSphere(const triangle_t& t, const sphere_t& s);
bool TriangleAABB(const triangle_t& t, const aabb_t& b);
bool TriangleOBB(const triangle_t& t, const obb_t& b);
// A triangle in the plane, or with corners on both sides or on it.
bool TrianglePlane(const triangle_t& t, const plane_t& p);
// Also separates coplanar triangles: the in-plane edge normals are candidates besides the
// normals and edge pairs.
bool TriangleTriangle(const triangle_t& a, const triangle_t& b);

// The two projections onto axis overlap (touching counts).
bool OverlapOnAxis(const aabb_t& a, const obb_t& b, const vec3& axis);
bool OverlapOnAxis(const obb_t& a, const obb_t& b, const vec3& axis);
bool OverlapOnAxis(const aabb_t& a, const triangle_t& b, const vec3& axis);
bool OverlapOnAxis(const obb_t& a, const triangle_t& b, const vec3& axis);
bool OverlapOnAxis(const triangle_t& a, const triangle_t& b, const vec3& axis);

// A candidate separating axis for the edges a-b and c-d: their cross product, or for parallel
// edges a direction at right angles to a-b in the plane the two edges span, or zero.
vec3 SatCrossEdge(const vec3& a, const vec3& b, const vec3& c, const vec3& d);
