// The generated navigation side files on the OpenArena maps: the file's form, its points in the
// world's frame once the map loads, and on every file, paths from the first spawn point to every
// item it reaches and back, each step one a player can take by the map's own collision.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <queue>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "map/bsp_q3.h"
#include "support/content_maps.h"
#include "support/scratch.h"

namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool is_spawn(const char* c) {
    return !strcmp(c, "info_player_deathmatch") || !strcmp(c, "info_player_start") || !strncmp(c, "team_CTF_", 9);
}
bool is_item(const char* c) {
    return !strncmp(c, "item_", 5) || !strncmp(c, "weapon_", 7) || !strncmp(c, "ammo_", 5) || !strncmp(c, "holdable_", 9);
}

class NavMap {
public:
    ScratchMedia scratch;
    Engine engine;
    std::string log;

    bool load(const std::string& map) {
        // The map's own side file only: the load writes the map's entity file beside it.
        if (!scratch.link("maps/" + map + ".bsp.nav") || !scratch.link_content()) return false;
        engine.archives.load_list("media/pk3list.txt");
        std::string command = "map maps/" + map + ".bsp";
        testing::internal::CaptureStdout();
        engine.console(&command[0]);
        log = testing::internal::GetCapturedStdout();
        return engine.bsp.loaded;
    }
    ~NavMap() { engine.unload(); }

    int first_nav() const {
        for (size_t i = (size_t)engine.max_dynamic; i < engine.entity_list.size(); i++) {
            const Entity* e = engine.entity_list[i];
            if (e && e->keys && !strcmp(e->keys->classname, "navpoint")) return (int)i;
        }
        return -1;
    }
    // The node nearest a position, within reach; -1 when none.
    int node_near(const vec3& p, float reach) const {
        int best = -1;
        float best_d = reach;
        for (int n = 0; n < engine.graph.size(); n++) {
            const ref_t& r = engine.nav_positions[n];
            const float dx = (float)r.x - p.x, dy = (float)r.y - p.y, dz = (float)r.z - p.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (d < best_d) {
                best = n;
                best_d = d;
            }
        }
        return best;
    }
};

TEST(NavContent, TheSideFileHoldsNavpointsInTheMapsFrameAndLoadsIntoTheWorlds) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "needs the OpenArena content (scripts/setup-content.sh)";
    const std::string text = read_text(ScratchMedia::source_media() + "/maps/oa_dm1.bsp.nav");
    ASSERT_FALSE(text.empty()) << "media/maps/oa_dm1.bsp.nav (made by the content set-up)";
    // Classname first, so the entity reader takes the origin as written; then the name and edges.
    EXPECT_EQ(text.rfind("{\n\"classname\" \"navpoint\"\n\"targetname\" \"nav0\"\n\"target\" \"nav", 0), 0u)
        << text.substr(0, 120);
    size_t blocks = 0;
    for (size_t at = text.find("\"navpoint\""); at != std::string::npos; at = text.find("\"navpoint\"", at + 1)) blocks++;

    NavMap m;
    ASSERT_TRUE(m.load("oa_dm1")) << m.log;
    EXPECT_EQ((size_t)m.engine.graph.size(), blocks);
    EXPECT_NE(m.log.find("Loaded " + std::to_string(blocks) + " navigation points"), std::string::npos);
    // The first point stands for the first spawn point: once loaded it lies beside that entity
    // in the world's y-up frame, as the file gives it and the entity reader keeps it.
    const int nav = m.first_nav();
    ASSERT_GE(nav, 0);
    const Entity* spawn = nullptr;
    for (size_t i = (size_t)m.engine.max_dynamic; i < m.engine.entity_list.size() && !spawn; i++) {
        const Entity* e = m.engine.entity_list[i];
        if (e && e->keys && is_spawn(e->keys->classname)) spawn = e;
    }
    ASSERT_NE(spawn, nullptr);
    const vec3 d = m.engine.entity_list[(size_t)nav]->position - spawn->position;
    EXPECT_LT(std::fabs(d.x) + std::fabs(d.z), 2.0f);
    EXPECT_LT(std::fabs(d.y), 48.0f) << "the point stands on the floor under the spawn point";
    // Every node's edges name nodes of the graph.
    for (int n = 0; n < m.engine.graph.size(); n++)
        for (int k = 0; k < m.engine.nav_nodes[n].count; k++) {
            EXPECT_GE(m.engine.nav_nodes[n].edges[k].neighbour, 0);
            EXPECT_LT(m.engine.nav_nodes[n].edges[k].neighbour, m.engine.graph.size());
        }
}

// A step from u to v a player can take: clear at chest height, straight or by a corner, or one a
// jump pad, teleporter or plat at u makes.
bool step_taken(const Bsp& bsp, const std::vector<std::pair<vec3, vec3>>& movers, const vec3& u, const vec3& v) {
    auto clear = [&](const vec3& a, const vec3& b) { return !bsp.trace(a, b, CONTENTS_BODY_SOLID).hit; };
    // Straight (along stairs or a ramp), or by either corner (off a ledge, up onto one).
    if (clear(u, v)) return true;
    for (const vec3& corner : {vec3(v.x, u.y, v.z), vec3(u.x, v.y, u.z)})
        if (clear(u, corner) && clear(corner, v)) return true;
    // A plat carries a player up from as far below it as it travels.
    for (const auto& box : movers)
        if (u.x > box.first.x - 128 && u.x < box.second.x + 128 && u.z > box.first.z - 128 && u.z < box.second.z + 128 &&
            u.y > box.first.y - 420 && u.y < box.second.y + 160)
            return true;
    return false;
}

