// Navigation points for maps that ship none: points at the spawn points, the items and a sampling
// of the floors where a player-sized box stands, and edges where a player can walk, step up, jump
// up or drop from one point to the next, all found with the map's own collision.
#pragma once

#include <string>
#include <vector>

#include "math/vector.h"

class Bsp;

// Player box about its centre, and the moves an edge may ask of it.
const float NAV_HALF_WIDTH = 15.0f;
const float NAV_BELOW = 24.0f;  // centre above the feet
const float NAV_ABOVE = 32.0f;  // head above the centre
const float NAV_GRID = 48.0f;      // spacing of the floor sampling, at its finest
const float NAV_MAX_GRID = 150.0f; // and at its coarsest
// A navpoint's target holds its eight neighbours' names in 63 characters: node numbers of at most
// four digits. The floor sampling stops a little short, leaving room for the links.
const size_t NAV_MAX_POINTS = 10000;
const size_t NAV_SAMPLED_POINTS = 9500;
const float NAV_REACH = 220.0f; // longest edge, across the ground (a diagonal of the coarsest grid)
const float NAV_STEP_UP = 40.0f;  // highest rise at once along an edge (a step or a jump)
const float NAV_CLIMB = 120.0f;   // highest rise over a whole edge (stairs and ramps)
const float NAV_DROP = 400.0f;    // deepest drop an edge takes

enum nav_kind_t { NAV_FLOOR, NAV_SPAWN, NAV_ITEM };

struct nav_point_t {
    vec3 position;  // the box centre, in the engine's y-up frame
    nav_kind_t kind;
    std::string classname;  // of the spawn point or item it stands for
    std::vector<int> edges;  // up to eight neighbours: links first, then the nearest walkable
    std::vector<int> links;  // of the edges, those a jump pad or teleporter makes
};

struct nav_report_t {
    int points = 0, edges = 0, links = 0;
    int spawns = 0, items = 0;                      // placed on a floor
    int spawns_reached = 0, items_reached = 0;      // from the first spawn point
    int spawns_total = 0, items_total = 0;          // in the map's entities
};

// A player box can stand with its centre at p: nothing solid around it, not in lava or slime, and
// inside the map (not in the void outside its hull).
bool nav_stands(const Bsp& bsp, const vec3& p);
// The floor under p within depth: the box centre standing on it, or false.
bool nav_floor_below(const Bsp& bsp, const vec3& p, float depth, vec3& centre);
// A player walks, steps, jumps or drops from centre a to centre b: clear at knee, chest and head
// height, ground under the whole way, within the reach and the rise and drop limits.
bool nav_walkable(const Bsp& bsp, const vec3& a, const vec3& b);

// The points and edges of a loaded map whose entity text is given. Brush models are moved out of
// the way first (doors and plats open for a bot) and put back after. Jump pads and teleporters
// give one-way links from a point on them to the floor where they send a player.
std::vector<nav_point_t> nav_generate(Bsp& bsp, const char* entities, nav_report_t& report);
// The side file's text: one navpoint block a point, classname first, the origin in the engine's
// y-up frame (taken as written by the entity reader).
std::string nav_text(const std::vector<nav_point_t>& points);
