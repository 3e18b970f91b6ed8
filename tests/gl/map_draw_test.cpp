// The map drawn on a tiny hand-made map and read back: blend stages add and multiply, the alpha
// test modes, brush models by their mover offset, lightmap stages on flat and curved faces, and
// scrolling that depends on the time alone.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/archives.h"
#include "map/bsp_q3.h"
#include "fixtures/draw_map.h"
#include "map/parse.h"
#include "render/shader.h"
#include "support/gl_fixture.h"

namespace {

matrix4 identity() { return matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

struct rgb_t {
    int r, g, b;
};

class MapDrawGL : public GLFixture {
protected:
    mLight2 light;
    Bsp bsp;
    std::vector<surface_t*> shaders;
    std::vector<Light*> no_lights;

    void SetUp() override {
        GLFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(light.init(&gfx, true), 0);
        light.Select();
        // The stage colour comes out unchanged: full ambient, no vertex lighting (black vertex
        // colours), no brightness or contrast change.
        light.set_ambient(1.0f);
        light.set_lightmap(1.0f);
        light.set_contrast(1.0f);
        light.set_brightness(0.0f);
        light.set_exposure(1.0f);
    }
    void TearDown() override {
        if (bsp.loaded) bsp.unload(gfx);
        free_shaders(shaders);
        GLFixture::TearDown();
    }

    void write(const std::string& path, const std::string& bytes) { ASSERT_TRUE(scratch->write(path, bytes)); }

    void load(DrawMap& map, const std::string& script, const std::vector<std::vector<uint8_t>>& lightmaps = {}) {
        shaders = parse_shaders(script);
        ASSERT_TRUE(load_map(bsp, map.bytes(lightmaps)));
        bsp.generate_meshes(gfx);
        bsp.load_textures(gfx, shaders, Archives(), 0);
        bsp.last_leaf = -2;  // as the engine's load does: the next frame builds the lists
    }

    void frame(int tick) {
        gfx.clear();
        light.Select();
        matrix4 mvp = identity();
        vec3 eye(0, 0, 0);
        light.Params(mvp, no_lights, 0, eye, tick);
        bsp.render(eye, gfx, shaders, light, tick);
    }

    // The pixel at clip coordinates (x, y).
    rgb_t at(float x, float y) {
        int px = int((x + 1) * 0.5f * window_width), py = int((y + 1) * 0.5f * window_height);
        std::vector<unsigned char> p = GLTestWindow::read_rgba(px, py, 1, 1);
        return {p[0], p[1], p[2]};
    }
};

void expect_near(const rgb_t& got, const rgb_t& want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 2) << what;
    EXPECT_NEAR(got.g, want.g, 2) << what;
    EXPECT_NEAR(got.b, want.b, 2) << what;
}

const char* blend_script = R"(
textures/t/base
{
    {
        map textures/t/a.tga
    }
}
textures/t/add
{
    {
        map textures/t/b.tga
        blendfunc add
    }
}
textures/t/filter
{
    {
        map textures/t/c.tga
        blendfunc filter
    }
}
textures/t/filter1
{
    {
        map textures/t/black.tga
        blendfunc add
    }
    {
        map textures/t/c.tga
        blendfunc filter
    }
}
)";

