#include "map/bsp_q3.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/common.h"
#include "engine/entity.h"
#include "files/archives.h"
#include "files/files.h"
#include "map/bsp_common.h"

namespace {

// Record size of each lump; the entity text, the lightmaps and the visibility lump are bytes.
const unsigned record_size[BSP_LUMPS] = {1, 72, 16, 36, 48, 4, 4, 40, 12, 8, 44, 4, 72, 104, 49152, 1, 12};
enum {
    LUMP_ENTITIES = 0, LUMP_TEXTURES, LUMP_PLANES, LUMP_NODES, LUMP_LEAFS, LUMP_LEAF_FACES,
    LUMP_LEAF_BRUSHES, LUMP_MODELS, LUMP_BRUSHES, LUMP_BRUSH_SIDES, LUMP_VERTICES, LUMP_MESH_INDICES,
    LUMP_EFFECTS, LUMP_FACES, LUMP_LIGHTMAPS, LUMP_LIGHT_VOLUMES, LUMP_VISIBILITY
};

// The entity text, the lightmaps and the light volumes are read as bytes, the rest as records of
// 4-byte fields.
const lump_rule_t lump_rules[BSP_LUMPS] = {
    {LUMP_ENTITIES, false},   {LUMP_TEXTURES, true},     {LUMP_PLANES, true},       {LUMP_NODES, true},
    {LUMP_LEAFS, true},       {LUMP_LEAF_FACES, true},   {LUMP_LEAF_BRUSHES, true}, {LUMP_MODELS, true},
    {LUMP_BRUSHES, true},     {LUMP_BRUSH_SIDES, true},  {LUMP_VERTICES, true},     {LUMP_MESH_INDICES, true},
    {LUMP_EFFECTS, true},     {LUMP_FACES, true},        {LUMP_LIGHTMAPS, false},   {LUMP_LIGHT_VOLUMES, false},
    {LUMP_VISIBILITY, true},
};

// first + count lies within [0, total].
bool in_range(int32_t first, int32_t count, unsigned total) {
    return first >= 0 && count >= 0 && (int64_t)first + count <= (int64_t)total;
}

bool terminated(const char* text, size_t size) { return memchr(text, 0, size) != nullptr; }

// Integer negation that cannot overflow.
int32_t negate(int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }

// (x, y, z) to (x, z, -y), for the integer boxes.
void y_up(int32_t* v) {
    int32_t y = v[1];
    v[1] = v[2];
    v[2] = negate(y);
}

// How far traces reach past a plane: the pieces of a split overlap by it, and brushes grow by it.
const float trace_epsilon = 0.01f;

// Signed distance of a point in front of a plane (normal . p = d on the plane).
inline float dist(const plane_t& pl, const vec3& p) { return pl.normal * p - pl.d; }

}  // namespace

Bsp::~Bsp() { free_arrays(); }

// The memory the map owns; the GPU objects are unload's.
void Bsp::free_arrays() {
    delete[] render_vertices;
    render_vertices = nullptr;
    if (patch_pieces) {
        for (int i = 0; i < num_patches; i++) {
            delete[] patch_pieces[i].vertices;
            delete[] patch_pieces[i].indices;
        }
    }
    delete[] patch_pieces;
    patch_pieces = nullptr;
    delete[] texture_info;
    texture_info = nullptr;
    delete[] normal_map_ids;
    normal_map_ids = nullptr;
    delete[] lightmap_ids;
    lightmap_ids = nullptr;
    num_lightmap_ids = 0;
    delete[] file_image;
    file_image = nullptr;
    file_size = 0;
}

bool Bsp::load(const char* path, const Archives& archives) {
    max_stage = 4;
    bound_buffers = BOUND_NONE;
    if (!path) return false;
    if (loaded) {
        debugf("A map is already loaded, not loading %s\n", path);
        return false;
    }
    if (strnlen(path, sizeof(map_name)) >= sizeof(map_name)) {
        debugf("Map path too long (%d characters at most): %.*s...\n", (int)sizeof(map_name) - 1, 40, path);
        return false;
    }
    if (!safe_relative_path(path, sizeof(map_name))) {
        debugf("Refusing map path %s\n", path);
        return false;
    }

    int size = 0;
    char* image = archives.read_or_disk(path, &size);
    if (!image || size < 0) {
        delete[] image;
        debugf("Unable to open map %s\n", path);
        return false;
    }
    return load_image(image, (unsigned)size, path);
}

