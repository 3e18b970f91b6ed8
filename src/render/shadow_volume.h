// The side surface of the shadow a triangle mesh casts from one light, for the stencil shadow
// pass: the silhouette edges of the triangles that face away from the light, each drawn out into
// a quad away from it, uploaded as a plain triangle list. The volume has no caps.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "math/matrix.h"
#include "math/vector.h"
#include "render/graphics.h"

// A set of undirected edges where adding an edge that is already there takes it out again: after
// every triangle of a region has been added, the edges two of them share are gone and only the
// boundary is left. Each toggle is one hash lookup, so a map's volume costs O(edges), not O(edges^2).
class EdgeToggle {
public:
    struct edge_t {
        unsigned a, b;  // in the order the edge was first added
    };
    std::vector<edge_t> edges;

    void clear();
    void toggle(unsigned a, unsigned b);

private:
    std::unordered_map<uint64_t, unsigned> where;  // undirected key -> position in edges
};

class ShadowVolume {
public:
    // The most a triangle adds: its three edges, six vertices each.
    static constexpr unsigned vertices_per_triangle = 18;
    // How far the sides reach: this many times the light vector's length.
    static constexpr float extrusion = 1024.0f;

    matrix3 orientation;  // the mesh's placement (entity volumes; the owner sets them)
    vec3 position;
    // The model matrix the mesh was drawn with when the volume was built: the volume is drawn
    // with it, so it lands where its caster stood, whatever model the light's own entity has.
    matrix4 placement = matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    int vbo = -1, ibo = -1;
    std::vector<vertex_t> vertices;  // the side triangles; only positions are written
    std::vector<unsigned> indices;   // 0, 1, 2, ... as far as capacity
    EdgeToggle silhouette;
    unsigned count = 0;     // vertices (and indices) of the last build
    unsigned capacity = 0;  // room in the vertex and index arrays

    ShadowVolume();

    // Builds from triangles indices[start + 3t .. start + 3t + 2] for t below num_tris, with the
    // light vector L. A triangle whose normal cross(C - B, B - A) has n . L <= 0 toggles its three
    // edges; every edge left makes the quad P, Q, P - 1024 L, Q - 1024 L. A triangle naming a
    // vertex at or past num_vertices is skipped. Replaces the GPU buffers.
    void CreateVolume(Graphics& gfx, const vertex_t* vertices, unsigned num_vertices, const unsigned* indices,
                      unsigned start, unsigned num_tris, const vec3& light);
    void render(Graphics& gfx);
    // Deletes the buffers; the arrays stay for the next build.
    void destroy(Graphics& gfx);
};
