// The four pools of sound sources, the list of loaded sounds, the map's speakers and the
// listener.
#include "sound/sound.h"

#include <cstdio>
#include <cstring>

#include "engine/common.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "physics/rigidbody.h"
#include "sound/speaker.h"
#include "game/trigger.h"

enum { POOL_POSITIONAL, POOL_GLOBAL, POOL_POSITIONAL_LOOP, POOL_GLOBAL_LOOP };
static const int pool_capacity = Sound::pool_capacity;

// The next source of a pool; the oldest sound of that kind gives its source up.
static int next_source(Sound& s, int pool) {
    int size = s.sources_per_pool;
    if (size < 1 || size > pool_capacity) size = pool_capacity;
    int& cursor = s.source_cursor[pool];
    if (cursor < 0 || cursor >= size) cursor = 0;
    int source = s.sources[pool * pool_capacity + cursor];
    cursor = cursor + 1 < size ? cursor + 1 : 0;
    return source;
}

void Sound::create_source_pools() {
    for (int i = 0; i < sources_per_pool && i < pool_capacity; i++) {
        sources[POOL_POSITIONAL * pool_capacity + i] = audio.create_source(false, false);
        sources[POOL_GLOBAL * pool_capacity + i] = audio.create_source(false, true);
        sources[POOL_POSITIONAL_LOOP * pool_capacity + i] = audio.create_source(true, false);
        sources[POOL_GLOBAL_LOOP * pool_capacity + i] = audio.create_source(true, true);
    }
    set_reference_distance(sound_reference_distance);
}

void Sound::release_waves() {
    for (wave_t& w : waves) {
        delete[] w.file;
        w.file = nullptr;
    }
    waves.clear();
}

int Sound::get_source() { return next_source(*this, POOL_POSITIONAL); }
int Sound::get_global_source() { return next_source(*this, POOL_GLOBAL); }
int Sound::get_loop_source() { return next_source(*this, POOL_POSITIONAL_LOOP); }
int Sound::get_global_loop_source() { return next_source(*this, POOL_GLOBAL_LOOP); }