bool Bsp::load_image(char* image, unsigned size, const char* path) {
    if (!path) path = "";
    if (!image) return false;
    if (loaded) {
        debugf("A map is already loaded, not loading %s\n", path);
        delete[] image;
        return false;
    }
    if (strnlen(path, sizeof(map_name)) >= sizeof(map_name)) {
        debugf("Map path too long (%d characters at most): %.*s...\n", (int)sizeof(map_name) - 1, 40, path);
        delete[] image;
        return false;
    }

    refusal_t why;
    bool ok = [&]() -> bool {
        if (size < sizeof(bsp_header_t))
            return why.refuse("%u bytes is shorter than the %u-byte header", size, (unsigned)sizeof(bsp_header_t));
        bsp_header_t h;
        memcpy(&h, image, sizeof(h));
        if (memcmp(h.magic, "IBSP", 4) != 0) return why.refuse("not an IBSP file");
        if (h.version != 0x2E && h.version != 0x2F) return why.refuse("unknown version 0x%X", (unsigned)h.version);

        // Every lump lies inside the file, after the header, aligned for its records, apart from
        // the others (the axis change rewrites them in place).
        if (!check_lumps(h.lumps, lump_rules, sizeof(bsp_header_t), size, why)) return false;

        auto count = [&](int i) { return (unsigned)h.lumps[i].length / record_size[i]; };
        auto at = [&](int i) { return image + h.lumps[i].offset; };
        const unsigned n_textures = count(LUMP_TEXTURES), n_planes = count(LUMP_PLANES),
                       n_nodes = count(LUMP_NODES), n_leafs = count(LUMP_LEAFS),
                       n_leaf_faces = count(LUMP_LEAF_FACES), n_leaf_brushes = count(LUMP_LEAF_BRUSHES),
                       n_models = count(LUMP_MODELS), n_brushes = count(LUMP_BRUSHES),
                       n_sides = count(LUMP_BRUSH_SIDES), n_vertices = count(LUMP_VERTICES),
                       n_mesh = count(LUMP_MESH_INDICES), n_effects = count(LUMP_EFFECTS),
                       n_faces = count(LUMP_FACES), n_lightmaps = count(LUMP_LIGHTMAPS);

        if (!terminated(at(LUMP_ENTITIES), h.lumps[LUMP_ENTITIES].length))
            return why.refuse("the entity text is not terminated");
        if (n_nodes == 0) return why.refuse("it has no nodes");
        if (n_leafs == 0) return why.refuse("it has no leafs");
        if (n_models > (unsigned)max_models)
            return why.refuse("%u brush models, %d at most", n_models, max_models);

        const bsptexture_t* tex = reinterpret_cast<const bsptexture_t*>(at(LUMP_TEXTURES));
        for (unsigned i = 0; i < n_textures; i++)
            if (!terminated(tex[i].name, sizeof(tex[i].name)))
                return why.refuse("texture %u has an unterminated name", i);
        const bspeffect_t* eff = reinterpret_cast<const bspeffect_t*>(at(LUMP_EFFECTS));
        for (unsigned i = 0; i < n_effects; i++)
            if (!terminated(eff[i].name, sizeof(eff[i].name)))
                return why.refuse("effect %u has an unterminated name", i);

        // Children come after their parent, so every walk down the tree ends; its depth is bounded
        // so that the recursive walks stay within the stack.
        const bspnode_t* node = reinterpret_cast<const bspnode_t*>(at(LUMP_NODES));
        std::vector<int> depth(n_nodes, 0);
        for (unsigned i = 0; i < n_nodes; i++) {
            if (!index_ok(node[i].plane, n_planes)) return why.refuse("node %u names plane %d", i, node[i].plane);
            for (int32_t c : {node[i].front, node[i].back}) {
                if (c < 0) {
                    if (-(int64_t)c - 1 >= n_leafs) return why.refuse("node %u names leaf %lld", i, -(long long)c - 1);
                } else if ((unsigned)c <= i || (unsigned)c >= n_nodes) {
                    return why.refuse("node %u names node %d as its child", i, c);
                } else {
                    depth[c] = std::max(depth[c], depth[i] + 1);
                    if (depth[c] > max_depth) return why.refuse("its node tree is deeper than %d", max_depth);
                }
            }
        }

        // Visibility: rows of bytes_per_row bytes, one per cluster.
        int64_t vis_rows = 0, vis_row_bytes = 0;
        const int32_t vis_length = h.lumps[LUMP_VISIBILITY].length;
        if (vis_length >= 12) {
            int32_t v[2];
            memcpy(v, at(LUMP_VISIBILITY), sizeof(v));
            vis_rows = v[0];
            vis_row_bytes = v[1];
            if (vis_rows < 0 || vis_row_bytes < 0 || 8 + vis_rows * vis_row_bytes > vis_length)
                return why.refuse("its visibility rows (%d of %d bytes) do not fit the lump", v[0], v[1]);
        }

        const leaf_t* leaf = reinterpret_cast<const leaf_t*>(at(LUMP_LEAFS));
        for (unsigned i = 0; i < n_leafs; i++) {
            if (!in_range(leaf[i].leaf_face, leaf[i].num_leaf_faces, n_leaf_faces))
                return why.refuse("leaf %u names leaf faces beyond the lump", i);
            if (!in_range(leaf[i].leaf_brush, leaf[i].num_leaf_brushes, n_leaf_brushes))
                return why.refuse("leaf %u names leaf brushes beyond the lump", i);
            int32_t cl = leaf[i].cluster;
            if (vis_length >= 12 && cl >= 0 && (cl >= vis_rows || cl / 8 >= vis_row_bytes))
                return why.refuse("leaf %u is in cluster %d, which has no visibility row", i, cl);
        }
        const int32_t* lf = reinterpret_cast<const int32_t*>(at(LUMP_LEAF_FACES));
        for (unsigned i = 0; i < n_leaf_faces; i++)
            if (!index_ok(lf[i], n_faces)) return why.refuse("leaf face %u names face %d", i, lf[i]);
        const int32_t* lb = reinterpret_cast<const int32_t*>(at(LUMP_LEAF_BRUSHES));
        for (unsigned i = 0; i < n_leaf_brushes; i++)
            if (!index_ok(lb[i], n_brushes)) return why.refuse("leaf brush %u names brush %d", i, lb[i]);

        const bspmodel_t* model = reinterpret_cast<const bspmodel_t*>(at(LUMP_MODELS));
        for (unsigned i = 0; i < n_models; i++) {
            if (!in_range(model[i].face, model[i].num_faces, n_faces))
                return why.refuse("model %u names faces beyond the lump", i);
            if (!in_range(model[i].brush, model[i].num_brushes, n_brushes))
                return why.refuse("model %u names brushes beyond the lump", i);
        }
        const brush_t* brush = reinterpret_cast<const brush_t*>(at(LUMP_BRUSHES));
        for (unsigned i = 0; i < n_brushes; i++) {
            if (!in_range(brush[i].side, brush[i].num_sides, n_sides))
                return why.refuse("brush %u names sides beyond the lump", i);
            if (!index_ok(brush[i].texture, n_textures))
                return why.refuse("brush %u names texture %d", i, brush[i].texture);
        }
        const brushside_t* side = reinterpret_cast<const brushside_t*>(at(LUMP_BRUSH_SIDES));
        for (unsigned i = 0; i < n_sides; i++)
            if (!index_ok(side[i].plane, n_planes)) return why.refuse("brush side %u names plane %d", i, side[i].plane);

        // Faces. A fog effect or lightmap that does not exist is dropped (one shipped map names an
        // effect it lacks); every other index must hold. Lightmaps kept in files beside a map of
        // the second version are only known when the textures load, which checks them then.
        const bool lightmap_files = n_lightmaps == 0 && h.version == 0x2F;
        bspface_t* face = reinterpret_cast<bspface_t*>(at(LUMP_FACES));
        const int32_t* mesh = reinterpret_cast<const int32_t*>(at(LUMP_MESH_INDICES));
        unsigned dropped_effects = 0, dropped_lightmaps = 0;
        for (unsigned i = 0; i < n_faces; i++) {
            bspface_t& f = face[i];
            if (!index_ok(f.texture, n_textures)) return why.refuse("face %u names texture %d", i, f.texture);
            if (!in_range(f.vertex, f.num_vertices, n_vertices))
                return why.refuse("face %u names vertices beyond the lump", i);
            if (!in_range(f.mesh_index, f.num_mesh_indices, n_mesh))
                return why.refuse("face %u names mesh indices beyond the lump", i);
            for (int32_t k = 0; k < f.num_mesh_indices; k++)
                if (!index_ok(mesh[f.mesh_index + k], (unsigned)f.num_vertices))
                    return why.refuse("face %u has mesh index %d for %d vertices", i, mesh[f.mesh_index + k],
                                      f.num_vertices);
            if (f.type == FACE_PATCH && f.patch_size[0] >= 3 && f.patch_size[1] >= 3 &&
                (int64_t)f.patch_size[0] * f.patch_size[1] > f.num_vertices)
                return why.refuse("patch face %u of %dx%d control points has %d vertices", i, f.patch_size[0],
                                  f.patch_size[1], f.num_vertices);
            if (f.effect != -1 && !index_ok(f.effect, n_effects)) {
                f.effect = -1;
                dropped_effects++;
            }
            if (f.lightmap >= 0 && !lightmap_files && (unsigned)f.lightmap >= n_lightmaps) {
                f.lightmap = -1;
                dropped_lightmaps++;
            }
        }
        if (dropped_effects) debugf("Map %s: %u faces name missing fog effects\n", path, dropped_effects);
        if (dropped_lightmaps) debugf("Map %s: %u faces name missing lightmaps\n", path, dropped_lightmaps);
        // A patch is cut into pieces of 3x3 control points that share their edges: a size that is
        // even or below 3 gives none, and the face is not drawn.
        for (unsigned i = 0; i < n_faces; i++)
            if (face[i].type == FACE_PATCH && patch_piece_count(face[i].patch_size[0], face[i].patch_size[1]) == 0)
                debugf("Map %s: patch face %u of %dx%d control points is not drawn (sizes must be odd, 3 or more)\n",
                       path, i, face[i].patch_size[0], face[i].patch_size[1]);
        return true;
    }();
    if (!ok) {
        debugf("Refusing map %s: %s\n", path, why.text);
        delete[] image;
        return false;
    }

    file_image = image;
    file_size = size;
    header = reinterpret_cast<bsp_header_t*>(image);
    auto lump = [&](int i) { return image + header->lumps[i].offset; };
    auto count = [&](int i) { return (unsigned)header->lumps[i].length / record_size[i]; };
    entities = lump(LUMP_ENTITIES);
    entity_length = header->lumps[LUMP_ENTITIES].length;
    textures = reinterpret_cast<bsptexture_t*>(lump(LUMP_TEXTURES));
    num_textures = count(LUMP_TEXTURES);
    planes = reinterpret_cast<plane_t*>(lump(LUMP_PLANES));
    num_planes = count(LUMP_PLANES);
    nodes = reinterpret_cast<bspnode_t*>(lump(LUMP_NODES));
    num_nodes = count(LUMP_NODES);
    leafs = reinterpret_cast<leaf_t*>(lump(LUMP_LEAFS));
    num_leafs = count(LUMP_LEAFS);
    leaf_faces = reinterpret_cast<int32_t*>(lump(LUMP_LEAF_FACES));
    num_leaf_faces = count(LUMP_LEAF_FACES);
    leaf_brushes = reinterpret_cast<int32_t*>(lump(LUMP_LEAF_BRUSHES));
    num_leaf_brushes = count(LUMP_LEAF_BRUSHES);
    models = reinterpret_cast<bspmodel_t*>(lump(LUMP_MODELS));
    num_models = count(LUMP_MODELS);
    brushes = reinterpret_cast<brush_t*>(lump(LUMP_BRUSHES));
    num_brushes = count(LUMP_BRUSHES);
    brush_sides = reinterpret_cast<brushside_t*>(lump(LUMP_BRUSH_SIDES));
    num_brush_sides = count(LUMP_BRUSH_SIDES);
    vertices = reinterpret_cast<bspvertex_t*>(lump(LUMP_VERTICES));
    num_vertices = count(LUMP_VERTICES);
    mesh_indices = reinterpret_cast<int32_t*>(lump(LUMP_MESH_INDICES));
    num_mesh_indices = count(LUMP_MESH_INDICES);
    effects = reinterpret_cast<bspeffect_t*>(lump(LUMP_EFFECTS));
    num_effects = count(LUMP_EFFECTS);
    faces = reinterpret_cast<bspface_t*>(lump(LUMP_FACES));
    num_faces = count(LUMP_FACES);
    lightmaps = reinterpret_cast<bsplightmap_t*>(lump(LUMP_LIGHTMAPS));
    num_lightmaps = count(LUMP_LIGHTMAPS);
    visdata = reinterpret_cast<uint8_t*>(lump(LUMP_VISIBILITY));
    vis_count = count(LUMP_VISIBILITY);

    change_axis();

    texture_info = new texture_t[num_textures]();
    normal_map_ids = new int[num_textures];
    for (unsigned i = 0; i < num_textures; i++) {
        texture_info[i].shader_index = -1;
        normal_map_ids[i] = -1;
    }
    num_lightmap_ids = (num_lightmaps == 0 && header->version == 0x2F) ? external_lightmaps : num_lightmaps;
    lightmap_ids = new int[num_lightmap_ids];
    for (unsigned i = 0; i < num_lightmap_ids; i++) lightmap_ids[i] = -1;

    // The game fills the model tables for this map; nothing of the last map's movers stays.
    for (int k = 0; k < max_models; k++) {
        model_type[k] = 0;
        model_offset[k] = vec3();
        model_velocity[k] = vec3();
    }
    loaded = true;
    snprintf(map_name, sizeof(map_name), "%s", path);
    return true;
}

