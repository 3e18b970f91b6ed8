// The particle emitter: the fields the update program reads each step, and the engine's one
// emitter with what the frame and the step keep beside it (where the rocket trails put it, whether
// the eye can see it, how long the cloud lingers after the last trail).
#pragma once

#include "math/vector.h"

// Uploaded whole by ParticleUpdate::Params, one uniform a field.
struct emitter_t {
    vec3 position;     // where new particles start
    vec3 vel_min;      // smallest start velocity, per component
    vec3 vel_range;    // spread added to it
    vec3 gravity;      // acceleration
    vec3 seed;         // random seed of the step
    float size = 0;    // particle size
    float life_min = 0, life_range = 0;  // seconds
    float delta_time = 0;  // step length in seconds
    int color = 0;         // packed colour, red in the low byte
    unsigned count = 0;    // in: records to step; out: records the step wrote
    // Particles the emitter record gives birth to in one step (at most max_births). Only a trail
    // being drawn makes births: the cloud of a rocket that has exploded fades out over its life
    // rather than growing at the point where the rocket was last seen.
    unsigned births = 0;
    static constexpr unsigned max_births = 8;
};

class TrailEmitter {
public:
    static constexpr int linger_frames = 625;  // frames drawn after the last trail
    static constexpr float parked_y = -10000.0f;
    static constexpr float trail_lift = 30.0f;  // a trail's smoke rises

    emitter_t emitter;
    bool visible = false;  // set by the step: the eye may see the emitter
    bool active = false;   // an entity with a trail was drawn since the last particle pass
    int countdown = 0;     // frames left before the emitter is parked

    // The state of a freshly loaded map: the emitter's defaults, one record to step, no births.
    // seed_x, seed_y and seed_z are the load's random seed.
    void reset(float seed_x, float seed_y, float seed_z);
    // A trail entity at position was drawn: the emitter follows it, stepping count records.
    void follow(const vec3& position, int count);
    // The end of a frame's particle pass in which no trail was drawn: the births stop, and once
    // the countdown has run out the emitter is hidden and parked out of every view.
    void idle();
    // A parked emitter is not tested for visibility.
    bool parked() const { return emitter.position.y < parked_y + 1.0f; }
};
