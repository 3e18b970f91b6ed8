// The bots in headless local games on OpenArena maps with their generated navigation files and a
// fixed seed: three join in the first tick, each fetches items over routes of several points, a
// hurt bot goes for health first, they hunt only the local player, and nobody leaves the world;
// a ten-minute match with no bot stuck for a minute and no slot leaked.
//
// The long match runs on two maps by default (CI); VARNOK_BOT_MAPS=all (or a comma list) runs it
// on every deathmatch map with a navigation file (scripts/soak.sh does, under ASan).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/player.h"
#include "game/quake3.h"
#include "game/trigger.h"
#include "physics/rigidbody.h"
#include "support/content_maps.h"
#include "support/headless_game.h"
#include "support/scratch.h"

namespace {

const int TICKS_PER_SECOND = 125;
const unsigned SEED = 20261231;

class BotGame : public HeadlessGame {
public:
    Quake3* game = nullptr;
    bool ready = false;
    vec3 world_lo, world_hi;  // the map's box, with room around it

    explicit BotGame(const std::string& map) {
        if (!start({"maps/" + map + ".bsp.nav"})) return;
        srand(SEED);
        load(map);
        game = quake3();
        ready = game && engine.bsp.loaded && engine.graph.size() > 0;
        if (!ready || engine.bsp.num_models == 0) return;
        // The world model's box (turned y-up, so a side may come out reversed), with a margin.
        const vec3 a = engine.bsp.models[0].mins, b = engine.bsp.models[0].maxs;
        world_lo = vec3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)) - vec3(64, 64, 64);
        world_hi = vec3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)) + vec3(64, 64, 64);
    }
    void tick() { engine.step(engine.tick + 1); }
    Entity& at(int i) { return *engine.entity_list[(size_t)i]; }
    Player& player(int i) { return *at(i).player; }
    bool inside(const vec3& p) const {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p.x > world_lo.x && p.y > world_lo.y &&
               p.z > world_lo.z && p.x < world_hi.x && p.y < world_hi.y && p.z < world_hi.z;
    }
    // The local player out of the bots' way (they have no weapons to settle it with), again after
    // every respawn.
    void park_local() {
        const int me = engine.find_type(ENT_LOCAL_PLAYER, 0);
        if (me < 0) return;
        Player& p = player(me);
        p.godmode = true;
        at(me).position = world_hi + vec3(0, 4096, 0);
        if (at(me).rigid) at(me).rigid->set_flag(BODY_NOCLIP, true);
    }
    int used_slots(int from, int to) {
        int n = 0;
        for (int i = from; i < to && (size_t)i < engine.entity_list.size(); i++)
            if (engine.entity_list[(size_t)i] && engine.entity_list[(size_t)i]->ent_type != ENT_FREE) n++;
        return n;
    }
};

bool is_health(int type) { return type >= 5 && type <= 8; }

// Deathmatch maps (no "ctf" in the name) with a generated navigation file.
std::vector<std::string> deathmatch_maps() {
    std::vector<std::string> out;
    for (const std::string& n : nav_maps())
        if (n.find("ctf") == std::string::npos) out.push_back(n);
    return out;
}

