// The Source-engine map (VBSP, versions 17 to 28): one static triangle list of the whole map, each
// face with its own lightmap and material. No console command and no start-up step loads one;
// code calls load directly.
//
// Loading checks the header, the place of every lump it reads, every index a record holds and
// every lightmap a face names before anything is kept, so the rest of the code follows indices
// without checks. The file image stays whole in memory while the map is loaded: the lump
// pointers point into it, and the axis change rewrites its vertices and planes in place.
#pragma once

#include <cstdint>
#include <vector>

#include "math/vector.h"
#include "render/graphics.h"

// The file's records, little-endian, laid out as stored.
struct vbsp_lump_t {
    int32_t offset;
    int32_t length;
    int32_t version;  // of the lump's records
    char code[4];
};

const int VBSP_LUMPS = 64;

struct vbsp_header_t {
    char magic[4];  // "VBSP"
    int32_t version;
    vbsp_lump_t lumps[VBSP_LUMPS];
};

struct vbsp_plane_t {
    vec3 normal;
    float distance;
    int32_t type;  // 0 x, 1 y, 2 z: the normal is that axis; anything else a general plane
};

struct vbsp_texdata_t {
    vec3 reflectivity;
    int32_t name;  // index into the string table
    int32_t width, height, view_width, view_height;
};

struct vbsp_node_t {
    int32_t plane;
    int32_t children[2];  // a negative child c is leaf -1 - c
    int16_t mins[3], maxs[3];
    uint16_t first_face, num_faces;
    int16_t area, padding;
};

struct vbsp_texinfo_t {
    float texture_vecs[2][4];
    float lightmap_vecs[2][4];  // s, t = (x, y, z) . the first three + the fourth, in luxels x 16
    int32_t flags;
    int32_t texdata;
};

struct vbsp_face_t {
    uint16_t plane;
    uint8_t side, on_node;
    int32_t first_edge;  // into the surface edges
    int16_t num_edges;
    int16_t texinfo;
    int16_t dispinfo;
    int16_t fog_volume;
    uint8_t styles[4];     // light styles; only faces of style 0 get a lightmap
    int32_t light_offset;  // into the lighting lump; -1 for none
    float area;
    int32_t lightmap_mins[2];
    int32_t lightmap_size[2];
    int32_t original_face;
    uint16_t num_primitives, first_primitive;
    uint32_t smoothing_groups;
};

struct vbsp_edge_t {
    uint16_t v[2];
};

static_assert(sizeof(vbsp_header_t) == 1032, "VBSP header");
static_assert(sizeof(vbsp_plane_t) == 20, "VBSP plane");
static_assert(sizeof(vbsp_texdata_t) == 32, "VBSP texture data");
static_assert(sizeof(vbsp_node_t) == 32, "VBSP node");
static_assert(sizeof(vbsp_texinfo_t) == 72, "VBSP texture info");
static_assert(sizeof(vbsp_face_t) == 56, "VBSP face");
static_assert(sizeof(vbsp_edge_t) == 4, "VBSP edge");

// The lumps the loader reads.
enum vbsp_lump_id_t {
    VBSP_ENTITIES = 0, VBSP_PLANES = 1, VBSP_TEXDATA = 2, VBSP_VERTICES = 3, VBSP_NODES = 5, VBSP_TEXINFO = 6,
    VBSP_FACES = 7, VBSP_LIGHTING = 8, VBSP_LEAFS = 10, VBSP_EDGES = 12, VBSP_SURFEDGES = 13,
    VBSP_LEAF_FACES = 16, VBSP_TEXDATA_STRINGS = 43, VBSP_TEXDATA_TABLE = 44
};

// What the load made of one face: its render vertices (one per edge, in edge order) and its
// lightmap, in luxels (0 x 0 when it has none).
struct hl_face_t {
    unsigned first_vertex = 0;
    unsigned num_vertices = 0;
    int lightmap_width = 0, lightmap_height = 0;
};

