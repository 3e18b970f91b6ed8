/*
 * Loads a static model from a vertex file and an index file sharing one base name, measures it,
 * uploads it and draws it. load keeps both file images in memory, and vertices and indices point
 * into them just past the count. Every index is checked against the vertex count before a GPU
 * buffer is created. clone lets another model use the same data without owning it. The placement
 * methods combine the model's orientation with the position of its entity, or the origin when it
 * has none.
 */
#include "render/model.h"

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/common.h"
#include "engine/entity.h"
#include "files/files.h"
#include "engine/frame.h"

static void set_identity(matrix3& m) {
    m = matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1);
}

Model::Model() { set_identity(orientation); }

Model::Model(Entity* owner) : entity(owner) { set_identity(orientation); }

// Only the file images are freed. vertices and indices point into them, or into a cloned source's
// images, and must not be deleted themselves; the entity is not owned either.
Model::~Model() {
    delete[] ibo_image;
    delete[] vbo_image;
}

// Reads a file made of an int32 count and count records of record_size bytes. Returns the image
// (null after a message when missing, shorter than the count announces or with a negative count).
static char* read_counted(const char* path, int record_size, int& count, const char* missing) {
    count = 0;
    int size = 0;
    char* image = get_file(path, &size);
    if (!image) {
        debugf(missing, path);
        return nullptr;
    }
    int32_t n = 0;
    if (size >= 4) memcpy(&n, image, 4);
    // The 64-bit product matters: 1073741824 records of 4 bytes would wrap to 0 in 32 bits and
    // pass. Three such records need 4 + 12 = 16 bytes; a longer file is accepted and its tail
    // ignored.
    if (size < 4 || n < 0 || 4 + (int64_t)n * record_size > (int64_t)size) {
        debugf("Model file %s is shorter than its count\n", path);
        delete[] image;
        return nullptr;
    }
    count = n;
    return image;
}

bool Model::load(Graphics& gfx, const char* base) {
    // Whatever this model held before is dropped.
    delete[] ibo_image;
    delete[] vbo_image;
    vbo_image = ibo_image = nullptr;
    vertices = nullptr;
    indices = nullptr;
    num_vertices = num_indices = 0;

    if (!base || !safe_relative_path(base, 500)) {
        debugf("Refused model path %.200s\n", base ? base : "(null)");
        return false;
    }
    // A base of 500 characters still fits with the longest suffix, the 11 of "_normal.tga", plus
    // the terminator: 512 in all.
    char vbo_name[512], ibo_name[512], tex_name[512], normal_name[512];
    snprintf(vbo_name, sizeof vbo_name, "%s.vbo", base);
    snprintf(ibo_name, sizeof ibo_name, "%s.ibo", base);
    snprintf(tex_name, sizeof tex_name, "%s.tga", base);
    snprintf(normal_name, sizeof normal_name, "%s_normal.tga", base);

    int nv = 0;
    // The records are used in place as vertex_t, so a change to that struct's size or layout
    // changes the file format too.
    char* vimage = read_counted(vbo_name, (int)sizeof(vertex_t), nv, "Unable to load vertex array %s\n");
    if (!vimage) return false;
    vbo_image = vimage;
    num_vertices = nv;
    vertices = nv ? (vertex_t*)(vbo_image + 4) : nullptr;
    // Needs vertices and num_vertices, both set just above.
    make_aabb();

    int ni = 0;
    char* iimage = read_counted(ibo_name, 4, ni, "Unable to load index array %s\n");
    bool ok = iimage != nullptr;
    if (ok) {
        const unsigned char* p = (const unsigned char*)iimage + 4;
        for (int i = 0; i < ni; i++) {
            uint32_t index;
            memcpy(&index, p + 4 * i, 4);
            // Compared as unsigned, so a stored -1 reads as 4294967295 and is refused. With no
            // vertices, any index is refused.
            if (index >= (uint32_t)num_vertices) {
                debugf("Index %u of %s is beyond the %d vertices\n", index, ibo_name, num_vertices);
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        // No half-loaded model: nothing may point into the freed image.
        delete[] iimage;
        delete[] vbo_image;
        vbo_image = nullptr;
        vertices = nullptr;
        num_vertices = 0;
        return false;
    }
    ibo_image = iimage;
    num_indices = ni;
    indices = ni ? (unsigned int*)(ibo_image + 4) : nullptr;

    vertex_buffer = gfx.CreateVertexBuffer(vertices, num_vertices);
    index_buffer = gfx.CreateIndexBuffer(indices, num_indices);

    // A missing image does not fail the load: .tga, .jpg and .png are tried in turn, and texture
    // stays 0 if none loads.
    texture = load_texture(gfx, tex_name, false, 0);
    if (texture == 0) {
        // The extension just appended (a ".tga" inside the base name stays as it is).
        size_t len = strlen(tex_name);
        char* ext = len >= 4 && strcmp(tex_name + len - 4, ".tga") == 0 ? tex_name + len - 4 : nullptr;
        if (ext) {
            // Four bytes replace the extension, dot included, and leave the terminator in place.
            memcpy(ext, ".jpg", 4);
            texture = load_texture(gfx, tex_name, false, 0);
            if (texture == 0) {
                memcpy(ext, ".png", 4);
                texture = load_texture(gfx, tex_name, false, 0);
            }
        }
    }
    normal_map = load_texture(gfx, normal_name, false, 0);
    return true;
}

void Model::make_aabb() {
    vec3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX), sum;
    for (int i = 0; i < num_vertices; i++) {
        const vec3& p = vertices[i].position;
        sum += p;
        if (p.x < lo.x) lo.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
    }
    if (num_vertices <= 0) {
        // An empty box at the origin rather than infinite corners and a 0/0 centre.
        lo = hi = vec3();
        center = vec3();
    } else {
        // The mean of the vertices, not the middle of the box: x values 0, 0 and 3 give 1, while
        // the box middle is 1.5.
        center = sum / (float)num_vertices;
    }
    // The bits of k choose the corner: 4 for x, 2 for y, 1 for z. Corner 5 is (hi.x, lo.y, hi.z).
    for (int k = 0; k < 8; k++)
        aabb[k] = vec3((k & 4) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 1) ? hi.z : lo.z);
}

