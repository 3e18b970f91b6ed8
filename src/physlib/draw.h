// The physics library's drawing, for its debug views: immediate-mode fixed-function calls in the
// client (src/gl/physlib_draw_gl.cpp, which needs a compatibility-profile context), nothing in
// the server (src/null/physlib_draw_null.cpp). Colours and lighting are the caller's, except
// where PhysicsSystem::Render sets them.
#pragma once

#include "math/vector.h"

// One batch of triangles: count corners, three a triangle.
void physlib_draw_triangles(const vec3* corners, int count);
// One batch of lines: count ends, two a line.
void physlib_draw_lines(const vec3* ends, int count);
void physlib_set_color(float r, float g, float b);
// Light 0's ambient, diffuse and specular colours (four floats each).
void physlib_set_light0(const float* ambient, const float* diffuse, const float* specular);
