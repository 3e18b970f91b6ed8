// The component of a portal entity (a mirror or portal view): a square off-screen render target
// and the projection its view is drawn with.
#pragma once

#include <cstddef>
#include <vector>

#include "math/matrix.h"

class Bsp;
class Entity;
class Graphics;

// The largest side a portal target is made with: twice the largest scene target the dynamic
// resolution reaches, so a sane scale is never cut short.
constexpr int PORTAL_MAX_SIZE = 4096;

// The side of the square target for a resolution scale: (int)(scale x 1024), truncated. A scale
// that gives no pixel (zero, negative, not a number, or below 1/1024) gives 0: no target is made.
// One above PORTAL_MAX_SIZE is clamped to it.
int portal_target_size(float scale);

class PortalCamera {
public:
    Entity* owner = nullptr;  // places the view; not owned
    unsigned fbo = (unsigned)-1;
    unsigned color_tex = (unsigned)-1;
    unsigned depth_tex = (unsigned)-1;
    matrix4 projection;
    int size = 0;                  // the target's side; 0 while there is none
    Graphics* graphics = nullptr;  // the device the target lives on: released with the camera

    // Makes the target at once: (int)(scale x 1024) square (see portal_target_size).
    PortalCamera(Entity* owner, Graphics& gfx, float scale, float znear, float zfar, bool infinite);
    // The target goes with the camera, on every path an entity or a map is cleaned by.
    ~PortalCamera();
    PortalCamera(const PortalCamera&) = delete;
    PortalCamera& operator=(const PortalCamera&) = delete;

    // Makes a side x side target in place of any earlier one; false (after a message naming the
    // portal) when the device could not make it, and then the camera holds no target.
    bool make_target(int side);
    // True when a complete target exists: the portal pass draws only into such a camera.
    bool ready() const { return fbo != (unsigned)-1 && color_tex != (unsigned)-1 && depth_tex != (unsigned)-1; }

    // Deletes the render target; a second call does nothing.
    void destroy(Graphics& gfx);
};

// How the portal entities of a loaded map share out their views: a misc_portal_surface that names
// a target loses its camera (it shows another entity's view); every other portal entity keeps its
// camera and gives the map its colour texture, the last one in entity order winning. Entities
// before `first` (the dynamic pool) are not looked at. Running it twice changes nothing more.
void settle_portal_cameras(std::vector<Entity*>& list, size_t first, Bsp& map);
