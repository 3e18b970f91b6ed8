// The lighting program's uploads: what Select resets, the light arrays of Params, the fog cache,
// the stage effects and waves (read back from the program), and one lit pixel.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <filesystem>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/entity.h"
#include "render/light.h"
#include "render/shader.h"
#include "support/gl_fixture.h"

namespace {

matrix4 identity() { return matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

class LightingGL : public GLFixture {
protected:
    mLight2 light;
    GLuint program = 0;
    std::vector<std::unique_ptr<Entity>> owners;
    std::vector<std::unique_ptr<Light>> store;
    std::vector<Light*> lights;

    void SetUp() override {
        GLFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(light.init(&gfx, true), 0);
        program = (GLuint)light.program;
        light.Select();
    }

    float f(const std::string& name) {
        GLfloat v[16] = {0};
        glGetUniformfv(program, glGetUniformLocation(program, name.c_str()), v);
        return v[0];
    }
    std::vector<float> fv(const std::string& name, int n) {
        std::vector<float> v(16);
        glGetUniformfv(program, glGetUniformLocation(program, name.c_str()), v.data());
        v.resize((size_t)n);
        return v;
    }
    int i(const std::string& name) {
        GLint v = 0;
        glGetUniformiv(program, glGetUniformLocation(program, name.c_str()), &v);
        return v;
    }
    void add_lights(int n, bool active) {
        for (int k = 0; k < n; k++) {
            owners.emplace_back(new Entity());
            owners.back()->position = vec3((float)(owners.size() - 1), 10.0f, 20.0f);
            store.emplace_back(new Light(owners.back().get(), 999, 1.0f));
            store.back()->active = active;
            store.back()->color = vec3(1.0f, 0.5f, 0.25f);
            lights.push_back(store.back().get());
        }
    }
};

TEST_F(LightingGL, SelectUploadsTheResetValuesAndUnits) {
    EXPECT_EQ(light.num_shadowmap, 18);
    EXPECT_EQ(light.max_lights, 64);
    EXPECT_EQ(light.alpha, -1.0f);
    EXPECT_EQ(i("u_num_shadowmap"), 18);
    for (int k = 0; k < 4; k++) {
        std::string s = "[" + std::to_string(k) + "]";
        EXPECT_EQ(i("tex" + s), k);
        EXPECT_EQ(fv("u_tcmod_scale" + s, 2), (std::vector<float>{1.0f, 1.0f}));
        EXPECT_EQ(fv("u_tcmod_scroll" + s, 2), (std::vector<float>{0.0f, 0.0f}));
        EXPECT_EQ(f("u_rgbgen_scale" + s), 1.0f);
        EXPECT_EQ(f("u_tcmod_cos" + s), 1.0f);
        EXPECT_EQ(f("u_tcmod_sin" + s), 0.0f);
        EXPECT_EQ(i("u_env" + s), 0);
    }
    for (int k = 0; k < 18; k++) EXPECT_EQ(i("depth[" + std::to_string(k) + "]"), 10 + k);
    EXPECT_EQ(i("texture_lightmap"), 8);
    EXPECT_EQ(i("texture_normalmap"), 9);
    EXPECT_EQ(f("u_alpha"), -1.0f);
    EXPECT_EQ(f("u_contrast"), 1.0f);
    EXPECT_EQ(f("u_exposure"), 1.0f);
    EXPECT_EQ(i("u_lightmap_stage"), 0);
    EXPECT_NE(i("u_normalmap"), 0) << "the initial mode -1 is uploaded as a float";

    // Stored setters reach the program at the next Select only.
    light.set_contrast(1.5f);
    light.set_ambient(0.25f);
    EXPECT_EQ(f("u_contrast"), 1.0f);
    light.Select();
    EXPECT_EQ(f("u_contrast"), 1.5f);
    EXPECT_EQ(f("u_ambient"), 0.25f);
    // Per-stage effects are reset, other state is not.
    vec2 scroll(0.5f, 0.25f);
    light.tcmod_scroll(scroll, 2);
    light.turb(1, 255);
    light.Select();
    EXPECT_EQ(fv("u_tcmod_scroll[2]", 2), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(i("u_water[1]"), 255);
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(LightingGL, ParamsUploadsAtMost64LightsRelativeToTheEye) {
    add_lights(70, true);
    matrix4 mvp = identity();
    vec3 eye(1.0f, 2.0f, 3.0f);
    light.Params(mvp, lights, lights.size(), eye, 1234);
    EXPECT_EQ(light.num_lights, 64);
    EXPECT_EQ(i("u_num_lights"), 64);
    EXPECT_EQ(i("u_time"), 1234);
    EXPECT_EQ(fv("u_position[63]", 4), (std::vector<float>{62.0f, 8.0f, 17.0f, 1.0f}));
    EXPECT_EQ(fv("u_color[5]", 4), (std::vector<float>{1.0f, 0.5f, 0.25f, 300.0f / 500.0f}));

    light.set_max(16);
    light.Params(mvp, lights, lights.size(), eye, 0);
    EXPECT_EQ(i("u_num_lights"), 16);
    EXPECT_EQ(light.num_lights, 64) << "all 64 entries are still uploaded";
    EXPECT_EQ(fv("u_position[40]", 4), (std::vector<float>{39.0f, 8.0f, 17.0f, 1.0f}));
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(LightingGL, InactiveLightsKeepTheirSlotAsZero) {
    add_lights(1, true);
    add_lights(1, false);
    add_lights(1, true);
    matrix4 mvp = identity();
    vec3 eye(0, 0, 0);
    light.Params(mvp, lights, 3, eye, 0);
    EXPECT_EQ(light.num_lights, 3);
    EXPECT_EQ(fv("u_position[1]", 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(fv("u_color[1]", 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(fv("u_position[2]", 4), (std::vector<float>{2.0f, 10.0f, 20.0f, 1.0f}));
    // A count beyond the list reads no further than the list.
    light.Params(mvp, lights, 50, eye, 0);
    EXPECT_EQ(light.num_lights, 3);
}

TEST_F(LightingGL, FogUploadsOnlyWhenItsLevelChanges) {
    vec3 red(1, 0, 0), blue(0, 0, 1);
    light.set_fog(0.5f, 200.0f, 1500.0f, red);
    EXPECT_EQ(f("u_fog"), 0.5f);
    EXPECT_EQ(f("u_fog_start"), 200.0f);
    light.set_fog(0.5f, 100.0f, 900.0f, blue);
    EXPECT_EQ(f("u_fog_start"), 200.0f);
    EXPECT_EQ(fv("u_fog_color", 3), (std::vector<float>{1, 0, 0}));
    light.set_fog(0.0f, 100.0f, 900.0f, blue);
    EXPECT_EQ(f("u_fog"), 0.0f);
    EXPECT_EQ(f("u_fog_end"), 900.0f);
}

TEST_F(LightingGL, StageSetters) {
    light.tcmod_rotate(90.0f, 1);
    EXPECT_FLOAT_EQ(f("u_tcmod_sin[1]"), 1.0f);
    EXPECT_NEAR(f("u_tcmod_cos[1]"), 0.0f, 1e-6);
    vec2 scale(2.0f, 3.0f);
    light.tcmod_scale(scale, 3);
    EXPECT_EQ(fv("u_tcmod_scale[3]", 2), (std::vector<float>{2.0f, 3.0f}));
    light.rgbgen_scale(0, 0.5f);
    light.envmap(2, 255);
    light.alphatest(3, 2);
    light.portal(255);
    light.set_depth(1);
    light.set_lightmap_stage(1);
    light.set_tone(2);
    light.set_num_shadowmap(4);
    light.set_alpha(0.75f);
    light.set_lightmap(0.5f);
    light.set_normalmap(0);
    EXPECT_EQ(f("u_rgbgen_scale[0]"), 0.5f);
    EXPECT_EQ(i("u_env[2]"), 255);
    EXPECT_EQ(i("u_alphatest[3]"), 2);
    EXPECT_EQ(i("u_portal"), 255);
    EXPECT_EQ(i("u_depth"), 1);
    EXPECT_EQ(i("u_lightmap_stage"), 1);
    EXPECT_EQ(i("u_tone"), 2);
    EXPECT_EQ(i("u_num_shadowmap"), 4);
    EXPECT_EQ(f("u_alpha"), 0.75f);
    EXPECT_EQ(f("u_lightmap"), 0.5f);
    EXPECT_EQ(i("u_normalmap"), 0);
    EXPECT_EQ(light.normalmap, 0.0f);
    matrix4 m = identity();
    m.m[12] = 7.0f;
    light.set_shadow_matrix(17, m);
    EXPECT_EQ(fv("shadow_matrix[17]", 16)[12], 7.0f);
    vec4 planes[4] = {vec4(1, 0, 0, 1), vec4(0, 1, 0, 2), vec4(0, 0, 1, 3), vec4(1, 1, 1, 4)};
    light.set_clip(planes);
    EXPECT_EQ(fv("u_clip3", 4), (std::vector<float>{1, 1, 1, 4}));
    for (int k = 0; k < 4; k++) EXPECT_TRUE(glIsEnabled(GL_CLIP_DISTANCE0 + k));
    for (int k = 0; k < 4; k++) glDisable(GL_CLIP_DISTANCE0 + k);
    // Stage and shadow indices out of range change nothing and raise no GL error.
    light.tcmod_scale(scale, 4);
    light.rgbgen_wave(wave_form_t{WAVE_SIN, 1, 0, 1, 0}, 5, -1);
    light.set_shadow_matrix(18, m);
    EXPECT_FALSE(gfx.error_check());
}

// The wave values as uploaded, including the fixed timing: phases are reduced to one period, the
// triangle repeats and the square's off half uploads the neutral scale.
TEST_F(LightingGL, WavesUploadTheirValues) {
    const float pi = 3.14159265f;
    // rgbgen square: frequency 10, t = 1 -> trunc(1 + phase) is odd with phase 0.
    light.rgbgen_wave({WAVE_SQUARE, 0.0f, 0.5f, 0.0f, 10.0f}, 1, 0);
    EXPECT_NEAR(f("u_rgbgen_scale[0]"), 4.0f / pi * 0.5f + 0.5f, 1e-5);
    light.rgbgen_scale(0, 0.3f);
    light.rgbgen_wave({WAVE_SQUARE, 0.0f, 0.5f, 0.0f, 10.0f}, 2, 0);
    EXPECT_EQ(f("u_rgbgen_scale[0]"), 1.0f) << "the off half uploads the neutral value";
    light.tcmod_stretch({WAVE_SQUARE, 0.0f, 2.0f, 0.0f, 1.0f}, 1, 1);
    EXPECT_NEAR(f("u_tcmod_scale[1]"), 4.0f / pi * 2.0f, 1e-5);
    light.tcmod_stretch({WAVE_SQUARE, 0.0f, 2.0f, 0.0f, 1.0f}, 4, 1);
    EXPECT_EQ(fv("u_tcmod_scale[1]", 2), (std::vector<float>{1.0f, 1.0f}));

    // Stretch sine with a zero rate runs at 0.1 (the sine's rate is the script's phase).
    light.tcmod_stretch({WAVE_SIN, 1.0f, 0.0f, 0.0f, 0.0f}, 10, 2);
    float amplitude = 0.8f / 2.25f + 0.8f;
    EXPECT_NEAR(f("u_tcmod_scale[2]"), (float)fsin(1.0) * amplitude, 1e-5);

    // Triangle: one period is 2 in its argument, so t and t + 2 / (0.5 frequency) agree.
    light.rgbgen_wave({WAVE_TRIANGLE, 0.0f, 1.0f, 0.25f, 1.0f}, 12, 3);
    float a = f("u_rgbgen_scale[3]");
    light.rgbgen_wave({WAVE_TRIANGLE, 0.0f, 1.0f, 0.25f, 1.0f}, 12 + 40 * 1000, 3);
    EXPECT_NEAR(f("u_rgbgen_scale[3]"), a, 1e-4);
    EXPECT_GE(a, -1.0f);
    EXPECT_LE(a, 1.0f);
    light.tcmod_stretch({WAVE_TRIANGLE, 0.0f, 1.0f, 0.0f, 1.0f}, 1000001, 0);
    EXPECT_LE(std::fabs(f("u_tcmod_scale[0]")), 1.0f) << "a triangle stays within its amplitude";

    // Sawtooths stay within their range at any time.
    light.rgbgen_wave({WAVE_SAWTOOTH, 0.0f, 1.0f, 0.0f, 3.0f}, 987654, 1);
    EXPECT_LE(std::fabs(f("u_rgbgen_scale[1]")), 0.7854f);
    light.tcmod_stretch({WAVE_INVERSE_SAWTOOTH, 0.0f, 2.0f, 0.1f, 3.0f}, 987654, 1);
    EXPECT_LE(std::fabs(f("u_tcmod_scale[1]")), 2 * 0.7854f);

    // A huge frequency from a shader script and a long uptime: the uploaded value is the one of
    // the phase reduced to one period. With a frequency of 2^40 and the time 2e9 the triangles'
    // phases are even whole numbers, the start of a period; the square's is in its off half.
    const float huge = 1099511627776.0f;
    light.tcmod_stretch({WAVE_TRIANGLE, 0.0f, 1.0f, 0.0f, huge}, 2000000000, 0);
    EXPECT_EQ(fv("u_tcmod_scale[0]", 2), (std::vector<float>{-1.0f, -1.0f}));
    light.rgbgen_wave({WAVE_TRIANGLE, 0.0f, 0.5f, 0.0f, huge}, 2000000000, 0);
    EXPECT_EQ(f("u_rgbgen_scale[0]"), -0.5f);
    light.rgbgen_scale(0, 0.3f);
    light.rgbgen_wave({WAVE_SQUARE, 0.0f, 0.5f, 0.0f, huge}, 2000000000, 0);
    EXPECT_EQ(f("u_rgbgen_scale[0]"), 1.0f);
    light.rgbgen_wave({WAVE_SIN, 1.0f, 0.0f, 1.0e38f, 0.0f}, 2000000000, 2);
    EXPECT_LE(std::fabs(f("u_rgbgen_scale[2]")), 1.0f);
    EXPECT_FALSE(gfx.error_check());
}

// One lit pixel: a red stage texture under the full lightmap level and no lightmap bound (the
// vertex colour, white, stands in), with brightness and a point light adding up as expected.
TEST_F(LightingGL, DrawsAStageTextureLit) {
    vertex_t v[4] = {};
    const float p[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int k = 0; k < 4; k++) {
        v[k].position = vec3(p[k][0], p[k][1], 0);
        v[k].texcoord = vec2((p[k][0] + 1) / 2, (p[k][1] + 1) / 2);
        v[k].normal = vec3(0, 0, 1);
        v[k].color = (int)0xFFFFFFFF;
    }
    unsigned idx[6] = {0, 1, 3, 0, 3, 2};
    int ibo = gfx.CreateIndexBuffer(idx, 6);
    int vbo = gfx.CreateVertexBuffer(v, 4, false);
    unsigned char red[4] = {200, 0, 0, 255};
    int tex = gfx.LoadTexture(1, 1, GL_RGBA8, GL_RGBA, red, true, 0);
    gfx.CullFace(2);
    glDisable(GL_DEPTH_TEST);

    auto draw = [&]() {
        gfx.resize(8, 8);
        gfx.clear();
        gfx.SelectTexture(0, tex);
        gfx.SelectIndexBuffer(ibo);
        gfx.SelectVertexBuffer(vbo);
        gfx.DrawArrayTri(0, 0, 6, 4);
        return GLTestWindow::read_rgba(4, 4, 1, 1);
    };
    light.set_ambient(0.0f);
    light.set_lightmap(1.0f);
    light.Select();
    matrix4 mvp = identity();
    vec3 eye(0, 0, 0);
    light.Params(mvp, lights, 0, eye, 0);
    std::vector<unsigned char> px = draw();
    EXPECT_NEAR(px[0], 200, 2);
    EXPECT_EQ(px[1], 0);

    light.set_lightmap(0.25f);
    light.Select();
    px = draw();
    EXPECT_NEAR(px[0], 50, 2);
    // A white light straight above the quad adds its full colour on the red channel.
    add_lights(1, true);
    owners[0]->position = vec3(0, 0, 1);
    store[0]->color = vec3(1, 1, 1);
    light.Params(mvp, lights, 1, eye, 0);
    px = draw();
    EXPECT_GT(px[0], 100);
    EXPECT_EQ(px[1], 0) << "the stage texture has no green to light";
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(LightingGL, PlainVariantBuilds) {
    mLight2 plain;
    ASSERT_EQ(plain.init(&gfx, false), 0);
    plain.Select();
    EXPECT_FALSE(gfx.error_check()) << "uniforms the plain program lacks are ignored";
}

TEST_F(LightingGL, FailedBuildSelectsNothing) {
    std::filesystem::remove("media/glsl");
    mLight2 broken;
    EXPECT_EQ(broken.init(&gfx, true), -1);
    EXPECT_EQ(broken.program, -1);
    light.Select();
    broken.Select();
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    EXPECT_FALSE(gfx.error_check()) << "a failed program uploads nothing";
}

}  // namespace
