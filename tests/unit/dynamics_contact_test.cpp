// The engine's map and body contact at movers, fast bodies, water and body boxes: a rising
// platform lifts what stands on it, a sliding door pushes without flinging and never into the
// world, a fast player is stopped by a thin wall and turned back from it, a body in open water
// knows it, and body boxes are placed as the map places them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/entity.h"
#include "fixtures/ibsp_writer.h"
#include "game/player.h"
#include "physics/rigidbody.h"

namespace {

// File coordinates are z up: the engine's (x, y, z) is the file's (x, z, -y).
// - brush 0: the floor, top at height 0;
// - brush 1: a wall at x = 0..16 in the door's lane (engine z 200..300);
// - brush 2: a thin wall, 2 units, at x = 300..302 in the lane of engine z -400..-300;
// - model 1 (brush 3): a platform 100 wide and 16 high on the floor about the origin;
// - model 2 (brush 4): a door 20 thick and 100 high at x = -200..-180 in the door's lane;
// - brush 5: a pool of water 200 deep at x = 400..600, engine z -100..100, on the floor.
IbspWriter mover_map() {
    IbspWriter w;
    w.add_texture("textures/solid", 0, 0x1);
    w.add_texture("textures/water", 0, 0x20);
    auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1, int texture = 0) {
        const float lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
        return w.add_box_brush(lo, hi, texture);
    };
    box(-1024, -1024, -64, 1024, 1024, 0);
    box(0, -300, 0, 16, -200, 200);
    box(300, 300, 0, 302, 400, 200);
    box(-50, -50, 0, 50, 50, 16);
    box(-200, -300, 0, -180, -200, 100);
    box(400, -100, 0, 600, 100, 200, 1);
    int split = w.add_plane(1, 0, 0, 4096);  // far outside: both leaves hold the world brushes
    w.nodes.push_back({split, -2, -1, {-1024, -1024, -64}, {1024, 1024, 512}});
    w.leaf_brushes = {0, 1, 2, 5};
    w.leafs.push_back({0, 0, {-1024, -1024, -64}, {1024, 1024, 512}, 0, 0, 0, 4});
    w.leafs.push_back({0, 0, {-1024, -1024, -64}, {1024, 1024, 512}, 0, 0, 0, 4});
    w.models.push_back({{-1024, -1024, -64}, {1024, 1024, 512}, 0, 0, 0, 3});
    w.models.push_back({{-50, -50, 0}, {50, 50, 16}, 0, 0, 3, 1});
    w.models.push_back({{-200, -300, 0}, {-180, -200, 100}, 0, 0, 4, 1});
    return w;
}

const int platform = 1, door = 2;

struct World {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<std::unique_ptr<Entity>> owned;

    World() {
        EXPECT_TRUE(load_map(engine->bsp, mover_map().bytes()));
        engine->bsp.model_type[platform] = 43;  // func_plat
        engine->bsp.model_type[door] = 42;      // func_door
    }
    ~World() { engine->entity_list.clear(); }
    // A player body whose box reaches 10 units to each side and 20 up and down from its position.
    RigidBody& add_body(const vec3& pos, int type = ENT_LOCAL_PLAYER, float center_y = 20) {
        owned.push_back(std::make_unique<Entity>());
        Entity& e = *owned.back();
        e.position = pos;
        e.ent_type = type;
        e.rigid = new RigidBody(&e);
        e.model = &e.rigid->model;
        for (int k = 0; k < 8; k++)
            e.rigid->model.aabb[k] = vec3((k & 4) ? 10.0f : -10.0f, ((k & 2) ? 40.0f : 0.0f) + center_y - 20,
                                    (k & 1) ? 10.0f : -10.0f);
        e.rigid->model.center = vec3(0, center_y, 0);
        e.rigid->recalc();
        e.rigid->set_flag(BODY_PLAYER, true);
        e.player = new Player;
        e.player->entity = &e;
        engine->entity_list.push_back(&e);
        return *e.rigid;
    }
    void settle(int ticks) {
        for (int t = 0; t < ticks; t++) engine->dynamics();
    }
};

TEST(DynamicsContact, RisingPlatformLiftsWhatStandsOnIt) {
    World w;
    RigidBody& b = w.add_body(vec3(0, 36.5f, 0));  // on the platform's top at 16
    Entity& e = *b.entity;
    w.settle(125);
    ASSERT_NEAR(e.position.y - 20, 16, 1.0f);
    float max_speed = 0;
    for (int t = 1; t <= 150; t++) {
        w.engine->bsp.model_offset[platform] = vec3(0, (float)t, 0);  // 125 units a second
        w.engine->dynamics();
        float top = 16 + (float)t;
        ASSERT_GT(e.position.y - 20, top - 2.0f) << "tick " << t;  // never sinks into it
        ASSERT_LT(e.position.y - 20, top + 8.0f) << "tick " << t;  // nor thrown off
        max_speed = std::max(max_speed, b.velocity.magnitude());
    }
    EXPECT_LT(max_speed, 2.0f);  // about the platform's 0.6 m/s, not a fling
    // Stopped at the top, the body comes to rest on it.
    w.settle(250);
    EXPECT_NEAR(e.position.y - 20, 166, 1.0f);
    EXPECT_LT(b.velocity.magnitude(), 0.5f);
}

