/*
 * Keeps the state of the one emitter: reset gives the defaults, follow arms it for a drawn trail,
 * and idle winds it down when none was drawn.
 */
#include "render/particles.h"

void TrailEmitter::reset(float seed_x, float seed_y, float seed_z) {
    emitter = emitter_t();
    emitter.position = vec3(0.0f, 100.0f, 0.0f);
    emitter.vel_min = vec3(50.0f, 50.0f, 50.0f);
    emitter.vel_range = vec3(200.0f, 200.0f, 200.0f);
    emitter.gravity = vec3(0.0f, -9.8f, 0.0f);
    emitter.seed = vec3(seed_x, seed_y, seed_z);
    emitter.size = 2.5f;
    emitter.life_min = 0.5f;
    emitter.life_range = 5.0f;
    emitter.delta_time = 0.008f;
    emitter.color = 0xFF00FF;
    emitter.count = 1;
    emitter.births = 0;
    visible = false;
    active = false;
    countdown = 0;
}

void TrailEmitter::follow(const vec3& position, int count) {
    active = true;
    emitter.count = count > 0 ? (unsigned)count : 0u;
    emitter.position = position;
    emitter.gravity = vec3(0.0f, trail_lift, 0.0f);
    emitter.births = emitter_t::max_births;
    countdown = linger_frames;
}

void TrailEmitter::idle() {
    emitter.births = 0;
    // After a follow, 625 calls only count down and the 626th hides and parks the emitter; another
    // follow in between starts the count again.
    if (countdown > 0) {
        countdown--;
        return;
    }
    visible = false;
    emitter.position = vec3(0.0f, parked_y, 0.0f);
}