// A run of index_list drawn with one texture and one lightmap.
struct hl_draw_t {
    unsigned first_index;
    unsigned num_indices;
    int face;  // the first face of the run
    int texture;
    int lightmap;
};

class HLBsp {
public:
    static constexpr int first_version = 17, last_version = 28;
    static constexpr int max_lightmap_side = 1024;        // luxels; larger ones are refused
    static constexpr unsigned max_render_vertices = 1u << 22;  // over all faces
    static constexpr unsigned max_indices = 1u << 24;     // of the triangle list
    static constexpr size_t map_name_size = 135;

    bool loaded = false;
    char map_name[map_name_size] = {0};  // the part of the path after "maps/"
    std::vector<unsigned> index_list;    // the whole map's triangles, back to front from the origin

    char* file_image = nullptr;
    unsigned file_size = 0;
    vbsp_header_t* header = nullptr;
    vbsp_node_t* nodes = nullptr;
    const char* leafs = nullptr;  // leaf_size bytes each: 32, or 56 for leaf lump version 0
    vbsp_face_t* faces = nullptr;
    vbsp_edge_t* edges = nullptr;
    int32_t* surfedges = nullptr;
    uint16_t* leaf_faces = nullptr;
    vec3* vertices = nullptr;
    vbsp_plane_t* planes = nullptr;
    vbsp_texinfo_t* texinfo = nullptr;
    vbsp_texdata_t* texdata = nullptr;
    uint8_t* lighting = nullptr;
    char* entities = nullptr;
    int32_t* string_table = nullptr;
    char* string_data = nullptr;

    unsigned leaf_size = 32;
    unsigned num_nodes = 0, num_leafs = 0, num_faces = 0, num_edges = 0, num_surfedges = 0, num_leaf_faces = 0,
             num_vertices = 0, num_planes = 0, num_texinfo = 0, num_texdata = 0, num_strings = 0;
    unsigned lighting_length = 0, string_data_length = 0, entities_length = 0;

    int vertex_buffer = 0, index_buffer = 0;
    std::vector<int> face_lightmaps;  // per face: its lightmap texture, 0 for none
    std::vector<int> face_textures;   // per face: its material's texture, 0 when none loaded
    std::vector<hl_face_t> face_info;
    std::vector<vertex_t> render_vertices;
    std::vector<hl_draw_t> draws;
    int materials_tried = 0, materials_loaded = 0;  // distinct material paths

    HLBsp() {}
    ~HLBsp();
    HLBsp(const HLBsp&) = delete;
    HLBsp& operator=(const HLBsp&) = delete;

    // Reads the map at a safe relative path and loads it. `local`: the local user asked for this
    // map, so its entity text may be written beside it (path + ".ent", for a path that passes the
    // map-name rule). False after a message, leaving the map unloaded.
    bool load(Graphics& gfx, const char* path, bool local);
    // Loads a map image already in memory: a new[] buffer of size bytes plus one, which the map
    // takes over (freed on refusal too). As load otherwise.
    bool load_image(Graphics& gfx, char* image, unsigned size, const char* path, bool local);
    // Frees the GPU objects and the image; the map is unloaded after.
    void unload(Graphics& gfx);

    // Draws the whole map with the current program: each face's material on texture unit 0 and
    // its lightmap on `lightmap_unit`.
    void render(Graphics& gfx, int lightmap_unit) const;

private:
    void free_arrays();
    // The steps of the load, in order: the render vertices of each face with their texture and
    // lightmap coordinates (file coordinates), the triangle list, the turn to y up, normals, then
    // the GPU objects.
    void build_face_vertices();
    // Appends the faces of the whole tree, back to front as seen from the position; false when
    // the list would pass max_indices.
    bool bsp_render_node(int node, const vec3& position);
    bool render_face(int face);
    void change_axis();
    void face_normals();
    void load_lightmap(Graphics& gfx);
    void load_textures(Graphics& gfx);
    void merge_draws();
    void write_entities(const char* path, bool local) const;
};
