// A point light: the light component of an entity (map lights, muzzle flashes, projectiles,
// explosions). Its colour and strength feed the lighting program; its six cube-face render
// targets are made only when shadow maps are switched on.
#pragma once

#include "math/matrix.h"
#include "math/vector.h"

class Entity;
class Graphics;

class Light {
public:
    Entity* owner = nullptr;  // the light sits at its position
    unsigned fbo[6] = {0};
    unsigned color_tex[6] = {0};
    unsigned depth_tex[6] = {0};
    matrix4 cube_projection;
    matrix4 face_matrix[6];
    int face_mask = 0;  // bit f: cube face f was drawn in the last shadow-map pass
    vec3 color = vec3(1.0f, 1.0f, 1.0f);
    float intensity = 300.0f;
    float position_w = 1.0f;
    bool active = false;  // in the engine's active-light list
    bool timed = false;   // a short-lived light: the step counts its timer down while visible
    int timer = 0;
    float scale = 1.0f;  // shadow-map resolution scale
    int type = 0;        // 999: no shadow maps
    int num_volumes = 0;

    Light(Entity* owner, int type, float scale);

    // Deletes the cube-face render targets.
    void destroy(Graphics& gfx);

    // used by the console: makes the six cube-face render targets when shadow maps are switched
    // on; the shadow-map work gives it its body.
    void generate_cubemaps(Graphics& gfx);
};
