// The landscape and the planet of a map load: the terrain under r_terrain, the first planet under
// r_planet, both released with the map.
#include "engine/engine.h"

namespace {

// The terrain lies far below the maps, one grey step of its image 500 units high.
const float terrain_spacing = 500.0f;
const vec3 terrain_origin(0.0f, -100000.0f, 0.0f);
const char* terrain_heights = "media/terrain/mt-ruapehu-and-mt-ngauruhoe.png";
// The model of func_terrain owns terrain_big.*; the landscape has a ground image of its own.
const char* terrain_texture = "media/terrain/terrain_ground.png";

const char* planet_texture = "media/planet/moon_tex.png";
const char* planet_heights = "media/planet/moon_height.png";
// Asked for at level 9; IsoSphere builds at most its max_level.
const int planet_level = 9;
const float planet_radius = 100000.0f;

}  // namespace

void Engine::load_terrain_and_planet() {
    if (r_terrain) terrain.load(renderer.graphics, terrain_spacing, terrain_origin, terrain_heights, terrain_texture, 0);
    if (r_planet) planets[0].load(renderer.graphics, planet_texture, planet_heights, planet_level, planet_radius, vec3());
}

void Engine::unload_terrain_and_planet() {
    terrain.destroy(renderer.graphics);
    for (IsoSphere& p : planets) p.destroy(renderer.graphics);
    for (IsoCube& c : cubes) c.destroy(renderer.graphics);
}
