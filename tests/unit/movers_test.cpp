// The movers on small entity lists made here: train path walks, brush-model bounds, and the
// motion of doors and plats for players near and far.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/entity.h"
#include "game/movers.h"
#include "map/bsp_q3.h"
#include "physics/rigidbody.h"
#include "support/unit_entity_list.h"

namespace {

// A map of count brush models, each a 64-unit cube at 100 units per index along x.
class SmallMap {
public:
    Bsp bsp;
    std::vector<bspmodel_t> models;
    explicit SmallMap(unsigned count) : models(count) {
        for (unsigned i = 0; i < count; i++) {
            models[i].mins = vec3(100.0f * i, 0, 0);
            models[i].maxs = vec3(100.0f * i + 64, 64, 64);
        }
        bsp.models = models.data();
        bsp.num_models = count;
        bsp.loaded = true;
    }
    ~SmallMap() {
        bsp.models = nullptr;
        bsp.loaded = false;
    }
};

// Owns the entities of a list; slot 0 stands for the player slots the walks skip.
class EntityList {
public:
    std::vector<Entity*> list;
    EntityList() { list.push_back(new Entity()); }
    ~EntityList() {
        for (Entity* e : list) delete e;
    }
    Entity* add(int type, const char* target, const char* targetname, vec3 position = vec3()) {
        Entity* e = add_keyed_entity(list, type, target, targetname, position);
        e->rigid = new RigidBody(e);
        return e;
    }
};

// A train targeting "c0" and n corners c0..c(n-1), each targeting the next; the last targets
// back_to (empty: nothing).
Entity* train_with_corners(EntityList& ents, int n, const char* back_to) {
    Entity* train = ents.add(ENT_FUNC_TRAIN, "c0", "");
    for (int i = 0; i < n; i++) {
        char name[16], next[16];
        snprintf(name, sizeof(name), "c%d", i);
        snprintf(next, sizeof(next), "c%d", i + 1);
        ents.add(ENT_PATH_CORNER, i + 1 < n ? next : back_to, name, vec3(10.0f * (i + 1), 0, 0));
    }
    return train;
}

TEST(TrainPath, ALoopCloses) {
    EntityList ents;
    Entity* train = train_with_corners(ents, 3, "c0");
    build_train_path(ents.list, train, 1);
    EXPECT_EQ(train->rigid->path_count, 3);
    EXPECT_EQ(train->rigid->path_loop, 1);
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(train->rigid->path_points[i].x, 10.0f * (i + 1));
}

TEST(TrainPath, AnOpenChainEndsWithoutLoop) {
    EntityList ents;
    Entity* train = train_with_corners(ents, 4, "");
    build_train_path(ents.list, train, 1);
    EXPECT_EQ(train->rigid->path_count, 4);
    EXPECT_EQ(train->rigid->path_loop, 0);
}

TEST(TrainPath, NineCornersStopAtEight) {
    for (const char* back : {"", "c0"}) {
        EntityList ents;
        Entity* train = train_with_corners(ents, 9, back);
        build_train_path(ents.list, train, 1);
        EXPECT_EQ(train->rigid->path_count, MAX_TRAIN_POINTS) << back;
        EXPECT_EQ(train->rigid->path_loop, 0) << back;
        EXPECT_FLOAT_EQ(train->rigid->path_points[7].x, 80.0f);
    }
}

TEST(TrainPath, ACycleThatMissesTheFirstCornerStopsAtEight) {
    // c0 -> c1 -> c2 -> c1 ...: never back at c0, so only the point limit ends the walk.
    EntityList ents;
    Entity* train = train_with_corners(ents, 3, "c1");
    build_train_path(ents.list, train, 1);
    EXPECT_EQ(train->rigid->path_count, MAX_TRAIN_POINTS);
    EXPECT_EQ(train->rigid->path_loop, 0);
}

TEST(TrainPath, AOneCharacterTargetLinksNothing) {
    EntityList ents;
    Entity* train = ents.add(ENT_FUNC_TRAIN, "a", "");
    ents.add(ENT_PATH_CORNER, "", "a");
    build_train_path(ents.list, train, 1);
    EXPECT_EQ(train->rigid->path_count, 0);
}

TEST(BrushModelRange, WorldNoneAndPastEitherLimitAreRefused) {
    SmallMap small(5);
    SmallMap big(Bsp::max_models + 10);
    struct row_t {
        const Bsp* map;
        int model;
        bool ok;
    } rows[] = {{&small.bsp, -1, false}, {&small.bsp, 0, false}, {&small.bsp, 1, true},
                {&small.bsp, 4, true},   {&small.bsp, 5, false}, {&big.bsp, Bsp::max_models - 1, true},
                {&big.bsp, Bsp::max_models, false}, {&big.bsp, Bsp::max_models + 5, false}};
    for (const row_t& r : rows) EXPECT_EQ(brush_model_in_range(r.model, *r.map), r.ok) << r.model;
}

TEST(SetupMovers, OutOfRangeModelsWriteNoTableAndAreDropped) {
    SmallMap map(3);
    EntityList ents;
    Entity* good = ents.add(ENT_FUNC_DOOR, "", "");
    good->brush_model = 2;
    Entity* past = ents.add(ENT_FUNC_DOOR, "", "");
    past->brush_model = 3;
    Entity* huge = ents.add(ENT_FUNC_TRAIN, "", "");
    huge->brush_model = Bsp::max_models + 1;
    setup_movers(ents.list, map.bsp, 1);
    EXPECT_EQ(map.bsp.model_type[2], ENT_FUNC_DOOR);
    EXPECT_EQ(map.bsp.model_type[3], 0);
    EXPECT_FLOAT_EQ(good->position.x, 232.0f);  // the centre of model 2
    EXPECT_EQ(past->brush_model, -1);
    EXPECT_EQ(huge->brush_model, -1);
    // Moving them afterwards writes nothing either.
    move_mover(*past, 0.0f, map.bsp);
    move_train(*huge, true, map.bsp);
    for (int k = 0; k < Bsp::max_models; k++) EXPECT_FLOAT_EQ(map.bsp.model_offset[k].magnitude(), 0.0f) << k;
}

TEST(SetupMovers, BobbingSwingsAboutItsPositionByAngle) {
    struct row_t {
        int angle;
        vec3 first;
    } rows[] = {{-2, vec3(0, -8, 0)}, {-1, vec3(0, 8, 0)}, {0, vec3(-8, 0, 0)},  {90, vec3(0, 0, -8)},
                {180, vec3(8, 0, 0)}, {270, vec3(0, 0, 8)}, {360, vec3(-8, 0, 0)}, {45, vec3(0, 8, 0)}};
    for (const row_t& r : rows) {
        SmallMap map(2);
        EntityList ents;
        Entity* e = ents.add(ENT_FUNC_BOBBING, "", "");
        e->brush_model = 1;
        e->mover = new mover_t();
        e->mover->angle = r.angle;
        e->mover->height = 8;
        setup_movers(ents.list, map.bsp, 1);
        const vec3 c(132, 32, 32);
        EXPECT_EQ(e->rigid->path_count, 2);
        EXPECT_FLOAT_EQ((e->rigid->path_points[0] - (c + r.first)).magnitude(), 0.0f) << r.angle;
        EXPECT_FLOAT_EQ((e->rigid->path_points[1] - (c - r.first)).magnitude(), 0.0f) << r.angle;
        EXPECT_FALSE(e->rigid->flag(BODY_GRAVITY));
    }
}

// Calls a mover n times for a player at distance d; the sounds it asked for are counted.
int run(Entity& e, Bsp& map, float d, int n, mover_sound_t want) {
    int heard = 0;
    for (int i = 0; i < n; i++)
        if (move_mover(e, d, map) == want) heard++;
    return heard;
}

TEST(Movers, ADoorOpensForANearPlayerAndClosesWhenAllAreFar) {
    SmallMap map(2);
    EntityList ents;
    Entity* door = ents.add(ENT_FUNC_DOOR, "", "");
    door->brush_model = 1;
    door->mover = new mover_t();
    door->mover->angle = 90;
    setup_movers(ents.list, map.bsp, 1);
    EXPECT_EQ(run(*door, map.bsp, 500.0f, 50, MOVER_START), 0);
    EXPECT_FLOAT_EQ(map.bsp.model_offset[1].magnitude(), 0.0f);
    EXPECT_EQ(run(*door, map.bsp, 50.0f, 150, MOVER_START), 1);
    EXPECT_FLOAT_EQ(map.bsp.model_offset[1].z, -50.0f);  // slid its full travel along the map's +y
    EXPECT_EQ(run(*door, map.bsp, 200.0f, 10, MOVER_STOP), 0);  // between near and far it stays open
    EXPECT_FLOAT_EQ(map.bsp.model_offset[1].z, -50.0f);
    EXPECT_EQ(run(*door, map.bsp, 500.0f, 1, MOVER_STOP), 1);
    run(*door, map.bsp, 500.0f, 600, MOVER_STOP);
    EXPECT_GT(map.bsp.model_offset[1].z, -0.01f);
}

TEST(Movers, APlatWaitsLowAndRisesForAPlayer) {
    SmallMap map(2);
    EntityList ents;
    Entity* plat = ents.add(ENT_FUNC_PLAT, "", "");
    plat->brush_model = 1;
    plat->mover = new mover_t();
    setup_movers(ents.list, map.bsp, 1);
    const float travel = 0.9f * 64.0f;
    run(*plat, map.bsp, 50.0f, 1, MOVER_START);
    EXPECT_NEAR(map.bsp.model_offset[1].y, -travel * 0.99f, 1e-3f);
    run(*plat, map.bsp, 50.0f, 200, MOVER_START);
    EXPECT_NEAR(map.bsp.model_offset[1].y, 0.0f, 1e-4f);
    run(*plat, map.bsp, 500.0f, 600, MOVER_START);
    EXPECT_NEAR(map.bsp.model_offset[1].y, -travel, 0.01f);
}

TEST(Movers, ATrainParksWithoutAPlayerNearUnlessItDoesNotWait) {
    SmallMap map(2);
    EntityList ents;
    Entity* train = train_with_corners(ents, 2, "c0");
    train->brush_model = 1;
    setup_movers(ents.list, map.bsp, 1);
    ASSERT_TRUE(train->mover);
    train->rigid->velocity = vec3(1, 0, 0);
    move_train(*train, false, map.bsp);
    EXPECT_FLOAT_EQ(train->rigid->velocity.magnitude(), 0.0f);
    train->rigid->wait_for_player = false;
    move_train(*train, false, map.bsp);
    EXPECT_GT(train->rigid->force.magnitude(), 0.0f);  // steering toward its first corner
}

}  // namespace