void Bsp::change_axis() {
    wad_map = entities && strstr(entities, "\"wad\"") != nullptr;
    for (unsigned i = 0; i < num_vertices; i++) {
        y_up(vertices[i].position);
        y_up(vertices[i].normal);
        vertices[i].texcoord.y = -vertices[i].texcoord.y;
    }
    for (unsigned i = 0; i < num_planes; i++) y_up(planes[i].normal);
    // Boxes keep their corners as converted, not re-sorted: afterwards mins.z >= maxs.z.
    for (unsigned i = 0; i < num_leafs; i++) {
        y_up(leafs[i].mins);
        y_up(leafs[i].maxs);
    }
    for (unsigned i = 0; i < num_nodes; i++) {
        y_up(nodes[i].mins);
        y_up(nodes[i].maxs);
    }
    for (unsigned i = 0; i < num_models; i++) {
        y_up(models[i].mins);
        y_up(models[i].maxs);
    }
}

char* Bsp::get_entities() { return loaded ? entities : nullptr; }

void Bsp::unload(Graphics& gfx) {
    loaded = false;
    textures_on = false;
    animated.clear();

    if (patch_pieces) {
        for (int i = 0; i < num_patches; i++) {
            if (patch_pieces[i].vertex_buffer) gfx.DeleteVertexBuffer(patch_pieces[i].vertex_buffer);
            if (patch_pieces[i].index_buffer) gfx.DeleteIndexBuffer(patch_pieces[i].index_buffer);
        }
    }
    if (index_buffer) gfx.DeleteIndexBuffer(index_buffer);
    index_buffer = 0;
    if (world_vertex_buffer) gfx.DeleteVertexBuffer(world_vertex_buffer);
    if (batch_index_buffer) gfx.DeleteIndexBuffer(batch_index_buffer);
    if (model_index_buffer) gfx.DeleteIndexBuffer(model_index_buffer);
    world_vertex_buffer = batch_index_buffer = model_index_buffer = 0;
    batch_models_resting.clear();
    model_batches.clear();
    model_lone_faces.clear();
    world_num_vertices = 0;
    world_indices.clear();
    face_world_first.clear();
    face_world_count.clear();
    opaque_batches.clear();
    blend_batches.clear();
    batch_state = -1;

    // Every distinct texture a record holds, once: stages share ids with the stage before them
    // and with the animation's first frame.
    for (unsigned k = 0; texture_info && k < num_textures; k++) {
        texture_t& t = texture_info[k];
        int ids[12];
        int n = 0;
        for (int s = 0; s < 4; s++) ids[n++] = t.stage_tex[s];
        for (int f = 0; f < std::min(std::max(t.anim_count, 0), 8); f++) ids[n++] = t.anim_frames[f];
        for (int a = 0; a < n; a++) {
            if (ids[a] == 0 || std::find(ids, ids + a, ids[a]) != ids + a) continue;
            gfx.DeleteTexture(abs(ids[a]));
        }
        memset(t.stage_tex, 0, sizeof(t.stage_tex));
        memset(t.anim_frames, 0, sizeof(t.anim_frames));
        t.shader_index = -1;
        if (normal_map_ids && normal_map_ids[k] != -1 && normal_map_ids[k] != 0) gfx.DeleteTexture(abs(normal_map_ids[k]));
        if (normal_map_ids) normal_map_ids[k] = -1;
    }
    for (unsigned k = 0; lightmap_ids && k < num_lightmap_ids; k++) {
        if (lightmap_ids[k] != -1 && lightmap_ids[k] != 0) gfx.DeleteTexture(abs(lightmap_ids[k]));
        lightmap_ids[k] = -1;
    }

    free_arrays();
    tessellation_level = 0;
    num_patches = 0;
    opaque_list.clear();
    blend_list.clear();
    leaf_list.clear();
    sky_face = -1;

    header = nullptr;
    entities = nullptr;
    textures = nullptr;
    planes = nullptr;
    nodes = nullptr;
    leafs = nullptr;
    leaf_faces = nullptr;
    leaf_brushes = nullptr;
    vertices = nullptr;
    faces = nullptr;
    visdata = nullptr;
    mesh_indices = nullptr;
    effects = nullptr;
    brushes = nullptr;
    brush_sides = nullptr;
    lightmaps = nullptr;
    models = nullptr;
    entity_length = num_textures = num_planes = num_nodes = num_leafs = num_leaf_faces = num_leaf_brushes = 0;
    num_models = num_brushes = num_brush_sides = num_vertices = num_faces = vis_count = 0;
    num_mesh_indices = num_lightmaps = num_effects = 0;
    wad_map = false;
    loaded = false;
}

