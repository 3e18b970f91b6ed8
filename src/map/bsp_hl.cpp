#include "map/bsp_hl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/common.h"
#include "files/files.h"
#include "map/bsp_common.h"
#include "map/parse.h"

namespace {

// The lumps read, and whether they are read as records of 4-byte fields.
const lump_rule_t lumps_read[] = {
    {VBSP_ENTITIES, false},  {VBSP_PLANES, true},   {VBSP_TEXDATA, true},
    {VBSP_VERTICES, true},   {VBSP_NODES, true},    {VBSP_TEXINFO, true},
    {VBSP_FACES, true},      {VBSP_LIGHTING, false}, {VBSP_LEAFS, true},
    {VBSP_EDGES, true},      {VBSP_SURFEDGES, true}, {VBSP_LEAF_FACES, true},
    {VBSP_TEXDATA_STRINGS, false}, {VBSP_TEXDATA_TABLE, true},
};

// Leaf records: 56 bytes in the first leaf lump version (ambient light inside the leaf), 32 after.
const unsigned old_leaf_size = 56, leaf_size_now = 32;
const unsigned leaf_face_field = 20;  // first leaf face, then the count, unsigned shorts

// The file vertex an edge of a face starts at: a negative surface edge walks its edge backwards.
struct face_walk_t {
    const vbsp_edge_t* edges;
    const int32_t* surfedges;
    unsigned start(int32_t surfedge_index) const {
        const int32_t se = surfedges[surfedge_index];
        const vbsp_edge_t& e = edges[se < 0 ? -(int64_t)se : se];
        return se < 0 ? e.v[1] : e.v[0];
    }
    unsigned end(int32_t surfedge_index) const {
        const int32_t se = surfedges[surfedge_index];
        const vbsp_edge_t& e = edges[se < 0 ? -(int64_t)se : se];
        return se < 0 ? e.v[0] : e.v[1];
    }
};

// The lightmap plane of a face: its luxel coordinates' range and the lightmap's size. The range
// starts at the first vertex, so faces far from the origin measure right too. False when a
// coordinate is not finite or the size is not 1 to max_lightmap_side luxels each way.
struct extents_t {
    double min_s = 0, max_s = 0, min_t = 0, max_t = 0;
    int width = 0, height = 0;
};

double luxel(const float vec[4], const vec3& v) { return (double)vec[0] * v.x + (double)vec[1] * v.y + (double)vec[2] * v.z + vec[3]; }

bool face_extents(const vbsp_face_t& f, const vbsp_texinfo_t& ti, const vec3* vertices, const face_walk_t& walk,
                  extents_t& out) {
    if (f.num_edges < 1) return false;
    for (int k = 0; k < f.num_edges; k++) {
        const vec3& v = vertices[walk.start(f.first_edge + k)];
        const double s = luxel(ti.lightmap_vecs[0], v), t = luxel(ti.lightmap_vecs[1], v);
        if (k == 0) {
            out.min_s = out.max_s = s;
            out.min_t = out.max_t = t;
        }
        out.min_s = std::min(out.min_s, s);
        out.max_s = std::max(out.max_s, s);
        out.min_t = std::min(out.min_t, t);
        out.max_t = std::max(out.max_t, t);
    }
    const double limit = 1e7;  // far beyond any map, well inside an int after the division
    for (double x : {out.min_s, out.max_s, out.min_t, out.max_t})
        if (!std::isfinite(x) || std::fabs(x) > limit) return false;
    const double w = std::ceil(out.max_s / 16) - std::floor(out.min_s / 16) + 1;
    const double h = std::ceil(out.max_t / 16) - std::floor(out.min_t / 16) + 1;
    if (w < 1 || h < 1 || w > HLBsp::max_lightmap_side || h > HLBsp::max_lightmap_side) return false;
    out.width = (int)w;
    out.height = (int)h;
    return true;
}

// A face draws a lightmap when its first light style is 0 and it names lighting.
bool face_lit(const vbsp_face_t& f) { return f.styles[0] == 0 && f.light_offset != -1; }

}  // namespace

