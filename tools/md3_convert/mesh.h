// A mesh as the engine's model files hold it, the writer of those files, and the simple shapes
// that stand in for models the content has no counterpart of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/graphics.h"

struct mesh_t {
    std::vector<vertex_t> vertices;
    std::vector<uint32_t> indices;  // three per triangle
};

// A vertex with position, normal (made unit length) and texture coordinate; colour opaque white.
vertex_t mesh_vertex(const vec3& position, const vec3& normal, const vec2& st);

// Appends a triangle wound as the engine's front faces are (clockwise seen from the side its
// vertex normals face, as the MD3 models are); degenerate triangles are dropped.
void add_triangle(mesh_t& m, uint32_t a, uint32_t b, uint32_t c);

// Writes "<base>.vbo" and "<base>.ibo"; false after a message when a file cannot be written.
bool write_mesh(const std::string& base, const mesh_t& m);

// The shapes, in engine units, y up, wound by add_triangle.
void add_box(mesh_t& m, const vec3& lo, const vec3& hi);
void add_sphere(mesh_t& m, const vec3& center, float radius, int segments, int rings);
// A capped cylinder from `base` along the unit vector `axis`.
void add_cylinder(mesh_t& m, const vec3& base, const vec3& axis, float radius, float length, int segments);
// A flat square of cells x cells quads at height 0, centred on the origin, facing up; the texture
// repeats once a cell.
void add_grid(mesh_t& m, int cells, float cell_size);

// The generated stand-ins by name: "box", "ball", "sentry1" to "sentry3", "sentry_base",
// "terrain". False for an unknown name.
bool make_shape(const std::string& shape, mesh_t& out);

// A small uncompressed 24-bit TGA image in a plain colour with a faint checker, so the shapes'
// faces can be told apart.
std::string plain_tga(unsigned char r, unsigned char g, unsigned char b);
