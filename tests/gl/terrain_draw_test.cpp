// The terrain and the planet drawn from the images the content set-up ships, with the scene
// program, into a 256 x 256 target; each picture is kept as a bitmap under artifacts/terrain/.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "fixtures/png_writer.h"
#include "render/heightmap_sphere.h"
#include "render/shader.h"
#include "render/terrain.h"
#include "support/gl_fixture.h"
#include "support/gl_keep_bitmap.h"
#include "terrain_images.h"

namespace {

const int side = 256;

struct rgb_t {
    int r, g, b;
};

class TerrainGL : public GLFixture {
protected:
    mLight2 light;
    unsigned fbo = 0, color = 0, depth = 0, color2 = 0;
    std::vector<unsigned char> picture;

    void SetUp() override {
        GLFixture::SetUp();
        if (HasFatalFailure()) return;
        // The shipped images, written where the engine reads them.
        for (const generated_image_t& g : all_images())
            ASSERT_TRUE(scratch->write(g.path, png_bytes(g.width, g.height, g.channels, g.pixels))) << g.path;
        ASSERT_EQ(light.init(&gfx, true), 0);
        ASSERT_EQ(gfx.CreateFramebuffer(side, side, fbo, color, depth, color2, 0, false), 0);
    }
    void TearDown() override {
        gfx.DeleteFrameBuffer((int)fbo, (int)color, (int)depth);
        light.destroy();
        GLFixture::TearDown();
    }

    // Clears the target, runs draw with the scene program looking from eye at target, reads the
    // picture back.
    template <class Draw>
    void draw_from(const vec3& eye, const vec3& target, float znear, float zfar, Draw draw) {
        gfx.bindFramebuffer((int)fbo, 1);
        gfx.resize(side, side);
        gfx.clear();
        matrix4 view, projection;
        // lookat's third axis is the view's back (as the camera frame's forward): aim it away
        // from the target.
        view.lookat(eye, eye * 2.0f - target, vec3(0, 1, 0));
        projection.perspective(50.0f, 1.0f, znear, zfar, false);
        matrix4 mvp = view * projection;
        std::vector<Light*> none;
        light.set_ambient(0.0f);
        light.set_lightmap(1.0f);
        light.Select();
        vec3 eye_point = eye;
        light.Params(mvp, none, 0, eye_point, 0);
        for (int unit = 1; unit < 4; unit++) gfx.SelectTexture(unit, 0);
        draw();
        picture.assign((size_t)side * side * 4, 0);
        ASSERT_TRUE(gfx.ReadPixels((int)fbo, side, side, picture.data()));
        gfx.bindFramebuffer(0, 1);
    }
    rgb_t at(int x, int y) const {  // y from the bottom
        const unsigned char* p = &picture[((size_t)y * side + (size_t)x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Keeps the picture for whoever looks at the run.
    void keep(const std::string& name) { keep_bitmap(picture, side, side, "terrain", name); }
    // Pixels of the picture for which pick is true.
    template <class Pick>
    int count(Pick pick) const {
        int n = 0;
        for (int y = 0; y < side; y++)
            for (int x = 0; x < side; x++) n += pick(at(x, y)) ? 1 : 0;
        return n;
    }
};

bool blank(const rgb_t& c) { return c.r == 0 && c.g == 0 && c.b == 0; }

TEST_F(TerrainGL, TheShippedTerrainShowsGroundAndItsLake) {
    Terrain t;
    ASSERT_EQ(t.load(gfx, 500.0f, vec3(0, -100000, 0), "media/terrain/mt-ruapehu-and-mt-ngauruhoe.png",
                     "media/terrain/terrain_ground.png", 0),
              0);
    ASSERT_NE(t.texture, 0);
    ASSERT_NE(t.water_texture, 0);
    // From high above the southern edge, looking down over the whole grid.
    draw_from(vec3(0, 90000, 110000), vec3(0, -20000, 0), 100.0f, 500000.0f, [&]() { t.render(gfx); });
    keep("terrain");
    EXPECT_FALSE(gfx.error_check());
    const int ground = count([](const rgb_t& c) { return c.g > c.b + 10 && c.g >= 40; });
    const int water = count([](const rgb_t& c) { return c.b > c.g + 40 && c.b > c.r + 60; });
    const int empty = count(blank);
    EXPECT_GT(ground, side * side / 5) << "grass and rock";
    EXPECT_GT(water, 200) << "the lake in the basin";
    EXPECT_GT(empty, 0) << "the sky above the far edge";
    // The middle of the grid is under the lake.
    vec3 n;
    EXPECT_LT(t.GetHeight(vec3(0, 0, 0), n), t.mean.y);
    t.destroy(gfx);
}

TEST_F(TerrainGL, ThePlanetIsARoundGreyBallThatDestroyRemoves) {
    IsoSphere planet;
    ASSERT_EQ(planet.load(gfx, "media/planet/moon_tex.png", "media/planet/moon_height.png", 5, 1.0f, vec3()), 0);
    ASSERT_NE(planet.texture, 0);
    draw_from(vec3(0, 0.5f, 3.2f), vec3(0, 0, 0), 0.1f, 100.0f, [&]() { planet.render(gfx); });
    keep("planet");
    EXPECT_FALSE(gfx.error_check());
    const rgb_t centre = at(side / 2, side / 2);
    EXPECT_GT(centre.r, 30);
    EXPECT_NEAR(centre.r, centre.g, 25) << "grey";
    EXPECT_NEAR(centre.r, centre.b, 35) << "grey";
    for (int x : {2, side - 3})
        for (int y : {2, side - 3}) EXPECT_TRUE(blank(at(x, y))) << "space around it at " << x << "," << y;
    // Round: as wide as it is high, about the width a unit ball has from this far away.
    int left = side, right = -1, bottom = side, top = -1;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            if (!blank(at(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                bottom = std::min(bottom, y), top = std::max(top, y);
            }
    EXPECT_NEAR(right - left, top - bottom, 6);
    EXPECT_GT(right - left, side / 3);
    EXPECT_LT(right - left, side);

    planet.destroy(gfx);
    draw_from(vec3(0, 0.5f, 3.2f), vec3(0, 0, 0), 0.1f, 100.0f, [&]() { planet.render(gfx); });
    EXPECT_EQ(count([](const rgb_t& c) { return !blank(c); }), 0) << "nothing left to draw";
}

}  // namespace