// ---- visibility

int Bsp::find_leaf(const vec3& p) const {
    if (!loaded) return 0;
    int i = 0;
    while (i >= 0) {
        const bspnode_t& n = nodes[i];
        i = dist(planes[n.plane], p) >= 0 ? n.front : n.back;
    }
    return -(i + 1);
}

bool Bsp::cluster_visible(int from, int to) const {
    if (!loaded || vis_count == 0 || from < 0 || to < 0) return true;
    int32_t row_bytes;
    memcpy(&row_bytes, visdata + 4, sizeof(row_bytes));
    return (visdata[8 + (int64_t)from * row_bytes + to / 8] >> (to % 8)) & 1;
}

bool Bsp::vis_test(const vec3& a, const vec3& b, int& leaf_a, int& leaf_b) const {
    leaf_a = find_leaf(a);
    leaf_b = find_leaf(b);
    if (!loaded || leaf_a == leaf_b) return true;
    // The row of b's cluster holds the bit of a's cluster.
    return cluster_visible(leafs[leaf_b].cluster, leafs[leaf_a].cluster);
}

void Bsp::sort_leaf(std::vector<int>& list, int node, const vec3& eye, const leaf_t* eye_leaf,
                    bool back_to_front) const {
    if (!loaded) return;
    while (node >= 0) {
        const bspnode_t& n = nodes[node];
        bool front = dist(planes[n.plane], eye) >= 0;
        int near_child = front ? n.front : n.back;
        int far_child = front ? n.back : n.front;
        if (back_to_front) {
            sort_leaf(list, far_child, eye, eye_leaf, back_to_front);
            node = near_child;
        } else {
            sort_leaf(list, near_child, eye, eye_leaf, back_to_front);
            node = far_child;
        }
    }
    int leaf = -(node + 1);
    if (eye_leaf && eye_leaf->cluster >= 0 && vis_count != 0 && leafs[leaf].cluster >= 0 &&
        !cluster_visible(leafs[leaf].cluster, eye_leaf->cluster))
        return;
    list.push_back(leaf);
}

