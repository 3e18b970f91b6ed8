// The per-tick motion of the bodies: integration in sub-steps, and contact with the map and with
// other bodies. A colliding sub-step is undone (keeping the velocity the response produced) and
// retried at half length; the eleventh contact within one tick puts the body to sleep.
#include <cmath>

#include "constructable.h"
#include "engine.h"
#include "entity.h"
#include "geometry.h"
#include "player.h"
#include "rigidbody.h"

namespace {

const float tick_seconds = 0.008f;
const int max_retries = 10;

// Map entity kinds the contact test leaves alone: path corners and bullet casings.
const int ent_path_corner = 74;
const int net_casing = 4;

// Brush-model types of the movers (doors, platforms, trains...).
bool is_mover_type(int type) { return type >= 40 && type <= 47; }

vec3 box_corner(const RigidBody& b, int k, const Entity& e) { return b.aabb[k] + e.position + b.center; }

}  // namespace

void Engine::dynamics() {
    // The list may grow while bodies move (nothing here adds to it, but its size is read anew).
    for (size_t k = 0; k < entity_list.size(); k++) {
        Entity* e = entity_list[k];
        if (!e || !e->rigid || (e->flags & ENT_LOGIC)) continue;
        if (!g_collision && (int)k >= max_player) continue;
        RigidBody& b = *e->rigid;

        float t0 = 0.0f, t1 = tick_seconds;
        int retries = 0;
        for (;;) {
            cfg_t saved;
            b.save_config(saved);
            b.integrate(t1 - t0);
            if (e->brush_model != -1) break;  // movers go where the game sends them
            if (collision_detect(b)) {
                vec3 response = b.velocity;
                b.load_config(saved);
                b.velocity = response;
                if (retries < max_retries) {
                    retries++;
                    t1 = (t0 + t1) * 0.5f;
                    continue;
                }
                b.set_flag(BODY_ASLEEP, true);
                break;
            }
            if (t1 < tick_seconds) {
                t0 = t1;
                t1 = tick_seconds;
                continue;
            }
            break;
        }
        if (fabsf(b.velocity.y) > 1.0f) b.set_flag(BODY_ON_GROUND, false);
        b.force = vec3();
    }
}

bool Engine::collision_detect(RigidBody& b) {
    Entity* e = b.entity;
    if (!e) return false;
    if (e->ent_type == ent_path_corner || e->net_type == net_casing) return false;
    // The terrain has no contact test of its own yet, so the map and the bodies are all there is.
    if (map_collision(b)) return true;
    if (e->player || e->constructable) return body_collision(b);
    return false;
}

bool Engine::map_collision(RigidBody& b) {
    Entity* e = b.entity;
    if (!e || b.flag(BODY_NOCLIP)) return false;
    Player* player = e->player;

    // A crouching player's box is tested at half height.
    float q = (player && player->move_state == 3) ? 2.0f : 1.0f;
    const vec3 c0 = b.aabb[0], c7 = b.aabb[7];
    // Players also test the middles of four box faces.
    const vec3 extra[4] = {c0 + vec3(c7.x / 2, 0, c7.z / 2), c0 + vec3(0, c7.y / 2, c7.z / 2),
                           c0 + vec3(c7.x / 2, c7.y, c7.z / 2), c0 + vec3(c7.x, c7.y / 2, c7.z / 2)};
    int points = player ? 12 : 8;

    plane_t plane;
    plane.normal = vec3(0, 1, 0);
    plane.d = 0.0f;
    bool contact = false;
    for (int i = 0; i < points; i++) {
        vec3 point = i < 8 ? vec3(b.aabb[i].x, b.aabb[i].y / q, b.aabb[i].z) : extra[i - 8];
        vec3 P = point - b.center + e->position;
        vec3 O = point - b.center + b.prev_position;
        bool use = b.flag(BODY_PLAYER) && input.use;
        float depth = 0.0f;
        vec3 unused;
        content_flag_t flags = {};
        if (!bsp.collision_detect(P, O, &plane, &depth, b.water_depth, surface_list, use, unused,
                                  b.velocity, b.touch_model, b.bsp_platform, flags))
            continue;
        b.set_flag(BODY_IN_LAVA, flags.lava);
        b.set_flag(BODY_IN_SLIME, flags.slime);
        b.set_flag(BODY_IN_WATER, flags.water);

        if (b.flag(BODY_PLAYER)) {
            b.step_surface = (flags.surface & 0x1000) ? 0x1000
                             : (flags.surface & 0x40) ? 0x40
                             : (flags.surface & 0x2000) ? 0x2000
                                                        : 0;
            if (fabsf(b.velocity.x) > 0.25f || fabsf(b.velocity.z) > 0.25f) {
                vec3 raised = P + vec3(0, 20, 0);
                float raised_depth = 0.0f;
                content_flag_t raised_flags = {};
                if (!bsp.collision_detect(raised, O, &plane, &raised_depth, b.water_depth, surface_list,
                                          use, unused, b.velocity, b.touch_model, b.bsp_platform,
                                          raised_flags)) {
                    // A step: climb it instead of stopping.
                    e->position += vec3(0, 1, 0);
                    b.velocity += vec3(0, 0.25f, 0);
                    b.set_flag(BODY_ON_GROUND, true);
                    if (player) {
                        float limit = player->haste ? 3.0f * player->haste_factor : 3.0f * 1.2f;
                        float speed = b.velocity.magnitude();
                        if (speed > limit) {
                            b.velocity.x *= limit / speed;
                            b.velocity.z *= limit / speed;
                        }
                    }
                    continue;
                }
            }
        }

        if (b.bsp_platform > 0) {
            if (b.bsp_platform < Bsp::max_models && is_mover_type(bsp.model_type[b.bsp_platform])) {
                vec3 push = bsp.model_offset[b.bsp_platform] - e->position;
                b.velocity += push.normalize() * 10.0f;
            }
            b.bsp_platform = 0;
        }
        b.undo_step();
        contact = true;
    }

    // A fast player could pass a thin wall between two steps: trace the corners' paths.
    if (!contact && player && b.velocity.magnitude() > 6.0f) {
        for (int i = 0; i < 8; i++) {
            vec3 normal;
            bsp.trace(b.aabb[i] - b.center + b.prev_position, b.aabb[i] - b.center + e->position, normal);
            if (bsp.trace_hit) {
                bsp.trace_hit = false;
                contact = true;
                break;
            }
        }
    }
    if (!contact) return false;

    b.set_flag(BODY_ON_GROUND, true);
    if (b.velocity.y <= -0.5f) {
        b.set_flag(BODY_LANDED, true);
        b.impact_velocity = b.velocity.y;
    }
    vec3 n = -plane.normal;
    ClipVelocity(b.velocity, n);
    b.velocity += vec3(0, 0.01f, 0);
    b.contact_count++;
    return true;
}

