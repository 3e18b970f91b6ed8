#include "game/portal_camera.h"

#include "render/graphics.h"

PortalCamera::PortalCamera(Entity* owner_in, Graphics& gfx, float scale, float znear, float zfar, bool infinite)
    : owner(owner_in) {
    projection.perspective(90.0f, 1.0f, znear, zfar, infinite);
    int size = (int)(scale * 1024.0f);
    unsigned second_color = 0;
    gfx.CreateFramebuffer(size, size, fbo, color_tex, depth_tex, second_color, 0, false);
}

void PortalCamera::destroy(Graphics& gfx) {
    if (fbo == (unsigned)-1 && color_tex == (unsigned)-1 && depth_tex == (unsigned)-1) return;
    gfx.DeleteFrameBuffer((int)fbo, (int)color_tex, (int)depth_tex);
    fbo = color_tex = depth_tex = (unsigned)-1;
}
