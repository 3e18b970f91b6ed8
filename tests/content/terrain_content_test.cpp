// The terrain and planet images after the content set-up: they are the generator's, the map
// load's switches load them, and bodies dropped on the shipped terrain come to rest on it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/entity.h"
#include "files/files.h"
#include "physics/rigidbody.h"
#include "support/scratch.h"
#include "terrain_images.h"

namespace {

bool shipped(ScratchMedia& scratch) { return scratch.link("terrain") && scratch.link("planet"); }

TEST(TerrainContent, TheShippedImagesAreTheGeneratorsOwn) {
    ScratchMedia scratch;
    ASSERT_TRUE(shipped(scratch)) << "no terrain images in media/: run scripts/setup-content.sh";
    for (const generated_image_t& g : all_images()) {
        int size = 0;
        char* file = get_file(g.path.c_str(), &size);
        ASSERT_NE(file, nullptr) << g.path << ": run scripts/setup-content.sh";
        decoded_texture_t image;
        ASSERT_TRUE(decode_texture((const unsigned char*)file, size, image)) << g.path;
        delete[] file;
        EXPECT_EQ(image.width, g.width) << g.path;
        EXPECT_EQ(image.height, g.height) << g.path;
        EXPECT_EQ(image.channels, g.channels) << g.path;
        if (image.width == g.width && image.height == g.height && image.channels == g.channels) {
            EXPECT_TRUE(std::equal(g.pixels.begin(), g.pixels.end(), image.pixels)) << g.path << " is out of date";
        }
        free_decoded_texture(image);
    }
}

struct Body {
    Entity entity;
    explicit Body(const vec3& position) {
        entity.position = position;
        entity.rigid = new RigidBody(&entity);
        entity.model = &entity.rigid->model;
        // A player-sized box: 30 units wide, 56 high, its position at the middle.
        for (int k = 0; k < 8; k++)
            entity.rigid->model.aabb[k] = vec3((k & 4) ? 15.0f : -15.0f, (k & 2) ? 56.0f : 0.0f, (k & 1) ? 15.0f : -15.0f);
        entity.rigid->model.center = vec3(0, 28, 0);
        entity.rigid->recalc();
        entity.rigid->prev_position = position;
        // Like a dropped item: slowed while on the ground, so a slide ends.
        entity.rigid->set_flag(BODY_DAMP_GROUND, true);
    }
};

// The lowest corner's height above the ground under it.
float clearance(Terrain& t, Body& b) {
    float least = 1e30f;
    for (int k = 0; k < 8; k++) {
        vec3 c = b.entity.rigid->model.aabb[k] - b.entity.rigid->model.center + b.entity.position;
        vec3 n;
        float h = t.GetHeight(c, n);
        if (h != NO_TERRAIN) least = fminf(least, c.y - h);
    }
    return least;
}

TEST(TerrainContent, BodiesDroppedOnTheShippedTerrainRestOnIt) {
    ScratchMedia scratch;
    ASSERT_TRUE(shipped(scratch)) << "no terrain images in media/: run scripts/setup-content.sh";
    std::unique_ptr<Engine> engine(new Engine());
    engine->r_terrain = engine->r_planet = true;
    testing::internal::CaptureStdout();
    engine->load_terrain_and_planet();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(engine->terrain.loaded);
    ASSERT_TRUE(engine->planets[0].loaded);
    EXPECT_EQ(engine->terrain.cols, 257);
    EXPECT_EQ(engine->terrain.rows, 257);

    // The lake floor in the middle, a volcano's steep flank, the rolling ground near the edges.
    const vec3 places[] = {vec3(0, 0, 0), vec3(25000, 0, -20000), vec3(-50000, 0, 50000), vec3(30000, 0, 45000)};
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<float> steepness;
    for (const vec3& p : places) {
        vec3 n;
        const float ground = engine->terrain.GetHeight(p, n);
        ASSERT_NE(ground, NO_TERRAIN);
        steepness.push_back(n.y);
        bodies.push_back(std::make_unique<Body>(vec3(p.x, ground + 1500.0f, p.z)));
        engine->entity_list.push_back(&bodies.back()->entity);
    }
    ASSERT_LT(steepness[1], 0.7f) << "the flank is too steep to stand on";
    // Long enough for the one on the flank to slide down and stop.
    for (int t = 0; t < 6000; t++) engine->dynamics();
    for (size_t k = 0; k < bodies.size(); k++) {
        Body& b = *bodies[k];
        const vec3 settled = b.entity.position;
        EXPECT_GE(clearance(engine->terrain, b), -0.01f) << settled.x << "," << settled.z;
        EXPECT_LE(clearance(engine->terrain, b), 3.0f) << settled.x << "," << settled.z;
        if (steepness[k] >= 0.7f) {
            EXPECT_NEAR(settled.x, places[k].x, 1.0f) << "ground one stands on holds it";
            EXPECT_NEAR(settled.z, places[k].z, 1.0f) << "ground one stands on holds it";
        }
        for (int t = 0; t < 100; t++) engine->dynamics();
        EXPECT_NEAR(b.entity.position.y, settled.y, 1.0f) << "at rest at " << settled.x << "," << settled.z;
    }
    engine->entity_list.clear();
}

}  // namespace
