// Skeletal models in the two MD5 text formats: an .md5mesh (bind-pose skeleton and meshes whose
// vertices hang on weighted joints) and .md5anim files (a joint hierarchy, a base frame and the
// animated components of every frame). The readers check every count against the limits below and
// against each other, and every index against its table, before a model or an animation is kept.
// Skinning turns a mesh and a frame's skeleton into render vertices in the engine's y-up axes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "math/quaternion.h"
#include "math/vector.h"
#include "render/graphics.h"

// The fixed limits: the render buffers of a frame are built in scratch arrays of this size.
const int md5_max_meshes = 32;
const int md5_max_vertices = 8192;  // per mesh; the same limit holds for its indices
const int md5_max_indices = 8192;   // three per triangle
const int md5_max_weights = 4 * md5_max_vertices;
const int md5_max_joints = 256;
const int md5_max_frames = 4096;
const int md5_max_components = 6 * md5_max_joints;

// Name field sizes, terminator included. A joint's and a hierarchy entry's name keep their quotes;
// a shader name is kept without them.
const int md5_joint_name_size = 256;
const int md5_hierarchy_name_size = 64;
const int md5_shader_size = 256;
const int md5_path_size = 256;

struct md5_joint_t {
    char name[md5_joint_name_size] = "";
    int parent = -1;  // -1 for a root; otherwise an earlier joint
    vec3 pos;
    quaternion orient = quaternion(1, 0, 0, 0);
};

struct md5_vertex_t {
    vec2 st;        // texture s, t
    int start = 0;  // first weight
    int count = 0;  // number of weights
};

struct md5_triangle_t {
    int index[3] = {0, 0, 0};
};

struct md5_weight_t {
    int joint = 0;
    float bias = 0;
    vec3 pos;  // in the joint's space
};

struct md5_mesh_t {
    std::vector<md5_vertex_t> verts;
    std::vector<md5_triangle_t> tris;
    std::vector<md5_weight_t> weights;
    char shader[md5_shader_size] = "";
};

struct md5_model_t {
    char name[md5_path_size] = "";  // the mesh file's path
    std::vector<md5_joint_t> joints;
    std::vector<md5_mesh_t> meshes;
};

struct md5_hierarchy_t {
    char name[md5_hierarchy_name_size] = "";
    int parent = -1;
    int flags = 0;  // bits 0-2 animate pos x, y, z; bits 3-5 orient x, y, z
    int start = 0;  // the joint's first animated component
};

struct md5_base_t {
    vec3 pos;
    quaternion orient = quaternion(1, 0, 0, 0);
};

struct md5_aabb_t {
    vec3 min, max;
};

struct md5_anim_t {
    char name[md5_path_size] = "";  // the animation file's path
    int num_frames = 0;
    int num_joints = 0;
    int frame_rate = 0;  // kept, not used by the drawing
    int num_components = 0;
    std::vector<md5_hierarchy_t> hierarchy;  // num_joints
    std::vector<md5_aabb_t> bounds;          // num_frames, kept, not used by the drawing
    std::vector<md5_base_t> base;            // num_joints
    std::vector<float> frames;               // num_frames x num_components
};

// Reads a mesh text of `size` bytes (it need not end with a NUL). False, after a message naming
// `name`, for anything that does not fit; out is written only on success.
bool read_md5_mesh(const char* text, size_t size, const char* name, md5_model_t& out);
bool read_md5_anim(const char* text, size_t size, const char* name, md5_anim_t& out);

// True when the animation can drive the model: the same number of joints with the same parents.
// False after a message otherwise.
bool md5_anim_fits(const md5_model_t& model, const md5_anim_t& anim);

// The skeleton of one frame (0 to num_frames - 1) into out (num_joints joints): the base frame
// overwritten by the frame's animated components, each joint then placed in its parent's space.
void md5_build_frame(const md5_anim_t& anim, int frame, md5_joint_t* out);

// The unit vector part of q (x) (0, v) (x) conjugate(q): v turned by q.
vec3 md5_rotate(const quaternion& q, const vec3& v);

// Normals and tangents of skinned vertices from their positions and texture coordinates: each
// triangle adds its area-weighted face normal and its texture-space tangent to its three vertices,
// then both are made unit (the tangent also at right angles to the normal where it can be).
// Front faces wind clockwise, the engine's front face, so the outward normal of (a, b, c) is
// (c - a) x (b - a). A triangle without a usable texture mapping adds the tangent (1, 0, 0).
void md5_generate_tangents(const int* indices, int num_index, vertex_t* vertices, int num_vertex);

// The base of the animated model: a loaded mesh with its animations, and the skinning of a mesh
// by a skeleton.
class MD5 {
public:
    bool loaded = false;
    md5_model_t model;
    std::vector<md5_anim_t> anims;

    // Reads the mesh file. False after a message (the object unchanged) when it is missing or bad.
    bool load_md5(const char* path);
    // Reads an animation file and appends it: 0 on success, -1 when the file is missing, 1 when
    // its text is bad or it does not fit the loaded mesh (the list unchanged then).
    int load_md5_animation(const char* path);
    // Skins mesh m with a skeleton (the model's joint count): its triangle indices and vertices in
    // the engine's axes with normals and tangents. The arrays hold md5_max_indices and
    // md5_max_vertices entries, which the reader guarantees are enough.
    void PrepareMesh(int mesh, const md5_joint_t* skeleton, int& num_index, int* indices, vertex_t* vertices,
                     int& num_vertex) const;
};