// ---- brush collision

bool Bsp::point_in_brush(int brush, const vec3& p, const vec3& prev, point_contact_t& out, bool verbose) const {
    if (!loaded || brush < 0 || (unsigned)brush >= num_brushes) return false;
    const brush_t& b = brushes[brush];
    const bsptexture_t& t = textures[b.texture];
    const int n = b.num_sides;
    if (n <= 0) return false;

    if (!(t.contents & CONTENTS_BODY_SOLID)) {
        // A liquid or fog volume: the point is in it when it is behind every side.
        int top = -1;
        for (int s = 0; s < n; s++) {
            const plane_t& pl = planes[brush_sides[b.side + s].plane];
            if (dist(pl, p) > 0) return false;
            if (pl.normal.y > 0 && (top < 0 || pl.normal.y > planes[brush_sides[b.side + top].plane].normal.y)) top = s;
        }
        if (t.contents & CONTENTS_LAVA) {
            out.flags.lava = true;
        } else if (t.contents & CONTENTS_SLIME) {
            out.flags.slime = true;
        } else if (t.contents & CONTENTS_WATER) {
            out.flags.water = true;
            // Depth below the water's surface: the side facing most upward.
            if (top >= 0) {
                float d = -dist(planes[brush_sides[b.side + top].plane], p);
                if (out.water_depth >= NO_WATER_DEPTH || d > out.water_depth) out.water_depth = d;
            }
        } else if (t.contents & CONTENTS_FOG) {
            out.flags.fog = true;
        }
        return false;
    }
    // A solid brush marked nonsolid lets bodies through.
    if (t.surface & SURF_NONSOLID) return false;

    // Inside when behind every side (a point on a side counts as behind it). The plane to push
    // back through is the last side in front of which prev lay.
    int exit_side = -1;
    float exit_depth = 0;
    for (int s = 0; s < n; s++) {
        const plane_t& pl = planes[brush_sides[b.side + s].plane];
        if (dist(pl, p) > 0) return false;
        float d = dist(pl, prev);
        if (d > 0) {
            exit_side = s;
            exit_depth = d;
        }
    }
    if (exit_side >= 0) {
        out.side_found = true;
        out.plane = planes[brush_sides[b.side + exit_side].plane];
        out.depth = exit_depth;
    }
    if (verbose) {
        const vec3 nrm = out.plane.normal;
        debugf("Inside brush %d with texture %s and contents 0x%X surf 0x%X\nDepth is %3.3f count is %d\nnormal is "
               "%3.3f %3.3f %3.3f\n",
               brush, t.name, t.contents, t.surface, out.depth, n, nrm.x, nrm.y, nrm.z);
    }
    out.flags.contents = t.contents;
    out.flags.surface = t.surface;
    return true;
}

