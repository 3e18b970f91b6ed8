// The engine's sound pools, its list of loaded sounds and the map speakers' start, with the
// server build's sound bodies (every source is the dummy source 1, so the pools are filled here
// with names of our own).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/engine.h"
#include "physics/rigidbody.h"
#include "sound/speaker.h"
#include "game/trigger.h"

namespace {

class EngineSound : public ::testing::Test {
protected:
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();

    void SetUp() override {
        // Pool k holds the names 1000 k + 0 .. 1000 k + 31.
        for (int i = 0; i < 128; i++) engine->sound.sources[i] = (i / 32) * 1000 + i % 32;
    }
    void TearDown() override {
        for (Entity* e : engine->entity_list) delete e;
    }
};

TEST_F(EngineSound, PoolsHandOutSourcesRoundRobinWithOwnCursors) {
    Engine& e = *engine;
    for (int i = 0; i < 32; i++) ASSERT_EQ(e.get_source(), i);
    // The 33rd takes the first again.
    EXPECT_EQ(e.get_source(), 0);
    // The other pools have not moved.
    EXPECT_EQ(e.get_global_source(), 1000);
    EXPECT_EQ(e.get_loop_source(), 2000);
    EXPECT_EQ(e.get_global_loop_source(), 3000);
    EXPECT_EQ(e.get_loop_source(), 2001);
    EXPECT_EQ(e.get_source(), 1);
    EXPECT_EQ(e.get_global_source(), 1001);
}

TEST_F(EngineSound, PlayCallsAdvanceTheirPoolsCursor) {
    Engine& e = *engine;
    vec3 at(1, 2, 3);
    e.get_load_wave("sound/a.wav");
    for (int i = 0; i < 32; i++) ASSERT_EQ(e.play_wave(at, 0), i);
    EXPECT_EQ(e.play_wave(at, 0), 0);
    EXPECT_EQ(e.play_wave_global(0), 1000);
    EXPECT_EQ(e.play_wave_loop(at, 0), 2000);
    EXPECT_EQ(e.play_wave_global_loop(0), 3000);
    EXPECT_EQ(e.get_source(), 1);
}

TEST_F(EngineSound, WaveIdsOutsideTheListPlayNothing) {
    Engine& e = *engine;
    vec3 at;
    e.get_load_wave("sound/a.wav");
    // -1 is "no sound"; an id past the list is refused; neither takes a source.
    EXPECT_EQ(e.play_wave(at, -1), 0);
    EXPECT_EQ(e.play_wave(at, 1), 0);
    EXPECT_EQ(e.play_wave_loop(at, 5000), 0);
    EXPECT_EQ(e.play_wave_global(-1), 0);
    EXPECT_EQ(e.play_wave_global_loop(1), 0);
    EXPECT_FALSE(e.play_wave_source(7, 1));
    EXPECT_FALSE(e.play_wave_source(7, -1));
    EXPECT_TRUE(e.play_wave_source(7, 0));
    EXPECT_EQ(e.get_source(), 0);
    EXPECT_EQ(e.get_global_source(), 1000);
    EXPECT_EQ(e.get_loop_source(), 2000);
    EXPECT_EQ(e.get_global_loop_source(), 3000);
}

TEST_F(EngineSound, TeleportIdPlaysInThePositionalPoolsOnly) {
    Engine& e = *engine;
    vec3 at;
    // The list is far shorter than 302: only the positional pools know the teleport sound.
    e.get_load_wave("sound/a.wav");
    EXPECT_EQ(e.play_wave(at, Engine::teleport_wave), 0);  // source name 0 of the pool
    EXPECT_EQ(e.get_source(), 1);
    EXPECT_EQ(e.play_wave_loop(at, Engine::teleport_wave), 2000);
    EXPECT_EQ(e.play_wave_global(Engine::teleport_wave), 0);
    EXPECT_EQ(e.get_global_source(), 1000);
    EXPECT_EQ(e.play_wave_global_loop(Engine::teleport_wave), 0);
    EXPECT_EQ(e.get_global_loop_source(), 3000);
}

TEST_F(EngineSound, LoadsEachNameOnceEvenWhenTheLoadFails) {
    Engine& e = *engine;
    // The server build loads no data, so every record is a failed one, kept with its name.
    int a = e.get_load_wave("sound/a.wav");
    int b = e.get_load_wave("sound/b.wav");
    EXPECT_NE(a, b);
    EXPECT_EQ(e.get_load_wave("sound/a.wav"), a);
    EXPECT_EQ(e.get_load_wave("sound/b.wav"), b);
    ASSERT_EQ(e.sound.waves.size(), 2u);
    EXPECT_STREQ(e.sound.waves[a].name, "sound/a.wav");
    EXPECT_EQ(e.sound.waves[a].buffer, 0u);
    EXPECT_EQ(e.sound.waves[a].file, nullptr);
    // Names are compared exactly.
    EXPECT_NE(e.get_load_wave("Sound/A.wav"), a);
    // A name too long for the record is cut, and known by its cut form.
    std::string longname(700, 'x');
    int l = e.get_load_wave(longname.c_str());
    EXPECT_EQ(strlen(e.sound.waves[l].name), 511u);
    EXPECT_EQ(e.get_load_wave(longname.c_str()), l);
    EXPECT_EQ(e.get_load_wave(longname.substr(0, 511).c_str()), l);
    EXPECT_EQ(e.sound.waves.size(), 4u);
}

TEST_F(EngineSound, SelectWaveFindsByName) {
    Engine& e = *engine;
    e.get_load_wave("sound/a.wav");
    EXPECT_TRUE(e.select_wave(5, ""));
    EXPECT_TRUE(e.select_wave(5, nullptr));
    EXPECT_TRUE(e.select_wave(5, "sound/a.wav"));
    EXPECT_FALSE(e.select_wave(5, "sound/missing.wav"));
    EXPECT_EQ(e.sound.waves.size(), 1u);
}

TEST_F(EngineSound, CreateSourcesFreesMapSpeakersAndTriggersFromGravity) {
    Engine& e = *engine;
    auto make = [&](bool speaker, bool trigger) {
        Entity* ent = new Entity();
        ent->rigid = new RigidBody(ent);
        ent->model = &ent->rigid->model;
        ent->rigid->body_flags |= BODY_GRAVITY;
        if (speaker) ent->speaker = new Speaker(ent, e.sound.audio);
        if (trigger) ent->trigger = new Trigger(ent);
        e.entity_list.push_back(ent);
        return ent;
    };
    Entity* dynamic_speaker = nullptr;
    for (int i = 0; i < 100; i++) {
        Entity* ent = make(i == 50, false);
        if (i == 50) dynamic_speaker = ent;
    }
    Entity* speaker = make(true, false);
    Entity* trigger = make(false, true);
    Entity* plain = make(false, false);
    speaker->speaker->wave = 12345;  // names no wave: nothing to start, no crash
    Entity* bodiless = new Entity();
    bodiless->speaker = new Speaker(bodiless, e.sound.audio);
    e.entity_list.push_back(bodiless);
    e.entity_list.push_back(nullptr);

    e.create_sources();
    EXPECT_FALSE(speaker->rigid->flag(BODY_GRAVITY));
    EXPECT_FALSE(trigger->rigid->flag(BODY_GRAVITY));
    EXPECT_TRUE(plain->rigid->flag(BODY_GRAVITY));
    // Only map entities (from slot 100) are touched.
    EXPECT_TRUE(dynamic_speaker->rigid->flag(BODY_GRAVITY));
}

TEST(SpeakerNull, ServerSpeakerUsesTheDummySourceAndDestroysOnce) {
    Audio audio;
    Entity owner;
    Speaker s(&owner, audio);
    EXPECT_EQ(s.owner, &owner);
    EXPECT_EQ(s.source, 1);
    EXPECT_EQ(s.loop_source, 1);
    EXPECT_EQ(s.wave, -1);
    s.destroy(audio);
    EXPECT_EQ(s.source, -1);
    EXPECT_EQ(s.loop_source, -1);
    s.destroy(audio);
}

}  // namespace
