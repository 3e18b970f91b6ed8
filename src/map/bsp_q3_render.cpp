// The map's render lists (one entry per face and drawn shader stage, opaque ones nearest leaf first,
// blended ones farthest leaf first) and their drawing with the lighting program.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

#include "map/bsp_q3.h"
#include "engine/common.h"
#include "render/shader.h"

namespace {

float fract(float x) { return x - std::floor(x); }

int stage_of(const faceinfo_t& e) { return std::min(std::max(e.stage, 0), MAX_DRAWN_STAGE - 1); }

// An alpha-tested stage is opaque; otherwise its own blend function decides: a later stage never
// blends by an earlier stage's function.
blend_t stage_blend(const stage_t& st) {
    if (st.alpha_func != ALPHA_NONE) return blend_t{};
    return st.blend;
}

}  // namespace

// ---- render lists

void Bsp::gen_renderlists(int eye_leaf, std::vector<surface_t*>& shaders, vec3& eye) {
    opaque_list.clear();
    blend_list.clear();
    leaf_list.clear();
    if (!loaded) return;
    const leaf_t* eye_record = eye_leaf >= 0 && (unsigned)eye_leaf < num_leafs ? &leafs[eye_leaf] : nullptr;
    sort_leaf(leaf_list, 0, eye, eye_record, false);

    // A face in several visible leaves is listed once a pass: two fresh marks per rebuild.
    if (face_list_mark.size() != num_faces || list_rebuild > 0xFFFFFFF0u) {
        face_list_mark.assign(num_faces, 0);
        list_rebuild = 0;
    }
    list_rebuild += 2;
    const int n = (int)leaf_list.size();
    for (int i = 0; i < n; i++) add_list(shaders, false, i);
    for (int i = n - 1; i >= 0; i--) add_list(shaders, true, i);
    build_batches();
}

// Entries merge when they would set the same program state and bind the same textures: the same
// texture record (so the same shader stage, animation frame and normal map), stage, lightmap and
// fog volume. The opaque entries are ordered by that (stage first, so a face's stages keep their
// order); the blended ones keep the list's order but for runs of stages over opaque faces of
// their own (below), merging neighbours, so every blend is laid over what it was laid over before.
void Bsp::build_batches() {
    opaque_order.resize(opaque_list.size());
    blend_order.resize(blend_list.size());
    std::iota(opaque_order.begin(), opaque_order.end(), 0);
    std::iota(blend_order.begin(), blend_order.end(), 0);
    opaque_batches.clear();
    blend_batches.clear();
    batch_indices.clear();
    batch_state = (patches_on ? 1 : 0) | (batching_on ? 2 : 0);
    batch_upload_due = true;

    auto key = [&](const faceinfo_t& e) {
        const bspface_t& f = faces[e.face];
        return std::array<int, 4>{stage_of(e), f.texture, face_lightmap(f), f.effect};
    };
    auto batchable = [&](const faceinfo_t& e) {
        if (!batching_on || e.sky || e.portal || !has_world_run(e.face)) return false;
        const int type = faces[e.face].type;
        return type == FACE_POLYGON || type == FACE_MESH || (type == FACE_PATCH && patches_on);
    };
    auto by_key = [&](const std::vector<faceinfo_t>& list) {
        return [&](int a, int b) { return key(list[a]) < key(list[b]); };
    };
    if (batching_on) {
        std::stable_sort(opaque_order.begin(), opaque_order.end(), by_key(opaque_list));
        // A face whose first stage is opaque and not alpha-tested leaves its own depth in every
        // pixel it covers, so its blended stages (drawn with an equal-depth test) touch only the
        // pixels where it is the surface seen. Among a run of such entries with nothing else
        // between, the order across faces changes no pixel; each face's stages keep theirs (the
        // stage leads the key). Any other blended entry stays where it is.
        std::vector<char> sealed(num_faces, 0);
        for (const faceinfo_t& e : opaque_list)
            if (!e.sky && !e.portal && stage_of(e) == 0 && e.alpha_func == ALPHA_NONE) sealed[e.face] = 1;
        auto in_run = [&](int entry) {
            const faceinfo_t& e = blend_list[entry];
            return sealed[e.face] && batchable(e);
        };
        for (size_t i = 0; i < blend_order.size();) {
            size_t j = i;
            while (j < blend_order.size() && in_run(blend_order[j])) j++;
            if (j > i + 1)
                std::stable_sort(blend_order.begin() + (long)i, blend_order.begin() + (long)j, by_key(blend_list));
            i = j > i ? j : i + 1;
        }
    }

    auto merge = [&](const std::vector<faceinfo_t>& list, const std::vector<int>& order, std::vector<draw_batch_t>& out) {
        for (size_t i = 0; i < order.size();) {
            draw_batch_t b;
            b.first = (int)i;
            b.count = 1;
            const faceinfo_t& e = list[order[i]];
            if (!batchable(e)) {
                out.push_back(b);
                i++;
                continue;
            }
            b.first_index = (int)batch_indices.size();
            const std::array<int, 4> k = key(e);
            size_t j = i;
            for (; j < order.size() && batchable(list[order[j]]) && key(list[order[j]]) == k; j++) {
                append_world_run(batch_indices, list[order[j]].face);
            }
            b.count = (int)(j - i);
            b.num_indices = (int)batch_indices.size() - b.first_index;
            out.push_back(b);
            i = j;
        }
    };
    merge(opaque_list, opaque_order, opaque_batches);
    merge(blend_list, blend_order, blend_batches);
}

