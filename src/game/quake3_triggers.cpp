// Touch triggers: pick-ups, teleporters, jump pads, hurt zones and map changes, brush volumes and
// the entities they target. Every action is typed and runs for the touching player.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/common.h"
#include "sound/sound.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "game/movers.h"
#include "game/player.h"
#include "game/quake3.h"
#include "game/trigger.h"
#include "map/parse.h"
#include "physics/rigidbody.h"

namespace {

const int SOUND_TELEPORT_IN = 239;
const int SOUND_TELEPORT_OUT = 240;
const int SOUND_JUMPPAD = 258;
const int TOUCH_COOLDOWN = 62;  // ticks a teleport or a push stays spent for the player
const float TRIGGER_TICK = 0.008f;  // one tick in seconds: a wait lasts its seconds
const int TYPE_TARGET_RELAY = 78, TYPE_TARGET_SPEAKER = 80, TYPE_TARGET_REMOVE_POWERUPS = 81;

bool is_destination(int type) { return type == 75 || type == 76 || type == 91 || type == 112; }

Entity* named(std::vector<Entity*>& list, size_t first, const char* name, bool destinations_only) {
    if (!linking_name(name)) return nullptr;
    for (size_t j = first; j < list.size(); j++) {
        Entity* e = list[j];
        if (!e || !e->keys || strcmp(e->keys->targetname, name) != 0) continue;
        if (destinations_only && !is_destination(e->ent_type)) continue;
        return e;
    }
    return nullptr;
}

bool alive(const Entity* e) { return e && e->player && e->player->health > 0 && e->player->move_state != MOVE_DEAD; }

}  // namespace

void Quake3::run_action(std::vector<Entity*>& list, int index, const trigger_action_t& action) {
    if (action.kind == ACTION_MAP) {
        // Loading replaces the entity list: never while a loop over it is running. The name was
        // checked when the map text was read; it is checked again here as the path it becomes.
        if (!safe_map_name(action.name)) {
            debugf("Refusing map change to %.64s\n", action.name);
            return;
        }
        snprintf(pending_map, sizeof(pending_map), "%s", action.name);
        return;
    }
    if (index < 0 || (size_t)index >= list.size() || !list[index] || !list[index]->player) return;
    Entity& who = *list[index];
    Player& p = *who.player;
    const size_t first = host ? (size_t)host->player_slots() : 16;
    switch (action.kind) {
    case ACTION_HEALTH:
    case ACTION_ARMOR:
    case ACTION_DAMAGE:
    case ACTION_GIVE: {
        // Items and hurt zones act through the game console, the one place their rules live.
        char text[sizeof(action.name) + 16];
        action_text(action, text, sizeof(text));
        run_console(index, text, host ? host->game_menu() : nullptr, list);
        break;
    }
    case ACTION_TELEPORT: {
        Entity* dest = named(list, first, action.name, true);
        if (!dest || p.teleport_cooldown) break;
        p.teleport_cooldown = TOUCH_COOLDOWN;
        // A destination with an angle turns the player that way, as a spawn point's does; the
        // local player's view turns with it.
        place_at(who, *dest, dest->mover && dest->mover->angle >= 0);
        if (host) {
            if (action.source >= 0 && (size_t)action.source < list.size() && list[action.source])
                host->game_sound().play_wave(list[action.source]->position, SOUND_TELEPORT_OUT);
            host->game_sound().play_wave(who.position, SOUND_TELEPORT_IN);
        }
        break;
    }
    case ACTION_PUSH: {
        Entity* target = named(list, first, action.name, false);
        if (!target || !who.rigid) break;
        RigidBody& b = *who.rigid;
        if (b.velocity.y < 0.0f) b.velocity.y = 0.0f;
        b.velocity += (target->position - who.position) * (0.015f * 1.4f);
        p.jumppad_cooldown = TOUCH_COOLDOWN;
        if (host) host->game_sound().play_wave(who.position, SOUND_JUMPPAD);
        break;
    }
    case ACTION_NONE:
    case ACTION_MAP:
        break;
    }
}

bool Quake3::take_pending_map(char* out, size_t size) {
    if (!pending_map[0]) return false;
    if (out && size) snprintf(out, size, "%s", pending_map);
    pending_map[0] = '\0';
    return true;
}

void Quake3::check_triggers(Player* player, Entity* entity, int index, std::vector<Entity*>& list) {
    if (!entity || !player || index < 0 || (size_t)index >= list.size() || !list[index]) return;
    if (entity->rigid && entity->rigid->flag(BODY_LANDED) && entity->rigid->impact_velocity <= -0.5f) {
        entity->rigid->set_flag(BODY_LANDED, false);
        if (host) host->game_sound().play_wave(entity->position, entity->rigid->landing_sound);
    }
    Trigger* t = entity->trigger;
    if (!t) return;
    const bool near = (list[index]->position - entity->position).magnitude() <= t->radius;
    // Flags are taken, returned and captured by the match rules.
    if (entity->ent_type == ENT_BLUE_FLAG || entity->ent_type == ENT_RED_FLAG) {
        if (near) touch_flag(*player, *entity, index, list);
        return;
    }
    if (near && !t->hidden) {
        bool may = player->move_state != MOVE_DEAD && player->health > 0;
        if (t->armor_capped && player->armor >= 200) may = false;
        if (t->health_capped && player->health >= 100) may = false;
        if (entity->ent_type == ENT_TRIGGER_TELEPORT && player->teleport_cooldown) may = false;
        if (may) {
            if (t->action.kind != ACTION_NONE && !t->action_run) run_action(list, index, t->action);
            t->hidden = true;
            t->action_run = true;
            entity->flags &= (unsigned char)~ENT_VISIBLE;
            t->countdown = t->wait;
            if (t->pickup_sound >= 0) play_for(*player, entity->position, t->pickup_sound);
        }
    }
}

