// Console dispatch: a line through the chain to its row, or past every row to the game, and a
// bound key press.
#include <benchmark/benchmark.h>

#include <cstring>

#include "support/console_fixture.h"

namespace {

class SilentGame : public RecordingGame {
public:
    long lines = 0;
    void console(int, char*, Menu&, std::vector<Entity*>&) override { lines++; }
};

struct Bench {
    ConsoleEngine e;
    SilentGame* game = new SilentGame();
    Bench() {
        delete e.engine->game;
        e.engine->game = e.game = game;
        e.running_map();
    }
};

void run_line(benchmark::State& state, const char* line) {
    Bench b;
    char text[256];
    for (auto _ : state) {
        strcpy(text, line);
        b.e->console(text);
        benchmark::ClobberMemory();
    }
    console_clear_view();
}

void BM_FirstRow(benchmark::State& state) { run_line(state, "console"); }
void BM_SettingWithReply(benchmark::State& state) { run_line(state, "r_exposure 1.5"); }
void BM_LateRow(benchmark::State& state) { run_line(state, "r_polygonmode 0"); }
void BM_Stepper(benchmark::State& state) { run_line(state, "toggle s_volume up"); }
// A game command passes every engine row first: the game's own actions take this path.
void BM_ToTheGame(benchmark::State& state) { run_line(state, "hurt 3 25"); }

void BM_BoundKeyPress(benchmark::State& state) {
    Bench b;
    b.e->bindings.insert("F9", "showdebug");
    for (auto _ : state) {
        b.e->keypress("F9", true);
        b.e->keypress("F9", false);
    }
}

void BM_ActionKeyPress(benchmark::State& state) {
    Bench b;
    b.e->bindings.insert("up", "moveup");
    for (auto _ : state) {
        b.e->keypress("up", true);
        b.e->keypress("up", false);
    }
}

}  // namespace

BENCHMARK(BM_FirstRow);
BENCHMARK(BM_SettingWithReply);
BENCHMARK(BM_LateRow);
BENCHMARK(BM_Stepper);
BENCHMARK(BM_ToTheGame);
BENCHMARK(BM_BoundKeyPress);
BENCHMARK(BM_ActionKeyPress);
BENCHMARK_MAIN();
