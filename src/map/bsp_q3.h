// The Quake III map: loading, visibility, render lists, brush collision and traces.
//
// The map file stays whole in memory while the map is loaded: every lump pointer points into that
// one image. Loading checks the header, every lump's place in the file and every index a record
// holds, so the rest of the map code can follow indices without checks; then it turns the file's
// z-up coordinates into the engine's y-up ones in place.
#pragma once

#include <cstdint>
#include <vector>

#include "render/graphics.h"
#include "map/parse.h"
#include "math/plane.h"
#include "physics/touched_models.h"
#include "math/vector.h"

class Archives;

// The file's records, little-endian, laid out as stored.
struct bsp_lump_t {
    int32_t offset;
    int32_t length;
};

const int BSP_LUMPS = 17;

struct bsp_header_t {
    char magic[4];  // "IBSP"
    int32_t version;  // 0x2E, or 0x2F with external lightmaps
    bsp_lump_t lumps[BSP_LUMPS];
};

struct bsptexture_t {
    char name[64];
    uint32_t surface;   // surface flags
    uint32_t contents;  // contents flags
};

struct bspnode_t {
    int32_t plane;
    int32_t front;  // a negative child c is leaf -(c + 1)
    int32_t back;
    int32_t mins[3];
    int32_t maxs[3];
};

struct leaf_t {
    int32_t cluster;  // negative: outside the map, no visibility row
    int32_t area;
    int32_t mins[3];
    int32_t maxs[3];
    int32_t leaf_face;
    int32_t num_leaf_faces;
    int32_t leaf_brush;
    int32_t num_leaf_brushes;
};

struct bspmodel_t {
    vec3 mins;
    vec3 maxs;
    int32_t face;
    int32_t num_faces;
    int32_t brush;
    int32_t num_brushes;
};

struct brush_t {
    int32_t side;
    int32_t num_sides;
    int32_t texture;
};

struct brushside_t {
    int32_t plane;  // its normal points out of the brush
    int32_t texture;
};

struct bspvertex_t {
    vec3 position;
    vec2 texcoord;
    vec2 lightcoord;
    vec3 normal;
    uint8_t color[4];
};

struct bspeffect_t {
    char name[64];
    int32_t brush;
    int32_t unused;
};

struct bspface_t {
    int32_t texture;
    int32_t effect;  // -1: no fog
    int32_t type;    // face_type_t
    int32_t vertex;
    int32_t num_vertices;
    int32_t mesh_index;
    int32_t num_mesh_indices;
    int32_t lightmap;  // negative: none
    int32_t lightmap_start[2];
    int32_t lightmap_size[2];
    vec3 lightmap_origin;
    vec3 lightmap_vecs[2];
    vec3 normal;
    int32_t patch_size[2];  // control points across and down
};

struct bsplightmap_t {
    uint8_t texels[128][128][3];
};

static_assert(sizeof(bsp_header_t) == 144, "IBSP header");
static_assert(sizeof(bsptexture_t) == 72, "IBSP texture");
static_assert(sizeof(plane_t) == 16, "IBSP plane");
static_assert(sizeof(bspnode_t) == 36, "IBSP node");
static_assert(sizeof(leaf_t) == 48, "IBSP leaf");
static_assert(sizeof(bspmodel_t) == 40, "IBSP model");
static_assert(sizeof(brush_t) == 12, "IBSP brush");
static_assert(sizeof(brushside_t) == 8, "IBSP brush side");
static_assert(sizeof(bspvertex_t) == 44, "IBSP vertex");
static_assert(sizeof(bspeffect_t) == 72, "IBSP effect");
static_assert(sizeof(bspface_t) == 104, "IBSP face");
static_assert(sizeof(bsplightmap_t) == 49152, "IBSP lightmap");

// The kinds of bspface_t::type.
enum face_type_t { FACE_POLYGON = 1, FACE_PATCH = 2, FACE_MESH = 3, FACE_BILLBOARD = 4 };
// Which of the map's buffer pairs is bound, so that faces drawn one after another from the same
// pair bind it once: the world vertices with the mesh indices (faces drawn alone) or with the
// batch indices; NONE once anything else may have bound buffers of its own.
enum bound_buffers_t { BOUND_NONE, BOUND_FACES, BOUND_BATCHES };

