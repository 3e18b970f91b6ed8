// The engine's body step on a hand-made map: falling, landing, coming to rest, and the switches
// that leave bodies alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/constructable.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "fixtures/ibsp_writer.h"
#include "game/player.h"
#include "physics/rigidbody.h"

namespace {

// A floor slab 1024 units wide whose top is at height 0, and (optionally) a 12-unit step on it
// for x >= 100. File coordinates are z up.
IbspWriter floor_map(bool with_step) {
    IbspWriter w;
    w.add_texture("textures/solid", 0, 0x1);
    const float floor_min[3] = {-512, -512, -64}, floor_max[3] = {512, 512, 0};
    w.add_box_brush(floor_min, floor_max, 0);
    int brushes = 1;
    if (with_step) {
        const float step_min[3] = {100, -512, 0}, step_max[3] = {512, 512, 12};
        w.add_box_brush(step_min, step_max, 0);
        brushes = 2;
    }
    // One split far outside the map: both leaves hold every brush.
    int split = w.add_plane(1, 0, 0, 4096);
    w.nodes.push_back({split, -2, -1, {-512, -512, -64}, {512, 512, 64}});
    w.leaf_brushes = with_step ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0};
    w.leafs.push_back({0, 0, {-512, -512, -64}, {512, 512, 64}, 0, 0, 0, brushes});
    w.leafs.push_back({0, 0, {-512, -512, -64}, {512, 512, 64}, 0, 0, 0, brushes});
    w.models.push_back({{-512, -512, -64}, {512, 512, 64}, 0, 0, 0, brushes});
    return w;
}

struct World {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<std::unique_ptr<Entity>> owned;

    explicit World(bool with_step = false) {
        EXPECT_TRUE(load_map(engine->bsp, floor_map(with_step).bytes()));
    }
    ~World() { engine->entity_list.clear(); }  // the entities (and their parts) are ours
    // A body whose box reaches 10 units to each side and 20 up and down from its position.
    RigidBody& add_body(const vec3& pos, int slot_type = 0) {
        owned.push_back(std::make_unique<Entity>());
        Entity& e = *owned.back();
        e.position = pos;
        e.ent_type = slot_type;
        e.rigid = new RigidBody(&e);
        e.model = &e.rigid->model;
        for (int k = 0; k < 8; k++)
            e.rigid->model.aabb[k] = vec3((k & 4) ? 10.0f : -10.0f, (k & 2) ? 40.0f : 0.0f, (k & 1) ? 10.0f : -10.0f);
        e.rigid->model.center = vec3(0, 20, 0);
        e.rigid->recalc();
        engine->entity_list.push_back(&e);
        return *e.rigid;
    }
};

void expect_position_undone(const RigidBody& b) {
    EXPECT_EQ(b.entity->position.y, b.prev_position.y);
}

// Drops a body from 100 units and records its height every tick for 12 seconds.
std::vector<vec3> drop(float height) {
    World w;
    RigidBody& b = w.add_body(vec3(0, height, 0));
    std::vector<vec3> path;
    for (int t = 0; t < 1500; t++) {
        w.engine->dynamics();
        path.push_back(b.entity->position);
    }
    return path;
}

