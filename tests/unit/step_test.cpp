// The fixed step: what it changes without a map, its order with one, animated textures, the
// visibility pass and the active-light list, demo playback and the receive cap.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fixtures/ibsp_writer.h"
#include "render/light.h"
#include "physics/rigidbody.h"
#include "support/recording_game.h"
#include "support/scratch.h"
#include "game/trigger.h"

namespace {

// Files this process holds open.
int open_files() {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    int n = 0;
    while (const dirent* entry = readdir(d))
        if (entry->d_name[0] != '.') n++;
    closedir(d);
    return n;
}

// A model whose box is [-10, 10] in every axis.
Model* box_model(Entity* owner) {
    RigidBody* body = new RigidBody(owner);
    for (int k = 0; k < 8; k++)
        body->model.aabb[k] = vec3((k & 4) ? 10.0f : -10.0f, (k & 2) ? 10.0f : -10.0f, (k & 1) ? 10.0f : -10.0f);
    owner->rigid = body;
    return &body->model;
}

class Step : public ::testing::Test {
protected:
    Engine engine;
    RecordingGame game;

    void SetUp() override {
        game.init(&engine);
        engine.game = &game;
        engine.camera.reset();
        engine.projection.perspective(50.0f, 1.0f, 1.0f, 2001.0f, true);
    }
    void TearDown() override {
        for (Entity* e : engine.entity_list) delete e;
        engine.entity_list.clear();
        engine.lights.clear();
        if (engine.bsp.loaded) engine.bsp.unload(engine.renderer.graphics);
        engine.game = nullptr;
    }
    void load_box_map() { ASSERT_TRUE(load_map(engine.bsp, box_map().bytes())); }
    Entity* add(const vec3& position, bool with_model) {
        Entity* e = new Entity();
        e->position = position;
        if (with_model) e->model = box_model(e);
        engine.entity_list.push_back(e);
        return e;
    }
    Light* add_light(const vec3& position) {
        Entity* e = add(position, false);
        e->light = new Light(e, 0, 1.0f);
        return e->light;
    }
};

TEST_F(Step, WithoutMapOnlyTheTickAndTheFullScreenCountdownMove) {
    engine.fullscreen_countdown = 3;
    engine.menu_countdown = 5;
    engine.netcode.sequence = 7;
    Entity* e = add(vec3(), false);
    e->flags = 0x40;
    engine.step(42);
    EXPECT_EQ(engine.tick, 42);
    EXPECT_EQ(engine.fullscreen_countdown, 2);
    EXPECT_EQ(engine.menu_countdown, 5);
    EXPECT_EQ(engine.netcode.sequence, 7);
    EXPECT_EQ(e->flags, 0x40);
    EXPECT_TRUE(game.steps.empty());
    engine.fullscreen_countdown = 0;
    engine.step(43);
    EXPECT_EQ(engine.fullscreen_countdown, 0);
}

TEST_F(Step, WithMapTexturesVisibilityAndNetworkComeBeforeTheGame) {
    load_box_map();
    texture_t anim = {};
    anim.anim_count = 2;
    anim.anim_period = 4;
    anim.anim_stage = 1;
    anim.anim_frames[0] = 11;
    anim.anim_frames[1] = 12;
    engine.bsp.animated.push_back(&anim);
    game.texture = &anim;
    engine.camera.pos = vec3(10, 0, 0);
    add(vec3(-10, 0, 0), false);  // behind the split plane: leaf 0, the eye is in leaf 1
    game.probe = 0;
    engine.entity_list[0]->flags = 0;
    engine.entity_list[0]->leaf = -7;
    engine.menu_countdown = 2;
    engine.netcode.sequence = 40;

    engine.step(8);
    ASSERT_EQ(game.steps.size(), 1u);
    const RecordingGame::Seen& s = game.steps[0];
    EXPECT_EQ(s.tick, 8);
    EXPECT_EQ(s.sequence, 41) << "the network counter is raised before the game";
    EXPECT_EQ(s.stage_tex, 11) << "animated textures advance before the game";
    EXPECT_TRUE(s.probe_flags & ENT_VISIBLE) << "visibility is decided before the game";
    EXPECT_EQ(s.probe_leaf, 0);
    EXPECT_EQ(engine.menu_countdown, 1);
    EXPECT_EQ(engine.tick, 8);

    engine.step(9);
    EXPECT_EQ(game.steps.size(), 2u);
    EXPECT_EQ(game.steps[1].sequence, 42);
    EXPECT_EQ(engine.menu_countdown, 0);
}

TEST_F(Step, AnimatedTexturesChangeFrameOnTheirPeriod) {
    load_box_map();
    texture_t anim = {};
    anim.anim_count = 3;
    anim.anim_period = 8;
    anim.anim_stage = 2;
    anim.anim_frames[0] = 11;
    anim.anim_frames[1] = 12;
    anim.anim_frames[2] = 13;
    texture_t idle = {};  // no frames: never touched
    idle.anim_period = 8;
    idle.stage_tex[0] = 5;
    texture_t bad = {};  // a stage outside the four is refused
    bad.anim_count = 1;
    bad.anim_period = 1;
    bad.anim_stage = 9;
    engine.bsp.animated = {&anim, &idle, &bad, nullptr};

    std::vector<int> shown;
    for (int t = 0; t <= 25; t++) {
        engine.step(t);
        shown.push_back(anim.stage_tex[2]);
    }
    for (int t = 0; t <= 25; t++) {
        int expected = t < 8 ? 11 : t < 16 ? 12 : t < 24 ? 13 : 11;
        EXPECT_EQ(shown[t], expected) << "tick " << t;
    }
    EXPECT_EQ(idle.stage_tex[0], 5);
    EXPECT_EQ(bad.anim_frame, 0);
}

TEST_F(Step, LightsJoinTheActiveListOnceInRangeAndInView) {
    load_box_map();
    Light* near_light = add_light(vec3(0, 0, 0));
    engine.camera.pos = vec3(0, 0, 100);
    engine.step(1);
    engine.step(2);
    ASSERT_EQ(engine.lights.size(), 1u);
    EXPECT_EQ(engine.lights[0], near_light);
    EXPECT_TRUE(near_light->active);

    engine.camera.pos = vec3(0, 0, 2400);  // exactly 2400 units is out of range
    engine.step(3);
    EXPECT_TRUE(engine.lights.empty());
    EXPECT_FALSE(near_light->active);

    engine.camera.pos = vec3(0, 0, 2399);
    engine.step(4);
    engine.step(5);
    EXPECT_EQ(engine.lights.size(), 1u);

    // A light whose entity is out of view stays out: a box behind the camera.
    Entity* behind = add(vec3(0, 0, -500), true);
    behind->light = new Light(behind, 1, 1.0f);
    engine.camera.pos = vec3();
    engine.step(6);
    EXPECT_FALSE(behind->flags & ENT_VISIBLE);
    EXPECT_FALSE(behind->light->active);
    EXPECT_EQ(engine.lights.size(), 1u);
    // Turned round, it comes into view.
    engine.camera.forward = vec3(0, 0, 1);
    engine.step(7);
    EXPECT_TRUE(behind->flags & ENT_VISIBLE);
    EXPECT_TRUE(behind->light->active);
    EXPECT_EQ(engine.lights.size(), 2u);
}

TEST_F(Step, ActivateLightIsSafeWhenTheEntryIsGone) {
    load_box_map();
    Light* light = add_light(vec3());
    engine.entity_list[0]->flags = ENT_VISIBLE;
    light->active = true;  // marked, but not in the list
    engine.activate_light(1e9f, light);
    EXPECT_FALSE(light->active);
    EXPECT_TRUE(engine.lights.empty());
    engine.activate_light(10.0f, light);
    engine.activate_light(10.0f, light);
    EXPECT_EQ(engine.lights.size(), 1u);
    engine.activate_light(10.0f, nullptr);
}

TEST_F(Step, FadingLightLoses25PerVisibleTickThenItsEntityIsCleaned) {
    load_box_map();
    Entity* e = add(vec3(0, 0, 200), true);  // in front of the camera
    e->light = new Light(e, 0, 1.0f);
    e->light->timed = true;
    e->light->timer = 50;
    engine.step(1);
    EXPECT_EQ(e->light->timer, 25);
    EXPECT_TRUE(e->light->active);
    engine.step(2);
    EXPECT_EQ(e->light->timer, 0);
    EXPECT_NE(e->model, nullptr);
    engine.step(3);
    EXPECT_EQ(e->model, nullptr) << "cleaned on the first visible tick at 0";
    EXPECT_FALSE(e->light->active);
    EXPECT_TRUE(engine.lights.empty());
    engine.step(4);
    EXPECT_TRUE(engine.lights.empty()) << "a cleaned light does not light again";
}

TEST_F(Step, LocalPlayerIsAlwaysVisibleAndTakesTheEyeLeaf) {
    load_box_map();
    engine.camera.pos = vec3(10, 0, 0);
    Entity* other = add(vec3(-10, 0, -500), true);  // behind the camera
    Entity* player = add(vec3(-10, 0, -500), true);
    player->ent_type = ENT_LOCAL_PLAYER;
    other->flags = player->flags = ENT_VISIBLE;
    engine.step(1);
    EXPECT_FALSE(other->flags & ENT_VISIBLE);
    EXPECT_FALSE(other->flags & ENT_IN_FRUSTUM);
    EXPECT_TRUE(other->flags & ENT_IN_PVS) << "the map has no visibility rows";
    EXPECT_EQ(other->leaf, 0);
    EXPECT_TRUE(player->flags & ENT_VISIBLE);
    EXPECT_EQ(player->leaf, 1) << "the eye's leaf, not its own";
}

TEST_F(Step, FiredTriggerKeepsItsVisibleBit) {
    load_box_map();
    Entity* in_view = add(vec3(0, 0, 200), true);
    Entity* out_of_view = add(vec3(0, 0, -500), true);
    for (Entity* e : {in_view, out_of_view}) {
        e->trigger = new Trigger(e);
        e->trigger->hidden = true;
    }
    in_view->flags = 0;
    out_of_view->flags = ENT_VISIBLE;
    engine.step(1);
    EXPECT_FALSE(in_view->flags & ENT_VISIBLE);
    EXPECT_TRUE(out_of_view->flags & ENT_VISIBLE);
    // Disabled, the tests decide again.
    in_view->trigger->enabled = out_of_view->trigger->enabled = false;
    engine.step(2);
    EXPECT_TRUE(in_view->flags & ENT_VISIBLE);
    EXPECT_FALSE(out_of_view->flags & ENT_VISIBLE);
}

// The box map with four nodraw trigger volumes (file coordinates, [-50,50] in y and z): models 1
// and 2 overlap at x [150,200], models 3 and 4 meet at x = 400.
IbspWriter trigger_volumes_map() {
    IbspWriter w = box_map();
    auto volume = [&](float x0, float x1) {
        const float mins[3] = {x0, -50, -50}, maxs[3] = {x1, 50, 50};
        int brush = w.add_box_brush(mins, maxs, 2);
        w.models.push_back({{x0, -50, -50}, {x1, 50, 50}, 0, 0, brush, 1});
    };
    volume(100, 200);
    volume(150, 250);
    volume(300, 400);
    volume(400, 500);
    return w;
}

// A body's step keeps every trigger volume it was in, for the game to run each of them, and
// starts afresh each tick.
TEST_F(Step, ABodyTouchesEveryTriggerVolumeItIsIn) {
    ASSERT_TRUE(load_map(engine.bsp, trigger_volumes_map().bytes()));
    Entity* e = add(vec3(), true);  // a box of 20 units
    e->rigid->set_flag(BODY_GRAVITY, false);
    struct Case {
        const char* name;
        float x;
        bool asleep;
        std::vector<int> touched;
    } cases[] = {
        {"inside two overlapping volumes", 175, false, {1, 2}},
        {"across two volumes that meet", 400, false, {3, 4}},
        {"inside one", 120, false, {1}},
        {"in none", 700, false, {}},
        {"back inside two", 180, false, {1, 2}},
        {"asleep there, it stays in them", 180, true, {1, 2}},
    };
    int tick = 1;
    for (const Case& c : cases) {
        e->position = vec3(c.x, 0, 0);
        e->rigid->set_flag(BODY_ASLEEP, c.asleep);
        engine.step(tick++);
        const touched_models_t& t = e->rigid->touched_models;
        std::vector<int> touched(t.model, t.model + t.count);
        std::sort(touched.begin(), touched.end());
        EXPECT_EQ(touched, c.touched) << c.name;
        EXPECT_EQ(e->position, vec3(c.x, 0, 0)) << c.name << ": volumes do not stop a body";
    }
}

// A body with a steering target chases the point ahead of it (pursue bit set) or runs from that
// point (clear), and the step integrates that force in the same tick.
TEST_F(Step, SteeringBodiesPursueOrEvadeTheirTarget) {
    load_box_map();
    struct Case {
        const char* name;
        bool target;
        bool pursue;
        float sign;  // along the way to the predicted point
    } cases[] = {
        {"pursues", true, true, 1.0f},
        {"evades", true, false, -1.0f},
        {"without a target", false, true, 0.0f},
    };
    for (const Case& c : cases) {
        for (Entity* e : engine.entity_list) delete e;
        engine.entity_list.clear();
        // Well away from the map's brushes, weightless, so only the steering moves them.
        Entity* hunter = add(vec3(100, 100, 100), true);
        Entity* prey = add(vec3(260, 100, 100), true);
        hunter->rigid->set_flag(BODY_GRAVITY, false);
        prey->rigid->set_flag(BODY_GRAVITY, false);
        prey->rigid->velocity = vec3(0, 0, 10);
        hunter->rigid->set_flag(BODY_PURSUE, c.pursue);
        if (c.target) hunter->rigid->set_target(*prey);
        engine.step(1);
        // 160 units away, the prey is led by 10 x 160 x 0.0625 = 100 units; a force of 8 on a mass
        // of 10 for 8 ms gives 0.0064 m/s.
        vec3 way = vec3(160, 0, 100);
        way.normalize();
        const vec3 expected = way * (0.0064f * c.sign);
        const vec3 v = hunter->rigid->velocity;
        EXPECT_NEAR(v.x, expected.x, 2e-5f) << c.name;
        EXPECT_NEAR(v.y, expected.y, 2e-5f) << c.name;
        EXPECT_NEAR(v.z, expected.z, 2e-5f) << c.name;
        EXPECT_EQ(hunter->rigid->force, vec3()) << c.name << ": the step clears what it integrated";
    }
}

TEST_F(Step, DemoPlaybackReplacesTheGameAndABadFrameEndsIt) {
    ScratchMedia scratch;
    std::string good("frame\0\0\0\0\0\0\0\0\0\0\0", 16);
    std::string bad("frams\0\0\0\0\0\0\0\0\0\0\0", 16);
    ASSERT_TRUE(scratch.write("demo.dem", good + bad));
    load_box_map();
    engine.entity_list.push_back(new Entity());
    const int files_before = open_files();
    ASSERT_GT(files_before, 0);
    engine.demo_file = fopen("demo.dem", "rb");
    ASSERT_NE(engine.demo_file, nullptr);
    engine.playback = true;
    engine.step(1);
    EXPECT_TRUE(engine.playback);
    EXPECT_TRUE(engine.bsp.loaded);
    EXPECT_TRUE(game.steps.empty());
    testing::internal::CaptureStdout();
    engine.step(2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(engine.playback);
    EXPECT_FALSE(engine.bsp.loaded);
    EXPECT_TRUE(engine.entity_list.empty());
    EXPECT_EQ(game.unloads, 1);
    EXPECT_NE(out.find("Invalid frame"), std::string::npos);
    EXPECT_TRUE(game.steps.empty());
    EXPECT_EQ(engine.demo_file, nullptr);
    EXPECT_EQ(open_files(), files_before) << "the demo file is closed with the playback";
}

// Wherever the engine lets go of a demo that is still playing, its file is closed.
TEST_F(Step, ADroppedDemoClosesItsFile) {
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("demo.dem", std::string("frame\0\0\0\0\0\0\0\0\0\0\0", 16)));
    engine.shell_quit = [] {};
    struct Case {
        const char* name;
        void (*drop)(Engine&);
    } cases[] = {
        // The demo's map went another way (a connect, a failed map change) and a new demo starts.
        {"play another demo",
         [](Engine& e) {
             char line[] = "play missing.dem";
             e.console(line);
         }},
        {"play a bad name",
         [](Engine& e) {
             char line[] = "play ../demo.dem";
             e.console(line);
         }},
        {"shut down",
         [](Engine& e) {
             e.game = nullptr;  // the fixture's own, not the engine's to delete
             e.destroy();
         }},
    };
    for (const Case& c : cases) {
        const int files_before = open_files();
        ASSERT_GT(files_before, 0);
        engine.demo_file = fopen("demo.dem", "rb");
        ASSERT_NE(engine.demo_file, nullptr);
        engine.playback = true;
        testing::internal::CaptureStdout();
        c.drop(engine);
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(engine.playback) << c.name;
        EXPECT_EQ(engine.demo_file, nullptr) << c.name;
        EXPECT_EQ(open_files(), files_before) << c.name;
        if (engine.demo_file) fclose(engine.demo_file);  // the unfixed engine's, so the next case starts clean
        engine.demo_file = nullptr;
        engine.playback = false;
    }
}

// A sender with a number of datagrams waiting; the receive operations take them one at a time.
struct Sender {
    int waiting = 0;
    int taken = 0;
};
Sender sender;

bool take_datagram(Netcode&) {
    if (sender.waiting <= 0) return false;
    sender.waiting--;
    sender.taken++;
    return true;
}

struct ReceiveCase {
    const char* name;
    bool server, client;
    int waiting;
    std::vector<int> taken;  // datagrams taken by each of the steps
};

void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << c.name; }