HLBsp::~HLBsp() { free_arrays(); }

void HLBsp::free_arrays() {
    delete[] file_image;
    file_image = nullptr;
    file_size = 0;
    header = nullptr;
    nodes = nullptr;
    leafs = nullptr;
    faces = nullptr;
    edges = nullptr;
    surfedges = nullptr;
    leaf_faces = nullptr;
    vertices = nullptr;
    planes = nullptr;
    texinfo = nullptr;
    texdata = nullptr;
    lighting = nullptr;
    entities = nullptr;
    string_table = nullptr;
    string_data = nullptr;
    leaf_size = leaf_size_now;
    num_nodes = num_leafs = num_faces = num_edges = num_surfedges = num_leaf_faces = num_vertices = num_planes =
        num_texinfo = num_texdata = num_strings = 0;
    lighting_length = string_data_length = entities_length = 0;
    index_list.clear();
    face_lightmaps.clear();
    face_textures.clear();
    face_info.clear();
    render_vertices.clear();
    draws.clear();
    materials_tried = materials_loaded = 0;
}

bool HLBsp::load(Graphics& gfx, const char* path, bool local) {
    if (!path) return false;
    if (loaded) {
        debugf("A Source-engine map is already loaded, not loading %.200s\n", path);
        return false;
    }
    if (!safe_relative_path(path)) {
        debugf("Refusing map path %.200s\n", path);
        return false;
    }
    int size = 0;
    char* image = get_file(path, &size);
    if (!image || size < 0) {
        delete[] image;
        debugf("Failed to open %s\n", path);
        return false;
    }
    return load_image(gfx, image, (unsigned)size, path, local);
}