// Copies pointers and GPU ids, not the data behind them, so the source must outlive the clone's
// use of them. The file images stay with the source, and orientation and entity are left as they
// were.
void Model::clone(Model& source) {
    for (int k = 0; k < 8; k++) aabb[k] = source.aabb[k];
    center = source.center;
    vertices = source.vertices;
    indices = source.indices;
    index_buffer = source.index_buffer;
    texture = source.texture;
    vertex_buffer = source.vertex_buffer;
    num_indices = source.num_indices;
    num_vertices = source.num_vertices;
}

void Model::render(Graphics& gfx) {
    if (num_indices <= 0 || num_vertices <= 0) return;
    gfx.SelectIndexBuffer(index_buffer);
    gfx.SelectVertexBuffer(vertex_buffer);
    bool additive = (flags & MODEL_ADDITIVE) != 0;
    if (additive) {
        gfx.Blend(true);
        gfx.BlendFunc(BLEND_ADD);
    }
    // The id may be negative; its size without the sign is what gets bound.
    gfx.SelectTexture(0, texture < 0 ? -texture : texture);
    gfx.DrawArrayTri(0, 0, (unsigned)num_indices, num_vertices);
    if (additive) gfx.Blend(false);
}

void Model::write_matrix(float* out, const vec3& pivot) {
    // Subtracting the turned pivot puts the pivot point, not the model's origin, on the entity.
    // With an identity orientation, position (10, 0, 0) and pivot (1, 2, 0) give t = (9, -2, 0).
    vec3 t = (entity ? entity->position : vec3()) - orientation * pivot;
    for (int row = 0; row < 3; row++) {
        out[4 * row + 0] = orientation.m[3 * row + 0];
        out[4 * row + 1] = orientation.m[3 * row + 1];
        out[4 * row + 2] = orientation.m[3 * row + 2];
        out[4 * row + 3] = 0.0f;
    }
    out[12] = t.x;
    out[13] = t.y;
    out[14] = t.z;
    out[15] = 1.0f;
}

void Model::get_matrix(float* out) { write_matrix(out, center); }

void Model::get_forward_vector(vec3& out) {
    // The entity's own model decides the direction when there is one, so a second model attached
    // to that entity reports the same vector.
    const Model* m = (entity && entity->model) ? entity->model : this;
    out = vec3(m->orientation.m[6], m->orientation.m[7], m->orientation.m[8]);
}

void Model::get_frame(Frame& frame) {
    frame.up = vec3(orientation.m[3], orientation.m[4], orientation.m[5]);
    // Negated, unlike get_forward_vector: an identity orientation gives (0, 0, -1) here and (0, 0,
    // 1) there. This model's own orientation is used, even if the entity has another model.
    frame.forward = -vec3(orientation.m[6], orientation.m[7], orientation.m[8]);
    frame.pos = entity ? entity->position : vec3();
}
