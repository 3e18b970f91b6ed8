// Drawing one frame: the scene into the off-screen target (or straight into the window), the
// passes inside it, the HUD, menu and console, and the picture on the window.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/bitmap.h"
#include "engine/common.h"
#include "engine/engine.h"
#include "render/model.h"
#include "physics/rigidbody.h"
#include "game/trigger.h"

namespace {

matrix4 translation(const vec3& t) { return matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1); }

// The full-target quad, with whatever program and textures are selected.
void draw_quad(Engine& e) {
    e.graphics.SelectVertexBuffer(e.quad_vbo);
    e.graphics.SelectIndexBuffer(e.quad_ibo);
    e.graphics.DrawArrayTri(0, 0, 6, 4);
}

// The HUD (or chat line), menu, value entry and console over the scene; leaves depth on, blending off.
void draw_overlays(Engine& e, double ms) {
    if (e.menu.chat_mode)
        e.menu.render_chatmode();
    else if (e.game)
        e.game->render_hud(ms);
    if (e.menu.show_menu) e.menu.render(e.global, true);
    if (e.menu.string_mode) e.menu.render_stringmode();
    if (e.menu.show_console) e.menu.render_console(e.global);
    e.graphics.Depth(true);
    e.graphics.Blend(false);
}

}  // namespace

void Engine::present() {
    frame_drawcalls = graphics.drawcalls;
    frame_triangles = graphics.triangles;
    graphics.swap();
}

void Engine::render(double ms) {
    if (!bsp.loaded) return;
    if (netcode.server)
        netcode.server_recv();
    else if (netcode.client)
        netcode.client_recv();

    if (render_mode == 1) {
        render_to_framebuffer(ms);
        const unsigned picture = scene_color();
        graphics.bindFramebuffer(0, 1);
        graphics.clear();
        graphics.resize(width, height);
        render_texture((int)picture);
        graphics.Depth(true);
        graphics.Blend(false);
        present();
        return;
    }

    // Forward: straight into the window.
    graphics.clear();
    render_scene(true);
    graphics.Depth(true);
    graphics.Blend(false);
    graphics.cleardepth();
    draw_overlays(*this, ms);
    present();
}

void Engine::render_to_framebuffer(double ms) {
    graphics.bindFramebuffer((int)fb_main, 2);
    graphics.resize(target_width, target_height);
    graphics.clear();
    render_scene(true);
    if (r_bloom) {
        render_bloom(bloom_debug);
        graphics.cleardepth();
    }
    draw_overlays(*this, ms);
    graphics.bindFramebuffer(0, 1);
    graphics.resize(width, height);
}

void Engine::render_scene(bool lit) {
    const int local = find_type(ENT_LOCAL_PLAYER, 0);
    if (local >= 0 && entity_list[local]->rigid) entity_list[local]->rigid->frame2ent(&camera);
    matrix4 view;
    camera.set(view);
    render_entities(view, projection, lit, false, true);

    // The unlit (depth and ambient) pass is darker.
    const float brightness = lighting.brightness;
    if (!lit) lighting.set_brightness(-0.25f);
    lighting.Select();
    matrix4 mvp = view * projection;
    vec3 origin(0.0f, 0.0f, 0.0f);
    lighting.Params(mvp, lights, lit ? lights.size() : 0, origin, tick);
    if (r_map) bsp.render(camera.pos, graphics, surface_list, lighting, tick);
    if (!lit) lighting.set_brightness(brightness);

    graphics.Blend(true);
    graphics.BlendFunc(BLEND_ALPHA);
    render_entities(view, projection, lit, true, true);
}