bool HLBsp::load_image(Graphics& gfx, char* image, unsigned size, const char* path, bool local) {
    if (!path) path = "";
    if (!image) return false;
    if (loaded) {
        debugf("A Source-engine map is already loaded, not loading %.200s\n", path);
        delete[] image;
        return false;
    }
    free_arrays();
    file_image = image;
    file_size = size;

    // The two refusals of a file that is not a map of ours keep their own messages.
    if (size >= 8 && memcmp(image, "VBSP", 4) != 0) {
        debugf("Not a valid source engine bsp\n");
        free_arrays();
        return false;
    }
    if (size >= 8) {
        int32_t version;
        memcpy(&version, image + 4, 4);
        if (version < first_version || version > last_version) {
            debugf("Unexpected BSP Version %X\n", (unsigned)version);
            free_arrays();
            return false;
        }
    }

    refusal_t why;
    bool ok = [&]() -> bool {
        if (size < sizeof(vbsp_header_t))
            return why.refuse("%u bytes is shorter than the %u-byte header", size, (unsigned)sizeof(vbsp_header_t));
        header = reinterpret_cast<vbsp_header_t*>(image);

        // Every lump read lies inside the file after the header, aligned for its records, apart
        // from the others (the axis change rewrites two of them in place).
        if (!check_lumps(header->lumps, lumps_read, sizeof(vbsp_header_t), size, why)) return false;

        auto at = [&](int i) { return image + header->lumps[i].offset; };
        auto length = [&](int i) { return (unsigned)header->lumps[i].length; };
        leaf_size = header->lumps[VBSP_LEAFS].version == 0 ? old_leaf_size : leaf_size_now;
        entities = at(VBSP_ENTITIES);
        entities_length = length(VBSP_ENTITIES);
        planes = reinterpret_cast<vbsp_plane_t*>(at(VBSP_PLANES));
        num_planes = length(VBSP_PLANES) / sizeof(vbsp_plane_t);
        texdata = reinterpret_cast<vbsp_texdata_t*>(at(VBSP_TEXDATA));
        num_texdata = length(VBSP_TEXDATA) / sizeof(vbsp_texdata_t);
        vertices = reinterpret_cast<vec3*>(at(VBSP_VERTICES));
        num_vertices = length(VBSP_VERTICES) / sizeof(vec3);
        nodes = reinterpret_cast<vbsp_node_t*>(at(VBSP_NODES));
        num_nodes = length(VBSP_NODES) / sizeof(vbsp_node_t);
        texinfo = reinterpret_cast<vbsp_texinfo_t*>(at(VBSP_TEXINFO));
        num_texinfo = length(VBSP_TEXINFO) / sizeof(vbsp_texinfo_t);
        faces = reinterpret_cast<vbsp_face_t*>(at(VBSP_FACES));
        num_faces = length(VBSP_FACES) / sizeof(vbsp_face_t);
        lighting = reinterpret_cast<uint8_t*>(at(VBSP_LIGHTING));
        lighting_length = length(VBSP_LIGHTING);
        leafs = at(VBSP_LEAFS);
        num_leafs = length(VBSP_LEAFS) / leaf_size;
        edges = reinterpret_cast<vbsp_edge_t*>(at(VBSP_EDGES));
        num_edges = length(VBSP_EDGES) / sizeof(vbsp_edge_t);
        surfedges = reinterpret_cast<int32_t*>(at(VBSP_SURFEDGES));
        num_surfedges = length(VBSP_SURFEDGES) / 4;
        leaf_faces = reinterpret_cast<uint16_t*>(at(VBSP_LEAF_FACES));
        num_leaf_faces = length(VBSP_LEAF_FACES) / 2;
        string_data = at(VBSP_TEXDATA_STRINGS);
        string_data_length = length(VBSP_TEXDATA_STRINGS);
        string_table = reinterpret_cast<int32_t*>(at(VBSP_TEXDATA_TABLE));
        num_strings = length(VBSP_TEXDATA_TABLE) / 4;

        // The node tree: each node the child of at most one other and never node 0, so the walk
        // from node 0 meets every node at most once.
        if (num_nodes == 0) return why.refuse("it has no nodes");
        std::vector<uint8_t> has_parent(num_nodes, 0);
        for (unsigned i = 0; i < num_nodes; i++) {
            const vbsp_node_t& n = nodes[i];
            if (!index_ok(n.plane, num_planes)) return why.refuse("node %u names plane %d", i, n.plane);
            for (int32_t c : n.children) {
                if (c < 0) {
                    if (!index_ok(-1 - (int64_t)c, num_leafs))
                        return why.refuse("node %u names leaf %lld", i, -1 - (long long)c);
                } else if ((unsigned)c >= num_nodes || c == 0 || has_parent[c]) {
                    return why.refuse("node %u names node %d as its child", i, c);
                } else {
                    has_parent[c] = 1;
                }
            }
        }
        for (unsigned i = 0; i < num_leafs; i++) {
            uint16_t first, count;
            memcpy(&first, leafs + (size_t)i * leaf_size + leaf_face_field, 2);
            memcpy(&count, leafs + (size_t)i * leaf_size + leaf_face_field + 2, 2);
            if ((unsigned)first + count > num_leaf_faces) return why.refuse("leaf %u names leaf faces beyond the lump", i);
        }
        for (unsigned i = 0; i < num_leaf_faces; i++)
            if (leaf_faces[i] >= num_faces) return why.refuse("leaf face %u names face %u", i, leaf_faces[i]);
        for (unsigned i = 0; i < num_edges; i++)
            for (uint16_t v : edges[i].v)
                if (v >= num_vertices) return why.refuse("edge %u names vertex %u", i, v);
        for (unsigned i = 0; i < num_surfedges; i++) {
            const int64_t e = surfedges[i];
            if (!index_ok(e < 0 ? -e : e, num_edges)) return why.refuse("surface edge %u names edge %d", i, surfedges[i]);
        }

        // Faces, their materials and their lightmaps.
        const face_walk_t walk{edges, surfedges};
        uint64_t total_vertices = 0;
        for (unsigned i = 0; i < num_faces; i++) {
            const vbsp_face_t& f = faces[i];
            if (f.num_edges < 0 || !index_ok(f.first_edge, num_surfedges + 1u) ||
                (int64_t)f.first_edge + f.num_edges > num_surfedges)
                return why.refuse("face %u names surface edges beyond the lump", i);
            total_vertices += (unsigned)f.num_edges;
            if (total_vertices > max_render_vertices)
                return why.refuse("its faces have more than %u edges", max_render_vertices);
            if (!index_ok(f.texinfo, num_texinfo)) return why.refuse("face %u names texture info %d", i, f.texinfo);
            const vbsp_texinfo_t& ti = texinfo[f.texinfo];
            if (!index_ok(ti.texdata, num_texdata))
                return why.refuse("texture info %d names texture data %d", f.texinfo, ti.texdata);
            const int32_t name = texdata[ti.texdata].name;
            if (!index_ok(name, num_strings)) return why.refuse("texture data %d names string %d", ti.texdata, name);
            const int32_t offset = string_table[name];
            if (!index_ok(offset, string_data_length) ||
                !memchr(string_data + offset, 0, string_data_length - (unsigned)offset))
                return why.refuse("texture name %d does not lie within its lump", name);
            if (!face_lit(f)) continue;
            extents_t e;
            if (f.light_offset < 0 || !face_extents(f, ti, vertices, walk, e))
                return why.refuse("face %u has a lightmap of no usable size or place", i);
            const int64_t first = f.light_offset & ~3;
            if (first + (int64_t)e.width * e.height * 4 > lighting_length)
                return why.refuse("the %dx%d lightmap of face %u reaches past the lighting lump", e.width, e.height, i);
        }

        build_face_vertices();
        if (!bsp_render_node(0, vec3(0, 0, 0)))
            return why.refuse("its triangle list would pass %u indices", max_indices);
        return true;
    }();
    if (!ok) {
        debugf("Refusing source engine bsp %.200s: %s\n", path, why.text);
        free_arrays();
        return false;
    }

    write_entities(path, local);
    const char* after = strstr(path, "maps/");
    snprintf(map_name, sizeof(map_name), "%s", after ? after + 5 : "");

    change_axis();
    face_normals();
    load_lightmap(gfx);
    load_textures(gfx);
    merge_draws();
    vertex_buffer = gfx.CreateVertexBuffer(render_vertices.data(), (int)render_vertices.size(), false);
    index_buffer = gfx.CreateIndexBuffer(index_list.data(), (int)index_list.size());
    loaded = true;
    return true;
}

