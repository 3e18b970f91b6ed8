// Map speed on the OpenArena maps: loading a map against merely inflating its bytes from the
// archive, and traces, leaf lookups and point tests on oa_dm1 from random points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/archives.h"
#include "map/bsp_q3.h"
#include "files/junzip.h"

namespace {

// Compares the cost of inflating each listed map's bytes with the cost of a full load, then times
// single queries against one map. The program's entry point walks the archive list and registers
// an inflate and a load benchmark for each map member it finds, so those two sets depend on the
// content present. The trace, leaf and contact benchmarks are registered statically and share one
// lazily loaded oa_dm1, which they only query.
std::string media() { return std::string(VARNOK_SOURCE_DIR) + "/media"; }

struct MapFile {
    std::string archive;
    std::string member;
};

std::vector<MapFile> maps() {
    std::vector<MapFile> out;
    std::ifstream list(media() + "/pk3list.txt");
    std::string line;
    while (std::getline(list, line)) {
        // The name starts after 32 digest characters, two separators and the 6 of "media/": 32 + 2
        // + 6 = 40. A line no longer than that names no archive.
        if (line.size() <= 40) continue;
        std::string archive = media() + "/" + line.substr(40);
        // Zero-filled, so the walk below finds a terminator after the last name.
        std::vector<char> names(8 << 20, '\0');
        if (list_zipfile(archive.c_str(), names.data(), int(names.size())) != 0) continue;
        const char* p = names.data();
        while (*p) {
            const char* end = strchr(p, '\n');
            std::string name(p, end ? size_t(end - p) : strlen(p));
            // A last name without a newline moves p onto the terminator, which ends the loop.
            p = end ? end + 1 : p + name.size();
            // The length test keeps size() - 4 from wrapping around on short names.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bsp") == 0) out.push_back({archive, name});
        }
    }
    return out;
}

void inflate(benchmark::State& state, MapFile m) {
    for (auto _ : state) {
        unsigned char* data = nullptr;
        int size = 0;
        get_zipfile(m.archive.c_str(), m.member.c_str(), &data, &size);
        benchmark::DoNotOptimize(data);
        // The caller owns the buffer, so each pass frees its own.
        delete[] data;
    }
}

// Bsp::load from a one-archive list, then unload.
void load(benchmark::State& state, MapFile m) {
    // Builds a line in the list file's layout, with 32 zeros in place of the digest.
    std::string line = std::string(32, '0') + "  " + m.archive;
    Archives list;
    list.add(&line[0]);
    Graphics gfx;
    Bsp bsp;
    for (auto _ : state) {
        if (!bsp.load(m.member.c_str(), list)) {
            state.SkipWithError("map refused");
            break;
        }
        // Unloading is inside the timed loop, so the reported time covers both halves of the
        // cycle.
        bsp.unload(gfx);
    }
}

// oa_dm1, loaded once, with random points inside its world box.
struct Dm1 {
    Bsp bsp;
    vec3 lo, hi;
    bool ok = false;
    Dm1() {
        std::string line = std::string(32, '0') + "  " + media() + "/pak1-maps.pk3";
        Archives list;
        list.add(&line[0]);
        ok = bsp.load("maps/oa_dm1.bsp", list);
        if (!ok) return;
        const bspmodel_t& w = bsp.models[0];
        // Sorted on each axis because uniform_real_distribution requires its lower bound not to
        // exceed its upper one.
        lo = vec3(std::min(w.mins.x, w.maxs.x), std::min(w.mins.y, w.maxs.y), std::min(w.mins.z, w.maxs.z));
        hi = vec3(std::max(w.mins.x, w.maxs.x), std::max(w.mins.y, w.maxs.y), std::max(w.mins.z, w.maxs.z));
    }
    // Needs ok to be true, since lo and hi are set only after a successful load. The same seed
    // repeats the same points, so callers pass different seeds for independent sets.
    std::vector<vec3> points(size_t n, unsigned seed) const {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> x(lo.x, hi.x), y(lo.y, hi.y), z(lo.z, hi.z);
        std::vector<vec3> out(n);
        for (vec3& p : out) p = vec3(x(rng), y(rng), z(rng));
        return out;
    }
};

// Loaded on the first call, which each benchmark makes before its timed loop.
Dm1& dm1() {
    static Dm1 map;
    return map;
}

// Segments between random points of the map's box (the argument 0), or from a random point to
// one at most that far away.
void trace(benchmark::State& state) {
    Dm1& m = dm1();
    if (!m.ok) {
        state.SkipWithError("oa_dm1 not found");
        return;
    }
    const float reach = float(state.range(0));
    std::vector<vec3> a = m.points(4096, 1), b = m.points(4096, 2);
    if (reach > 0) {
        for (size_t i = 0; i < b.size(); i++) {
            vec3 d = b[i] - a[i];
            float len = d.magnitude();
            // Shortens along the same direction: with reach 256 and a length of 1024, d is scaled
            // by 0.25. Shorter segments stay as they are, and len is above zero here.
            if (len > reach) b[i] = a[i] + d * (reach / len);
        }
    }
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        // Summing the hits also keeps the trace's result in use.
        hits += m.bsp.trace(a[i], b[i]).hit;
        i = (i + 1) % a.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = double(hits) / double(std::max<int64_t>(1, state.iterations()));
}

void find_leaf(benchmark::State& state) {
    Dm1& m = dm1();
    if (!m.ok) {
        state.SkipWithError("oa_dm1 not found");
        return;
    }
    std::vector<vec3> p = m.points(4096, 3);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.bsp.find_leaf(p[i]));
        i = (i + 1) % p.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void point_contact(benchmark::State& state) {
    Dm1& m = dm1();
    if (!m.ok) {
        state.SkipWithError("oa_dm1 not found");
        return;
    }
    std::vector<vec3> p = m.points(4096, 4);
    size_t i = 0;
    for (auto _ : state) {
        const vec3& q = p[i];
        benchmark::DoNotOptimize(m.bsp.point_contact(q, q + vec3(0, 1, 0)));
        i = (i + 1) % p.size();
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(trace)->Arg(0)->Arg(256);
BENCHMARK(find_leaf);
BENCHMARK(point_contact);

int main(int argc, char** argv) {
    for (const MapFile& m : maps()) {
        // Gives names such as load/pak1-maps.pk3/maps/oa_dm1.bsp, so equal member names in two
        // archives stay distinct.
        std::string name = m.archive.substr(m.archive.rfind('/') + 1) + "/" + m.member;
        benchmark::RegisterBenchmark(("inflate/" + name).c_str(), inflate, m)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("load/" + name).c_str(), load, m)->Unit(benchmark::kMillisecond);
    }
    // Reads the benchmark flags, such as a name filter, so it must come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
