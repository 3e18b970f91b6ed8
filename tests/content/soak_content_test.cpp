// Map reloads with the game running: each map is loaded through the console, run for a number of
// ticks with the arena game, and unloaded, over and over. Memory held after the first round must
// stay flat (a reload that leaks shows as growth), no round may run out of dynamic entities, and
// under ASan the program's exit checks that nothing at all was leaked.
//
// By default (CI) ten maps run one round each and three of them twenty rounds; scripts/soak.sh
// sets VARNOK_SOAK_MAPS=all (every map once, then the three twenty times) or a comma list (those
// maps, each VARNOK_SOAK_ROUNDS times), VARNOK_SOAK_TICKS, and reads the figures this prints.
#include <gtest/gtest.h>
#include <malloc.h>
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "files/junzip.h"
#include "game/basegame.h"
#include "game/player.h"
#include "support/content_archives.h"
#include "support/content_maps.h"
#include "support/headless_game.h"
#include "support/scratch.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_ASAN 1
#endif
#ifdef SOAK_ASAN
// The sanitizer runtime's count of the bytes the program holds (not every compiler ships its header).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace {

// Bytes the program holds on the heap now.
size_t heap_in_use() {
#ifdef SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

int setting(const char* name, int fallback) {
    const char* value = getenv(name);
    if (!value || !*value) return fallback;
    int n = atoi(value);
    return n > 0 ? n : fallback;
}

// Every "maps/NAME.bsp" of the archives pk3list.txt names, once each, in list order.
std::vector<std::string> all_maps() {
    std::vector<std::string> out;
    std::set<std::string> seen;
    std::ifstream list(ScratchMedia::source_media() + "/pk3list.txt");
    std::string line;
    std::vector<std::string> members;
    while (std::getline(list, line)) {
        if (line.size() <= 40) continue;
        std::string archive = ScratchMedia::source_media() + "/" + line.substr(40);
        if (!archive_members(archive, (8 << 20) - 1, members)) continue;
        for (const std::string& m : members) {
            if (m.size() < 10 || strncasecmp(m.c_str(), "maps/", 5) != 0) continue;
            if (strcasecmp(m.c_str() + m.size() - 4, ".bsp") != 0 || m.find('/', 5) != std::string::npos) continue;
            std::string name = m.substr(5, m.size() - 9);
            if (seen.insert(name).second) out.push_back(name);
        }
    }
    return out;
}

// The figures of one map's rounds.
struct Round {
    bool loaded = false;
    bool player = false;
    bool out_of_entities = false;
    double load_ms = 0;
    double ticks_per_second = 0;
    size_t heap_after = 0;
};

class Soak : public HeadlessGame {
public:
    int tick = 0;

    bool start() { return HeadlessGame::start() && engine.game != nullptr; }

    Round round(const std::string& map, int ticks) {
        Round r;
        std::string command = "map maps/" + map + ".bsp";
        testing::internal::CaptureStdout();
        auto begin = std::chrono::steady_clock::now();
        engine.console(&command[0]);
        auto loaded = std::chrono::steady_clock::now();
        r.loaded = engine.bsp.loaded;
        for (Entity* e : engine.entity_list)
            if (e && e->player && e->player->type == PLAYER_LOCAL) r.player = true;
        for (int t = 0; t < ticks && engine.bsp.loaded; t++) engine.step(tick++);
        auto ran = std::chrono::steady_clock::now();
        engine.unload();
        std::string log = testing::internal::GetCapturedStdout();
        r.out_of_entities = log.find("Unable to find free dynamic entity") != std::string::npos;
        r.load_ms = std::chrono::duration<double, std::milli>(loaded - begin).count();
        double seconds = std::chrono::duration<double>(ran - loaded).count();
        r.ticks_per_second = seconds > 0 ? ticks / seconds : 0;
        r.heap_after = heap_in_use();
        return r;
    }
};

// Runs rounds of each map, printing one figure line per map; failures name the map and round.
void soak(const std::vector<std::string>& maps, int rounds, int ticks) {
    Soak s;
    ASSERT_TRUE(s.start());
    for (const std::string& map : maps) {
        std::vector<Round> done;
        for (int k = 0; k < rounds; k++) {
            Round r = s.round(map, ticks);
            ASSERT_TRUE(r.loaded) << map << " round " << k;
            EXPECT_TRUE(r.player) << map << " round " << k << ": the local player joins";
            EXPECT_FALSE(r.out_of_entities) << map << " round " << k << ": \"Unable to find free dynamic entity\"";
            done.push_back(r);
        }
        double load = 0, speed = 0;
        for (const Round& r : done) {
            load += r.load_ms;
            speed += r.ticks_per_second;
        }
        long growth = done.size() > 1 ? (long)done.back().heap_after - (long)done[0].heap_after : 0;
        printf("soak %-16s rounds %2d  ticks %5d  load %7.1f ms  %8.0f ticks/s  heap %7.1f MB  growth %+9ld bytes\n",
               map.c_str(), rounds, ticks, load / rounds, speed / rounds, done.back().heap_after / 1048576.0,
               growth);
        fflush(stdout);
        // After the first round everything a map allocates is handed back at unload: what may
        // grow is bounded by a few kilobytes of lasting caches (console rows, sound names).
        if (done.size() > 2) {
            long settled = (long)done.back().heap_after - (long)done[1].heap_after;
            EXPECT_LT(settled, 64 * 1024) << map << ": heap grew by " << settled << " bytes from round 2 to "
                                          << rounds;
        }
    }
}

const char* const ci_maps[] = {"oa_dm1",    "oa_dm2", "oa_dm4",   "oa_dm7",     "oa_spirit3",
                               "oa_ctf2",   "oa_bases5", "oa_ctf4ish", "oa_shouse", "aggressor"};

// The maps named by VARNOK_SOAK_MAPS (each VARNOK_SOAK_ROUNDS times), or every map once (CI: ten
// of them). The rounds in a row on three maps are tests of their own, so that they run side by
// side instead of as one long test.
bool chosen_list(std::vector<std::string>& maps) {
    const char* chosen = getenv("VARNOK_SOAK_MAPS");
    if (!chosen || !*chosen || std::string(chosen) == "all") return false;
    maps = split(chosen);
    return true;
}

TEST(Soak, MapsReloadWithTheGameRunning) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "needs the OpenArena content (scripts/setup-content.sh)";
    const int ticks = setting("VARNOK_SOAK_TICKS", 2000);
    std::vector<std::string> maps;
    if (chosen_list(maps)) {
        ASSERT_FALSE(maps.empty());
        soak(maps, setting("VARNOK_SOAK_ROUNDS", 20), ticks);
        return;
    }
    std::vector<std::string> once(std::begin(ci_maps), std::end(ci_maps));
    const char* chosen = getenv("VARNOK_SOAK_MAPS");
    if (chosen && *chosen) once = all_maps();
    ASSERT_GE(once.size(), 10u);
    soak(once, 1, ticks);
}

// One map many times in a row, each of the three in a test of its own.
class SoakInARow : public ::testing::TestWithParam<const char*> {};

TEST_P(SoakInARow, ReloadsManyTimesInARow) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "needs the OpenArena content (scripts/setup-content.sh)";
    std::vector<std::string> maps;
    if (chosen_list(maps)) GTEST_SKIP() << "the maps named by VARNOK_SOAK_MAPS ran in the other soak test";
    soak({GetParam()}, setting("VARNOK_SOAK_ROUNDS", 20), setting("VARNOK_SOAK_TICKS", 2000));
}

INSTANTIATE_TEST_SUITE_P(ThreeMaps, SoakInARow, ::testing::Values("oa_dm1", "oa_ctf2", "oa_bases5"));

}  // namespace