TEST(BotsOnMaps, FetchItemsOverRoutesAndHuntOnlyTheLocalPlayer) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "OpenArena content is not in media/";
    const char* only = getenv("VARNOK_BOT_MAP");
    for (const char* map : {"oa_dm1", "oa_ctf2"}) {
        if (only && strcmp(only, map) != 0) continue;
        SCOPED_TRACE(map);
        BotGame g(map);
        ASSERT_TRUE(g.ready);
        g.tick();
        const std::vector<int> bots = g.bots();
        ASSERT_EQ(bots.size(), 3u) << "three bots join in the first tick";
        g.park_local();
        const int me = g.engine.find_type(ENT_LOCAL_PLAYER, 0);

        // A hurt bot looks for health before anything else.
        Player& hurt = g.player(bots[0]);
        hurt.health = 99;
        hurt.bot_state = BOT_IDLE;
        testing::internal::CaptureStdout();
        g.tick();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(hurt.bot_state, BOT_GET_ITEM) << "a health item lies within reach of a spawn point";
        EXPECT_TRUE(is_health(g.at(hurt.bot_target).ent_type) || g.at(hurt.bot_target).ent_type == 9)
            << "chose type " << g.at(hurt.bot_target).ent_type;

        std::map<int, int> pickups, furthest;
        std::vector<char> hidden(g.engine.entity_list.size(), 0);
        for (size_t j = 0; j < hidden.size(); j++)
            if (g.engine.entity_list[j] && g.engine.entity_list[j]->trigger) hidden[j] = g.engine.entity_list[j]->trigger->hidden;
        std::string trouble;  // the first fault seen; the log is captured meanwhile
        testing::internal::CaptureStdout();
        std::map<int, bool> was_near;  // the local player was within reach of the bot a tick ago
        for (int t = 0; t < 60 * TICKS_PER_SECOND && trouble.empty(); t++) {
            g.tick();
            for (int b : bots) {
                Player& p = g.player(b);
                if (p.bot_state == BOT_GET_ITEM) furthest[b] = std::max(furthest[b], p.path.position);
                if (!g.inside(g.at(b).position))
                    trouble = "bot " + std::to_string(b) + " left the world at tick " + std::to_string(t) + ": " +
                              std::to_string(g.at(b).position.x) + " " + std::to_string(g.at(b).position.y) + " " +
                              std::to_string(g.at(b).position.z) + " state " + std::to_string(p.bot_state);
                // Alert or attacking only with the local player near in this tick (a respawn puts
                // it among them) or the one before (the hunt winds down a state a tick).
                const bool near = me >= 0 && (g.at(b).position - g.at(me).position).magnitude() < 500.0f;
                if ((p.bot_state == BOT_ALERT || p.bot_state == BOT_ATTACK) && !near && !was_near[b])
                    trouble = "bot " + std::to_string(b) + " hunts someone it may not at tick " + std::to_string(t);
                was_near[b] = near;
            }
            g.park_local();
            // An item taken this tick: by the bot that stands at it.
            for (size_t j = 0; j < hidden.size() && j < g.engine.entity_list.size(); j++) {
                const Entity* e = g.engine.entity_list[j];
                const bool now = e && e->trigger && e->trigger->hidden;
                if (now && !hidden[j])
                    for (int b : bots)
                        if ((g.at(b).position - e->position).magnitude() <= e->trigger->radius) pickups[b]++;
                hidden[j] = now;
            }
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(trouble, "");
        for (int b : bots) {
            EXPECT_GE(pickups[b], 1) << "bot " << b << " picked nothing up in 60 s";
            EXPECT_GE(furthest[b], 3) << "bot " << b << " walked no route of several points";
            printf("%s bot %d: %d items, furthest point %d of a route\n", map, b, pickups[b], furthest[b]);
        }
        // The local player beside a bot of another team (any bot in a deathmatch): that bot turns
        // on it, none far off.
        ASSERT_GE(me, 0);
        int prey_of = -1;
        for (int b : bots)
            if (prey_of < 0 && (g.player(b).team == TEAM_NONE || g.player(b).team != g.player(me).team)) prey_of = b;
        ASSERT_GE(prey_of, 0);
        g.at(me).position = g.at(prey_of).position + vec3(100, 0, 0);
        g.player(prey_of).reload = 0;
        testing::internal::CaptureStdout();
        g.tick();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(g.player(prey_of).bot_state, BOT_ATTACK);
        for (int b : bots)
            if (b != prey_of && (g.at(b).position - g.at(me).position).magnitude() >= 500.0f) {
                EXPECT_NE(g.player(b).bot_state, BOT_ALERT) << b;
                EXPECT_NE(g.player(b).bot_state, BOT_ATTACK) << b;
            }
    }
}

