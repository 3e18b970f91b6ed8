/*
 * Gives a portal entity its square off-screen target and, once the entities exist, settles which
 * camera feeds the map's portal texture. The constructor sets the projection, turns the scale into
 * a side and hands it to make_target, which clears any earlier target through destroy before it
 * asks the device for a new one. The three ids hold (unsigned)-1 for none, and both ready and
 * destroy go by that value. A failure is only logged: the camera lives on without a target, so
 * users must test ready first.
 */
#include "game/portal_camera.h"

#include <cstdio>

#include "engine/common.h"
#include "engine/entity.h"
#include "map/bsp_q3.h"
#include "render/graphics.h"

int portal_target_size(float scale) {
    // Written as a negated comparison because any comparison with a NaN is false: scale <= 0.0f
    // would let one through to the cast below.
    if (!(scale > 0.0f)) return 0;  // also a NaN
    // Compares the scale itself with 4096 / 1024 = 4, so an infinite or huge scale never reaches
    // the cast, where a float outside the range of int is undefined behaviour.
    if (scale >= (float)PORTAL_MAX_SIZE / 1024.0f) return PORTAL_MAX_SIZE;
    // A scale of 0.5 gives 512; 0.0005 passes the first test, but its 0.512 truncates to 0.
    return (int)(scale * 1024.0f);
}

namespace {

// "misc_portal_surface 'name' at (x y z)": as much as the entity has read so far.
void describe(const Entity* e, char* out, size_t n) {
    if (!e) {
        snprintf(out, n, "a portal without an entity");
        return;
    }
    const char* cls = e->keys && e->keys->classname[0] ? e->keys->classname : "portal";
    const char* name = e->keys ? e->keys->targetname : "";
    // Both texts are cut at 63 characters, which leaves room for the quotes and the position in
    // the callers' 256 bytes. The quotes appear only when there is a name.
    snprintf(out, n, "%.63s%s%.63s%s at (%g %g %g)", cls, name[0] ? " '" : "", name, name[0] ? "'" : "",
             (double)e->position.x, (double)e->position.y, (double)e->position.z);
}

}  // namespace

PortalCamera::PortalCamera(Entity* owner_in, Graphics& gfx, float scale, float znear, float zfar, bool infinite)
    : owner(owner_in), graphics(&gfx) {
    // The aspect ratio is 1 because the target is square. This runs before the early return below,
    // so a camera without a target still has its projection.
    projection.perspective(90.0f, 1.0f, znear, zfar, infinite);
    const int side = portal_target_size(scale);
    char who[256];
    describe(owner, who, sizeof(who));
    if (side <= 0) {
        debugf("Portal camera of %s: resolution scale %g gives no pixel; it draws no view\n", who, (double)scale);
        return;
    }
    // A scale of exactly 4 gives 4096 and no message; a scale of 5 asks for 5120, is clamped to
    // 4096 and is reported.
    if (side == PORTAL_MAX_SIZE && scale * 1024.0f > (float)PORTAL_MAX_SIZE)
        debugf("Portal camera of %s: resolution scale %g is too large; its view is %d square\n", who, (double)scale,
               PORTAL_MAX_SIZE);
    make_target(side);
}

// The device is held by a plain pointer, so it must outlive each camera made with it.
PortalCamera::~PortalCamera() {
    if (graphics) destroy(*graphics);
}

bool PortalCamera::make_target(int side) {
    if (!graphics) return false;
    // The old target goes first, so a failure further down leaves the camera with none, not with
    // the earlier one.
    destroy(*graphics);
    unsigned second_color = (unsigned)-1;  // none is asked for
    const int failed = graphics->CreateFramebuffer(side, side, fbo, color_tex, depth_tex, second_color, 0, false);
    // The device leaves a failed target bound: later drawing must reach the window again.
    graphics->bindFramebuffer(0, 1);
    if (failed != 0) {
        char who[256];
        describe(owner, who, sizeof(who));
        debugf("Portal camera of %s: its %d x %d view target could not be made; it draws no view\n", who, side,
               side);
        // A failed creation may have filled some of the ids. This releases them and sets all three
        // back to none, so that ready gives false; size is still 0 from the call above.
        destroy(*graphics);
        return false;
    }
    size = side;
    return true;
}

void PortalCamera::destroy(Graphics& gfx) {
    size = 0;
    // Returns early only when all three ids are unset. A partly made target still goes to the
    // device, with -1 passed for each id it lacks.
    if (fbo == (unsigned)-1 && color_tex == (unsigned)-1 && depth_tex == (unsigned)-1) return;
    gfx.DeleteFrameBuffer((int)fbo, (int)color_tex, (int)depth_tex);
    fbo = color_tex = depth_tex = (unsigned)-1;
}

// Entries may be null or have no camera; both are passed over. The list keeps its length and
// order, since only the camera of an entity is deleted, never the entity.
void settle_portal_cameras(std::vector<Entity*>& list, size_t first, Bsp& map) {
    for (size_t i = first; i < list.size(); i++) {
        Entity* e = list[i];
        if (!e || !e->portal_camera) continue;
        if (e->ent_type == ENT_MISC_PORTAL_SURFACE && e->keys && e->keys->target[0]) {
            delete e->portal_camera;  // its target goes with it
            e->portal_camera = nullptr;
            continue;
        }
        // Each ready camera overwrites the one before: with ready cameras at 105 and 110, the map
        // ends up with the texture of 110. A camera without a target writes nothing, so the map
        // keeps the value it had.
        if (e->portal_camera->ready()) map.portal_texture = (int)e->portal_camera->color_tex;
    }
}