TEST(Dynamics, DroppedBodyComesToRestOnTheFloorAndStays) {
    World w;
    RigidBody& b = w.add_body(vec3(0, 100, 0));
    Entity& e = *b.entity;
    bool landed = false;
    int t = 0;
    for (; t < 250 && !landed; t++) {
        w.engine->dynamics();
        landed = b.flag(BODY_LANDED);
    }
    ASSERT_TRUE(landed) << "still falling at " << e.position.y;
    EXPECT_TRUE(b.flag(BODY_ON_GROUND));
    EXPECT_LE(b.impact_velocity, -0.5f);
    EXPECT_GT(b.contact_count, 0);
    EXPECT_FLOAT_EQ(b.force.x, 0.0f);

    // Let it settle for two seconds, then watch ten more: it stays put on the floor.
    for (int i = 0; i < 250; i++) w.engine->dynamics();
    vec3 rest = e.position;
    EXPECT_GT(rest.y, 19.0f);  // the box bottom (position - 20) is not below the floor...
    EXPECT_LT(rest.y, 21.0f);  // ...and not hovering
    for (int i = 0; i < 1250; i++) {
        w.engine->dynamics();
        ASSERT_NEAR(e.position.y, rest.y, 0.5f) << "tick " << i;
        ASSERT_NEAR(e.position.x, rest.x, 0.5f) << "tick " << i;
        ASSERT_NEAR(e.position.z, rest.z, 0.5f) << "tick " << i;
        ASSERT_TRUE(std::isfinite(b.velocity.y));
    }
    EXPECT_LT(fabsf(b.velocity.y), 1.0f);
}

TEST(Dynamics, SameInputsGiveTheSamePositions) {
    std::vector<vec3> a = drop(100), b = drop(100);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(memcmp(a.data(), b.data(), a.size() * sizeof(vec3)), 0);
    std::vector<vec3> c = drop(150);
    EXPECT_NE(memcmp(a.data(), c.data(), a.size() * sizeof(vec3)), 0);
}

TEST(Dynamics, MoversAndLogicEntitiesAreNotCollided) {
    World w;
    // A mover below the floor's top is integrated for the whole tick and never pushed out.
    RigidBody& mover = w.add_body(vec3(0, 5, 0));
    mover.entity->brush_model = 3;
    mover.set_flag(BODY_GRAVITY, false);
    mover.velocity = vec3(0, -1, 0);
    RigidBody& logic = w.add_body(vec3(50, 100, 0));
    logic.entity->flags |= ENT_LOGIC;
    w.engine->dynamics();
    EXPECT_NEAR(mover.entity->position.y, 5 - 0.008f * 211.2f, 1e-3f);
    EXPECT_FALSE(mover.flag(BODY_ON_GROUND));
    EXPECT_EQ(logic.entity->position.y, 100.0f);
}

TEST(Dynamics, CollisionSwitchOffMovesOnlyThePlayerSlots) {
    World w;
    std::vector<RigidBody*> bodies;
    for (int i = 0; i < 18; i++) bodies.push_back(&w.add_body(vec3((float)i * 30, 300, 0)));
    w.engine->g_collision = false;
    w.engine->dynamics();
    EXPECT_LT(bodies[0]->entity->position.y, 300.0f);
    EXPECT_LT(bodies[15]->entity->position.y, 300.0f);
    EXPECT_EQ(bodies[16]->entity->position.y, 300.0f);
    EXPECT_EQ(bodies[17]->entity->position.y, 300.0f);
}

TEST(Dynamics, LandingSpeedLeavesTheFloorClipped) {
    World w;
    RigidBody& b = w.add_body(vec3(0, 20.5f, 0));
    b.velocity = vec3(0, -5, 0);
    b.set_flag(BODY_GRAVITY, false);
    b.integrate(0.008f);  // the bottom corners end 7.9 units inside the floor
    EXPECT_TRUE(w.engine->map_collision(b));
    EXPECT_TRUE(b.flag(BODY_LANDED));
    EXPECT_TRUE(b.flag(BODY_ON_GROUND));
    EXPECT_FLOAT_EQ(b.impact_velocity, -5.0f);
    EXPECT_NEAR(b.velocity.y, 1.01f, 1e-4f);  // -5 clipped with overbounce 1.2, plus 0.01
    expect_position_undone(b);
}

TEST(Dynamics, PlayerWalksUpALowStep) {
    World w(true);
    RigidBody& b = w.add_body(vec3(80, 20.5f, 0), ENT_LOCAL_PLAYER);
    Entity& e = *b.entity;
    e.player = new Player;
    e.player->entity = &e;
    b.set_flag(BODY_PLAYER, true);
    float start_y = e.position.y;
    for (int t = 0; t < 60; t++) {  // 60 ticks at 2 m/s: about 200 units, still on the map
        b.velocity.x = 2.0f;  // held forward, as the movement rules would keep it
        w.engine->dynamics();
    }
    EXPECT_GT(e.position.x, 110.0f);          // over the step's edge at x = 100
    EXPECT_GT(e.position.y, start_y + 10.0f);  // and on top of it
    EXPECT_LT(e.position.y, start_y + 14.0f);
}

