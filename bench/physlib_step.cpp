// The physics library's system step for 50, 200 and 1,000 sphere bodies scattered in a box: the
// pair search is all-pairs, so the step grows as n^2.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "physlib/system.h"

static void BM_PhysicsSystemStep(benchmark::State& state) {
    int n = (int)state.range(0);
    std::mt19937 gen(128);
    // Spread so that the density (and so the number of touching pairs) stays about the same.
    float half = 2.0f * std::cbrt((float)n);
    std::uniform_real_distribution<float> place(-half, half);
    std::vector<std::unique_ptr<RigidbodyVolume>> bodies;
    PhysicsSystem sys;
    for (int i = 0; i < n; i++) {
        bodies.emplace_back(new RigidbodyVolume(RIGIDBODY_SPHERE));
        bodies.back()->position = vec3(place(gen), place(gen), place(gen));
        bodies.back()->SynchCollisionVolumes();
        sys.AddRigidbody(bodies.back().get());
    }
    for (auto _ : state) {
        sys.Update(1.0f / 60);
        benchmark::DoNotOptimize(sys.results.data());
    }
    state.counters["pairs"] = (double)sys.results.size();
}
BENCHMARK(BM_PhysicsSystemStep)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
