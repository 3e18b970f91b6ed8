// The per-player component of an entity: health, armour, weapons and the rest of a player's state.
#pragma once

class Entity;

class Player {
public:
    // used by bodies: the body push-apart test reads health and records the touching entity
    Entity* entity = nullptr;
    int health = 125;         // dead at 0 or below
    Entity* toucher = nullptr;  // entity whose body last came within 10 units of this living player
    // used by bodies: the map test's crouch scale and the step-up speed limit
    unsigned short haste = 0;    // haste powerup timer
    float haste_factor = 2.0f;   // speed factor while haste runs
    int move_state = 0;          // 0 standing, 1 running, 2 jumping, 3 crouching, 4 firing, 5 dead

    // used by the console: a network client's weapon keys change weapon at once; the game's
    // work gives these their bodies.
    void change_weapon_up() {}
    void change_weapon_down() {}
};