// Contents bits (bsptexture_t::contents) the map code looks at.
enum contents_flag_t : uint32_t {
    CONTENTS_SOLID = 0x1,
    CONTENTS_LAVA = 0x8,
    CONTENTS_SLIME = 0x10,
    CONTENTS_WATER = 0x20,
    CONTENTS_FOG = 0x40,
    CONTENTS_PLAYERCLIP = 0x10000,  // stops bodies, not shots
    // What bodies stand on and bump into, and what shots are stopped by.
    CONTENTS_BODY_SOLID = CONTENTS_SOLID | CONTENTS_PLAYERCLIP,
    CONTENTS_SHOT_SOLID = CONTENTS_SOLID,
};

// Surface bits (bsptexture_t::surface) the map and the footsteps look at.
enum surface_flag_t : uint32_t {
    SURF_FLESH = 0x40,  // footsteps sound of flesh
    SURF_NODRAW = 0x80,
    SURF_METALSTEPS = 0x1000,  // footsteps sound of metal
    SURF_NOSTEPS = 0x2000,     // no footsteps
    SURF_NONSOLID = 0x4000,
};

// What a point test found about the brushes around the point.
struct content_flag_t {
    bool lava;
    bool slime;
    bool water;
    bool fog;
    unsigned int contents;
    unsigned int surface;
};

// The water depth a point test reports away from water.
const float NO_WATER_DEPTH = 2048.0f;

// What Bsp::point_contact found around a point. Nothing of it is carried from one test to the
// next: a caller that gathers over several tests (the trigger volumes of a tick) adds them up.
struct point_contact_t {
    bool inside = false;      // in a brush solid to bodies, of the world or of a brush model
    bool side_found = false;  // prev lay in front of a side of that brush: plane and depth tell
    plane_t plane = {};       // the side through which prev lay outside (zero when none found)
    float depth = 0.0f;       // how far prev lay in front of that side
    int model = 0;            // the brush model p is inside; 0 for the world or for none
    float water_depth = NO_WATER_DEPTH;  // below the surface of the water around p
    content_flag_t flags = {};  // the liquids around p; contents and surface of the solid brush
    touched_models_t triggers;  // the trigger volumes around p, each once, in model order
};

// What Bsp::trace found along a segment.
struct trace_t {
    bool hit = false;  // the segment meets a brush with one of the contents bits looked for
    vec3 end;          // where the trace stopped: the segment's end (the entry point is not sought)
};

// The drawing state of one texture record of the map (filled by the texture loading).
struct texture_t {
    char name[128];
    int stage_tex[4];    // texture ids of stages 0 to 3; entry 0 also the plain texture
    int anim_frames[8];  // the animated stage's frames
    int anim_stage;
    int anim_period;     // ticks between frame changes
    int anim_count;
    int anim_frame;
    int shader_index;    // in the engine's shader list; -1 when none
    int base_count;
    bool portal;
};

// One tessellated 3x3-control-point piece of a patch face.
struct patch_piece_t {
    vertex_t* vertices;
    int* indices;
    int num_vertices;
    int num_indices;
    int first_vertex;  // of the face it belongs to
    int vertex_buffer;
    int index_buffer;
    int piece_count;   // pieces of its face
};

// One render-list entry: one face drawn with one shader stage.
struct faceinfo_t {
    char* name;
    int face;
    bool has_shader;
    bool sky;
    bool rotate[4], scroll_on[4], scale_on[4];
    wave_form_t stretch[4];
    float rotate_speed[4];
    vec2 scroll[4];
    vec2 scale[4];
    vec2 scroll_pos[4];
    bool cull_off;
    blend_t blend;  // enabled: the entry is drawn in the blend pass
    alpha_func_t alpha_func;
    bool environment;
    bool turb;
    bool portal;
    bool alpha;
    bool rgbgen_identity;
    wave_form_t rgbgen_wave[4];
    bool lightmap[4];
    int stage;
    bool fog;
    vec3 fog_color;
    int fog_distance;
};

// One draw of a render list: entries order[first] to order[first + count - 1] of the list, which
// share their texture record, lightmap, stage and fog, drawn by one indexed draw of num_indices
// from first_index of the batch index buffer. num_indices 0: the one entry drawn alone (portals,
// billboards, faces without world geometry).
struct draw_batch_t {
    int first = 0;
    int count = 0;
    int first_index = 0;
    int num_indices = 0;
};

class Bsp {
public:
    static const int max_models = 128;  // the per-model tables; a map with more is refused
    static const int max_depth = 1024;  // of the node tree; deeper trees are refused
    static const int external_lightmaps = 32;

    bool loaded = false;
    bool wad_map = false;    // converted from older content: limits texture loading

