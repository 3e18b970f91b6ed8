// The planet sphere and the height-mapped cube: subdivision, height sampling, upload and release.
#include "render/heightmap_sphere.h"

#include <stb_image.h>

#include <cmath>
#include <cstdlib>

#include "engine/common.h"

namespace {

// X * X + Z * Z is 1, so the twelve corners already lie on the unit sphere and need no
// normalising.
const float X = 0.5257311f, Z = 0.8506508f;
const vec3 ico_vertices[12] = {vec3(-X, 0, Z), vec3(X, 0, Z),  vec3(-X, 0, -Z), vec3(X, 0, -Z),
                               vec3(0, Z, X),  vec3(0, Z, -X), vec3(0, -Z, X),  vec3(0, -Z, -X),
                               vec3(Z, X, 0),  vec3(-Z, X, 0), vec3(Z, -X, 0),  vec3(-Z, -X, 0)};
// Wound clockwise seen from outside, the same front side that IsoCube gives its faces. Neighbours
// run their shared edge in opposite directions, so reordering one triangle would turn it inside
// out.
const int ico_triangles[20][3] = {{0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},
                                  {8, 10, 1}, {8, 3, 10}, {5, 3, 8},  {5, 2, 3},  {2, 7, 3},
                                  {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6}, {0, 1, 6},
                                  {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};

const int max_image_side = 8192;

// Each level multiplies the triangle count by four, so a level above the limit is cut down and
// logged. A negative one quietly becomes 0, the bare base shape.
int clamped_level(int level, int max_level) {
    if (level > max_level) {
        debugf("Subdivision level %d is more than %d: building level %d\n", level, max_level, max_level);
        return max_level;
    }
    return level < 0 ? 0 : level;
}

// The height byte at (column, row), both clamped to the image; 0 without an image.
float height_at(const height_image_t& img, int column, int row) {
    if (!img.pixels || img.width <= 0 || img.height <= 0) return 0.0f;
    if (column < 0) column = 0;
    if (column > img.width - 1) column = img.width - 1;
    if (row < 0) row = 0;
    if (row > img.height - 1) row = img.height - 1;
    // Rows are taken as tightly packed and only the first channel is read: column 3, row 2 of an
    // image 10 wide with stride 4 is byte (20 + 3) * 4 = 92.
    return (float)img.pixels[((size_t)row * (size_t)img.width + (size_t)column) * (size_t)img.stride];
}

// How far out a height byte puts a point of a shape of this scale.
float raised(float scale, float height) { return scale * (height / 255.0f * 0.1f + 1.0f); }

// A zero vector comes back unchanged instead of being divided by zero.
vec3 unit(const vec3& v) {
    float length = sqrtf(v.magnitude_sq());
    return length > 0.0f ? v / length : v;
}

// Appends straight into the shape's vertex list. The heights are held by reference, so the image
// view must outlive the builder.
struct sphere_builder_t {
    std::vector<vertex_t>& out;
    float scale;
    const height_image_t& heights;
    vec3 centre;

    // Expects v on the unit sphere, since it serves as direction, normal and texture position at
    // once. The texture is projected along z, so points differing only in the sign of z share a
    // texel and a height.
    void emit(const vec3& v) {
        vertex_t r = {};
        const float u = v.x * 0.5f + 0.5f, t = v.y * 0.5f + 0.5f;
        r.texcoord = vec2(u, t);
        r.lightcoord = r.texcoord;
        r.normal = v;
        r.color = -1;
        // At v.x = 1, u is 1 and the column equals the width; height_at brings it back to the last
        // column.
        const float h = height_at(heights, (int)(u * (float)heights.width), (int)(t * (float)heights.height));
        // The height is applied before the centre is added, so it pushes away from the sphere's
        // own middle: byte 0 gives radius scale, byte 255 gives 1.1 * scale.
        r.position = v * raised(scale, h) + centre;
        out.push_back(r);
    }
    void subdivide(const vec3& a, const vec3& b, const vec3& c, int depth) {
        if (depth == 0) {
            emit(a);
            emit(b);
            emit(c);
            return;
        }
        // The midpoints are pushed back out to the unit sphere, otherwise the triangles would stay
        // flat. Neighbours compute the same midpoint for a shared edge, so the surface stays
        // closed.
        const vec3 ab = unit(a + b), bc = unit(b + c), ca = unit(c + a);
        // Three corner triangles and the middle one, each keeping the winding of its parent.
        subdivide(a, ab, ca, depth - 1);
        subdivide(b, bc, ab, depth - 1);
        subdivide(c, ca, bc, depth - 1);
        subdivide(ab, bc, ca, depth - 1);
    }
};

// Normal, colour and tangent are taken from a alone, which is enough because the corners of a cube
// face agree on them. The position is not normalised, so the face stays flat until heights are
// applied.
vertex_t midpoint(const vertex_t& a, const vertex_t& b) {
    vertex_t m = a;
    m.position = (a.position + b.position) * 0.5f;
    m.texcoord = (a.texcoord + b.texcoord) * 0.5f;
    m.lightcoord = (a.lightcoord + b.lightcoord) * 0.5f;
    return m;
}

struct cube_builder_t {
    std::vector<vertex_t>& out;
    float scale;
    const height_image_t& heights;

    void emit(vertex_t v) {
        float s = v.texcoord.x < 0.0f ? v.texcoord.x + 1.0f : v.texcoord.x;
        float t = v.texcoord.y < 0.0f ? v.texcoord.y + 1.0f : v.texcoord.y;
        // Scaling by size minus one puts coordinate 1 exactly on the last texel: 255 for an image
        // 256 wide.
        const float h = height_at(heights, (int)(s * (float)(heights.width - 1)), (int)(t * (float)(heights.height - 1)));
        // The whole position is scaled, so a point moves along the ray from the cube's middle, not
        // along the face normal.
        v.position = v.position * raised(scale, h);
        out.push_back(v);
    }
    void subdivide(const vertex_t& a, const vertex_t& b, const vertex_t& c, int depth) {
        if (depth == 0) {
            emit(a);
            emit(b);
            emit(c);
            return;
        }
        const vertex_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
        subdivide(a, ab, ca, depth - 1);
        subdivide(b, bc, ab, depth - 1);
        subdivide(c, ca, bc, depth - 1);
        subdivide(ab, bc, ca, depth - 1);
    }
};

}  // namespace

// On success the caller owns the pixels and releases them with free_decoded_texture, as the load
// methods do.
bool decode_height_image(const unsigned char* data, int length, const char* name, decoded_texture_t& out) {
    out = decoded_texture_t();
    int w = 0, h = 0, channels = 0;
    // The size first: a header claiming a huge image is refused before anything is allocated.
    bool ok = data && length > 0 && stbi_info_from_memory(data, length, &w, &h, &channels) && w <= max_image_side &&
              h <= max_image_side && decode_texture(data, length, out);
    if (!ok) debugf("Unable to process %s\n", name);
    return ok;
}

// A null path, a refused path and an unreadable file all end in the same message and false. The
// file buffer is released whether or not decoding worked.
bool read_height_image(const char* path, decoded_texture_t& out) {
    out = decoded_texture_t();
    int length = 0;
    char* file = path && safe_relative_path(path) ? read_regular_file(path, 64 << 20, &length) : nullptr;
    if (!file) {
        debugf("Unable to open %s\n", path ? path : "(null)");
        return false;
    }
    bool ok = decode_height_image((const unsigned char*)file, length, path, out);
    delete[] file;
    return ok;
}

// A borrowed view: it must not be used after the decoded image is freed. The channel count becomes
// the stride, so heights come from the first channel.
height_image_t heights_of(const decoded_texture_t& image) {
    height_image_t h;
    h.pixels = image.pixels;
    h.width = image.width;
    h.height = image.height;
    h.stride = image.channels;
    return h;
}

// ---- both shapes

void HeightShape::number_new_vertices() {
    // Vertices are not shared, so index i is simply vertex i. Starting at the current index count
    // lets generate be called repeatedly: after 60 vertices, the next batch is numbered from 60.
    for (size_t i = indices.size(); i < vertices.size(); i++) indices.push_back((unsigned)i);
    num_verts = (unsigned)vertices.size();
    num_indices = (unsigned)indices.size();
}

// A missing texture is only logged; the shape still counts as loaded and is drawn with texture 0.
void HeightShape::upload(Graphics& gfx, const char* texture_path) {
    vbo = gfx.CreateVertexBuffer((void*)vertices.data(), (int)vertices.size(), false);
    ibo = gfx.CreateIndexBuffer((void*)indices.data(), (int)indices.size());
    texture = texture_path ? load_texture(gfx, texture_path, false, 0) : 0;
    if (texture == 0) debugf("Unable to load texture %s\n", texture_path ? texture_path : "(null)");
    loaded = true;
}

// Neither a shader nor a vertex array is selected here; the draw uses what the caller has set.
void HeightShape::render(Graphics& gfx) {
    if (!loaded || num_indices == 0) return;
    gfx.SelectIndexBuffer(ibo);
    gfx.SelectVertexBuffer(vbo);
    gfx.SelectTexture(0, abs(texture));
    gfx.DrawArrayTri(0, 0, num_indices, (int)num_verts);
}

// The names are reset after deletion, so a second call finds nothing to delete.
void HeightShape::destroy(Graphics& gfx) {
    if (texture) gfx.DeleteTexture(abs(texture));
    if (vbo != -1) gfx.DeleteVertexBuffer(vbo);
    if (ibo != -1) gfx.DeleteIndexBuffer(ibo);
    texture = 0;
    vbo = ibo = -1;
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    std::vector<vertex_t>().swap(vertices);
    std::vector<unsigned>().swap(indices);
    num_verts = num_indices = 0;
    loaded = false;
}

// ---- IsoSphere

void IsoSphere::generate(int level, float scale, const height_image_t& heights, const vec3& centre) {
    // The clamp must come before the reserve, which shifts by the level. The 20 base triangles
    // need 60 vertices, four times more per level: level 3 reserves 60 << 6 = 3840 on top of those
    // already there.
    level = clamped_level(level, max_level);
    vertices.reserve(vertices.size() + ((size_t)60 << (2 * level)));
    sphere_builder_t b{vertices, scale, heights, centre};
    for (const auto& t : ico_triangles)
        b.subdivide(ico_vertices[t[0]], ico_vertices[t[1]], ico_vertices[t[2]], level);
    number_new_vertices();
}

// Returns 0, or -1 when the height image cannot be read; by then a previously loaded shape is
// already gone. Vertices generated before a first load are kept and uploaded with the new ones.
int IsoSphere::load(Graphics& gfx, const char* texture_path, const char* heightmap, int level, float scale,
                    const vec3& centre) {
    if (loaded) destroy(gfx);
    decoded_texture_t image;
    if (!read_height_image(heightmap, image)) return -1;
    generate(level, scale, heights_of(image), centre);
    // The heights are by now baked into the vertex positions, so the image can go before the
    // upload.
    free_decoded_texture(image);
    upload(gfx, texture_path);
    return 0;
}

// ---- IsoCube

IsoCube::IsoCube() {
    // Each face: its outward axis and two axes across it; two triangles over its four corners,
    // wound clockwise seen from outside (the front side).
    const vec3 axes[6][3] = {{vec3(1, 0, 0), vec3(0, 0, -1), vec3(0, 1, 0)},  {vec3(-1, 0, 0), vec3(0, 0, 1), vec3(0, 1, 0)},
                             {vec3(0, 1, 0), vec3(1, 0, 0), vec3(0, 0, -1)},  {vec3(0, -1, 0), vec3(1, 0, 0), vec3(0, 0, 1)},
                             {vec3(0, 0, 1), vec3(1, 0, 0), vec3(0, 1, 0)},   {vec3(0, 0, -1), vec3(-1, 0, 0), vec3(0, 1, 0)}};
    // Corners double as texture coordinates, so each face shows the whole image. Times 2 minus 1
    // they become positions: {1, 0} on the +x face lands at (1, -1, -1).
    const float corner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const int order[2][3] = {{0, 1, 2}, {3, 2, 1}};
    int n = 0;
    for (const auto& f : axes) {
        for (const auto& tri : order) {
            vertex_t t[3] = {};
            for (int i = 0; i < 3; i++) {
                const float* c = corner[tri[i]];
                t[i].position = f[0] + f[1] * (c[0] * 2 - 1) + f[2] * (c[1] * 2 - 1);
                t[i].texcoord = vec2(c[0], c[1]);
                t[i].lightcoord = t[i].texcoord;
                t[i].normal = f[0];
                t[i].color = -1;
            }
            // A cross product along the outward axis means counter-clockwise from outside. The
            // first +x triangle gives (4, 0, 0), so two of its vertices are swapped, texture
            // coordinates included.
            vec3 ccw = vec3::crossproduct(t[1].position - t[0].position, t[2].position - t[0].position);
            if (ccw * f[0] > 0.0f) std::swap(t[1], t[2]);
            for (const vertex_t& v : t) cube[n++] = v;
        }
    }
}

// Appends 36 vertices at level 0 and four times as many per further level, around the origin. The
// faces span -1 to 1, so scale is half the side before heights are added.
void IsoCube::generate(int level, float scale, const height_image_t& heights) {
    level = clamped_level(level, max_level);
    cube_builder_t b{vertices, scale, heights};
    for (int t = 0; t < 12; t++) b.subdivide(cube[3 * t], cube[3 * t + 1], cube[3 * t + 2], level);
    number_new_vertices();
}

// Follows the same order as IsoSphere::load: the old shape is released first, and a failed height
// image returns -1 with nothing uploaded.
int IsoCube::load(Graphics& gfx, const char* texture_path, const char* heightmap, int level, float scale) {
    if (loaded) destroy(gfx);
    decoded_texture_t image;
    if (!read_height_image(heightmap, image)) return -1;
    generate(level, scale, heights_of(image));
    free_decoded_texture(image);
    upload(gfx, texture_path);
    return 0;
}
