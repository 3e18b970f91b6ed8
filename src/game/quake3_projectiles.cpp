// Missiles, beams and marks against the players: the fuse, the explosion and the after-effect,
// the direct hit and the splash (each player hurt once by each), the push away from the blast
// and the kill that credits the shooter.
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/common.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "game/net_state.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/quake3.h"
#include "physics/rigidbody.h"
#include "render/light.h"
#include "sound/sound.h"

namespace {

const int SOUND_EXPLOSION = 245, SOUND_ROCKET_FLY = 246, SOUND_PLASMA_FLY = 247, SOUND_PLASMA_EXPLOSION = 248;
const int MODEL_PLASMA_MARK = 5, MODEL_EXPLOSION = 6;
const int EXPLOSION_ICON_LAST = 66;
const int MISSILE_TICKS = 2500;  // a missile that meets nothing is gone after 20 seconds
const int TRAIL_PARTICLES = 5000;
const float MISSILE_HALF_SIZE = 2.0f;
// The push of a blast grows as the victim is nearer, up to that at this distance: closer than
// that (or at the centre) it would be unbounded.
const float KNOCKBACK_NEAREST = 10.0f, KNOCKBACK_FARTHEST = 50.0f;

struct missile_t {
    unsigned weapon;
    int net_kind;
    int model;
    float speed, force;
    bool gravity;
    int damage;
    float radius;
    int kind;
    bool armed;
    int fuse, frames, max_bounces;
    int splash;
    float splash_radius, knockback;
    vec3 explosion_color;
    float explosion_intensity;
    int explosion_sound, fly_sound, hit_sound;
    float light_intensity;  // the missile's own light, 0 for none
    vec3 light_color;
};

const missile_t missiles[] = {
    {WEAPON_GRENADE, NET_KIND_GRENADE, 1, 25.0f, 0.0f, true, 100, 50.0f, 1, true, 120, 10, 20, 50, 250.0f, 250.0f,
     vec3(1, 0, 0), 500.0f, SOUND_EXPLOSION, -1, -1, 0.0f, vec3()},
    {WEAPON_ROCKET, NET_KIND_ROCKET, 0, 6.25f, 10.0f, false, 100, 25.0f, 1, true, 0, 10, 0, 50, 250.0f, 250.0f,
     vec3(1, 0, 0), 500.0f, SOUND_EXPLOSION, SOUND_ROCKET_FLY, SOUND_EXPLOSION, 1000.0f, vec3(1, 1, 1)},
    {WEAPON_PLASMA, NET_KIND_PLASMA_BOLT, 18, 10.0f, 10.0f, false, 20, 25.0f, 2, false, 0, 10, 1, 15, 75.0f, 10.0f,
     vec3(0, 0, 1), 200.0f, SOUND_PLASMA_EXPLOSION, SOUND_PLASMA_FLY, SOUND_PLASMA_EXPLOSION, 1000.0f, vec3(0, 0, 1)},
};

const char* weapon_word(unsigned weapon) {
    switch (weapon) {
    case WEAPON_GAUNTLET: return "gauntlet";
    case WEAPON_MACHINEGUN: return "machinegun";
    case WEAPON_SHOTGUN: return "shotgun";
    case WEAPON_GRENADE: return "grenade launcher";
    case WEAPON_ROCKET: return "rocket launcher";
    case WEAPON_RAILGUN: return "railgun";
    case WEAPON_LIGHTNING: return "lightning gun";
    case WEAPON_PLASMA: return "plasma gun";
    default: return "weapon";
    }
}

}  // namespace