point_contact_t Bsp::point_contact(const vec3& p, const vec3& prev, bool verbose) const {
    point_contact_t out;
    if (!loaded) return out;

    const leaf_t& leaf = leafs[find_leaf(p)];
    for (int i = 0; i < leaf.num_leaf_brushes && !out.inside; i++)
        out.inside = point_in_brush(leaf_brushes[leaf.leaf_brush + i], p, prev, out, verbose);

    // Brush models, each moved by its offset; every brush of a model counts. Trigger volumes are
    // looked for even once p is known to be inside something solid: a body in several at once
    // touches them all.
    for (unsigned k = 1; k < num_models; k++) {
        const vec3 mp = p - model_offset[k];
        const vec3 mprev = prev - model_offset[k];
        for (int i = 0; i < models[k].num_brushes; i++) {
            int bi = models[k].brush + i;
            const bsptexture_t& t = textures[brushes[bi].texture];
            if (!(t.contents & (CONTENTS_BODY_SOLID | CONTENTS_WATER))) continue;
            if (trigger_volume(k, t)) {
                if (out.triggers.has((int)k)) continue;
                // A volume reports itself only: what it would say of planes and liquids is not
                // the caller's.
                point_contact_t volume;
                if (point_in_brush(bi, mp, mprev, volume, false)) out.triggers.add((int)k);
                continue;
            }
            if (out.inside) continue;
            if (!point_in_brush(bi, mp, mprev, out, verbose)) continue;
            out.model = (int)k;
            out.inside = true;
        }
    }
    return out;
}