bool Engine::body_collision(RigidBody& b) {
    Entity* self = b.entity;
    if (!self) return false;
    int limit = max_dynamic < (int)entity_list.size() ? max_dynamic : (int)entity_list.size();
    for (int i = 0; i < limit; i++) {
        Entity* o = entity_list[i];
        if (!o || o == self || !o->rigid) continue;
        int st = self->ent_type, ot = o->ent_type;
        if ((st == ENT_SENTRY_BASE && ot == ENT_SENTRY) || (st == ENT_SENTRY && ot == ENT_SENTRY_BASE) ||
            st == ENT_FREE || ot == ENT_FREE || (st == ENT_BOT && ot == ENT_BOT))
            return false;
        bool finished = o->constructable && o->constructable->build_countdown == 0;
#ifdef _WIN32
        // The server also collides with every sentry base and pushes close bodies apart.
        bool candidate = ot == ENT_LOCAL_PLAYER || ot == ENT_SENTRY_BASE || (ot == ENT_SENTRY && finished);
#else
        bool candidate = ot == ENT_LOCAL_PLAYER || (ot == ENT_SENTRY_BASE && finished);
#endif
        if (candidate) {
            vec3 A[8], B[8];
            for (int k = 0; k < 8; k++) {
                A[k] = box_corner(b, k, *self);
                B[k] = box_corner(*o->rigid, k, *o);
            }
            if (gjk(A, B, 10, 8, 8)) return true;
        }
#ifdef _WIN32
        if (b.collision_distance(*o->rigid)) return true;
#endif
    }
    return false;
}

void Engine::handle_springs() {
    int first_spring = find_type(2, 0), first_anchor_type = find_type(29, 0);
    if (first_spring < 0 || first_anchor_type < 0) return;
    Entity* e = entity_list[first_spring];
    if (!e->rigid || e->rigid->num_vertices <= 0 || !e->rigid->vertices) return;
    RigidBody& b = *e->rigid;
    int local = find_type(ENT_LOCAL_PLAYER, 0);
    vec3 anchor = local >= 0 ? entity_list[local]->position : vec3();

    vec3 Q = e->position + b.vertices[0].position;
    vec3 P = Q + b.center;
    vec3 vp = b.velocity + vec3::crossproduct(b.angular_velocity, P);
    vec3 Fs = (Q - anchor) * -0.6f;
    float ss = Fs * Fs;
    vec3 F = ss > 0.0f ? Fs + Fs * ((vp * Fs) / ss) * -0.1f : Fs;
    b.force += F;
    b.torque += vec3::crossproduct(P, F);
    float fm = b.force.magnitude(), tm = b.torque.magnitude();
    if (fm > 100.0f) b.force *= 100.0f / fm;
    if (tm > 100.0f) b.torque *= 100.0f / tm;
}
