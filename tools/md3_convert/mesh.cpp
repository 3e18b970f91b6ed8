/*
 * Builds simple solids as triangle lists in memory, writes a mesh out as a vertex file and an
 * index file, and makes a small checkered texture. The shape functions only append: each notes the
 * vertex count before adding its own, so its indices stay right in a mesh that already holds other
 * parts. Their triangles pass through add_triangle, which picks the winding from the vertex
 * normals, so vertices and normals must be in place before it is called.
 */
#include "mesh.h"

#include <cmath>
#include <cstring>

#include "engine/common.h"
#include "files/files.h"

namespace {

const float pi = 3.14159265358979f;

// Vector times vector is the dot product here. A zero vector comes back unchanged instead of being
// divided by zero.
vec3 unit(const vec3& v) {
    float len = std::sqrt(v * v);
    return len > 0.0f ? v * (1.0f / len) : v;
}

// Lowest byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; i++) s.push_back((char)((v >> (8 * i)) & 0xff));
}

bool write_whole(const std::string& path, const std::string& bytes) {
    if (write_file(path.c_str(), bytes.data(), (int)bytes.size()) != 0) {
        debugf("Unable to write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Two vectors at right angles to the unit vector n and to each other.
void perpendiculars(const vec3& n, vec3& u, vec3& w) {
    // The helper must not be near parallel to n, or the cross product shrinks towards zero and u
    // has no direction. An upright n = (0, 1, 0) therefore takes the x axis.
    vec3 helper = std::fabs(n.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0);
    u = unit(vec3::crossproduct(helper, n));
    // Needs no unit(): n and u are already unit length and at right angles.
    w = vec3::crossproduct(n, u);
}

// A flat quad of four corners in order around it, facing `normal`, texture 0..1 across it.
void add_quad(mesh_t& m, const vec3 (&p)[4], const vec3& normal) {
    const vec2 st[4] = {vec2(0, 1), vec2(1, 1), vec2(1, 0), vec2(0, 0)};
    uint32_t first = (uint32_t)m.vertices.size();
    for (int k = 0; k < 4; k++) m.vertices.push_back(mesh_vertex(p[k], normal, st[k]));
    add_triangle(m, first, first + 1, first + 2);
    add_triangle(m, first, first + 2, first + 3);
}

}  // namespace

vertex_t mesh_vertex(const vec3& position, const vec3& normal, const vec2& st) {
    vertex_t v;
    v.position = position;
    v.normal = unit(normal);
    v.texcoord = st;
    v.color = -1;  // every byte 255: white, opaque vertex light
    return v;
}

void add_triangle(mesh_t& m, uint32_t a, uint32_t b, uint32_t c) {
    const vec3& pa = m.vertices[a].position;
    vec3 cross = vec3::crossproduct(m.vertices[b].position - pa, m.vertices[c].position - pa);
    // The cross product's length is twice the triangle's area. A tolerance is used because
    // rounding can leave a sphere's bottom pole vertices a hair apart. Only the indices are
    // skipped; the vertices stay in the mesh.
    if (cross * cross <= 1e-12f) return;
    // For (0,0,0), (1,0,0), (0,1,0) with normals along +z, cross is (0,0,1) and facing (0,0,3);
    // the product 3 is positive, so b and c change places.
    vec3 facing = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
    if (cross * facing > 0.0f) std::swap(b, c);  // counter-clockwise seen from the front: turn it
    m.indices.push_back(a);
    m.indices.push_back(b);
    m.indices.push_back(c);
}

bool write_mesh(const std::string& base, const mesh_t& m) {
    std::string vbo, ibo;
    put32(vbo, (uint32_t)m.vertices.size());
    // The vertices go out as they lie in memory, so the layout of vertex_t is the file format:
    // changing its fields changes the files.
    vbo.append((const char*)m.vertices.data(), m.vertices.size() * sizeof(vertex_t));
    put32(ibo, (uint32_t)m.indices.size());
    for (uint32_t i : m.indices) put32(ibo, i);
    // The index file is not attempted once the vertex file has failed.
    return write_whole(base + ".vbo", vbo) && write_whole(base + ".ibo", ibo);
}

void add_box(mesh_t& m, const vec3& lo, const vec3& hi) {
    // Corner k: bit 2 max x, bit 1 max y, bit 0 max z.
    vec3 c[8];
    // For example, k = 5 gives (hi.x, lo.y, hi.z).
    for (int k = 0; k < 8; k++) c[k] = vec3((k & 4) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 1) ? hi.z : lo.z);
    struct face_t {
        int corner[4];
        vec3 normal;
    };
    // Neighbouring corners in each list differ in one bit, so they go around the face and never
    // cross it, as add_quad needs.
    const face_t faces[6] = {{{0, 1, 3, 2}, vec3(-1, 0, 0)}, {{4, 6, 7, 5}, vec3(1, 0, 0)},
                             {{0, 4, 5, 1}, vec3(0, -1, 0)}, {{2, 3, 7, 6}, vec3(0, 1, 0)},
                             {{0, 2, 6, 4}, vec3(0, 0, -1)}, {{1, 5, 7, 3}, vec3(0, 0, 1)}};
    for (const face_t& f : faces) {
        const vec3 p[4] = {c[f.corner[0]], c[f.corner[1]], c[f.corner[2]], c[f.corner[3]]};
        add_quad(m, p, f.normal);
    }
}

void add_sphere(mesh_t& m, const vec3& center, float radius, int segments, int rings) {
    uint32_t first = (uint32_t)m.vertices.size();
    for (int i = 0; i <= rings; i++) {
        float lat = pi * (float)i / (float)rings;  // 0 at the top
        // The last column repeats the first one's positions with s = 1 instead of 0, so the
        // texture closes without running backwards across the seam.
        for (int j = 0; j <= segments; j++) {
            float lng = 2.0f * pi * (float)j / (float)segments;
            vec3 n(std::sin(lat) * std::cos(lng), std::cos(lat), std::sin(lat) * std::sin(lng));
            m.vertices.push_back(mesh_vertex(center + n * radius, n,
                                             vec2((float)j / (float)segments, (float)i / (float)rings)));
        }
    }
    const uint32_t row = (uint32_t)segments + 1;
    for (int i = 0; i < rings; i++)
        for (int j = 0; j < segments; j++) {
            // a and b lie on one ring, d and c below them. With 16 segments, row is 17, and i = 1,
            // j = 2 gives offsets 19, 20, 37 and 36.
            uint32_t a = first + i * row + j, b = a + 1, c = a + row + 1, d = a + row;
            add_triangle(m, a, b, c);  // at the poles one of the two is degenerate and dropped
            add_triangle(m, a, c, d);
        }
}

void add_cylinder(mesh_t& m, const vec3& base, const vec3& axis, float radius, float length, int segments) {
    vec3 u, w;
    perpendiculars(axis, u, w);
    const vec3 top = base + axis * length;
    uint32_t side = (uint32_t)m.vertices.size();
    for (int j = 0; j <= segments; j++) {
        float a = 2.0f * pi * (float)j / (float)segments;
        vec3 radial = u * std::cos(a) + w * std::sin(a);
        float s = (float)j / (float)segments;
        m.vertices.push_back(mesh_vertex(base + radial * radius, radial, vec2(s, 1)));
        m.vertices.push_back(mesh_vertex(top + radial * radius, radial, vec2(s, 0)));
    }
    for (int j = 0; j < segments; j++) {
        // Vertices alternate base and top: a and a + 1 are this column's pair, a + 2 and a + 3 the
        // next one's.
        uint32_t a = side + 2 * j;
        add_triangle(m, a, a + 2, a + 3);
        add_triangle(m, a, a + 3, a + 1);
    }
    // The two caps: a fan about a centre vertex each.
    for (int cap = 0; cap < 2; cap++) {
        vec3 n = cap ? axis : axis * -1.0f;
        vec3 at = cap ? top : base;
        uint32_t centre = (uint32_t)m.vertices.size();
        // The caps can't share the side's rim vertices, whose normals point outwards and not along
        // the axis.
        m.vertices.push_back(mesh_vertex(at, n, vec2(0.5f, 0.5f)));
        for (int j = 0; j <= segments; j++) {
            float a = 2.0f * pi * (float)j / (float)segments;
            vec3 radial = u * std::cos(a) + w * std::sin(a);
            m.vertices.push_back(mesh_vertex(at + radial * radius, n,
                                             vec2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a))));
        }
        // The rim's repeated last vertex spares the fan a wrap to its start.
        for (int j = 0; j < segments; j++) add_triangle(m, centre, centre + 1 + j, centre + 2 + j);
    }
}