TEST(NavContent, PathsFromTheFirstSpawnPointReachItemsAndComeBackByRealSteps) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "needs the OpenArena content (scripts/setup-content.sh)";
    std::vector<std::string> maps = nav_maps();
    ASSERT_GE(maps.size(), 20u) << "the content set-up writes a side file for every map with spawn points";
#if defined(__SANITIZE_ADDRESS__)
    // The sanitized build walks a sample; the normal build every map.
    maps.resize(4);
#endif
    int paths = 0, all_bad = 0, all_steps = 0;
    for (const std::string& name : maps) {
        SCOPED_TRACE(name);
        NavMap m;
        ASSERT_TRUE(m.load(name));
        Engine& e = m.engine;
        ASSERT_GT(e.graph.size(), 0);
        // Moving brush models out of the way, as a player finds them open or passing.
        std::vector<std::pair<vec3, vec3>> movers;
        for (size_t i = (size_t)e.max_dynamic; i < e.entity_list.size(); i++) {
            const Entity* ent = e.entity_list[i];
            if (!ent || !ent->keys || ent->brush_model < 1 || (unsigned)ent->brush_model >= e.bsp.num_models) continue;
            const char* c = ent->keys->classname;
            const bspmodel_t& bm = e.bsp.models[ent->brush_model];
            const vec3 lo(std::min(bm.mins.x, bm.maxs.x), std::min(bm.mins.y, bm.maxs.y), std::min(bm.mins.z, bm.maxs.z));
            const vec3 hi(std::max(bm.mins.x, bm.maxs.x), std::max(bm.mins.y, bm.maxs.y), std::max(bm.mins.z, bm.maxs.z));
            if (!strcmp(c, "trigger_push") || !strcmp(c, "trigger_teleport") || !strcmp(c, "func_plat"))
                movers.push_back(std::make_pair(lo, hi));
            if (strcmp(c, "func_plat") && strcmp(c, "func_static") && strcmp(c, "func_bobbing"))
                e.bsp.model_offset[ent->brush_model] = vec3(0.0f, 1.0e6f, 0.0f);
        }
        int start = -1;
        std::vector<int> items;
        for (size_t i = (size_t)e.max_dynamic; i < e.entity_list.size(); i++) {
            const Entity* ent = e.entity_list[i];
            if (!ent || !ent->keys) continue;
            if (start < 0 && is_spawn(ent->keys->classname)) start = m.node_near(ent->position, 64.0f);
            if (is_item(ent->keys->classname)) {
                const int n = m.node_near(ent->position, 64.0f);
                if (n >= 0) items.push_back(n);
            }
        }
        if (start < 0) continue;  // its spawn points stand nowhere a box fits
        // What the start reaches, breadth first; then a path to each of those items and back.
        std::vector<char> seen((size_t)e.graph.size(), 0);
        std::queue<int> q;
        q.push(start);
        seen[(size_t)start] = 1;
        while (!q.empty()) {
            const int b = q.front();
            q.pop();
            for (int k = 0; k < e.nav_nodes[b].count; k++) {
                const int v = e.nav_nodes[b].edges[k].neighbour;
                if (!seen[(size_t)v]) {
                    seen[(size_t)v] = 1;
                    q.push(v);
                }
            }
        }
        std::vector<int> buffer((size_t)e.graph.size() + 1);
        int bad_steps = 0, steps = 0;
        for (int item : items) {
            if (!seen[(size_t)item]) continue;
            for (int leg = 0; leg < 2; leg++) {
                int* path = buffer.data();
                int count = 0;
                const int from = leg == 0 ? start : item, to = leg == 0 ? item : start;
                e.find_path(path, count, from, to);
                if (leg == 1 && count < 0) continue;  // a one-way drop or pad may not lead back
                ASSERT_GT(count, 0) << "no path to a reached item node " << item;
                ASSERT_EQ(path[0], from);
                ASSERT_EQ(path[count - 1], to);
                paths++;
                for (int k = 0; k + 1 < count; k++) {
                    const ref_t& a = e.nav_positions[path[k]];
                    const ref_t& b = e.nav_positions[path[k + 1]];
                    bool edge = false;
                    for (int j = 0; j < e.nav_nodes[path[k]].count; j++) edge = edge || e.nav_nodes[path[k]].edges[j].neighbour == path[k + 1];
                    ASSERT_TRUE(edge) << "step " << k << " is not an edge of the graph";
                    steps++;
                    if (!step_taken(e.bsp, movers, vec3((float)a.x, (float)a.y, (float)a.z), vec3((float)b.x, (float)b.y, (float)b.z)))
                        bad_steps++;
                }
            }
        }
        // The generator walks each edge in 8-unit steps along the ground; this check takes one
        // straight or cornered line, which a ledge lip, a low ceiling over stairs or a position
        // truncated to whole units can touch. A few steps in a hundred on one map may do so; a
        // graph in the wrong frame or with edges through walls fails nearly all of them.
        EXPECT_LE(bad_steps * 100, steps * 3 + 10) << bad_steps << " of " << steps << " steps are blocked";
        all_bad += bad_steps;
        all_steps += steps;
    }
    EXPECT_LE(all_bad * 100, all_steps) << all_bad << " of " << all_steps << " steps are blocked";
    EXPECT_GT(paths, 100);
}

}  // namespace
