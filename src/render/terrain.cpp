// The height-field terrain: built from a grey image, drawn as one mesh with a water quad, and
// queried for heights by the same triangles it draws.
#include "render/terrain.h"

#include <stb_image.h>

#include <cmath>
#include <cstdlib>

#include "engine/common.h"
#include "engine/entity.h"
#include "files/files.h"
#include "physics/geometry.h"
#include "physics/rigidbody.h"

namespace {

const char* water_texture_path = "media/terrain/blue.png";
// The steepest ground a body stands on: a normal this far up (about 45 degrees).
const float walkable = 0.7f;

vertex_t grid_vertex(const vec3& position, float s, float t) {
    vertex_t v = {};
    v.position = position;
    v.texcoord = vec2(s, t);
    v.lightcoord = vec2(s, t);
    v.normal = vec3(0, 1, 0);
    v.color = -1;  // all bits set: white, opaque
    return v;
}

// The upward unit normal of a triangle (any winding); straight up for a degenerate one.
vec3 up_normal(const vec3& a, const vec3& b, const vec3& c) {
    vec3 n = vec3::crossproduct(b - a, c - a);
    if (n.y < 0.0f) n = -n;
    float length = sqrtf(n.magnitude_sq());
    return length > 0.0f ? n / length : vec3(0, 1, 0);
}

// A box corner of the body in the world, placed as the map test places it.
vec3 world_corner(const RigidBody& b, int k, const vec3& position) {
    return b.model.aabb[k] - b.model.center + position;
}

}  // namespace

vec3 smooth_heights(vertex_t* v, int cols, int rows) {
    vec3 sum;
    for (int k = 1; k < rows - 1; k++)
        for (int l = 1; l < cols - 1; l++) {
            float total = 0.0f;
            for (int dk = -1; dk <= 1; dk++)
                for (int dl = -1; dl <= 1; dl++) total += v[(k + dk) * cols + l + dl].position.y;
            v[k * cols + l].position.y = total / 9.0f;
            sum += v[k * cols + l].position;
        }
    return sum / (float)((cols - 2) * (rows - 2));
}

bool Terrain::build(const unsigned char* data, int length, const char* name, float grid_spacing, const vec3& origin) {
    clear_grid();
    // The size first: an image whose header claims a huge grid is refused before it is decoded.
    int w = 0, h = 0, channels = 0;
    if (!data || length <= 0 || !stbi_info_from_memory(data, length, &w, &h, &channels)) {
        debugf("Unable to process %s\n", name);
        return false;
    }
    if (w <= 2 || h <= 2 || w > max_side || h > max_side) {
        debugf("%s is %dx%d: a height image needs 3 to %d pixels a side\n", name, w, h, max_side);
        return false;
    }
    decoded_texture_t image;
    if (!decode_texture(data, length, image)) {
        debugf("Unable to process %s\n", name);
        return false;
    }
    if (image.width != w || image.height != h) {  // the decoder disagrees with its own header
        free_decoded_texture(image);
        debugf("Unable to process %s\n", name);
        return false;
    }

    cols = w;
    rows = h;
    spacing = grid_spacing;
    size = (float)w * grid_spacing;
    const float half = (float)(w / 2) * grid_spacing;
    corner = vec3(origin.x - half, 0.0f, origin.z - half);
    vertices.resize((size_t)w * (size_t)h);
    for (int k = 0; k < h; k++)
        for (int l = 0; l < w; l++) {
            const unsigned char grey = image.pixels[((size_t)k * (size_t)w + (size_t)l) * (size_t)image.channels];
            vec3 p(corner.x + (float)l * grid_spacing, (float)grey * grid_spacing + origin.y,
                   corner.z + (float)k * grid_spacing);
            vertices[(size_t)k * (size_t)w + (size_t)l] = grid_vertex(p, (float)l / (float)(w - 1), (float)k / (float)(h - 1));
        }
    free_decoded_texture(image);
    mean = smooth_heights(vertices.data(), w, h);

    // Quad A (k, l), B (k, l + 1), C (k + 1, l), D (k + 1, l + 1): triangles B C A and B D C,
    // clockwise seen from above (the front side). Each vertex's normal is the mean of the
    // triangles around it, so the lit ground has no seams.
    std::vector<vec3> normal_sum(vertices.size());
    indices.reserve((size_t)(w - 1) * (size_t)(h - 1) * 6);
    for (int k = 0; k + 1 < h; k++)
        for (int l = 0; l + 1 < w; l++) {
            const unsigned a = (unsigned)(k * w + l), b = a + 1, c = a + (unsigned)w, d = c + 1;
            const unsigned tris[2][3] = {{b, c, a}, {b, d, c}};
            for (const auto& t : tris) {
                vec3 n = up_normal(vertices[t[0]].position, vertices[t[1]].position, vertices[t[2]].position);
                for (unsigned i : t) {
                    indices.push_back(i);
                    normal_sum[i] += n;
                }
            }
        }
    for (size_t i = 0; i < vertices.size(); i++) {
        float length = sqrtf(normal_sum[i].magnitude_sq());
        if (length > 0.0f) vertices[i].normal = normal_sum[i] / length;
    }

    // The water: one quad over the whole grid at the mean height.
    const float d = (float)(cols / 2) * grid_spacing;
    const float corners[4][2] = {{-d, -d}, {d, -d}, {-d, d}, {d, d}};
    const float tex[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; i++)
        water_vertices.push_back(
            grid_vertex(vec3(corners[i][0] + origin.x, mean.y, corners[i][1] + origin.z), tex[i][0], tex[i][1]));
    water_indices = {0, 1, 2, 3, 2, 1};
    return true;
}

