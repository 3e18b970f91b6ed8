// A loaded mesh with an orientation and a bounding box: what an entity is drawn with.
//
// Files (little-endian): "<base>.vbo" is an int32 count n and n 60-byte vertex_t records,
// "<base>.ibo" an int32 count m and m uint32 indices, three per triangle.
#pragma once

#include "render/graphics.h"
#include "math/matrix.h"
#include "math/vector.h"

class Entity;
class Frame;

// Bits of Model::flags.
enum model_flag_t {
    MODEL_ADDITIVE = 0x1,   // drawn additively in the blended entity pass
    MODEL_NO_CULL = 0x2,    // drawn with face culling off
    MODEL_SPIRAL = 0x4,     // drawn as the spiral particle effect
    MODEL_LIGHTNING = 0x8,  // drawn as the lightning particle effect
};

class Model {
public:
    Entity* entity = nullptr;  // owner; null for a template that no entity owns
    int num_vertices = 0;
    int num_indices = 0;
    vertex_t* vertices = nullptr;    // into vbo_image (of the source model after clone)
    unsigned int* indices = nullptr;  // into ibo_image (of the source model after clone)
    char* vbo_image = nullptr;  // owned file images
    char* ibo_image = nullptr;
    int vertex_buffer = 0;  // GPU buffer names (never released here)
    int index_buffer = 0;
    int texture = 0;
    int normal_map = 0;
    matrix3 orientation;  // rows (m[0..2], m[3..5], m[6..8]) right, up, back; identity at first
    vec3 aabb[8];         // model-space box corners: bit 2 of the index max x, bit 1 max y, bit 0
                          // max z; so 0 is the minimum and 7 the maximum
    vec3 center;          // average of the vertex positions
    unsigned char flags = 0;  // model_flag_t bits

    Model();
    explicit Model(Entity* owner);
    virtual ~Model();
    Model(const Model&) = delete;  // owns its file images: share them through clone
    Model& operator=(const Model&) = delete;

    // Loads "<base>.vbo" and "<base>.ibo", uploads them and loads "<base>.tga" (or .jpg/.png) and
    // "<base>_normal.tga". False, with a message and no geometry, when either file is missing or
    // malformed.
    bool load(Graphics& gfx, const char* base);
    // The box corners and the centre from the vertices; an empty box at the origin without any.
    void make_aabb();
    // Shares the source's loaded data; the source must outlive this model.
    void clone(Model& source);
    // Draws with the currently selected program.
    void render(Graphics& gfx);
    // The column-major 4x4 model matrix.
    void get_matrix(float* out);
    // The third orientation row of the owner entity's model.
    void get_forward_vector(vec3& out);
    void get_frame(Frame& frame);
    // The model matrix: the orientation rows as columns, turning about pivot (model space), which
    // lands on the owner's position.
    void write_matrix(float* out, const vec3& pivot);
};
