#include "game/movers.h"

#include <cmath>
#include <cstring>

#include "engine/entity.h"
#include "game/trigger.h"
#include "map/bsp_q3.h"
#include "physics/rigidbody.h"

bool linking_name(const char* name) { return name && strnlen(name, 2) >= 2; }

// Model 0 is the world and -1 none; the tables stop at the smaller of the map's count and their size.
bool brush_model_in_range(int model, const Bsp& map) {
    const int limit = (int)map.num_models < Bsp::max_models ? (int)map.num_models : Bsp::max_models;
    return model >= 1 && model < limit;
}

int add_train_path(Entity* train, Entity*& current, Entity* candidate) {
    if (!train || !train->rigid || !train->keys || !current || !current->keys || !candidate || !candidate->keys)
        return 0;
    RigidBody& body = *train->rigid;
    const char* want = current->keys->target;
    if (!linking_name(want) || strcmp(candidate->keys->targetname, want) != 0) return 0;
    // Back at the train's own first corner after at least one point: the path is a loop.
    if (body.path_count > 0 && current != train && strcmp(want, train->keys->target) == 0) {
        body.path_loop = 1;
        return 2;
    }
    if (body.path_count >= MAX_TRAIN_POINTS) return 0;
    body.path_points[body.path_count++] = candidate->position;
    current = candidate;
    return 1;
}

void build_train_path(std::vector<Entity*>& list, Entity* train, int first) {
    if (!train || !train->rigid) return;
    train->rigid->path_count = 0;
    train->rigid->path_loop = 0;
    Entity* current = train;
    // Each added corner restarts the scan; a full path or a closed loop ends it, and so does
    // a corner that targets nothing found.
    for (;;) {
        int found = 0;
        for (size_t j = (size_t)first; j < list.size() && !found; j++) found = add_train_path(train, current, list[j]);
        if (found != 1 || train->rigid->path_count >= MAX_TRAIN_POINTS) return;
    }
}

namespace {

// The two points a bobbing part swings between, about its position, by its angle.
void bobbing_path(Entity& e) {
    const float h = e.mover->height;
    vec3 axis;
    switch (e.mover->angle) {
    case -2: axis = vec3(0, -h, 0); break;
    case -1: axis = vec3(0, h, 0); break;
    case 0:
    case 360: axis = vec3(-h, 0, 0); break;
    case 90: axis = vec3(0, 0, -h); break;
    case 180: axis = vec3(h, 0, 0); break;
    case 270: axis = vec3(0, 0, h); break;
    default: axis = vec3(0, h, 0); break;
    }
    RigidBody& b = *e.rigid;
    b.path_points[0] = e.position + axis;
    b.path_points[1] = e.position - axis;
    b.path_count = 2;
}

bool floats_free(int type) {
    return (type >= ENT_FUNC_BOBBING && type <= ENT_FUNC_STATIC) || type == 59 || type == 66 || type == 76 ||
           type == ENT_TRIGGER_PUSH;
}

// The direction a door or button slides, by the map's angle (the map's y is our -z).
vec3 slide(int angle, float l) {
    switch (angle) {
    case 0:
    case 360: return vec3(l, 0, 0);
    case 90: return vec3(0, 0, -l);
    case 180: return vec3(-l, 0, 0);
    case 270: return vec3(0, 0, l);
    case -2: return vec3(0, -l, 0);
    case -1: return vec3(0, l, 0);
    default: return vec3();
    }
}

float travel_of(const Entity& e, const Bsp& map) {
    switch (e.ent_type) {
    case ENT_FUNC_BUTTON: return 10.0f;
    case ENT_FUNC_DOOR: return 50.0f;
    case ENT_FUNC_PLAT: {
        if (!brush_model_in_range(e.brush_model, map) || !map.models) return 0.0f;
        const bspmodel_t& m = map.models[e.brush_model];
        return 0.9f * std::fabs(m.maxs.y - m.mins.y);
    }
    default: return 0.0f;
    }
}

// Where a mover rests: doors and buttons where the map built them; a plat is built at its top and
// waits at the bottom, so it rises for a player who steps on.
vec3 rest_offset(const Entity& e, float travel) {
    return e.ent_type == ENT_FUNC_PLAT ? vec3(0, -travel, 0) : vec3();
}

vec3 moved_offset(const Entity& e, float travel, float progress) {
    if (e.ent_type == ENT_FUNC_PLAT) return vec3(0, -travel * (1.0f - progress), 0);
    return slide(e.mover->angle, travel * progress);
}

void follow(Entity& e, bool player_near, Bsp& map, float speed, float radius, int wait) {
    RigidBody& b = *e.rigid;
    const int m = e.brush_model;
    if (brush_model_in_range(m, map)) map.model_offset[m] = e.position - e.mover->start;
    if (b.wait_for_player && !player_near) {
        b.velocity = vec3();  // parked until someone comes near
    } else {
        b.pid_follow_path(b.path_points, b.path_count, speed, radius, wait);
    }
    if (brush_model_in_range(m, map)) map.model_velocity[m] = b.velocity;
}

}  // namespace