void Engine::render_entities(matrix4& view, matrix4& proj, bool lit, bool second, bool cull) {
    if (!r_entities) return;
    for (int unit = 1; unit < 4; unit++) graphics.SelectTexture(unit, 0);
    graphics.Blend(false);
    lighting.Select();
    lighting.set_lightmap(0.5f);
    for (size_t i = 0; i < entity_list.size(); i++) {
        Entity* e = entity_list[i];
        if (!e || !e->model) continue;
        Model* m = e->model;
        if (((m->flags & MODEL_ADDITIVE) != 0) != second) continue;
        const int type = e->ent_type;
        if (type == ENT_FUNC_BOBBING || type == ENT_FUNC_DOOR || type == ENT_PATH_CORNER || type == ENT_FUNC_TERRAIN ||
            (type == ENT_WEAPON_LIGHTNING && r_planet))
            e->flags |= ENT_VISIBLE | ENT_IN_PVS;
        if (cull) {
            if (!(e->flags & ENT_VISIBLE) || (e->flags & ENT_LOGIC)) continue;
        } else {
            if (!(e->flags & ENT_IN_PVS) || (e->flags & ENT_LOGIC)) continue;
            if (e->trigger && e->trigger->hidden) continue;
        }
        if (m->flags & (MODEL_SPIRAL | MODEL_LIGHTNING)) continue;
        // Players are drawn with their own model.
        if ((int)i < max_player && e->player) continue;

        float model_matrix[16];
        drawn_matrix(*e, model_matrix);
        matrix4 mm;
        mm = model_matrix;
        matrix4 mvp = mm * view * proj;
        lighting.Params(mvp, lights, lit ? lights.size() : 0, e->position, tick);
        if (m->flags & MODEL_NO_CULL) graphics.CullFace(2);
        m->render(graphics);
        if (m->flags & MODEL_NO_CULL) graphics.CullFace(3);

        // A brush model its mover has displaced: its faces are in map coordinates, so they move
        // by the offset the map's collision uses too.
        const int brush = e->brush_model;
        if (brush >= 1 && (unsigned)brush < bsp.num_models && brush < Bsp::max_models && bsp.textures_on &&
            tick >= 63 && r_map) {
            matrix4 moved = translation(bsp.model_offset[brush]) * view * proj;
            lighting.set_matrix(moved);
            // Its baked light is the map's, brightened as the map's own faces are.
            lighting.set_overbright(bsp.overbright);
            bsp.render_brush_entity((unsigned)brush, graphics);
            lighting.set_overbright(1.0f);
        }
    }
    lighting.set_lightmap(1.0f);
}

void Engine::render_texture(int texture) {
    graphics.SelectTexture(0, texture);
    global.Select();
    global.Params(ortho, 0);
    draw_quad(*this);
}

// ---- the bloom pass

void Engine::draw_post_target(int t, unsigned input0, unsigned input1, int effect, int dir) {
    graphics.bindFramebuffer((int)fb_post[t], 1);
    graphics.resize(target_width, target_height);
    graphics.fbAttachTexture((int)fb_post_color[t]);
    graphics.fbAttachDepth((int)fb_post_depth[t]);
    graphics.clear();
    graphics.SelectTexture(0, (int)input0);
    graphics.SelectTexture(1, (int)input1);
    post.Select();
    post.Params(effect, tick);
    post.BloomParams(dir, bloom_amount, bloom_strength, bloom_threshold, target_width, target_height);
    draw_quad(*this);
    graphics.bindFramebuffer(0, 1);
}

// The composite draws into the scene target, so the scene is read from its copy.
void Engine::render_bloom(bool debug) {
    resolve_scene();
    draw_post_target(0, fb_resolve_color, fb_resolve_depth, 5, 0);
    draw_post_target(1, fb_post_color[0], 0, 3, 0);
    draw_post_target(2, fb_post_color[1], 0, 3, 1);
    graphics.bindFramebuffer((int)fb_main, 2);
    graphics.resize(target_width, target_height);
    const unsigned effect = debug ? fb_post_color[0] : fb_post_color[2];
    graphics.SelectTexture(0, (int)(debug ? fb_post_color[0] : fb_resolve_color));
    graphics.SelectTexture(1, (int)effect);
    graphics.SelectTexture(2, (int)effect);
    post.Select();
    post.Params(4, tick);
    draw_quad(*this);
    for (int unit = 0; unit < 3; unit++) graphics.SelectTexture(unit, 0);
}

// ---- render targets

void Engine::resolve_scene() {
    if (fb_resolve == 0 || resolve_width != target_width || resolve_height != target_height) {
        if (fb_resolve) graphics.DeleteFrameBuffer((int)fb_resolve, (int)fb_resolve_color, (int)fb_resolve_depth);
        fb_resolve = fb_resolve_color = fb_resolve_depth = 0;
        unsigned unused = 0;
        graphics.CreateFramebuffer(target_width, target_height, fb_resolve, fb_resolve_color, fb_resolve_depth,
                                   unused, 0, false);
        resolve_width = target_width;
        resolve_height = target_height;
    }
    graphics.BlitFramebuffer((int)fb_main, (int)fb_resolve, target_width, target_height, true);
}

