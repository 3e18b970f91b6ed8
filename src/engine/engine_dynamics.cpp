// The per-tick motion of the bodies: integration in sub-steps, and contact with the map and with
// other bodies. A colliding sub-step is undone (keeping the velocity the response produced) and
// retried at half length; the eleventh contact within one tick puts the body to sleep.
#include <cmath>

#include "game/constructable.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "physics/geometry.h"
#include "game/player.h"
#include "physics/rigidbody.h"

namespace {

const float tick_seconds = 0.008f;
const int max_retries = 10;

const float step_height = 20.0f;  // a blocked point free this much higher is a step to climb
const float step_speed = 0.25f;   // horizontal speed from which a blocked point may step up
const float fast_speed = 6.0f;    // from this speed a player's corners are traced between steps
const float thin_wall = 2.0f;     // ...and from this move in one sub-step
// A brush model that moved further than this in one tick was put there, not moved: it pushes
// nothing.
const float mover_jump = 24.0f;
const int max_normal_samples = 256;

// The map writes a plane only when it found the side a point came through.
bool written(const plane_t& p) { return p.normal.x != 0.0f || p.normal.y != 0.0f || p.normal.z != 0.0f; }

plane_t unwritten() {
    plane_t p;
    p.normal = vec3();
    p.d = 0.0f;
    return p;
}

// A body box corner in the world, placed as the map test places it.
vec3 placed_corner(const RigidBody& b, int k, const vec3& position) {
    return b.model.aabb[k] - b.model.center + position;
}

}  // namespace

void Engine::track_movers() {
    movers_moving = false;
    if (mover_map != (const void*)bsp.file_image) {
        // Another map (or none): its brush models start where they are, at rest.
        for (int k = 0; k < Bsp::max_models; k++) {
            mover_last_offset[k] = bsp.model_offset[k];
            mover_delta[k] = vec3();
        }
        mover_map = bsp.file_image;
        return;
    }
    for (int k = 0; k < Bsp::max_models; k++) {
        vec3 d = bsp.model_offset[k] - mover_last_offset[k];
        mover_delta[k] = d.magnitude_sq() > mover_jump * mover_jump ? vec3() : d;
        mover_last_offset[k] = bsp.model_offset[k];
        if (mover_delta[k].magnitude_sq() > 0.0f) movers_moving = true;
    }
}