// The game's type of the model's entity decides; without one, a nodraw brush is taken for part
// of a trigger volume.
bool Bsp::trigger_volume(unsigned model, const bsptexture_t& brush_texture) const {
    const int type = model < (unsigned)max_models ? model_type[model] : ENT_FREE;
    if (is_trigger_type(type)) return true;
    if (type != ENT_FREE) return false;
    return (brush_texture.surface & SURF_NODRAW) != 0;
}

vec3 Bsp::model_origin(unsigned model) const {
    if (!loaded || model >= num_models) {
        debugf("Invalid model index\n");
        return vec3();
    }
    const bspmodel_t& m = models[model];
    return m.mins + (m.maxs - m.mins) * 0.5f;
}

// ---- traces

trace_t Bsp::trace(const vec3& start, const vec3& end, uint32_t contents) const {
    trace_t out;
    out.end = end;
    if (!loaded) return out;
    if (check_node(0, start, end, contents)) {
        out.hit = true;
        return out;
    }
    for (unsigned k = 1; k < num_models && !out.hit; k++) {
        const vec3 s = start - model_offset[k];
        const vec3 e = end - model_offset[k];
        for (int i = 0; i < models[k].num_brushes && !out.hit; i++) {
            const brush_t& b = brushes[models[k].brush + i];
            const bsptexture_t& t = textures[b.texture];
            if (!(t.contents & contents) || trigger_volume(k, t)) continue;
            out.hit = check_brush(b, s, e);
        }
    }
    return out;
}

