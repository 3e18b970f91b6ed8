// One shot by a player of a running Quake III game, for the tests that look at what a shot leaves
// in the world: every weapon held, one round of the weapon's ammunition, the trigger pulled once,
// and the hands emptied again so that the view weapon stays out of the pictures; and the
// projectile it left found.
#pragma once

#include "engine/engine.h"
#include "engine/frame.h"
#include "game/player.h"
#include "game/quake3.h"

inline void fire_one_shot(Quake3& game, Player& p, int index, unsigned short weapon) {
    p.weapons = 0xff;
    p.weapon = p.last_weapon = weapon;
    if (unsigned short* ammo = p.ammo_of(weapon)) *ammo = 1;
    input_t in = {};
    in.attack = 1;
    game.handle_weapons(p, in, index, false);
    p.weapon = p.last_weapon = WEAPON_NONE;
}

// The last slot holding a projectile of network kind `net_type` (6 a rocket, 8 a grenade), -1 if
// none: the one a shot just made.
inline int last_projectile(Engine& e, int net_type) {
    int found = -1;
    for (int i = e.max_player; i < e.max_dynamic; i++)
        if (e.entity_list[(size_t)i]->projectile && e.entity_list[(size_t)i]->net_type == net_type) found = i;
    return found;
}
