// The map drawn on a tiny hand-made map and read back: blend stages add and multiply, the alpha
// test modes, brush models by their mover offset, lightmap stages on flat and curved faces,
// scrolling that depends on the time alone, the map's light (texture times the brightened
// lightmap or vertex light, never burnt to white), the sky's layers and the light cap.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "files/archives.h"
#include "map/bsp_q3.h"
#include "engine/entity.h"
#include "fixtures/draw_map.h"
#include "render/light.h"
#include "map/parse.h"
#include "render/shader.h"
#include "support/gl_fixture.h"
#include "support/gl_map_lighting.h"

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

    void map_lighting() { set_map_lighting(light); }

    // The pixel at clip coordinates (x, y).
    rgb_t at(float x, float y) {
        int px = int((x + 1) * 0.5f * window_width), py = int((y + 1) * 0.5f * window_height);
        std::vector<unsigned char> p = GLTestWindow::read_rgba(px, py, 1, 1);
        return {p[0], p[1], p[2]};
    }

    // The left half a world face and the right half an unmoved brush model, both without shader
    // (so lit; a shader's texture stages are not) in a texture of the colour given, and a blended
    // strip over the world's top, so that the blend pass runs before the brush model is drawn.
    void load_world_and_brush_model(uint8_t r, uint8_t g, uint8_t b);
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

void MapDrawGL::load_world_and_brush_model(uint8_t r, uint8_t g, uint8_t b) {
    write("media/textures/t/plain.tga", tga_solid(4, 4, r, g, b, 255, true));
    write("media/textures/t/b.tga", tga_solid(4, 4, 64, 32, 96, 255, false));
    DrawMap map;
    map.quad("textures/t/plain", -1, -1, 0, 1);
    map.quad("textures/t/add", -1, 0.5f, 0, 1);
    int mover = map.quad("textures/t/plain", 0, -1, 1, 1, 0.0f, -1, false);
    map.brush_model({mover});
    load(map, blend_script);
}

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

    // Another component's blend call between frames must not leave the cached blend function stale.
    gfx.Blend(true);
    gfx.BlendFunc(BLEND_ALPHA);
    frame(1);
    expect_near(at(-0.75f, 0), {128, 160, 128}, "add again after a foreign blend call");
    expect_near(at(-0.25f, 0), {32, 128, 8}, "filter again after a foreign blend call");
    EXPECT_FALSE(gfx.error_check());
}

// The two pairs that keep the destination in their sum blend like any other: "gl_zero gl_one" leaves
// what is behind unchanged, "gl_one gl_src_color" adds the source and the source times the
// destination. Drawn opaque, both would cover the face behind with their texture.
TEST_F(MapDrawGL, StagesThatKeepTheDestinationBlendOverIt) {
    write("media/textures/t/a.tga", tga_solid(4, 4, 64, 128, 32, 255, false));
    write("media/textures/t/b.tga", tga_solid(4, 4, 64, 32, 96, 255, false));
    DrawMap map;
    map.quad("textures/t/base", -1.0f, -1, 0.0f, 1);
    map.quad("textures/t/base", 0.0f, -1, 1.0f, 1);
    map.quad("textures/t/keep", -1.0f, -1, 0.0f, 1);
    map.quad("textures/t/lighten", 0.0f, -1, 1.0f, 1);
    load(map, std::string(blend_script) + R"(
textures/t/keep
{
    {
        map textures/t/b.tga
        blendfunc gl_zero gl_one
    }
}
textures/t/lighten
{
    {
        map textures/t/b.tga
        blendfunc gl_one gl_src_color
    }
}
)");
    frame(0);
    ASSERT_EQ(bsp.opaque_list.size(), 2u);
    ASSERT_EQ(bsp.blend_list.size(), 2u);
    expect_near(at(-0.5f, 0), {64, 128, 32}, "zero-one: the face behind, unchanged");
    // 64 + 64 * 64 / 255, 32 + 32 * 128 / 255, 96 + 96 * 32 / 255
    expect_near(at(0.5f, 0), {80, 48, 108}, "one-src_color: source plus source times destination");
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
    load_world_and_brush_model(64, 128, 32);
    light.set_ambient(0.5f);
    frame(0);
    expect_near(at(-0.5f, -0.5f), {32, 64, 16}, "the world at half light");
    expect_near(at(0.5f, -0.5f), {32, 64, 16}, "the unmoved brush model at the same light");
}