void Engine::dynamics() {
    track_movers();
    // The list may grow while bodies move (nothing here adds to it, but its size is read anew).
    for (size_t k = 0; k < entity_list.size(); k++) {
        Entity* e = entity_list[k];
        if (!e || !e->rigid || (e->flags & ENT_LOGIC)) continue;
        if (!g_collision && (int)k >= max_player) continue;
        RigidBody& b = *e->rigid;
        mover_carry = vec3();
        mover_carried = false;
        // An asleep body stays where it is, and while no mover moves, nothing can come to it:
        // its contact tests would find what they found when it fell asleep.
        bool skip = b.flag(BODY_ASLEEP) && !movers_moving;
        // Every volume met in any sub-step counts; one left asleep stays in the volumes it was in.
        if (!skip) b.touched_models.clear();

        float t0 = 0.0f, t1 = tick_seconds;
        int retries = 0;
        while (!skip) {
            cfg_t saved;
            b.save_config(saved);
            b.integrate(t1 - t0);
            if (e->brush_model != -1) break;  // movers go where the game sends them
            // An asleep body did not move: it comes from where it is.
            if (b.flag(BODY_ASLEEP)) b.prev_position = e->position;
            if (collision_detect(b)) {
                vec3 response = b.velocity;
                b.load_config(saved);
                b.velocity = response;
                // Where it was may be in the ground too (a body put there, or ground loaded under
                // it): it comes out on top.
                if (terrain_touched) terrain.lift(b);
                // A mover that ran into the body takes it along, once a tick, unless that would
                // put the body into the world.
                if (!mover_carried && mover_carry.magnitude_sq() > 0.0f) {
                    mover_carried = true;
                    bool free = true;
                    for (int i = 0; i < 8 && free; i++) {
                        vec3 p = placed_corner(b, i, e->position + mover_carry);
                        point_contact_t c = bsp.point_contact(p, p);
                        if (c.inside && c.model == 0) free = false;
                    }
                    if (free) e->position += mover_carry;
                }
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
    // Path corners and bullet casings have no contact test.
    if (e->ent_type == ENT_PATH_CORNER || e->net_type == NET_CASING) return false;
    terrain_touched = false;
    if (map_collision(b)) return true;
    if (!b.flag(BODY_NOCLIP) && terrain.collision_detect(b)) {
        terrain_touched = true;
        return true;
    }
    if (e->player || e->constructable) return body_collision(b);
    return false;
}

namespace {

// The side of a solid brush that the segment s to e enters first, found by stepping along it in
// pieces of about one unit; false when no piece lands inside a brush through a side.
bool entered_side(const Bsp& bsp, const vec3& s, const vec3& e, plane_t& out) {
    vec3 d = e - s;
    int n = (int)ceilf(d.magnitude());
    if (n < 1) n = 1;
    if (n > max_normal_samples) n = max_normal_samples;
    vec3 prev = s;
    for (int i = 1; i <= n; i++) {
        vec3 p = s + d * ((float)i / (float)n);
        point_contact_t c = bsp.point_contact(p, prev);
        if (c.inside && written(c.plane)) {
            out = c.plane;
            return true;
        }
        prev = p;
    }
    return false;
}

}  // namespace

bool Engine::map_collision(RigidBody& b) {
    Entity* e = b.entity;
    if (!e || b.flag(BODY_NOCLIP)) return false;
    Player* player = e->player;

    // A crouching player's box is tested at half height.
    float q = (player && player->move_state == MOVE_CROUCHING) ? 2.0f : 1.0f;
    const vec3 c0 = b.model.aabb[0], c7 = b.model.aabb[7];
    // Players test four more points, taken from the box corners.
    const vec3 extra[4] = {c0 + vec3(c7.x / 2, 0, c7.z / 2), c0 + vec3(0, c7.y / 2, c7.z / 2),
                           c0 + vec3(c7.x / 2, c7.y, c7.z / 2), c0 + vec3(c7.x, c7.y / 2, c7.z / 2)};
    const int points = player ? 12 : 8;
    const bool use = b.flag(BODY_PLAYER) && input.use;

    // The plane the response clips against: the last side any test found.
    plane_t plane;
    plane.normal = vec3(0, 1, 0);
    plane.d = 0.0f;
    bool contact = false;
    // The strongest push of a mover that ran into the body: speed (m/s) along its contact normal.
    vec3 push_normal;
    float push_speed = 0.0f;
    // The liquids around any of the points, whether or not it touched something solid, and the
    // depth of the deepest point below a water surface.
    bool lava = false, slime = false, water = false;
    float deepest = NO_WATER_DEPTH;
    unsigned stepped = 0;  // points that climbed a step

    for (int i = 0; i < points; i++) {
        vec3 point = i < 8 ? vec3(b.model.aabb[i].x, b.model.aabb[i].y / q, b.model.aabb[i].z) : extra[i - 8];
        vec3 P = point - b.model.center + e->position;
        vec3 O = point - b.model.center + b.prev_position;
        const point_contact_t c = bsp.point_contact(P, O, use);
        // Every volume met in the tick counts: the body gathers them over its points and sub-steps.
        b.touched_models.add_all(c.triggers);
        if (written(c.plane)) plane = c.plane;
        if (c.model > 0) b.bsp_platform = c.model;
        lava |= c.flags.lava;
        slime |= c.flags.slime;
        if (c.flags.water) {
            water = true;
            if (c.water_depth < NO_WATER_DEPTH && (deepest >= NO_WATER_DEPTH || c.water_depth > deepest))
                deepest = c.water_depth;
        }
        if (!c.inside) continue;

        if (b.flag(BODY_PLAYER)) {
            // The footsteps bit the surface has, metal before flesh before none.
            b.step_surface = 0;
            for (uint32_t bit : {SURF_METALSTEPS, SURF_FLESH, SURF_NOSTEPS}) {
                if (!(c.flags.surface & bit)) continue;
                b.step_surface = (int)bit;
                break;
            }
            // Only the points at the feet (the bottom corners and the first extra point) find
            // steps: a ledge at head height is no step to climb.
            bool feet = i < 8 ? (i & 2) == 0 : i == 8;
            if (feet && (fabsf(b.velocity.x) > step_speed || fabsf(b.velocity.z) > step_speed)) {
                vec3 raised = P + vec3(0, step_height, 0);
                // Its trigger volumes are not the body's: the body is not up there.
                const point_contact_t up = bsp.point_contact(raised, O, use);
                if (written(up.plane)) plane = up.plane;
                if (up.model > 0) b.bsp_platform = up.model;
                if (!up.inside) {
                    // A step: climb it instead of stopping.
                    stepped |= 1 << i;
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

        // A mover (of this test's brush model) that came at the body pushes it with its own
        // motion along the contact normal.
        if (c.model > 0 && c.model < (int)bsp.num_models && c.model < Bsp::max_models &&
            is_mover_type(bsp.model_type[c.model]))
            mover_contact(b, c.model, P, O, c.plane, push_normal, push_speed);
        if (b.bsp_platform > 0) b.bsp_platform = 0;
        b.undo_step();
        contact = true;
    }

    b.set_flag(BODY_IN_LAVA, lava);
    b.set_flag(BODY_IN_SLIME, slime);
    b.set_flag(BODY_IN_WATER, water);
    b.water_depth = deepest;

    // A player's corners can step over a wall thinner than one sub-step's move: trace their
    // paths, except those of the feet that are climbing a step. A trace that only grazed a
    // brush, entering none of its sides, is no contact.
    const float moved = (e->position - b.prev_position).magnitude();
    if (!contact && player && (b.velocity.magnitude() > fast_speed || moved > thin_wall)) {
        for (int i = 0; i < 8; i++) {
            if (stepped & (1 << i)) continue;
            vec3 from = placed_corner(b, i, b.prev_position), to = placed_corner(b, i, e->position);
            if (!bsp.trace(from, to, CONTENTS_BODY_SOLID).hit) continue;
            plane_t side = unwritten();
            if (!entered_side(bsp, from, to, side)) continue;
            // Clipped against the wall this corner ran into.
            plane = side;
            contact = true;
            break;
        }
    }
    if (!contact) return false;

    b.set_flag(BODY_ON_GROUND, true);
    if (b.velocity.y <= -0.5f) {
        b.set_flag(BODY_LANDED, true);
        b.impact_velocity = b.velocity.y;
    }
    vec3 n = -plane.normal;
    clip_velocity(b.velocity, n);
    b.velocity += vec3(0, 0.01f, 0);
    if (push_speed > 0.0f) {
        float along = b.velocity * push_normal;
        if (along < push_speed) b.velocity += push_normal * (push_speed - along);
    }
    b.contact_count++;
    return true;
}

void Engine::mover_contact(RigidBody& b, int model, const vec3& P, const vec3& O, const plane_t& found,
                           vec3& push_normal, float& push_speed) {
    const vec3 d = mover_delta[model];
    if (d.magnitude_sq() <= 0.0f) return;  // a resting mover is a wall like any other
    vec3 n;
    if (written(found)) {
        n = found.normal;
    } else {
        // The body was already inside where the mover is now: the mover came to it. The side it
        // came through is the one the body was outside of before the mover moved.
        const plane_t side = bsp.point_contact(P, O + d).plane;
        n = written(side) ? side.normal : vec3(d).normalize();
    }
    float along = d * n;  // world units the mover came toward the body this tick
    bool on_top = n.y > 0.7f;
    if (along <= 0.0f && !on_top) return;
    b.set_flag(BODY_ASLEEP, false);  // a body resting on it goes along
    if (along > 0.0f) {
        float speed = along / (tick_seconds * world_units_per_metre);
        if (speed > push_speed) {
            push_speed = speed;
            push_normal = n;
        }
    }
    if (mover_carried) return;
    // Standing on it, the body goes along with all of its motion; touched from the side, out
    // along the normal.
    vec3 carry = on_top ? d : n * along;
    if (carry.magnitude_sq() > mover_carry.magnitude_sq()) mover_carry = carry;
}

bool Engine::body_collision(RigidBody& b) {
    Entity* self = b.entity;
    if (!self || self->ent_type == ENT_FREE) return false;
    int limit = max_dynamic < (int)entity_list.size() ? max_dynamic : (int)entity_list.size();
    for (int i = 0; i < limit; i++) {
        Entity* o = entity_list[i];
        if (!o || o == self || !o->rigid) continue;
        int st = self->ent_type, ot = o->ent_type;
        // Free slots, two bots, and a sentry with its base pass through each other.
        if (ot == ENT_FREE || (st == ENT_BOT && ot == ENT_BOT) || (st == ENT_SENTRY_BASE && ot == ENT_SENTRY) ||
            (st == ENT_SENTRY && ot == ENT_SENTRY_BASE))
            continue;
        bool finished = o->constructable && o->constructable->build_countdown == 0;
        // The server also collides with every sentry base and pushes close bodies apart.
        bool candidate = netcode.server
                             ? ot == ENT_LOCAL_PLAYER || ot == ENT_SENTRY_BASE || (ot == ENT_SENTRY && finished)
                             : ot == ENT_LOCAL_PLAYER || (ot == ENT_SENTRY_BASE && finished);
        if (candidate) {
            // Boxes placed as the map test and the hit test place them.
            vec3 A[8], B[8];
            for (int k = 0; k < 8; k++) {
                A[k] = placed_corner(b, k, self->position);
                B[k] = placed_corner(*o->rigid, k, o->position);
            }
            if (gjk(A, B, 10, 8, 8)) return true;
        }
        if (netcode.server && b.collision_distance(*o->rigid)) return true;
    }
    return false;
}

void Engine::handle_springs() {
    int first_spring = find_type(ENT_ITEM_ARMOR_COMBAT, 0), first_anchor_type = find_type(ENT_WEAPON_LIGHTNING, 0);
    if (first_spring < 0 || first_anchor_type < 0) return;
    Entity* e = entity_list[first_spring];
    if (!e->rigid || e->rigid->model.num_vertices <= 0 || !e->rigid->model.vertices) return;
    RigidBody& b = *e->rigid;
    int local = find_type(ENT_LOCAL_PLAYER, 0);
    vec3 anchor = local >= 0 ? entity_list[local]->position : vec3();

    vec3 Q = e->position + b.model.vertices[0].position;
    vec3 P = Q + b.model.center;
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
