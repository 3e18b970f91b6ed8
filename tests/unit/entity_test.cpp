// The entity record and the engine's pool: handing out dynamic and player slots, cleaning and
// resetting them in place, and finding entities by type.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/constructable.h"
#include "engine/engine.h"
#include "render/light.h"
#include "game/player.h"
#include "game/portal_camera.h"
#include "game/projectile.h"
#include "physics/rigidbody.h"
#include "sound/speaker.h"
#include "game/trigger.h"

namespace {

// Takes, cleans, resets and deletes entity slots and checks that the parts they own are released
// exactly once. The counting subclasses raise two shared counters in their destructors and the
// fixture zeroes them before each test, so a missed or repeated delete shows as a wrong number.
// Handing out a slot does not mark it: a dynamic slot stays free until its user sets a non-zero
// ent_type, and a player slot until its player pointer is set. The last test uses an engine whose
// entity list is empty.
int bodies_deleted = 0;
int models_deleted = 0;

// The base destructor is virtual, so a delete through the entity's rigid pointer is counted too.
struct CountingBody : RigidBody {
    explicit CountingBody(Entity* e) : RigidBody(e) {}
    ~CountingBody() override { bodies_deleted++; }
};

// Counts only models allocated on their own; the model inside a rigid body is not of this type and
// never raises the counter.
struct CountingModel : Model {
    explicit CountingModel(Entity* e) : Model(e) {}
    ~CountingModel() override { models_deleted++; }
};

// An engine with the 100 pool slots a map load makes, and a few map entities behind them.
class Pool : public ::testing::Test {
protected:
    Engine engine;