// Lightmapped faces in both orders of the usual two stages, and faces without shader.
const char* lit_script = R"(
textures/t/lm_first
{
    { map $lightmap }
    { map textures/t/grey.tga
      blendfunc filter }
}
textures/t/lm_last
{
    { map textures/t/grey.tga }
    { map $lightmap
      blendfunc filter }
}
)";

// A face without a lightmap (index -1) is lit by its vertex light as a lightmapped face is by its
// lightmap, with or without shader; its lightmap stage does not draw an empty (black) unit.
TEST_F(MapDrawGL, FacesWithoutALightmapAreLitByTheirVertexLight) {
    write("media/textures/t/grey.tga", tga_solid(4, 4, 200, 200, 200, 255, true));
    const uint8_t vertex_light[4] = {20, 40, 60, 255};
    struct {
        const char* texture;
        int lightmap;
        const char* what;
    } cases[] = {
        {"textures/t/grey", -1, "no shader, no lightmap"},
        {"textures/t/lm_first", -1, "lightmap stage first, no lightmap"},
        {"textures/t/lm_last", -1, "lightmap stage last, no lightmap"},
        {"textures/t/lm_first", 0, "the same light from a lightmap"},
    };
    DrawMap map;
    const int n = int(sizeof(cases) / sizeof(cases[0]));
    for (int k = 0; k < n; k++)
        map.quad(cases[k].texture, -1 + 2.0f * k / n, -1, -1 + 2.0f * (k + 1) / n, 1, 0.0f, cases[k].lightmap, true,
                 vertex_light);
    load(map, lit_script, {{20, 40, 60}});
    map_lighting();
    frame(0);
    // The light times the content's overbright (4), times the texture: 200 x (20, 40, 60) x 4 / 255.
    for (int k = 0; k < n; k++) expect_near(at(-1 + (2.0f * k + 1) / n, 0), {63, 125, 188}, cases[k].what);
    EXPECT_FALSE(gfx.error_check());
}

// Lit only by its lightmap a face shows its texture times the lightmap brightened by the
// content's overbright; a light brighter than 1 is scaled down by its brightest channel, so the
// face keeps the light's hue and never shows brighter than its texture. Brightness, exposure,
// tone, contrast and the ambient level act on that.
TEST_F(MapDrawGL, MapLightIsTheTextureTimesTheBrightenedLightmap) {
    write("media/textures/t/grey.tga", tga_solid(4, 4, 200, 200, 200, 255, true));
    enum { DIM, BRIGHT, FULL };
    struct {
        const char* texture;
        int lightmap;
        rgb_t want;
        const char* what;
    } faces[] = {
        {"textures/t/grey", DIM, {63, 125, 188}, "no shader, dim light: 200 x (20, 40, 60) x 4 / 255"},
        {"textures/t/grey", BRIGHT, {50, 100, 200}, "no shader, bright light: its hue at the texture's level"},
        {"textures/t/lm_first", BRIGHT, {50, 100, 200}, "lightmap then texture"},
        {"textures/t/lm_last", DIM, {63, 125, 188}, "texture then lightmap"},
        {"textures/t/grey", FULL, {200, 200, 200}, "full light: the texture itself, not white"},
    };
    DrawMap map;
    const int n = int(sizeof(faces) / sizeof(faces[0]));
    auto column = [&](int k) { return -1 + (2.0f * k + 1) / n; };
    for (int k = 0; k < n; k++)
        map.quad(faces[k].texture, -1 + 2.0f * k / n, -1, -1 + 2.0f * (k + 1) / n, 1, 0.0f, faces[k].lightmap);
    load(map, lit_script, {{20, 40, 60}, {60, 120, 240}, {255, 255, 255}});
    map_lighting();
    frame(0);
    for (int k = 0; k < n; k++) expect_near(at(column(k), 0), faces[k].want, faces[k].what);

    // The settings, on the first face (light (0.314, 0.627, 0.941), colour (0.246, 0.492, 0.738)).
    struct {
        void (*set)(mLight2&);
        rgb_t want;
        const char* what;
    } settings[] = {
        {[](mLight2& l) { l.set_exposure(0.5f); }, {31, 63, 94}, "r_exposure 0.5 halves the colour"},
        {[](mLight2& l) { l.set_brightness(0.1f); }, {88, 151, 214}, "r_brightness 1.1 adds 0.1"},
        {[](mLight2& l) { l.set_tone(2); }, {50, 84, 108}, "r_tone 2: c / (1 + c)"},
        {[](mLight2& l) { l.set_tone(1); }, {56, 99, 133}, "r_tone 1: 1 - exp(-c)"},
        {[](mLight2& l) { l.set_contrast(1.0f); }, {31, 63, 94}, "r_contrast 1 halves the lightmap's light"},
        {[](mLight2& l) { l.set_ambient(0.2f); }, {90, 145, 200}, "r_ambient 0.2 adds to the light, then the clamp"},
    };
    for (auto& c : settings) {
        map_lighting();
        c.set(light);
        frame(1);
        expect_near(at(column(0), 0), c.want, c.what);
    }
    EXPECT_FALSE(gfx.error_check());
}

