// The instant-hit test: the nearest player or sentry box on the ray, the map in between, the range
// and the shooter.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/constructable.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "fixtures/ibsp_writer.h"
#include "game/player.h"
#include "physics/rigidbody.h"

namespace {

// A wall across the +x axis at x = 200..216, 40 units high (engine y), standing on nothing.
// File coordinates are z up; the engine's y is the file's z.
IbspWriter wall_map() {
    IbspWriter w;
    w.add_texture("textures/solid", 0, 0x1);
    const float lo[3] = {200, -512, -512}, hi[3] = {216, 512, 40};
    w.add_box_brush(lo, hi, 0);
    int split = w.add_plane(1, 0, 0, 4096);  // far outside: both leaves hold the wall
    w.nodes.push_back({split, -2, -1, {-1024, -1024, -1024}, {1024, 1024, 1024}});
    w.leaf_brushes = {0};
    w.leafs.push_back({0, 0, {-1024, -1024, -1024}, {1024, 1024, 1024}, 0, 0, 0, 1});
    w.leafs.push_back({0, 0, {-1024, -1024, -1024}, {1024, 1024, 1024}, 0, 0, 0, 1});
    w.models.push_back({{-1024, -1024, -1024}, {1024, 1024, 1024}, 0, 0, 0, 1});
    return w;
}

enum Kind { PLAYER, SENTRY, ITEM, BODILESS_PLAYER };

struct World {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<std::unique_ptr<Entity>> owned;

    World() { EXPECT_TRUE(load_map(engine->bsp, wall_map().bytes())); }
    ~World() { engine->entity_list.clear(); }
    // A player-sized box: 30 wide and deep, 56 high about the position (the centre offset
    // keeps it there, as the map test places it).
    int add(Kind kind, const vec3& pos) {
        owned.push_back(std::make_unique<Entity>());
        Entity& e = *owned.back();
        e.position = pos;
        if (kind != BODILESS_PLAYER) {
            e.rigid = new RigidBody(&e);
            e.model = &e.rigid->model;
            for (int k = 0; k < 8; k++)
                e.rigid->model.aabb[k] =
                    vec3((k & 4) ? 15.0f : -15.0f, (k & 2) ? 32.0f : -24.0f, (k & 1) ? 15.0f : -15.0f);
            e.rigid->model.center = vec3(0, 4, 0);
        }
        if (kind == PLAYER || kind == BODILESS_PLAYER) {
            e.player = new Player;
            e.player->entity = &e;
        }
        if (kind == SENTRY) e.constructable = new Constructable;
        engine->entity_list.push_back(&e);
        return (int)engine->entity_list.size() - 1;
    }
    // The one entity hit, or -1.
    int shoot(vec3 origin, vec3 dir, int self = -1, float range = 0) {
        int hits[4] = {-7, -7, -7, -7};
        int count = 99;
        engine->hitscan(origin, dir, hits, count, self, range);
        EXPECT_TRUE(count == 0 || count == 1);
        return count == 1 ? hits[0] : -1;
    }
};

TEST(Hitscan, TheNearerOfTwoPlayersIsHitWhateverItsIndex) {
    World w;
    int shooter = w.add(PLAYER, vec3(0, 50, 0));
    int far = w.add(PLAYER, vec3(150, 50, 0));
    int near = w.add(PLAYER, vec3(100, 50, 0));
    EXPECT_EQ(w.shoot(vec3(0, 50, 0), vec3(1, 0, 0), shooter), near);
    EXPECT_EQ(w.shoot(vec3(0, 50, 0), vec3(5, 0, 0), shooter), near);  // dir need not be a unit vector
    // From the other side the order turns round.
    EXPECT_EQ(w.shoot(vec3(190, 50, 0), vec3(-1, 0, 0), shooter), far);
    // Nothing on the ray: no hit.
    EXPECT_EQ(w.shoot(vec3(0, 50, 0), vec3(0, 0, 1), shooter), -1);
    EXPECT_EQ(w.shoot(vec3(0, 50, 100), vec3(1, 0, 0), shooter), -1);
}

TEST(Hitscan, TheMapBlocksUpToWhereTheRayMeetsTheBox) {
    World w;
    int behind = w.add(PLAYER, vec3(260, 30, 0));  // box y 2..58 behind the 40-high wall
    // Low, the shot hits the wall.
    EXPECT_EQ(w.shoot(vec3(0, 30, 0), vec3(1, 0, 0)), -1);
    // Over the wall it hits the head, although the wall stands between the muzzle and the
    // player's position.
    EXPECT_EQ(w.shoot(vec3(0, 50, 0), vec3(1, 0, 0)), behind);
    // A player in front of the wall is hit; what is behind the blocked nearest one stays safe.
    int front = w.add(PLAYER, vec3(100, 30, 0));
    EXPECT_EQ(w.shoot(vec3(0, 30, 0), vec3(1, 0, 0)), front);
    EXPECT_EQ(w.shoot(vec3(0, 30, 0), vec3(1, 0, 0), front), -1);
    // A trace through the wall just before does not block the shot.
    EXPECT_TRUE(w.engine->bsp.trace(vec3(0, 30, 0), vec3(300, 30, 0)).hit);
    EXPECT_EQ(w.shoot(vec3(0, 30, 0), vec3(1, 0, 0)), front);
}

TEST(Hitscan, RangeIsMeasuredToTheEntityPosition) {
    World w;
    int near = w.add(PLAYER, vec3(100, 50, 0));
    int far = w.add(PLAYER, vec3(150, 50, 0));
    EXPECT_EQ(w.shoot(vec3(0, 50, 0), vec3(1, 0, 0), -1, 120), near);
    // Its box reaches to 85, but its position is beyond 90: skipped, and so is the farther.
    EXPECT_EQ(w.shoot(vec3(0, 50, 0), vec3(1, 0, 0), -1, 90), -1);
    EXPECT_EQ(w.shoot(vec3(0, 50, 0), vec3(1, 0, 0), -1, 0), near);    // 0: unlimited
    EXPECT_EQ(w.shoot(vec3(0, 50, 0), vec3(1, 0, 0), -1, -5), near);   // below 0 as well
    // The farther one alone on the ray: the range passes it on to the search.
    EXPECT_EQ(w.shoot(vec3(0, 50, 0), vec3(1, 0, 0), near, 160), far);
    EXPECT_EQ(w.shoot(vec3(0, 50, 0), vec3(1, 0, 0), near, 140), -1);
}

TEST(Hitscan, TheShooterAndBodilessOrHarmlessEntitiesAreNeverHit) {
    World w;
    int shooter = w.add(PLAYER, vec3(0, 50, 0));  // the ray starts inside its own box
    EXPECT_EQ(w.shoot(vec3(0, 50, 0), vec3(1, 0, 0), shooter), -1);
    EXPECT_EQ(w.shoot(vec3(0, 50, 0), vec3(1, 0, 0)), shooter);  // anyone else's shot inside it hits
    w.add(ITEM, vec3(50, 50, 0));             // a body with neither player nor sentry
    w.add(BODILESS_PLAYER, vec3(80, 50, 0));  // a player without a body
    int sentry = w.add(SENTRY, vec3(120, 50, 0));
    EXPECT_EQ(w.shoot(vec3(0, 50, 0), vec3(1, 0, 0), shooter), sentry);
    // No place for the answer, or no direction: nothing.
    int count = 5;
    vec3 o(0, 50, 0), d(1, 0, 0), zero;
    w.engine->hitscan(o, d, nullptr, count, shooter, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(w.shoot(o, zero, shooter), -1);
}

}  // namespace