    void SetUp() override {
        bodies_deleted = models_deleted = 0;
        // Makes 103 slots: 0 to 15 for players, 16 to 99 dynamic and 100 to 102 standing for map
        // entities.
        for (int i = 0; i < engine.max_dynamic + 3; i++) engine.entity_list.push_back(new Entity());
    }
    void TearDown() override {
        for (Entity* e : engine.entity_list) delete e;
        engine.entity_list.clear();
    }
    // A non-zero ent_type is what makes a dynamic slot taken, so get_entity finds nothing until a
    // test sets one back to 0.
    void take_all_dynamic() {
        for (int i = engine.max_player; i < engine.max_dynamic; i++) engine.entity_list[i]->ent_type = 30;
    }
    // Gives the slot every component an entity can own.
    void fill(Entity& e) {
        CountingBody* body = new CountingBody(&e);
        e.rigid = body;
        // Points at the model inside the body, not at an allocation of its own. Whoever releases
        // the entity must delete the body only, or the same memory would be freed twice.
        e.model = &body->model;
        e.projectile = new Projectile();
        // This and the trigger's sources get values other than -1, so that -1 after the clean
        // proves they were given up.
        e.projectile->source = 3;
        e.player = new Player();
        e.keys = new entity_keys_t();
        e.trigger = new Trigger(&e);
        e.trigger->source = 4;
        e.trigger->loop_source = 5;
        e.light = new Light(&e, 0, 1.0f);
        e.speaker = new Speaker(&e, engine.sound.audio);
        e.mover = new mover_t();
        e.portal_camera = new PortalCamera(&e, engine.renderer.graphics, 0.5f, 1.0f, 2001.0f, true);
        e.position = vec3(1, 2, 3);
        e.brush_model = 7;
        e.net_type = 4;
        e.leaf = 12;
        e.trail_count = 9;
        e.flags = 0xFF;
    }
};

TEST_F(Pool, DynamicSlotsAreHandedOutInOrderAndThe85thFails) {
    for (int k = 0; k < 84; k++) {
        int i = engine.get_entity();
        ASSERT_EQ(i, engine.max_player + k);
        engine.entity_list[i]->ent_type = 30;  // the caller takes the slot
    }
    // The last slot's occupant must survive the failure untouched.
    Entity& last = *engine.entity_list[99];
    last.keys = new entity_keys_t();
    last.position = vec3(4, 5, 6);
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine.get_entity(), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Unable to find free dynamic entity"), std::string::npos);
    EXPECT_NE(last.keys, nullptr);
    EXPECT_FLOAT_EQ(last.position.x, 4);
    // Neither player slots nor map entities are ever handed out.
    for (int i = 0; i < engine.max_player; i++) EXPECT_EQ(engine.entity_list[i]->ent_type, 0);
    for (size_t i = 100; i < engine.entity_list.size(); i++) EXPECT_EQ(engine.entity_list[i]->ent_type, 0);
}

struct WrapCase {
    const char* name;
    std::vector<int> free_slots;
    int search_from;
    std::vector<int> expected;  // successive answers, each slot taken after it is handed out
};

class PoolWrap : public Pool, public ::testing::WithParamInterface<WrapCase> {};

// In AheadFirstThenBehind the search starts at 40 and finds 60, then runs on to 99, starts over at
// 16 and finds 20. The third call passes over the whole range once without a free slot and returns
// -1.
TEST_P(PoolWrap, SearchGoesOnFromTheLastSlotAndWrapsOnce) {
    const WrapCase& c = GetParam();
    // Everything is taken first and the row's slots are freed afterwards, so those are the only
    // possible answers.
    take_all_dynamic();
    for (int s : c.free_slots) engine.entity_list[s]->ent_type = 0;
    engine.dynamic_search = c.search_from;
    testing::internal::CaptureStdout();
    for (int want : c.expected) {
        int got = engine.get_entity();
        EXPECT_EQ(got, want);
        if (got >= 0) engine.entity_list[got]->ent_type = 30;
    }
    testing::internal::GetCapturedStdout();
}

// A search start of 100 is one past the last dynamic slot and has to mean slot 16, not the map
// entity at 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, PoolWrap,
    ::testing::Values(WrapCase{"FreedBehindTheSearchIsFoundAfterWrapping", {20}, 40, {20, -1}},
                      WrapCase{"AheadFirstThenBehind", {20, 60}, 40, {60, 20, -1}},
                      WrapCase{"LastSlotThenWrap", {16, 99}, 99, {99, 16, -1}},
                      WrapCase{"SearchPastTheEndStartsOver", {17}, 100, {17, -1}},
                      WrapCase{"NothingFree", {}, 16, {-1, -1}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST_F(Pool, PlayerSlotsSkipPlayersAndThe17thFails) {
    engine.entity_list[3]->player = new Player();  // already a player here
    std::set<int> got;
    // Slot 3 is occupied, so 15 calls fill the other player slots. The set's size then proves that
    // no slot came twice, and the next call would be for a 17th player.
    for (int k = 0; k < 15; k++) {
        int i = engine.get_player();
        ASSERT_GE(i, 0);
        ASSERT_LT(i, engine.max_player);
        EXPECT_NE(i, 3);
        got.insert(i);
        engine.entity_list[i]->player = new Player();
    }
    EXPECT_EQ(got.size(), 15u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine.get_player(), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Unable to find free player entity"), std::string::npos);

    // A player leaving frees exactly that slot.
    delete engine.entity_list[7]->player;
    engine.entity_list[7]->player = nullptr;
    EXPECT_EQ(engine.get_player(), 7);
}

// clean_entity gives up what is tied to the engine, such as sources, the body and entries in the
// light list. The other components stay allocated until the entity's own reset, which needs no
// engine.
TEST_F(Pool, CleanReleasesSoundAndPhysicsAndLeavesTheRestForTheReset) {
    Entity& e = *engine.entity_list[20];
    fill(e);
    e.ent_type = 0;
    Light* light = e.light;
    light->active = true;
    // The engine's list only refers to the light and the entity owns it, so the clean drops both
    // entries without deleting the light.
    engine.lights.push_back(light);
    engine.lights.push_back(light);  // even a doubled entry goes

    engine.clean_entity(20);
    EXPECT_EQ(bodies_deleted, 1);
    EXPECT_EQ(e.rigid, nullptr);
    EXPECT_EQ(e.model, nullptr);
    EXPECT_TRUE(engine.lights.empty());
    EXPECT_FALSE(light->active) << "the light's own flag follows the list";
    EXPECT_EQ(e.trigger->source, -1);
    EXPECT_EQ(e.trigger->loop_source, -1);
    EXPECT_EQ(e.projectile->source, -1);
    EXPECT_EQ(e.speaker->source, -1);
    EXPECT_EQ(e.speaker->loop_source, -1);
    EXPECT_EQ(e.net_type, 0);
    EXPECT_EQ(e.flags & ENT_TRAIL, 0);
    EXPECT_EQ(e.light, light) << "the light stays until the reset";
    EXPECT_NE(e.trigger, nullptr);

    // Cleaning again finds nothing left to release.
    engine.clean_entity(20);
    EXPECT_EQ(bodies_deleted, 1);
}

TEST_F(Pool, RecyclingDeletesEachComponentOnce) {
    Entity& e = *engine.entity_list[16];
    fill(e);
    e.ent_type = 0;
    // Slot 16 is the first dynamic slot. get_entity cleans and resets the slot it picks, so
    // components left by the last user live until then, and pointers to them are dead afterwards.
    EXPECT_EQ(engine.get_entity(), 16);
    EXPECT_EQ(bodies_deleted, 1);
    EXPECT_EQ(e.rigid, nullptr);
    EXPECT_EQ(e.model, nullptr);
    EXPECT_EQ(e.projectile, nullptr);
    EXPECT_EQ(e.player, nullptr);
    EXPECT_EQ(e.keys, nullptr);
    EXPECT_EQ(e.trigger, nullptr);
    EXPECT_EQ(e.light, nullptr);
    EXPECT_EQ(e.speaker, nullptr);
    EXPECT_EQ(e.mover, nullptr);
    EXPECT_EQ(e.portal_camera, nullptr);
    EXPECT_FLOAT_EQ(e.position.x, 0);
    EXPECT_EQ(e.brush_model, -1);
    EXPECT_EQ(e.net_type, 0);
    // Kept through the reset: the slot is free only once its user says so.
    EXPECT_EQ(e.leaf, 12);
    EXPECT_EQ(e.trail_count, 9);
    // Only the visible and trail bits are cleared; the other bits set by fill stay.
    EXPECT_EQ(e.flags, 0xFF & ~(ENT_VISIBLE | ENT_TRAIL));
    // The slot is the same object and is filled again; deleting it later deletes nothing twice.
    e.rigid = new CountingBody(&e);
    e.model = &e.rigid->model;
    delete engine.entity_list[16];
    // Puts a new entity in place of the deleted one, since TearDown deletes every pointer in the
    // list.
    engine.entity_list[16] = new Entity();
    EXPECT_EQ(bodies_deleted, 2);
}

// Covers the ways an entity can hold a model: inside its body, on its own, or separate beside a
// body. The counters run on through the test, so the expected numbers are totals.
TEST_F(Pool, BodyOrModelIsDeletedOnce) {
    Entity& with_body = *engine.entity_list[30];
    with_body.rigid = new CountingBody(&with_body);
    with_body.model = &with_body.rigid->model;
    engine.clean_entity(30);
    EXPECT_EQ(bodies_deleted, 1);
    EXPECT_EQ(with_body.rigid, nullptr);
    EXPECT_EQ(with_body.model, nullptr);

    Entity& with_model = *engine.entity_list[31];
    with_model.model = new CountingModel(&with_model);
    engine.clean_entity(31);
    EXPECT_EQ(models_deleted, 1);
    EXPECT_EQ(with_model.model, nullptr);

    // A body with a separate drawn model loses both.
    Entity& both = *engine.entity_list[32];
    both.rigid = new CountingBody(&both);
    both.model = new CountingModel(&both);
    engine.clean_entity(32);
    EXPECT_EQ(bodies_deleted, 2);
    EXPECT_EQ(models_deleted, 2);

    // And the entity's own deletion takes what is left, once.
    Entity* alone = new Entity();
    alone->rigid = new CountingBody(alone);
    alone->model = &alone->rigid->model;
    alone->constructable = new Constructable();
    delete alone;
    EXPECT_EQ(bodies_deleted, 3);
}

// A reset alone does not free a slot: ent_type stays until its user sets it to 0, and the
// constructable is released by clean_entity.
TEST_F(Pool, ResetKeepsTheTypeAndTheSentryForTheClean) {
    Entity& e = *engine.entity_list[40];
    Constructable* sentry = new Constructable();
    e.constructable = sentry;
    e.ent_type = 144;
    e.reset();
    EXPECT_EQ(e.ent_type, 144);
    EXPECT_EQ(e.constructable, sentry);
    engine.clean_entity(40);
    EXPECT_EQ(e.constructable, nullptr);
}

// The second argument is the zero-based number of the match. Type 61 sits in slots 100 and 102, so
// 0 gives 100, 1 gives 102 and 2 gives -1. The search covers player slots and map entities as
// well.
TEST_F(Pool, FindTypeCountsFromTheStart) {
    engine.entity_list[2]->ent_type = 52;
    engine.entity_list[100]->ent_type = 61;
    engine.entity_list[102]->ent_type = 61;
    EXPECT_EQ(engine.find_type(52, 0), 2);
    EXPECT_EQ(engine.find_type(52, 1), -1);
    EXPECT_EQ(engine.find_type(61, 0), 100);
    EXPECT_EQ(engine.find_type(61, 1), 102);
    EXPECT_EQ(engine.find_type(61, 2), -1);
    EXPECT_EQ(engine.find_type(53, 0), -1);
}

// The slot limits hold even with no entities, so the calls must check the list's real size before
// indexing it. Type 0 would match any unused slot, so -1 here shows that there are none.
TEST(PoolWithoutMap, NothingIsHandedOutAndNothingBreaks) {
    Engine engine;
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine.get_entity(), -1);
    EXPECT_EQ(engine.get_player(), -1);
    testing::internal::GetCapturedStdout();
    engine.clean_entity(0);
    engine.clean_entity(-1);
    EXPECT_EQ(engine.find_type(0, 0), -1);
}

}  // namespace