// The sky's stages are not lit: its texels reach the screen as they are, with the map's lighting,
// and a layer over the first combines by its own blend function.
TEST_F(MapDrawGL, SkyLayersShowTheirTexelsUnlit) {
    write("media/textures/t/sky.tga", tga_solid(4, 4, 30, 90, 200, 255, false));
    write("media/textures/t/half.tga", tga_solid(4, 4, 128, 128, 128, 255, false));
    write("media/textures/t/dim.tga", tga_solid(4, 4, 40, 40, 40, 255, false));
    struct {
        const char* layers;
        rgb_t want;
        const char* what;
    } cases[] = {
        {"{ map textures/t/sky.tga }", {30, 90, 200}, "one stage: its texels"},
        {"{ map textures/t/sky.tga }\n{ map textures/t/half.tga\n blendfunc filter }", {15, 45, 100},
         "a filter layer darkens"},
        {"{ map textures/t/sky.tga }\n{ map textures/t/dim.tga\n blendfunc add }", {70, 130, 240},
         "an add layer brightens"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        DrawMap map;
        map.quad("textures/t/grey", -1, -1, -0.5f, 1, 0.0f, 0);
        map.quad("textures/t/sky", 0.9f, 0.9f, 1, 1);  // the sky face itself is not drawn
        write("media/textures/t/grey.tga", tga_solid(4, 4, 200, 200, 200, 255, true));
        load(map, std::string("textures/t/sky\n{\n surfaceparm sky\n") + c.layers + "\n}\n", {{20, 40, 60}});
        make_screen_quad(gfx, bsp.sky_ibo, bsp.sky_vbo, 0.5f);  // the sky mesh, behind the map's faces
        bsp.sky_num_verts = 4;
        bsp.sky_num_indices = 6;
        map_lighting();
        light.set_ambient(0.2f);  // as a map load sets it: the sky takes no part in it
        frame(0);
        EXPECT_EQ(bsp.sky_face, 1);
        expect_near(at(0.5f, 0), c.want, "the sky");
        EXPECT_GT(at(-0.75f, 0).r, 70) << "the lit face stays in front";
        gfx.DeleteVertexBuffer(bsp.sky_vbo);
        gfx.DeleteIndexBuffer(bsp.sky_ibo);
        bsp.unload(gfx);
        free_shaders(shaders);
    }
    EXPECT_FALSE(gfx.error_check());
}

// The world and the brush models drawn after the blend pass get at most the program's cap on
// lights: two lights under a cap of one light the map as the first light alone does.
TEST_F(MapDrawGL, TheLightCapHoldsBeforeAndAfterTheBlendPass) {
    load_world_and_brush_model(200, 200, 200);
    // Two dim lights in front of the faces, and no other light.
    std::vector<std::unique_ptr<Entity>> owners;
    std::vector<std::unique_ptr<Light>> store;
    std::vector<Light*> lights;
    for (int k = 0; k < 2; k++) {
        owners.emplace_back(new Entity());
        owners.back()->position = vec3(0.0f, 0.0f, -1.0f);
        store.emplace_back(new Light(owners.back().get(), 999, 1.0f));
        store.back()->active = true;
        store.back()->color = vec3(0.25f, 0.25f, 0.25f);
        lights.push_back(store.back().get());
    }
    light.set_ambient(0.0f);
    auto draw = [&](size_t count, int cap) {
        light.set_max(cap);
        gfx.clear();
        light.Select();
        matrix4 mvp = identity();
        vec3 eye(0, 0, 0);
        light.Params(mvp, lights, count, eye, 0);
        bsp.render(eye, gfx, shaders, light, 0);
        return std::make_pair(at(-0.5f, -0.5f), at(0.5f, -0.5f));
    };
    const auto one = draw(1, 64), both = draw(2, 64), capped = draw(2, 1);
    EXPECT_GT(one.first.r, 20) << "the light reaches the world";
    EXPECT_GT(both.first.r, one.first.r + 20) << "the second light adds";
    expect_near(one.second, one.first, "one light: the brush model as the world");
    expect_near(capped.first, one.first, "capped: the world under the first light alone");
    expect_near(capped.second, one.first, "capped: the brush model under the first light alone");
    EXPECT_FALSE(gfx.error_check());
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
    // The lightmap stage is the light: the ambient level is not added on top here, and the
    // lightmap comes out as stored (no overbright).
    light.set_ambient(0.0f);
    bsp.overbright = 1.0f;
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
    bsp.overbright = 1.0f;  // the lightmaps come out as stored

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
    EXPECT_EQ(bsp.blend_list[0].blend, BLEND_ALPHA);
    expect_near(at(-0.5f, 0), {10, 200, 10}, "alpha channel: opaque pass");
    expect_near(at(0.5f, 0), {200, 10, 10}, "no alpha channel: blended, alpha 1");
}

}  // namespace

