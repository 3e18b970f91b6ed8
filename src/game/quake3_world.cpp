// The game's per-tick pass over the map entities: movers and touch triggers against the players.
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/common.h"
#include "sound/sound.h"
#include "engine/entity.h"
#include "game/movers.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/quake3.h"
#include "map/bsp_q3.h"
#include "physics/rigidbody.h"

namespace {

// A spectator watches: it takes no items and moves no doors.
bool playing(const Entity* e) {
    // The range test counts each player type from PLAYER_LOCAL to PLAYER_REMOTE in enum order.
    // Null entities and entities without a player fail first, so callers may pass empty slots.
    return e && e->player && e->player->type >= PLAYER_LOCAL && e->player->type <= PLAYER_REMOTE &&
           e->ent_type != ENT_LOCAL_SPECTATOR;
}

}  // namespace

void Quake3::setup_func(std::vector<Entity*>& list, Bsp& map) {
    // Without a host the movers are set up for 16 player slots, and the nav array below for 0
    // nodes.
    setup_movers(list, map, host ? host->player_slots() : 16);
    build_nav_array(list, host ? host->nav_node_count() : 0);
}

void Quake3::step_world(std::vector<Entity*>& list) {
    if (!host) return;
    // Players fill the front of the list and map entities follow. The clamp covers a list shorter
    // than the slot count: 16 slots and 10 entities give 10, and neither loop below then runs.
    const size_t slots = (size_t)host->player_slots() < list.size() ? (size_t)host->player_slots() : list.size();
    for (size_t j = slots; j < list.size(); j++) {
        for (size_t i = 0; i < slots; i++) {
            if (!playing(list[i]) || !list[j]) continue;
            check_triggers(list[i]->player, list[j], (int)i, list);
            check_func(list[i]->player, list[j], (int)i, list);
            Entity* owner = list[j]->projectile ? list[j]->projectile->owner : nullptr;
            check_projectiles(list[i]->player, list[j], owner, (int)i, (int)j, list);
        }
    }
    // Movers step in a second pass, after the touches of this tick have been handled for all
    // pairs.
    for (size_t j = slots; j < list.size(); j++) {
        Entity* e = list[j];
        if (!e) continue;
        // A door or plat moves once a tick, for the nearest player: more players never make it
        // faster, and a far one never stops it for a near one.
        if (is_mover_type(e->ent_type) && e->ent_type != ENT_FUNC_TRAIN && e->ent_type != ENT_FUNC_BOBBING && e->mover) {
            // A distance is never negative, so -1 means no playing player was found, and the mover
            // is then not stepped at all. Players at 300 and 120 units leave 120 here.
            float nearest = -1.0f;
            for (size_t i = 0; i < slots; i++) {
                if (!playing(list[i])) continue;
                const float d = (list[i]->position - e->position).magnitude();
                if (nearest < 0.0f || d < nearest) nearest = d;
            }
            if (nearest >= 0.0f) {
                const mover_sound_t sound = move_mover(*e, nearest, host->game_map());
                if (sound != MOVER_SILENT) host->game_sound().play_wave(e->position, (int)sound);
                // An empty target is skipped because strcmp would match it with every entity whose
                // targetname is empty. The search only logs its matches.
                if (sound == MOVER_BUTTON && e->keys && e->keys->target[0])
                    for (size_t k = slots; k < list.size(); k++) {
                        const Entity* t = list[k];
                        if (t && t->keys && strcmp(t->keys->targetname, e->keys->target) == 0)
                            debugf("func_button triggered target %s of type %s\n", e->keys->target, t->keys->classname);
                    }
            }
        }
        // Trains and bobbing brushes are left out of the block above: they are stepped with no
        // playing player too, and take a near flag instead of a distance.
        if (e->ent_type == ENT_FUNC_TRAIN) handle_func_train(e);
        if (e->ent_type == ENT_FUNC_BOBBING) handle_func_bobbing(e);
    }
}

// Any kind of player counts: a dedicated server has bots and clients but no local player.
bool Quake3::player_near(const vec3& position, float distance) const {
    if (!host) return false;
    const std::vector<Entity*>& list = host->game_entities();
    const size_t slots = (size_t)host->player_slots() < list.size() ? (size_t)host->player_slots() : list.size();
    // The first player strictly inside the distance settles it; one exactly at the distance does
    // not count.
    for (size_t i = 0; i < slots; i++)
        if (playing(list[i]) && (list[i]->position - position).magnitude() < distance) return true;
    return false;
}

void Quake3::check_func(Player*, Entity* entity, int player_index, std::vector<Entity*>& list) {
    if (!host || !entity || player_index < 0 || (size_t)player_index >= list.size() || !list[player_index]) return;
    // The range test keeps entities whose brush_model does not fit the loaded map away from the
    // trigger handler.
    if (brush_model_in_range(entity->brush_model, host->game_map())) handle_model_trigger(list, entity, player_index);
}

void Quake3::handle_func_train(Entity* train) {
    if (!host || !train) return;
    move_train(*train, player_near(train->position, TRAIN_NEAR), host->game_map());
}

void Quake3::handle_func_bobbing(Entity* entity) {
    if (!host || !entity) return;
    move_bobbing(*entity, player_near(entity->position, TRAIN_NEAR), host->game_map());
}