void setup_movers(std::vector<Entity*>& list, Bsp& map, int first) {
    for (size_t i = (size_t)first; i < list.size(); i++) {
        Entity* e = list[i];
        if (!e) continue;
        if (brush_model_in_range(e->brush_model, map)) {
            map.model_type[e->brush_model] = e->ent_type;
            e->position = map.model_origin((unsigned)e->brush_model);
        } else if (e->brush_model != -1) {
            e->brush_model = -1;  // a number past the map's models moves nothing
        }
        // Every mover keeps a record, also one whose map block gave no angle or height.
        if (!e->mover && e->ent_type >= ENT_FUNC_BOBBING && e->ent_type <= ENT_FUNC_TRAIN) e->mover = new mover_t();
        if (e->mover) e->mover->start = e->position;
        switch (e->ent_type) {
        case ENT_FUNC_BOBBING:
            if (e->mover && e->rigid) bobbing_path(*e);
            break;
        case ENT_FUNC_DOOR:
            // A door's "dmg" would hurt whoever opens it: doors do not crush here.
            if (e->trigger && e->trigger->action.kind == ACTION_DAMAGE) e->trigger->action = trigger_action_t();
            break;
        case ENT_FUNC_PENDULUM:
            if (e->rigid) e->rigid->angular_velocity = vec3(10, 10, 10);
            break;
        case ENT_FUNC_TRAIN:
            if (brush_model_in_range(e->brush_model, map)) map.model_offset[e->brush_model] = e->position;
            build_train_path(list, e, first);
            if (e->rigid) e->position += e->rigid->model.center;
            break;
        case ENT_PATH_CORNER:
            e->flags |= ENT_VISIBLE | ENT_IN_PVS;
            if (e->rigid) e->rigid->set_flag(BODY_GRAVITY, false);
            break;
        default:
            break;
        }
        if (floats_free(e->ent_type) && e->rigid) e->rigid->set_flag(BODY_GRAVITY, false);
        // A moving brush model passes through the world it is part of: its body never collides.
        if (e->ent_type >= ENT_FUNC_BOBBING && e->ent_type <= ENT_FUNC_TRAIN && e->rigid)
            e->rigid->set_flag(BODY_NOCLIP, true);
        // A plat waits at the bottom from the start.
        if (e->ent_type == ENT_FUNC_PLAT && e->mover && brush_model_in_range(e->brush_model, map)) {
            e->mover->offset = rest_offset(*e, travel_of(*e, map));
            map.model_offset[e->brush_model] = e->mover->offset;
        }
    }
}

mover_sound_t move_mover(Entity& e, float d, Bsp& map) {
    if (e.ent_type < ENT_FUNC_BOBBING || e.ent_type > ENT_FUNC_TRAIN || !e.mover) return MOVER_SILENT;
    mover_t& mv = *e.mover;
    mover_sound_t sound = MOVER_SILENT;
    const bool slides = e.ent_type >= ENT_FUNC_BUTTON && e.ent_type <= ENT_FUNC_PLAT;
    const float travel = slides ? travel_of(e, map) : 0.0f;
    const bool in_range = brush_model_in_range(e.brush_model, map);
    if (d > MOVER_FAR && mv.active) {
        mv.active = false;
        if (mv.progress > 0.99f) sound = MOVER_STOP;
    }
    if (!mv.active && mv.progress > 0.0f) {
        // Returning: the offset closes on the rest position by the progress left.
        if (slides) {
            const vec3 rest = rest_offset(e, travel);
            mv.offset = rest + (mv.offset - rest) * mv.progress;
            if (in_range) map.model_offset[e.brush_model] = mv.offset;
        }
        mv.progress = mv.progress > 0.0001f ? mv.progress - 0.0001f : 0.0f;
    }
    if (d > MOVER_NEAR && !mv.active) return sound;
    mv.active = true;
    if (!slides) return sound;
    if (mv.progress < 0.01f) sound = e.ent_type == ENT_FUNC_BUTTON ? MOVER_BUTTON : MOVER_START;
    if (mv.progress < 1.0f) mv.progress = mv.progress + 0.01f < 1.0f ? mv.progress + 0.01f : 1.0f;
    mv.offset = moved_offset(e, travel, mv.progress);
    if (in_range) map.model_offset[e.brush_model] = mv.offset;
    return sound;
}

void move_train(Entity& e, bool player_near, Bsp& map) {
    if (!e.rigid || !e.mover) return;
    RigidBody& b = *e.rigid;
    follow(e, player_near, map, b.path_speed, b.path_radius, b.path_wait);
}

void move_bobbing(Entity& e, bool player_near, Bsp& map) {
    if (!e.rigid || !e.mover) return;
    if (e.keys) strcpy(e.keys->target, " ");  // it follows its own two points, no corners
    e.rigid->path_loop = 1;
    const int wait = e.trigger ? (int)e.trigger->wait : 10;
    follow(e, player_near, map, 3.0f, 75.0f, wait);
}
