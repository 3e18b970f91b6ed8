// The touch component of missiles, beams and marks: the owner, the two sound sources it gives back
// when its slot is cleaned, and the state the network records and the client copies carry.
#pragma once

#include "math/vector.h"
#include "sound/audio.h"

class Entity;

class Projectile {
public:
    Entity* owner = nullptr;
    int source = -1;       // positional
    int loop_source = -1;  // looping
    int hit_sound = -1;        // wave ids, -1 none
    int explosion_sound = -1;
    int fly_sound = -1;
    char action[1024] = "";    // a game command run for the touched player
    float radius = 75.0f;      // touch radius
    int kind = 0;              // 0 plain, 1 explosive, 2 plasma
    vec3 light_color = vec3(1.0f, 1.0f, 1.0f);
    float light_intensity = 0.0f;
    int frames = 0;            // ticks of the after-effect left
    int fuse = 0;              // ticks from the first stop to the explosion
    int splash_damage = 0;
    float splash_radius = 0.0f;
    float knockback = 0.0f;
    unsigned char touched_last = 0;  // touched last tick
    unsigned char action_run = 0;
    unsigned char live = 0;
    unsigned char armed = 0;
    int owner_index = -1;      // the shooter's entity index, -1 none
    int max_bounces = 1;       // map contacts before it counts as stopped
    // The player slots (bit i for slot i) the action already ran for: each player is hurt once by
    // the direct hit and once by the splash. The explosion clears it.
    unsigned int touched_mask = 0;
    bool detonate = false;     // a direct hit: the missile explodes at once
    int fly_source = -1;       // the pool source its flight sound loops on (not owned), -1 none

    // Gives the sound sources back; a negative source is skipped.
    void destroy(Audio& audio) {
        if (source >= 0) audio.delete_source(source);
        if (loop_source >= 0) audio.delete_source(loop_source);
        source = loop_source = -1;
    }
};
