// The bots on small hand-made arenas: whom they hunt, which item they choose, the routes they
// plan over a navigation graph and how they walk them (each bot with its own patience and its
// own last position), and a target that vanishes or whose slot is given to something else.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fixtures/ibsp_writer.h"
#include "support/arena.h"

namespace {

const int NAVPOINT = 95, SPAWN = 61;

// A floor slab 4096 units wide and 256 deep whose top is at height 0 (file coordinates are z up).
IbspWriter floor_map() {
    IbspWriter w;
    w.add_texture("textures/solid", 0, 0x1);
    const float lo[3] = {-2048, -2048, -256}, hi[3] = {2048, 2048, 0};
    w.add_box_brush(lo, hi, 0);
    int split = w.add_plane(1, 0, 0, 8192);
    w.nodes.push_back({split, -2, -1, {-2048, -2048, -256}, {2048, 2048, 64}});
    w.leaf_brushes = {0};
    w.leafs.push_back({0, 0, {-2048, -2048, -256}, {2048, 2048, 64}, 0, 0, 0, 1});
    w.leafs.push_back({0, 0, {-2048, -2048, -256}, {2048, 2048, 64}, 0, 0, 0, 1});
    w.models.push_back({{-2048, -2048, -256}, {2048, 2048, 64}, 0, 0, 0, 1});
    return w;
}

// An arena with a navigation graph of its own: points added as entities, edges both ways.
struct BotArena : Arena {
    std::vector<graph_node_t> nodes;
    std::vector<ref_t> positions;
    std::vector<int> points;  // entity index of each node

