/*
 * The skybox is reported as empty, zero vertices and zero indices, and its buffer names stay
 * untouched.
 */
#include "procedural.h"

#include "graphics.h"

void gen_spiral(Graphics&, unsigned&, unsigned&) {}
void gen_lightning(Graphics&, unsigned&, unsigned&) {}
void make_skybox(Graphics&, unsigned& num_verts, unsigned& num_indices, int&, int&, bool) {
    num_verts = 0;
    num_indices = 0;
}
