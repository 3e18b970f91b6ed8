// The server build draws nothing of the physics library.
#include "physlib/draw.h"

void physlib_draw_triangles(const vec3*, int) {}
void physlib_draw_lines(const vec3*, int) {}
void physlib_set_color(float, float, float) {}
void physlib_set_light0(const float*, const float*, const float*) {}