namespace {

// The picture batched and unbatched at each time given, for maps that exercise what batching may
// not change: stage and blend order, per-entry texture-coordinate animation, and a face listed by
// two leaves drawn once.
struct batch_case_t {
    const char* what;
    void (*build)(DrawMap& map);
    std::vector<int> ticks;
};

const char* scroll_script = R"(
textures/t/scroll
{
    { map textures/t/stripes.tga
      tcmod scroll 0.37 0 }
}
textures/t/lit1
{
    { map textures/t/a.tga }
    { map textures/t/c.tga
      blendfunc filter }
}
textures/t/lit2
{
    { map textures/t/b.tga }
    { map textures/t/c.tga
      blendfunc filter }
    { map textures/t/b.tga
      blendfunc add }
}
)";

TEST_F(MapDrawGL, BatchedDrawingGivesTheUnbatchedPicture) {
    write("media/textures/t/a.tga", tga_solid(4, 4, 64, 128, 32, 255, false));
    write("media/textures/t/b.tga", tga_solid(4, 4, 64, 32, 96, 255, false));
    write("media/textures/t/c.tga", tga_solid(4, 4, 128, 255, 64, 255, false));
    write("media/textures/t/black.tga", tga_solid(4, 4, 0, 0, 0, 255, false));
    std::vector<uint8_t> px;
    for (int x = 0; x < 8; x++) px.insert(px.end(), {uint8_t(30 * x), uint8_t(10 * x), 0, 255});
    write("media/textures/t/stripes.tga", tga_image(8, 1, px, false));

    const batch_case_t cases[] = {
        {"additive and filter stages, interleaved over one place",
         [](DrawMap& m) {
             for (float x = -1.0f; x < 0.9f; x += 0.5f) m.quad("textures/t/base", x, -1, x + 0.5f, 1);
             m.quad("textures/t/add", -1.0f, -1, -0.5f, 1);
             m.quad("textures/t/filter", -0.5f, -1, 0.0f, 1);
             m.quad("textures/t/filter1", 0.0f, -1, 0.5f, 1);
             // add, filter, add over the same rectangle: the second add must not join the first.
             m.quad("textures/t/add", 0.5f, -1, 1.0f, 0);
             m.quad("textures/t/filter", 0.5f, -1, 1.0f, 0);
             m.quad("textures/t/add", 0.5f, -1, 1.0f, 0);
             m.quad("textures/t/add", 0.5f, 0, 1.0f, 1);
         },
         {0}},
        {"a scrolling stage on flat and curved faces at two times",
         [](DrawMap& m) {
             m.quad("textures/t/scroll", -1, -1, 0, 1);
             m.patch("textures/t/scroll", 0, -1, 1, 1, 0.0f, -1, 5, 3);
         },
         {0, 5000}},
        {"stages over faces of their own, with a face of blended stages alone among them",
         [](DrawMap& m) {
             m.quad("textures/t/lit1", -1.0f, -1, -0.5f, 1);
             m.quad("textures/t/lit2", -0.5f, -1, 0.0f, 1);
             m.quad("textures/t/add", -0.5f, -1, 0.5f, 0);
             m.quad("textures/t/lit1", 0.0f, -1, 0.5f, 1);
             m.quad("textures/t/lit2", 0.5f, -1, 1.0f, 1);
             m.quad("textures/t/lit1", -1.0f, 0.5f, 1.0f, 1, 0.5f);
         },
         {0}},
        {"a blended face listed by two leaves",
         [](DrawMap& m) {
             m.both_leaves = true;
             m.quad("textures/t/base", -1, -1, 1, 1);
             m.quad("textures/t/add", -1, -1, 0, 1);
             m.quad("textures/t/add", 0, -1, 1, 1);
         },
         {0}},
    };
    for (const batch_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        if (bsp.loaded) bsp.unload(gfx);
        free_shaders(shaders);
        DrawMap map;
        c.build(map);
        load(map, std::string(blend_script) + scroll_script);
        for (int tick : c.ticks) {
            bsp.batching_on = false;
            frame(tick);
            const std::vector<unsigned char> unbatched = GLTestWindow::read_rgba(0, 0, window_width, window_height);
            const size_t entries = bsp.opaque_list.size() + bsp.blend_list.size();
            const size_t lone = bsp.opaque_batches.size() + bsp.blend_batches.size();
            bsp.batching_on = true;
            frame(tick);
            const std::vector<unsigned char> batched = GLTestWindow::read_rgba(0, 0, window_width, window_height);
            EXPECT_EQ(lone, entries) << "unbatched: one draw an entry";
            EXPECT_LT(bsp.opaque_batches.size() + bsp.blend_batches.size(), entries) << "batched: some entries merge";
            EXPECT_EQ(batched, unbatched) << "tick " << tick;
            EXPECT_NE(batched, std::vector<unsigned char>(batched.size(), 0)) << "something was drawn";
        }
    }
    EXPECT_FALSE(gfx.error_check());
}

