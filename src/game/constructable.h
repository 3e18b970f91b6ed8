// The sentry turret component of an entity. Only what the entity pool needs is here so far.
#pragma once

class Entity;

class Constructable {
public:
    Entity* owner = nullptr;  // the sentry entity itself

    // used by bodies: the body test collides only with a finished sentry
    unsigned short build_countdown = 375;  // ticks until the building is finished
};
