// What the GL program files share (shader_opengl.cpp has the bodies): uniform look-up and the
// attribute slots a program binds before it links.
#pragma once

#include <GL/gl.h>

// The uniform's location, -1 for a program that did not build.
int location(int program, const char* name);
void bind_attributes(GLuint program, const char* const* names, const int* slots, int count);
// The particle record's attributes, one a slot (0 to 5).
extern const char* const particle_attributes[6];
extern const int all_slots[6];
