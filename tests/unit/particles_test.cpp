// The trail emitter as the engine keeps it: its defaults at map load, the step's visibility test,
// a trail drawn by the entity pass moving it, and the frames after the last trail until it is
// parked. The GPU step itself is tested under tests/gl; here the server build's bodies stand in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fixtures/ibsp_writer.h"
#include "physics/rigidbody.h"
#include "render/model.h"
#include "render/particles.h"
#include "support/recording_game.h"
#include "support/scratch.h"
#include "support/unit_engine_fixture.h"

namespace {

TEST(TrailEmitter, FollowingATrailAndLingeringAfterIt) {
    TrailEmitter t;
    t.reset(1, 2, 3);
    t.visible = true;
    t.follow(vec3(5, 6, 7), 5000);
    EXPECT_TRUE(t.active);
    EXPECT_EQ(t.emitter.count, 5000u);
    EXPECT_EQ(t.emitter.position, vec3(5, 6, 7));
    EXPECT_EQ(t.emitter.gravity, vec3(0, 30, 0)) << "a trail's smoke rises";
    EXPECT_EQ(t.emitter.births, emitter_t::max_births);
    EXPECT_EQ(t.countdown, 625);
    EXPECT_FALSE(t.parked());

    // 625 frames without a trail: no births, still shown where it was.
    for (int f = 0; f < 625; f++) t.idle();
    EXPECT_EQ(t.emitter.births, 0u);
    EXPECT_TRUE(t.visible);
    EXPECT_EQ(t.emitter.position, vec3(5, 6, 7));
    EXPECT_FALSE(t.parked());
    t.idle();
    EXPECT_FALSE(t.visible);
    EXPECT_EQ(t.emitter.position, vec3(0, -10000, 0));
    EXPECT_TRUE(t.parked());

    t.follow(vec3(1, 1, 1), -3);
    EXPECT_EQ(t.emitter.count, 0u) << "a negative trail count steps nothing";
}

// The server build: nothing is made or moved, the step hands back the buffer the object holds.
TEST(ServerParticles, TheStepHandsBackTheBufferItHoldsAndMovesNothing) {
    ScratchMedia scratch;
    Graphics g;
    ParticleUpdate update;
    for (const vertex_t& v : update.seeds) EXPECT_EQ(v.color, 0) << "the seed records start zeroed";
    EXPECT_EQ(update.init(&g), 0);
    EXPECT_EQ(update.front, 0) << "no buffer is made";
    EXPECT_EQ(g.buffers_created, 0);
    update.front = 7;
    emitter_t e;
    e.count = 7000;
    update.Params(e);
    EXPECT_EQ(update.step(g, e), 7);
    EXPECT_EQ(e.count, 7000u);
    EXPECT_EQ(g.drawcalls, 0);
}

// Cluster 0 (x < 0.5) and cluster 1 see only themselves (rows of two bytes: a lump shorter than
// twelve bytes is no visibility at all).
IbspWriter two_rooms() {
    IbspWriter w = box_map();
    w.set_visibility(2, 2, {0x01, 0, 0x02, 0});
    return w;
}

class Particles : public RecordingEngineTest {
protected:
    matrix4 view;