    explicit BotArena(bool with_floor = false) {
        if (with_floor) {
            EXPECT_TRUE(load_map(engine.bsp, floor_map().bytes()));
        }
    }
    ~BotArena() {
        engine.graph.destroy();
        engine.nav_positions = nullptr;
    }
    int point(const vec3& at) {
        const int index = add(NAVPOINT, at);
        points.push_back(index);
        graph_node_t node = {};
        nodes.push_back(node);
        positions.push_back(ref_t{(int)at.x, (int)at.y, (int)at.z});
        publish();
        return (int)nodes.size() - 1;
    }
    void link(int a, int b) {
        for (int from : {a, b}) {
            const int to = from == a ? b : a;
            graph_node_t& n = nodes[(size_t)from];
            n.edges[n.count++] = graph_edge_t{from, to, 1.0f};
        }
        publish();
    }
    // A chain of points from one place to another, each linked to the one before.
    std::vector<int> chain(const vec3& from, const vec3& to, int count) {
        std::vector<int> out;
        for (int k = 0; k < count; k++) {
            const float t = count > 1 ? (float)k / (float)(count - 1) : 0.0f;
            out.push_back(point(from + (to - from) * t));
            if (k > 0) link(out[(size_t)k - 1], out.back());
        }
        return out;
    }
    void publish() {
        engine.graph.load(nodes.data(), (int)nodes.size());
        engine.nav_positions = positions.data();
    }
    // A bot standing at a place (the spawn point is moved there first).
    int bot_at(const vec3& at, const char* name = "Bot") {
        const int spawn = add(SPAWN, at);
        const int i = join(PLAYER_BOT, name);
        list[(size_t)spawn]->ent_type = 0;  // the next player spawns elsewhere
        if (i >= 0) list[(size_t)i]->position = at;
        return i;
    }
    int local_at(const vec3& at) {
        const int spawn = add(SPAWN, at);
        const int i = join(PLAYER_LOCAL, "Me");
        list[(size_t)spawn]->ent_type = 0;
        if (i >= 0) list[(size_t)i]->position = at;
        return i;
    }
    // One step of the game and of the bodies, its log dropped.
    void tick() {
        step();
        engine.dynamics();
    }
};

TEST(Bots, HuntOnlyTheLocalPlayerByDistance) {
    struct Case {
        playertype_t prey;
        float distance;
        bool prey_dead;
        int reload;
        int before;
        int after;
        bool spectating = false;  // the local player turned spectator: no prey left
    };
    const Case cases[] = {
        {PLAYER_LOCAL, 300, false, 0, BOT_IDLE, BOT_ATTACK},
        {PLAYER_LOCAL, 300, false, 0, BOT_ATTACK, BOT_ALERT, true},  // the hunt winds down...
        {PLAYER_LOCAL, 300, false, 0, BOT_ALERT, BOT_IDLE, true},    // ...rather than firing on
        {PLAYER_LOCAL, 300, false, 20, BOT_IDLE, BOT_ALERT},  // weapon not ready: watches only
        {PLAYER_LOCAL, 300, true, 0, BOT_ATTACK, BOT_IDLE},   // nothing left to shoot at
        {PLAYER_LOCAL, 450, false, 0, BOT_IDLE, BOT_ALERT},
        {PLAYER_LOCAL, 450, false, 0, BOT_ATTACK, BOT_ALERT},
        {PLAYER_LOCAL, 600, false, 0, BOT_ALERT, BOT_IDLE},
        {PLAYER_LOCAL, 600, false, 0, BOT_ATTACK, BOT_ALERT},
        {PLAYER_LOCAL, 600, false, 0, BOT_GET_ITEM, BOT_GET_ITEM},
        {PLAYER_BOT, 100, false, 0, BOT_IDLE, BOT_IDLE},
        {PLAYER_CLIENT, 100, false, 0, BOT_IDLE, BOT_IDLE},
        {PLAYER_REMOTE, 100, false, 0, BOT_GET_ITEM, BOT_GET_ITEM},
    };
    for (const Case& c : cases) {
        BotArena a;
        const int bot = a.bot_at(vec3(0, 30, 0));
        const int prey = c.prey == PLAYER_LOCAL ? a.local_at(vec3(c.distance, 30, 0)) : a.bot_at(vec3(c.distance, 30, 0));
        ASSERT_GE(bot, 0);
        ASSERT_GE(prey, 0);
        a.player(prey).type = c.prey;
        if (c.prey == PLAYER_CLIENT) a.list[(size_t)prey]->ent_type = ENT_NET_CLIENT;
        if (c.prey_dead) a.player(prey).move_state = MOVE_DEAD;
        if (c.spectating) a.list[(size_t)prey]->ent_type = ENT_LOCAL_SPECTATOR;
        Player& p = a.player(bot);
        p.reload = (unsigned short)c.reload;
        p.bot_state = c.before;
        p.handle_bot(a.list, bot);
        EXPECT_EQ(p.bot_state, c.after) << "prey type " << c.prey << " at " << c.distance << " from state " << c.before;
    }
}

TEST(Bots, ChooseTheFirstItemWorthFetching) {
    struct Case {
        int health;
        int armor;
        int state;
        unsigned char weapons;
        int expected;  // 0 the health, 1 the railgun, 2 the armour, 3 the ammunition, -1 none
        int state_after;
    };
    // In list order: a railgun, a small health, an armour shard, slugs; and a far mega health.
    const Case cases[] = {
        {99, 0, BOT_IDLE, WEAPON_GAUNTLET | WEAPON_MACHINEGUN, 0, BOT_GET_ITEM},
        {100, 0, BOT_IDLE, WEAPON_GAUNTLET | WEAPON_MACHINEGUN, 1, BOT_GET_ITEM},
        {100, 0, BOT_IDLE, WEAPON_GAUNTLET | WEAPON_MACHINEGUN | WEAPON_SHOTGUN, 2, BOT_GET_ITEM},
        {100, 150, BOT_EXPLORE, WEAPON_GAUNTLET | WEAPON_SHOTGUN, -1, BOT_GET_ITEM},  // the far mega
        {100, 150, BOT_IDLE, WEAPON_GAUNTLET | WEAPON_MACHINEGUN | WEAPON_SHOTGUN, 3, BOT_GET_ITEM},
        {100, 150, BOT_IDLE, WEAPON_GAUNTLET | WEAPON_SHOTGUN, 3, BOT_GET_ITEM},  // idle: ammunition too
    };
    for (const Case& c : cases) {
        BotArena a;
        const int bot = a.bot_at(vec3(0, 30, 0));
        ASSERT_GE(bot, 0);
        const int rail = a.add(33, vec3(100, 0, 0));
        a.list[(size_t)rail]->trigger = new Trigger(a.list[(size_t)rail]);
        const int health = a.add(7, vec3(200, 0, 0));
        a.list[(size_t)health]->trigger = new Trigger(a.list[(size_t)health]);
        const int shard = a.add(4, vec3(300, 0, 0));
        a.list[(size_t)shard]->trigger = new Trigger(a.list[(size_t)shard]);
        const int slugs = a.add(20, vec3(400, 0, 0));
        a.list[(size_t)slugs]->trigger = new Trigger(a.list[(size_t)slugs]);
        const int mega = a.add(8, vec3(3000, 0, 0));
        a.list[(size_t)mega]->trigger = new Trigger(a.list[(size_t)mega]);
        const int wanted[] = {health, rail, shard, slugs};
        Player& p = a.player(bot);
        p.health = c.health;
        p.armor = (unsigned short)c.armor;
        p.weapons = c.weapons;
        p.shells = 5;
        p.bot_state = c.state;
        const int got = p.bot_search_for_items(&a.list, bot);
        EXPECT_EQ(got, c.expected >= 0 ? wanted[c.expected] : mega) << "health " << c.health << " armour " << c.armor;
        EXPECT_EQ(p.bot_state, c.state_after);
    }
}

TEST(Bots, SkipTakenFarAndUnreachableItemsAndExploreWhenNothingIsLeft) {
    BotArena a;
    const int bot = a.bot_at(vec3(0, 30, 0));
    ASSERT_GE(bot, 0);
    Player& p = a.player(bot);
    Entity* taken = a.item("health 5", vec3(50, 0, 0));
    taken->ent_type = 7;
    taken->trigger->hidden = true;
    Entity* far = a.item("health 5", vec3(1600, 0, 0));
    far->ent_type = 7;
    Entity* noted = a.item("health 25", vec3(80, 0, 0));
    noted->ent_type = 5;
    noted->keys = new entity_keys_t{};
    snprintf(noted->keys->classname, sizeof(noted->keys->classname), "item_health");
    p.health = 50;
    p.add_unreachable("item_health");
    EXPECT_EQ(p.bot_search_for_items(&a.list, bot), -1);
    EXPECT_EQ(p.bot_state, BOT_EXPLORE) << "an idle bot with nothing near goes exploring";
    // Exploring looks past the near ring.
    EXPECT_EQ(p.bot_search_for_items(&a.list, bot), (int)(std::find(a.list.begin(), a.list.end(), far) - a.list.begin()));
    // The best held weapon with ammunition is selected first.
    p.weapons |= WEAPON_RAILGUN | WEAPON_ROCKET;
    p.rockets = 3;
    p.bot_search_for_items(&a.list, bot);
    EXPECT_EQ(p.weapon, WEAPON_ROCKET);
}

TEST(Bots, RouteOverAGraphLargerThanSixtyFourPoints) {
    BotArena a;
    const std::vector<int> line = a.chain(vec3(0, 0, 0), vec3(1980, 0, 0), 100);
    const int bot = a.bot_at(vec3(-10, 30, 0));
    Entity* item = a.item("health 5", vec3(1990, 0, 0));
    const int target = (int)a.list.size() - 1;
    ASSERT_EQ(a.list[(size_t)target], item);
    Player& p = a.player(bot);
    ASSERT_EQ(a.game.bot_get_path(target, bot, p.path), 0);
    ASSERT_EQ(a.game.nav_array.size(), 100u);
    for (size_t n = 0; n < line.size(); n++) EXPECT_EQ(a.game.nav_array[n], a.points[n]);
    ASSERT_EQ(p.path.count, 100);
    EXPECT_GE(p.path.capacity, 101);
    for (int k = 0; k < p.path.count; k++) ASSERT_EQ(p.path.nodes[k], k);
    EXPECT_EQ(p.path.position, 0);

    // Standing at the point nearest the target, and with no graph at all.
    a.list[(size_t)bot]->position = vec3(1990, 30, 0);
    EXPECT_EQ(a.game.bot_get_path(target, bot, p.path), -1);
    a.engine.graph.destroy();
    EXPECT_EQ(a.game.bot_get_path(target, bot, p.path), -2);
}

TEST(Bots, NoRouteMarksTheItemUnreachable) {
    BotArena a(true);
    a.point(vec3(0, 0, 0));
    a.point(vec3(800, 0, 0));  // no edge between them
    const int bot = a.bot_at(vec3(0, 40, 0));
    Entity* item = a.item("health 5", vec3(800, 0, 0));
    item->ent_type = 7;
    item->keys = new entity_keys_t{};
    snprintf(item->keys->classname, sizeof(item->keys->classname), "item_health_small");
    Player& p = a.player(bot);
    p.health = 50;
    for (int t = 0; t < 3 && !p.unreachable[0]; t++) a.tick();
    EXPECT_STREQ(p.unreachable, "item_health_small ");
    EXPECT_NE(p.bot_state, BOT_GET_ITEM);
}

// Two bots on their own routes at once: each arrives at its own item.
TEST(Bots, TwoBotsFollowSeparateRoutesToTheirItems) {
    srand(7);
    BotArena a(true);
    a.chain(vec3(-400, 0, -400), vec3(-400, 0, 400), 6);
    a.chain(vec3(400, 0, 400), vec3(400, 0, -400), 6);
    const int one = a.bot_at(vec3(-400, 40, -400), "One");
    const int two = a.bot_at(vec3(400, 40, 400), "Two");
    ASSERT_GE(one, 0);
    ASSERT_GE(two, 0);
    Entity* first = a.item("health 5", vec3(-400, 0, 420));
    first->ent_type = 7;
    Entity* second = a.item("health 5", vec3(400, 0, -420));
    second->ent_type = 7;
    a.player(one).health = a.player(two).health = 50;
    int furthest[2] = {0, 0};
    for (int t = 0; t < 2000 && !(first->trigger->hidden && second->trigger->hidden); t++) {
        a.tick();
        furthest[0] = std::max(furthest[0], a.player(one).path.position);
        furthest[1] = std::max(furthest[1], a.player(two).path.position);
        ASSERT_LT(std::fabs(a.list[(size_t)one]->position.x + 400.0f), 150.0f) << "tick " << t;
        ASSERT_LT(std::fabs(a.list[(size_t)two]->position.x - 400.0f), 150.0f) << "tick " << t;
    }
    EXPECT_TRUE(first->trigger->hidden) << "the first bot reached its item";
    EXPECT_TRUE(second->trigger->hidden) << "the second bot reached its item";
    EXPECT_GE(furthest[0], 5);
    EXPECT_GE(furthest[1], 5);
    EXPECT_GT(a.player(one).health, 50);
    EXPECT_GT(a.player(two).health, 50);
    // Done, they stand: nobody slides off the floor.
    for (int t = 0; t < 500; t++) a.tick();
    for (int i : {one, two}) {
        const vec3& at = a.list[(size_t)i]->position;
        EXPECT_LT(std::fabs(at.x), 1000.0f) << i;
        EXPECT_LT(std::fabs(at.z), 1000.0f) << i;
        EXPECT_GT(at.y, 0.0f) << i;
    }
}

// One bot reaching a point every call does not reset the other's patience, and bots far apart
// do not take each other's positions for a teleport.
TEST(Bots, EachBotHasItsOwnPatienceAndLastPosition) {
    BotArena a;
    const std::vector<int> left = a.chain(vec3(-1000, 0, 0), vec3(-1000, 0, 600), 2);
    const std::vector<int> right = a.chain(vec3(1000, 0, 0), vec3(1000, 0, 600), 2);
    const int one = a.bot_at(vec3(-1000, 0, 0), "One");
    const int two = a.bot_at(vec3(1000, 0, 300), "Two");
    Player& p1 = a.player(one);
    Player& p2 = a.player(two);
    a.game.nav_array = a.points;
    p1.path.nodes[0] = left[0];
    p1.path.count = 2;
    p2.path.nodes[0] = right[1];
    p2.path.count = 2;
    Entity* b1 = a.list[(size_t)one];
    Entity* b2 = a.list[(size_t)two];
    int calls = 0;
    for (; calls < 3000 && p2.path.count == 2; calls++) {
        b1->position = vec3(-1000, 0, 0);  // one stands at its point
        b2->position = vec3(1000, 0, 300);  // two never gets nearer
        EXPECT_EQ(a.game.bot_follow(p1.path, b1, 1.0f), 0);
        a.game.bot_follow(p2.path, b2, 1.0f);
    }
    EXPECT_EQ(p2.path.count, -1) << "the stuck bot gives up";
    EXPECT_EQ(calls, 1875) << "after 15 s at one point, whatever the other bot does";
    EXPECT_EQ(p1.path.count, 2);

    // Both walking, turn about, 2000 units apart: neither takes the other's place for a jump.
    p1.path.nodes[0] = left[1];
    p1.path.count = 2;
    p2.path.nodes[0] = right[1];
    p2.path.count = 2;
    for (int k = 0; k < 10; k++) {
        EXPECT_EQ(a.game.bot_follow(p1.path, b1, 1.0f), 1);
        EXPECT_EQ(a.game.bot_follow(p2.path, b2, 1.0f), 1);
    }
    EXPECT_EQ(p1.path.count, 2);
    EXPECT_EQ(p2.path.count, 2);
    // A bot put elsewhere plans again from where it is.
    b1->position = vec3(-1000, 0, -900);
    a.game.bot_follow(p1.path, b1, 1.0f);
    EXPECT_EQ(p1.path.count, 0);
}

// A bot held in place (a ledge, a lip, another body) jumps with a sidestep after a second, and
// after jumps that do not help walks off another way for a second before it heads on.
TEST(Bots, AHeldBotJumpsThenTakesADetour) {
    srand(3);
    BotArena a(true);
    const std::vector<int> line = a.chain(vec3(0, 0, 0), vec3(600, 0, 0), 2);
    const int bot = a.bot_at(vec3(0, 40, 0));
    Player& p = a.player(bot);
    Entity* e = a.list[(size_t)bot];
    RigidBody& body = *e->rigid;
    a.game.nav_array = a.points;
    p.path.nodes[0] = line[1];
    p.path.count = 1;
    int first_jump = -1, detour_at = -1;
    for (int t = 0; t < 400 && detour_at < 0; t++) {
        e->position = vec3(0, 28, 0);  // held
        body.velocity = vec3();
        body.set_flag(BODY_ON_GROUND, true);
        body.jump_cooldown = 0;
        a.game.bot_follow(p.path, e, 1.0f);
        if (first_jump < 0 && body.velocity.y > 0.0f) first_jump = t;
        if (p.path.detour > 0) detour_at = t;
    }
    EXPECT_EQ(first_jump, 60) << "a jump once held for 60 ticks after the first";
    ASSERT_GE(detour_at, 0);
    EXPECT_EQ(detour_at, 3 * 60) << "the detour with the third jump";
    // The detour walks its own heading, not toward the point.
    body.velocity = vec3();
    a.game.bot_follow(p.path, e, 1.0f);
    const vec3 h = p.path.detour_heading;
    EXPECT_GT(body.velocity.x * h.x + body.velocity.z * h.z, 0.0f);
    EXPECT_EQ(p.path.count, 1) << "the route is kept";
}

TEST(Bots, ATargetTakenOrRecycledIsDroppedEveryTick) {
    for (int recycle = 0; recycle < 2; recycle++) {
        BotArena a(true);
        a.chain(vec3(0, 0, 0), vec3(600, 0, 0), 4);
        const int bot = a.bot_at(vec3(0, 40, 0));
        Entity* item = a.item("health 5", vec3(600, 0, 0));
        item->ent_type = 7;
        const int target = (int)a.list.size() - 1;
        Player& p = a.player(bot);
        p.health = 50;
        a.tick();
        ASSERT_EQ(p.bot_state, BOT_GET_ITEM);
        ASSERT_EQ(p.bot_target, target);
        ASSERT_GT(p.path.count, 0);
        if (recycle) {
            item->reset();  // the slot is given to something without a trigger
            item->ent_type = 7;
        } else {
            item->trigger->hidden = true;
        }
        a.tick();
        EXPECT_NE(p.bot_state, BOT_GET_ITEM) << (recycle ? "recycled" : "taken");
        EXPECT_EQ(p.path.count, 0);
    }
}

TEST(Bots, AvoidWallsSteersFromWhatIsAhead) {
    BotArena a(true);
    const int bot = a.bot_at(vec3(0, 30, 0));
    Player& p = a.player(bot);
    RigidBody& body = *a.list[(size_t)bot]->rigid;
    body.set_flag(BODY_ON_GROUND, true);
    body.velocity = vec3();
    p.avoid_walls(a.engine.bsp);
    EXPECT_LT(std::fabs(body.velocity.x) + std::fabs(body.velocity.z), 1e-4f) << "open floor: nothing to avoid";
    // At the slab's edge the floor ends ahead: it jumps.
    Frame f;
    body.get_frame(f);
    vec3 ahead = f.forward * -1.0f;
    ahead.y = 0;
    ahead.normalize();
    a.list[(size_t)bot]->position = ahead * 2040.0f + vec3(0, 30, 0);
    body.jump_cooldown = 0;
    p.avoid_walls(a.engine.bsp);
    EXPECT_GT(body.velocity.y, 0.0f);
}

}  // namespace