bool Bsp::check_node(int node, const vec3& s, const vec3& e, uint32_t contents) const {
    if (node < 0) {
        const leaf_t& leaf = leafs[-(node + 1)];
        for (int i = 0; i < leaf.num_leaf_brushes; i++) {
            const brush_t& b = brushes[leaf_brushes[leaf.leaf_brush + i]];
            if (b.num_sides > 0 && (textures[b.texture].contents & contents) && check_brush(b, s, e)) return true;
        }
        return false;
    }
    const bspnode_t& n = nodes[node];
    const plane_t& pl = planes[n.plane];
    const float d1 = dist(pl, s), d2 = dist(pl, e);
    // A piece on or next to the plane is looked at on both sides: a brush that only touches the
    // plane is listed in the leaves of its own side.
    if (d1 > trace_epsilon && d2 > trace_epsilon) return check_node(n.front, s, e, contents);
    if (d1 < -trace_epsilon && d2 < -trace_epsilon) return check_node(n.back, s, e, contents);

    // Split the piece at the plane, each part reaching a little past it.
    const float eps = trace_epsilon;
    int near_child;
    float a, b;
    if (d1 < d2) {
        near_child = n.back;
        a = (d1 - eps) / (d1 - d2);
        b = (d1 + eps) / (d1 - d2);
    } else if (d1 > d2) {
        near_child = n.front;
        a = (d1 + eps) / (d1 - d2);
        b = (d1 - eps) / (d1 - d2);
    } else {
        near_child = n.front;
        a = 1;
        b = 0;
    }
    a = std::min(std::max(a, 0.0f), 1.0f);
    b = std::min(std::max(b, 0.0f), 1.0f);
    const int far_child = near_child == n.back ? n.front : n.back;
    if (check_node(near_child, s, s + (e - s) * a, contents)) return true;
    return check_node(far_child, s + (e - s) * b, e, contents);
}

// The slab test on the brush grown by the trace epsilon: the piece meets the brush when its latest
// entry into a side's half-space comes no later than its earliest exit, and misses it when both
// ends lie in front of any one side. Touching counts, as a point on a side counts as inside, so a
// piece along the seam of two brushes is stopped; a piece passing a corner is not.
bool Bsp::check_brush(const brush_t& brush, const vec3& s, const vec3& e) const {
    if (brush.num_sides <= 0) return false;
    float enter = 0, leave = 1;
    for (int i = 0; i < brush.num_sides; i++) {
        const plane_t& pl = planes[brush_sides[brush.side + i].plane];
        const float d1 = dist(pl, s) - trace_epsilon, d2 = dist(pl, e) - trace_epsilon;
        if (d1 > 0 && d2 > 0) return false;
        if (d1 <= 0 && d2 <= 0) continue;
        const float f = d1 / (d1 - d2);
        if (d1 > 0) {
            enter = std::max(enter, f);
        } else {
            leave = std::min(leave, f);
        }
        if (enter > leave) return false;
    }
    return true;
}
