// The player model's costs: skinning one frame of the shipped model (what a load pays per frame
// of every animation), and the whole load of the shipped model as start-up makes it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <vector>

#include "render/graphics.h"
#include "render/md5model.h"

namespace {

const char* const mesh_path = "media/md5/zcc.md5mesh";
const char* animation_paths[2] = {"media/md5/chaingun_stand_fire.md5anim", "media/md5/chaingun_idle.md5anim"};

// The shipped files are read from the source tree's media/.
bool in_source_tree() { return chdir(VARNOK_SOURCE_DIR) == 0; }

void BM_md5_skin_frame(benchmark::State& state) {
    if (!in_source_tree()) return state.SkipWithError("no source tree");
    MD5 md5;
    if (!md5.load_md5(mesh_path) || md5.load_md5_animation(animation_paths[0]) != 0)
        return state.SkipWithError("the shipped model did not load");
    const md5_anim_t& anim = md5.anims[0];
    std::vector<md5_joint_t> skeleton((size_t)anim.num_joints);
    std::vector<vertex_t> vertices(md5_max_vertices);
    std::vector<int> indices(md5_max_indices);
    int frame = 0;
    for (auto _ : state) {
        md5_build_frame(anim, frame, skeleton.data());
        int ni = 0, nv = 0;
        md5.PrepareMesh(0, skeleton.data(), ni, indices.data(), vertices.data(), nv);
        benchmark::DoNotOptimize(vertices.data());
        frame = (frame + 1) % anim.num_frames;
    }
    state.counters["vertices"] = (double)md5.model.meshes[0].verts.size();
}
BENCHMARK(BM_md5_skin_frame);

// With the server build's renderer: the reading, checking and skinning, no upload.
void BM_md5_load_shipped_model(benchmark::State& state) {
    if (!in_source_tree()) return state.SkipWithError("no source tree");
    Graphics gfx;
    for (auto _ : state) {
        MD5Model model;
        if (!model.load(mesh_path, animation_paths, 2, gfx, 0)) return state.SkipWithError("load failed");
        model.destroy_buffers(gfx);
    }
}
BENCHMARK(BM_md5_load_shipped_model)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
