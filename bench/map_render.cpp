// Whole frames and whole map loads of the client, drawn by Mesa's llvmpipe on an Xvfb of this
// process's own, each beside what it cannot beat:
// - load/MAP: the "map" command until the first frame is drawn; load_floor/MAP reads and inflates
//   the same archive members on one core with zlib alone (the directories parsed beforehand);
// - frame/MAP/WxH/bloom_on|off[/unbatched]: frames per second from the first spawn point, with the
//   draw calls and triangles of a frame, the distinct (texture, lightmap) pairs of the render lists
//   and the draw calls of everything but the map;
// - floor/MAP/WxH: the same visible map triangles in one draw call with the one-texture program at
//   the same size, presented as a frame is: what llvmpipe can do with this frame's work;
// - frame/MAP/640x480/pass/PASS: one pass around the scene target on its own on the first map
//   (ambient occlusion, sky rays, the wave, the three post effects), beside the bloom-only frame.
// scripts/bench.sh runs it and prints the ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "render/light.h"
#include "render/model.h"
#include "physics/rigidbody.h"
#include "raw_zip.h"
#include "support/gl_context.h"

namespace fs = std::filesystem;

namespace {

const int window_width = 1280, window_height = 720;

// A working directory whose media/ links every entry of the source tree's media/, so the side
// files a map load writes stay out of the tree.
std::string scratch_media() {
    std::string dir = fs::temp_directory_path().string() + "/varnok-bench-" + std::to_string(getpid());
    fs::create_directories(dir + "/media");
    for (const auto& entry : fs::directory_iterator(std::string(VARNOK_SOURCE_DIR) + "/media"))
        fs::create_symlink(fs::canonical(entry.path()), dir + "/media/" + entry.path().filename().string());
    return dir;
}

// ---- the archive members a load read, inflated with zlib alone

// By name; of two members with one name the first is kept.
std::map<std::string, raw_member_t> raw_directory_by_name(FILE* fp) {
    std::map<std::string, raw_member_t> out;
    for (raw_member_t& m : raw_directory(fp)) out.emplace(m.name, m);
    return out;
}

struct ReadMember {
    FILE* fp;
    raw_member_t m;
};

int64_t inflate_member(const ReadMember& r) {
    std::vector<unsigned char> out;
    if (!read_raw_member(r.fp, r.m, out)) return 0;
    benchmark::DoNotOptimize(out.data());
    return r.m.uncompressed;
}

// ---- the client

struct Client {
    GLTestWindow window;
    Engine* engine = nullptr;
    std::string dir;
    std::string map;  // the map loaded now
    bool ok = false;
    std::vector<std::pair<int, std::string>> read;  // the members the last load read
    std::vector<FILE*> open_archives;

    Client() {
        if (!start_private_display()) return;
        dir = scratch_media();
        fs::current_path(dir);
        if (!window.open(window_width, window_height)) return;
        engine = new Engine();  // lives until the process ends, as the shell's does
        char cmdline[] = "map_render";
        engine->init(window.display, &window.window, cmdline);
        engine->resize(640, 480);
        ok = true;
    }
    ~Client() {
        for (FILE* fp : open_archives) fclose(fp);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The map command and the first frame after it, the archive reads logged.
    bool load(const std::string& name) {
        read.clear();
        engine->archives.read_log = &read;
        std::string line = "map maps/" + name + ".bsp";
        std::vector<char> text(line.begin(), line.end());
        text.push_back('\0');
        engine->console(text.data());
        engine->render(16.0);
        engine->archives.read_log = nullptr;
        map = engine->bsp.loaded ? name : "";
        return engine->bsp.loaded;
    }
    bool use(const std::string& name) { return ok && (map == name || load(name)); }

    // What the last load read, as members of opened archives.
    std::vector<ReadMember> read_members() {
        for (FILE* fp : open_archives) fclose(fp);
        open_archives.clear();
        std::vector<ReadMember> out;
        std::map<int, std::pair<FILE*, std::map<std::string, raw_member_t>>> dirs;
        for (const auto& r : read) {
            auto it = dirs.find(r.first);
            if (it == dirs.end()) {
                const char* path = engine->archives.path((unsigned)r.first);
                FILE* fp = path ? fopen(path, "rb") : nullptr;
                if (fp) open_archives.push_back(fp);
                it = dirs.emplace(r.first, std::make_pair(fp, fp ? raw_directory_by_name(fp) : decltype(it->second.second){}))
                         .first;
            }
            auto m = it->second.second.find(r.second);
            if (it->second.first && m != it->second.second.end()) out.push_back({it->second.first, m->second});
        }
        return out;
    }
};

Client& client() {
    static Client c;
    return c;
}

void set_batching(Engine& e, bool on) {
    const setting_t* row = e.settings.find("r_batch");
    if (row) row->store(on ? 1 : 0);
}

void BM_Load(benchmark::State& state, std::string name) {
    Client& c = client();
    if (!c.ok) return state.SkipWithError("no display");
    int64_t bytes = 0;
    for (auto _ : state) {
        if (!c.load(name)) return state.SkipWithError("the map did not load (content missing)");
        bytes = 0;
        for (const ReadMember& r : c.read_members()) bytes += r.m.uncompressed;
    }
    state.counters["members"] = (double)c.read.size();
    state.counters["bytes"] = (double)bytes;
}

void BM_LoadFloor(benchmark::State& state, std::string name) {
    Client& c = client();
    if (!c.use(name)) return state.SkipWithError("the map did not load");
    std::vector<ReadMember> members = c.read_members();
    int64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const ReadMember& r : members) bytes += inflate_member(r);
    }
    state.counters["members"] = (double)members.size();
    state.counters["bytes"] = (double)bytes;
}