int Quake3::launch_projectile(int shooter, unsigned weapon, const vec3& origin, const vec3& aim, const Frame& frame,
                              float factor) {
    const missile_t* m = nullptr;
    for (const missile_t& row : missiles)
        if (row.weapon == weapon) m = &row;
    if (!m || !host) return -1;
    const int slot = claim_effect(ENT_EFFECT, MISSILE_TICKS);
    if (slot < 0) return -1;
    std::vector<Entity*>& list = host->game_entities();
    Entity& e = *list[(size_t)slot];
    RigidBody* b = attach_body(e, m->model);
    if (weapon != WEAPON_GRENADE) {
        // A flying missile meets the map as a point, not as its model's box: the rocket's is
        // 56 units long and would catch the floor and the walls beside its path.
        for (int k = 0; k < 8; k++)
            b->model.aabb[k] = b->model.center + vec3(k & 4 ? MISSILE_HALF_SIZE : -MISSILE_HALF_SIZE,
                                                      k & 2 ? MISSILE_HALF_SIZE : -MISSILE_HALF_SIZE,
                                                      k & 1 ? MISSILE_HALF_SIZE : -MISSILE_HALF_SIZE);
    }
    Frame f = frame;
    f.set(b->model.orientation);
    e.position = origin;
    b->prev_position = origin;
    b->velocity = aim * m->speed;
    b->force = aim * m->force;
    b->set_flag(BODY_GRAVITY, m->gravity);
    if (weapon == WEAPON_GRENADE) {
        b->angular_velocity = vec3(1.1f, 0.1f, 1.1f);
        b->set_flag(BODY_DAMP_GROUND, true);
        b->set_flag(BODY_DAMP_ANGULAR, true);
    }
    e.net_type = m->net_kind;
    const Entity* from = shooter >= 0 && (size_t)shooter < list.size() ? list[(size_t)shooter] : nullptr;
    e.leaf = from ? from->leaf : 0;
    e.flags |= ENT_VISIBLE;
    if (weapon != WEAPON_PLASMA) {
        e.flags |= ENT_TRAIL;
        e.trail_count = TRAIL_PARTICLES;
    }
    if (m->light_intensity > 0.0f) {
        e.light = new Light(&e, 999, host->light_scale());
        e.light->color = m->light_color;
        e.light->intensity = m->light_intensity;
    }
    Projectile* p = attach_projectile(e);
    snprintf(p->action, sizeof(p->action), "damage %d", (int)(m->damage * factor));
    p->radius = m->radius;
    p->kind = m->kind;
    p->armed = m->armed ? 1 : 0;
    p->fuse = m->fuse;
    p->frames = m->frames;
    p->max_bounces = m->max_bounces;
    p->splash_damage = (int)(m->splash * factor);
    p->splash_radius = m->splash_radius;
    p->knockback = m->knockback;
    p->light_color = m->explosion_color;
    p->light_intensity = m->explosion_intensity;
    p->explosion_sound = m->explosion_sound;
    p->fly_sound = m->fly_sound;
    p->hit_sound = m->hit_sound;
    p->owner_index = shooter;
    if (weapon == WEAPON_ROCKET) p->fly_source = host->game_sound().play_wave_loop(e.position, m->fly_sound);
    return slot;
}

