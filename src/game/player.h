// The per-player component of an entity: health, armour, weapons and the rest of a player's state.
#pragma once

class Entity;

// What a player is doing, as Player::move_state holds it.
enum move_state_t { MOVE_STANDING, MOVE_RUNNING, MOVE_JUMPING, MOVE_CROUCHING, MOVE_FIRING, MOVE_DEAD };

class Player {
public:
    // used by bodies: the body push-apart test reads health and records the touching entity
    Entity* entity = nullptr;
    int health = 125;         // dead at 0 or below
    Entity* toucher = nullptr;  // entity whose body last came within 10 units of this living player
    // used by bodies: the map test's crouch scale and the step-up speed limit
    unsigned short haste = 0;    // haste powerup timer
    float haste_factor = 2.0f;   // speed factor while haste runs
    int move_state = MOVE_STANDING;  // move_state_t

    // movement tuning: what the movement rules read of a player
    float ground_accel = 0.25f;  // acceleration per call on the ground, in flight and in water
    float air_accel = 0.5f;      // acceleration per call in the air (times air_control)
    float ground_speed = 3.0f;   // horizontal limit of the periodic ground cap
    float top_speed = 5.5f;      // limit in the air and in flight (half in water); every ground move sets it
    float air_control = 0.25f;
    unsigned short jumppad_cooldown = 0;  // non-zero while a jump pad's push lasts

    // used by the console: a network client's weapon keys change weapon at once; the game's
    // work gives these their bodies.
    void change_weapon_up() {}
    void change_weapon_down() {}
};
