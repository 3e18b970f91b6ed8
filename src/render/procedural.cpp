/*
 * Builds geometry and images from arithmetic and hands the geometry to the graphics device. The
 * two path functions fill a caller's array and return a count, which the gen functions cap at 400
 * before a shared helper turns the points into vertices and consecutive indices. The sphere
 * builder only fills heap arrays; the skybox uploads and frees them. Colours go back to bytes
 * through one clamping conversion.
 */
#include "render/procedural.h"

#include <cmath>

#include "render/graphics.h"
#include "math/sin_table.h"

namespace {

const float two_pi = 6.2831855f;
const float half_pi = 1.5707964f;
const int path_points = 400;

// With a zero or negative step, or an infinite length, t would never reach length and the path
// loops would write past out.
bool valid_step(float length, float step) { return std::isfinite(length) && std::isfinite(step) && step > 0; }

// The path's points as vertices with the trail colour and tangent, moved by the offset.
void upload_path(Graphics& gfx, const vec3* points, int count, const vec3& offset, unsigned& ibo, unsigned& vbo) {
    static vertex_t store[512];
    static unsigned indices[512];
    for (int k = 0; k < count; k++) {
        store[k] = vertex_t();
        store[k].position = points[k] + offset;
        store[k].color = (int)0xff000000u;
        store[k].tangent = vec4(3.5f, 5.0f, -1.0f, 0.0f);
        indices[k] = (unsigned)k;
    }
    ibo = (unsigned)gfx.CreateIndexBuffer(indices, count);
    vbo = (unsigned)gfx.CreateVertexBuffer(store, count, false);
}

unsigned char to_byte(float v) {
    // Written as a negated test because each comparison with NaN is false; converting a NaN or
    // out-of-range float to a byte is undefined.
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 255.0f) return 255;
    return (unsigned char)v;
}

}  // namespace

int spiral(float length, vec3& scale, float step, vec3* out) {
    if (!valid_step(length, step)) return 0;
    int k = 0;
    // t is recomputed from k rather than summed, so rounding errors do not pile up: length 100 and
    // step 0.25 give 400 points, the last at t = 99.75.
    for (float t = 0.0f; t < length; t = (float)(k + 1) * step, k++) {
        float s = (float)fsin(t), c = (float)fcos(t);
        out[k] = vec3((c - s) * scale.x, -(s + c) * scale.y, (float)k * scale.z * step);
    }
    return k;
}

int lightning(float length, vec3& scale, float step, vec3* out) {
    if (!valid_step(length, step)) return 0;
    int k = 0;
    for (float t = 0.0f; t < length; t = (float)(k + 1) * step, k++) {
        float g = (float)fsin(30.0f * t) * 0.5f;
        // Where sign gives 1 or -1, w equals 2|g| - 1, so g = 0.25 gives -0.5.
        float w = 1.0f - 2.0f * std::fabs(sign(g) - g);
        out[k] = vec3(w, w, (float)k * scale.z * step);
    }
    return k;
}

void gen_spiral(Graphics& gfx, unsigned& ibo, unsigned& vbo) {
    static vec3 points[512];
    vec3 scale(5.0f, 5.0f, 20.0f);
    int n = spiral(100.0f, scale, 0.25f, points);
    upload_path(gfx, points, n < path_points ? n : path_points, vec3(0.0f, 0.0f, -12.0f), ibo, vbo);
}

void gen_lightning(Graphics& gfx, unsigned& ibo, unsigned& vbo) {
    static vec3 points[512];
    vec3 scale(29.0f, 20.0f, 5.0f);
    int n = lightning(100.0f, scale, 0.25f, points);
    upload_path(gfx, points, n < path_points ? n : path_points, vec3(-10.0f, -10.0f, -12.0f), ibo, vbo);
}

float get_luminance(vec3& c) { return (c.x + c.y + c.z) / 3.0f; }

vec3 color_to_vector(const pixel_t& p) { return vec3(p.c[2] / 255.0f, p.c[1] / 255.0f, p.c[0] / 255.0f); }