void Quake3::tick_triggers(std::vector<Entity*>& list) {
    const size_t first = host ? (size_t)host->player_slots() : 16;
    for (size_t j = first; j < list.size(); j++) {
        Entity* entity = list[j];
        Trigger* t = entity ? entity->trigger : nullptr;
        if (!t) continue;
        if (entity->ent_type == ENT_BLUE_FLAG || entity->ent_type == ENT_RED_FLAG) {
            // A flag at its base comes back only when captured or returned; one left on the
            // ground goes home once its wait is over.
            if (!is_dropped_flag(*entity)) continue;
            t->countdown -= TRIGGER_TICK;
            if (t->countdown <= 0.0f) return_flag(list, entity->ent_type == ENT_BLUE_FLAG ? TEAM_BLUE : TEAM_RED);
            continue;
        }
        if (t->countdown > 0.0f) {
            t->countdown -= TRIGGER_TICK;
            continue;
        }
        t->speaker_played = false;
        if (t->hidden && t->noise_on && host && t->respawn_sound >= 0) host->game_sound().play_wave(entity->position, t->respawn_sound);
        if (t->noise_on) {
            t->countdown = t->wait;
        } else {
            t->hidden = false;
            t->action_run = false;
        }
    }
}

void Quake3::handle_model_trigger(std::vector<Entity*>& list, Entity* entity, int index) {
    if (!entity) return;
    const size_t max_slots = host ? (size_t)host->player_slots() : 16;
    const size_t slots = max_slots < list.size() ? max_slots : list.size();
    const int model = entity->brush_model;
    if (model <= 0) return;
    for (size_t k = 0; k < slots; k++) {
        Entity* pe = list[k];
        if (!alive(pe) || !pe->rigid || !pe->rigid->touched_models.remove(model)) continue;
        Trigger* t = entity->trigger;
        if (!t || t->hidden) continue;
        t->hidden = true;
        run_action(list, (int)k, t->action);
        if (entity->keys)
            for (size_t j = slots; j < list.size(); j++) check_target(list, entity, list[j], (int)k);
    }
    (void)index;
}

void Quake3::check_target(std::vector<Entity*>& list, Entity* source, Entity* target, int index) {
    // Relays may name each other in a ring: each fires at most once in one chain.
    std::vector<char> fired(list.size(), 0);
    std::vector<std::pair<Entity*, Entity*>> pending;
    pending.emplace_back(source, target);
    const size_t first = host ? (size_t)host->player_slots() : 16;
    while (!pending.empty()) {
        Entity* from = pending.back().first;
        Entity* to = pending.back().second;
        pending.pop_back();
        if (!from || !to || !from->keys || !to->keys || !linking_name(from->keys->target) ||
            strcmp(from->keys->target, to->keys->targetname) != 0)
            continue;
        if (Trigger* t = to->trigger) {
            if (to->ent_type != ENT_TRIGGER_TELEPORT && t->action.kind != ACTION_TELEPORT && !t->hidden) {
                t->hidden = true;
                run_action(list, index, t->action);
            }
        }
        switch (to->ent_type) {
        case TYPE_TARGET_RELAY: {
            size_t at = first;
            while (at < list.size() && list[at] != to) at++;
            if (at >= list.size() || fired[at]) break;
            fired[at] = 1;
            for (size_t j = first; j < list.size(); j++) pending.emplace_back(to, list[j]);
            break;
        }
        case TYPE_TARGET_REMOVE_POWERUPS: {
            trigger_action_t a;
            a.kind = ACTION_DAMAGE;
            a.amount = 1000;
            a.has_amount = true;
            run_action(list, index, a);
            break;
        }
        case TYPE_TARGET_SPEAKER:
            // A fall into the void: the player's own scream, once a life.
            if (to->trigger && strstr(to->trigger->noise, "*falling") && index >= 0 && (size_t)index < list.size() &&
                list[index] && list[index]->player && !list[index]->player->falling_said) {
                Player& p = *list[index]->player;
                p.falling_said = true;
                debugf("Ahhhh...\n");
                if (host) host->game_sound().play_wave(list[index]->position, p.model * 10 + 9);
            }
            if (to->trigger && !to->trigger->speaker_played) {
                to->trigger->speaker_played = true;
                if (host && to->trigger->respawn_sound >= 0) host->game_sound().play_wave(to->position, to->trigger->respawn_sound);
            }
            break;
        default:
            break;
        }
    }
}
