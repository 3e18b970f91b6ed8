#include "navgen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <queue>
#include <utility>

#include "map/bsp_q3.h"

namespace {

const uint32_t BODY = CONTENTS_BODY_SOLID;

bool solid_at(const Bsp& bsp, const vec3& p) { return bsp.point_contact(p, p).inside; }

bool clear_line(const Bsp& bsp, const vec3& a, const vec3& b) { return !bsp.trace(a, b, BODY).hit; }

// The first solid point going down from p by at most depth, to a unit; false when none.
bool first_solid_below(const Bsp& bsp, const vec3& p, float depth, float& y) {
    const vec3 end(p.x, p.y - depth, p.z);
    if (!bsp.trace(p, end, BODY).hit) return false;
    float lo = 0.0f, hi = depth;  // clear down to lo, solid somewhere by hi
    while (hi - lo > 0.5f) {
        const float mid = 0.5f * (lo + hi);
        if (bsp.trace(p, vec3(p.x, p.y - mid, p.z), BODY).hit)
            hi = mid;
        else
            lo = mid;
    }
    y = p.y - hi;
    return true;
}

// Down from y through the solid there to the first height clear of it (a trace starting there
// does not touch it at once), or to the bottom.
float below_solid(const Bsp& bsp, float x, float y, float z, float bottom) {
    while (y > bottom && (solid_at(bsp, vec3(x, y, z)) || bsp.trace(vec3(x, y, z), vec3(x, y - 2.0f, z), BODY).hit))
        y -= 4.0f;
    return y;
}

struct entity_text_t {
    std::string classname, target, targetname;
    int model = -1;  // "*N"
    float height = 0.0f;
    vec3 origin;  // y-up
    bool has_origin = false;
};

// The classname and origin of every block of a map's entity text.
std::vector<entity_text_t> read_entities(const char* text) {
    std::vector<entity_text_t> out;
    if (!text) return out;
    entity_text_t cur;
    bool inside = false;
    const char* p = text;
    auto quoted = [&](std::string& s) {
        s.clear();
        if (*p != '"') return false;
        p++;
        while (*p && *p != '"' && s.size() < 256) s += *p++;
        if (*p != '"') return false;
        p++;
        return true;
    };
    while (*p) {
        if (*p == '{') {
            inside = true;
            cur = entity_text_t();
            p++;
        } else if (*p == '}') {
            if (inside) out.push_back(cur);
            inside = false;
            p++;
        } else if (*p == '"' && inside) {
            std::string key, value;
            if (!quoted(key)) break;
            while (*p == ' ' || *p == '\t') p++;
            if (!quoted(value)) break;
            if (key == "classname") cur.classname = value;
            if (key == "target") cur.target = value;
            if (key == "height") cur.height = (float)atof(value.c_str());
            if (key == "targetname") cur.targetname = value;
            if (key == "model" && value.size() > 1 && value[0] == '*') cur.model = atoi(value.c_str() + 1);
            if (key == "origin") {
                float a = 0, b = 0, c = 0;
                if (sscanf(value.c_str(), "%f %f %f", &a, &b, &c) == 3) {
                    cur.origin = vec3(a, c, -b);
                    cur.has_origin = true;
                }
            }
        } else {
            p++;
        }
    }
    return out;
}

bool is_spawn(const std::string& c) {
    return c == "info_player_deathmatch" || c == "info_player_start" || c == "team_CTF_redspawn" ||
           c == "team_CTF_bluespawn" || c == "team_CTF_redplayer" || c == "team_CTF_blueplayer";
}

bool is_item(const std::string& c) {
    return c.rfind("item_", 0) == 0 || c.rfind("weapon_", 0) == 0 || c.rfind("ammo_", 0) == 0 ||
           c.rfind("holdable_", 0) == 0 || c == "team_CTF_redflag" || c == "team_CTF_blueflag";
}

float across(const vec3& a, const vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

bool nav_stands(const Bsp& bsp, const vec3& p) {
    const int leaf = bsp.find_leaf(p);
    if (leaf < 0 || (unsigned)leaf >= bsp.num_leafs || bsp.leafs[leaf].cluster < 0) return false;
    const point_contact_t c = bsp.point_contact(p, p);
    if (c.inside || c.flags.lava || c.flags.slime) return false;
    const float w = NAV_HALF_WIDTH;
    for (int k = 0; k < 8; k++) {
        const vec3 corner(p.x + ((k & 1) ? w : -w), p.y + ((k & 2) ? NAV_ABOVE : 2.0f - NAV_BELOW),
                          p.z + ((k & 4) ? w : -w));
        if (solid_at(bsp, corner)) return false;
    }
    // Nothing solid between the corners either: the four upright edges of the box.
    for (int k = 0; k < 4; k++) {
        const float x = p.x + ((k & 1) ? w : -w), z = p.z + ((k & 2) ? w : -w);
        if (!clear_line(bsp, vec3(x, p.y + 2.0f - NAV_BELOW, z), vec3(x, p.y + NAV_ABOVE, z))) return false;
    }
    return true;
}

bool nav_floor_below(const Bsp& bsp, const vec3& p, float depth, vec3& centre) {
    float y = 0;
    if (!first_solid_below(bsp, p, depth, y)) return false;
    centre = vec3(p.x, y + NAV_BELOW + 1.0f, p.z);
    return nav_stands(bsp, centre);
}

bool nav_walkable(const Bsp& bsp, const vec3& a, const vec3& b) {
    const float rise = b.y - a.y;
    if (rise > NAV_CLIMB || rise < -NAV_DROP || across(a, b) > NAV_REACH) return false;
    // Walk it: every 8 units the box is put on the ground there, reached from where it stood by a
    // step or a jump of at most NAV_STEP_UP or a drop; the box must fit all the way (knee, chest
    // and head lines clear), and no lava or slime lies under the way.
    const float heights[3] = {-NAV_BELOW + 20.0f, 0.0f, NAV_ABOVE - 2.0f};
    const float length = across(a, b);
    const int steps = std::max(1, (int)std::ceil(length / 8.0f));
    vec3 at = a;
    for (int s = 1; s <= steps; s++) {
        const float t = (float)s / (float)steps;
        const vec3 column(a.x + (b.x - a.x) * t, at.y + NAV_STEP_UP, a.z + (b.z - a.z) * t);
        float ground = 0;
        if (!first_solid_below(bsp, column, NAV_STEP_UP + NAV_DROP + NAV_BELOW, ground)) return false;
        const vec3 next(column.x, ground + NAV_BELOW + 1.0f, column.z);
        const float up = next.y - at.y;
        if (up > NAV_STEP_UP) return false;  // a wall, or a ledge too high
        for (float h : heights) {
            if (up >= 0.0f) {
                // up first, then across
                if (!clear_line(bsp, vec3(at.x, at.y + h, at.z), vec3(at.x, next.y + h, at.z))) return false;
                if (!clear_line(bsp, vec3(at.x, next.y + h, at.z), vec3(next.x, next.y + h, next.z))) return false;
            } else {
                // across, then down
                if (!clear_line(bsp, vec3(at.x, at.y + h, at.z), vec3(next.x, at.y + h, next.z))) return false;
                if (!clear_line(bsp, vec3(next.x, at.y + h, next.z), vec3(next.x, next.y + h, next.z))) return false;
            }
        }
        const point_contact_t c = bsp.point_contact(vec3(next.x, ground + 4.0f, next.z), vec3(next.x, ground + 4.0f, next.z));
        if (c.flags.lava || c.flags.slime) return false;
        at = next;
    }
    // It arrives on b's floor, not on one above or below it.
    return std::fabs(at.y - b.y) <= 4.0f;
}

std::vector<nav_point_t> nav_generate(Bsp& bsp, const char* entities, nav_report_t& report) {
    report = nav_report_t();
    std::vector<nav_point_t> points;
    if (!bsp.loaded || bsp.num_vertices == 0) return points;

    // Doors, buttons, trains and other moving brush models open or pass for players: out of the
    // way while the floors and edges are found. Plats stay, in their raised place, so their tops
    // are floors, and bobbing parts in their middle place, where a player boards them; static
    // brush models are scenery.
    const std::vector<entity_text_t> ents = read_entities(entities);
    std::vector<vec3> kept(bsp.model_offset, bsp.model_offset + Bsp::max_models);
    std::vector<char> stays((size_t)Bsp::max_models, 0);
    for (const entity_text_t& e : ents)
        if (e.model >= 1 && e.model < Bsp::max_models &&
            (e.classname == "func_plat" || e.classname == "func_static" || e.classname == "func_bobbing"))
            stays[(size_t)e.model] = 1;
    for (int m = 1; m < Bsp::max_models; m++)
        if (!stays[(size_t)m]) bsp.model_offset[m] = vec3(0.0f, 1.0e6f, 0.0f);

    // Spawn points and items first, each on the floor under it.
    for (const entity_text_t& e : ents) {
        const bool spawn = is_spawn(e.classname), item = is_item(e.classname);
        if (!e.has_origin || (!spawn && !item)) continue;
        (spawn ? report.spawns_total : report.items_total)++;
        vec3 centre;
        if (!nav_floor_below(bsp, e.origin + vec3(0.0f, 16.0f, 0.0f), 160.0f, centre)) continue;
        nav_point_t p;
        p.position = centre;
        p.kind = spawn ? NAV_SPAWN : NAV_ITEM;
        p.classname = e.classname;
        points.push_back(p);
        (spawn ? report.spawns : report.items)++;
    }

    // The floors: every column of the grid, from the top of the map down, floor after floor.
    vec3 lo = bsp.vertices[0].position, hi = lo;
    for (unsigned i = 0; i < (unsigned)bsp.num_vertices; i++) {
        const vec3& v = bsp.vertices[i].position;
        lo = vec3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
        hi = vec3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
    }
    // Far geometry (a sky box, a portal's distant room) lies outside where a match is played:
    // the sampling keeps within 1024 units of the spawn points and items.
    if (!points.empty()) {
        vec3 play_lo = points[0].position, play_hi = play_lo;
        for (const nav_point_t& p : points) {
            play_lo = vec3(std::min(play_lo.x, p.position.x), std::min(play_lo.y, p.position.y), std::min(play_lo.z, p.position.z));
            play_hi = vec3(std::max(play_hi.x, p.position.x), std::max(play_hi.y, p.position.y), std::max(play_hi.z, p.position.z));
        }
        lo = vec3(std::max(lo.x, play_lo.x - 1024.0f), std::max(lo.y, play_lo.y - 1024.0f), std::max(lo.z, play_lo.z - 1024.0f));
        hi = vec3(std::min(hi.x, play_hi.x + 1024.0f), std::min(hi.y, play_hi.y + 1024.0f), std::min(hi.z, play_hi.z + 1024.0f));
    }
    // The floors: every column of the grid, from the top of the map down, floor after floor. A
    // wide map is sampled more coarsely, so that the points stay within what a navpoint's target
    // can name (four-digit node numbers), never so coarsely that neighbours lie beyond an edge.
    const size_t specials = points.size();
    auto sample = [&](float grid) {
        points.resize(specials);
        for (float x = lo.x + grid * 0.5f; x < hi.x; x += grid)
            for (float z = lo.z + grid * 0.5f; z < hi.z; z += grid) {
                float y = hi.y + 1.0f;
                float above = 1.0e9f;  // the underside of the floor found before, in this column
                for (int floors = 0; floors < 16 && y > lo.y; floors++) {
                    float solid = 0;
                    if (!first_solid_below(bsp, vec3(x, y, z), y - lo.y + 1.0f, solid)) break;
                    // No room for a player under the floor before: the same floor, or a thin layer.
                    if (above - solid < NAV_BELOW + NAV_ABOVE + 4.0f) {
                        y = below_solid(bsp, x, solid - 1.0f, z, lo.y);
                        continue;
                    }
                    const vec3 centre(x, solid + NAV_BELOW + 1.0f, z);
                    bool near_one = false;
                    for (size_t k = 0; k < specials && !near_one; k++)
                        near_one = across(points[k].position, centre) < grid * 0.4f &&
                                   std::fabs(points[k].position.y - centre.y) < 32.0f;
                    if (!near_one && nav_stands(bsp, centre)) {
                        nav_point_t p;
                        p.position = centre;
                        p.kind = NAV_FLOOR;
                        points.push_back(p);
                    }
                    // Through the solid to the space below it.
                    y = below_solid(bsp, x, solid - 1.0f, z, lo.y);
                    above = y;
                }
            }
    };
    float grid = std::max(NAV_GRID, std::sqrt((hi.x - lo.x) * (hi.z - lo.z) / 50000.0f));
    for (sample(grid); points.size() > NAV_SAMPLED_POINTS && grid < NAV_MAX_GRID; sample(grid))
        grid = std::min(NAV_MAX_GRID, grid * 1.2f);

    // Jump pads and teleporters: the point on the pad or in the teleporter (or the nearest one
    // beside it), linked one way to the point on the floor where it sends a player.
    auto nearest = [&](const vec3& p, float reach, float rise) {
        int best = -1;
        float best_d = 0;
        for (size_t i = 0; i < points.size(); i++) {
            const float d = across(points[i].position, p);
            if (d > reach || std::fabs(points[i].position.y - p.y) > rise) continue;
            if (best < 0 || d < best_d) {
                best = (int)i;
                best_d = d;
            }
        }
        return best;
    };
    auto point_at = [&](const vec3& centre, const std::string& classname) {
        nav_point_t p;
        p.position = centre;
        p.kind = NAV_FLOOR;
        p.classname = classname;
        points.push_back(p);
        return (int)points.size() - 1;
    };
    for (const entity_text_t& e : ents) {
        if (e.classname != "trigger_push" && e.classname != "trigger_teleport") continue;
        if (e.model < 1 || (unsigned)e.model >= bsp.num_models || e.target.empty()) continue;
        const entity_text_t* dest = nullptr;
        for (const entity_text_t& d : ents)
            if (d.has_origin && d.targetname == e.target) dest = &d;
        if (!dest) continue;
        const bspmodel_t& m = bsp.models[e.model];
        const vec3 lo_box(std::min(m.mins.x, m.maxs.x), std::min(m.mins.y, m.maxs.y), std::min(m.mins.z, m.maxs.z));
        const vec3 hi_box(std::max(m.mins.x, m.maxs.x), std::max(m.mins.y, m.maxs.y), std::max(m.mins.z, m.maxs.z));
        const vec3 middle((lo_box.x + hi_box.x) * 0.5f, hi_box.y, (lo_box.z + hi_box.z) * 0.5f);
        vec3 centre;
        int from = -1, to = -1;
        if (nav_floor_below(bsp, middle, hi_box.y - lo_box.y + 64.0f, centre))
            from = point_at(centre, e.classname);
        else
            from = nearest(vec3(middle.x, lo_box.y + NAV_BELOW, middle.z), 96.0f, 80.0f);
        // A pad's target marks the top of the flight: the landing is the floor below it.
        if (nav_floor_below(bsp, dest->origin + vec3(0.0f, 16.0f, 0.0f), 2048.0f, centre)) {
            to = nearest(centre, 24.0f, 16.0f);
            if (to < 0) to = point_at(centre, dest->classname);
        }
        if (from < 0 || to < 0 || from == to) continue;
        points[(size_t)from].edges.push_back(to);
        points[(size_t)from].links.push_back(to);
        report.links++;
    }

    // Plats: from the floor of the shaft under a plat to its top, where it carries a player.
    for (const entity_text_t& e : ents) {
        if (e.classname != "func_plat" || e.model < 1 || (unsigned)e.model >= bsp.num_models) continue;
        const bspmodel_t& m = bsp.models[e.model];
        const vec3 lo_box(std::min(m.mins.x, m.maxs.x), std::min(m.mins.y, m.maxs.y), std::min(m.mins.z, m.maxs.z));
        const vec3 hi_box(std::max(m.mins.x, m.maxs.x), std::max(m.mins.y, m.maxs.y), std::max(m.mins.z, m.maxs.z));
        const vec3 middle((lo_box.x + hi_box.x) * 0.5f, hi_box.y + NAV_BELOW + 1.0f, (lo_box.z + hi_box.z) * 0.5f);
        const float half = 0.5f * std::min(hi_box.x - lo_box.x, hi_box.z - lo_box.z);
        const int top = nearest(middle, std::max(half, 24.0f), 8.0f);
        // Lowered, its top is "height" lower (by default its own height less 8): level with the
        // floor around the shaft, where a player steps on.
        const float height = e.height > 0.0f ? e.height : (hi_box.y - lo_box.y) - 8.0f;
        const int bottom = nearest(vec3(middle.x, middle.y - height, middle.z), half + 64.0f, 24.0f);
        if (top < 0 || bottom < 0) continue;
        points[(size_t)bottom].edges.push_back(top);
        points[(size_t)bottom].links.push_back(top);
        report.links++;
    }

    // Edges: the nearest eight walkable neighbours, found through a grid of cells.
    std::map<std::pair<int, int>, std::vector<int>> cells;
    auto cell_of = [](const vec3& p) { return std::make_pair((int)std::floor(p.x / NAV_REACH), (int)std::floor(p.z / NAV_REACH)); };
    for (size_t i = 0; i < points.size(); i++) cells[cell_of(points[i].position)].push_back((int)i);
    for (size_t i = 0; i < points.size(); i++) {
        const auto c = cell_of(points[i].position);
        std::vector<std::pair<float, int>> near;
        for (int dx = -1; dx <= 1; dx++)
            for (int dz = -1; dz <= 1; dz++) {
                auto it = cells.find(std::make_pair(c.first + dx, c.second + dz));
                if (it == cells.end()) continue;
                for (int j : it->second) {
                    if ((size_t)j == i) continue;
                    const vec3 d = points[(size_t)j].position - points[i].position;
                    near.push_back(std::make_pair(std::sqrt(d * d), j));
                }
            }
        std::sort(near.begin(), near.end());
        for (const auto& n : near) {
            if (points[i].edges.size() == 8) break;
            if (std::find(points[i].edges.begin(), points[i].edges.end(), n.second) != points[i].edges.end()) continue;
            if (nav_walkable(bsp, points[i].position, points[(size_t)n.second].position))
                points[i].edges.push_back(n.second);
        }
        report.edges += (int)points[i].edges.size();
    }
    report.points = (int)points.size();
    if (points.size() > NAV_MAX_POINTS) {
        fprintf(stderr, "nav_gen: %zu points are more than a navpoint can name (%zu)\n", points.size(), NAV_MAX_POINTS);
        points.clear();
        report.points = report.edges = report.links = 0;
    }

    // What the first spawn point reaches.
    int first = -1;
    for (size_t i = 0; i < points.size() && first < 0; i++)
        if (points[i].kind == NAV_SPAWN) first = (int)i;
    if (first >= 0) {
        std::vector<char> seen(points.size(), 0);
        std::queue<int> q;
        q.push(first);
        seen[(size_t)first] = 1;
        while (!q.empty()) {
            const int b = q.front();
            q.pop();
            if (points[(size_t)b].kind == NAV_SPAWN) report.spawns_reached++;
            if (points[(size_t)b].kind == NAV_ITEM) report.items_reached++;
            for (int v : points[(size_t)b].edges)
                if (!seen[(size_t)v]) {
                    seen[(size_t)v] = 1;
                    q.push(v);
                }
        }
    }

    std::copy(kept.begin(), kept.end(), bsp.model_offset);
    return points;
}

std::string nav_text(const std::vector<nav_point_t>& points) {
    std::string out;
    char line[160];
    for (size_t i = 0; i < points.size(); i++) {
        out += "{\n\"classname\" \"navpoint\"\n";
        snprintf(line, sizeof(line), "\"targetname\" \"nav%zu\"\n", i);
        out += line;
        std::string target;
        for (int v : points[i].edges) target += (target.empty() ? "nav" : " nav") + std::to_string(v);
        out += "\"target\" \"" + target + "\"\n";
        // The engine's own y-up frame: the entity reader takes a navpoint's origin as written
        // (its classname comes first), and the bots compare it with their own positions.
        const vec3& p = points[i].position;
        snprintf(line, sizeof(line), "\"origin\" \"%d %d %d\"\n}\n", (int)std::lround(p.x), (int)std::lround(p.y),
                 (int)std::lround(p.z));
        out += line;
    }
    return out;
}