void Quake3::check_projectiles(Player* player, Entity* entity, Entity*, int player_index, int entity_index,
                               std::vector<Entity*>& list) {
    if (!host || !entity || !entity->projectile || !player) return;
    Projectile& pr = *entity->projectile;
    RigidBody* body = entity->rigid;
    Sound& sound = host->game_sound();

    // 1. The fuse and the after-effect.
    if (pr.live) {
        // At rest also when the dynamics put its body to sleep (its velocity is then left as it was).
        const bool stopped = pr.detonate || (body && (body->contact_count > pr.max_bounces || body->flag(BODY_ASLEEP) ||
                                                      body->velocity.magnitude_sq() < 1e-8f));
        if (stopped) {
            entity->flags &= (unsigned char)~ENT_TRAIL;
            if (pr.armed && pr.fuse > 0 && !pr.detonate) {
                pr.fuse--;
            } else if (pr.armed) {
                // The blast: the touch becomes the splash, and everyone is hurt once more.
                pr.detonate = false;
                pr.radius = pr.splash_radius;
                snprintf(pr.action, sizeof(pr.action), "damage %d", pr.splash_damage);
                pr.touched_mask = 0;
                if (body) {
                    body->velocity = vec3();
                    body->force = vec3();
                    body->set_flag(BODY_GRAVITY, false);
                }
                if (pr.light_intensity > 0.0f) {
                    if (!entity->light) entity->light = new Light(entity, 999, host->light_scale());
                    entity->light->intensity = pr.light_intensity;
                    entity->light->color = pr.light_color;
                }
                pr.armed = 0;
                if (pr.fly_source >= 0) sound.audio.stop(pr.fly_source);
                pr.fly_source = -1;
                if (pr.explosion_sound >= 0) sound.play_wave(entity->position, pr.explosion_sound);
                return;
            } else if (pr.frames <= 0) {
                free_effect(entity_index);
                return;
            } else {
                if (pr.kind == 2 && body && model_list && MODEL_PLASMA_MARK < num_models &&
                    body->model.vertices != model_list[MODEL_PLASMA_MARK].vertices) {
                    entity->net_type = NET_KIND_PLASMA_MARK;
                    body->model.clone(model_list[MODEL_PLASMA_MARK]);
                    body->model.entity = entity;
                }
                if (pr.kind == 1 && body && model_list && MODEL_EXPLOSION < num_models) {
                    if (body->model.vertices != model_list[MODEL_EXPLOSION].vertices) {
                        entity->net_type = NET_KIND_EXPLOSION_MARK;
                        body->model.clone(model_list[MODEL_EXPLOSION]);
                        body->model.entity = entity;
                    }
                    const int icon = EXPLOSION_ICON_LAST - (pr.frames < 7 ? pr.frames : 7);
                    if (icon >= 0 && icon < (int)icons.size()) body->model.texture = icons[(size_t)icon].texture;
                }
                pr.frames--;
            }
        }
    }

    // The shooter: credited only when its slot holds a player.
    const bool owner_valid = pr.owner_index >= 0 && (size_t)pr.owner_index < list.size() &&
                             pr.owner_index < host->player_slots() && list[(size_t)pr.owner_index] &&
                             list[(size_t)pr.owner_index]->player;
    Player* shooter = owner_valid ? list[(size_t)pr.owner_index]->player : nullptr;
    Entity* victim_entity = player_index >= 0 && (size_t)player_index < list.size() ? list[(size_t)player_index] : nullptr;
    if (!victim_entity) return;

    // 2. A missile leaves its own shooter alone until it has met the map.
    if (player_index == pr.owner_index && (!body || body->contact_count < 1)) return;
    // 3. Team-mates are spared in a team game (the shooter's own blast still hurts it).
    if (shooter && gametype != GAMETYPE_DEATHMATCH && shooter != player && shooter->team == player->team) return;

    // 4. The touch.
    const vec3 d = victim_entity->position - entity->position;
    const float distance = d.magnitude();
    if (!(distance < pr.radius) || pr.action[0] == '\0') return;
    if (player_index < 0 || player_index >= 32 || (pr.touched_mask & (1u << player_index))) return;
    if (player->health <= 0) return;
    pr.touched_mask |= 1u << player_index;
    if (pr.action[0] != ' ') {
        run_console(player_index, pr.action, host->game_menu(), list);
        if (shooter && shooter != player) shooter->hits++;
    }
    // A missile that meets a player explodes there.
    if (pr.live && pr.armed && pr.splash_radius > 0.0f) pr.detonate = true;

    if (player->health < 1 && !player->death_counted) {
        if (shooter)
            score_kill(pr.owner_index, player_index, weapon_word(shooter->weapon));
        else {
            // Nobody left to credit: a death without a message.
            player->death_counted = true;
            player->deaths++;
        }
    }

    // The push away from the blast, stronger nearer, never more than at KNOCKBACK_NEAREST.
    if (pr.knockback > 0.0f && !pr.armed && victim_entity->rigid) {
        float l = distance < KNOCKBACK_FARTHEST ? distance : KNOCKBACK_FARTHEST;
        if (l < KNOCKBACK_NEAREST) l = KNOCKBACK_NEAREST;
        const vec3 dir = distance > 1e-4f ? d * (1.0f / distance) : vec3(0.0f, 1.0f, 0.0f);
        victim_entity->rigid->velocity += dir * (pr.knockback / l);
    }
    if (pr.hit_sound >= 0) play_for(*player, entity->position, pr.hit_sound);
}