TEST(DynamicsContact, SlidingDoorPushesButNotIntoTheWorld) {
    World w;
    RigidBody& b = w.add_body(vec3(-150, 20.5f, 250));
    Entity& e = *b.entity;
    w.settle(125);
    ASSERT_NEAR(e.position.x, -150, 0.5f);
    float max_speed = 0;
    for (int t = 1; t <= 250; t++) {
        w.engine->bsp.model_offset[door] = vec3((float)t, 0, 0);
        w.engine->dynamics();
        float face = -180 + (float)t;
        // Ahead of the door until squeezed against the wall, and never into the wall.
        if (face < -22) {
            ASSERT_GT(e.position.x - 10, face - 2.0f) << "tick " << t;
        }
        ASSERT_LT(e.position.x + 10, 0.5f) << "tick " << t;
        max_speed = std::max(max_speed, b.velocity.magnitude());
    }
    EXPECT_GT(e.position.x, -25.0f);  // pushed all the way to the wall
    EXPECT_LT(max_speed, 2.0f);
    EXPECT_GT(e.position.y - 20, -1.0f);  // still on the floor
}

// A fast player's points step over the 2-unit wall (17 units a tick at 10 m/s), and so do a
// walking player's (5 units a tick at 3 m/s) from just in front of it.
TEST(DynamicsContact, PlayerIsTurnedBackByAThinWall) {
    struct Case {
        float speed, x;
    } cases[] = {{10, 250}, {3, 287.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        World w;
        RigidBody& b = w.add_body(vec3(c.x, 100, -350));
        b.set_flag(BODY_GRAVITY, false);
        b.velocity = vec3(c.speed, 0, 0);
        bool turned = false;
        for (int t = 0; t < 20; t++) {
            w.engine->dynamics();
            ASSERT_LT(b.entity->position.x + 10, 300.5f) << "tick " << t;
            if (b.velocity.x < 0) turned = true;
        }
        EXPECT_TRUE(turned);  // clipped against the wall, not against the floor's normal
        EXPECT_FALSE(b.flag(BODY_ASLEEP));
    }
}

TEST(DynamicsContact, BodyInOpenWaterKnowsItAndSwims) {
    World w;
    RigidBody& b = w.add_body(vec3(500, 100, 0));  // box 80..120, touching nothing solid
    w.engine->dynamics();
    EXPECT_TRUE(b.flag(BODY_IN_WATER));
    EXPECT_NEAR(b.water_depth, 200 - 80, 1.0f);  // of its deepest point
    input_t jump = {};
    jump.jump = 1;
    float vy = b.velocity.y;
    b.move(jump, 1.0f);  // swims: the stroke, not a jump
    EXPECT_NEAR(b.velocity.y, vy + 0.25f, 1e-5f);
    // Out of the water (and still touching nothing) it no longer is in it.
    b.entity->position = vec3(500, 400, 0);
    b.velocity = vec3();
    w.engine->dynamics();
    EXPECT_FALSE(b.flag(BODY_IN_WATER));
    EXPECT_GE(b.water_depth, 2048.0f);
}

TEST(DynamicsContact, PlatformIndexOutsideTheTablesIsHarmless) {
    World w;
    RigidBody& b = w.add_body(vec3(200, 20, 0));
    b.integrate(0.008f);
    b.entity->position.y = 15;  // 5 units into the floor
    b.bsp_platform = 1 << 20;
    EXPECT_TRUE(w.engine->map_collision(b));
    EXPECT_EQ(b.bsp_platform, 0);
}

TEST(DynamicsContact, BodyBoxesArePlacedAsTheMapPlacesThem) {
    // The bot's box: y 80..120 about its position 100 (centre 20 above its model origin). The
    // player's model has its centre at its origin.
    struct Case {
        float player_y;
        bool overlap;
    } cases[] = {{95, true}, {135, true}, {165, false}, {55, false}};
    for (const Case& c : cases) {
        World w;
        RigidBody& bot = w.add_body(vec3(0, 100, 0), ENT_BOT, 20);
        w.add_body(vec3(0, c.player_y, 0), ENT_LOCAL_PLAYER, 0);
        EXPECT_EQ(w.engine->body_collision(bot), c.overlap) << "player at " << c.player_y;
    }
}

}  // namespace