class ReceiveCap : public Step, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceiveCap, AFloodingSenderIsCutOffEachTick) {
    const ReceiveCase& c = GetParam();
    load_box_map();
    engine.netcode.server = c.server;
    engine.netcode.client = c.client;
    engine.netcode.receive_source = take_datagram;
    sender = Sender();
    sender.waiting = c.waiting;
    std::vector<int> taken;
    for (size_t t = 0; t < c.taken.size(); t++) {
        int before = sender.taken;
        engine.step((int)t);
        taken.push_back(sender.taken - before);
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(game.steps.size(), c.taken.size()) << "the game steps every tick, flooded or not";
}

const int cap = Engine::max_datagrams_per_tick;
INSTANTIATE_TEST_SUITE_P(
    Senders, ReceiveCap,
    ::testing::Values(ReceiveCase{"FloodedServer", true, false, 100 * cap, {cap, cap, cap}},
                      ReceiveCase{"FloodedClient", false, true, 100 * cap, {cap, cap, cap}},
                      ReceiveCase{"FewWaiting", true, false, 3, {3, 0}},
                      ReceiveCase{"OneMoreThanTheCap", false, true, cap + 1, {cap, 1, 0}},
                      ReceiveCase{"NoneWaiting", true, false, 0, {0}},
                      ReceiveCase{"NoRoleReadsNothing", false, false, 100 * cap, {0, 0}}),
    [](const ::testing::TestParamInfo<ReceiveCase>& info) { return std::string(info.param.name); });

}  // namespace
