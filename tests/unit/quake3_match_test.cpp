// Joining, spawning and dying, one player's tick (lava, landing, regeneration, drowning), and the
// match: warm-up, time and frag limits, sudden death, flags, and timers counted once a tick.
#include <gtest/gtest.h>

#include <string>

#include "map/bsp_q3.h"
#include "support/arena.h"

namespace {

// Four joins on two points show the order and the wrap: the third player is back at the first
// point.
TEST(Spawning, JoinsTakeTheSpawnPointsInTurn) {
    Arena a;
    const int A = a.add(ENT_SPAWN_DEATHMATCH, vec3(-300, 0, 0));
    a.add(ENT_SPAWN_DEATHMATCH, vec3(300, 0, 0));
    float xs[4];
    for (float& x : xs) {
        // The refusal value is negative, so it has to be ruled out before the result is used as an
        // index into the list.
        const int i = a.join(PLAYER_REMOTE);
        ASSERT_GE(i, 0);
        x = a.list[(size_t)i]->position.x;
    }
    EXPECT_FLOAT_EQ(xs[0], -300);
    EXPECT_FLOAT_EQ(xs[1], 300);
    EXPECT_FLOAT_EQ(xs[2], -300);
    EXPECT_FLOAT_EQ(xs[3], 300);
    // The first player to join is expected in slot 0, on the point whose index is A.
    EXPECT_GT(a.list[0]->position.y, a.list[(size_t)A]->position.y) << "standing on it, not in it";
    EXPECT_EQ(a.game.num_players, 4);
}

TEST(Spawning, OneSpawnPointIsReusedAndNoneRefusesTheJoin) {
    Arena one;
    one.add(ENT_SPAWN_DEATHMATCH, vec3(10, 0, 0));
    EXPECT_GE(one.join(PLAYER_LOCAL), 0);
    // With a single point the turn comes straight back to it, even though the first player was
    // placed there.
    const int second = one.join(PLAYER_REMOTE);
    ASSERT_GE(second, 0);
    EXPECT_FLOAT_EQ(one.list[(size_t)second]->position.x, 10);

    Arena team_map;  // a deathmatch on a map with team spawns only
    team_map.add(ENT_TEAM_RED_SPAWN, vec3(70, 0, 0));
    const int joined = team_map.join(PLAYER_LOCAL);
    ASSERT_GE(joined, 0);
    EXPECT_FLOAT_EQ(team_map.list[(size_t)joined]->position.x, 70);

    Arena none;
    testing::internal::CaptureStdout();
    // A refused join must leave nothing behind: no player in the 16 slots and no change in the
    // count.
    const int index = none.join(PLAYER_LOCAL);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(index, -1);
    for (int i = 0; i < 16; i++) EXPECT_EQ(none.list[(size_t)i]->player, nullptr);
    EXPECT_EQ(none.game.num_players, 0);
}

// 16 players fill the pool, so the 17th join must return -1 and leave both the player count and
// the team counts untouched.
TEST(Spawning, AFullPoolFailsCleanly) {
    Arena a(GAMETYPE_CTF);
    a.add(ENT_TEAM_BLUE_SPAWN, vec3(0, 0, 0));
    a.add(ENT_TEAM_RED_SPAWN, vec3(100, 0, 0));
    for (int i = 0; i < 16; i++) ASSERT_GE(a.join(PLAYER_REMOTE), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(a.join(PLAYER_REMOTE), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(a.game.num_players, 16);
    EXPECT_EQ(a.game.num_blue + a.game.num_red, 16) << "a refused join is in no team";
}

// One freshly respawned player in a running match. Tests change its state or its body's contact
// bits by hand and then run ticks to see the effect.
struct OnePlayer : ::testing::Test {
    Arena a;
    int me = -1;
    RigidBody* body = nullptr;
    void SetUp() override {
        a.add(ENT_SPAWN_DEATHMATCH, vec3(0, 0, 0));
        me = a.join(PLAYER_REMOTE, "Me");  // local, but never moved by the keys
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use me
        // and body unchecked.
        ASSERT_GE(me, 0);
        a.player(me).respawn();
        // Kept for the whole test, so it relies on a respawn reusing the same body.
        body = a.list[(size_t)me]->rigid;
        a.game.warmup = false;
    }
    Player& p() { return a.player(me); }
    // 125 ticks make one second of game time, so ticks(125) is a second.
    void ticks(int n) {
        for (int k = 0; k < n; k++) a.step();
    }
};

TEST_F(OnePlayer, LavaBurnsOnceThenRestsForItsCooldown) {
    int burns = 0;
    for (int t = 0; t < 62; t++) {
        body->set_flag(BODY_IN_LAVA, true);  // standing in it all the while
        // Counts drops in health rather than their size, so two small burns could not pass for one
        // large one.
        const int before = p().health;
        ticks(1);
        if (p().health < before) burns++;
    }
    // Whole thirds of 20 are 3 * 6 = 18, so the one burn in ticks 1 to 62 takes 100 to 82. Tick 63
    // brings the next, from 82 to 64.
    EXPECT_EQ(burns, 1);
    EXPECT_EQ(p().health, 82);  // 20 in whole thirds, no armour
    body->set_flag(BODY_IN_LAVA, true);
    ticks(1);
    EXPECT_EQ(p().health, 64);
}

// A whole-thirds hit of 10 costs 3 * 3 = 9, which gives 91. The rows place the limit for damage
// between speeds 5 and 8.
TEST_F(OnePlayer, HardLandingsHurtAndSoftOnesOnlySound) {
    struct row_t {
        float speed;
        int health;
    } rows[] = {{-8.0f, 91}, {-5.0f, 100}, {-2.0f, 100}};  // 10 in whole thirds
    for (const row_t& r : rows) {
        p().respawn();
        // Without this the cooldown left by the hard landing in the first row could hide damage in
        // the next, and the soft rows would pass for the wrong reason.
        p().fall_cooldown = 0;
        body->set_flag(BODY_LANDED, true);
        body->impact_velocity = r.speed;
        ticks(1);
        EXPECT_EQ(p().health, r.health) << r.speed;
    }
    p().respawn();
    p().fall_cooldown = 0;
    // Six hard landings in six ticks: the first costs 9 and starts the cooldown. A second hit
    // would leave 82.
    for (int t = 0; t < 6; t++) {
        body->set_flag(BODY_LANDED, true);
        body->impact_velocity = -8.0f;
        ticks(1);
    }
    EXPECT_EQ(p().health, 91) << "no second landing within 7 ticks";
}

// One point of each wears off every 125 ticks. After 49 seconds 150 is down to 101, the 50th
// second reaches 100, and there it stops.
TEST_F(OnePlayer, HealthAndArmourAboveOneHundredWearOff) {
    p().health = 150;
    p().armor = 150;
    ticks(49 * 125);
    EXPECT_EQ(p().health, 101);
    EXPECT_EQ(p().armor, 101);
    ticks(125);
    EXPECT_EQ(p().health, 100);
    EXPECT_EQ(p().armor, 100);
    // Eight more seconds show that 100 is the floor of this loss.
    ticks(1000);
    EXPECT_EQ(p().health, 100);
    // 7500 ticks are 60 seconds, so regeneration outlasts the check. 190 + 15 would be 205, which
    // the limit cuts to 200.
    p().regen = 7500;
    p().health = 190;
    ticks(125);
    EXPECT_EQ(p().health, 200) << "regeneration gives 15 a second, up to 200";
}

// Quad damage lights its player blue while it lasts, and the light goes with it.
TEST_F(OnePlayer, QuadDamageGlowsWhileItRuns) {
    Entity& e = *a.list[(size_t)me];
    // Counted in ticks: the first tick creates the light while the effect still has time left.
    p().quad = 3;
    ticks(1);
    ASSERT_NE(e.light, nullptr);
    EXPECT_FLOAT_EQ(e.light->color.z, 1.0f);
    EXPECT_FLOAT_EQ(e.light->intensity, 4000.0f);
    a.engine.lights.push_back(e.light);  // as the frame's visibility pass makes it active
    e.light->active = true;
    // One tick more than the effect has left, so quad must also stop at 0 and not go below it.
    ticks(3);
    EXPECT_EQ(p().quad, 0);
    EXPECT_EQ(e.light, nullptr);
    // The light has to leave the engine's active list as well as the entity, or the list would
    // keep a pointer to a light that its owner has dropped.
    EXPECT_TRUE(a.engine.lights.empty());
}

// Under water a player chokes every second; the death is counted and handled like any other.
TEST_F(OnePlayer, DrowningKillsAtZeroAndRunsTheDeathHandling) {
    // Low enough that a single second of choking is fatal.
    p().health = 15;
    for (int t = 0; t < 125; t++) {
        body->set_flag(BODY_IN_WATER, true);
        body->water_depth = 400.0f;  // far under the surface
        ticks(1);
    }
    EXPECT_LE(p().health, 0);
    // The count goes up inside the tick; the test never calls the death handling itself.
    EXPECT_EQ(p().deaths, 1);
    EXPECT_TRUE(p().corpse);
    EXPECT_EQ(p().move_state, MOVE_DEAD);
    // Health stays at or below 0 during these ticks, so a death check that looked at health alone
    // would count again.
    ticks(5);
    EXPECT_EQ(p().deaths, 1) << "counted once";
}

// A body drowned asleep in the sea comes back awake and dry: asleep it would skip the contact
// tests that find it out of the water, hang at the spawn point and drown again there.
TEST_F(OnePlayer, RespawnWakesTheBodyAndTakesItOutOfTheWater) {
    body->set_flag(BODY_ASLEEP, true);
    body->set_flag(BODY_IN_WATER, true);
    body->set_flag(BODY_IN_LAVA, true);
    body->water_depth = 400.0f;
    // The game's own respawn is under test here, not the Player::respawn that SetUp uses. It
    // returns true once the player has been placed.
    ASSERT_TRUE(a.game.respawn_player(a.list, me));
    EXPECT_FALSE(body->flag(BODY_ASLEEP));
    EXPECT_FALSE(body->flag(BODY_IN_WATER));
    EXPECT_FALSE(body->flag(BODY_IN_LAVA));
    // Depth is stored apart from the water bit, so clearing the bit alone would leave the old 400
    // behind.
    EXPECT_GE(body->water_depth, NO_WATER_DEPTH);
}

// Three bots fill a local game in its first tick; a server or a client program adds none.
TEST(Bots, ThreeJoinALocalGameOnly) {
    // Role 0 is a local game, 1 a server and 2 a client; bots are wanted in all three, so just the
    // role decides.
    for (int role = 0; role < 3; role++) {
        Arena a;
        a.add(ENT_SPAWN_DEATHMATCH, vec3(0, 0, 0));
        a.game.bots_wanted = 3;
        a.engine.netcode.server = role == 1;
        a.engine.netcode.client = role == 2;
        a.step();
        // The second tick shows that the bots are not added again: 3, not 6.
        a.step();
        int bots = 0;
        // The null test comes first because a.player(i) may be used only on a slot that holds a
        // player.
        for (int i = 0; i < 16; i++) bots += a.list[(size_t)i]->player && a.player(i).type == PLAYER_BOT;
        EXPECT_EQ(bots, role == 0 ? 3 : 0) << role;
        if (role == 0) {
            EXPECT_STREQ(a.player(0).name, "Bot 0");
            EXPECT_STREQ(a.player(2).name, "Bot 2");
        }
    }
}

// A bot lies for its delay once and comes back once; its zoom key changes no view.
TEST(Bots, ADeadBotRespawnsOnce) {
    Arena a;
    a.add(ENT_SPAWN_DEATHMATCH, vec3(0, 0, 0));
    const int bot = a.join(PLAYER_BOT, "Bot 0");
    ASSERT_GE(bot, 0);
    a.game.warmup = false;
    Player& b = a.player(bot);
    b.respawn();
    // Set directly, without score_kill or player_died, so the tick itself has to notice the death.
    b.health = -10;
    a.step();
    EXPECT_EQ(b.bot_state, BOT_DEAD);
    // Drawn in the tick that found the bot dead. Drawing it anew on later ticks could put the
    // respawn off again and again.
    const int delay = b.respawn_delay;
    a.step();
    EXPECT_LE(b.respawn_delay, delay) << "drawn once, then counted down";
    testing::internal::CaptureStdout();
    // Steps the game alone and advances the engine's tick by hand. 400 ticks are 3.2 seconds,
    // enough for the delay to run out and for a second respawn to show.
    for (int t = 0; t < 400; t++) a.game.step(++a.engine.tick);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(b.health, 100);
    size_t spawns = 0;
    // Each search starts one character past the last hit, so it moves on and ends at npos.
    for (size_t at = log.find("Spawning on entity"); at != std::string::npos; at = log.find("Spawning on entity", at + 1))
        spawns++;
    EXPECT_EQ(spawns, 1u);

    input_t zoom = {};
    zoom.zoom = 1;
    a.game.handle_player(bot, zoom);
    EXPECT_FALSE(a.game.zoom_held) << "a bot's zoom is not the view's";
}

// Warm-up lasts 30 seconds. Seconds 27, 28 and 29, with 3, 2 and 1 left, have their own
// announcements, and the 30th starts the match.
TEST(Match, WarmUpCountsDownAndStartsTheMatch) {
    Arena a;
    a.add(ENT_SPAWN_DEATHMATCH, vec3(0, 0, 0));
    const int me = a.join(PLAYER_REMOTE, "Me");
    ASSERT_GE(me, 0);
    a.player(me).frags = 4;
    struct row_t {
        int clock;
        int sound;  // the announcement made in that second, -1 none
    } rows[] = {{1, 292}, {2, -1}, {26, -1}, {27, 289}, {28, 288}, {29, 287}, {30, 291}};
    size_t next = 0;
    for (int second = 1; second <= 30; second++) {
        // Taken before the second runs, so a row with -1 can show that nothing was announced
        // during it.
        const int made = a.game.announcements;
        for (int t = 0; t < 125; t++) a.step();
        // The bounds test must come first, since next ends one past the last row. A row is used up
        // when its second comes, so the rows have to stay in rising order.
        if (next < sizeof(rows) / sizeof(rows[0]) && rows[next].clock == second) {
            if (rows[next].sound < 0) {
                EXPECT_EQ(a.game.announcements, made) << second;
            } else {
                // No sound number appears twice in the rows, so a match cannot be left over from
                // an earlier announcement.
                EXPECT_EQ(a.game.last_announcement, rows[next].sound) << second;
            }
            next++;
        }
        if (second < 30) {
            EXPECT_TRUE(a.game.warmup) << second;
        }
    }
    EXPECT_FALSE(a.game.warmup);
    // The clock counted the warm-up and begins again at 0 with the match.
    EXPECT_EQ(a.game.clock, 0);
    EXPECT_EQ(a.player(me).frags, 0) << "the match starts with clean statistics";
}

// A running match with a limit of one minute, which is 60 on the game's clock in seconds.
struct TimeLimit : ::testing::Test {
    Arena a;
    void SetUp() override {
        a.add(ENT_SPAWN_DEATHMATCH, vec3(0, 0, 0));
        a.game.warmup = false;
        a.game.timelimit = 1;
    }
    // Stops at the end of the match or at 60 seconds, whichever comes first, so a tie that plays
    // on returns too.
    void to_the_limit() {
        while (!a.game.game_over && a.game.clock < 60) a.step();
    }
};

TEST_F(TimeLimit, TheMostFragsWinsADeathmatch) {
    const int x = a.join(PLAYER_REMOTE, "Xan"), y = a.join(PLAYER_BOT, "Yor");
    // Frags are written directly, so no frag-limit check or announcement runs before time is up.
    a.player(x).frags = 2;
    a.player(y).frags = 5;
    to_the_limit();
    EXPECT_TRUE(a.game.game_over);
    EXPECT_STREQ(a.game.winner_text, "Yor wins");
    EXPECT_TRUE(a.game.warmup) << "a fresh warm-up starts at once";
    EXPECT_EQ(a.engine.input.scores, 1);
}

// At 3 to 3 the time limit starts sudden death instead of ending the match; after that a kill that
// leaves one player alone at the top ends it.
TEST_F(TimeLimit, ATieAtTheTopPlaysSuddenDeathUntilSomeoneLeads) {
    const int x = a.join(PLAYER_REMOTE, "Xan"), y = a.join(PLAYER_BOT, "Yor"), z = a.join(PLAYER_BOT, "Zed");
    a.player(x).frags = 3;
    a.player(y).frags = 3;
    a.player(z).frags = 1;
    to_the_limit();
    EXPECT_FALSE(a.game.game_over);
    EXPECT_TRUE(a.game.sudden_death);
    EXPECT_EQ(a.game.last_announcement, 286);
    a.player(z).health = 0;
    // Shooter and victim are the same, so Xan and Yor stay level at 3 and there is still no
    // leader.
    a.game.score_kill(z, z, "railgun");  // a suicide decides nothing
    EXPECT_FALSE(a.game.game_over);
    // Zed has to live again before the next kill; the health below 0 then stands for the fatal
    // hit.
    a.player(z).respawn();
    a.player(z).health = -5;
    testing::internal::CaptureStdout();
    // Xan goes to 4 against Yor's 3, and score_kill ends the match at once, without another tick.
    a.game.score_kill(x, z, "railgun");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(a.game.game_over);
    EXPECT_STREQ(a.game.winner_text, "Xan wins");
}

TEST_F(TimeLimit, ACaptureTheFlagTieGoesOnAndALeadWins) {
    a.game.gametype = GAMETYPE_CTF;
    // In this game type the team scores decide, so no players are needed.
    a.game.red_score = a.game.blue_score = 2;
    to_the_limit();
    EXPECT_FALSE(a.game.game_over);
    EXPECT_EQ(a.game.last_announcement, 286);
    const int said = a.game.announcements;
    // Four more seconds at 2 to 2 would bring repeats if the tie were announced on every tick or
    // every second.
    for (int t = 0; t < 500; t++) a.step();
    EXPECT_EQ(a.game.announcements, said) << "sudden death is announced once";

    // A second arena, because the first one is already in sudden death.
    Arena b;
    b.add(ENT_SPAWN_DEATHMATCH, vec3(0, 0, 0));
    b.game.warmup = false;
    b.game.timelimit = 1;
    b.game.gametype = GAMETYPE_CTF;
    b.game.red_score = 3;
    b.game.blue_score = 1;
    while (!b.game.game_over && b.game.clock < 60) b.step();
    EXPECT_STREQ(b.game.winner_text, "Red team wins!");
}

// A limit of 6 minutes is 360 seconds, so five minutes are left at 60 and one minute at 300. The
// rows at 59, 61 and 299 show that nothing is said early or replaced in between.
TEST_F(TimeLimit, FiveMinutesAndOneMinuteLeftAreAnnounced) {
    a.game.timelimit = 6;
    struct row_t {
        int clock, sound;
    } rows[] = {{59, -1}, {60, 294}, {61, 294}, {299, 294}, {300, 293}};
    // The clock is run on from row to row, never set back, so the rows must be in rising order.
    for (const row_t& r : rows) {
        while (a.game.clock < r.clock) a.step();
        EXPECT_EQ(a.game.last_announcement, r.sound) << r.clock;
    }
    // Last_announcement cannot show a repeat of the same sound; the total of 2 can.
    EXPECT_EQ(a.game.announcements, 2);
}

TEST_F(TimeLimit, NoTimeLimitNeverEndsByTime) {
    // 0 switches the limit off. The 200 seconds run well past the 60 at which the fixture's own
    // limit would have ended the match.
    a.game.timelimit = 0;
    a.join(PLAYER_REMOTE);
    for (int t = 0; t < 125 * 200; t++) a.step();
    EXPECT_FALSE(a.game.game_over);
}

TEST(FragLimit, TheFragLimitEndsTheMatchAndFragsLeftAreSaidOnce) {
    Arena a;
    a.add(ENT_SPAWN_DEATHMATCH, vec3(0, 0, 0));
    a.game.warmup = false;
    a.game.fraglimit = 4;
    const int x = a.join(PLAYER_REMOTE, "Xan"), y = a.join(PLAYER_BOT, "Yor");
    // Gives shooter one kill. The victim may still be dead from an earlier call, so it is revived
    // before it gets its fatal health.
    auto frag = [&](int shooter, int victim) {
        a.player(victim).respawn();
        a.player(victim).health = -1;
        testing::internal::CaptureStdout();
        a.game.score_kill(shooter, victim, "machinegun");
        testing::internal::GetCapturedStdout();
    };
    // Frags left are the limit less the leader's frags: 4 - 1 = 3 here, and 4 - 3 = 1 after Xan's
    // third.
    frag(x, y);  // 3 left
    EXPECT_EQ(a.game.last_announcement, 297);
    frag(y, x);  // Yor: 3 left, already said
    const int said = a.game.announcements;
    EXPECT_EQ(said, 1);
    frag(x, y);
    frag(x, y);  // 1 left
    EXPECT_EQ(a.game.last_announcement, 295);
    EXPECT_FALSE(a.game.game_over);
    frag(x, y);
    EXPECT_TRUE(a.game.game_over);
    EXPECT_STREQ(a.game.winner_text, "Xan wins");
    // Xan's four kills; the statistics are still there after the match has ended.
    EXPECT_EQ(a.player(y).deaths, 4);

    // A winner's name as long as the line still leaves it ended.
    std::string name(127, 'w');
    std::vector<char> text(name.begin(), name.end());
    // The 127 letters and this terminator make 128 characters.
    text.push_back('\0');
    a.game.endgame(text.data());
    // strnlen stops at the array's end, so a text without its terminator gives the array's size
    // instead of running on.
    EXPECT_EQ(strnlen(a.game.winner_text, sizeof(a.game.winner_text)), 127u);
}

// An item's cooldown lasts as long with four players near it as with one.
TEST(Timers, ATriggerCooldownCountsOnceATick) {
    // If each player counted the cooldown down, four of them would bring the item back after about
    // 125 / 4 = 31 ticks.
    for (int players : {1, 4}) {
        Arena a;
        a.add(ENT_SPAWN_DEATHMATCH, vec3(0, 0, 0));
        a.game.warmup = false;
        Entity* armour = a.item("armor 5", vec3(0, 0, 0));
        // In seconds, so 125 ticks.
        armour->trigger->wait = 1.0f;
        for (int k = 0; k < players; k++) {
            const int i = a.join(PLAYER_REMOTE);
            a.player(i).respawn();
            a.list[(size_t)i]->position = vec3(3000, 0, 0);  // away from it
        }
        // One player is put on the item; the others stay away, so there is a single pickup.
        a.list[0]->position = vec3(0, 0, 0);
        testing::internal::CaptureStdout();
        a.game.step_world(a.list);
        a.game.tick_triggers(a.list);
        // Has to stop the test here: an item that was never taken would look as if it came back on
        // the first tick.
        ASSERT_TRUE(armour->trigger->hidden);
        int back = 0;
        for (int t = 1; t <= 200 && !back; t++) {
            a.list[0]->position = vec3(3000, 0, 0);
            // Put back on every tick, so that nobody takes the item again as it returns.
            for (int k = 0; k < players; k++) a.list[(size_t)k]->position = vec3(3000, 0, 0);
            a.game.step_world(a.list);
            a.game.tick_triggers(a.list);
            // Keeps the first tick on which the item shows, which also ends the loop. If it never
            // returns, back stays 0 and the check fails.
            if (!armour->trigger->hidden) back = t;
        }
        testing::internal::GetCapturedStdout();
        EXPECT_NEAR(back, 125, 2) << players << " players";
    }
}

// A carried flag falls where its carrier dies: the other team takes it on, its own returns it.
TEST(Flags, ADroppedFlagIsTakenByTheOtherTeamAndReturnedByItsOwn) {
    Arena a(GAMETYPE_CTF);
    a.add(ENT_TEAM_BLUE_SPAWN, vec3(-2000, 0, 0));
    a.add(ENT_TEAM_RED_SPAWN, vec3(2000, 0, 0));
    const int red_base = a.add(ENT_RED_FLAG, vec3(2000, 0, 500));
    a.list[(size_t)red_base]->trigger = new Trigger(a.list[(size_t)red_base]);
    a.list[(size_t)red_base]->trigger->action = item_action("redflag");
    // The test depends on the order of joining: blue, then red, then blue again.
    const int blue = a.join(PLAYER_REMOTE, "Blu"), red = a.join(PLAYER_BOT, "Rud"), blue2 = a.join(PLAYER_BOT, "Bla");
    ASSERT_GE(blue2, 0);
    a.game.warmup = false;
    for (int i : {blue, red, blue2}) a.player(i).respawn();
    auto at = [&](int i, const vec3& where) { a.list[(size_t)i]->position = where; };
    // Slots 0, 1 and 2 go to z = -3000, -3200 and -3400, clear of the base and of the origin,
    // where the flag will fall.
    for (int i : {blue, red, blue2}) at(i, vec3(0, 0, -3000 - 200.0f * i));
    // Runs step_world alone, without tick_triggers or a full tick, so players stay where the test
    // puts them.
    auto pass = [&]() {
        testing::internal::CaptureStdout();
        a.game.step_world(a.list);
        testing::internal::GetCapturedStdout();
    };

    at(blue, a.list[(size_t)red_base]->position);
    pass();
    EXPECT_TRUE(a.player(blue).has_flag);
    EXPECT_TRUE(a.list[(size_t)red_base]->trigger->hidden) << "gone from its base";

    // Killed with it: the flag lies there and the corpse carries nothing.
    at(blue, vec3(0, 0, 0));
    a.player(blue).health = -10;
    testing::internal::CaptureStdout();
    // The death handling is called directly, so the flag drops at the carrier's position, here the
    // origin.
    a.game.player_died(blue);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(a.player(blue).has_flag);
    Entity* dropped = nullptr;
    for (Entity* e : a.list)
        if (e && is_dropped_flag(*e)) dropped = e;
    ASSERT_NE(dropped, nullptr);

    // The other blue player takes it on.
    at(blue2, dropped->position);
    // The first carrier's corpse still lies at the origin too, so this also shows that the dead do
    // not take the flag.
    pass();
    EXPECT_TRUE(a.player(blue2).has_flag);
    // The entity stays in the list with its type set to free, so dropped can still be read.
    EXPECT_EQ(dropped->ent_type, ENT_FREE);
    // The base stays empty while the flag is carried or lies on the ground; it fills when the flag
    // is returned or captured.
    EXPECT_TRUE(a.list[(size_t)red_base]->trigger->hidden);

    // Dropped again; its own team's player returns it home.
    at(blue2, vec3(0, 0, 0));
    a.player(blue2).health = -10;
    testing::internal::CaptureStdout();
    a.game.player_died(blue2);
    testing::internal::GetCapturedStdout();
    // Moved away so that red is the one living player at the flag.
    at(blue2, vec3(0, 0, -9000));
    at(red, vec3(0, 0, 0));
    pass();
    EXPECT_FALSE(a.player(red).has_flag);
    EXPECT_FALSE(a.list[(size_t)red_base]->trigger->hidden) << "back at its base";
    // The returned flag must leave no dropped copy behind, or the red flag would exist twice.
    for (Entity* e : a.list) EXPECT_FALSE(e && is_dropped_flag(*e));
}

// Each round takes the red flag in one world step and carries it to the blue base in the next. The
// second capture reaches the limit of 2.
TEST(Flags, ACaptureScoresAndTheCaptureLimitEndsTheMatch) {
    Arena a(GAMETYPE_CTF);
    a.add(ENT_TEAM_BLUE_SPAWN, vec3(-2000, 0, 0));
    a.add(ENT_TEAM_RED_SPAWN, vec3(2000, 0, 0));
    const int blue_base = a.add(ENT_BLUE_FLAG, vec3(-2000, 0, 500));
    const int red_base = a.add(ENT_RED_FLAG, vec3(2000, 0, 500));
    for (int f : {blue_base, red_base}) a.list[(size_t)f]->trigger = new Trigger(a.list[(size_t)f]);
    a.game.capturelimit = 2;
    a.game.warmup = false;
    // The first to join is put in the blue team, which the flags and the score below rely on.
    const int blue = a.join(PLAYER_REMOTE, "Blu");
    a.player(blue).respawn();
    for (int capture = 1; capture <= 2; capture++) {
        a.list[(size_t)blue]->position = a.list[(size_t)red_base]->position;
        testing::internal::CaptureStdout();
        a.game.step_world(a.list);
        ASSERT_TRUE(a.player(blue).has_flag) << capture;
        a.list[(size_t)blue]->position = a.list[(size_t)blue_base]->position;
        a.game.step_world(a.list);
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(a.player(blue).has_flag);
        EXPECT_EQ(a.game.blue_score, capture);
        // Both the score and the return happen in the step that captures, so the next round finds
        // the flag at its base.
        EXPECT_FALSE(a.list[(size_t)red_base]->trigger->hidden) << "the captured flag is home again";
    }
    // The limit is noticed within step_world; no full tick runs in this test.
    EXPECT_TRUE(a.game.game_over);
    EXPECT_STREQ(a.game.winner_text, "Blue team wins!");
}

}  // namespace
