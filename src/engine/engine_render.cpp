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
    e.renderer.graphics.SelectVertexBuffer(e.quad_vbo);
    e.renderer.graphics.SelectIndexBuffer(e.quad_ibo);
    e.renderer.graphics.DrawArrayTri(0, 0, 6, 4);
}

// The HUD (or chat line), menu, value entry and console over the scene; leaves depth on, blending off.
void draw_overlays(Engine& e, double ms) {
    if (e.menu.chat_mode)
        e.menu.render_chatmode();
    else if (e.game)
        e.game->render_hud(ms);
    if (e.menu.show_menu) e.menu.render(e.renderer.global, true);
    if (e.menu.string_mode) e.menu.render_stringmode();
    if (e.menu.show_console) e.menu.render_console(e.renderer.global);
    e.renderer.graphics.Depth(true);
    e.renderer.graphics.Blend(false);
}

}  // namespace

void Engine::present() {
    frame_drawcalls = renderer.graphics.drawcalls;
    frame_triangles = renderer.graphics.triangles;
    renderer.graphics.swap();
}

void Engine::render(double ms) {
    if (!bsp.loaded) return;
    if (netcode.server)
        netcode.server_recv();
    else if (netcode.client)
        netcode.client_recv();
    if (!bsp.loaded) return;  // the server sent this client away

    // With portals off the views are still drawn once, by the first frame of a map: drawn from
    // inside the load, before the first frame, the pass left the window showing the loading
    // screen on the real device.
    if (r_portal || portal_views_due) {
        render_portalcamera();
        portal_views_due = false;
    }
    if (render_mode == 1) {
        if (r_shadowmaps || r_all_lights) render_shadowmaps(r_all_lights);
        render_to_framebuffer(ms);
        const unsigned picture = renderer.scene_color();
        renderer.graphics.bindFramebuffer(0, 1);
        renderer.graphics.clear();
        renderer.graphics.resize(width, height);
        render_texture((int)picture);
        render_post_effects();
        renderer.graphics.Depth(true);
        renderer.graphics.Blend(false);
        present();
        return;
    }

    // Forward: straight into the window.
    renderer.graphics.clear();
    if (r_stencil)
        render_scene_with_stencil(false);
    else
        render_scene(true);
    renderer.graphics.Depth(true);
    renderer.graphics.Blend(false);
    renderer.graphics.cleardepth();
    draw_overlays(*this, ms);
    present();
}

void Engine::render_to_framebuffer(double ms) {
    if (dynamic_res) set_dynamic_resolution(ms);
    renderer.graphics.bindFramebuffer((int)renderer.fb_main, 2);
    renderer.graphics.resize(renderer.target_width, renderer.target_height);
    renderer.graphics.clear();
    if (r_stencil)
        render_scene_with_stencil(r_shadowmaps);
    else if (r_shadowmaps)
        render_scene_using_shadowmap(true);
    else
        render_scene(true);
    render_screen_passes();
    draw_overlays(*this, ms);
    renderer.graphics.bindFramebuffer(0, 1);
    renderer.graphics.resize(width, height);
}

void Engine::render_scene(bool lit) {
    const int local = find_type(ENT_LOCAL_PLAYER, 0);
    if (local >= 0 && entity_list[local]->rigid) entity_list[local]->rigid->frame2ent(&camera);
    matrix4 view;
    camera.set(view);
    render_entities(view, projection, lit, false, true);
    render_players(view, projection, lit, show_local_player);

    // The unlit (depth and ambient) pass is darker.
    const float brightness = renderer.lighting.brightness;
    if (!lit) renderer.lighting.set_brightness(-0.25f);
    renderer.lighting.Select();
    matrix4 mvp = view * projection;
    vec3 origin(0.0f, 0.0f, 0.0f);
    renderer.lighting.Params(mvp, lights, lit ? lights.size() : 0, origin, tick);
    if (r_map) bsp.render(camera.pos, renderer.graphics, surface_list, renderer.lighting, tick);
    if (r_terrain && terrain.loaded) {
        for (int unit = 1; unit < 4; unit++) renderer.graphics.SelectTexture(unit, 0);
        terrain.render(renderer.graphics);
    }
    if (!lit) renderer.lighting.set_brightness(brightness);

    renderer.graphics.Blend(true);
    renderer.graphics.BlendFunc(BLEND_ALPHA);
    render_particles(view);
    render_trails(view);
    render_entities(view, projection, lit, true, true);
    renderer.lighting.set_lightmap(0.5f);
    render_weapon(view, lit, local);
    renderer.lighting.set_lightmap(1.0f);
}

