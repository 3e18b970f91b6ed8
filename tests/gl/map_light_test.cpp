// Real maps at their spawn views: the five maps the whole-program view test shows (patches, skies,
// liquids, blended stages) and two of the brightest lit maps, drawn by the engine at 640 x 480 with
// its default lighting and post-processing, are neither flat nor burnt to white.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/gl_engine_fixture.h"

namespace {

struct picture_t {
    int colours = 0;
    double white = 0;  // share of pixels clipped to white in every channel
    double mean = 0;
};

picture_t measure(const std::vector<unsigned char>& rgba) {
    picture_t p;
    std::set<unsigned> colours;
    const size_t n = rgba.size() / 4;
    size_t white = 0;
    double sum = 0;
    for (size_t i = 0; i < n; i++) {
        const unsigned char* c = &rgba[i * 4];
        colours.insert((unsigned)c[0] << 16 | (unsigned)c[1] << 8 | c[2]);
        if (c[0] >= 250 && c[1] >= 250 && c[2] >= 250) white++;
        sum += (c[0] + c[1] + c[2]) / 3.0;
    }
    p.colours = (int)colours.size();
    p.white = (double)white / (double)n;
    p.mean = sum / (double)n;
    return p;
}

class MapLightGL : public EngineGL {
protected:
    MapLightGL() : EngineGL(640, 480) {}
};

TEST_F(MapLightGL, SpawnViewsAreNotBurntToWhite) {
    Engine& e = *engine;
    for (const char* name : {"oa_dm1", "oa_shouse", "hydronex", "oa_spirit3", "kaos2", "oa_dm5", "aggressor"}) {
        SCOPED_TRACE(name);
        std::string command = std::string("map maps/") + name + ".bsp";
        std::vector<char> text(command.begin(), command.end());
        text.push_back('\0');
        e.console(text.data());
        ASSERT_TRUE(e.bsp.loaded);
        // The load puts the camera at the first spawn point; a step and two frames from there.
        const int spawn = e.find_type(ENT_SPAWN_DEATHMATCH, 0);
        ASSERT_GE(spawn, 0);
        e.step(e.tick + 1);
        const std::vector<unsigned char> rgba = frame();
        // The local player stands on the spawn point: the view is from above it, by the body's
        // height at most.
        const vec3 offset = e.camera.pos - e.entity_list[spawn]->position;
        EXPECT_LT(std::sqrt(offset.x * offset.x + offset.z * offset.z), 1.0f) << "the view from the spawn point";
        EXPECT_GE(offset.y, -1.0f) << "the view from the spawn point";
        EXPECT_LT(offset.y, 80.0f) << "the view from the spawn point";
        ASSERT_EQ(e.renderer.target_width, width);
        ASSERT_EQ(e.renderer.multisample, 0) << "the scene target is read as it is";
        const picture_t p = measure(rgba);
        EXPECT_GT(p.colours, 100) << "a picture, not a flat colour";
        EXPECT_LT(p.white, 0.03) << "clipped to white: " << p.white * 100 << "% (mean " << p.mean << ")";
    }
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

}  // namespace
