// The engine's body step on a real map: Engine::dynamics for one tick of oa_dm1 with the 16 player
// slots walking (each turned its own way, so they meet walls, steps and each other) and the 84
// dynamic slots holding small bodies thrown about the spawn points, on top of the map's own
// entities. The tick is 8 ms; the step should take well under 5 % of it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "files/files.h"
#include "game/player.h"
#include "physics/rigidbody.h"
#include "support/recording_game.h"
#include "support/scratch.h"

namespace {

void set_box(RigidBody& b, const vec3& half, float center_y) {
    for (int k = 0; k < 8; k++)
        b.model.aabb[k] = vec3((k & 4) ? half.x : -half.x, ((k & 2) ? half.y : -half.y) + center_y,
                         (k & 1) ? half.z : -half.z);
    b.model.center = vec3(0, center_y, 0);
    b.recalc();
}

struct MapBodies {
    ScratchMedia scratch;
    Engine engine;
    RecordingGame game;
    std::vector<vec3> spawns;
    bool ready = false;

    MapBodies() {
        if (!ScratchMedia::content_available() || !scratch.link_content()) return;
        game.init(&engine);
        engine.game = &game;
        engine.archives.load_list("media/pk3list.txt");
        char command[] = "map maps/oa_dm1.bsp";
        engine.console(command);
        if (!engine.bsp.loaded || (int)engine.entity_list.size() < engine.max_dynamic) return;
        for (Entity* e : engine.entity_list)
            if (e->ent_type == 60 || e->ent_type == ENT_SPAWN_DEATHMATCH) spawns.push_back(e->position);
        if (spawns.empty()) return;
        for (int i = 0; i < engine.max_dynamic; i++) {
            Entity& e = *engine.entity_list[i];
            e.rigid = new RigidBody(&e);
            e.model = &e.rigid->model;
            if (i < engine.max_player) {
                e.ent_type = i == 0 ? ENT_LOCAL_PLAYER : ENT_BOT;
                set_box(*e.rigid, vec3(15, 28, 15), 4);
                e.rigid->set_flag(BODY_PLAYER, true);
                e.player = new Player;
                e.player->entity = &e;
            } else {
                e.ent_type = 1;  // something dynamic: a gib, a dropped weapon
                set_box(*e.rigid, vec3(4, 4, 4), 0);
            }
        }
        place_all();
        ready = true;
    }
    ~MapBodies() {
        engine.unload();
        engine.game = nullptr;
    }
    // Players at the spawn points (several to a point, side by side), the small bodies thrown up
    // from above them.
    void place_all() {
        for (int i = 0; i < engine.max_dynamic; i++) {
            Entity& e = *engine.entity_list[i];
            RigidBody& b = *e.rigid;
            const vec3& spawn = spawns[i % spawns.size()];
            float a = (float)i * 2.39996f;  // golden angle: every body its own way
            if (i < engine.max_player) {
                e.position = spawn + vec3((float)(i / spawns.size()) * 40.0f, 50, 0);
                b.velocity = vec3();
                vec3 view(sinf(a), 0, cosf(a)), up(0, 1, 0), right = vec3::crossproduct(up, view);
                b.model.orientation = matrix3(right.x, right.y, right.z, up.x, up.y, up.z, view.x, view.y, view.z);
            } else {
                e.position = spawn + vec3(cosf(a) * 20, 80 + (float)(i % 7) * 10, sinf(a) * 20);
                b.velocity = vec3(cosf(a) * 3, 2 + (float)(i % 5), sinf(a) * 3);
            }
            b.prev_position = e.position;
            b.prev_orientation = b.model.orientation;
            b.set_flag(BODY_ASLEEP, false);
        }
    }
};

MapBodies* world = nullptr;

void BM_DynamicsTick(benchmark::State& state) {
    if (!world) world = new MapBodies();
    if (!world->ready) return state.SkipWithError("oa_dm1 did not load (is the OpenArena content in media/?)");
    Engine& engine = world->engine;
    input_t walk = {};
    walk.moveup = 1;
    long tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every four seconds the bodies start over, so the step never settles into sleep.
        if (++tick % 500 == 0) world->place_all();
        for (int i = 0; i < engine.max_player; i++) engine.entity_list[i]->rigid->move(walk, 1.0f);
        state.ResumeTiming();
        engine.dynamics();
    }
    int bodies = 0;
    for (Entity* e : engine.entity_list)
        if (e->rigid && !(e->flags & ENT_LOGIC)) bodies++;
    state.counters["bodies"] = bodies;
}
BENCHMARK(BM_DynamicsTick)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