int Sound::get_load_wave(const char* name, const Archives& archives) {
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

bool Sound::select_wave(int source, const char* name) {
    if (!name || !*name) return true;
    for (wave_t& w : waves)
        if (strcmp(w.name, name) == 0) return audio.select_buffer(source, (int)w.buffer);
    return false;
}

// The buffer of wave w, or false for an id that names no wave.
static bool wave_buffer(Sound& s, int w, bool teleport, int& buffer) {
    if (w < 0) return false;
    if (teleport && w == Sound::teleport_wave) {
        buffer = s.teleport_buffer;
        return true;
    }
    if ((size_t)w >= s.waves.size()) {
        debugf("No wave %d\n", w);
        return false;
    }
    buffer = (int)s.waves[w].buffer;
    return true;
}

bool Sound::play_wave_source(int source, int w) {
    int buffer = 0;
    if (!wave_buffer(*this, w, false, buffer)) return false;
    audio.select_buffer(source, buffer);
    audio.play(source);
    return true;
}

static int play_at(Sound& s, int pool, vec3& position, int w) {
    int buffer = 0;
    if (!wave_buffer(s, w, true, buffer)) return 0;
    int source = next_source(s, pool);
    s.audio.source_position(source, &position.x);
    s.audio.select_buffer(source, buffer);
    s.audio.play(source);
    return source;
}

static int play_global(Sound& s, int pool, int w) {
    int buffer = 0;
    if (!wave_buffer(s, w, false, buffer)) return 0;
    int source = next_source(s, pool);
    s.audio.select_buffer(source, buffer);
    s.audio.play(source);
    return source;
}

int Sound::play_wave(vec3& position, int w) { return play_at(*this, POOL_POSITIONAL, position, w); }
int Sound::play_wave_loop(vec3& position, int w) { return play_at(*this, POOL_POSITIONAL_LOOP, position, w); }
int Sound::play_wave_global(int w) { return play_global(*this, POOL_GLOBAL, w); }
int Sound::play_wave_global_loop(int w) { return play_global(*this, POOL_GLOBAL_LOOP, w); }

// The one-shot pools only: positional and global.
static void set_one_shot_sources(Sound& s, source_param_t param, float value) {
    for (int i = 0; i < 2 * pool_capacity; i++) s.audio.source_param(s.sources[i], param, value);
}

void Sound::set_reference_distance(float distance) { set_one_shot_sources(*this, SOURCE_REFERENCE_DISTANCE, distance); }
void Sound::set_max_distance(float distance) { set_one_shot_sources(*this, SOURCE_MAX_DISTANCE, distance); }
void Sound::set_rolloff_factor(float factor) { set_one_shot_sources(*this, SOURCE_ROLLOFF_FACTOR, factor); }

void Sound::update_listener(const Frame& camera, const std::vector<Entity*>& entities) {
    vec3 position = camera.pos;
    audio.listener_position(&position.x);
    // The camera looks along -forward.
    float at_up[6] = {-camera.forward.x, -camera.forward.y, -camera.forward.z, camera.up.x, camera.up.y, camera.up.z};
    audio.listener_orientation(at_up);
    for (Entity* e : entities) {
        if (!e || e->ent_type != ENT_LOCAL_PLAYER) continue;
        if (e->rigid) audio.listener_velocity(&e->rigid->velocity.x);
        break;
    }
}

static bool has_class(const Entity& e, const char* name) { return e.keys && strcmp(e.keys->classname, name) == 0; }

// The gain of a map speaker's sources.
static const float speaker_gain = 0.3f;

// A target_speaker keeps its sound in its Trigger, where only a fired trigger would replay it.
// An ambient one (no target name switches it: a name of one character counts as none, as for
// the trigger) whose sound loaded is given a speaker of its own, so it is heard for the whole map.
static void adopt_ambient_speaker(Sound& sound, Entity& e) {
    if (e.speaker || !e.trigger || !has_class(e, "target_speaker")) return;
    if (strlen(e.keys->targetname) > 1) return;
    int w = e.trigger->respawn_sound;
    if (w < 0 || (size_t)w >= sound.waves.size() || sound.waves[w].buffer == 0) return;
    e.speaker = new Speaker(&e, sound.audio);
    e.speaker->gain(speaker_gain);
    e.speaker->loop_gain(speaker_gain);
    e.speaker->wave = w;
}

// Plays a speaker's sound on its looping source for the whole map: the music at the listener's
// own place, any other speaker from its entity, fading with distance as the one-shot sounds do.
static void start_speaker(Sound& sound, Entity& e) {
    Speaker& s = *e.speaker;
    if (s.wave < 0 || (size_t)s.wave >= sound.waves.size()) return;
    Audio& audio = sound.audio;
    bool music = has_class(e, "worldspawn");
    float at_listener[3] = {0, 0, 0};
    audio.source_relative(s.loop_source, music);
    audio.source_position(s.loop_source, music ? at_listener : &e.position.x);
    audio.source_param(s.loop_source, SOURCE_REFERENCE_DISTANCE, sound_reference_distance);
    audio.select_buffer(s.loop_source, (int)sound.waves[s.wave].buffer);
    audio.play(s.loop_source);
}

void Sound::create_sources(std::vector<Entity*>& entities, const Frame& camera) {
    for (size_t i = 100; i < entities.size(); i++) {
        Entity* e = entities[i];
        if (!e) continue;
        adopt_ambient_speaker(*this, *e);
        if (e->speaker) {
            if (e->rigid) e->rigid->set_flag(BODY_GRAVITY, false);
            start_speaker(*this, *e);
        } else if (e->trigger) {
            if (e->rigid) e->rigid->set_flag(BODY_GRAVITY, false);
        }
    }
    update_listener(camera, entities);
}
