// Brush collision: segment traces through the tree and the brush models, and point tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/bsp_q3.h"
#include "engine/common.h"
#include "fixtures/ibsp_writer.h"

namespace {

// A point given in the file's z-up coordinates, as the engine sees it.
vec3 yup(float x, float y, float z) { return vec3(x, z, -y); }

// The box map (unit box, water box, split at x = 0.5) with, in file coordinates, boxes spanning
// [0,1] in y and z unless said otherwise:
// in leaf 1 a solid brush with the nonsolid surface bit at [6,7], and two boxes meeting at
// x = 41 ([40,41] and [41,42]), a player clip box at [44,45]; in leaf 0 only, a box [-1,0.5] x [2,3] that touches the split plane;
// model 1 a box at [10,11]; model 2 a nodraw trigger at [20,21]; model 3 two boxes, at [30,31]
// and [32,33].
IbspWriter collision_map() {
    IbspWriter w = box_map();
    auto box = [&](float x0, float x1, int texture, float y0 = 0, float y1 = 1) {
        const float mins[3] = {x0, y0, 0}, maxs[3] = {x1, y1, 1};
        return w.add_box_brush(mins, maxs, texture);
    };
    int door = box(10, 11, 0);
    int trigger = box(20, 21, 2);
    int first = box(30, 31, 0);
    box(32, 33, 0);
    int clip = box(6, 7, 3);
    int seam_a = box(40, 41, 0);
    int seam_b = box(41, 42, 0);
    int behind = box(-1, 0.5f, 0, 2, 3);
    int player_clip = box(44, 45, w.add_texture("textures/playerclip", 0, 0x10000));
    w.leaf_brushes = {0, behind, 0, 1, clip, seam_a, seam_b, player_clip};
    w.leafs[0].leaf_brush = 0;
    w.leafs[0].num_leaf_brushes = 2;
    w.leafs[1].leaf_brush = 2;
    w.leafs[1].num_leaf_brushes = 6;
    w.models.push_back({{10, 0, 0}, {11, 1, 1}, 0, 0, door, 1});
    w.models.push_back({{20, 0, 0}, {21, 1, 1}, 0, 0, trigger, 1});
    w.models.push_back({{30, 0, 0}, {33, 1, 1}, 0, 0, first, 2});
    return w;
}

// The trigger volumes of a set, in the order found.
std::vector<int> touched(const touched_models_t& t) { return std::vector<int>(t.model, t.model + t.count); }
std::vector<int> touched(const point_contact_t& r) { return touched(r.triggers); }

class BspCollision : public testing::Test {
protected:
    Bsp bsp;
    void SetUp() override { ASSERT_TRUE(load_map(bsp, collision_map().bytes())); }

    bool traced(const vec3& a, const vec3& b) {
        trace_t t = bsp.trace(a, b);
        EXPECT_EQ(t.end, b);
        return t.hit;
    }

