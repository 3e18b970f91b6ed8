// Drawing the HUD: the frame's items (worked out in hud.cpp) as texts through the menu and as
// point sprites of the particle program, and the muzzle flash over the view weapon.
#include <vector>

#include "game/hud.h"
#include "game/player.h"
#include "game/quake3.h"
#include "render/graphics.h"
#include "render/shader.h"
#include "ui/menu.h"

namespace {

// One point of a buffer drawn as a quad: its own size (the vertex's) times size / 150, moved by
// the shifts.
void draw_sprite(hud_view_t& view, matrix4 mvp, int texture, int vbo, int point, float size, float x, float y,
                 float z) {
    if (!view.graphics || !view.particles || !vbo) return;
    const float s = size / 150.0f;
    vec3 up(0.0f, s, 0.0f), right(s, 0.0f, 0.0f);
    view.graphics->SelectTexture(0, texture);
    view.particles->Select();
    view.particles->Params(mvp, up, right, x, y, z);
    view.particles->render(*view.graphics, point, vbo, 1);
}

// An icon of the game's list, moved by its own offsets; nothing for a number outside the list.
void draw_listed_icon(Quake3& game, hud_view_t& view, const matrix4& mvp, float size, int icon, float x, float y,
                      float z) {
    if (icon < 0 || icon >= (int)game.icons.size() || icon >= Quake3::max_icons) return;
    const icon_t& entry = game.icons[(size_t)icon];
    // An image that failed to load leaves nothing to show (drawn, it would be a black square).
    if (!entry.texture) return;
    draw_sprite(view, mvp, entry.texture, game.icon_vbo, icon, size, x + entry.x_offset, y + entry.y_offset, z);
}

}  // namespace

void Quake3::render_hud(double last_frametime) {
    hud_view_t view;
    if (!host || !host->hud_view(view) || !view.graphics) return;
    hud_plan_t plan;
    plan_hud(*this, host->game_entities(), host->player_slots(), view, last_frametime, plan);
    draw_hud(plan, view);
}

void Quake3::draw_hud(const std::vector<hud_item_t>& plan, hud_view_t& view) {
    Graphics& gfx = *view.graphics;
    for (size_t i = 0; i < plan.size(); i++) {
        const hud_item_t& item = plan[i];
        switch (item.kind) {
        case HUD_CHAT:
            if (view.menu) view.menu->render_chat();
            break;
        case HUD_NOTIF:
            if (view.menu) view.menu->render_notif();
            break;
        case HUD_TEXT: {
            if (!view.menu) break;
            // A run of texts shares one text state: opened by its first, closed by its last.
            const bool first = i == 0 || plan[i - 1].kind != HUD_TEXT;
            const bool last = i + 1 == plan.size() || plan[i + 1].kind != HUD_TEXT;
            vec3 color = item.color;
            view.menu->draw_text(item.text, item.x, item.y, item.size, color, first, last);
            break;
        }
        case HUD_ICON:
            gfx.Blend(true);
            gfx.BlendFunc(BLEND_ALPHA);
            draw_listed_icon(*this, view, item.flat ? view.ortho : view.projection, item.size, item.icon, item.x,
                             item.y, item.z);
            break;
        case HUD_CROSSHAIR:
            gfx.Blend(true);
            gfx.BlendFunc(BLEND_ALPHA);
            draw_crosshair(view);
            break;
        case HUD_LINE:
            draw_line(item.a, item.b, view);
            break;
        }
    }
    gfx.Blend(false);
}

void Quake3::draw_icon(float size, int icon, float x, float y, float z) {
    hud_view_t view;
    if (!host || !host->hud_view(view)) return;
    draw_listed_icon(*this, view, view.projection, size, icon, x, y, z);
}

void Quake3::draw_crosshair(hud_view_t& view) {
    if (crosshair < 0 || crosshair >= 10 || !crosshair_tex[crosshair]) return;
    draw_sprite(view, view.projection, crosshair_tex[crosshair], crosshair_vbo, 0, crosshair_size, 0.0f, 0.0f, 0.0f);
}

// Fifty dots from one point toward the other. The dots go into one buffer kept for every line of
// every frame: a debug view of a whole map draws hundreds of lines a frame.
void Quake3::draw_line(const vec3& from, const vec3& to, hud_view_t& view) {
    if (!view.graphics || !view.particles) return;
    Graphics& gfx = *view.graphics;
    vertex_t points[line_points] = {};
    for (int i = 0; i < line_points; i++) {
        const float t = (float)i / (float)line_points;
        vertex_t& v = points[i];
        v.position = from * (1.0f - t) + to * t;
        v.color = 0xFF00;
        v.tangent = vec4(2500.0f, 5.0f, -1.0f, 0.0f);
    }
    if (!line_vbo)
        line_vbo = gfx.CreateVertexBuffer(points, line_points, true);
    else
        gfx.UpdateVertexBuffer(line_vbo, points, line_points);
    // The dots are in the world, so they go through the camera as well as the projection. Their
    // size (2500) is scaled down to a dot of a few units, spanned by the camera's own up and right
    // (the right its view is built with): spanned the other way round the quads would face away
    // and be culled.
    Frame camera = view.camera;
    matrix4 cam;
    camera.set(cam);
    matrix4 mvp = cam * view.projection;
    const float dot = 0.001f;
    vec3 up = camera.up * dot;
    vec3 right = vec3::crossproduct(camera.up, camera.forward).normalize() * dot;
    gfx.Blend(true);
    gfx.BlendFunc(BLEND_ADD);
    gfx.SelectTexture(0, view.tex_flare);
    view.particles->Select();
    view.particles->Params(mvp, up, right, 0.0f, 0.0f, 0.0f);
    view.particles->render(gfx, 0, line_vbo, line_points);
    gfx.Blend(false);
}

void Quake3::draw_flash(Player& player) {
    const int icon = hud_flash_icon(player);
    if (icon < 0) return;
    hud_view_t view;
    if (!host || !host->hud_view(view) || !view.graphics) return;
    view.graphics->Blend(true);
    view.graphics->BlendFunc(BLEND_ADD);
    draw_listed_icon(*this, view, view.projection, 15.0f, icon, 0.0f, -0.1f, -0.5f);
    view.graphics->Blend(false);
}
