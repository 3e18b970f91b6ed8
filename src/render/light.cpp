/*
 * Runs one light's shadow resources from creation to release: six cube-face render targets and the
 * stencil volumes cut from the map and from nearby entities. Both volume builders read the owner's
 * position at the time of the call, so a light that moves keeps its old volumes until they are
 * called again. Map triangles pass through one scratch store shared by the lights, while entity
 * volumes are built straight from the model's own arrays.
 */
#include "render/light.h"

#include "engine/entity.h"
#include "map/bsp_q3.h"
#include "physics/rigidbody.h"
#include "render/graphics.h"
#include "render/model.h"

namespace {

constexpr int first_map_entity = 100;

// One store for every light's map triangles: made on first use, kept for the program's life.
struct MapScratch {
    std::vector<vertex_t> vertices;
    std::vector<unsigned> indices;
};

MapScratch& map_scratch() {
    static MapScratch s;
    if (s.vertices.empty()) {
        s.vertices.assign(Light::map_scratch_capacity, vertex_t{});
        s.indices.assign(Light::map_scratch_capacity, 0u);
    }
    return s;
}

}  // namespace

Light::Light(Entity* owner_in, int type_in, float scale_in) : owner(owner_in), scale(scale_in), type(type_in) {
    cube_projection.perspective(90.0f, 1.0f, 1.0f, 2001.0f, false);
    for (matrix4& f : face_matrix) f = cube_projection;
}

// Truncates toward zero, so scale 0.3 gives 307 and 0.0005 gives 0, which is raised to 1 because a
// target needs at least one pixel.
int Light::target_side() const {
    const int side = (int)(scale * (float)cube_side);
    return side > 0 ? side : 1;
}

void Light::generate_cubemaps(Graphics& gfx) {
    cube_projection.perspective(90.0f, 1.0f, 1.0f, 2001.0f, false);
    if (type == no_shadow_maps || has_targets()) return;
    const int side = target_side();
    for (int f = 0; f < 6; f++) {
        unsigned unused = 0;
        // An incomplete target has been reported; the light goes on with it.
        gfx.CreateFramebuffer(side, side, fbo[f], color_tex[f], depth_tex[f], unused, 0, false);
    }
    gfx.bindFramebuffer(0, 1);
}

void Light::destroy_targets(Graphics& gfx) {
    for (int f = 0; f < 6; f++) {
        if (fbo[f] || color_tex[f] || depth_tex[f])
            gfx.DeleteFrameBuffer((int)fbo[f], (int)color_tex[f], (int)depth_tex[f]);
        // Zeroed names make has_targets false, so a later generate_cubemaps builds the set again.
        fbo[f] = color_tex[f] = depth_tex[f] = 0;
    }
    face_mask = 0;
}

void Light::destroy(Graphics& gfx) {
    destroy_targets(gfx);
    for (ShadowVolume& v : volume) v.destroy(gfx);
    map_volume.destroy(gfx);
    map_volume_built = false;
    num_volumes = 0;
}

void Light::generate_map_volumes(Graphics& gfx, Bsp& bsp, int n) {
    if (!owner) return;
    MapScratch& s = map_scratch();
    vec3 at = owner->position;
    int written = 0;
    bsp.CreateShadowVolumes(gfx, at, n, s.vertices.data(), s.indices.data(), written, map_scratch_capacity);
    // Set even when no triangle is written; the return below then keeps the volume from before.
    map_volume_built = true;
    if (written <= 0) return;
    map_volume.CreateVolume(gfx, s.vertices.data(), (unsigned)written, s.indices.data(), 0, (unsigned)written / 3, at);
}

bool casts_ent_volume(const Entity& e, const vec3& light_position) {
    if (!e.model || !(e.flags & ENT_VISIBLE)) return false;
    // Compares squares, 400 x 400 = 160,000, which spares a square root; an entity exactly 400
    // away still passes.
    if ((e.position - light_position).magnitude_sq() > Light::ent_volume_reach * Light::ent_volume_reach) return false;
    return e.ent_type >= 2 && e.ent_type <= 49;
}

void Light::generate_ent_volumes(Graphics& gfx, std::vector<Entity*>& entities) {
    num_volumes = 0;
    if (!owner) return;
    const vec3 at = owner->position;
    // Slots fill in list order, and the count goes up only after a volume is built, so a skipped
    // entity uses none.
    for (size_t i = first_map_entity; i < entities.size() && num_volumes < max_ent_volumes; i++) {
        Entity* e = entities[i];
        if (!e || !casts_ent_volume(*e, at)) continue;
        Model& m = *e->model;
        if (!m.vertices || !m.indices || m.num_indices < 3) continue;
        // The light in the model's frame: its world position turned by the model's orientation.
        const vec3 local = m.orientation.transpose() * at;
        ShadowVolume& v = volume[num_volumes];
        v.CreateVolume(gfx, m.vertices, (unsigned)m.num_vertices, m.indices, 0, (unsigned)m.num_indices / 3, local);
        // Drawn later with the entity's own model matrix taken at this placement.
        v.orientation = m.orientation;
        v.position = e->position;
        drawn_matrix(*e, v.placement.m);
        num_volumes++;
    }
}

// The bound is the size of the array, not num_volumes; slots from num_volumes up can still hold an
// earlier rebuild's volume, so callers count to num_volumes.
void Light::render_shadow_volume(Graphics& gfx, int i) {
    if (i < 0 || i >= max_ent_volumes) return;
    volume[i].render(gfx);
}

void Light::render_map_shadowvol(Graphics& gfx) { map_volume.render(gfx); }
