/*
 * Turns the triangles turned away from a light into the open sides of a shadow volume.
 * CreateVolume toggles the edges of each such triangle in the silhouette, then writes six vertices
 * for each edge left and uploads them with a running index list. render draws those buffers, so it
 * needs a build first and does nothing after destroy.
 */
#include "render/shadow_volume.h"

namespace {

// The smaller index goes in the high half, so (7, 3) and (3, 7) give the same key, 3 << 32 | 7.
uint64_t undirected(unsigned a, unsigned b) {
    const unsigned lo = a < b ? a : b, hi = a < b ? b : a;
    return (uint64_t)lo << 32 | hi;
}

}  // namespace

void EdgeToggle::clear() {
    edges.clear();
    where.clear();
}

void EdgeToggle::toggle(unsigned a, unsigned b) {
    const uint64_t key = undirected(a, b);
    auto found = where.find(key);
    if (found == where.end()) {
        where.emplace(key, (unsigned)edges.size());
        edges.push_back({a, b});
        return;
    }
    // The last edge moves into the hole, so the list stays packed.
    const unsigned hole = found->second;
    where.erase(found);
    const unsigned last = (unsigned)edges.size() - 1;
    // When the removed edge is itself the last, writing its position would put the erased key back
    // into the map, pointing past the end of the list.
    if (hole != last) {
        edges[hole] = edges[last];
        where[undirected(edges[hole].a, edges[hole].b)] = hole;
    }
    edges.pop_back();
}

ShadowVolume::ShadowVolume() : orientation(1, 0, 0, 0, 1, 0, 0, 0, 1), position(0, 0, 0) {}

void ShadowVolume::CreateVolume(Graphics& gfx, const vertex_t* in_vertices, unsigned num_vertices,
                                const unsigned* in_indices, unsigned start, unsigned num_tris, const vec3& L) {
    count = 0;
    const uint64_t wanted = (uint64_t)num_tris * vertices_per_triangle;
    // The product is taken in 64 bits because 18 vertices a triangle can pass 32; a count too
    // large leaves the arrays as they are, and the edge loop stops once they are full.
    if (wanted > capacity && wanted < UINT32_MAX) {
        const unsigned old = capacity;
        capacity = (unsigned)wanted;
        vertices.assign(capacity, vertex_t{});
        indices.resize(capacity);
        // Entries below old already hold their own index.
        for (unsigned k = old; k < capacity; k++) indices[k] = k;
    }

    silhouette.clear();
    if (in_vertices && in_indices) {
        for (unsigned t = 0; t < num_tris; t++) {
            const unsigned* tri = in_indices + start + 3 * (size_t)t;
            if (tri[0] >= num_vertices || tri[1] >= num_vertices || tri[2] >= num_vertices) continue;
            const vec3& A = in_vertices[tri[0]].position;
            const vec3& B = in_vertices[tri[1]].position;
            const vec3& C = in_vertices[tri[2]].position;
            const vec3 n = vec3::crossproduct(C - B, B - A);
            if (n * L > 0.0f) continue;
            silhouette.toggle(tri[0], tri[1]);
            silhouette.toggle(tri[1], tri[2]);
            silhouette.toggle(tri[2], tri[0]);
        }
    }

    // At most three edges are left per triangle added, so the arrays always have room; the check
    // keeps that true whatever the input.
    const vec3 away = L * extrusion;
    for (const EdgeToggle::edge_t& e : silhouette.edges) {
        if (count + 6 > capacity) break;
        const vec3 P = in_vertices[e.a].position, Q = in_vertices[e.b].position;
        const vec3 P2 = P - away, Q2 = Q - away;
        const vec3 quad[6] = {P, Q, P2, Q, Q2, P2};
        for (const vec3& v : quad) vertices[count++].position = v;
    }

    // The old buffers go first, because their names are overwritten below.
    destroy(gfx);
    vbo = gfx.CreateVertexBuffer(vertices.data(), (int)count);
    ibo = gfx.CreateIndexBuffer(indices.data(), (int)count);
}

void ShadowVolume::render(Graphics& gfx) {
    if (vbo < 0 || ibo < 0 || count == 0) return;
    gfx.SelectIndexBuffer(ibo);
    gfx.SelectVertexBuffer(vbo);
    gfx.DrawArrayTri(0, 0, count, (int)count);
}

void ShadowVolume::destroy(Graphics& gfx) {
    if (vbo != -1) gfx.DeleteVertexBuffer(vbo);
    if (ibo != -1) gfx.DeleteIndexBuffer(ibo);
    vbo = ibo = -1;
}