    bsp_header_t* header = nullptr;
    char* entities = nullptr;
    bsptexture_t* textures = nullptr;
    plane_t* planes = nullptr;
    bspnode_t* nodes = nullptr;
    leaf_t* leafs = nullptr;
    int32_t* leaf_faces = nullptr;
    int32_t* leaf_brushes = nullptr;
    bspvertex_t* vertices = nullptr;
    bspface_t* faces = nullptr;
    uint8_t* visdata = nullptr;  // cluster rows, bytes per row, then the rows
    int32_t* mesh_indices = nullptr;
    bspeffect_t* effects = nullptr;
    brush_t* brushes = nullptr;
    brushside_t* brush_sides = nullptr;
    bsplightmap_t* lightmaps = nullptr;
    bspmodel_t* models = nullptr;

    unsigned entity_length = 0;
    unsigned num_textures = 0;
    unsigned num_planes = 0;
    unsigned num_nodes = 0;
    unsigned num_leafs = 0;
    unsigned num_leaf_faces = 0;
    unsigned num_leaf_brushes = 0;
    unsigned num_models = 0;
    unsigned num_brushes = 0;
    unsigned num_brush_sides = 0;
    unsigned num_vertices = 0;
    unsigned num_faces = 0;
    unsigned vis_count = 0;  // non-zero when the map has visibility rows
    unsigned num_mesh_indices = 0;
    unsigned num_lightmaps = 0;
    unsigned num_effects = 0;

    char map_name[64] = {0};

    std::vector<texture_t*> animated;  // texture records with an animated stage
    texture_t* texture_info = nullptr;  // num_textures records

    // The sky sphere and the unit quad the map draws with; made by the engine start-up.
    unsigned sky_num_verts = 0;
    unsigned sky_num_indices = 0;
    int sky_vbo = -1;
    int sky_ibo = -1;
    int quad_vbo = -1;
    int quad_ibo = -1;

    std::vector<faceinfo_t> opaque_list;
    std::vector<faceinfo_t> blend_list;
    std::vector<int> leaf_list;
    int last_leaf = -2;  // the eye leaf the render lists belong to

    // Per brush model, written by the game and its movers; zero after a load.
    int model_type[max_models] = {0};  // the entity_type_t of the model's entity
    vec3 model_offset[max_models];
    vec3 model_velocity[max_models];
    int portal_texture = 0;

    bool fog_on = true;
    bool textures_on = false;
    bool stages_on = true;
    bool blends_on = true;
    bool patches_on = true;
    bool sky_on = true;
    bool normal_maps_on = false;
    int max_stage = 4;

    char* file_image = nullptr;
    unsigned file_size = 0;
    bound_buffers_t bound_buffers = BOUND_NONE;
    vertex_t* render_vertices = nullptr;
    patch_piece_t* patch_pieces = nullptr;
    int tessellation_level = 8;
    int num_patches = 0;
    int index_buffer = 0;  // the mesh indices, drawn over world_vertex_buffer
    int* normal_map_ids = nullptr;  // num_textures entries, -1 until loaded
    int* lightmap_ids = nullptr;    // num_lightmap_ids entries, -1 until loaded
    unsigned num_lightmap_ids = 0;  // num_lightmaps, or 32 for external lightmaps
    int sky_face = -1;

    Bsp() {}
    ~Bsp();
    Bsp(const Bsp&) = delete;
    Bsp& operator=(const Bsp&) = delete;

    // Reads the map from the first archive of the list that has it (the archive path starts 34
    // characters into each line), else from disk, and loads it. False after a message, leaving
    // the map unloaded.
    bool load(const char* path, const Archives& archives);
    // Loads a map image already in memory: a new[] buffer of size bytes plus one, which the map
    // takes over (freed on refusal too). False after a message, leaving the map unloaded.
    bool load_image(char* image, unsigned size, const char* path);
    void change_axis();
    char* get_entities();
    void unload(Graphics& gfx);

    // The leaf a point lies in (a point on a node's plane goes to the front side).
    int find_leaf(const vec3& p) const;
    // Cluster `from` can see cluster `to`; true without visibility data or for negative clusters.
    bool cluster_visible(int from, int to) const;
    bool vis_test(const vec3& a, const vec3& b, int& leaf_a, int& leaf_b) const;
    // Appends the visible leaves under a node, nearest first (or farthest first).
    void sort_leaf(std::vector<int>& list, int node, const vec3& eye, const leaf_t* eye_leaf,
                   bool back_to_front) const;