// Each face gets its own render vertices, one per edge at the vertex the edge starts from, so a
// corner that several faces share keeps each face's coordinates. Both coordinates are the face's
// lightmap coordinates, 0 to 1 across the lightmap (computed for faces without one too, so their
// material still spans them).
void HLBsp::build_face_vertices() {
    const face_walk_t walk{edges, surfedges};
    face_info.assign(num_faces, hl_face_t());
    render_vertices.clear();
    for (unsigned i = 0; i < num_faces; i++) {
        const vbsp_face_t& f = faces[i];
        const vbsp_texinfo_t& ti = texinfo[f.texinfo];
        hl_face_t& info = face_info[i];
        info.first_vertex = (unsigned)render_vertices.size();
        info.num_vertices = (unsigned)f.num_edges;
        extents_t e;
        const bool sized = face_extents(f, ti, vertices, walk, e);
        if (sized && face_lit(f)) {
            info.lightmap_width = e.width;
            info.lightmap_height = e.height;
        }
        for (int k = 0; k < f.num_edges; k++) {
            const vec3& v = vertices[walk.start(f.first_edge + k)];
            vertex_t out = {};
            out.position = v;
            if (sized) {
                const double s = luxel(ti.lightmap_vecs[0], v), t = luxel(ti.lightmap_vecs[1], v);
                const float u = (float)(((s - (e.min_s + e.max_s) / 2) / 16 + e.width / 2.0) / e.width);
                const float w = (float)(((t - (e.min_t + e.max_t) / 2) / 16 + e.height / 2.0) / e.height);
                out.texcoord = vec2(u, w);
                out.lightcoord = vec2(u, w);
            }
            render_vertices.push_back(out);
        }
    }
}

