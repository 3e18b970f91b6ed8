// The physics library's debug drawing through the legacy fixed-function entry points, outside
// Graphics: they exist only in a compatibility-profile context.
#include <GL/gl.h>

#include "physlib/draw.h"

void physlib_draw_triangles(const vec3* corners, int count) {
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < count; i++) glVertex3f(corners[i].x, corners[i].y, corners[i].z);
    glEnd();
}

void physlib_draw_lines(const vec3* ends, int count) {
    glBegin(GL_LINES);
    for (int i = 0; i < count; i++) glVertex3f(ends[i].x, ends[i].y, ends[i].z);
    glEnd();
}

void physlib_set_color(float r, float g, float b) { glColor3f(r, g, b); }

void physlib_set_light0(const float* ambient, const float* diffuse, const float* specular) {
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
}
