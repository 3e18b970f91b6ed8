// Quadratic and cubic Bezier curves and surfaces, and the tessellation of a 3x3 patch. General
// helpers beside the map's own patch code; they keep no state.
#pragma once

#include "render/graphics.h"
#include "math/vector.h"

void quadratic_bezier_curve(vec3& p0, vec3& p1, vec3& p2, float t, vec3& out);
void cubic_bezier_curve(vec3& p0, vec3& p1, vec3& p2, vec3& p3, float t, vec3& out);
// ctrl: 9 points, three rows of three.
void quadratic_bezier_surface(vec3* ctrl, float u, float v, vec3& out);
// ctrl: 16 points, four rows of four.
void bicubic_bezier_surface(vec3* ctrl, float u, float v, vec3& out);
// Writes (level + 1)^2 vertices (position and normal only) and 6 level^2 indices into arrays the
// caller allocated. A negative level writes nothing; level 0 is the single corner point.
void tessellate_quadratic_bezier_surface(vec3* ctrl, vertex_t*& vertices, int*& indices, int& vertex_count,
                                         int& index_count, int level);
// Cubic curve in Bernstein form; t below 0 gives p0, above 1 gives p3.
void bezier_curve(float t, vec3& out, const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3);
// A point at t in [0, 1] along at least four points, as one cubic segment.
void polyline(vec3* points, int count, float t, vec3& out);
