// The local player on real OpenArena maps, loaded through the "map" command: placed at every
// spawn point it stays on the floor, it walks into the nearest wall and stops there, climbs a
// staircase, jumps and lands, swims, and rides a rising platform. Nobody falls out of the world.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "files/files.h"
#include "game/player.h"
#include "physics/rigidbody.h"
#include "support/content_on_maps.h"
#include "support/map_session.h"
#include "support/recording_game.h"
#include "support/scratch.h"

namespace {

const float half_width = 15.0f, half_height = 28.0f;

// One map loaded with a local player in slot 0, moved as the game moves it: the movement rules,
// then the engine's dynamics.
class MovementSession : public MapSession {
public:
    explicit MovementSession(const std::string& map) {
        if (load(map)) add_player(ENT_LOCAL_PLAYER);
    }

    // Puts the player at rest at p, looking along the horizontal direction of `yaw` (radians).
    void place(const vec3& p, float yaw = 0) {
        player->position = p;
        body->prev_position = p;
        body->velocity = vec3();
        body->body_flags = BODY_GRAVITY | BODY_PLAYER;
        body->jump_cooldown = 0;
        face(yaw);
    }
    void face(float yaw) {
        vec3 view(sinf(yaw), 0, cosf(yaw)), up(0, 1, 0);
        vec3 right = vec3::crossproduct(up, view);
        body->model.orientation = matrix3(right.x, right.y, right.z, up.x, up.y, up.z, view.x, view.y, view.z);
        body->prev_orientation = body->model.orientation;
    }
    void tick(input_t in = {}) {
        body->move(in, 1.0f);
        engine.dynamics();
    }

