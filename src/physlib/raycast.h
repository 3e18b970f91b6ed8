// Ray casts against the primitive shapes, segment tests built on them, and the capsule test.
// Casts take a unit direction and report the entry distance, point and outward surface normal;
// from inside a closed shape they report the exit.
#pragma once

#include "physlib/shapes.h"

// Point (0, 0, 0), normal (0, 0, 1), t -1, no hit. A null record is left alone.
void RaycastClear(raycast_result_t* r);

// The record, when given, is cleared first and filled on a hit. A shape wholly behind the
// origin is a miss.
bool Raycast(const sphere_t& s, const ray_t& r, raycast_result_t* out);
// The normal is that of the face the ray passes through; an axis the ray runs parallel to is
// never that face. A ray with no direction misses.
bool Raycast(const aabb_t& b, const ray_t& r, raycast_result_t* out);
bool Raycast(const obb_t& b, const ray_t& r, raycast_result_t* out);
// Only a ray heading against the normal hits; a parallel ray misses.
bool Raycast(const plane_t& p, const ray_t& r, raycast_result_t* out);
// One-sided like the plane cast: it hits the front (the side the corners wind anticlockwise
// towards). Reports only through the record, which it needs; on a miss the record stays cleared.
bool Raycast(const triangle_t& t, const ray_t& r, raycast_result_t& out);

// The segment meets the shape (also when it lies wholly inside a box).
bool Linetest(const sphere_t& s, const line3_t& l);
bool Linetest(const aabb_t& b, const line3_t& l);
bool Linetest(const obb_t& b, const line3_t& l);
bool Linetest(const plane_t& p, const line3_t& l);
bool Linetest(const triangle_t& t, const line3_t& l);

// The shortest distance between two segments; either may have no length.
float distance_segment_segment(const line3_t& s1, const line3_t& s2);

// The ray, taken as the segment from origin to origin + direction * 8192, passes closer than
// radius (strictly) to the capsule axis a-b.
bool IntersectCapsule(const vec3& origin, const vec3& direction, const vec3& a, const vec3& b, float radius);