int Terrain::load(Graphics& gfx, float grid_spacing, const vec3& origin, const char* height_map,
                  const char* texture_path, int anisotropy) {
    if (loaded) destroy(gfx);
    if (!height_map || !safe_relative_path(height_map)) {
        debugf("Refused height image path %.200s\n", height_map ? height_map : "(null)");
        return -1;
    }
    int length = 0;
    char* file = read_regular_file(height_map, 64 << 20, &length);
    if (!file) {
        debugf("Unable to open %s\n", height_map);
        return -1;
    }
    bool built = build((const unsigned char*)file, length, height_map, grid_spacing, origin);
    delete[] file;
    if (!built) return -1;

    vbo = gfx.CreateVertexBuffer(vertices.data(), (int)vertices.size(), false);
    ibo = gfx.CreateIndexBuffer(indices.data(), (int)indices.size());
    water_vbo = gfx.CreateVertexBuffer(water_vertices.data(), (int)water_vertices.size(), false);
    water_ibo = gfx.CreateIndexBuffer(water_indices.data(), (int)water_indices.size());
    water_texture = load_texture(gfx, water_texture_path, false, anisotropy);
    texture = texture_path ? load_texture(gfx, texture_path, false, anisotropy) : 0;
    if (texture == 0) debugf("Unable to load terrain texture %s\n", texture_path ? texture_path : "(null)");
    loaded = true;
    return 0;
}

void Terrain::destroy(Graphics& gfx) {
    if (texture) gfx.DeleteTexture(abs(texture));
    if (water_texture) gfx.DeleteTexture(abs(water_texture));
    if (vbo != -1) gfx.DeleteVertexBuffer(vbo);
    if (ibo != -1) gfx.DeleteIndexBuffer(ibo);
    if (water_vbo != -1) gfx.DeleteVertexBuffer(water_vbo);
    if (water_ibo != -1) gfx.DeleteIndexBuffer(water_ibo);
    texture = water_texture = 0;
    vbo = ibo = water_vbo = water_ibo = -1;
    clear_grid();
    loaded = false;
}

void Terrain::clear_grid() {
    vertices.clear();
    indices.clear();
    water_vertices.clear();
    water_indices.clear();
    rows = cols = 0;
    size = 0.0f;
}

