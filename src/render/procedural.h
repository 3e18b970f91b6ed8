// Meshes and images built in code: the spiral and lightning particle paths, the UV sphere and the
// sky sphere, small colour helpers and a per-pixel pass over a 3-byte-per-pixel image.
#pragma once

#include "math/vector.h"

class Graphics;
struct vertex_t;

// One pixel of a 3-byte-per-pixel image.
struct pixel_t {
    unsigned char c[3];
};

// Points for t = 0, step, 2 step, ... while t < length; returns their count. out must hold them
// all. A step that is not positive (or not finite) gives no points.
int spiral(float length, vec3& scale, float step, vec3* out);
int lightning(float length, vec3& scale, float step, vec3* out);

// The 400-point spiral and lightning paths as static vertex and index buffers.
void gen_spiral(Graphics& gfx, unsigned& ibo, unsigned& vbo);
void gen_lightning(Graphics& gfx, unsigned& ibo, unsigned& vbo);

float get_luminance(vec3& c);
// (third byte, second byte, first byte) / 255.
vec3 color_to_vector(const pixel_t& p);
// Each component times 255, clamped to a byte: red in bits 16 to 23, green 8 to 15, blue 0 to 7.
int vector_to_color(vec3& c);
// Writes the luminance of every pixel of src as a grey pixel into dst (w x h each).
void gen_normalmap(const pixel_t* src, pixel_t* dst, int w, int h);

// A UV sphere of n bands around centre; allocates both arrays (new[]), which the caller frees.
// n below 1 gives empty arrays and zero counts.
void create_sphere(int n, float radius, vertex_t*& verts, unsigned*& indices, unsigned& num_verts,
                  unsigned& num_indices, bool flip, vec3& centre);
// The sky: a sphere of 36 bands and radius 1,000,000 around (0, -500, 0) as static buffers.
void make_skybox(Graphics& gfx, unsigned& num_verts, unsigned& num_indices, int& vbo, int& ibo);