    // The brushes around p, coming from prev: whether p is inside a brush solid to bodies (solid
    // or player clip, not marked nonsolid) of its leaf or of a brush model (moved by its offset),
    // the side through which prev lay outside it, the liquids around p, and every trigger volume
    // around p. Trigger volumes are not solid, and say nothing of planes or liquids. Verbose
    // prints the solid brush found.
    point_contact_t point_contact(const vec3& p, const vec3& prev, bool verbose = false) const;

    // Whether the segment meets a brush with any of the contents bits (by default those that stop
    // shots) of the world or of a brush model (moved by its offset; trigger volumes excepted);
    // touching a brush counts.
    trace_t trace(const vec3& start, const vec3& end, uint32_t contents = CONTENTS_SHOT_SOLID) const;

    // A brush model is a trigger volume, not solid: by the game's type of its entity (the
    // trigger_* codes), or, when the game gave none, by the nodraw bit of the brush's texture.
    bool trigger_volume(unsigned model, const bsptexture_t& brush_texture) const;
    // The centre of a brush model's box; (0, 0, 0) after a message for a bad index.
    vec3 model_origin(unsigned model) const;

private:
    void free_arrays();
    // The steps of point_contact: p inside brush `brush` that is solid to bodies; for a liquid
    // brush around p the liquid flag (and for water the depth below its surface) is set instead.
    bool point_in_brush(int brush, const vec3& p, const vec3& prev, point_contact_t& out, bool verbose) const;
    // The steps of trace: true as soon as the piece s to e is found to meet such a brush.
    bool check_node(int node, const vec3& s, const vec3& e, uint32_t contents) const;
    bool check_brush(const brush_t& brush, const vec3& s, const vec3& e) const;

public:
    // drawing (bsp_q3_textures.cpp: meshes, textures, lightmaps; bsp_q3_render.cpp: render lists
    // and drawing)
    static constexpr int max_anim_frames = 8;
    static constexpr int max_lightmap_files = 10000;  // lm_0000 to lm_9999
    // lightmap_ids holds the map's own lightmaps first, then the external lightmap files from
    // external_lightmap_first on: a face's lightmap k is the map's own k when the map has any,
    // else file k.
    unsigned external_lightmap_first = 0;
    unsigned num_external_lightmaps = 0;
    std::vector<int> face_piece;           // per face: its first patch piece, -1 when none
    std::vector<unsigned> face_list_mark;  // per face: the list rebuild that last added it
    unsigned list_rebuild = 0;
    blend_t last_blend = {};  // the factors last applied, when enabled; cleared at the start of every blend pass
    int portal_bound = 0;  // non-zero while a portal entry draws: the texture every stage shows
    // Quake III maps keep their baked light (lightmaps, vertex colours) two bits, a factor of 4,
    // below its level. The map brings one bit here, the lighting program's contrast (2 for maps)
    // the other; the program clamps the result by its brightest channel.
    float overbright = 2.0f;

    void generate_meshes(Graphics& gfx);
    void load_textures(Graphics& gfx, std::vector<surface_t*>& shaders, const Archives& archives,
                       int anisotropy);
    void load_from_shader(char* name, std::vector<surface_t*>& shaders, texture_t* tex, Graphics& gfx,
                          const Archives& archives, int anisotropy);
    int load_from_file(char* name, texture_t& tex, Graphics& gfx, const Archives& archives, int anisotropy);
    // The one way the map's images are loaded: while load_textures runs, each image is read once
    // (the first request; later ones share it) and stands in as a placeholder id until the pool
    // has decoded it and the upload replaces every placeholder; otherwise load_texture_pk3.
    int fetch_texture(char* path, bool clamp, Graphics& gfx, const Archives& archives, int anisotropy);
    struct texture_queue_t;
    texture_queue_t* texture_queue = nullptr;
    // Copies the 9 control points of piece number `piece` (from 1) of a patch `width` control
    // points across.
    static void get_control_points(bspvertex_t* out, const bspvertex_t* face_vertices, int piece, int width);
    // Pieces of a patch of that size: both sizes odd and at least 3, else none.
    static int patch_piece_count(int width, int height);
    // One piece at level L: (L + 1)^2 vertices, L strips of 2(L + 1) indices; new[] arrays.
    static void tessellate(int level, bspvertex_t* control, vertex_t** vertices, int& num_vertices, int** indices,
                           int& num_indices);
    // The lightmap texture of a face, 0 when it has none.
    int face_lightmap(const bspface_t& face) const;
    // What the lighting program draws a lightmap stage of this face with: 1 its lightmap, 2 its
    // vertex light when it has no lightmap.
    int lightmap_stage_mode(const bspface_t& face) const { return face_lightmap(face) ? 1 : 2; }