void Bsp::add_list(std::vector<surface_t*>& shaders, bool blend_pass, int i) {
    if (!loaded || i < 0 || (size_t)i >= leaf_list.size()) return;
    const leaf_t& leaf = leafs[leaf_list[i]];
    const unsigned mark = blend_pass ? list_rebuild : list_rebuild - 1;
    const bool marking = face_list_mark.size() == num_faces;
    const int stage_limit = std::min(std::max(max_stage, 0), MAX_DRAWN_STAGE);

    for (int k = 0; k < leaf.num_leaf_faces; k++) {
        const int f = leaf_faces[leaf.leaf_face + k];
        if (marking) {
            if (face_list_mark[f] == mark) continue;
            face_list_mark[f] = mark;
        }
        texture_t& rec = texture_info[faces[f].texture];
        surface_t* s = nullptr;
        if (rec.shader_index >= 0 && (size_t)rec.shader_index < shaders.size()) s = shaders[rec.shader_index];

        if (!s || !stages_on) {
            faceinfo_t e{};
            e.face = f;
            e.name = rec.name;
            if (rec.stage_tex[0] < 0) {
                // An image without alpha channel.
                e.blend = BLEND_ALPHA;
                if (blend_pass) blend_list.push_back(e);
            } else if (!blend_pass) {
                opaque_list.push_back(e);
            }
            continue;
        }

        faceinfo_t e{};
        e.face = f;
        e.has_shader = true;
        e.sky = s->sky;
        if (e.sky) sky_face = f;
        e.turb = s->water || s->slime || s->lava;
        e.portal = s->portal;
        // A back-sided surface is drawn as a front-sided one.
        e.cull_off = s->cull == CULL_NONE;
        e.fog = s->fogparms;
        if (s->fogparms) {
            e.fog_color = s->fog_color;
            e.fog_distance = s->fog_distance;
        }
        const int stages = std::min((int)std::min(s->num_stage, (unsigned)MAX_DRAWN_STAGE), stage_limit);
        for (int t = 0; t < stages; t++) {
            stage_t& st = s->stage[t];
            e.rotate[t] = st.tcmod_rotate;
            e.rotate_speed[t] = st.rotate_speed;
            e.scroll_on[t] = st.tcmod_scroll;
            e.scroll[t] = st.scroll;
            e.scale_on[t] = st.tcmod_scale;
            e.scale[t] = st.scale;
            e.stretch[t] = st.stretch;
            e.lightmap[t] = st.lightmap;
            e.rgbgen_wave[t] = st.rgbgen_wave;
            e.stage = t;
            e.name = st.map_file;
            e.alpha_func = st.alpha_func;
            e.environment = st.tcgen_environment;
            e.rgbgen_identity = st.rgbgen_identity;
            if (st.alpha) e.alpha = true;
            e.blend = stage_blend(st);
            if (e.blend.enabled && blend_pass) blend_list.push_back(e);
            if (!e.blend.enabled && !blend_pass) opaque_list.push_back(e);
        }
    }
}

// ---- drawing

