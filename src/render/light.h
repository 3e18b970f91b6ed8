// A point light: the light component of an entity (map lights, muzzle flashes, projectiles,
// explosions). Its colour and strength feed the lighting program; it keeps six cube-face shadow
// map targets (made only once shadow maps are on) and five stencil shadow volumes: one of the map
// and four of the nearest entity models.
#pragma once

#include <vector>

#include "math/matrix.h"
#include "math/vector.h"
#include "render/shadow_volume.h"

class Entity;
class Graphics;
class Bsp;

class Light {
public:
    // The cube faces' side at scale 1, and the type of a light that never has shadow maps.
    static constexpr int cube_side = 1024;
    static constexpr int no_shadow_maps = 999;
    static constexpr int max_ent_volumes = 4;
    // Entity models farther than this from the light cast no stencil shadow.
    static constexpr float ent_volume_reach = 400.0f;
    // The map's triangles one light sees are gathered here, shared by every light.
    static constexpr int map_scratch_capacity = 204800;

    Entity* owner = nullptr;  // the light sits at its position
    unsigned fbo[6] = {0};
    unsigned color_tex[6] = {0};
    unsigned depth_tex[6] = {0};
    matrix4 cube_projection;
    // After the shadow-map pass: face view x cube projection x bias, a world point to face f's
    // shadow-map coordinates.
    matrix4 face_matrix[6];
    int face_mask = 0;  // bit f: cube face f was drawn in the last shadow-map pass
    ShadowVolume volume[max_ent_volumes];
    ShadowVolume map_volume;
    bool map_volume_built = false;  // map_volume holds this light's map shadow
    vec3 color = vec3(1.0f, 1.0f, 1.0f);
    float intensity = 300.0f;
    float position_w = 1.0f;
    bool active = false;  // in the engine's active-light list
    bool timed = false;   // a short-lived light: the step counts its timer down while visible
    int timer = 0;
    float scale = 1.0f;  // shadow-map resolution scale
    int type = 0;        // no_shadow_maps: none
    int num_volumes = 0;
    int drawn_frame = -1;  // the engine frame that last drew one of its faces

    Light(Entity* owner, int type, float scale);

    // The side of each cube-face target: (int)(scale x 1024), at least 1.
    int target_side() const;
    bool has_targets() const { return fbo[0] != 0; }
    // Sets the cube-face projection (90 degrees, aspect 1, near 1, far 2001) and, unless the
    // light has no shadow maps or has its targets already, makes the six targets.
    void generate_cubemaps(Graphics& gfx);
    // Deletes the six targets and the buffers of the five volumes.
    void destroy(Graphics& gfx);
    // Deletes the six targets only.
    void destroy_targets(Graphics& gfx);
    // Rebuilds the map's volume from the triangles the light sees (at most map_scratch_capacity
    // vertices; a light that sees more stops there, with the map's message). Zero triangles leave
    // the volume as it was.
    void generate_map_volumes(Graphics& gfx, Bsp& bsp, int n);
    // Rebuilds up to four entity volumes from the map entities (index 100 on) that have a model,
    // were visible in the last test, stand within 400 units and are of types 2 to 49.
    void generate_ent_volumes(Graphics& gfx, std::vector<Entity*>& entities);
    void render_shadow_volume(Graphics& gfx, int i);
    void render_map_shadowvol(Graphics& gfx);
};

// The entity an entity volume may be built from (the tests read the rule on its own).
bool casts_ent_volume(const Entity& e, const vec3& light_position);
