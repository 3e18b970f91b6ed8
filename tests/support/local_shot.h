// One shot by a player of a running Quake III game, for the tests that look at what a shot leaves
// in the world: every weapon held, one round of the weapon's ammunition, the trigger pulled once,
// and the hands emptied again so that the view weapon stays out of the pictures.
#pragma once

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
