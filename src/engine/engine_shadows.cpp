// The shadow passes: the cube shadow maps of the map lights and the lit scene pass that reads
// them, and the stencil shadow volumes (built by the step, drawn by the frame).
#include <algorithm>

#include "engine/common.h"
#include "engine/engine.h"
#include "physics/geometry.h"
#include "physics/rigidbody.h"
#include "render/light.h"

namespace {

// Takes a clip-space point to shadow-map coordinates: half scale, moved by a half on x, y and z.
const matrix4 shadow_bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1);

// The six cube-face views at p, in face order.
void cube_face_views(const vec3& p, matrix4 (&views)[6]) {
    matrix4::mat_right(views[0], p);
    matrix4::mat_left(views[1], p);
    matrix4::mat_top(views[2], p);
    matrix4::mat_bottom(views[3], p);
    matrix4::mat_forward(views[4], p);
    matrix4::mat_backward(views[5], p);
}

// The map switches a depth-only pass turns off, and puts back as the user had them.
struct MapSwitches {
    bool textures, stages, blends, sky;
    explicit MapSwitches(const Bsp& b) : textures(b.textures_on), stages(b.stages_on), blends(b.blends_on), sky(b.sky_on) {}
    void restore(Bsp& b) const {
        b.textures_on = textures;
        b.stages_on = stages;
        b.blends_on = blends;
        b.sky_on = sky;
    }
};

}  // namespace

// A light about to draw a face gets its targets here, not when shadow maps are switched on: a
// map has hundreds of lights and six 1024-square targets each would not fit. Only so many lights
// hold targets at once; a new one takes over those of the light drawn longest ago.
void Engine::ensure_shadow_targets(Light& light) {
    if (light.has_targets()) return;
    Light* oldest = nullptr;
    int holders = 0;
    for (size_t i = (size_t)max_dynamic; i < entity_list.size(); i++) {
        Light* other = entity_list[i] ? entity_list[i]->light : nullptr;
        if (!other || other == &light || !other->has_targets()) continue;
        holders++;
        if (!oldest || other->drawn_frame < oldest->drawn_frame) oldest = other;
    }
    if (holders >= max_shadow_lights && oldest) oldest->destroy_targets(renderer.graphics);
    light.generate_cubemaps(renderer.graphics);
}

void Engine::render_shadowmaps(bool all_lights) {
    Graphics& g = renderer.graphics;
    mLight2& lighting = renderer.lighting;
    lighting.Select();
    const MapSwitches saved(bsp);
    bsp.last_leaf = -1;
    // Depth only: stages, blends and the sky off, colour writes off. Textures stay on: without
    // them the map's stage-less drawing lists its faces of images without alpha as blended
    // entries, which it draws only with textures, and most walls would cast nothing.
    bsp.textures_on = true;
    bsp.stages_on = bsp.blends_on = bsp.sky_on = false;
    g.Color(false);
    shadow_faces_drawn = 0;

    int counted = 0;
    vec3 eye = camera.pos, eye_box = camera.pos + camera.forward + camera.up;
    for (size_t i = (size_t)max_dynamic; i < entity_list.size(); i++) {
        Entity* e = entity_list[i];
        if (!e || !e->light) continue;
        // The first map entity casts no shadow-map shadow unless every light is drawn.
        if ((int)i == max_dynamic && !all_lights) continue;
        Light& light = *e->light;
        light.face_mask = 0;
        if (counted >= shadow_face_budget && !all_lights) break;
        // A light made without shadow maps has no targets to draw into.
        if (light.type == Light::no_shadow_maps) continue;
        matrix4 views[6];
        cube_face_views(e->position, views);
        for (int f = 0; f < 6; f++) {
            matrix4 vp = views[f] * light.cube_projection;
            if (!aabb_visible(eye, eye_box, vp)) continue;
            int light_leaf = 0, eye_leaf = 0;
            if (!all_lights && !bsp.vis_test(e->position, camera.pos, light_leaf, eye_leaf)) continue;
            if (++counted > shadow_face_budget && !all_lights) break;
            ensure_shadow_targets(light);
            light.face_mask |= 1 << f;
            light.drawn_frame = (int)g.frames;
            g.bindFramebuffer((int)light.fbo[f], 1);
            // The viewport is the light's own target, whatever its scale.
            g.resize(light.target_side(), light.target_side());
            g.clear();
            vec3 origin(0.0f, 0.0f, 0.0f);
            lighting.Params(vp, lights, 0, origin, tick);
            light.face_matrix[f] = vp * shadow_bias;
            bsp.render(e->position, g, surface_list, lighting, tick);
            render_entities(views[f], light.cube_projection, false, false, false);
            render_players(views[f], light.cube_projection, false, true);
            g.bindFramebuffer(0, 1);
            shadow_faces_drawn++;
        }
    }
    bsp.last_leaf = -1;
    saved.restore(bsp);
    g.Color(true);
    g.resize(width, height);
}

