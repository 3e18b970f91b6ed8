// The component of a portal entity (a mirror or portal view): a square off-screen render target
// and the projection its view is drawn with.
#pragma once

#include "math/matrix.h"

class Entity;
class Graphics;

class PortalCamera {
public:
    Entity* owner = nullptr;  // places the view; not owned
    unsigned fbo = (unsigned)-1;
    unsigned color_tex = (unsigned)-1;
    unsigned depth_tex = (unsigned)-1;
    matrix4 projection;

    // Makes the render target at once: (int)(scale x 1024) square.
    PortalCamera(Entity* owner, Graphics& gfx, float scale, float znear, float zfar, bool infinite);

    // Deletes the render target; a second call does nothing.
    void destroy(Graphics& gfx);
};