int vector_to_color(vec3& c) {
    // Fractions are cut off: (1, 0.5, 0) becomes 255, 127 and 0, packed as 0xFF7F00.
    return (to_byte(c.x * 255.0f) << 16) | (to_byte(c.y * 255.0f) << 8) | to_byte(c.z * 255.0f);
}

// The 3 x 3 kernel is 1 at the centre and 0 elsewhere, so the neighbours never count.
void gen_normalmap(const pixel_t* src, pixel_t* dst, int w, int h) {
    if (!src || !dst || w <= 0 || h <= 0) return;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            vec3 c = color_to_vector(src[y * w + x]);
            // to_byte truncates, so the added half rounds to nearest: bytes 10, 20 and 32 average
            // 20.67 and give 21.
            unsigned char grey = to_byte(get_luminance(c) * 255.0f + 0.5f);
            pixel_t& out = dst[y * w + x];
            out.c[0] = out.c[1] = out.c[2] = grey;
        }
}

void create_sphere(int n, float radius, vertex_t*& verts, unsigned*& indices, unsigned& num_verts,
                  unsigned& num_indices, bool flip, vec3& centre) {
    if (n < 1 || n > 4096) {
        // One-element arrays keep the caller's delete[] the same as for a real sphere.
        verts = new vertex_t[1]();
        indices = new unsigned[1]();
        num_verts = 0;
        num_indices = 0;
        return;
    }
    // For even n this is n / 2 bands of n + 1 vertex pairs: 18 * 37 * 2 = 1332 for n = 36.
    num_verts = (unsigned)n * (unsigned)(n + 1);
    verts = new vertex_t[num_verts]();
    unsigned v = 0;
    for (int j = 0; j < n / 2; j++) {
        float a0 = (float)j * two_pi / (float)n - half_pi;
        float a1 = (float)(j + 1) * two_pi / (float)n - half_pi;
        // k = n repeats the first meridian with u = 1, so the texture closes without running
        // backwards across the seam.
        for (int k = 0; k <= n; k++) {
            float b = (float)k * two_pi / (float)n;
            float cb = (float)fcos(b), sb = (float)fsin(b);
            float angles[2] = {a0, a1};
            for (int e = 0; e < 2; e++) {
                float sa = (float)fsin(angles[e]), ca = (float)fcos(angles[e]);
                vertex_t& out = verts[v++];
                out.normal = vec3(sa, ca * cb, ca * sb);
                out.position = out.normal * radius + centre;
                out.texcoord = vec2((float)k / (float)n, (float)(2 * j + 2 * e) / (float)n);
            }
        }
    }
    indices = new unsigned[3 * (size_t)num_verts];
    unsigned i = 0;
    auto triangle = [&](unsigned a, unsigned b, unsigned c) {
        indices[i++] = a;
        indices[i++] = b;
        indices[i++] = c;
    };
    // Each step joins two neighbouring pairs by two triangles, 3 * num_verts - 6 indices in all,
    // which fits the allocation. The strip runs on from band to band; the triangles at the change
    // have two corners in the same place and cover nothing.
    for (unsigned l = 2; l < num_verts; l += 2) {
        if (flip) {
            triangle(l - 2, l - 1, l);
            triangle(l + 1, l, l - 1);
        } else {
            triangle(l, l - 1, l - 2);
            triangle(l - 1, l, l + 1);
        }
    }
    num_indices = i;
}

void make_skybox(Graphics& gfx, unsigned& num_verts, unsigned& num_indices, int& vbo, int& ibo) {
    vertex_t* verts = nullptr;
    unsigned* indices = nullptr;
    vec3 centre(0.0f, -500.0f, 0.0f);
    create_sphere(36, 1000000.0f, verts, indices, num_verts, num_indices, false, centre);
    vbo = gfx.CreateVertexBuffer(verts, (int)num_verts, false);
    ibo = gfx.CreateIndexBuffer(indices, (int)num_indices);
    delete[] verts;
    delete[] indices;
}
