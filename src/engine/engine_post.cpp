// The passes around the scene target: the dynamic resolution, the full-screen passes inside the
// scene target (ambient occlusion, sky rays, the underwater wave; the bloom is beside the frame in
// engine_render.cpp) and the post effects on the window picture.
//
// No pass reads a texture of the target it draws into: a pass that replaces the scene draws into
// the full-size work target and is copied back, and one that adds to it draws only its effect
// image over the scene with blending.
#include <cmath>

#include "engine/engine.h"
#include "engine/render_passes.h"
#include "game/portal_camera.h"
#include "physics/rigidbody.h"

float dynamic_resolution_scale(float scale, double ms) {
    if (!(ms > 0.0) || !std::isfinite(ms)) return scale;
    const double fps = 1000.0 / ms;
    if (fps < DYNAMIC_RES_SLOW_FPS && scale > DYNAMIC_RES_MIN) return scale * 0.75f;
    if (fps > DYNAMIC_RES_FAST_FPS && scale < DYNAMIC_RES_MAX) return scale * 1.25f;
    return scale;
}

int dynamic_resolution_side(float scale) {
    const int side = (int)(scale * 1024.0f);
    return side > 0 ? side : 1;
}

namespace {

void draw_quad(Engine& e) {
    e.renderer.graphics.SelectVertexBuffer(e.quad_vbo);
    e.renderer.graphics.SelectIndexBuffer(e.quad_ibo);
    e.renderer.graphics.DrawArrayTri(0, 0, 6, 4);
}

void clear_units(Graphics& g) {
    for (int unit = 0; unit < 3; unit++) g.SelectTexture(unit, 0);
}

// The scene target's colour and depth as plain textures: the resolved copy when it is
// multisampled (with its second colour too when asked).
struct scene_textures_t {
    unsigned color, depth, color2;
};
scene_textures_t readable_scene(Renderer& r, bool second_color) {
    if (r.multisample <= 0) return {r.fb_main_color, r.fb_main_depth, r.fb_main_color2};
    r.resolve_scene(second_color);
    return {r.fb_resolve_color, r.fb_resolve_depth, r.fb_resolve_color2};
}

// Binds the full-size work target for a pass over the whole scene: colour and depth attached,
// cleared, the viewport at the target size.
void bind_work_target(Renderer& r) {
    r.make_work_target();
    r.graphics.bindFramebuffer((int)r.fb_work, 1);
    r.graphics.resize(r.target_width, r.target_height);
    r.graphics.fbAttachTexture((int)r.fb_work_color);
    r.graphics.fbAttachDepth((int)r.fb_work_depth);
    r.graphics.clear();
}

// The work target's picture copied over the scene target's first colour.
void copy_work_to_scene(Engine& e) {
    Renderer& r = e.renderer;
    r.graphics.bindFramebuffer((int)r.fb_main, 1);
    r.graphics.resize(r.target_width, r.target_height);
    r.graphics.Blend(false);
    e.render_texture((int)r.fb_work_color);
    clear_units(r.graphics);
}

}  // namespace

// ---- dynamic resolution

// The frame runs it only while a map is loaded.
void Engine::set_dynamic_resolution(double ms) {
    const float next = dynamic_resolution_scale(res_scale, ms);
    if (next == res_scale) return;
    res_scale = next;
    resize_scaled_targets();
}

// Everything the passes draw into at the scene's scale goes to the new size in one step: the scene
// target with the post chain, the work target and the resolve copy (dropped here and made again at
// the new size by the next pass that needs them), and the
// portal views, which the map shows beside the scene's own pixels. The shadow maps keep their
// lights' size: they are not pictures of the screen.
void Engine::resize_scaled_targets() {
    renderer.target_width = renderer.target_height = dynamic_resolution_side(res_scale);
    create_render_targets();
    const int side = portal_target_size(res_scale);
    if (side <= 0) return;
    bool remade = false;
    for (size_t i = (size_t)max_dynamic; i < entity_list.size(); i++) {
        Entity* e = entity_list[i];
        if (!e || !e->portal_camera || e->portal_camera->size == side) continue;
        e->portal_camera->make_target(side);
        remade = true;
    }
    // The map's portal faces show the remade colour texture.
    if (remade) settle_portal_cameras(entity_list, (size_t)max_dynamic, bsp);
}

// ---- the passes inside the scene target