TEST(Dynamics, BodyTestOverlapsPlayersAndFinishedSentries) {
    World w;
    RigidBody& local = w.add_body(vec3(0, 100, 0), ENT_LOCAL_PLAYER);
    RigidBody& bot = w.add_body(vec3(15, 110, 0), ENT_BOT);
    RigidBody& other_bot = w.add_body(vec3(-15, 110, 0), ENT_BOT);
    EXPECT_TRUE(w.engine->body_collision(bot));  // boxes 20 wide, 5 apart: overlapping
    local.entity->position = vec3(0, 100, 100);
    EXPECT_FALSE(w.engine->body_collision(bot));
    // A bot passes another bot earlier in the list and still meets the local player behind it.
    local.entity->position = vec3(0, 100, 0);
    w.engine->entity_list = {bot.entity, other_bot.entity, local.entity};
    EXPECT_TRUE(w.engine->body_collision(other_bot));

    // A sentry base counts only once built.
    World s;
    RigidBody& player = s.add_body(vec3(0, 100, 0), ENT_BOT);
    RigidBody& base = s.add_body(vec3(5, 100, 0), ENT_SENTRY_BASE);
    base.entity->constructable = new Constructable;
    EXPECT_FALSE(s.engine->body_collision(player));
    base.entity->constructable->build_countdown = 0;
    EXPECT_TRUE(s.engine->body_collision(player));
}

// The body test differs by role: the server also meets unbuilt sentry bases and built sentries,
// and pushes a body away from any other within 40 units; a client does neither.
TEST(Dynamics, BodyTestFollowsTheNetworkRole) {
    struct Case {
        const char* what;
        int other_type;
        bool built;        // the other has a Constructable whose countdown has run out
        float distance;    // between the positions along x (boxes are 20 wide)
        bool as_server, as_client;
        bool server_pushes;  // the server reaches its push (an overlap returns before it)
    };
    const Case cases[] = {
        {"unbuilt sentry base, overlapping", ENT_SENTRY_BASE, false, 5.0f, true, false, false},
        {"built sentry, overlapping", ENT_SENTRY, true, 5.0f, true, false, false},
        {"unbuilt sentry, near", ENT_SENTRY, false, 30.0f, true, false, true},
        {"remote player, near", ENT_REMOTE_PLAYER, false, 30.0f, true, false, true},
        {"built sentry base, overlapping", ENT_SENTRY_BASE, true, 5.0f, true, true, false},
        {"built sentry base, near but apart", ENT_SENTRY_BASE, true, 30.0f, true, false, true},
        {"remote player, out of reach", ENT_REMOTE_PLAYER, false, 50.0f, false, false, false},
    };
    for (const Case& c : cases) {
        for (bool server : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (server ? " as server" : " as client"));
            World w;
            w.engine->netcode.server = server;
            RigidBody& body = w.add_body(vec3(0, 100, 0), ENT_BOT);
            RigidBody& other = w.add_body(vec3(c.distance, 100, 0), c.other_type);
            other.entity->constructable = new Constructable;
            if (c.built) other.entity->constructable->build_countdown = 0;
            const bool expected = server ? c.as_server : c.as_client;
            EXPECT_EQ(w.engine->body_collision(body), expected);
            // A push (only the server's) drives the body away from the other, along -x; the
            // overlap test alone never changes a velocity.
            if (server && c.server_pushes)
                EXPECT_LT(body.velocity.x, 0.0f);
            else
                EXPECT_EQ(body.velocity.x, 0.0f);
        }
    }
}

}  // namespace
