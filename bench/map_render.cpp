// Whole frames of the client on oa_dm1 from its first spawn point at 640x480, drawn by Mesa's
// llvmpipe on an Xvfb of this process's own, with bloom on and off. Reports frames per second and
// the draw calls and triangles of a frame (the graphics wrapper's statistics).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "support/gl_context.h"

namespace fs = std::filesystem;

namespace {

// A working directory whose media/ links every entry of the source tree's media/, so the side
// files a map load writes stay out of the tree.
std::string scratch_media() {
    std::string dir = fs::temp_directory_path().string() + "/varnok-bench-" + std::to_string(getpid());
    fs::create_directories(dir + "/media");
    for (const auto& entry : fs::directory_iterator(std::string(VARNOK_SOURCE_DIR) + "/media"))
        fs::create_symlink(fs::canonical(entry.path()), dir + "/media/" + entry.path().filename().string());
    return dir;
}

struct Client {
    GLTestWindow window;
    Engine* engine = nullptr;
    std::string dir;
    bool ok = false;

    Client() {
        if (!start_private_display()) return;
        dir = scratch_media();
        fs::current_path(dir);
        if (!window.open(640, 480)) return;
        engine = new Engine();  // lives until the process ends, as the shell's does
        char cmdline[] = "map_render";
        engine->init(window.display, &window.window, cmdline);
        engine->resize(640, 480);
        char map[] = "map maps/oa_dm1.bsp";
        engine->console(map);
        ok = engine->bsp.loaded;
    }
    ~Client() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Client& client() {
    static Client c;
    return c;
}

void BM_Frame(benchmark::State& state) {
    Client& c = client();
    if (!c.ok) {
        state.SkipWithError("oa_dm1 did not load (content or display missing)");
        return;
    }
    Engine& e = *c.engine;
    e.r_bloom = state.range(0) != 0;
    for (int i = 0; i < 3; i++) e.render(16.0);  // render lists and first uploads
    for (auto _ : state) e.render(16.0);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawcalls"] = e.frame_drawcalls;
    state.counters["triangles"] = e.frame_triangles;
    state.SetLabel(e.r_bloom ? "r_bloom on" : "r_bloom off");
}
BENCHMARK(BM_Frame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