void Engine::render_screen_passes() {
    Graphics& g = renderer.graphics;
    // The passes read the scene's depth (the sky is where it is farthest): it is cleared for the
    // overlays only once they are all done, and the full-screen quads are drawn without the test.
    g.DepthTest(false);
    g.Depth(false);
    if (r_ssao) render_ssao(false);
    if (r_skyray) render_skyray(bloom_debug);
    if (r_bloom) render_bloom(bloom_debug);
    const int local = find_type(ENT_LOCAL_PLAYER, 0);
    if (local >= 0 && entity_list[local]->rigid) {
        RigidBody& body = *entity_list[local]->rigid;
        if (body.flag(BODY_IN_WATER) && body.water_depth < NO_WATER_DEPTH)
            render_wave(false);
        else
            body.set_flag(BODY_IN_WATER, false);
    }
    g.bindFramebuffer((int)renderer.fb_main, 2);
    g.resize(renderer.target_width, renderer.target_height);
    g.DepthTest(true);
    g.Depth(true);
    g.cleardepth();
}

// The occlusion of the scene's colour from its second target (normal and view depth) into the work
// target, then copied back, so the passes after it and the picture shown build on it.
void Engine::render_ssao(bool) {
    Renderer& r = renderer;
    if (!screen_space.usable()) return;
    const scene_textures_t scene = readable_scene(r, true);
    bind_work_target(r);
    screen_space.Select();
    screen_space.Params(ssao_radius, object_level, ssao_level, ssao_randomize, ssao_points, r.target_width,
                        r.target_height);
    r.graphics.SelectTexture(0, (int)scene.color);
    r.graphics.SelectTexture(1, (int)scene.color2);
    draw_quad(*this);
    clear_units(r.graphics);
    copy_work_to_scene(*this);
}

// The bright parts and the sky at half size, the rays blurred out of them at a quarter, and the
// rays added over the scene by blending. The debug view shows the first pass in place of the scene.
void Engine::render_skyray(bool debug) {
    Renderer& r = renderer;
    const scene_textures_t scene = readable_scene(r, false);
    draw_post_pass(0, scene.color, scene.depth, 5, 0, bloom_amount, r.target_width, r.target_height);
    draw_post_pass(1, r.fb_post_color[0], 0, 7, 0, bloom_amount, r.post_width[0], r.post_height[0]);
    composite_over_scene(r.fb_post_color[1], debug, 1);
}

// The scene seen through moving water: drawn rippled and tinted into the work target at full size,
// then copied back over the scene.
void Engine::render_wave(bool) {
    Renderer& r = renderer;
    const scene_textures_t scene = readable_scene(r, false);
    bind_work_target(r);
    r.graphics.SelectTexture(0, (int)scene.color);
    r.graphics.SelectTexture(1, (int)scene.depth);
    r.post.Select();
    r.post.Params(9, tick);
    r.post.BloomParams(0, bloom_amount, bloom_strength, bloom_threshold, r.target_width, r.target_height);
    draw_quad(*this);
    clear_units(r.graphics);
    copy_work_to_scene(*this);
}

// ---- the effects on the window picture

void Engine::render_post_effects() {
    if (postprocess)
        post_process(5, 0);
    else if (blur)
        post_process(5, 1);
    else if (emboss)
        post_process(5, 2);
}

// Each repetition copies the window's picture as it stands (the whole window, at its own size) into
// one of the two work textures, in turn, and draws the effect of that copy over the window: the
// effect is applied count times over, each time to the result of the last.
void Engine::post_process(int count, int effect) {
    Graphics& g = renderer.graphics;
    Post& post = renderer.post;
    g.bindFramebuffer(0, 1);
    g.resize(width, height);
    g.DepthTest(false);
    g.Depth(false);
    g.Blend(false);
    for (int k = 0; k < count; k++) {
        const unsigned copy = post.work_texture[k & 1];
        g.SelectTexture(0, (int)copy);
        g.CopyToTexture((int)copy, width, height);
        post.Select();
        post.Params(effect, tick);
        post.BloomParams(0, 20.0f, bloom_strength, bloom_threshold, width, height);
        draw_quad(*this);
    }
    // The next call begins with the other texture.
    if (count & 1) {
        const unsigned first = post.work_texture[0];
        post.work_texture[0] = post.work_texture[1];
        post.work_texture[1] = first;
    }
    g.SelectTexture(0, 0);
    g.DepthTest(true);
    g.Depth(true);
}