float Terrain::GetHeight(const vec3& p, vec3& normal) {
    if (!loaded || rows < 2 || cols < 2 || spacing <= 0.0f) return NO_TERRAIN;
    // Grid coordinates: whole parts the cell, fractions the place inside it.
    const float gx = (p.x - corner.x) / spacing, gz = (p.z - corner.z) / spacing;
    if (!(gx >= 0.0f && gz >= 0.0f && gx <= (float)(cols - 1) && gz <= (float)(rows - 1))) return NO_TERRAIN;
    int c = (int)gx, r = (int)gz;
    // The far edges belong to the last cell.
    if (c > cols - 2) c = cols - 2;
    if (r > rows - 2) r = rows - 2;
    cell_x = c;
    cell_y = r;
    const float fu = gx - (float)c, fv = gz - (float)r;
    const vec3& A = vertices[(size_t)r * cols + c].position;
    const vec3& B = vertices[(size_t)r * cols + c + 1].position;
    const vec3& C = vertices[(size_t)(r + 1) * cols + c].position;
    const vec3& D = vertices[(size_t)(r + 1) * cols + c + 1].position;
    float height;
    top = fu + fv > 1.0f;
    if (!top) {
        height = A.y + fu * (B.y - A.y) + fv * (C.y - A.y);
        normal = up_normal(A, B, C);
    } else {
        height = D.y + (1.0f - fu) * (C.y - D.y) + (1.0f - fv) * (B.y - D.y);
        normal = up_normal(B, D, C);
    }
    last_height = height;
    return height;
}

bool Terrain::collision_detect(RigidBody& b) {
    Entity* e = b.entity;
    if (!e || !loaded) return false;
    for (int k = 0; k < 8; k++) {
        vec3 normal(0, 1, 0);
        const vec3 corner_now = world_corner(b, k, e->position);
        const float height = GetHeight(corner_now, normal);
        if (!(height > corner_now.y)) continue;
        // Back where it was, and no lower than resting this corner on the surface.
        e->position = b.prev_position;
        const float resting = height - (b.model.aabb[k].y - b.model.center.y);
        if (resting > e->position.y) {
            e->position.y = resting;
            b.prev_position.y = resting;
        }
        b.contact_count++;
        b.set_flag(BODY_ON_GROUND, true);
        // Ground one can stand on holds a body where it landed; steeper ground turns the fall
        // into a slide down it.
        if (normal.y >= walkable) {
            vec3 up(0, 1, 0);
            clip_velocity(b.velocity, up);
        } else {
            // Along the slope only: no bounce off it, which at falling speed would throw the body
            // clear of the mountain.
            b.velocity -= normal * (b.velocity * normal);
        }
        b.velocity.y = 0.1f;
        return true;
    }
    return false;
}

bool Terrain::lift(RigidBody& b) {
    Entity* e = b.entity;
    if (!e || !loaded) return false;
    float raise = 0.0f;
    for (int k = 0; k < 8; k++) {
        vec3 normal;
        const vec3 c = world_corner(b, k, e->position);
        const float height = GetHeight(c, normal);
        if (height > c.y && height - c.y > raise) raise = height - c.y;
    }
    if (raise <= 0.0f) return false;
    e->position.y += raise;
    return true;
}

void Terrain::render(Graphics& gfx) {
    if (!loaded) return;
    gfx.SelectTexture(0, abs(texture));
    gfx.SelectIndexBuffer(ibo);
    gfx.SelectVertexBuffer(vbo);
    gfx.DrawArrayTri(0, 0, (unsigned)indices.size(), (int)vertices.size());
    gfx.SelectTexture(0, abs(water_texture));
    gfx.SelectIndexBuffer(water_ibo);
    gfx.SelectVertexBuffer(water_vbo);
    gfx.DrawArrayTri(0, 0, (unsigned)water_indices.size(), (int)water_vertices.size());
}