// Ten minutes of match time on one map, stepped as fast as it goes: every bot moves in every
// minute, and the slots in use at the end are those in use at the start.
void ten_minute_match(const std::string& map) {
    SCOPED_TRACE(map);
    BotGame g(map);
    ASSERT_TRUE(g.ready) << map << " did not load with its navigation graph";
    g.tick();
    const std::vector<int> bots = g.bots();
    ASSERT_EQ(bots.size(), 3u);
    g.park_local();
    const int players = g.used_slots(0, g.engine.max_player);
    const int dynamic = g.used_slots(g.engine.max_player, g.engine.max_dynamic);
    std::vector<int> stuck_minutes(bots.size(), 0), items(bots.size(), 0);
    std::string stuck_notes;  // what a stuck bot was about, for the figure line
    std::vector<char> hidden(g.engine.entity_list.size(), 0);
    bool left_world = false;
    auto begin = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    for (int minute = 0; minute < 10; minute++) {
        std::vector<vec3> start;
        std::vector<float> moved(bots.size(), 0.0f);
        for (int b : bots) start.push_back(g.at(b).position);
        for (int t = 0; t < 60 * TICKS_PER_SECOND; t++) {
            g.tick();
            g.park_local();
            for (size_t k = 0; k < bots.size(); k++) {
                const vec3& p = g.at(bots[k]).position;
                moved[k] = std::max(moved[k], (p - start[k]).magnitude());
                if (!left_world && !g.inside(p)) {
                    const Player& pl = g.player(bots[k]);
                    char note[200];
                    snprintf(note, sizeof(note), " [left the world: minute %d tick %d bot %d state %d path %d/%d at %.0f %.0f %.0f]",
                             minute, t, bots[k], pl.bot_state, pl.path.position, pl.path.count, p.x, p.y, p.z);
                    stuck_notes += note;
                    left_world = true;
                }
            }
            // An item taken this tick counts for the bot that stands at it.
            for (size_t j = 0; j < hidden.size() && j < g.engine.entity_list.size(); j++) {
                const Entity* e = g.engine.entity_list[j];
                const bool now = e && e->trigger && e->trigger->hidden;
                if (now && !hidden[j])
                    for (size_t k = 0; k < bots.size(); k++)
                        if ((g.at(bots[k]).position - e->position).magnitude() <= e->trigger->radius) items[k]++;
                hidden[j] = now;
            }
        }
        for (size_t k = 0; k < bots.size(); k++)
            if (moved[k] < 64.0f) {
                stuck_minutes[k]++;
                const Player& p = g.player(bots[k]);
                const Entity* target = p.bot_target >= 0 && (size_t)p.bot_target < g.engine.entity_list.size()
                                           ? g.engine.entity_list[(size_t)p.bot_target]
                                           : nullptr;
                char note[200];
                snprintf(note, sizeof(note), " [minute %d bot %d state %d target type %d path %d/%d at %.0f %.0f %.0f]",
                         minute, bots[k], p.bot_state, target ? target->ent_type : -1, p.path.position, p.path.count,
                         g.at(bots[k]).position.x, g.at(bots[k]).position.y, g.at(bots[k]).position.z);
                stuck_notes += note;
            }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // The bots stop; what they fired and dropped runs out before the slots are counted. A bot paused
    // in deep water still drowns once and drops what it held (20 s of life), so after 40 s the count
    // may wait a while longer for those; a leaked slot never comes back.
    g.game->bots_paused = true;
    for (int t = 0; t < 40 * TICKS_PER_SECOND; t++) g.tick();
    for (int t = 0; t < 60 * TICKS_PER_SECOND && g.used_slots(g.engine.max_player, g.engine.max_dynamic) != dynamic; t++)
        g.tick();
    const std::string log = testing::internal::GetCapturedStdout();
    for (size_t k = 0; k < bots.size(); k++)
        EXPECT_EQ(stuck_minutes[k], 0) << "bot " << bots[k] << " stayed within 64 units for a whole minute";
    EXPECT_FALSE(left_world);
    EXPECT_EQ(g.used_slots(0, g.engine.max_player), players) << "player slots";
    std::string held;  // what the dynamic slots still hold
    for (int i = g.engine.max_player; i < g.engine.max_dynamic && (size_t)i < g.engine.entity_list.size(); i++) {
        const Entity* e = g.engine.entity_list[(size_t)i];
        if (e && e->ent_type != ENT_FREE)
            held += " slot " + std::to_string(i) + " type " + std::to_string(e->ent_type) + " at " +
                    std::to_string((int)e->position.x) + " " + std::to_string((int)e->position.y) + " " +
                    std::to_string((int)e->position.z) + " ticks " +
                    std::to_string(i < Quake3::effect_slots ? g.game->effect_ticks[i] : -1) + " net " +
                    std::to_string(e->net_type) + (e->rigid ? " body" : "") + (e->model ? " model" : "") +
                    (e->light ? " light" : "") + (e->projectile ? " missile" : "") + (e->trigger ? " trigger" : "");
    }
    EXPECT_EQ(g.used_slots(g.engine.max_player, g.engine.max_dynamic), dynamic) << "dynamic slots:" << held;
    EXPECT_EQ(log.find("Unable to find free dynamic entity"), std::string::npos);
    int wedged = 0;  // respawns of bots that nothing else freed
    for (size_t at = log.find("was wedged"); at != std::string::npos; at = log.find("was wedged", at + 1)) wedged++;
    int fell = 0;  // respawns of bots fallen out of the world
    for (size_t at = log.find("fell out of the world"); at != std::string::npos; at = log.find("fell out of", at + 1)) fell++;
    printf("bots %-16s 10 min in %6.1f s (%6.0f ticks/s), stuck minutes %d %d %d, items %d %d %d, wedged %d, fell %d%s\n",
           map.c_str(), seconds, 10 * 60 * TICKS_PER_SECOND / seconds, stuck_minutes[0], stuck_minutes[1],
           stuck_minutes[2], items[0], items[1], items[2], wedged, fell, stuck_notes.c_str());
    fflush(stdout);
}

class TenMinuteMatch : public testing::TestWithParam<const char*> {};

TEST_P(TenMinuteMatch, NoStuckBotAndNoLeakedSlot) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "OpenArena content is not in media/";
    ten_minute_match(GetParam());
}

INSTANTIATE_TEST_SUITE_P(BotsOnMaps, TenMinuteMatch, testing::Values("oa_dm1", "oa_dm4"));

// Every deathmatch map, or those named, when asked for (scripts/soak.sh).
TEST(BotsOnMaps, TenMinuteMatchesOnChosenMaps) {
    const char* chosen = getenv("VARNOK_BOT_MAPS");
    if (!chosen || !*chosen) GTEST_SKIP() << "VARNOK_BOT_MAPS names no maps";
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "OpenArena content is not in media/";
    const std::vector<std::string> maps = std::string(chosen) == "all" ? deathmatch_maps() : split(chosen);
    ASSERT_FALSE(maps.empty());
    for (const std::string& map : maps) ten_minute_match(map);
}

}  // namespace