    void load(const IbspWriter& w) {
        ASSERT_TRUE(scratch.write("maps/particles.bsp", w.bytes()));
        char name[] = "maps/particles.bsp";
        testing::internal::CaptureStdout();
        engine.load(name);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(engine.bsp.loaded);
    }
    // A dynamic slot holding a drawn model with the given model flags and entity flags.
    Entity& dynamic(unsigned char model_flags, unsigned char flags, const vec3& position) {
        Entity& e = *engine.entity_list[(size_t)engine.get_entity()];
        e.rigid = new RigidBody(&e);
        e.model = &e.rigid->model;
        e.model->flags = model_flags;
        e.flags = flags;
        e.position = position;
        return e;
    }
    // The world pass's first entity pass and its particles, as render_scene runs them; the draw
    // calls of the particles.
    int frame() {
        engine.camera.set(view);
        engine.render_entities(view, engine.projection, true, false, true);
        Graphics& g = engine.renderer.graphics;
        g.drawcalls = 0;
        engine.render_particles(view);
        return g.drawcalls;
    }
};

TEST_F(Particles, AMapLoadSetsTheEmitterDefaults) {
    engine.trail.emitter.count = 77;
    engine.trail.countdown = 9;
    load(box_map());
    const emitter_t& e = engine.trail.emitter;
    EXPECT_EQ(e.position, vec3(0, 100, 0));
    EXPECT_EQ(e.vel_min, vec3(50, 50, 50));
    EXPECT_EQ(e.vel_range, vec3(200, 200, 200));
    EXPECT_EQ(e.gravity, vec3(0, -9.8f, 0));
    for (float s : {e.seed.x, e.seed.y, e.seed.z}) {
        EXPECT_GE(s, -100.0f);
        EXPECT_LE(s, 100.0f);
    }
    EXPECT_FLOAT_EQ(e.size, 2.5f);
    EXPECT_FLOAT_EQ(e.life_min, 0.5f);
    EXPECT_FLOAT_EQ(e.life_range, 5.0f);
    EXPECT_FLOAT_EQ(e.delta_time, 0.008f);
    EXPECT_EQ(e.color, 0xFF00FF);
    EXPECT_EQ(e.count, 1u);
    EXPECT_EQ(e.births, 0u) << "no trail yet, no births";
    EXPECT_EQ(engine.trail.countdown, 0);
}

// The step tests the emitter against the eye's potentially visible set, unless it is parked.
TEST_F(Particles, TheStepTestsTheEmittersVisibility) {
    load(two_rooms());
    engine.camera.pos = vec3(-10, 0, 0);  // cluster 0
    struct Case {
        const char* name;
        vec3 at;
        bool before, after;
    } cases[] = {
        {"in the eye's cluster", vec3(-5, 0, 0), false, true},
        {"in a cluster the eye cannot see", vec3(10, 0, 0), true, false},
        {"parked: left as it was", vec3(0, -10000, 0), true, true},
        {"parked: left as it was", vec3(0, -10000, 0), false, false},
    };
    int tick = 1;
    for (const Case& c : cases) {
        engine.trail.emitter.position = c.at;
        engine.trail.visible = c.before;
        engine.step(tick++);
        EXPECT_EQ(engine.trail.visible, c.after) << c.name;
    }
}

// A drawn trail entity moves the emitter and keeps it stepped and drawn; a hidden one does not;
// once none is drawn the emitter lingers its 625 frames and is parked.
TEST_F(Particles, ATrailDrawnByTheEntityPassMovesTheEmitter) {
    load(box_map());
    engine.trail.visible = false;
    Entity& hidden = dynamic(0, ENT_TRAIL, vec3(1, 2, 3));
    hidden.trail_count = 4000;
    frame();
    EXPECT_EQ(engine.trail.emitter.position, vec3(0, -10000, 0)) << "an entity out of view draws no trail";

    Entity& rocket = dynamic(0, ENT_TRAIL | ENT_VISIBLE, vec3(40, 50, 60));
    rocket.trail_count = 5000;
    engine.trail.visible = true;  // as the step found it
    EXPECT_EQ(frame(), 1) << "the particles are one draw";
    EXPECT_FALSE(engine.trail.active) << "taken by the particle pass";
    EXPECT_EQ(engine.trail.emitter.births, emitter_t::max_births);
    EXPECT_EQ(engine.trail.emitter.position, vec3(40, 50, 60));
    EXPECT_EQ(engine.trail.emitter.count, 5000u) << "the server build's step moves nothing";
    EXPECT_EQ(engine.trail.countdown, 625);

    // A trail drawn by the second (blended) entity pass, after the particles, keeps the emitter
    // going in the next frame's particle pass.
    rocket.model->flags = MODEL_ADDITIVE;
    engine.render_entities(view, engine.projection, true, true, true);
    EXPECT_TRUE(engine.trail.active);
    engine.trail.countdown = 3;
    frame();
    EXPECT_EQ(engine.trail.countdown, 3) << "not counted down";
    EXPECT_EQ(engine.trail.emitter.births, emitter_t::max_births);
    rocket.model->flags = 0;
    frame();
    ASSERT_EQ(engine.trail.countdown, 625);

    rocket.flags &= (unsigned char)~ENT_TRAIL;  // it exploded
    for (int f = 0; f < 625; f++) frame();
    EXPECT_TRUE(engine.trail.visible);
    EXPECT_EQ(engine.trail.emitter.births, 0u);
    EXPECT_EQ(frame(), 0) << "the frame that parks it draws nothing";
    EXPECT_FALSE(engine.trail.visible);
    EXPECT_TRUE(engine.trail.parked());
    EXPECT_EQ(frame(), 0) << "a hidden emitter is neither stepped nor drawn";
}

// Each spiral or lightning beam among the dynamic entities is one draw of its 400 points; other
// models and the player slots draw none here.
TEST_F(Particles, TheBeamsAreOneDrawEach) {
    load(box_map());
    engine.camera.set(view);
    Graphics& g = engine.renderer.graphics;
    g.drawcalls = 0;
    engine.render_trails(view);
    EXPECT_EQ(g.drawcalls, 0);
    dynamic(MODEL_SPIRAL, 0, vec3(0, 0, 0));
    dynamic(MODEL_LIGHTNING, ENT_VISIBLE, vec3(10, 0, 0));
    dynamic(MODEL_ADDITIVE, ENT_VISIBLE, vec3(20, 0, 0));
    Entity& player_slot = *engine.entity_list[0];
    player_slot.rigid = new RigidBody(&player_slot);
    player_slot.model = &player_slot.rigid->model;
    player_slot.model->flags = MODEL_SPIRAL;
    engine.render_trails(view);
    EXPECT_EQ(g.drawcalls, 2);
}

}  // namespace