// The draw calls of a frame without the map: the entities, the passes, the overlays.
int calls_without_map(Engine& e) {
    e.r_map = false;
    e.render(16.0);
    e.render(16.0);
    const int calls = e.frame_drawcalls;
    e.r_map = true;
    return calls;
}

// Distinct (texture record, lightmap) pairs of the render lists, and with stages counted apart
// (each stage is a draw of its own).
int list_pairs(Bsp& bsp, bool stages) {
    std::set<std::pair<std::pair<int, int>, int>> pairs;
    for (const auto* list : {&bsp.opaque_list, &bsp.blend_list})
        for (const faceinfo_t& e : *list) {
            if (e.sky) continue;
            const bspface_t& f = bsp.faces[e.face];
            pairs.insert({{f.texture, bsp.face_lightmap(f)}, stages ? e.stage : 0});
        }
    return (int)pairs.size();
}

void BM_Frame(benchmark::State& state, std::string name, int w, int h, bool bloom, bool batched) {
    Client& c = client();
    if (!c.use(name)) return state.SkipWithError("the map did not load (content or display missing)");
    Engine& e = *c.engine;
    e.resize(w, h);
    e.r_bloom = bloom;
    set_batching(e, batched);
    const int others = calls_without_map(e);
    for (int i = 0; i < 3; i++) e.render(16.0);  // render lists and first uploads
    for (auto _ : state) e.render(16.0);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawcalls"] = e.frame_drawcalls;
    state.counters["triangles"] = e.frame_triangles;
    state.counters["pairs"] = list_pairs(e.bsp, false);
    state.counters["pair_stages"] = list_pairs(e.bsp, true);
    state.counters["other_calls"] = others;
    state.counters["blended"] = (double)e.bsp.blend_list.size();
    set_batching(e, true);
    e.resize(640, 480);
}