void Bsp::set_tcmod(mLight2& light, faceinfo_t& e, int tick, float t) {
    const int s = stage_of(e);
    if (e.rotate[s]) light.tcmod_rotate(e.rotate_speed[s] * t, s);
    if (e.scroll_on[s]) {
        // The offset at this time, not a sum over frames: the same at a given time however many
        // frames were drawn before, and kept within one texture repeat.
        e.scroll_pos[s] = vec2(fract(e.scroll[s].x * t), fract(e.scroll[s].y * t));
        light.tcmod_scroll(e.scroll_pos[s], s);
    }
    if (e.scale_on[s]) light.tcmod_scale(e.scale[s], s);
    if (e.stretch[s].func != WAVE_NONE) light.tcmod_stretch(e.stretch[s], tick, s);
    if (e.rgbgen_wave[s].func != WAVE_NONE) light.rgbgen_wave(e.rgbgen_wave[s], tick, s);
}

void Bsp::set_blend_mode(Graphics& gfx, const blend_t& blend) {
    if (last_blend.enabled && last_blend == blend) return;
    gfx.BlendFunc(blend);
    last_blend = blend;
}

bool Bsp::bind_face_units(bspface_t* f, Graphics& gfx, int stage, bool lightmap_stage, bool has_shader,
                          bool skip_lightmap_stage) {
    if (stage > 0 && has_shader) gfx.DeselectTexture(0);
    // Without a lightmap the unit stays empty: the lighting program then lights the face, and
    // draws its lightmap stage, from the vertex light (lightmap_stage_mode).
    const int lightmap = face_lightmap(*f);
    if (lightmap_stage && lightmap) {
        if (skip_lightmap_stage) return false;
        gfx.SelectTexture(stage, lightmap);
        gfx.SelectTexture(8, 0);
    } else {
        const int tex = portal_bound ? portal_bound : texture_info[f->texture].stage_tex[stage];
        gfx.SelectTexture(stage, tex);
        gfx.SelectTexture(8, lightmap);
    }
    if (normal_maps_on) {
        const int normal = normal_map_ids ? normal_map_ids[f->texture] : 0;
        gfx.SelectTexture(9, normal == -1 ? 0 : normal);
    }
    return true;
}

void Bsp::unbind_stage(Graphics& gfx, int stage, bool has_shader) {
    if (stage > 0 && has_shader && textures_on) gfx.DeselectTexture(stage);
}

void Bsp::render_face(bspface_t* f, Graphics& gfx, int stage, bool lightmap_stage, bool has_shader) {
    stage = std::min(std::max(stage, 0), MAX_DRAWN_STAGE - 1);
    if (bound_buffers != BOUND_FACES) {
        gfx.SelectVertexBuffer(world_vertex_buffer);
        gfx.SelectIndexBuffer(index_buffer);
        bound_buffers = BOUND_FACES;
    }
    if (textures_on) bind_face_units(f, gfx, stage, lightmap_stage, has_shader, false);
    gfx.DrawArrayTri(f->mesh_index, f->vertex, (unsigned)f->num_mesh_indices, f->num_vertices);
    unbind_stage(gfx, stage, has_shader);
}

void Bsp::render_face_of_type(bspface_t* f, Graphics& gfx, int stage, bool lightmap_stage, bool has_shader,
                              bool patch_pieces_on) {
    if (f->type == FACE_POLYGON || f->type == FACE_MESH)
        render_face(f, gfx, stage, lightmap_stage, has_shader);
    else if (f->type == FACE_PATCH && patch_pieces_on)
        render_patch(f, gfx, stage, lightmap_stage, has_shader);
    else
        render_billboard(f, gfx, stage, lightmap_stage, has_shader);
}

bool Bsp::has_world_run(int face) const {
    return face_world_first.size() == num_faces && face_world_count.size() == num_faces && face >= 0 &&
           (unsigned)face < num_faces && face_world_first[face] >= 0;
}

void Bsp::append_world_run(std::vector<unsigned>& out, int face) const {
    const unsigned* run = world_indices.data() + face_world_first[face];
    out.insert(out.end(), run, run + face_world_count[face]);
}