unsigned Engine::scene_color() {
    if (multisample <= 0) return fb_main_color;
    resolve_scene();
    return fb_resolve_color;
}

void Engine::delete_render_targets() {
    graphics.DeleteFrameBuffer((int)fb_main, (int)fb_main_color, (int)fb_main_depth);
    fb_main = fb_main_color = fb_main_depth = fb_main_color2 = 0;
    for (int i = 0; i < 4; i++) {
        graphics.DeleteFrameBuffer((int)fb_post[i], (int)fb_post_color[i], (int)fb_post_depth[i]);
        fb_post[i] = fb_post_color[i] = fb_post_depth[i] = 0;
    }
    if (fb_resolve) graphics.DeleteFrameBuffer((int)fb_resolve, (int)fb_resolve_color, (int)fb_resolve_depth);
    fb_resolve = fb_resolve_color = fb_resolve_depth = 0;
    resolve_width = resolve_height = 0;
}

// The one place the scene and post targets are made, at the target size; whatever targets there
// were go first. Nothing before start-up: there is no renderer yet.
void Engine::create_render_targets() {
    if (!started) return;
    delete_render_targets();
    graphics.CreateFramebuffer(target_width, target_height, fb_main, fb_main_color, fb_main_depth, fb_main_color2,
                               multisample, true);
    for (int i = 0; i < 4; i++) {
        unsigned unused = 0;
        graphics.CreateFramebuffer(target_width, target_height, fb_post[i], fb_post_color[i], fb_post_depth[i],
                                   unused, 0, false);
    }
    graphics.bindFramebuffer(0, 1);
}

// ---- projection and window size

void Engine::resize(int w, int h) {
    width = w;
    height = h;
    // Before start-up there is no renderer: the size waits for init, which draws at it.
    if (!started) return;
    graphics.resize(w, h);
    post.resize(w, h);
    snprintf(menu.d_resolution, sizeof(menu.d_resolution), "%dx%d", w, h);
    const float aspect = (float)w / (float)(h > 1 ? h : 1);
    projection.perspective(fov, aspect, znear, zfar, infinite_far);
    target_width = (int)((float)w * res_scale);
    target_height = (int)((float)h * res_scale);
    if (target_width < 1) target_width = 1;
    if (target_height < 1) target_height = 1;
    create_render_targets();
}

void Engine::zoom(float factor) {
    const float aspect = (float)width / (float)(height > 1 ? height : 1);
    projection.perspective(fov / factor, aspect, znear, zfar, infinite_far);
}

// ---- screenshots and release

void Engine::screenshot(unsigned& average, bool quiet) {
    average = 0;
    const int w = target_width, h = target_height;
    if (w <= 0 || h <= 0) return;
    int source = (int)fb_main;
    if (multisample > 0) {
        resolve_scene();
        source = (int)fb_resolve;
    }
    std::vector<unsigned char> rgba((size_t)w * (size_t)h * 4);
    // A renderer that draws nothing (the server build's) has no frame to read: nothing to write.
    if (!graphics.ReadPixels(source, w, h, rgba.data())) return;
    // Blue, green, red, zero; the rows stay bottom-up as the bitmap wants them.
    std::vector<int> pixels((size_t)w * (size_t)h);
    double sum = 0.0;
    for (size_t i = 0; i < pixels.size(); i++) {
        const unsigned char* p = &rgba[i * 4];
        unsigned char bgra[4] = {p[2], p[1], p[0], 0};
        memcpy(&pixels[i], bgra, 4);
        sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    }
    average = (unsigned)(sum / (double)pixels.size() + 0.5);
    if (quiet) return;
    char name[64];
    if (write_screenshot("Screenshot", w, h, pixels.data(), name, (int)sizeof(name))) debugf("%s\n", name);
}

void Engine::destroy_buffers() {
    player_model.destroy();
    second_model.destroy();
    delete_render_targets();
    bindings.destroy();
    sound.release_waves();
}