void Engine::render_entities(matrix4& view, matrix4& proj, bool lit, bool second, bool cull) {
    if (!r_entities) return;
    for (int unit = 1; unit < 4; unit++) renderer.graphics.SelectTexture(unit, 0);
    renderer.graphics.Blend(false);
    renderer.lighting.Select();
    renderer.lighting.set_lightmap(0.5f);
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
        renderer.lighting.Params(mvp, lights, lit ? lights.size() : 0, e->position, tick);
        if (m->flags & MODEL_NO_CULL) renderer.graphics.CullFace(2);
        // With the planet switch a lightning gun stands for the planet, drawn around it.
        if (type == ENT_WEAPON_LIGHTNING && r_planet && planets[0].loaded)
            planets[0].render(renderer.graphics);
        else
            m->render(renderer.graphics);
        if (m->flags & MODEL_NO_CULL) renderer.graphics.CullFace(3);

        // A brush model its mover has displaced: its faces are in map coordinates, so they move
        // by the offset the map's collision uses too.
        const int brush = e->brush_model;
        if (brush >= 1 && (unsigned)brush < bsp.num_models && brush < Bsp::max_models && bsp.textures_on &&
            tick >= 63 && r_map) {
            matrix4 moved = translation(bsp.model_offset[brush]) * view * proj;
            renderer.lighting.set_matrix(moved);
            // Its baked light is the map's, brightened as the map's own faces are.
            renderer.lighting.set_overbright(bsp.overbright);
            bsp.render_brush_entity((unsigned)brush, renderer.graphics);
            renderer.lighting.set_overbright(1.0f);
        }
        if (e->flags & ENT_TRAIL) trail.follow(e->position, e->trail_count);
    }
    renderer.lighting.set_lightmap(1.0f);
}

void Engine::render_texture(int texture) {
    renderer.graphics.SelectTexture(0, texture);
    renderer.global.Select();
    renderer.global.Params(ortho, 0);
    draw_quad(*this);
}

// ---- the bloom pass

// One pass of the chain into post target t at its own size; xres and yres are the size of the
// image the pass reads (the step of its taps).
void Engine::draw_post_pass(int t, unsigned input0, unsigned input1, int effect, int dir, float amount, int xres,
                            int yres) {
    renderer.graphics.bindFramebuffer((int)renderer.fb_post[t], 1);
    renderer.graphics.resize(renderer.post_width[t], renderer.post_height[t]);
    renderer.graphics.fbAttachTexture((int)renderer.fb_post_color[t]);
    renderer.graphics.fbAttachDepth((int)renderer.fb_post_depth[t]);
    renderer.graphics.clear();
    renderer.graphics.SelectTexture(0, (int)input0);
    renderer.graphics.SelectTexture(1, (int)input1);
    renderer.post.Select();
    renderer.post.Params(effect, tick);
    renderer.post.BloomParams(dir, amount, bloom_strength, bloom_threshold, xres, yres);
    draw_quad(*this);
    renderer.graphics.bindFramebuffer(0, 1);
}

// The bright pass reads the scene once into half size (each of its texels from the four scene
// texels under it, each kept or dropped by the threshold), the chain halves it twice more, and
// the blur runs at an eighth: a blur of the same reach in scene texels at a sixty-fourth of the
// work. The composite adds the glow over the scene target by blending (the scene plus the glow
// times the strength, as a pass that read the scene would write it), so a single-sampled scene is
// never copied: only a multisampled one is resolved to be read. The debug view shows the bright
// pass, and its glow, in place of the scene.
void Engine::render_bloom(bool debug) {
    Renderer& r = renderer;
    unsigned scene = r.fb_main_color, depth = r.fb_main_depth;
    if (r.multisample > 0) {
        r.resolve_scene();
        scene = r.fb_resolve_color;
        depth = r.fb_resolve_depth;
    }
    draw_post_pass(0, scene, depth, 6, 0, bloom_amount, r.target_width, r.target_height);
    draw_post_pass(1, r.fb_post_color[0], 0, 8, 0, bloom_amount, r.post_width[0], r.post_height[0]);
    draw_post_pass(2, r.fb_post_color[1], 0, 8, 0, bloom_amount, r.post_width[1], r.post_height[1]);
    const float reach = bloom_amount / 8.0f;
    draw_post_pass(3, r.fb_post_color[2], 0, 3, 0, reach, r.post_width[2], r.post_height[2]);
    draw_post_pass(2, r.fb_post_color[3], 0, 3, 1, reach, r.post_width[3], r.post_height[3]);
    composite_over_scene(r.fb_post_color[2], debug, 2);
}