    float bottom() const { return player->position.y - half_height; }
    bool solid(const vec3& p) { return engine.bsp.point_contact(p, p).inside; }
    // Inside the playable space: finite, and in a leaf that has a cluster (the void has none).
    bool in_world(const vec3& p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        return engine.bsp.leafs[engine.bsp.find_leaf(p)].cluster >= 0;
    }
    // Height of the highest floor under the box's footprint (centre and four corners), at most
    // `reach` below p; -1e9 when there is none.
    float support(const vec3& p, float reach = 400) {
        float best = -1e9f;
        const float at[5][2] = {{0, 0}, {-14, -14}, {-14, 14}, {14, -14}, {14, 14}};
        for (const auto& o : at) {
            for (float d = 0; d < reach; d += 0.5f) {
                vec3 q(p.x + o[0], p.y - d, p.z + o[1]);
                if (solid(q)) {
                    best = std::max(best, q.y);
                    break;
                }
            }
        }
        return best;
    }
    // Height of the floor right under p, at most `reach` below it; -1e9 when there is none.
    float floor_below(const vec3& p, float reach) {
        for (float d = 0; d < reach; d += 0.5f)
            if (solid(p - vec3(0, d, 0))) return p.y - d;
        return -1e9f;
    }
    // Distance along the horizontal direction of yaw to the first solid point, up to `reach`.
    float wall_distance(const vec3& from, float yaw, float reach = 2048) {
        vec3 d(sinf(yaw), 0, cosf(yaw));
        for (float t = 0; t < reach; t += 1.0f)
            if (solid(from + d * t)) return t;
        return reach;
    }
    // Nothing solid in the player's box at p (sampled every 4 units up its edges and middle, so
    // that no thin slab passes between the points the map test looks at).
    bool box_free(const vec3& p) {
        for (float x = -half_width; x <= half_width; x += half_width)
            for (float z = -half_width; z <= half_width; z += half_width)
                for (float y = -half_height; y <= half_height; y += 4)
                    if (solid(p + vec3(x, y, z))) return false;
        return true;
    }
    // Where the game puts a player for a spawn point: 50 units above it, or lower where a low
    // ceiling leaves no room for the box up there.
    bool spawn_place(const vec3& spawn, vec3& out) {
        for (float up = 50; up >= 0; up -= 5) {
            out = spawn + vec3(0, up, 0);
            if (box_free(out)) return true;
        }
        return false;
    }
    // Settles the player at p; false when it does not come to rest on something.
    bool settle(const vec3& p, float yaw = 0) {
        place(p, yaw);
        for (int t = 0; t < 375; t++) tick();
        return body->flag(BODY_ON_GROUND) && fabsf(body->velocity.y) < 1.0f;
    }
};

std::vector<vec3> spawn_points(Engine& engine) {
    std::vector<vec3> out;
    for (Entity* e : engine.entity_list)
        if (e->ent_type == 60 || e->ent_type == ENT_SPAWN_DEATHMATCH) out.push_back(e->position);
    return out;
}

using MovementOnMaps = ContentOnMaps<const char*>;

// Placed above each spawn point with no key held, the player drops onto the floor and stays there
// for ten seconds.
TEST_P(MovementOnMaps, StandsAtEverySpawnForTenSeconds) {
    MovementSession s(GetParam());
    ASSERT_TRUE(s.ready());
    std::vector<vec3> spawns = spawn_points(s.engine);
    ASSERT_GE(spawns.size(), 2u);
    for (size_t i = 0; i < spawns.size(); i++) {
        SCOPED_TRACE("spawn " + std::to_string(i));
        vec3 start;
        ASSERT_TRUE(s.spawn_place(spawns[i], start));
        float floor = s.support(start, 4000);
        ASSERT_GT(floor, -1e8f) << "no floor under the spawn at " << start.x << " " << start.y << " " << start.z;
        s.place(start);
        vec3 rest;
        for (int t = 0; t < 1250; t++) {
            s.tick();
            ASSERT_TRUE(s.in_world(s.player->position)) << "tick " << t;
            ASSERT_GT(s.bottom(), floor - 2.0f) << "tick " << t;
            if (t == 250) rest = s.player->position;
            if (t > 250) {
                ASSERT_LT((s.player->position - rest).magnitude(), 1.0f) << "tick " << t;
            }
        }
        EXPECT_TRUE(s.body->flag(BODY_ON_GROUND));
        EXPECT_LT(s.bottom(), floor + 2.0f);
    }
}

// From places at and beside the spawn points the player turns to the nearest wall square ahead
// of it with a clear, level way there, and holds forward for three seconds: it gets to the wall
// and stops, its box never passing into it.
TEST_P(MovementOnMaps, WalksIntoTheNearestWallAndStops) {
    MovementSession s(GetParam());
    ASSERT_TRUE(s.ready());
    // Each spawn point, and the places 96 units off it along the axes.
    std::vector<vec3> starts;
    for (const vec3& p : spawn_points(s.engine))
        for (const vec3& off : {vec3(), vec3(96, 0, 0), vec3(-96, 0, 0), vec3(0, 0, 96), vec3(0, 0, -96)})
            starts.push_back(p + off);
    int walked = 0;
    for (size_t i = 0; i < starts.size(); i++) {
        SCOPED_TRACE("start " + std::to_string(i));
        vec3 placed;
        if (!s.in_world(starts[i]) || !s.spawn_place(starts[i], placed) || !s.settle(placed)) continue;
        vec3 start = s.player->position;
        if (!s.in_world(start)) continue;
        float floor = s.bottom();
        float yaw = 0, dist = 1e9f;
        for (int k = 0; k < 4; k++) {
            float a = (float)k * 1.5707963f;
            vec3 dir(sinf(a), 0, cosf(a)), side(dir.z, 0, -dir.x);
            float d = s.wall_distance(start, a, 600);
            if (d < 60 || d >= 600 || d >= dist) continue;
            // The same distance across the box's width and height: a flat wall square ahead and
            // nothing in between; and a level floor all the way.
            bool square = true;
            const float offsets[4][2] = {{-14, -20}, {14, -20}, {-14, 24}, {14, 24}};
            for (const auto& o : offsets)
                square = square && fabsf(s.wall_distance(start + side * o[0] + vec3(0, o[1], 0), a, 600) - d) < 1.5f;
            for (float t = 0; square && t < d - 1; t += 4)
                for (float o = -half_width; square && o <= half_width; o += half_width)
                    square = fabsf(s.floor_below(start + dir * t + side * o, 64) - floor) < 1.0f;
            if (!square) continue;
            dist = d;
            yaw = a;
        }
        if (dist > 600) continue;
        vec3 dir(sinf(yaw), 0, cosf(yaw));
        s.place(start, yaw);
        input_t in = {};
        in.moveup = 1;
        float front = 0;
        vec3 last;
        for (int t = 0; t < 375; t++) {
            s.tick(in);
            ASSERT_TRUE(s.in_world(s.player->position)) << "tick " << t;
            front = (s.player->position - start) * dir + half_width;
            ASSERT_LT(front, dist + 0.5f) << "into the wall at tick " << t;
            // Up onto a skirting board at most, never down into the floor.
            ASSERT_GT(s.bottom(), floor - 2.0f) << "tick " << t;
            ASSERT_LT(s.bottom(), floor + 21.0f) << "tick " << t;
            if (t == 314) last = s.player->position;
        }
        EXPECT_GT(front, dist - 8.0f) << "stopped short of the wall " << dist << " ahead";
        EXPECT_LT((s.player->position - last).magnitude(), 1.0f) << "still moving";
        walked++;
    }
    EXPECT_GE(walked, 2);
}

// A jump from each spawn rises about a player's height, or up to a low ceiling without passing
// into it, and lands back where it started.
TEST_P(MovementOnMaps, JumpsAndLandsBackOnTheFloor) {
    MovementSession s(GetParam());
    ASSERT_TRUE(s.ready());
    std::vector<vec3> spawns = spawn_points(s.engine);
    for (size_t i = 0; i < spawns.size(); i++) {
        SCOPED_TRACE("spawn " + std::to_string(i));
        vec3 placed;
        ASSERT_TRUE(s.spawn_place(spawns[i], placed));
        ASSERT_TRUE(s.settle(placed));
        float ground = s.player->position.y;
        float room = 0;  // free height above the head, up to 80
        while (room < 80 && s.box_free(s.player->position + vec3(0, room + 1, 0))) room += 1;
        input_t jump = {};
        jump.jump = 1;
        s.tick(jump);
        EXPECT_FALSE(s.body->flag(BODY_ON_GROUND));
        float peak = ground;
        for (int t = 0; t < 250; t++) {
            s.tick();
            ASSERT_TRUE(s.in_world(s.player->position)) << "tick " << t;
            ASSERT_LT(s.player->position.y - ground, room + 1.0f) << "into the ceiling at tick " << t;
            peak = std::max(peak, s.player->position.y);
        }
        EXPECT_GT(peak - ground, std::min(45.0f, room - 6.0f)) << room << " free above";
        EXPECT_TRUE(s.body->flag(BODY_ON_GROUND));
        EXPECT_NEAR(s.player->position.y, ground, 2.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(OpenArena, MovementOnMaps,
                         ::testing::Values("oa_dm1", "oa_dm2", "oa_dm3", "oa_dm4", "oa_dm5", "oa_dm6", "oa_dm7",
                                           "oa_bases7", "ps37ctf"));

// Staircases: where the player starts (its centre), the way it faces (a multiple of a quarter
// turn) and how high the stairs take it.
struct Staircase {
    const char* map;
    vec3 start;
    int quarter;
    float climb;
};

using StairsOnMaps = ContentOnMaps<Staircase>;

// Holding forward, the player walks up the staircase by its steps, without jumping.
TEST_P(StairsOnMaps, WalkingForwardClimbsTheStairs) {
    const Staircase& c = GetParam();
    MovementSession s(c.map);
    ASSERT_TRUE(s.ready());
    ASSERT_TRUE(s.settle(c.start));
    vec3 start = s.player->position;
    ASSERT_NEAR(start.y, c.start.y, 2.0f);
    float yaw = (float)c.quarter * 1.5707963f;
    vec3 dir(sinf(yaw), 0, cosf(yaw));
    // The floor ahead rises in steps, not along a ramp.
    int steps = 0;
    float last = s.floor_below(start, 64);
    for (float t = 2; t < 600; t += 2) {
        float f = s.floor_below(start + dir * t + vec3(0, c.climb + 10, 0), c.climb + 80);
        if (f - last > 3 && f - last < 20) steps++;
        last = f;
    }
    EXPECT_GE(steps, 3);

    s.place(start, yaw);
    input_t in = {};
    in.moveup = 1;
    float b0 = s.bottom(), highest = b0;
    for (int t = 0; t < 250; t++) {
        s.tick(in);
        ASSERT_TRUE(s.in_world(s.player->position)) << "tick " << t;
        ASSERT_GT(s.bottom(), b0 - 8.0f) << "tick " << t;
        highest = std::max(highest, s.bottom());
    }
    EXPECT_GT(highest - b0, c.climb - 4.0f);
    EXPECT_NEAR(s.bottom() - b0, c.climb, 4.0f);
    EXPECT_GT((s.player->position - start) * dir, 100.0f);
}

INSTANTIATE_TEST_SUITE_P(OpenArena, StairsOnMaps,
                         ::testing::Values(Staircase{"oa_dm1", vec3(576, 28, -752), 1, 48},
                                           Staircase{"oa_dm2", vec3(1696, 28, 1360), 1, 112},
                                           Staircase{"oa_dm3", vec3(-896, -12, 256), 2, 88},
                                           Staircase{"oa_dm6", vec3(96, 116, 1088), 0, 122},
                                           Staircase{"ps37ctf", vec3(-976, -132, 1184), 2, 288}),
                         [](const testing::TestParamInfo<Staircase>& info) { return std::string(info.param.map); });

using WaterOnMaps = ContentOnMaps<const char*>;

// The box of an axis-aligned brush from its sides.
bool brush_box(const Bsp& bsp, unsigned b, vec3& lo, vec3& hi) {
    const brush_t& br = bsp.brushes[b];
    lo = vec3(-1e9f, -1e9f, -1e9f);
    hi = vec3(1e9f, 1e9f, 1e9f);
    for (int k = 0; k < br.num_sides; k++) {
        const plane_t& pl = bsp.planes[bsp.brush_sides[br.side + k].plane];
        const vec3& n = pl.normal;
        if (n.x > 0.999f) hi.x = pl.d;
        if (n.x < -0.999f) lo.x = -pl.d;
        if (n.y > 0.999f) hi.y = pl.d;
        if (n.y < -0.999f) lo.y = -pl.d;
        if (n.z > 0.999f) hi.z = pl.d;
        if (n.z < -0.999f) lo.z = -pl.d;
    }
    return hi.x < 1e8f && hi.y < 1e8f && hi.z < 1e8f && lo.x > -1e8f && lo.y > -1e8f && lo.z > -1e8f;
}

// In the middle of the map's deepest open pool the player sinks slowly with no key held, swims up
// holding jump and comes out at the surface (the swim stroke outpaces gravity, so it leaves the
// water fast); it never leaves the world.
TEST_P(WaterOnMaps, SinksSlowlyAndSwimsUpToTheSurface) {
    MovementSession s(GetParam());
    ASSERT_TRUE(s.ready());
    const Bsp& bsp = s.engine.bsp;
    vec3 lo, hi, best_lo, best_hi;
    float depth = 0;
    for (unsigned b = 0; b < bsp.num_brushes; b++) {
        const bsptexture_t& t = bsp.textures[bsp.brushes[b].texture];
        if ((t.contents & (CONTENTS_WATER | CONTENTS_LAVA | CONTENTS_SLIME)) != CONTENTS_WATER) continue;
        if (!brush_box(bsp, b, lo, hi) || hi.x - lo.x < 64 || hi.z - lo.z < 64) continue;
        vec3 middle = (lo + hi) * 0.5f;
        // Open above: the player can come out at the surface.
        vec3 above(middle.x, hi.y + 4, middle.z);
        if (hi.y - lo.y > depth && s.box_free(middle) && s.in_world(middle) && !s.solid(above)) {
            depth = hi.y - lo.y;
            best_lo = lo;
            best_hi = hi;
        }
    }
    ASSERT_GT(depth, 80.0f) << "no pool to swim in";
    vec3 middle = (best_lo + best_hi) * 0.5f;
    float surface = best_hi.y;
    s.place(middle);
    for (int t = 0; t < 375; t++) {
        s.tick();
        ASSERT_TRUE(s.in_world(s.player->position)) << "tick " << t;
        ASSERT_TRUE(s.body->flag(BODY_IN_WATER)) << "tick " << t;
        ASSERT_LT(s.body->water_depth, 2048.0f);
        ASSERT_GT(s.body->velocity.y, -0.5f) << "sinking like a stone at tick " << t;
    }
    EXPECT_LT(s.player->position.y, middle.y);
    input_t up = {};
    up.jump = 1;
    float top = -1e9f;
    for (int t = 0; t < 750; t++) {
        s.tick(up);
        ASSERT_TRUE(s.in_world(s.player->position)) << "tick " << t;
        top = std::max(top, s.player->position.y + half_height);
    }
    EXPECT_GT(top, surface) << "never reached the surface at " << surface;
}

INSTANTIATE_TEST_SUITE_P(OpenArena, WaterOnMaps,
                         ::testing::Values("oa_dm3", "oa_dm5", "oa_dm7", "oa_bases7", "oa_spirit3"));

using PlatformsOnMaps = ContentOnMaps<const char*>;

// Standing on the map's first platform while it goes down by 90 % of its height and back up, as
// the game moves it, the player rides it both ways.
TEST_P(PlatformsOnMaps, RidesAPlatformDownAndUp) {
    MovementSession s(GetParam());
    ASSERT_TRUE(s.ready());
    int model = -1;
    for (Entity* e : s.engine.entity_list)
        if (e->ent_type == 43 && e->brush_model > 0 && e->brush_model < (int)s.engine.bsp.num_models) {
            model = e->brush_model;
            break;
        }
    ASSERT_GT(model, 0) << "no platform";
    Bsp& bsp = s.engine.bsp;
    bsp.model_type[model] = 43;  // as the game's set-up writes it
    const bspmodel_t& m = bsp.models[model];
    vec3 lo(std::min(m.mins.x, m.maxs.x), std::min(m.mins.y, m.maxs.y), std::min(m.mins.z, m.maxs.z));
    vec3 hi(std::max(m.mins.x, m.maxs.x), std::max(m.mins.y, m.maxs.y), std::max(m.mins.z, m.maxs.z));
    float travel = 0.9f * (hi.y - lo.y);
    vec3 centre = (lo + hi) * 0.5f;
    float top = s.floor_below(vec3(centre.x, hi.y + 1, centre.z), hi.y - lo.y + 2);
    ASSERT_GT(top, lo.y);
    ASSERT_TRUE(s.settle(vec3(centre.x, top + half_height + 1, centre.z)));
    ASSERT_NEAR(s.bottom(), top, 1.0f);

    // Down at the game's pace, a tick at a time, then back up.
    int ticks = (int)travel;
    for (int t = 1; t <= 2 * ticks + 125; t++) {
        float offset = t <= ticks ? -(float)t : t <= 2 * ticks ? -(float)(2 * ticks - t) : 0.0f;
        bsp.model_offset[model] = vec3(0, offset, 0);
        s.tick();
        ASSERT_TRUE(s.in_world(s.player->position)) << "tick " << t;
        ASSERT_GT(s.bottom(), top + offset - 2.0f) << "sank into the platform at tick " << t;
        ASSERT_LT(s.bottom(), top + offset + 12.0f) << "left behind at tick " << t;
        ASSERT_LT(s.body->velocity.magnitude(), 3.0f) << "thrown at tick " << t;
    }
    EXPECT_NEAR(s.bottom(), top, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(OpenArena, PlatformsOnMaps, ::testing::Values("oa_dm2", "oa_dm3", "oa_dm7", "oa_bases7"));

}  // namespace