    // Batched drawing ("r_batch"): the world geometry (flat faces, meshes and every patch piece)
    // in one vertex buffer made at load, with each face's triangles as a list of world indices;
    // each rebuild of the render lists merges the entries that draw alike into batches and
    // uploads their indices, the only upload until the next rebuild.
    bool batching_on = true;
    int world_vertex_buffer = 0;
    int world_num_vertices = 0;
    int batch_index_buffer = 0;
    std::vector<unsigned> world_indices;      // per face, from face_world_first[f]
    std::vector<int> face_world_first;        // per face; -1: no world triangles
    std::vector<int> face_world_count;        // per face
    std::vector<int> opaque_order, blend_order;  // the drawing order of the lists' entries
    std::vector<draw_batch_t> opaque_batches, blend_batches;
    std::vector<unsigned> batch_indices;
    int batch_state = -1;  // the switches the batches were made under (patches, batching)
    int batch_draws = 0;   // draws of map geometry in the last render (batches and lone entries)

    void gen_renderlists(int eye_leaf, std::vector<surface_t*>& shaders, vec3& eye);
    // The brush models at rest are drawn with the world: their faces merged by texture record and
    // lightmap, made again when the set of models at rest changes.
    std::vector<char> batch_models_resting;      // per model: at rest when the batches were made
    std::vector<char> models_resting;            // per model: at rest this frame (kept to spare an allocation)
    std::vector<draw_batch_t> model_batches;     // first: the face drawn with (its units)
    std::vector<int> model_lone_faces;           // faces without world triangles, drawn alone
    std::vector<unsigned> model_indices;
    int model_index_buffer = 0;
    bool batch_upload_due = false;  // the batches changed since their indices were uploaded
    // The batches of the current lists (called by gen_renderlists; render uploads them).
    void build_batches();
    // The brush models' batches for the models at rest (model 0, the world, is never one).
    void build_model_batches(const std::vector<char>& resting);
    void render_resting_models(Graphics& gfx);
    void add_list(std::vector<surface_t*>& shaders, bool blend_pass, int i);

    void render(vec3& eye, Graphics& gfx, std::vector<surface_t*>& shaders, class mLight2& light, int tick);
    void set_blend_mode(Graphics& gfx, const blend_t& blend);
    static void set_tcmod(class mLight2& light, faceinfo_t& e, int tick, float seconds);
    void render_face(bspface_t* face, Graphics& gfx, int stage, bool lightmap_stage, bool has_shader);
    void render_patch(bspface_t* face, Graphics& gfx, int stage, bool lightmap_stage, bool has_shader);
    // One batch of faces from the world buffers, drawn with the units of `face`, its first.
    void render_batch(bspface_t* face, Graphics& gfx, int stage, bool lightmap_stage, bool has_shader,
                      const draw_batch_t& batch);
    void render_billboard(bspface_t* face, Graphics& gfx, int stage, bool lightmap_stage, bool has_shader);
    void render_sky(Graphics& gfx, class mLight2& light, int tick, std::vector<surface_t*> shaders);
    void render_brush_entity(unsigned model, Graphics& gfx);
    // The map triangles a light sees, as vertices with one index each, at most `capacity` of them
    // (a message when more would follow).
    static constexpr int shadow_capacity = 204800;
    void CreateShadowVolumes(Graphics& gfx, vec3& light, int unused, vertex_t* out_vertices,
                             unsigned int* out_indices, int& out_count, int capacity = shadow_capacity);

private:
    // A face drawn alone by its type: polygons and meshes from the world buffers, patches from
    // their pieces (with patch_pieces_on; else as the rest), anything else as a billboard.
    void render_face_of_type(bspface_t* face, Graphics& gfx, int stage, bool lightmap_stage, bool has_shader,
                             bool patch_pieces_on);
    // The face's triangles are in the world buffers: a run of world indices is recorded for it.
    bool has_world_run(int face) const;
    // Appends the face's triangles in the world buffers (its run of world indices) to out.
    void append_world_run(std::vector<unsigned>& out, int face) const;
    // The texture units of one face draw (render_face step 2); false when nothing is to be drawn.
    bool bind_face_units(bspface_t* face, Graphics& gfx, int stage, bool lightmap_stage, bool has_shader,
                         bool skip_lightmap_stage);
    void unbind_stage(Graphics& gfx, int stage, bool has_shader);
};