void Engine::composite_over_scene(unsigned effect, bool debug, int buffers) {
    Renderer& r = renderer;
    r.graphics.bindFramebuffer((int)r.fb_main, buffers);
    r.graphics.resize(r.target_width, r.target_height);
    const unsigned shown = debug ? r.fb_post_color[0] : effect;
    r.graphics.SelectTexture(0, (int)(debug ? r.fb_post_color[0] : 0));
    r.graphics.SelectTexture(1, (int)shown);
    r.graphics.SelectTexture(2, (int)shown);
    r.post.Select();
    r.post.Params(debug ? 4 : 10, tick);
    if (!debug) {
        r.graphics.Blend(true);
        r.graphics.BlendFunc(BLEND_ADD);
    }
    draw_quad(*this);
    r.graphics.Blend(false);
    for (int unit = 0; unit < 3; unit++) r.graphics.SelectTexture(unit, 0);
}

// ---- render targets

void Engine::create_render_targets() {
    if (!started) return;
    renderer.create_targets();
}

// ---- projection and window size

void Engine::resize(int w, int h) {
    width = w;
    height = h;
    // Before start-up there is no renderer: the size waits for init, which draws at it.
    if (!started) return;
    renderer.graphics.resize(w, h);
    renderer.post.resize(w, h);
    snprintf(menu.d_resolution, sizeof(menu.d_resolution), "%dx%d", w, h);
    const float aspect = (float)w / (float)(h > 1 ? h : 1);
    projection.perspective(fov, aspect, znear, zfar, infinite_far);
    renderer.target_width = (int)((float)w * res_scale);
    renderer.target_height = (int)((float)h * res_scale);
    if (renderer.target_width < 1) renderer.target_width = 1;
    if (renderer.target_height < 1) renderer.target_height = 1;
    create_render_targets();
}

void Engine::zoom(float factor) {
    const float aspect = (float)width / (float)(height > 1 ? height : 1);
    projection.perspective(fov / factor, aspect, znear, zfar, infinite_far);
}

// ---- screenshots and release

bool Engine::screenshot(unsigned& average, bool quiet) {
    average = 0;
    // A shell that captures its window itself (Windows) writes and names the file.
    if (shell_capture) {
        if (!shell_capture(window_address, average, quiet)) return false;
        if (!quiet) debugf("Screenshot%d.bmp\n", shell_screenshots++);
        return true;
    }
    const int w = renderer.target_width, h = renderer.target_height;
    if (w <= 0 || h <= 0) {
        debugf("screenshot refused: nothing is shown to capture\n");
        return false;
    }
    int source = (int)renderer.fb_main;
    if (renderer.multisample > 0) {
        renderer.resolve_scene();
        source = (int)renderer.fb_resolve;
    }
    std::vector<unsigned char> rgba((size_t)w * (size_t)h * 4);
    // A renderer that draws nothing (the server build's) has no frame to read: nothing to write.
    if (!renderer.graphics.ReadPixels(source, w, h, rgba.data())) {
        debugf("screenshot refused: nothing is shown to capture\n");
        return false;
    }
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
    if (quiet) return true;
    char name[64];
    if (!write_screenshot("Screenshot", w, h, pixels.data(), name, (int)sizeof(name))) return false;
    debugf("%s\n", name);
    return true;
}

void Engine::destroy_buffers() {
    player_model.destroy_buffers(renderer.graphics);
    second_model.destroy_buffers(renderer.graphics);
    renderer.delete_targets();
    bindings.destroy();
    sound.release_waves();
}
