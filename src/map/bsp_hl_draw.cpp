// The Source-engine map's GPU side: lightmaps, materials, buffers and the draw. It calls only the
// Graphics interface, so the server build links it against the empty bodies.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/common.h"
#include "files/files.h"
#include "map/bsp_hl.h"

// The luxels are uploaded as they stand (the fourth byte is the file's shared exponent). The load
// checked that each lightmap lies inside the lighting lump.
void HLBsp::load_lightmap(Graphics& gfx) {
    face_lightmaps.assign(num_faces, 0);
    for (unsigned i = 0; i < num_faces; i++) {
        const hl_face_t& info = face_info[i];
        if (info.lightmap_width == 0) continue;
        uint8_t* luxels = lighting + (faces[i].light_offset & ~3);
        face_lightmaps[i] =
            gfx.LoadTexture(info.lightmap_width, info.lightmap_height, GL_RGBA, GL_RGBA, luxels, false, 0);
    }
}

// Each distinct material path is loaded once; every face naming it shares the texture.
void HLBsp::load_textures(Graphics& gfx) {
    face_textures.assign(num_faces, 0);
    std::unordered_map<std::string, int> ids;  // by path
    materials_loaded = 0;
    for (unsigned i = 0; i < num_faces; i++) {
        const vbsp_texdata_t& td = texdata[texinfo[faces[i].texinfo].texdata];
        char path[texture_path_max];
        snprintf(path, sizeof(path), "media/materials/%s.tga", string_data + string_table[td.name]);
        auto known = ids.find(path);
        if (known == ids.end()) {
            const int id = load_texture(gfx, path, false, 0);
            debugf("%s %s\n", id ? "loaded" : "failed to load", path);
            if (id) materials_loaded++;
            known = ids.emplace(path, id).first;
        }
        face_textures[i] = known->second;
    }
    materials_tried = (int)ids.size();
    debugf("loaded %d of %d textures\n", materials_loaded, materials_tried);
}

// Runs of faces that follow each other in the list with the same texture and lightmap become one
// draw.
void HLBsp::merge_draws() {
    std::vector<hl_draw_t> merged;
    for (hl_draw_t d : draws) {
        d.texture = face_textures[d.face];
        d.lightmap = face_lightmaps[d.face];
        if (!merged.empty()) {
            hl_draw_t& last = merged.back();
            if (last.texture == d.texture && last.lightmap == d.lightmap &&
                last.first_index + last.num_indices == d.first_index) {
                last.num_indices += d.num_indices;
                continue;
            }
        }
        merged.push_back(d);
    }
    draws.swap(merged);
}

void HLBsp::render(Graphics& gfx, int lightmap_unit) const {
    if (!loaded) return;
    gfx.SelectVertexBuffer(vertex_buffer);
    gfx.SelectIndexBuffer(index_buffer);
    for (const hl_draw_t& d : draws) {
        gfx.SelectTexture(0, d.texture);
        gfx.SelectTexture(lightmap_unit, d.lightmap);
        gfx.DrawArrayTri((int)d.first_index, 0, d.num_indices, (int)render_vertices.size());
    }
}

void HLBsp::unload(Graphics& gfx) {
    if (vertex_buffer) gfx.DeleteVertexBuffer(vertex_buffer);
    if (index_buffer) gfx.DeleteIndexBuffer(index_buffer);
    vertex_buffer = index_buffer = 0;
    // Faces share materials: each texture once.
    std::vector<int> ids;
    for (int id : face_lightmaps) ids.push_back(id < 0 ? -id : id);
    for (int id : face_textures) ids.push_back(id < 0 ? -id : id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (int id : ids)
        if (id != 0) gfx.DeleteTexture(id);
    free_arrays();
    loaded = false;
    map_name[0] = '\0';
}