TEST_F(MapDrawGL, AddStageAddsAndFilterStageMultiplies) {
    write("media/textures/t/a.tga", tga_solid(4, 4, 64, 128, 32, 255, false));
    write("media/textures/t/b.tga", tga_solid(4, 4, 64, 32, 96, 255, false));
    write("media/textures/t/c.tga", tga_solid(4, 4, 128, 255, 64, 255, false));
    write("media/textures/t/black.tga", tga_solid(4, 4, 0, 0, 0, 255, false));
    DrawMap map;
    // Three columns of the base texture: one with an add stage over it, one with a filter stage
    // (stage 0) and one with a filter as the second stage after an add stage (of black, which
    // changes nothing); a fourth column holds the add stage alone over the black background.
    map.quad("textures/t/base", -1.0f, -1, -0.5f, 1);
    map.quad("textures/t/base", -0.5f, -1, 0.0f, 1);
    map.quad("textures/t/base", 0.0f, -1, 0.5f, 1);
    map.quad("textures/t/add", -1.0f, -1, -0.5f, 1);
    map.quad("textures/t/filter", -0.5f, -1, 0.0f, 1);
    map.quad("textures/t/filter1", 0.0f, -1, 0.5f, 1);
    map.quad("textures/t/add", 0.5f, -1, 1.0f, 1);
    load(map, blend_script);
    frame(0);
    ASSERT_EQ(bsp.opaque_list.size(), 3u);
    ASSERT_EQ(bsp.blend_list.size(), 5u);
    expect_near(at(-0.75f, 0), {128, 160, 128}, "add: destination plus source");
    expect_near(at(-0.25f, 0), {32, 128, 8}, "filter on stage 0: destination times source");
    expect_near(at(0.25f, 0), {32, 128, 8}, "filter after an add stage: destination times source, not plus");
    expect_near(at(0.75f, 0), {64, 32, 96}, "add over black: the source");

    // Another component's blend call between frames must not leave the preset cache stale.
    gfx.Blend(true);
    gfx.BlendFuncSrcAlphaOneMinusSrcAlpha();
    frame(1);
    expect_near(at(-0.75f, 0), {128, 160, 128}, "add again after a foreign blend call");
    expect_near(at(-0.25f, 0), {32, 128, 8}, "filter again after a foreign blend call");
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(MapDrawGL, AlphaTestModesKeepTheirHalfOfTheTexture) {
    // Left half opaque, right half transparent.
    std::vector<uint8_t> px;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) px.insert(px.end(), {200, 100, 50, uint8_t(x < 4 ? 255 : 0)});
    write("media/textures/t/half.tga", tga_image(8, 8, px, true));
    DrawMap map;
    map.quad("textures/t/gt0", -1, 0.34f, 1, 1);
    map.quad("textures/t/lt128", -1, -0.32f, 1, 0.32f);
    map.quad("textures/t/ge128", -1, -1, 1, -0.34f);
    load(map, R"(
textures/t/gt0
{
    { map textures/t/half.tga
      alphafunc gt0 }
}
textures/t/lt128
{
    { map textures/t/half.tga
      alphafunc lt128 }
}
textures/t/ge128
{
    { map textures/t/half.tga
      alphafunc ge128 }
}
)");
    frame(0);
    ASSERT_EQ(bsp.opaque_list.size(), 3u) << "alpha-tested stages are opaque";
    const rgb_t colour{200, 100, 50}, background{0, 0, 0};
    expect_near(at(-0.5f, 0.7f), colour, "gt0 keeps alpha 255");
    expect_near(at(0.5f, 0.7f), background, "gt0 drops alpha 0");
    expect_near(at(-0.5f, 0.0f), background, "lt128 drops alpha 255");
    expect_near(at(0.5f, 0.0f), colour, "lt128 keeps alpha 0");
    expect_near(at(-0.5f, -0.7f), colour, "ge128 keeps alpha 255");
    expect_near(at(0.5f, -0.7f), background, "ge128 drops alpha 0");

    // With textures off nothing is tested (and nothing is textured).
    bsp.textures_on = false;
    frame(1);
    expect_near(at(0.5f, 0.7f), background, "untextured");
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(MapDrawGL, BrushModelsDrawWithTheMapOnlyWhileUnmoved) {
    write("media/textures/t/a.tga", tga_solid(4, 4, 64, 128, 32, 255, false));
    DrawMap map;
    map.quad("textures/t/base", -1, -1, 0, 1);
    int mover = map.quad("textures/t/base", 0, -1, 1, 1, 0.0f, -1, false);
    map.brush_model({mover});
    load(map, blend_script);
    ASSERT_EQ(bsp.num_models, 2u);

    struct {
        float offset;
        bool drawn;
    } cases[] = {{0.0f, true}, {0.0005f, true}, {0.002f, false}, {-0.0009f, true}, {-0.0011f, false}};
    for (auto& c : cases) {
        bsp.model_offset[1] = vec3(0, 0, c.offset);
        frame(0);
        expect_near(at(-0.5f, 0), {64, 128, 32}, "the world");
        expect_near(at(0.5f, 0), c.drawn ? rgb_t{64, 128, 32} : rgb_t{0, 0, 0}, "the brush model");
    }
}

TEST_F(MapDrawGL, BrushModelsAreLitAsTheWorldAfterTheBlendPass) {
    write("media/textures/t/a.tga", tga_solid(4, 4, 64, 128, 32, 255, false));
    write("media/textures/t/b.tga", tga_solid(4, 4, 64, 32, 96, 255, false));
    DrawMap map;
    map.quad("textures/t/base", -1, -1, 0, 1);
    map.quad("textures/t/add", -1, 0.5f, 0, 1);  // something blended, so the blend pass runs
    int mover = map.quad("textures/t/base", 0, -1, 1, 1, 0.0f, -1, false);
    map.brush_model({mover});
    load(map, blend_script);
    light.set_ambient(0.5f);
    frame(0);
    expect_near(at(-0.5f, -0.5f), {32, 64, 16}, "the world at half light");
    expect_near(at(0.5f, -0.5f), {32, 64, 16}, "the unmoved brush model at the same light");
}

TEST_F(MapDrawGL, LightmapStagesDrawOnFlatAndCurvedFaces) {
    DrawMap map;
    map.quad("textures/t/lit", -1, -1, 0, 1, 0.0f, 0);
    map.patch("textures/t/lit", 0, -1, 1, 1, 0.0f, 1);
    load(map, R"(
textures/t/lit
{
    { map $lightmap }
}
)", {{40, 80, 120}, {120, 60, 30}});
    ASSERT_EQ(bsp.num_patches, 1);
    ASSERT_EQ(bsp.face_piece[1], 0);
    ASSERT_NE(bsp.face_lightmap(bsp.faces[0]), 0);
    // The lightmap stage is the light: the ambient level is not added on top here.
    light.set_ambient(0.0f);
    frame(0);
    expect_near(at(-0.5f, 0), {40, 80, 120}, "flat face, lightmap 0");
    expect_near(at(0.5f, 0), {120, 60, 30}, "patch, lightmap 1");
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(MapDrawGL, ExternalLightmapFilesFollowTheMapsOwn) {
    const uint8_t colours[5][3] = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {30, 60, 90}, {0, 0, 200}};
    for (int k = 0; k < 5; k++) {
        char name[64];
        snprintf(name, sizeof(name), "media/maps/fixture/lm_%04d.tga", k);
        write(name, tga_solid(4, 4, colours[k][0], colours[k][1], colours[k][2], 255, false));
    }
    const char* script = "textures/t/lit\n{\n    { map $lightmap }\n}\n";
    light.set_ambient(0.0f);

    // Without lightmaps of its own a version 0x2F map's faces name the files.
    DrawMap files_only;
    files_only.w.version = 0x2F;
    files_only.quad("textures/t/lit", -1, -1, 1, 1, 0.0f, 3);
    load(files_only, script);
    EXPECT_EQ(bsp.num_external_lightmaps, 5u);
    frame(0);
    expect_near(at(0, 0), {30, 60, 90}, "file lm_0003");
    bsp.unload(gfx);
    free_shaders(shaders);

    // With lightmaps of its own the files come after them and overwrite none.
    DrawMap both;
    both.w.version = 0x2F;
    both.quad("textures/t/lit", -1, -1, 1, 1, 0.0f, 1);
    load(both, script, {{90, 90, 10}, {10, 90, 90}});
    ASSERT_EQ(bsp.num_lightmap_ids, 7u);
    EXPECT_EQ(bsp.external_lightmap_first, 2u);
    for (unsigned a = 0; a < 7; a++) {
        EXPECT_NE(bsp.lightmap_ids[a], 0);
        for (unsigned b = 0; b < a; b++) EXPECT_NE(std::abs(bsp.lightmap_ids[a]), std::abs(bsp.lightmap_ids[b]));
    }
    frame(0);
    expect_near(at(0, 0), {10, 90, 90}, "the map's own lightmap 1");
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(MapDrawGL, ScrollDependsOnTheTimeNotOnTheFramesBefore) {
    // Eight stripes of different red.
    std::vector<uint8_t> px;
    for (int y = 0; y < 1; y++)
        for (int x = 0; x < 8; x++) px.insert(px.end(), {uint8_t(30 * x), 0, 0, 255});
    write("media/textures/t/stripes.tga", tga_image(8, 1, px, false));
    DrawMap map;
    map.quad("textures/t/scroll", -1, -1, 1, 1);
    load(map, R"(
textures/t/scroll
{
    { map textures/t/stripes.tga
      tcmod scroll 0.37 0 }
}
)");
    const int T = 5000;
    auto row = [&]() { return GLTestWindow::read_rgba(0, window_height / 2, window_width, 1); };

    for (int tick = 0; tick < 10; tick++) frame(tick);
    frame(T);
    std::vector<unsigned char> after_10 = row();
    ASSERT_EQ(bsp.opaque_list.size(), 1u);
    vec2 offset_10 = bsp.opaque_list[0].scroll_pos[0];

    for (int tick = 0; tick < 1000; tick++) frame(tick * 7);
    frame(T);
    std::vector<unsigned char> after_1000 = row();
    vec2 offset_1000 = bsp.opaque_list[0].scroll_pos[0];

    const float expected = 0.37f * T / 125.0f - std::floor(0.37f * T / 125.0f);
    EXPECT_NEAR(offset_10.x, expected, 1e-5f);
    EXPECT_EQ(offset_10.x, offset_1000.x);
    EXPECT_EQ(offset_10.y, 0.0f);
    EXPECT_EQ(after_10, after_1000);

    // And a different time shows a different picture.
    frame(T + 30);
    EXPECT_NE(row(), after_10);
}

TEST_F(MapDrawGL, PortalFacesShowThePortalViewAndKeepTheirOwnTextures) {
    write("media/textures/t/a.tga", tga_solid(4, 4, 64, 128, 32, 255, false));
    DrawMap map;
    int portal = map.quad("textures/t/portal", -1, -1, 0, 1);
    map.quad("textures/t/base", 0, -1, 1, 1);
    load(map, std::string(blend_script) + R"(
textures/t/portal
{
    portal
    { map textures/t/a.tga }
}
)");
    unsigned char view[4] = {20, 220, 120, 255};
    bsp.portal_texture = gfx.LoadTexture(1, 1, GL_RGBA8, GL_RGBA, view, true, 0);
    texture_t& rec = bsp.texture_info[bsp.faces[portal].texture];
    const int own = rec.stage_tex[0];
    ASSERT_NE(own, 0);
    frame(0);
    expect_near(at(-0.5f, 0), {20, 220, 120}, "the portal camera's view");
    expect_near(at(0.5f, 0), {64, 128, 32}, "the next face draws its own texture");
    EXPECT_EQ(rec.stage_tex[0], own) << "the record keeps the texture it owns";
    gfx.DeleteTexture(bsp.portal_texture);
}

TEST_F(MapDrawGL, FacesWithoutShaderBlendByTheirTexturesAlpha) {
    write("media/textures/t/opaque.tga", tga_solid(4, 4, 10, 200, 10, 255, true));
    write("media/textures/t/plain.tga", tga_solid(4, 4, 200, 10, 10, 255, false));
    DrawMap map;
    map.quad("textures/t/opaque", -1, -1, 0, 1);
    map.quad("textures/t/plain", 0, -1, 1, 1);
    load(map, "");
    frame(0);
    ASSERT_EQ(bsp.opaque_list.size(), 1u);
    ASSERT_EQ(bsp.blend_list.size(), 1u);
    EXPECT_TRUE(bsp.blend_list[0].blend_alpha);
    expect_near(at(-0.5f, 0), {10, 200, 10}, "alpha channel: opaque pass");
    expect_near(at(0.5f, 0), {200, 10, 10}, "no alpha channel: blended, alpha 1");
}

}  // namespace