void add_grid(mesh_t& m, int cells, float cell_size) {
    uint32_t first = (uint32_t)m.vertices.size();
    float half = 0.5f * (float)cells * cell_size;
    for (int i = 0; i <= cells; i++)
        for (int j = 0; j <= cells; j++)
            m.vertices.push_back(mesh_vertex(vec3(-half + j * cell_size, 0, -half + i * cell_size), vec3(0, 1, 0),
                                             vec2((float)j, (float)i)));
    const uint32_t row = (uint32_t)cells + 1;
    for (int i = 0; i < cells; i++)
        for (int j = 0; j < cells; j++) {
            uint32_t a = first + i * row + j;
            add_triangle(m, a, a + 1, a + row + 1);
            add_triangle(m, a, a + row + 1, a + row);
        }
}

bool make_shape(const std::string& shape, mesh_t& out) {
    // Cleared before the name is checked, so an unknown name leaves an empty mesh.
    out = mesh_t();
    const vec3 up(0, 1, 0), forward(0, 0, -1);  // models look down -z: their third row is "back"
    if (shape == "box") {
        add_box(out, vec3(-12, -12, -12), vec3(12, 12, 12));
    } else if (shape == "ball") {
        add_sphere(out, vec3(), 8.0f, 16, 8);
    } else if (shape == "sentry_base") {
        // A low disc with a post for the turret to sit on.
        add_cylinder(out, vec3(0, 0, 0), up, 16.0f, 4.0f, 16);
        // Runs from the disc's top at 4 up to 24, where the sentry head's box begins.
        add_cylinder(out, vec3(0, 4, 0), up, 3.0f, 20.0f, 8);
    } else if (shape == "sentry1" || shape == "sentry2" || shape == "sentry3") {
        int level = shape[6] - '0';
        // Each stage keeps the last one's parts and adds more: a head with one barrel, then a
        // second barrel and an ammunition drum, then two rocket pods.
        add_box(out, vec3(-8, 24, -10), vec3(8, 36, 10));
        // A lone barrel is centred; from level 2 it moves to x = -3 to pair with the one at 3.
        add_cylinder(out, vec3(level >= 2 ? -3.0f : 0.0f, 30, -10), forward, 1.5f, 16.0f, 8);
        if (level >= 2) {
            add_cylinder(out, vec3(3, 30, -10), forward, 1.5f, 16.0f, 8);
            add_cylinder(out, vec3(0, 36, 2), up, 5.0f, 4.0f, 12);
        }
        if (level >= 3) {
            for (float side : {-1.0f, 1.0f}) {
                // The offsets keep lo below hi on both sides, x from -14 to -8 and from 8 to 14;
                // swapped, the box's normals would point inwards.
                add_box(out, vec3(side * 8 + (side < 0 ? -6 : 0), 26, -8), vec3(side * 8 + (side < 0 ? 0 : 6), 34, 6));
                add_cylinder(out, vec3(side * 11, 30, -8), forward, 2.5f, 3.0f, 8);
            }
        }
    } else if (shape == "terrain") {
        add_grid(out, 32, 64.0f);
    } else {
        return false;
    }
    return true;
}

std::string plain_tga(unsigned char r, unsigned char g, unsigned char b) {
    const int size = 8;
    std::string s(18, '\0');
    s[2] = 2;  // uncompressed true colour
    // Width and height are 16-bit, low byte first; the high bytes stay zero.
    s[12] = size;
    s[14] = size;
    s[16] = 24;
    s[17] = 0x20;  // rows from the top
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // Squares of 4 x 4 pixels: (1, 1) is darkened by 24, (5, 1) keeps the full colour.
            int shade = ((x / 4 + y / 4) & 1) ? 0 : 24;
            // Stops at zero, so a dark channel such as 10 does not wrap round to a bright one.
            auto dim = [shade](unsigned char c) { return (char)(c > shade ? c - shade : 0); };
            // TGA stores blue, green, red.
            s += dim(b);
            s += dim(g);
            s += dim(r);
        }
    return s;
}