void Bsp::build_model_batches(const std::vector<char>& resting) {
    batch_models_resting = resting;
    model_batches.clear();
    model_lone_faces.clear();
    model_indices.clear();
    std::vector<std::pair<std::array<int, 2>, int>> keyed;  // (texture, lightmap), face
    for (unsigned i = 1; i < num_models && i < (unsigned)max_models && i < resting.size(); i++) {
        if (!resting[i]) continue;
        const bspmodel_t& m = models[i];
        for (int k = 0; k < m.num_faces; k++) {
            const unsigned fi = (unsigned)(m.face + k);
            if (fi >= num_faces) break;
            const bspface_t& f = faces[fi];
            const bool drawn_as_batch = has_world_run((int)fi) &&
                                        (f.type == FACE_POLYGON || f.type == FACE_MESH || f.type == FACE_PATCH);
            if (drawn_as_batch)
                keyed.push_back({{f.texture, face_lightmap(f)}, (int)fi});
            else
                model_lone_faces.push_back((int)fi);
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const std::pair<std::array<int, 2>, int>& a, const std::pair<std::array<int, 2>, int>& b) {
                         return a.first < b.first;
                     });
    for (size_t i = 0; i < keyed.size();) {
        draw_batch_t b;
        b.first = keyed[i].second;
        b.first_index = (int)model_indices.size();
        size_t j = i;
        for (; j < keyed.size() && keyed[j].first == keyed[i].first; j++) {
            append_world_run(model_indices, keyed[j].second);
        }
        b.count = (int)(j - i);
        b.num_indices = (int)model_indices.size() - b.first_index;
        model_batches.push_back(b);
        i = j;
    }
}

// Drawn as render_brush_entity draws them: stage 0's texture and the lightmap, lit.
void Bsp::render_resting_models(Graphics& gfx) {
    std::vector<char>& resting = models_resting;
    resting.assign(num_models, 0);
    for (unsigned i = 1; i < num_models && i < (unsigned)max_models; i++) {
        const vec3& o = model_offset[i];
        resting[i] = std::fabs(o.x) + std::fabs(o.y) + std::fabs(o.z) < 0.001f;
    }
    if (!batching_on || !model_index_buffer) {
        for (unsigned i = 1; i < num_models && i < (unsigned)max_models; i++)
            if (resting[i]) render_brush_entity(i, gfx);
        return;
    }
    if (resting != batch_models_resting) {
        build_model_batches(resting);
        gfx.UpdateIndexBuffer(model_index_buffer, model_indices.data(), (int)model_indices.size());
    }
    if (!model_batches.empty()) {
        gfx.SelectVertexBuffer(world_vertex_buffer);
        gfx.SelectIndexBuffer(model_index_buffer);
        bound_buffers = BOUND_NONE;
        for (const draw_batch_t& b : model_batches) {
            bspface_t* f = &faces[b.first];
            if (textures_on) bind_face_units(f, gfx, 0, false, false, false);
            gfx.DrawArrayTri(b.first_index, 0, (unsigned)b.num_indices, world_num_vertices);
            batch_draws++;
        }
    }
    for (int fi : model_lone_faces) {
        bspface_t* f = &faces[fi];
        batch_draws++;
        render_face_of_type(f, gfx, 0, false, false, true);
    }
}

// A batch's faces share every texture unit with the first of them.
void Bsp::render_batch(bspface_t* f, Graphics& gfx, int stage, bool lightmap_stage, bool has_shader,
                       const draw_batch_t& batch) {
    stage = std::min(std::max(stage, 0), MAX_DRAWN_STAGE - 1);
    if (bound_buffers != BOUND_BATCHES) {
        gfx.SelectVertexBuffer(world_vertex_buffer);
        gfx.SelectIndexBuffer(batch_index_buffer);
        bound_buffers = BOUND_BATCHES;
    }
    if (textures_on) bind_face_units(f, gfx, stage, lightmap_stage, has_shader, false);
    gfx.DrawArrayTri(batch.first_index, 0, (unsigned)batch.num_indices, world_num_vertices);
    unbind_stage(gfx, stage, has_shader);
}

