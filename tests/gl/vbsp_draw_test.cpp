// The Source-engine room drawn and read back: each back-wall half shows its own material times its
// own lightmap, brightened by the map lighting's contrast.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/draw_map.h"
#include "fixtures/vbsp_writer.h"
#include "map/bsp_hl.h"
#include "render/light.h"
#include "render/shader.h"
#include "support/gl_fixture.h"
#include "support/gl_map_lighting.h"

namespace {

struct rgb_t {
    int r, g, b;
};

class VbspDrawGL : public GLFixture {
protected:
    mLight2 light;
    HLBsp map;
    std::vector<Light*> no_lights;

    void TearDown() override {
        if (map.loaded) map.unload(gfx);
        GLFixture::TearDown();
    }

    // The pixel at clip coordinates (x, y).
    rgb_t at(float x, float y) {
        int px = int((x + 1) * 0.5f * window_width), py = int((y + 1) * 0.5f * window_height);
        std::vector<unsigned char> p = GLTestWindow::read_rgba(px, py, 1, 1);
        return {p[0], p[1], p[2]};
    }
};

void expect_near(const rgb_t& got, const rgb_t& want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 3) << what;
    EXPECT_NEAR(got.g, want.g, 3) << what;
    EXPECT_NEAR(got.b, want.b, 3) << what;
}

// The room's back wall (engine z = -64) fills the view under a scale of 1/64 across and 1/128 in
// depth; the floor, ceiling and side walls are edge-on. Lit by its lightmap alone (no ambient
// level, contrast 2), a face shows texture x lightmap x 2.
TEST_F(VbspDrawGL, TheRoomShowsBothMaterialsUnderTheirLightmaps) {
    ASSERT_TRUE(scratch->write("media/materials/room/brick.tga", tga_solid(4, 4, 200, 200, 100, 255, false)));
    ASSERT_TRUE(scratch->write("media/materials/room/metal.tga", tga_solid(4, 4, 100, 200, 200, 255, false)));
    ASSERT_TRUE(load_vbsp(map, gfx, vbsp_room().bytes()));
    ASSERT_EQ(map.materials_loaded, 2);

    ASSERT_EQ(light.init(&gfx, true), 0);
    light.Select();  // the setters that upload need the program in use
    set_map_lighting(light);
    light.Select();
    matrix4 mvp(1 / 64.0f, 0, 0, 0, 0, 1 / 64.0f, 0, 0, 0, 0, 1 / 128.0f, 0, 0, 0, 0, 1);
    vec3 eye(0, 0, 0);
    light.Params(mvp, no_lights, 0, eye, 0);
    light.set_light(0.0f, 1.0f, 0);
    light.set_lightmap_stage(0);

    gfx.CullFace(2);
    gfx.clear();
    map.render(gfx, 8);
    // Brick (200, 200, 100) under (120, 60, 30); metal (100, 200, 200) under (30, 90, 120).
    expect_near(at(-0.5f, 0), {188, 94, 24}, "left half: brick under the warm lightmap");
    expect_near(at(0.5f, 0), {24, 141, 188}, "right half: metal under the cool lightmap");
    EXPECT_GE(gfx.drawcalls, 2);
    EXPECT_FALSE(gfx.error_check());
}

}  // namespace
