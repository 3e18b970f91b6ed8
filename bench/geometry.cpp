// Speed of the per-tick geometry: the hitscan's ray-box test, the visibility cull of entity boxes,
// the body-body GJK test and one integration step of a rigid body.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/entity.h"
#include "physics/geometry.h"
#include "physics/rigidbody.h"

namespace {

void box_corners(vec3* out, const vec3& lo, const vec3& hi) {
    for (int k = 0; k < 8; k++)
        out[k] = vec3((k & 4) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 1) ? hi.z : lo.z);
}

// A ring of 100 player-sized boxes, as many as the entity pool holds.
std::vector<vec3> ring_boxes() {
    std::vector<vec3> boxes;
    for (int i = 0; i < 100; i++) {
        vec3 c((float)(i % 10) * 90 - 450, (float)(i / 10) * 20, (float)(i / 10) * 70 - 350);
        boxes.push_back(c - vec3(15, 28, 15));
        boxes.push_back(c + vec3(15, 28, 15));
    }
    return boxes;
}

void BM_RayBoxSlab(benchmark::State& state) {
    std::vector<vec3> boxes = ring_boxes();
    vec3 origin(0, 30, 0), dir(0.6f, 0.05f, -0.8f);
    for (auto _ : state) {
        int hits = 0;
        for (size_t i = 0; i < boxes.size(); i += 2) {
            float t;
            hits += ray_box_slab(origin, dir, boxes[i], boxes[i + 1], t);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_RayBoxSlab);

void BM_AabbVisible(benchmark::State& state) {
    std::vector<vec3> boxes = ring_boxes();
    const float n = 4, f = 8000;
    matrix4 m(1, 0, 0, 0, 0, 1.33f, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0);
    for (auto _ : state) {
        int visible = 0;
        for (size_t i = 0; i < boxes.size(); i += 2) visible += aabb_visible(boxes[i], boxes[i + 1], m);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_AabbVisible);

// The engine's body test: eight corners each, ten iterations; overlapping, apart and far.
void BM_Gjk(benchmark::State& state) {
    vec3 a[8], b[8];
    box_corners(a, vec3(0, 0, 0), vec3(30, 56, 30));
    const float shift[3] = {20.0f, 31.0f, 300.0f};
    vec3 lo(shift[state.range(0)], 3, 4);
    box_corners(b, lo, lo + vec3(30, 56, 30));
    for (auto _ : state) benchmark::DoNotOptimize(gjk(a, b, 10, 8, 8));
}
BENCHMARK(BM_Gjk)->Arg(0)->Arg(1)->Arg(2);

void BM_Integrate(benchmark::State& state) {
    Entity e;
    e.rigid = new RigidBody(&e);
    e.model = &e.rigid->model;
    e.rigid->body_flags = BODY_DAMP_ANGULAR;  // no gravity: the body stays at sane values
    e.rigid->angular_velocity = vec3(0.1f, 0.3f, 0.2f);
    e.rigid->velocity = vec3(1, 0, 1);
    cfg_t saved;
    e.rigid->save_config(saved);
    for (auto _ : state) {
        e.rigid->integrate(0.008f);
        e.rigid->load_config(saved);
    }
}
BENCHMARK(BM_Integrate);

}  // namespace

BENCHMARK_MAIN();