// A patch's pieces are found through the index generate_meshes built; its lightmap stage draws
// as a flat face's does.
void Bsp::render_patch(bspface_t* f, Graphics& gfx, int stage, bool lightmap_stage, bool has_shader) {
    stage = std::min(std::max(stage, 0), MAX_DRAWN_STAGE - 1);
    const long index = f - faces;
    if (!patch_pieces || face_piece.size() != num_faces || index < 0 || index >= (long)num_faces) return;
    const int first = face_piece[index];
    const int L = tessellation_level;
    if (first < 0 || first >= num_patches || L < 1) return;
    if (textures_on) bind_face_units(f, gfx, stage, lightmap_stage, has_shader, false);
    const int count = patch_pieces[first].piece_count;
    for (int p = first; p < first + count && p < num_patches; p++) {
        patch_piece_t& piece = patch_pieces[p];
        bound_buffers = BOUND_NONE;
        gfx.SelectVertexBuffer(piece.vertex_buffer);
        gfx.SelectIndexBuffer(piece.index_buffer);
        if (textures_on && normal_maps_on) {
            const int normal = normal_map_ids ? normal_map_ids[f->texture] : 0;
            gfx.SelectTexture(9, normal == -1 ? 0 : normal);
        }
        const int strip = 2 * L + 2;
        for (int r = 0; r < L && (r + 1) * strip <= piece.num_indices; r++)
            gfx.DrawArrayTriStrip(r * strip, 0, (unsigned)strip, piece.num_vertices);
    }
    unbind_stage(gfx, stage, has_shader);
}

void Bsp::render_billboard(bspface_t* f, Graphics& gfx, int stage, bool lightmap_stage, bool has_shader) {
    stage = std::min(std::max(stage, 0), MAX_DRAWN_STAGE - 1);
    if (quad_vbo < 0 || quad_ibo < 0) return;
    if (textures_on && !bind_face_units(f, gfx, stage, lightmap_stage, has_shader, true)) return;
    bound_buffers = BOUND_NONE;
    gfx.SelectIndexBuffer(quad_ibo);
    gfx.SelectVertexBuffer(quad_vbo);
    gfx.DrawArrayTri(0, 0, 6, 4);
    unbind_stage(gfx, stage, has_shader);
}

