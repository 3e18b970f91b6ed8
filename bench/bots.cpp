// The bots' cost. BM_GameTick: one whole engine step of a headless local game on oa_dm1 with its
// three bots and 13 scripted players (the local player and 12 network-client slots walking by a
// fixed key script), reported as a share of the 8 ms step. BM_PathSearch: one route search
// between random points of the largest generated navigation graph (by file size).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/player.h"
#include "game/quake3.h"
#include "physics/rigidbody.h"
#include "support/headless_game.h"
#include "support/scratch.h"

namespace {

const double STEP_SECONDS = 0.008;

// A headless local game on a map, with its navigation file.
struct Game : HeadlessGame {
    bool ready = false;

    explicit Game(const std::string& map) {
        quiet = false;
        if (!ScratchMedia::content_available()) return;
        if (!start({"maps/" + map + ".bsp.nav"})) return;
        srand(1);
        run("map maps/" + map + ".bsp");
        ready = engine.bsp.loaded && engine.graph.size() > 0;
    }
};

// The largest generated navigation file's map name.
std::string largest_graph_map() {
    std::string best;
    uintmax_t best_size = 0;
    const std::string dir = ScratchMedia::source_media() + "/maps";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= 8 || name.compare(name.size() - 8, 8, ".bsp.nav") != 0) continue;
        const uintmax_t size = entry.file_size(ec);
        if (!ec && size > best_size) {
            best_size = size;
            best = name.substr(0, name.size() - 8);
        }
    }
    return best;
}

void BM_GameTick(benchmark::State& state) {
    static Game game_on_map("oa_dm1");  // lives to the end, as the shell's engine does
    Game* game = &game_on_map;
    if (!game->ready) return state.SkipWithError("oa_dm1 did not load with its navigation file");
    Engine& engine = game->engine;
    static std::vector<int> scripted;
    if (scripted.empty()) {
        engine.step(++engine.tick);  // the bots join
        scripted.push_back(engine.find_type(ENT_LOCAL_PLAYER, 0));
        for (int k = 0; k < 12; k++) {
            char name[16];
            snprintf(name, sizeof(name), "Walker %d", k);
            int index = -1;
            engine.game->add_player(engine.entity_list, PLAYER_CLIENT, index, name);
            if (index >= 0) scripted.push_back(index);
        }
    }
    int bots = 0;
    for (int i = 0; i < engine.max_player; i++)
        if (engine.entity_list[(size_t)i]->player && engine.entity_list[(size_t)i]->player->type == PLAYER_BOT) bots++;
    double seconds = 0;
    long ticks = 0;
    for (auto _ : state) {
        // The script: forward, with a turn to one side or the other every two seconds.
        const int phase = (int)((engine.tick / 250) % 4);
        input_t keys = {};
        keys.moveup = 1;
        keys.moveleft = phase == 1;
        keys.moveright = phase == 3;
        engine.input = keys;
        for (size_t k = 1; k < scripted.size(); k++) {
            Entity* e = engine.entity_list[(size_t)scripted[k]];
            if (e && e->rigid && e->player && e->player->health > 0) e->rigid->move(keys, 1.0f);
        }
        const auto begin = std::chrono::steady_clock::now();
        engine.step(++engine.tick);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ticks++;
    }
    state.counters["bots"] = bots;
    state.counters["scripted"] = (double)scripted.size();
    state.counters["share_of_step_%"] = ticks ? 100.0 * seconds / (double)ticks / STEP_SECONDS : 0.0;
}
BENCHMARK(BM_GameTick)->Unit(benchmark::kMicrosecond)->MinTime(5.0);

void BM_PathSearch(benchmark::State& state) {
    static std::string map = largest_graph_map();
    static Game game_on_map(map.empty() ? "none" : map);
    Game* game = &game_on_map;
    if (!game->ready) return state.SkipWithError("no navigation file loaded");
    Engine& engine = game->engine;
    const int nodes = engine.graph.size();
    std::vector<int> path((size_t)nodes + 1);
    srand(2);
    long found = 0, queries = 0, length = 0;
    for (auto _ : state) {
        const int start = rand() % nodes, goal = rand() % nodes;
        int* buffer = path.data();
        int count = 0;
        engine.find_path(buffer, count, start, goal);
        benchmark::DoNotOptimize(count);
        queries++;
        if (count > 0) {
            found++;
            length += count;
        }
    }
    state.SetLabel(map);
    state.counters["nodes"] = nodes;
    state.counters["found_%"] = queries ? 100.0 * (double)found / (double)queries : 0.0;
    state.counters["mean_length"] = found ? (double)length / (double)found : 0.0;
}
BENCHMARK(BM_PathSearch)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
