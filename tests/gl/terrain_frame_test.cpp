// The landscape and the planet in the engine's own frame: with r_terrain and r_planet on, a map
// load loads them, the world pass draws the terrain below the map and the map's lightning gun
// stands for the planet; leaving the map releases them. Each frame is kept under
// artifacts/terrain/.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "physics/rigidbody.h"
#include "fixtures/png_writer.h"
#include "support/gl_engine_fixture.h"
#include "support/gl_keep_bitmap.h"
#include "terrain_images.h"

namespace {

class TerrainFrameGL : public EngineGL {
protected:
    std::vector<unsigned char> rgba;

    TerrainFrameGL() : EngineGL(320, 240) {}
    // The terrain images are made here, in the scratch media/terrain/, before the content's own
    // terrain files are linked in beside them.
    void write_media() override {
        for (const generated_image_t& g : all_images())
            ASSERT_TRUE(scratch->write(g.path, png_bytes(g.width, g.height, g.channels, g.pixels))) << g.path;
    }
    void run(const char* command) {
        std::string text = command;
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        engine->console(buffer.data());
    }
    // Looks from eye towards target (the frame's forward points back at the eye) and draws.
    void frame_from(const vec3& eye, const vec3& target) {
        Engine& e = *engine;
        e.camera.pos = eye;
        e.camera.forward = eye - target;
        e.camera.forward.normalize();
        vec3 right = vec3::crossproduct(vec3(0, 1, 0), e.camera.forward);
        right.normalize();
        e.camera.up = vec3::crossproduct(e.camera.forward, right);
        e.camera.up.normalize();
        // The frame puts the eye at the local player's head: the player stands there too.
        const int local = e.find_type(ENT_LOCAL_PLAYER, 0);
        if (local >= 0 && e.entity_list[local]->rigid)
            e.entity_list[local]->position = eye - vec3(0.0f, (float)e.entity_list[local]->rigid->crouch_height, 0.0f);
        rgba = frame();
    }
    template <class Pick>
    int count(Pick pick) const {
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) n += pick(rgba[i], rgba[i + 1], rgba[i + 2]) ? 1 : 0;
        return n;
    }
    void keep(const std::string& name) {
        keep_bitmap(rgba, engine->renderer.target_width, engine->renderer.target_height, "terrain", name);
    }
};

TEST_F(TerrainFrameGL, TheTerrainAndThePlanetShowInTheFrame) {
    Engine& e = *engine;
    run("r_terrain");
    run("r_planet");
    run("map maps/oa_dm1.bsp");
    ASSERT_TRUE(e.bsp.loaded);
    ASSERT_TRUE(e.terrain.loaded);
    ASSERT_TRUE(e.planets[0].loaded);
    EXPECT_EQ(e.planets[0].num_verts, 245760u);

    // High above the map, looking down over the landscape: grass, rock and lakes. (The planet,
    // 100000 units round the lightning gun, would hide it: its switch goes off for this frame.)
    run("r_planet");
    frame_from(vec3(0, 60000, 110000), vec3(0, -20000, 0));
    keep("terrain_in_frame");
    const int pixels = (int)(rgba.size() / 4);
    const int ground = count([](int r, int g, int b) { return g > b + 10 && g > r && g >= 40; });
    const int water = count([](int r, int g, int b) { return b > g + 30 && b > r + 50; });
    EXPECT_GT(ground, pixels / 10) << "the ground";
    EXPECT_GT(water, pixels / 50) << "the lakes";

    // Far outside the planet around the lightning gun: a grey ball filling the middle.
    const int gun = e.find_type(ENT_WEAPON_LIGHTNING, 0);
    ASSERT_GE(gun, 0);
    const vec3 centre = e.entity_list[gun]->position;
    run("r_terrain");  // off, and the planet on: only the planet
    run("r_planet");
    frame_from(centre + vec3(0, 50000, 330000), centre);
    keep("planet_in_frame");
    const int grey = count([](int r, int g, int b) { return r > 40 && std::abs(r - g) < 25 && std::abs(r - b) < 35; });
    EXPECT_GT(grey, pixels / 5) << "the planet";
    const size_t middle = ((size_t)(e.renderer.target_height / 2) * e.renderer.target_width + e.renderer.target_width / 2) * 4;
    EXPECT_GT(rgba[middle], 40) << "the middle of the frame is on the planet";

    // The map command leaves the old map first, which releases both; the new map loads only the
    // planet, the terrain switch being off now.
    run("map maps/oa_dm3.bsp");
    ASSERT_TRUE(e.bsp.loaded);
    EXPECT_FALSE(e.terrain.loaded);
    EXPECT_TRUE(e.planets[0].loaded);
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

}  // namespace
