// Entities for the unit tests that run game rules over small lists made by hand (HUD, triggers,
// movers): a player attached to a slot, and a map entity with the target keys that link them.
#pragma once

#include <cstdio>
#include <vector>

#include "engine/entity.h"
#include "game/player.h"
#include "physics/rigidbody.h"

// Gives the entity a body and a live player of the given kind at full health.
inline Player& attach_player(Entity& e, playertype_t type) {
    e.rigid = new RigidBody(&e);
    e.player = new Player;
    e.player->entity = &e;
    e.player->type = type;
    e.player->health = 100;
    return *e.player;
}

// Appends a map entity of the given type carrying target and targetname keys.
inline Entity* add_keyed_entity(std::vector<Entity*>& list, int type, const char* target, const char* targetname,
                                vec3 position) {
    Entity* e = new Entity();
    e->ent_type = type;
    e->keys = new entity_keys_t();
    snprintf(e->keys->target, sizeof(e->keys->target), "%s", target);
    snprintf(e->keys->targetname, sizeof(e->keys->targetname), "%s", targetname);
    e->position = position;
    list.push_back(e);
    return e;
}