// The walk keeps its own stack, so a deep tree costs memory, not the call stack.
bool HLBsp::bsp_render_node(int node, const vec3& position) {
    std::vector<int> stack{node};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        if (n < 0) {
            if (n == -1) continue;  // leaf 0, the solid leaf
            const char* leaf = leafs + (size_t)(-1 - n) * leaf_size;
            uint16_t first, count;
            memcpy(&first, leaf + leaf_face_field, 2);
            memcpy(&count, leaf + leaf_face_field + 2, 2);
            for (unsigned k = first; k < (unsigned)first + count; k++)
                if (!render_face(leaf_faces[k])) return false;
            continue;
        }
        const vbsp_node_t& nd = nodes[n];
        const vbsp_plane_t& p = planes[nd.plane];
        const float along = p.type == 0 ? position.x : p.type == 1 ? position.y : p.type == 2 ? position.z
                                                                                               : p.normal * position;
        const float d = along - p.distance;
        // The side nearer the position is drawn last: pushed first.
        if (d > 0) {
            stack.push_back(nd.children[0]);
            stack.push_back(nd.children[1]);
        } else {
            stack.push_back(nd.children[1]);
            stack.push_back(nd.children[0]);
        }
    }
    return true;
}

// A fan around the face's first vertex: each later edge that touches neither end of it adds one
// triangle, so the last edge, which ends at the first vertex, adds none.
bool HLBsp::render_face(int face) {
    const vbsp_face_t& f = faces[face];
    const hl_face_t& info = face_info[face];
    if (f.num_edges < 3) return true;
    const face_walk_t walk{edges, surfedges};
    const unsigned a = walk.start(f.first_edge);
    const unsigned first_index = (unsigned)index_list.size();
    for (int k = 1; k < f.num_edges; k++) {
        const unsigned s = walk.start(f.first_edge + k), e = walk.end(f.first_edge + k);
        if (s == a || e == a) continue;
        if (index_list.size() + 3 > max_indices) return false;
        const unsigned base = info.first_vertex;
        index_list.push_back(base);
        index_list.push_back(base + (unsigned)k);
        index_list.push_back(base + (unsigned)(k + 1) % (unsigned)f.num_edges);
    }
    if (index_list.size() > first_index)
        draws.push_back({first_index, (unsigned)index_list.size() - first_index, face, 0, 0});
    return true;
}

void HLBsp::change_axis() {
    for (unsigned i = 0; i < num_vertices; i++) y_up(vertices[i]);
    for (unsigned i = 0; i < num_planes; i++) y_up(planes[i].normal);
    for (vertex_t& v : render_vertices) y_up(v.position);
}

// One normal a face, the sum over its edges of the areas they sweep (Newell's rule), so a face
// whose first corners lie on a line still gets its plane's normal; every vertex of the face
// carries it.
void HLBsp::face_normals() {
    for (const hl_face_t& f : face_info) {
        vec3 n;
        for (unsigned k = 0; k < f.num_vertices; k++) {
            const vec3& a = render_vertices[f.first_vertex + k].position;
            const vec3& b = render_vertices[f.first_vertex + (k + 1) % f.num_vertices].position;
            n.x += (a.y - b.y) * (a.z + b.z);
            n.y += (a.z - b.z) * (a.x + b.x);
            n.z += (a.x - b.x) * (a.y + b.y);
        }
        n.normalize();
        for (unsigned k = 0; k < f.num_vertices; k++) render_vertices[f.first_vertex + k].normal = n;
    }
}

// The side file is the editable copy of the map's entities. Only a map the local user loads
// writes one, and only under a name that passes the map-name rule.
void HLBsp::write_entities(const char* path, bool local) const {
    if (!local) return;
    if (!safe_map_name(path)) {
        debugf("Not writing the entities of %.200s: a relative .bsp path of [A-Za-z0-9_./-] under 64 characters\n",
               path);
        return;
    }
    char ent_path[80];
    snprintf(ent_path, sizeof(ent_path), "%s.ent", path);
    const int n = (int)strnlen(entities ? entities : "", entities ? entities_length : 0);
    if (write_file(ent_path, entities ? entities : "", n) != 0) debugf("Unable to write %s\n", ent_path);
}