// One draw for each run of entries that share texture, stage and lightmap; a blended run stops at
// an entry of another kind between.
TEST_F(MapDrawGL, DrawCallsAreOneForEachTextureStageAndLightmap) {
    write("media/textures/t/a.tga", tga_solid(4, 4, 64, 128, 32, 255, false));
    write("media/textures/t/b.tga", tga_solid(4, 4, 64, 32, 96, 255, false));
    write("media/textures/t/c.tga", tga_solid(4, 4, 128, 255, 64, 255, false));
    DrawMap map;
    for (int k = 0; k < 4; k++) map.quad("textures/t/base", -1.0f + 0.5f * k, -1, -0.5f + 0.5f * k, 1, 0.0f, k % 2);
    map.quad("textures/t/add", -1, -1, 0, 0);
    map.quad("textures/t/add", 0, -1, 1, 0);
    map.quad("textures/t/filter", -1, 0, 1, 1);
    map.quad("textures/t/add", -1, 0, 1, 1);
    load(map, blend_script, {{10, 20, 30}, {30, 20, 10}});
    struct {
        bool batched;
        int calls;
    } const rows[] = {{false, 8}, {true, 2 + 1 + 1 + 1}};
    for (const auto& r : rows) {
        bsp.batching_on = r.batched;
        frame(0);
        gfx.drawcalls = 0;
        frame(0);
        EXPECT_EQ(gfx.drawcalls, r.calls) << (r.batched ? "batched" : "unbatched");
        EXPECT_EQ(bsp.batch_draws, r.calls);
    }
    // The batch indices go up once per rebuild, not once per frame.
    const int64_t uploaded = gfx.buffer_bytes;
    frame(1);
    frame(2);
    EXPECT_EQ(gfx.buffer_bytes, uploaded);
}

}  // namespace
