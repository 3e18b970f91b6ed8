// The portal pass: each portal camera's view of the map and its entities, drawn into the camera's
// own target, which the map then shows on its portal faces.
#include "engine/engine.h"
#include "engine/render_passes.h"
#include "game/portal_camera.h"

// The way a portal looks is its entity's "angle" key, in the steps the maps use: each of three of
// the quarter turns together with the eighth turn before it (45 with 90, 225 with 270), and 0 with
// 360; any other angle, and an entity without one, looks the fourth way.
void portal_view(const Entity& e, matrix4& view) {
    const int angle = e.mover ? e.mover->angle : -1000;
    if (angle == 0 || angle == 360)
        matrix4::mat_forward(view, e.position);
    else if (angle == 45 || angle == 90)
        matrix4::mat_right(view, e.position);
    else if (angle == 225 || angle == 270)
        matrix4::mat_left(view, e.position);
    else
        matrix4::mat_backward(view, e.position);
}

namespace {

// A camera entity only lends its view to a surface, and a surface that names a target shows
// another entity's view: neither draws one of its own.
bool draws_own_view(const Entity& e) {
    if (e.ent_type == ENT_MISC_PORTAL_CAMERA) return false;
    if (e.ent_type == ENT_MISC_PORTAL_SURFACE && e.keys && e.keys->target[0]) return false;
    return true;
}

}  // namespace

void Engine::render_portalcamera() {
    if (render_mode != 1) return;
    // The map's draw lists belong to the eye they were made for: every view makes its own.
    bsp.last_leaf = -1;
    for (size_t i = (size_t)max_dynamic; i < entity_list.size(); i++) {
        Entity* e = entity_list[i];
        if (!e || !e->portal_camera || !draws_own_view(*e)) continue;
        PortalCamera& cam = *e->portal_camera;
        if (!cam.ready()) continue;  // it was reported when its target failed
        matrix4 view;
        portal_view(*e, view);
        matrix4 mvp = view * cam.projection;

        renderer.graphics.bindFramebuffer((int)cam.fbo, 1);
        renderer.graphics.resize(cam.size, cam.size);
        renderer.graphics.fbAttachTexture((int)cam.color_tex);
        renderer.graphics.fbAttachDepth((int)cam.depth_tex);
        renderer.graphics.clear();

        renderer.lighting.Select();
        vec3 origin(0.0f, 0.0f, 0.0f);
        renderer.lighting.Params(mvp, lights, lights.size(), origin, tick);
        // The map's portal faces show this camera's own picture: seen from the camera itself they
        // would read the texture being drawn into, so in its own view they show their own stage.
        const int shown = bsp.portal_texture;
        if (shown == (int)cam.color_tex) bsp.portal_texture = 0;
        vec3 eye = e->position;
        bsp.render(eye, renderer.graphics, surface_list, renderer.lighting, tick);
        bsp.portal_texture = shown;
        render_entities(view, cam.projection, false, false, false);
        renderer.graphics.bindFramebuffer(0, 1);
    }
    bsp.last_leaf = -1;
    renderer.graphics.resize(width, height);
}
