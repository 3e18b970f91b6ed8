#include "render/light.h"

#include "render/graphics.h"

Light::Light(Entity* owner_in, int type_in, float scale_in)
    : owner(owner_in), scale(scale_in), type(type_in) {
    for (int i = 0; i < 16; i++) cube_projection.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    for (matrix4& f : face_matrix) f = cube_projection;
}

void Light::destroy(Graphics& gfx) {
    for (int f = 0; f < 6; f++) {
        if (fbo[f] || color_tex[f] || depth_tex[f])
            gfx.DeleteFrameBuffer((int)fbo[f], (int)color_tex[f], (int)depth_tex[f]);
        fbo[f] = color_tex[f] = depth_tex[f] = 0;
    }
}

// used by the console
void Light::generate_cubemaps(Graphics&) {}