    point_contact_t probe(const vec3& p, const vec3& prev, bool verbose = false) {
        return bsp.point_contact(p, prev, verbose);
    }
};

TEST_F(BspCollision, TraceTableOnTheUnitBox) {
    struct Case {
        const char* name;
        vec3 a, b;
        bool hit;
    } cases[] = {
        {"through", yup(-1, .5f, .5f), yup(2, .5f, .5f), true},
        {"through backwards", yup(2, .5f, .5f), yup(-1, .5f, .5f), true},
        {"down onto the top", yup(.5f, .5f, 3), yup(.5f, .5f, .9f), true},
        {"misses in front", yup(-1, .5f, .5f), yup(-.5f, .5f, .5f), false},
        {"passes the corner", yup(-1, .5f, .5f), yup(.5f, -1, .5f), false},
        {"passes the bottom edge", yup(-1, .5f, .5f), yup(.5f, .5f, -1), false},
        {"starts inside", yup(.5f, .5f, .5f), yup(2, .5f, .5f), true},
        {"stays inside", yup(.2f, .5f, .5f), yup(.8f, .5f, .5f), true},
        {"a point inside", yup(.5f, .5f, .5f), yup(.5f, .5f, .5f), true},
        {"ends just inside", yup(-1, .5f, .5f), yup(.01f, .5f, .5f), true},
        // Touching counts, as for points on a side.
        {"along the top face", yup(-1, .5f, 1), yup(2, .5f, 1), true},
        {"ends on a face", yup(-1, .5f, .5f), yup(0, .5f, .5f), true},
        {"stops a hair before a face", yup(-1, .5f, .5f), yup(-.005f, .5f, .5f), true},
        {"stops short of a face", yup(-1, .5f, .5f), yup(-.02f, .5f, .5f), false},
        {"just above the top", yup(-1, .5f, 1.02f), yup(2, .5f, 1.02f), false},
        {"above, across the split", yup(-1, .5f, 2), yup(2, .5f, 2), false},
        {"through water", yup(2.5f, .5f, .5f), yup(5.8f, .5f, .5f), false},
        {"through player clip", yup(43, .5f, .5f), yup(46, .5f, .5f), false},
        // Shipped maps put spawn points right above the seam of two floor brushes.
        {"down the seam of two boxes", yup(41, .5f, 3), yup(41, .5f, .5f), true},
        {"down beside the seam", yup(41, 1.5f, 3), yup(41, 1.5f, -3), false},
        // On the split plane, against a brush listed only behind it.
        {"down the split plane", yup(.5f, 2.5f, 3), yup(.5f, 2.5f, .5f), true},
        {"down just in front of it", yup(.52f, 2.5f, 3), yup(.52f, 2.5f, .5f), false},
    };
    for (const Case& c : cases) EXPECT_EQ(traced(c.a, c.b), c.hit) << c.name;
}

TEST_F(BspCollision, PlayerClipStopsBodiesNotShots) {
    EXPECT_TRUE(bsp.trace(yup(43, .5f, .5f), yup(46, .5f, .5f), CONTENTS_BODY_SOLID).hit);
    EXPECT_TRUE(bsp.trace(yup(43, .5f, .5f), yup(46, .5f, .5f), CONTENTS_PLAYERCLIP).hit);
    // A water volume is found by its own bit.
    EXPECT_TRUE(bsp.trace(yup(2.5f, .5f, .5f), yup(5.8f, .5f, .5f), CONTENTS_WATER).hit);
    EXPECT_TRUE(probe(yup(44.5f, .5f, .5f), yup(44.5f, .5f, 2)).inside);
    EXPECT_EQ(probe(yup(44.5f, .5f, .5f), yup(44.5f, .5f, 2)).flags.contents, 0x10000u);
}

// Each trace answers for its own segment alone: a hit before it does not make a miss a hit, nor
// the other way round.
TEST_F(BspCollision, TracesCarryNothingFromOneToTheNext) {
    EXPECT_TRUE(traced(yup(-1, .5f, .5f), yup(2, .5f, .5f)));
    EXPECT_FALSE(traced(yup(-1, .5f, 2), yup(2, .5f, 2)));
    EXPECT_TRUE(traced(yup(-1, .5f, .5f), yup(2, .5f, .5f)));
}

TEST_F(BspCollision, TracesMeetBrushModelsWhereTheyWereMoved) {
    EXPECT_TRUE(traced(yup(9, .5f, .5f), yup(12, .5f, .5f)));
    bsp.model_offset[1] = vec3(5, 0, 0);
    EXPECT_FALSE(traced(yup(9, .5f, .5f), yup(12, .5f, .5f)));
    EXPECT_TRUE(traced(yup(14, .5f, .5f), yup(17, .5f, .5f)));
    // Every brush of a model counts.
    EXPECT_TRUE(traced(yup(31.5f, .5f, .5f), yup(34, .5f, .5f)));
    // A nodraw trigger volume does not stop shots.
    EXPECT_FALSE(traced(yup(19, .5f, .5f), yup(22, .5f, .5f)));
}

TEST_F(BspCollision, PointInsideTheBoxReportsThePlaneItEnteredBy) {
    point_contact_t r = probe(yup(.1f, .5f, .5f), yup(-1, .5f, .5f));
    EXPECT_TRUE(r.inside);
    EXPECT_TRUE(r.side_found);
    EXPECT_EQ(r.plane.normal, vec3(-1, 0, 0));
    EXPECT_FLOAT_EQ(r.depth, 1);
    EXPECT_EQ(r.flags.contents, 1u);
    EXPECT_EQ(r.flags.surface, 0u);
    EXPECT_EQ(touched(r), std::vector<int>{});
    EXPECT_FLOAT_EQ(r.water_depth, 2048);

    // Entering through the top from above.
    r = probe(yup(.5f, .5f, .9f), yup(.5f, .5f, 1.5f));
    EXPECT_TRUE(r.inside);
    EXPECT_EQ(r.plane.normal, vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(r.plane.d, 1);

    // A point on a side counts as behind it.
    EXPECT_TRUE(probe(yup(0, .5f, .5f), yup(-1, .5f, .5f)).inside);
    EXPECT_TRUE(probe(yup(1, 1, 1), yup(2, 2, 2)).inside);
    EXPECT_FALSE(probe(yup(1.001f, .5f, .5f), yup(2, .5f, .5f)).inside);

    // Both points inside: nothing to push back through, no side is reported.
    r = probe(yup(.5f, .5f, .5f), yup(.6f, .5f, .5f));
    EXPECT_TRUE(r.inside);
    EXPECT_FALSE(r.side_found);
    EXPECT_EQ(r.plane.normal, vec3());
    EXPECT_FLOAT_EQ(r.depth, 0);
}

TEST_F(BspCollision, VerboseProbePrintsTheBrush) {
    console_clear_view();
    EXPECT_TRUE(probe(yup(.1f, .5f, .5f), yup(-1, .5f, .5f), true).inside);
    std::string log;
    for (int i = 0; i < console_view_size(); i++) log += console_view_row(i);
    EXPECT_NE(log.find("Inside brush 0 with texture textures/solid and contents 0x1 surf 0x0"), std::string::npos)
        << log;
    EXPECT_NE(log.find("normal is -1.000"), std::string::npos) << log;
}

TEST_F(BspCollision, WaterReportsTheDepthBelowItsSurface) {
    // The water box's top is at file z = 2.
    point_contact_t r = probe(yup(4, .5f, .5f), yup(4, .5f, .6f));
    EXPECT_FALSE(r.inside);
    EXPECT_TRUE(r.flags.water);
    EXPECT_FLOAT_EQ(r.water_depth, 1.5f);
    EXPECT_FALSE(r.flags.lava || r.flags.slime || r.flags.fog);

    r = probe(yup(4, .5f, 1.75f), yup(4, .5f, 1.8f));
    EXPECT_TRUE(r.flags.water);
    EXPECT_FLOAT_EQ(r.water_depth, .25f);

    r = probe(yup(4, .5f, 2.5f), yup(4, .5f, 2.6f));
    EXPECT_FALSE(r.flags.water);
    EXPECT_FLOAT_EQ(r.water_depth, 2048);
}

TEST_F(BspCollision, NonsolidSurfaceLetsPointsThrough) {
    EXPECT_FALSE(probe(yup(6.5f, .5f, .5f), yup(5.5f, .5f, .5f)).inside);
}

TEST_F(BspCollision, BrushModelsAreTestedWhereTheyWereMoved) {
    point_contact_t r = probe(yup(10.5f, .5f, .5f), yup(9, .5f, .5f));
    EXPECT_TRUE(r.inside);
    EXPECT_EQ(r.model, 1);

    bsp.model_offset[1] = yup(5, 0, 0);
    EXPECT_FALSE(probe(yup(10.5f, .5f, .5f), yup(9, .5f, .5f)).inside);
    r = probe(yup(15.5f, .5f, .5f), yup(14, .5f, .5f));
    EXPECT_TRUE(r.inside);
    EXPECT_EQ(r.model, 1);
    EXPECT_EQ(r.plane.normal, vec3(-1, 0, 0));

    // The second brush of a model is solid too.
    r = probe(yup(32.5f, .5f, .5f), yup(32.5f, .5f, 2));
    EXPECT_TRUE(r.inside);
    EXPECT_EQ(r.model, 3);
    EXPECT_EQ(r.plane.normal, vec3(0, 1, 0));
}

TEST_F(BspCollision, TriggerVolumesAreReportedNotCollided) {
    point_contact_t r = probe(yup(20.5f, .5f, .5f), yup(19, .5f, .5f));
    EXPECT_FALSE(r.inside);
    EXPECT_EQ(touched(r), std::vector<int>{2});
    EXPECT_EQ(r.model, 0);

    // A trigger over a mover does not hide the mover.
    bsp.model_offset[2] = yup(12, 0, 0);
    r = probe(yup(32.5f, .5f, .5f), yup(32.5f, .5f, 2));
    EXPECT_TRUE(r.inside);
    EXPECT_EQ(touched(r), std::vector<int>{2});
    EXPECT_EQ(r.model, 3);

    EXPECT_EQ(touched(probe(yup(50, .5f, .5f), yup(49, .5f, .5f))), std::vector<int>{});
}

TEST_F(BspCollision, TheGamesTypeOfAModelDecidesWhetherItIsATrigger) {
    // A door built of nodraw brushes (caulk, clip) is solid once the game names it a door.
    bsp.model_type[2] = 42;
    point_contact_t r = probe(yup(20.5f, .5f, .5f), yup(19, .5f, .5f));
    EXPECT_TRUE(r.inside);
    EXPECT_EQ(r.model, 2);
    EXPECT_EQ(touched(r), std::vector<int>{});
    EXPECT_TRUE(traced(yup(19, .5f, .5f), yup(22, .5f, .5f)));

    // A trigger_multiple built of a visible texture lets bodies and shots through.
    bsp.model_type[1] = 87;
    r = probe(yup(10.5f, .5f, .5f), yup(9, .5f, .5f));
    EXPECT_FALSE(r.inside);
    EXPECT_EQ(touched(r), std::vector<int>{1});
    EXPECT_FALSE(traced(yup(9, .5f, .5f), yup(12, .5f, .5f)));
}

// The collision map with three more nodraw trigger volumes (file coordinates, [0,1] in y and z):
// model 4 at [20.5,22], overlapping model 2; model 5 at [0.5,1.5], reaching into the world's unit
// box; model 6 at [32.5,34], over the second box of the mover, model 3.
IbspWriter trigger_map() {
    IbspWriter w = collision_map();
    auto volume = [&](float x0, float x1) {
        const float mins[3] = {x0, 0, 0}, maxs[3] = {x1, 1, 1};
        int brush = w.add_box_brush(mins, maxs, 2);
        w.models.push_back({{x0, 0, 0}, {x1, 1, 1}, 0, 0, brush, 1});
    };
    volume(20.5f, 22);
    volume(0.5f, 1.5f);
    volume(32.5f, 34);
    return w;
}

class BspTriggers : public BspCollision {
protected:
    void SetUp() override { ASSERT_TRUE(load_map(bsp, trigger_map().bytes())); }
};

// A point reports every trigger volume it is in, whatever else it is inside, and the volumes say
// nothing of planes or contents.
TEST_F(BspTriggers, EveryVolumeAroundAPointIsReported) {
    struct Case {
        const char* name;
        vec3 p, prev;
        bool inside;
        int model;    // 0: the world, or none
        vec3 normal;  // of the side found; (0, 0, 0): none
        std::vector<int> triggers;
    } cases[] = {
        {"two overlapping volumes", yup(20.75f, .5f, .5f), yup(19, .5f, .5f), false, 0, vec3(), {2, 4}},
        {"the first only", yup(20.25f, .5f, .5f), yup(19, .5f, .5f), false, 0, vec3(), {2}},
        {"the second only", yup(21.5f, .5f, .5f), yup(23, .5f, .5f), false, 0, vec3(), {4}},
        {"a volume and the world", yup(.75f, .5f, .5f), yup(-1, .5f, .5f), true, 0, vec3(-1, 0, 0), {5}},
        {"a volume and a mover", yup(32.75f, .5f, .5f), yup(32.75f, .5f, 2), true, 3, vec3(0, 1, 0), {6}},
        {"no volume", yup(50, .5f, .5f), yup(49, .5f, .5f), false, 0, vec3(), {}},
    };
    for (const Case& c : cases) {
        point_contact_t r = probe(c.p, c.prev);
        EXPECT_EQ(r.inside, c.inside) << c.name;
        EXPECT_EQ(r.model, c.model) << c.name;
        EXPECT_EQ(r.side_found, !(c.normal == vec3())) << c.name;
        EXPECT_EQ(r.plane.normal, c.normal) << c.name;
        EXPECT_EQ(touched(r), c.triggers) << c.name;
        if (!c.inside) {
            EXPECT_FLOAT_EQ(r.depth, 0) << c.name;
            EXPECT_EQ(r.flags.contents, 0u) << c.name;
            EXPECT_EQ(r.flags.surface, 0u) << c.name;
        }
    }
}

// The engine gathers the volumes of a tick by adding each test's to what the body holds.
TEST_F(BspTriggers, VolumesAddToWhatTheCallerHolds) {
    touched_models_t held;
    held.add(7);
    held.add_all(probe(yup(20.25f, .5f, .5f), yup(19, .5f, .5f)).triggers);
    EXPECT_EQ(touched(held), (std::vector<int>{7, 2}));
    held.add_all(probe(yup(20.75f, .5f, .5f), yup(19, .5f, .5f)).triggers);
    EXPECT_EQ(touched(held), (std::vector<int>{7, 2, 4})) << "each volume once";
}

TEST(TouchedModels, ASmallSetOfBrushModels) {
    touched_models_t t;
    EXPECT_FALSE(t.add(0)) << "the world is no volume";
    EXPECT_FALSE(t.add(-3));
    EXPECT_TRUE(t.add(5));
    EXPECT_FALSE(t.add(5));
    EXPECT_TRUE(t.add(2));
    EXPECT_TRUE(t.add(9));
    EXPECT_TRUE(t.has(2));
    EXPECT_FALSE(t.has(3));
    EXPECT_TRUE(t.remove(5));
    EXPECT_FALSE(t.remove(5));
    EXPECT_EQ(std::vector<int>(t.model, t.model + t.count), (std::vector<int>{2, 9}));
    for (int m = 10; t.count < touched_models_t::max; m++) EXPECT_TRUE(t.add(m));
    EXPECT_FALSE(t.add(100)) << "full";
    EXPECT_FALSE(t.has(100));
    // Adding a set: the models not held yet, in its order, while there is room.
    touched_models_t more, some;
    more.add(4);
    more.add(2);
    more.add(3);
    some.add(3);
    some.add_all(more);
    EXPECT_EQ(touched(some), (std::vector<int>{3, 4, 2}));
    touched_models_t full = t;
    full.add_all(more);
    EXPECT_EQ(touched(full), touched(t));
    t.clear();
    EXPECT_EQ(t.count, 0);
    EXPECT_FALSE(t.has(2));
}

TEST_F(BspCollision, ModelOriginIsTheCentreOfItsBox) {
    EXPECT_EQ(bsp.model_origin(1), yup(10.5f, .5f, .5f));
    EXPECT_EQ(bsp.model_origin(3), yup(31.5f, .5f, .5f));
    EXPECT_EQ(bsp.model_origin(4), vec3());
}

}  // namespace
