// The engine's four pools of sound sources, its list of loaded sounds and the listener.
#include <cstdio>
#include <cstring>

#include "engine/common.h"
#include "engine/engine.h"
#include "physics/rigidbody.h"
#include "sound/speaker.h"

enum { POOL_POSITIONAL, POOL_GLOBAL, POOL_POSITIONAL_LOOP, POOL_GLOBAL_LOOP };
static const int pool_capacity = 32;

// The next source of a pool; the oldest sound of that kind gives its source up.
static int next_source(Engine& e, int pool) {
    int size = e.sources_per_pool;
    if (size < 1 || size > pool_capacity) size = pool_capacity;
    int& cursor = e.source_cursor[pool];
    if (cursor < 0 || cursor >= size) cursor = 0;
    int source = e.sources[pool * pool_capacity + cursor];
    cursor = cursor + 1 < size ? cursor + 1 : 0;
    return source;
}

int Engine::get_source() { return next_source(*this, POOL_POSITIONAL); }
int Engine::get_global_source() { return next_source(*this, POOL_GLOBAL); }
int Engine::get_loop_source() { return next_source(*this, POOL_POSITIONAL_LOOP); }
int Engine::get_global_loop_source() { return next_source(*this, POOL_GLOBAL_LOOP); }

int Engine::get_load_wave(const char* name) {
    // Names are kept as the record holds them: a longer one is known by its first 511 characters.
    char key[sizeof(wave_t::name)];
    snprintf(key, sizeof(key), "%s", name ? name : "");
    for (size_t i = 0; i < waves.size(); i++)
        if (strcmp(waves[i].name, key) == 0) return (int)i;
    debugf("Loading wave file %s\n", key);
    wave_t w;
    memset(&w, 0, sizeof(w));
    memcpy(w.name, key, sizeof(key));
    audio.load(w, archives);
    // A failed load keeps its name, so the name is not tried again.
    memcpy(w.name, key, sizeof(key));
    waves.push_back(w);
    return (int)waves.size() - 1;
}

bool Engine::select_wave(int source, const char* name) {
    if (!name || !*name) return true;
    for (wave_t& w : waves)
        if (strcmp(w.name, name) == 0) return audio.select_buffer(source, (int)w.buffer);
    return false;
}

// The buffer of wave w, or false for an id that names no wave.
static bool wave_buffer(Engine& e, int w, bool teleport, int& buffer) {
    if (w < 0) return false;
    if (teleport && w == Engine::teleport_wave) {
        buffer = e.teleport_buffer;
        return true;
    }
    if ((size_t)w >= e.waves.size()) {
        debugf("No wave %d\n", w);
        return false;
    }
    buffer = (int)e.waves[w].buffer;
    return true;
}

bool Engine::play_wave_source(int source, int w) {
    int buffer = 0;
    if (!wave_buffer(*this, w, false, buffer)) return false;
    audio.select_buffer(source, buffer);
    audio.play(source);
    return true;
}

static int play_at(Engine& e, int pool, vec3& position, int w) {
    int buffer = 0;
    if (!wave_buffer(e, w, true, buffer)) return 0;
    int source = next_source(e, pool);
    e.audio.source_position(source, &position.x);
    e.audio.select_buffer(source, buffer);
    e.audio.play(source);
    return source;
}

static int play_global(Engine& e, int pool, int w) {
    int buffer = 0;
    if (!wave_buffer(e, w, false, buffer)) return 0;
    int source = next_source(e, pool);
    e.audio.select_buffer(source, buffer);
    e.audio.play(source);
    return source;
}

int Engine::play_wave(vec3& position, int w) { return play_at(*this, POOL_POSITIONAL, position, w); }
int Engine::play_wave_loop(vec3& position, int w) { return play_at(*this, POOL_POSITIONAL_LOOP, position, w); }
int Engine::play_wave_global(int w) { return play_global(*this, POOL_GLOBAL, w); }
int Engine::play_wave_global_loop(int w) { return play_global(*this, POOL_GLOBAL_LOOP, w); }

// The one-shot pools only: positional and global.
static void set_one_shot_sources(Engine& e, source_param_t param, float value) {
    for (int i = 0; i < 2 * pool_capacity; i++) e.audio.source_param(e.sources[i], param, value);
}

void Engine::set_reference_distance(float distance) { set_one_shot_sources(*this, SOURCE_REFERENCE_DISTANCE, distance); }
void Engine::set_max_distance(float distance) { set_one_shot_sources(*this, SOURCE_MAX_DISTANCE, distance); }
void Engine::set_rolloff_factor(float factor) { set_one_shot_sources(*this, SOURCE_ROLLOFF_FACTOR, factor); }

void Engine::update_audio() {
    audio.listener_position(&camera.pos.x);
    // The camera looks along -forward.
    float at_up[6] = {-camera.forward.x, -camera.forward.y, -camera.forward.z, camera.up.x, camera.up.y, camera.up.z};
    audio.listener_orientation(at_up);
    for (Entity* e : entity_list) {
        if (!e || e->ent_type != ENT_LOCAL_PLAYER) continue;
        if (e->rigid) audio.listener_velocity(&e->rigid->velocity.x);
        break;
    }
}

void Engine::create_sources() {
    for (size_t i = 100; i < entity_list.size(); i++) {
        Entity* e = entity_list[i];
        if (!e) continue;
        if (e->speaker) {
            if (e->rigid) e->rigid->set_flag(BODY_GRAVITY, false);
            Speaker* s = e->speaker;
            if (s->wave >= 0 && (size_t)s->wave < waves.size()) {
                audio.select_buffer(s->loop_source, (int)waves[s->wave].buffer);
                audio.play(s->loop_source);
            }
        } else if (e->trigger) {
            if (e->rigid) e->rigid->set_flag(BODY_GRAVITY, false);
        }
    }
    update_audio();
}