void Bsp::render(vec3& eye, Graphics& gfx, std::vector<surface_t*>& shaders, mLight2& light, int tick) {
    if (!loaded) return;
    const float t = (float)tick / 125.0f;
    const int leaf = find_leaf(eye);
    bound_buffers = BOUND_NONE;
    const int state = (patches_on ? 1 : 0) | (batching_on ? 2 : 0);
    if (leaf != last_leaf || state != batch_state) {
        gen_renderlists(leaf, shaders, eye);
        last_leaf = leaf;
    }
    if (batch_upload_due) {
        gfx.UpdateIndexBuffer(batch_index_buffer, batch_indices.data(), (int)batch_indices.size());
        batch_upload_due = false;
    }
    batch_draws = 0;
    gfx.Blend(false);
    bool cull_changed = false;
    light.set_overbright(overbright);

    // A face without shader and a lightmap stage are lit; a shader's other stages draw their
    // texels as they are (the lightmap stage or the blend function lights them). The light count
    // stays within the program's cap.
    const int lit_count = std::min(light.num_lights, light.max_lights);
    int lit_state = -1;
    auto lighting = [&](bool lit) {
        if ((int)lit == lit_state) return;
        lit_state = lit;
        if (lit)
            light.set_light(light.ambient, light.lightmap, lit_count);
        else
            light.set_light(1.0f, 0.0f, 0);
    };
    auto entry_lit = [&](const faceinfo_t& e) { return !e.has_shader || !textures_on || e.lightmap[stage_of(e)]; };

    auto culling = [&](const faceinfo_t& e) {
        if (e.cull_off) {
            gfx.CullFace(2);
            cull_changed = true;
        } else {
            gfx.CullFace(3);
        }
    };
    auto start_portal = [&](const faceinfo_t& e) {
        if (!e.portal) return;
        light.portal(255);
        portal_bound = portal_texture;
    };
    auto draw = [&](faceinfo_t& e, bspface_t* f, const draw_batch_t& batch) {
        const int s = stage_of(e);
        const bool fogged = f->effect >= 0 && (unsigned)f->effect < num_effects && fog_on;
        if (fogged) {
            if (e.fog_distance == 0) {
                for (surface_t* sh : shaders) {
                    if (!sh || strcmp(sh->name, effects[f->effect].name) != 0) continue;
                    e.fog_color = sh->fog_color;
                    e.fog_distance = sh->fog_distance;
                    break;
                }
            }
            light.set_fog(1.0f, 200.0f, 1500.0f, e.fog_color);
        }
        batch_draws++;
        if (batch.num_indices > 0) {
            render_batch(f, gfx, s, e.lightmap[s], e.has_shader, batch);
        } else {
            render_face_of_type(f, gfx, s, e.lightmap[s], e.has_shader, patches_on);
        }
        if (e.portal) {
            light.portal(0);
            portal_bound = 0;
        }
        if (fogged) light.set_fog(0.0f, 200.0f, 1500.0f, e.fog_color);
    };
    // What the entry switched on for its stage goes off again.
    auto reset_stage = [&](const faceinfo_t& e) {
        const int s = stage_of(e);
        light.tcmod_rotate(0.0f, s);
        vec2 zero(0.0f, 0.0f), one(1.0f, 1.0f);
        light.tcmod_scroll(zero, s);
        light.tcmod_scale(one, s);
        light.rgbgen_scale(s, 1.0f);
        if (e.lightmap[s]) light.set_lightmap_stage(0);
        if (e.environment) light.envmap(s, 0);
        if (e.turb) light.turb(s, 0);
    };

    for (const draw_batch_t& batch : opaque_batches) {
        faceinfo_t& e = opaque_list[opaque_order[batch.first]];
        if (e.sky) continue;
        bspface_t* f = &faces[e.face];
        const int s = stage_of(e);
        const bool shaded = e.has_shader && textures_on;
        if (shaded) {
            light.alphatest(s, e.alpha_func);
            culling(e);
            set_tcmod(light, e, tick, t);
            if (e.environment) light.envmap(s, 255);
            if (e.turb) light.turb(s, 255);
            light.set_alpha(e.alpha ? 1.0f : -1.0f);
            start_portal(e);
            if (e.lightmap[s]) light.set_lightmap_stage(lightmap_stage_mode(*f));
        } else if (cull_changed) {
            gfx.CullFace(3);
        }
        lighting(entry_lit(e));
        draw(e, f, batch);
        if (shaded) {
            for (int i = 0; i < MAX_DRAWN_STAGE; i++) light.alphatest(i, 0);
            reset_stage(e);
        }
    }

    if (!blend_list.empty() && textures_on) {
        if (blends_on) {
            gfx.DepthFunc(GL_LEQUAL);
            gfx.Blend(true);
        }
        // Other drawing changes the blend function between frames: the first entry sets it anew.
        last_blend = blend_t{};
        for (const draw_batch_t& batch : blend_batches) {
            faceinfo_t& e = blend_list[blend_order[batch.first]];
            if (e.sky) continue;
            bspface_t* f = &faces[e.face];
            const int s = stage_of(e);
            const bool shaded = e.has_shader && textures_on;
            if (shaded) {
                set_tcmod(light, e, tick, t);
                if (e.lightmap[s])
                    light.set_lightmap_stage(lightmap_stage_mode(*f));
                else if (e.environment)
                    light.envmap(s, 255);
                else if (e.turb)
                    light.turb(s, 255);
                light.set_alpha(e.alpha ? 1.0f : -1.0f);
                culling(e);
                start_portal(e);
            } else if (cull_changed) {
                gfx.CullFace(3);
            }
            if (e.blend.enabled) set_blend_mode(gfx, e.blend);
            lighting(entry_lit(e));
            draw(e, f, batch);
            if (shaded) reset_stage(e);
        }
    }
    if (blends_on) {
        gfx.DepthFunc(GL_LESS);
        gfx.Blend(false);
    }

    // The brush models are lit as the world's faces are.
    lighting(true);
    render_resting_models(gfx);

    gfx.SelectTexture(0, 0);
    gfx.SelectTexture(8, 0);
    gfx.CullFace(3);
    // The sky shows its texels unlit.
    lighting(false);
    render_sky(gfx, light, tick, shaders);
    lighting(true);
    light.set_overbright(1.0f);
}

void Bsp::render_brush_entity(unsigned model, Graphics& gfx) {
    if (!loaded || model >= num_models) {
        debugf("Invalid model index\n");
        return;
    }
    bound_buffers = BOUND_NONE;
    const bspmodel_t& m = models[model];
    for (int k = 0; k < m.num_faces; k++) {
        const unsigned fi = (unsigned)(m.face + k);
        if (fi >= num_faces) break;
        bspface_t* f = &faces[fi];
        render_face_of_type(f, gfx, 0, false, false, true);
    }
}

