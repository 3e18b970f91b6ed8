// The touch component of missiles, beams and marks. Only what the entity pool needs is here so
// far: the owner and the two sound sources it gives back when its slot is cleaned.
#pragma once

#include "sound/audio.h"

class Entity;

class Projectile {
public:
    Entity* owner = nullptr;
    int source = -1;       // positional
    int loop_source = -1;  // looping

    // Gives the sound sources back; a negative source is skipped.
    void destroy(Audio& audio) {
        if (source >= 0) audio.delete_source(source);
        if (loop_source >= 0) audio.delete_source(loop_source);
        source = loop_source = -1;
    }
};
