// The engine's sound subsystem: the Audio it drives, four pools of sources that short sounds take
// in turn, the list of loaded sounds (a wave id is an index into it), the listener that follows
// the camera, and the start of the map's speakers.
#pragma once

#include <vector>

#include "sound/audio.h"
#include "sound/wave.h"
#include "math/vector.h"

class Archives;
class Entity;
class Frame;

class Sound {
public:
    static constexpr int pool_capacity = 32;
    // Wave id that plays the built-in teleport sound in the positional pools.
    static constexpr int teleport_wave = 302;

    Audio audio;
    // Pools of pool_capacity names each: positional, global, positional loop, global loop.
    int sources[4 * pool_capacity] = {};
    int sources_per_pool = 32;
    // The next source of each pool.
    int source_cursor[4] = {0, 0, 0, 0};
    // Records are appended and never removed: sounds loaded for one map stay for the next.
    std::vector<wave_t> waves;
    int teleport_buffer = 0;  // the buffer of the built-in teleport sound

    // Frees every record's file image and empties the list (the buffers stay with the device).
    void release_waves();
    // Makes the four pools of sources_per_pool sources each (start-up does this once).
    void create_source_pools();
    // The id of the sound of that name, loaded from disk or the listed archives the first time.
    int get_load_wave(const char* name, const Archives& archives);
    bool select_wave(int source, const char* name);
    int get_source();
    int get_loop_source();
    int get_global_source();
    int get_global_loop_source();
    bool play_wave_source(int source, int w);
    int play_wave(vec3& position, int w);
    int play_wave_loop(vec3& position, int w);
    int play_wave_global(int w);
    int play_wave_global_loop(int w);
    // The one-shot pools only: the looping ones keep their settings.
    void set_reference_distance(float distance);
    void set_max_distance(float distance);
    void set_rolloff_factor(float factor);
    // The listener at the camera, moving with the local player's body.
    void update_listener(const Frame& camera, const std::vector<Entity*>& entities);
    // Starts the speakers of the map entities (from slot 100) and places the listener.
    void create_sources(std::vector<Entity*>& entities, const Frame& camera);
};
