// The sentry turret: built in front of the local player on a base of its own, cancelled by letting
// go of the build key early, then watching for players, turning to them and firing the builder's
// machinegun (and at level 3 its rockets). It fights for its builder's team: it never aims at
// its builder, nor in a team game at the builder's team-mates.
#include <cstdlib>
#include <vector>

#include "engine/common.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "game/constructable.h"
#include "game/player.h"
#include "game/quake3.h"
#include "game/quake3_assets.h"
#include "physics/rigidbody.h"
#include "sound/sound.h"

namespace {

const int SOUND_SENTRY_BUILD = 322;
const int SENTRY_LIMIT = 11;
const int BUILD_TICKS = 375;
const int CANCELLABLE_ABOVE = 125;
const float TRACK_RANGE = 1500.0f, FIRE_RANGE = 1400.0f;

Entity* at(std::vector<Entity*>& list, int i) { return i >= 0 && (size_t)i < list.size() ? list[(size_t)i] : nullptr; }

}  // namespace

void Quake3::build_sentry() {
    if (!host) return;
    std::vector<Entity*>& list = host->game_entities();
    int builder = -1;
    for (size_t i = 0; i < list.size() && i < (size_t)host->player_slots(); i++)
        if (list[i] && list[i]->ent_type == ENT_LOCAL_PLAYER && list[i]->player) {
            builder = (int)i;
            break;
        }
    if (builder < 0) return;
    Entity& owner = *list[(size_t)builder];
    Player& p = *owner.player;
    if (p.sentry_build) return;
    if (p.sentry_count >= SENTRY_LIMIT) {
        debugf("Sentry already constructed\n");
        return;
    }
    const int slot = host->claim_dynamic_slot();
    if (slot < 0) return;
    Entity& sentry = *list[(size_t)slot];
    sentry.ent_type = ENT_SENTRY;  // taken before the base asks for a slot
    const int base_slot = host->claim_dynamic_slot();
    if (base_slot < 0) {
        // No room for the base: no sentry either.
        release_slot(sentry, slot);
        return;
    }
    p.sentry_count++;
    p.sentry_build = BUILD_TICKS;

    Constructable* c = new Constructable;
    c->owner = &sentry;
    c->owner_index = builder;
    c->team = p.team;
    c->base_index = base_slot;
    c->build_countdown = BUILD_TICKS;
    sentry.constructable = c;
    RigidBody* b = attach_body(sentry, GAME_MODEL_SENTRY_FIRST);
    for (vec3& corner : b->model.aabb) corner.y -= 20.0f;
    sentry.position = owner.position - host->game_camera().forward * 100.0f + vec3(0, 25, 0);
    b->prev_position = sentry.position;
    sentry.flags |= ENT_VISIBLE;

    Entity& base = *list[(size_t)base_slot];
    base.ent_type = ENT_SENTRY_BASE;
    RigidBody* bb = attach_body(base, GAME_MODEL_SENTRY_BASE);
    base.position = sentry.position + vec3(0, 0, -5);
    bb->prev_position = base.position;
    base.flags |= ENT_VISIBLE;
    host->game_sound().play_wave(owner.position, SOUND_SENTRY_BUILD);
}

void Quake3::step_sentry(int index) {
    if (!host) return;
    std::vector<Entity*>& list = host->game_entities();
    Entity* e = at(list, index);
    if (!e || !e->constructable) return;
    Constructable& c = *e->constructable;
    Entity* base = at(list, c.base_index);
    if (c.level < 3 && base) base->position = e->position - vec3(0, 30, 5);

    // Building: letting go of the key early cancels it, and both slots are free again.
    if (c.build_countdown) {
        const bool cancel = c.build_countdown > CANCELLABLE_ABOVE && !host->game_input().control;
        c.build_countdown--;
        if (cancel) {
            debugf("building cancelled\n");
            if (base && base->ent_type == ENT_SENTRY_BASE) {
                release_slot(*base, c.base_index);
            }
            Entity* builder = at(list, c.owner_index);
            if (builder && builder->player) builder->player->sentry_build = 0;
            release_slot(*e, index);  // deletes the sentry component too
        }
        return;
    }
    if (c.machinegun_cooldown) c.machinegun_cooldown--;
    if (c.rocket_cooldown) c.rocket_cooldown--;
    if (!e->rigid) return;

    Entity* builder = at(list, c.owner_index);
    Player* owner = builder ? builder->player : nullptr;
    // Only the player slots hold players.
    const size_t slots = (size_t)host->player_slots() < list.size() ? (size_t)host->player_slots() : list.size();
    for (size_t i = 0; i < slots && c.state != SENTRY_FIRING; i++) {
        Entity* t = list[i];
        if ((int)i == index || !t || !t->player || (int)i == c.owner_index) continue;
        if (t->player->type == PLAYER_NONE) continue;
        if (gametype != GAMETYPE_DEATHMATCH && c.team != TEAM_NONE && t->player->team == c.team) continue;
        vec3 d = t->position - e->position;
        const float distance = d.magnitude();
        // The firing range lies inside the tracking range, so one ray answers both.
        const bool in_sight = distance < TRACK_RANGE && host->game_hitscan(e->position, d, index, -1.0f) == (int)i;
        if (distance < TRACK_RANGE) {
            if (in_sight) {
                e->rigid->lookat(t->position);
                if (c.state != SENTRY_FIRING) c.state = SENTRY_TRACKING;
            }
        } else if (c.state == SENTRY_TRACKING) {
            c.state = SENTRY_IDLE;
        }
        if (distance < FIRE_RANGE) {
            if (t->player->move_state == MOVE_DEAD || t->player->health <= 0) {
                c.state = SENTRY_IDLE;
            } else if (c.machinegun_cooldown == 0 && in_sight) {
                e->rigid->lookat(t->position);
                c.state = SENTRY_FIRING;
            }
        } else if (c.state == SENTRY_FIRING) {
            c.state = SENTRY_TRACKING;
        }
    }
    // Firing: the builder's weapons, from the turret. A sentry whose builder left stays quiet.
    if (c.state == SENTRY_FIRING && owner) {
        const bool client_program = host->net_client();
        if (c.machinegun_cooldown == 0) handle_machinegun(*owner, &c, c.owner_index, client_program);
        if (c.level >= 3 && c.rocket_cooldown == 0) handle_rocketlauncher(*owner, &c, c.owner_index, client_program);
        c.state = SENTRY_TRACKING;
    }
}