void Engine::render_scene_using_shadowmap(bool lit) {
    Graphics& g = renderer.graphics;
    mLight2& lighting = renderer.lighting;
    const int local = find_type(ENT_LOCAL_PLAYER, 0);
    if (local >= 0 && entity_list[local]->rigid) entity_list[local]->rigid->frame2ent(&camera);
    matrix4 view;
    camera.set(view);
    lighting.Select();

    // At most six faces are bound, on units 10 to 15. Each darkens only its own light, so only
    // the lights the pass lights with (the active list, in upload order) bind theirs.
    struct bound_map_t {
        matrix4* matrix;
        int light;
    } maps[max_bound_shadow_maps];
    int bound = 0;
    for (size_t i = (size_t)max_dynamic + 1; i < entity_list.size() && bound < max_bound_shadow_maps; i++) {
        Entity* e = entity_list[i];
        // In the visible set: a light without a model has only the visibility bit to say so.
        if (!e || !e->light || !(e->flags & (ENT_IN_PVS | ENT_VISIBLE))) continue;
        Light& light = *e->light;
        const auto listed = std::find(lights.begin(), lights.end(), &light);
        const int uploaded = (int)(listed - lights.begin());
        if (listed == lights.end() || uploaded >= mLight2::max_uploaded_lights) continue;
        for (int f = 0; f < 6 && bound < max_bound_shadow_maps; f++) {
            if (!(light.face_mask & (1 << f))) continue;
            maps[bound] = {&light.face_matrix[f], uploaded};
            g.SelectTexture(10 + bound, (int)light.depth_tex[f]);
            bound++;
        }
    }
    shadow_maps_bound = bound;
    // The program reads no more maps than are bound now (later units may hold another frame's
    // maps), and never on entities: their positions reach it in the model's own frame, which
    // the world-space face matrices do not fit.
    const int limit = lighting.num_shadowmap;
    lighting.num_shadowmap = 0;
    render_entities(view, projection, lit, false, true);
    render_players(view, projection, lit, show_local_player);

    lighting.Select();
    lighting.set_num_shadowmap(std::min(bound, limit));
    for (int k = 0; k < bound; k++) {
        lighting.set_shadow_matrix(k, *maps[k].matrix);
        lighting.set_shadow_light(k, maps[k].light);
    }
    matrix4 mvp = view * projection;
    vec3 origin(0.0f, 0.0f, 0.0f);
    lighting.Params(mvp, lights, lit ? lights.size() : 0, origin, tick);
    if (r_map) bsp.render(camera.pos, g, surface_list, lighting, tick);
    lighting.num_shadowmap = 0;

    g.Blend(true);
    g.BlendFunc(BLEND_ALPHA);
    render_particles(view);
    render_trails(view);
    render_entities(view, projection, lit, true, true);
    render_weapon(view, lit, local);
    for (int k = 0; k < bound; k++) g.SelectTexture(10 + k, 0);
    lighting.num_shadowmap = limit;
}

// ---- stencil shadow volumes

void Engine::build_shadow_volumes() {
    Graphics& g = renderer.graphics;
    for (size_t i = (size_t)max_dynamic; i < entity_list.size(); i++) {
        Entity* e = entity_list[i];
        // Only the lights that light the view cast: every light of a map rebuilt every tick would
        // be most of the step, and drawn every frame most of the frame.
        if (!e || !e->light || !e->light->active) continue;
        Light& light = *e->light;
        if (rebuild_shadow_volumes || !light.map_volume_built) light.generate_map_volumes(g, bsp, 0);
        if (r_entities) light.generate_ent_volumes(g, entity_list);
    }
    rebuild_shadow_volumes = false;
}

void Engine::render_shadow_volumes() {
    Graphics& g = renderer.graphics;
    matrix4 view;
    camera.set(view);
    matrix4 vp = view * projection;
    renderer.global.Select();
    renderer.global.Params(vp, 0);
    for (size_t i = (size_t)max_dynamic; i < entity_list.size(); i++) {
        Entity* e = entity_list[i];
        if (e && e->light && e->light->active) e->light->render_map_shadowvol(g);
    }
    if (!r_entities) return;
    for (size_t i = (size_t)max_dynamic; i < entity_list.size(); i++) {
        Entity* e = entity_list[i];
        if (!e || !e->light || !e->light->active) continue;
        if (input.scores) selected_light = (int)i;
        Light& light = *e->light;
        for (int m = 0; m < light.num_volumes && m < Light::max_ent_volumes; m++) {
            matrix4 mvp = light.volume[m].placement * vp;
            renderer.global.Params(mvp, 0);
            light.render_shadow_volume(g, m);
        }
    }
}

// Counts the volumes into the stencil (front faces up, back faces down, wrapping) against the
// depth the scene's first pass left, then sets the test that lets the lit pass draw only where
// no volume was counted. The depth is cleared for the lit pass: the map's own stages change the
// depth function as they draw, so the lit pass could not rely on drawing at equal depth.
void Engine::stencil_shadow_pass() {
    Graphics& g = renderer.graphics;
    g.Depth(false);
    g.Color(false);
    g.CullFace(2);
    g.Stencil(true);
    g.TwoSidedStencilOp(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    g.TwoSidedStencilOp(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
    g.StencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    render_shadow_volumes();
    g.Depth(true);
    g.Color(true);
    g.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    g.StencilFunc(GL_EQUAL, 0, 0xFFFFFFFFu);
    g.CullFace(3);
    g.cleardepth();
}

// The scene with stencil shadows: the dark pass, the volumes, the lit pass outside them; holding
// the scores key shows the volumes over it.
void Engine::render_scene_with_stencil(bool shadow_maps) {
    Graphics& g = renderer.graphics;
    render_scene(false);
    stencil_shadow_pass();
    if (shadow_maps)
        render_scene_using_shadowmap(true);
    else
        render_scene(true);
    if (input.scores) render_shadow_volumes();
    g.DepthFunc(GL_LESS);
    g.Stencil(false);
}