namespace {

float floor_distance(const vec3& a, const vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

// A bot that wants nothing walks the graph to points picked at random, drawn walking; held in
// place by the developer setting it keeps its mind and its pose but not its legs.
TEST(Bots, ABotWithNothingToFetchRoamsAndAHeldOneStaysPut) {
    srand(11);
    BotArena a(true);
    a.chain(vec3(-600, 0, 0), vec3(600, 0, 0), 7);
    const int bot = a.bot_at(vec3(0, 40, 0));
    Player& p = a.player(bot);
    Entity* e = a.list[(size_t)bot];
    float furthest = 0.0f;
    for (int t = 0; t < 1250; t++) {
        a.tick();
        furthest = std::max(furthest, floor_distance(e->position, vec3(0, 0, 0)));
    }
    EXPECT_EQ(p.bot_state, BOT_EXPLORE);
    EXPECT_GT(furthest, 150.0f) << "a whole graph to roam over";
    EXPECT_EQ(p.bot_animation, 0) << "the walk";

    a.engine.bot_hold = true;
    const vec3 held = e->position;
    for (int t = 0; t < 625; t++) a.tick();
    EXPECT_LT(floor_distance(e->position, held), 2.0f);
    EXPECT_EQ(p.bot_state, BOT_EXPLORE);
    EXPECT_EQ(p.bot_animation, 0);
}

// An item the bot stood at and could not take (here out of its trigger's reach, as a full bot at
// ammunition) is passed over for a while instead of being chosen again at once.
TEST(Bots, AnItemLeftWhereItStoodIsPassedOver) {
    BotArena a(true);
    a.chain(vec3(0, 0, 0), vec3(300, 0, 0), 4);
    const int bot = a.bot_at(vec3(0, 40, 0));
    Entity* item = a.item("health 5", vec3(300, 200, 0));
    item->ent_type = 7;
    item->trigger->radius = 1.0f;
    const int target = (int)a.list.size() - 1;
    Player& p = a.player(bot);
    p.health = 50;
    int reached = -1;
    for (int t = 0; t < 2500 && reached < 0; t++) {
        a.tick();
        if (p.bot_skip_item == target) reached = t;
    }
    ASSERT_GE(reached, 0) << "the bot came to the item";
    EXPECT_FALSE(item->trigger->hidden);
    for (int t = 0; t < 10; t++) a.tick();
    EXPECT_NE(p.bot_state, BOT_GET_ITEM);
    EXPECT_EQ(p.bot_search_for_items(&a.list, bot), -1) << "the one item is passed over";
}

// A bot that no jump, detour or route frees goes no further than a stride for 30 s: it starts
// again at a spawn point. Held by the developer setting, it never counts as wedged.
TEST(Bots, AWedgedBotRespawnsAfterHalfAMinuteUnlessHeld) {
    for (int held = 0; held < 2; held++) {
        BotArena a(true);
        a.chain(vec3(0, 0, 0), vec3(600, 0, 0), 4);
        const int bot = a.bot_at(vec3(0, 40, 0));
        a.add(SPAWN, vec3(-800, 0, 0));
        a.engine.bot_hold = held != 0;
        a.game.warmup_time = 600;  // no match start (which respawns everyone) meanwhile
        Entity* e = a.list[(size_t)bot];
        int respawned = -1;
        for (int t = 0; t < 4000 && respawned < 0; t++) {
            e->position = vec3(0, 28, 0);  // wedged
            e->rigid->velocity = vec3();
            a.tick();
            if (e->position.x < -700.0f) respawned = t;
        }
        if (held)
            EXPECT_EQ(respawned, -1);
        else
            EXPECT_EQ(respawned, 3749) << "at the 3750th tick of its mind";
    }
}

// A bot below the map's world box (off a ledge into the void) starts again at a spawn point at once.
TEST(Bots, ABotFallenOutOfTheWorldRespawns) {
    BotArena a(true);
    a.chain(vec3(0, 0, 0), vec3(600, 0, 0), 4);
    const int bot = a.bot_at(vec3(0, 40, 0));
    a.add(SPAWN, vec3(-800, 0, 0));
    a.game.warmup_time = 600;
    Entity* e = a.list[(size_t)bot];
    a.tick();
    EXPECT_GT(e->position.x, -700.0f) << "on the floor it stays where it is";
    e->position = vec3(300, -400, 0);  // the floor's box ends at -256
    a.tick();
    EXPECT_LT(e->position.x, -700.0f);
    EXPECT_GT(e->position.y, -256.0f);
}