// One shadow pass on its own (bloom off), with a lamp hung above the spawn point: oa_dm1's own
// lights were compiled into its lightmaps. "shadowmaps": the cube shadow maps and the lit pass
// that reads them; "stencil": the stencil volumes, rebuilt as the step does.
void BM_ShadowPass(benchmark::State& state, std::string name, int w, int h, std::string pass) {
    Client& c = client();
    if (!c.use(name)) return state.SkipWithError("the map did not load (content or display missing)");
    Engine& e = *c.engine;
    e.resize(w, h);
    e.r_bloom = false;
    Entity* lamp = new Entity();
    lamp->position = e.camera.pos + vec3(0, 64, 0);
    lamp->ent_type = 92;
    lamp->light = new Light(lamp, 0, 1.0f);
    e.entity_list.push_back(lamp);
    e.spatial_testing();
    if (pass == "shadowmaps") {
        char on[] = "r_shadowmaps";
        e.console(on);
    } else {
        e.r_stencil = true;
    }
    for (int i = 0; i < 3; i++) {
        if (e.r_stencil) e.build_shadow_volumes();
        e.render(16.0);
    }
    for (auto _ : state) {
        if (e.r_stencil) e.build_shadow_volumes();
        e.render(16.0);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawcalls"] = e.frame_drawcalls;
    state.counters["triangles"] = e.frame_triangles;
    state.counters["faces"] = e.shadow_faces_drawn;
    if (pass == "shadowmaps") {
        char off[] = "r_shadowmaps";
        e.console(off);
    }
    e.r_stencil = false;
    e.forget_light(lamp->light);
    lamp->light->destroy(e.renderer.graphics);
    e.entity_list.pop_back();
    delete lamp;
    e.r_bloom = true;
    e.resize(640, 480);
}

// One pass around the scene target on its own (bloom off, the others off): the frame's time with
// its draw calls and triangles, to set beside the bloom-only frame.
void BM_Pass(benchmark::State& state, std::string name, int w, int h, std::string pass) {
    Client& c = client();
    if (!c.use(name)) return state.SkipWithError("the map did not load (content or display missing)");
    Engine& e = *c.engine;
    e.resize(w, h);
    e.r_bloom = false;
    bool* const switches[] = {&e.r_ssao, &e.r_skyray, &e.postprocess, &e.blur, &e.emboss};
    const char* const names[] = {"ssao", "skyray", "postprocess", "blur", "emboss"};
    for (int k = 0; k < 5; k++) *switches[k] = pass == names[k];
    const int local = e.find_type(ENT_LOCAL_PLAYER, 0);
    RigidBody* body = local >= 0 ? e.entity_list[local]->rigid : nullptr;
    const bool wave = pass == "wave";
    if (wave && !body) return state.SkipWithError("no local player to put under water");
    auto frame = [&] {
        if (wave) {
            body->set_flag(BODY_IN_WATER, true);
            body->water_depth = 100.0f;
        }
        e.render(16.0);
    };
    for (int i = 0; i < 3; i++) frame();
    for (auto _ : state) frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawcalls"] = e.frame_drawcalls;
    state.counters["triangles"] = e.frame_triangles;
    for (bool* s : switches) *s = false;
    if (body) body->set_flag(BODY_IN_WATER, false);
    e.r_bloom = true;
    e.resize(640, 480);
}

// The visible faces' triangles, as one vertex list with one index each.
std::vector<vertex_t> visible_triangles(Bsp& bsp) {
    std::vector<vertex_t> out;
    std::set<int> seen;
    for (const auto* list : {&bsp.opaque_list, &bsp.blend_list})
        for (const faceinfo_t& e : *list) {
            if (e.sky || !seen.insert(e.face).second) continue;
            const bspface_t& f = bsp.faces[e.face];
            if (f.type == FACE_POLYGON || f.type == FACE_MESH) {
                for (int m = 0; m < f.num_mesh_indices; m++)
                    out.push_back(bsp.render_vertices[f.vertex + bsp.mesh_indices[f.mesh_index + m]]);
            } else if (f.type == FACE_PATCH) {
                const int pieces = Bsp::patch_piece_count(f.patch_size[0], f.patch_size[1]);
                for (int p = 1; p <= pieces; p++) {
                    bspvertex_t control[9];
                    Bsp::get_control_points(control, bsp.vertices + f.vertex, p, f.patch_size[0]);
                    vertex_t* v = nullptr;
                    int* idx = nullptr;
                    int nv = 0, ni = 0;
                    Bsp::tessellate(bsp.tessellation_level, control, &v, nv, &idx, ni);
                    const int strip = 2 * bsp.tessellation_level + 2;
                    for (int r = 0; r + strip <= ni; r += strip)
                        for (int k = 0; k + 2 < strip; k++) {
                            const int a = idx[r + k], b = idx[r + k + 1], cc = idx[r + k + 2];
                            out.push_back(v[k % 2 ? b : a]);
                            out.push_back(v[k % 2 ? a : b]);
                            out.push_back(v[cc]);
                        }
                    delete[] v;
                    delete[] idx;
                }
            }
        }
    return out;
}

void BM_Floor(benchmark::State& state, std::string name, int w, int h) {
    Client& c = client();
    if (!c.use(name)) return state.SkipWithError("the map did not load (content or display missing)");
    Engine& e = *c.engine;
    e.resize(w, h);
    for (int i = 0; i < 3; i++) e.render(16.0);
    Graphics& gfx = e.renderer.graphics;
    std::vector<vertex_t> tris = visible_triangles(e.bsp);
    std::vector<int> indices(tris.size());
    for (size_t i = 0; i < indices.size(); i++) indices[i] = (int)i;
    const int vbo = gfx.CreateVertexBuffer(tris.data(), (int)tris.size());
    const int ibo = gfx.CreateIndexBuffer(indices.data(), (int)indices.size());
    int texture = 0;
    for (unsigned k = 0; k < e.bsp.num_textures && !texture; k++) texture = e.bsp.texture_info[k].stage_tex[0];
    matrix4 view;
    e.camera.set(view);
    matrix4 mvp = view * e.projection;
    for (auto _ : state) {
        gfx.bindFramebuffer((int)e.renderer.fb_main, 1);
        gfx.resize(e.renderer.target_width, e.renderer.target_height);
        gfx.clear();
        e.renderer.global.Select();
        e.renderer.global.Params(mvp, 0);
        gfx.SelectTexture(0, texture);
        gfx.SelectVertexBuffer(vbo);
        gfx.SelectIndexBuffer(ibo);
        gfx.DrawArrayTri(0, 0, (unsigned)indices.size(), (int)tris.size());
        gfx.bindFramebuffer(0, 1);
        gfx.clear();
        gfx.resize(e.width, e.height);
        e.render_texture((int)e.renderer.scene_color());
        e.present();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = (double)(indices.size() / 3);
    gfx.DeleteVertexBuffer(vbo);
    gfx.DeleteIndexBuffer(ibo);
    e.resize(640, 480);
}

// The particle pass on its own beside the bloom-only frame: a trail in front of the camera keeps
// the emitter giving birth, and the cloud has grown to its steady size before the frames are timed.
void BM_FrameParticles(benchmark::State& state, std::string name, int w, int h) {
    Client& c = client();
    if (!c.use(name)) return state.SkipWithError("the map did not load (content or display missing)");
    Engine& e = *c.engine;
    e.resize(w, h);
    e.r_bloom = true;
    const int slot = e.get_entity();
    if (slot < 0) return state.SkipWithError("no dynamic slot");
    Entity& source = *e.entity_list[(size_t)slot];
    source.model = new Model(&source);
    source.position = e.camera.pos - e.camera.forward * 200.0f;
    source.flags |= ENT_TRAIL | ENT_VISIBLE;
    source.trail_count = (int)e.particle_update.capacity;
    e.trail.visible = true;
    for (int i = 0; i < 800; i++) e.render(16.0);  // births balance deaths
    for (auto _ : state) e.render(16.0);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawcalls"] = e.frame_drawcalls;
    state.counters["triangles"] = e.frame_triangles;
    state.counters["particles"] = (double)e.trail.emitter.count;
    e.clean_entity(slot);  // its model goes with it
    source.flags = 0;
    e.resize(640, 480);
}

}  // namespace

// oa_dm1; a large map; a map of many blended stages. BENCH_MAPS (blank-separated) replaces them.
int main(int argc, char** argv) {
    std::vector<std::string> maps = {"oa_dm1", "ctf_compromise", "hydronex2"};
    if (const char* list = getenv("BENCH_MAPS")) {
        maps.clear();
        std::string all(list);
        for (size_t a = 0, b; a < all.size(); a = b + 1) {
            b = all.find(' ', a);
            if (b == std::string::npos) b = all.size();
            if (b > a) maps.push_back(all.substr(a, b - a));
        }
    }
    const std::pair<int, int> sizes[] = {{640, 480}, {1280, 720}};
    for (const std::string& m : maps) {
        benchmark::RegisterBenchmark(("load/" + m).c_str(), BM_Load, m)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
        benchmark::RegisterBenchmark(("load_floor/" + m).c_str(), BM_LoadFloor, m)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
        for (const auto& s : sizes) {
            const std::string at = m + "/" + std::to_string(s.first) + "x" + std::to_string(s.second);
            for (bool bloom : {false, true})
                benchmark::RegisterBenchmark(("frame/" + at + (bloom ? "/bloom_on" : "/bloom_off")).c_str(), BM_Frame,
                                             m, s.first, s.second, bloom, true)
                    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
            if (m == maps[0])
                benchmark::RegisterBenchmark(("frame/" + at + "/bloom_off/unbatched").c_str(), BM_Frame, m, s.first,
                                             s.second, false, false)
                    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
            benchmark::RegisterBenchmark(("floor/" + at).c_str(), BM_Floor, m, s.first, s.second)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
            if (m == maps[0] && s.first == 640) {
                for (const char* pass : {"shadowmaps", "stencil"})
                    benchmark::RegisterBenchmark(("frame/" + at + "/pass_" + pass).c_str(), BM_ShadowPass, m, s.first,
                                                 s.second, std::string(pass))
                        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
                benchmark::RegisterBenchmark(("frame/" + at + "/particles").c_str(), BM_FrameParticles, m, s.first,
                                             s.second)
                    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
            }
        }
        // The passes around the scene target, each on its own, on the first map at 640x480.
        if (m == maps[0])
            for (const char* pass : {"ssao", "skyray", "wave", "postprocess", "blur", "emboss"})
                benchmark::RegisterBenchmark(("frame/" + m + "/640x480/pass/" + pass).c_str(), BM_Pass, m, 640, 480,
                                             std::string(pass))
                    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
