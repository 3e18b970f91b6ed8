// The sentry turret component of an entity: who built it and for which team, its level, its
// ammunition and cooldowns, and whether it is idle, tracking or firing.
#pragma once

#include "game/basegame.h"

class Entity;

// What a sentry is doing, as Constructable::state holds it.
enum sentry_state_t { SENTRY_IDLE, SENTRY_TRACKING, SENTRY_FIRING };

class Constructable {
public:
    Entity* owner = nullptr;  // the sentry entity itself

    // used by bodies: the body test collides only with a finished sentry
    unsigned short build_countdown = 375;  // ticks until the building is finished
    int level = 0;           // 1 to 3 once a lightning hit set it; 3 adds rockets
    int build_points = 150;  // raised by lightning hits
    unsigned short rockets = 30;
    unsigned short bullets = 1000;
    unsigned short machinegun_cooldown = 0;
    unsigned short rocket_cooldown = 0;
    int state = SENTRY_IDLE;  // sentry_state_t
    team_t team = TEAM_NONE;  // the builder's team: in a team game the sentry spares it
    int owner_index = -1;     // the builder's entity index
    int base_index = -1;      // the entity the turret stands on
    char name[16] = "Autosentry";
};