// The sky sphere with the sky face's texture, or one layer a stage of its shader, each laid over
// the ones before by its own blend function (a cloud layer that filters darkens, one that adds
// brightens; they are not summed into one texel). A scrolling layer shows the offset at this time.
void Bsp::render_sky(Graphics& gfx, mLight2& light, int tick, std::vector<surface_t*> shaders) {
    if (!loaded || sky_face < 0 || (unsigned)sky_face >= num_faces || !sky_on) return;
    if (sky_vbo < 0 || sky_ibo < 0) return;
    bound_buffers = BOUND_NONE;
    gfx.SelectVertexBuffer(sky_vbo);
    gfx.SelectIndexBuffer(sky_ibo);
    texture_t& r = texture_info[faces[sky_face].texture];
    surface_t* s = nullptr;
    if (textures_on && r.shader_index >= 0 && (size_t)r.shader_index < shaders.size()) s = shaders[r.shader_index];
    if (!s) {
        if (textures_on) gfx.SelectTexture(0, r.stage_tex[0]);
        gfx.DrawArrayTri(0, 0, sky_num_indices, (int)sky_num_verts);
        if (textures_on) gfx.DeselectTexture(0);
        return;
    }

    const int stages = (int)std::min(s->num_stage, (unsigned)MAX_DRAWN_STAGE);
    const float t = (float)tick / 125.0f;
    vec2 zero(0.0f, 0.0f), one(1.0f, 1.0f);
    for (int unit = 0; unit < 4; unit++) gfx.DeselectTexture(unit);
    // Later layers lie at the depth of the first.
    gfx.DepthFunc(GL_LEQUAL);
    last_blend = blend_t{};
    for (int l = 0; l < stages; l++) {
        stage_t& st = s->stage[l];
        const blend_t blend = stage_blend(st);
        const bool blended = blend.enabled && l > 0;
        gfx.Blend(blended);
        if (blended) set_blend_mode(gfx, blend);
        // A blended layer's own alpha weighs it; the first layer is opaque.
        light.set_alpha(blended ? 1.0f : -1.0f);
        if (st.tcmod_rotate) light.tcmod_rotate(st.rotate_speed * t, l);
        if (st.tcmod_scroll) {
            vec2 offset(fract(st.scroll.x * t), fract(st.scroll.y * t));
            light.tcmod_scroll(offset, l);
        }
        if (st.tcmod_scale) light.tcmod_scale(st.scale, l);
        gfx.SelectTexture(l, r.stage_tex[l]);
        gfx.DrawArrayTri(0, 0, sky_num_indices, (int)sky_num_verts);
        gfx.DeselectTexture(l);
        light.tcmod_scroll(zero, l);
        light.tcmod_scale(one, l);
        light.tcmod_rotate(0.0f, l);
    }
    gfx.Blend(false);
    gfx.DepthFunc(GL_LESS);
    light.set_alpha(-1.0f);
}

void Bsp::CreateShadowVolumes(Graphics&, vec3& light_position, int, vertex_t* out_vertices,
                              unsigned int* out_indices, int& out_count, int capacity) {
    out_count = 0;
    if (!loaded || !render_vertices || !out_vertices || !out_indices) return;
    const int light_cluster = leafs[find_leaf(light_position)].cluster;
    // A face listed by several leaves is written once: a second copy would toggle its edges
    // away again in the volume's silhouette.
    std::vector<unsigned char> written(num_faces, 0);
    for (unsigned l = 0; l < num_leafs; l++) {
        const leaf_t& leaf = leafs[l];
        if (leaf.num_leaf_faces <= 0) continue;
        if (!(light_cluster < 0 || vis_count == 0 || cluster_visible(leaf.cluster, light_cluster))) continue;
        for (int k = 0; k < leaf.num_leaf_faces; k++) {
            const int face = leaf_faces[leaf.leaf_face + k];
            const bspface_t& f = faces[face];
            if (f.num_mesh_indices <= 0 || written[face]) continue;
            written[face] = 1;
            if (out_count + f.num_mesh_indices > capacity) {
                debugf("Shadow volume of the map stops at %d vertices\n", capacity);
                return;
            }
            // Mesh indices count from the face's first vertex; the output is one vertex an index.
            for (int m = 0; m < f.num_mesh_indices; m++) {
                out_vertices[out_count] = render_vertices[f.vertex + mesh_indices[f.mesh_index + m]];
                out_indices[out_count] = (unsigned)out_count;
                out_count++;
            }
        }
    }
}
