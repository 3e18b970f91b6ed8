// Whole matches on real OpenArena maps, headless (the server build's null renderer and programs):
// the local player and three bots join, the warm-up counts down, a scripted opponent deals the
// damage (the console's "hurt" and the kill rule the weapons call), players die and respawn, the
// frag limit ends the match with the right winner and the next one starts with a fresh warm-up;
// a tie at the time limit goes on in sudden death; a flag is captured and the capture limit ends
// a capture-the-flag match; a player drowns in a map's water.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/player.h"
#include "game/quake3.h"
#include "physics/rigidbody.h"
#include "support/headless_game.h"
#include "support/scratch.h"

namespace {

class Match : public HeadlessGame {
public:
    Quake3* game = nullptr;
    bool ready = false;

    explicit Match(const std::string& map) {
        if (!start()) return;
        load(map);
        game = quake3();
        ready = game && engine.bsp.loaded;
    }
    int local() { return engine.find_type(ENT_LOCAL_PLAYER, 0); }
    Player& player(int i) { return *engine.entity_list[(size_t)i]->player; }
    // The scripted opponent's shot: the hit through the console, then the kill rule.
    void shoot(int shooter, int victim, int amount) {
        char line[64];
        snprintf(line, sizeof(line), "hurt %d %d", victim, amount);
        testing::internal::CaptureStdout();
        game->run_console(shooter, line, &engine.menu, engine.entity_list);
        if (player(victim).health < 1) game->score_kill(shooter, victim, "railgun");
        testing::internal::GetCapturedStdout();
    }
    float distance_to_spawn(int i) {
        float best = 1e9f;
        for (size_t j = (size_t)engine.max_dynamic; j < engine.entity_list.size(); j++) {
            const Entity* e = engine.entity_list[j];
            if (!e) continue;
            if (e->ent_type != ENT_SPAWN_DEATHMATCH && e->ent_type != ENT_PLAYER_START &&
                (e->ent_type < ENT_TEAM_BLUE_SPAWN || e->ent_type > ENT_TEAM_RED_PLAYER))
                continue;
            const vec3 d = engine.entity_list[(size_t)i]->position - e->position;
            best = std::min(best, std::sqrt(d.x * d.x + d.z * d.z));
        }
        return best;
    }
};

bool content() { return ScratchMedia::content_available(); }

TEST(MatchOnMaps, ADeathmatchRunsFromWarmUpToItsWinnerAndStartsAgain) {
    if (!content()) GTEST_SKIP() << "OpenArena content is not in media/";
    Match m("oa_dm1");
    ASSERT_TRUE(m.ready);
    EXPECT_EQ(m.game->gametype, GAMETYPE_DEATHMATCH);
    m.run("g_fraglimit 3");
    m.ticks(1);
    const int me = m.local();
    ASSERT_GE(me, 0);
    const std::vector<int> bots = m.bots();
    ASSERT_EQ(bots.size(), 3u) << "a local game fills up with three bots";
    EXPECT_STREQ(m.player(bots[0]).name, "Bot 0");
    // Everyone stands at a spawn point, on the floor after a moment (the bots held there: they
    // would hunt the local player).
    m.game->bots_paused = true;
    m.ticks(125);
    for (int i : {me, bots[0], bots[1], bots[2]}) {
        EXPECT_LT(m.distance_to_spawn(i), 40.0f) << i;
        EXPECT_TRUE(m.engine.entity_list[(size_t)i]->rigid->flag(BODY_ON_GROUND)) << i;
    }
    // The bots stay held for the scripted frags below: armed, they would fight their own match.

    // The warm-up ends at 30 s and the match starts from a clean slate.
    EXPECT_TRUE(m.game->warmup);
    m.ticks(29 * 125 - m.engine.tick);
    EXPECT_TRUE(m.game->warmup);
    m.ticks(125);
    EXPECT_FALSE(m.game->warmup);
    EXPECT_EQ(m.game->clock, 0);
    EXPECT_EQ(m.player(me).health, 100);

    // Damage, death and the respawn the local player asks for.
    const int opponent = bots[0];
    m.shoot(opponent, me, 60);
    EXPECT_EQ(m.player(me).health, 40);
    m.shoot(opponent, me, 300);
    EXPECT_LE(m.player(me).health, 0);
    EXPECT_EQ(m.player(opponent).frags, 1);
    EXPECT_EQ(m.player(me).deaths, 1);
    m.ticks(2);
    EXPECT_EQ(m.player(me).move_state, MOVE_DEAD);
    EXPECT_TRUE(m.player(me).corpse);
    m.ticks(150);
    EXPECT_LE(m.player(me).health, 0) << "the local player waits for the attack key";
    m.engine.input.attack = 1;
    m.ticks(1);
    m.engine.input.attack = 0;
    EXPECT_EQ(m.player(me).health, 100);
    EXPECT_LT(m.distance_to_spawn(me), 1.0f);

    // A bot killed comes back by itself.
    m.shoot(me, bots[1], 500);
    EXPECT_EQ(m.player(me).frags, 1);
    m.ticks(400);
    EXPECT_EQ(m.player(bots[1]).health, 100);

    // The frag limit: the opponent reaches 3 and wins; a fresh warm-up begins.
    for (int k = 0; k < 2; k++) {
        m.shoot(opponent, me, 500);
        m.engine.input.attack = 1;
        m.ticks(200);
        m.engine.input.attack = 0;
    }
    EXPECT_TRUE(m.game->game_over);
    EXPECT_STREQ(m.game->winner_text, "Bot 0 wins");
    EXPECT_TRUE(m.game->warmup);
    EXPECT_EQ(m.engine.input.scores, 1) << "the score board shows";
    m.ticks(31 * 125);
    EXPECT_FALSE(m.game->warmup) << "the next match started";
    EXPECT_FALSE(m.game->game_over);
    EXPECT_EQ(m.player(opponent).frags, 0);
    EXPECT_EQ(m.engine.input.scores, 0);
}

TEST(MatchOnMaps, ATieAtTheTimeLimitGoesOnInSuddenDeath) {
    if (!content()) GTEST_SKIP() << "OpenArena content is not in media/";
    Match m("oa_dm1");
    ASSERT_TRUE(m.ready);
    m.run("g_timelimit 1");
    m.run("g_warmup 0");
    m.ticks(1);
    const std::vector<int> bots = m.bots();
    ASSERT_EQ(bots.size(), 3u);
    const int me = m.local();
    m.shoot(bots[0], bots[1], 500);
    m.ticks(130);
    m.shoot(me, bots[2], 500);  // one each: a tie at the top
    m.ticks(61 * 125);
    EXPECT_FALSE(m.game->game_over);
    EXPECT_TRUE(m.game->sudden_death);
    EXPECT_TRUE(m.game->sudden_death_said);
    m.ticks(300);
    m.shoot(me, bots[1], 500);
    EXPECT_TRUE(m.game->game_over);
    EXPECT_EQ(std::string(m.game->winner_text), std::string(m.player(me).name) + " wins");
}

TEST(MatchOnMaps, ACaptureScoresAndTheCaptureLimitEndsTheMatch) {
    if (!content()) GTEST_SKIP() << "OpenArena content is not in media/";
    Match m("oa_ctf2");
    ASSERT_TRUE(m.ready);
    ASSERT_EQ(m.game->gametype, GAMETYPE_CTF);
    m.run("g_capturelimit 2");
    m.run("g_warmup 0");
    m.ticks(1);
    const int me = m.local();
    ASSERT_GE(me, 0);
    ASSERT_EQ(m.bots().size(), 3u);
    int blue = 0, red = 0;
    for (int i = 0; i < m.engine.max_player; i++) {
        if (!m.engine.entity_list[(size_t)i]->player) continue;
        blue += m.player(i).team == TEAM_BLUE;
        red += m.player(i).team == TEAM_RED;
    }
    EXPECT_EQ(blue, 2);
    EXPECT_EQ(red, 2);
    EXPECT_EQ(m.player(me).team, TEAM_BLUE) << "the first to join is blue";
    const int red_flag = m.engine.find_type(ENT_RED_FLAG, 0), blue_flag = m.engine.find_type(ENT_BLUE_FLAG, 0);
    ASSERT_GE(red_flag, 0);
    ASSERT_GE(blue_flag, 0);
    Entity& runner = *m.engine.entity_list[(size_t)me];
    for (int capture = 1; capture <= 2; capture++) {
        for (int t = 0; t < 3 && !m.player(me).has_flag; t++) {
            runner.position = m.engine.entity_list[(size_t)red_flag]->position;
            m.ticks(1);
        }
        ASSERT_TRUE(m.player(me).has_flag) << capture;
        for (int t = 0; t < 3 && m.player(me).has_flag; t++) {
            runner.position = m.engine.entity_list[(size_t)blue_flag]->position;
            m.ticks(1);
        }
        EXPECT_FALSE(m.player(me).has_flag);
        EXPECT_EQ(m.game->blue_score, capture);
    }
    EXPECT_TRUE(m.game->game_over);
    EXPECT_STREQ(m.game->winner_text, "Blue team wins!");
}

// The maps the shipped menus offer, by the commands of their state files.
std::set<std::string> menu_maps() {
    std::set<std::string> maps;
    for (const char* file : {"fullstate.txt", "newstate.txt"}) {
        std::ifstream in(ScratchMedia::source_media() + "/" + file);
        std::string line;
        while (std::getline(in, line)) {
            const size_t at = line.find("\"map maps/");
            if (at == std::string::npos) continue;
            const size_t from = at + 10, to = line.find(".bsp", from);
            if (to != std::string::npos) maps.insert(line.substr(from, to - from));
        }
    }
    return maps;
}

// Every map a person can pick from the menu starts a match: the local player at a spawn point,
// three bots, the warm-up counting, and the game type the map's name gives.
TEST(MatchOnMaps, EveryMapOfTheMenuStartsAMatch) {
    if (!content()) GTEST_SKIP() << "OpenArena content is not in media/";
    const std::set<std::string> maps = menu_maps();
    ASSERT_GE(maps.size(), 3u);
    for (const std::string& map : maps) {
        SCOPED_TRACE(map);
        Match m(map);
        ASSERT_TRUE(m.ready);
        EXPECT_EQ(m.game->gametype, map.find("ctf") != std::string::npos ? GAMETYPE_CTF : GAMETYPE_DEATHMATCH);
        m.ticks(130);
        const int me = m.local();
        ASSERT_GE(me, 0);
        EXPECT_LT(m.distance_to_spawn(me), 40.0f);
        EXPECT_EQ(m.bots().size(), 3u);
        EXPECT_TRUE(m.game->warmup);
        EXPECT_EQ(m.game->clock, 1);
        EXPECT_GT(m.player(me).health, 0);
    }
}

// The first point of a grid over the map that lies this deep in water.
bool find_water(const Bsp& map, float depth, vec3& out) {
    const bspmodel_t& world = map.models[0];
    vec3 lo(std::min(world.mins.x, world.maxs.x), std::min(world.mins.y, world.maxs.y), std::min(world.mins.z, world.maxs.z));
    vec3 hi(std::max(world.mins.x, world.maxs.x), std::max(world.mins.y, world.maxs.y), std::max(world.mins.z, world.maxs.z));
    for (float x = lo.x; x < hi.x; x += 48)
        for (float z = lo.z; z < hi.z; z += 48)
            for (float y = lo.y; y < hi.y; y += 32) {
                const vec3 p(x, y, z);
                const point_contact_t c = map.point_contact(p, p);
                if (!c.inside && c.flags.water && c.water_depth > depth && c.water_depth < 1000.0f) {
                    out = p;
                    return true;
                }
            }
    return false;
}

TEST(MatchOnMaps, APlayerUnderWaterDrowns) {
    if (!content()) GTEST_SKIP() << "OpenArena content is not in media/";
    Match m("hydronex");
    ASSERT_TRUE(m.ready);
    m.run("g_warmup 0");
    m.ticks(1);
    const int me = m.local();
    ASSERT_GE(me, 0);
    vec3 deep;
    ASSERT_TRUE(find_water(m.engine.bsp, 150.0f, deep)) << "hydronex has deep water";
    Player& p = m.player(me);
    Entity& e = *m.engine.entity_list[(size_t)me];
    std::string log;
    for (int t = 0; t < 125 * 12 && p.health > 0; t++) {
        e.position = deep;  // held under
        e.rigid->prev_position = deep;
        e.rigid->velocity = vec3();
        log += m.ticks(1);
    }
    EXPECT_LE(p.health, 0);
    EXPECT_EQ(p.deaths, 1);
    EXPECT_NE(log.find("swallowed too much water"), std::string::npos);
    m.ticks(2);
    EXPECT_TRUE(p.corpse);
}

}  // namespace
