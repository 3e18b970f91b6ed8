// The frame's render targets and screenshots: start-up makes the targets once (a size given before
// it only waits for it), the targets follow the window size, the aspect ratio survives a zero
// height, zoom narrows the view, and screenshots are numbered, never overwrite a file and read a
// multisampled target through its resolved copy.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "support/gl_bare_engine.h"
#include "support/gl_live_names.h"

namespace {

class FrameGL : public BareEngineGL {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        if (HasFatalFailure()) return;
        start_engine();
    }

    // Fills the scene target with one colour.
    void paint_scene(float r, float g, float b) {
        engine->renderer.graphics.bindFramebuffer((int)engine->renderer.fb_main, 1);
        glViewport(0, 0, engine->renderer.target_width, engine->renderer.target_height);
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);
        engine->renderer.graphics.bindFramebuffer(0, 1);
    }
};

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool finite(const matrix4& m) {
    for (float v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

TEST_F(FrameGL, TargetsFollowTheWindowAndTheAspectSurvivesZeroHeight) {
    Engine& e = *engine;
    e.res_scale = 1.0f;
    e.resize(800, 600);
    EXPECT_EQ(e.renderer.target_width, 800);
    EXPECT_EQ(e.renderer.target_height, 600);
    EXPECT_STREQ(e.menu.d_resolution, "800x600");
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, e.renderer.fb_main_color);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    matrix4 expected;
    expected.perspective(e.fov, 800.0f / 600.0f, e.znear, e.zfar, e.infinite_far);
    for (int k = 0; k < 16; k++) EXPECT_FLOAT_EQ(e.projection.m[k], expected.m[k]) << k;

    // A float division: 800 / 600 is not 1.
    EXPECT_GT(e.projection.m[5] / e.projection.m[0], 1.3f);

    e.resize(800, 0);
    EXPECT_TRUE(finite(e.projection));
    EXPECT_GE(e.renderer.target_height, 1);
    EXPECT_EQ(e.renderer.graphics.height, 0);

    e.resize(640, 480);
    e.zoom(2.0f);
    matrix4 zoomed;
    zoomed.perspective(e.fov / 2.0f, 640.0f / 480.0f, e.znear, e.zfar, e.infinite_far);
    EXPECT_FLOAT_EQ(e.projection.m[0], zoomed.m[0]);
    EXPECT_GT(e.projection.m[0], expected.m[0]) << "a narrower view magnifies";
    e.resize(640, 480);
    matrix4 plain;
    plain.perspective(e.fov, 640.0f / 480.0f, e.znear, e.zfar, e.infinite_far);
    EXPECT_FLOAT_EQ(e.projection.m[0], plain.m[0]) << "resize restores the field of view";
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

TEST_F(FrameGL, ScreenshotsAreNumberedAndNeverOverwrite) {
    Engine& e = *engine;
    e.resize(40, 30);
    ASSERT_TRUE(scratch->write("Screenshot0.bmp", "keep me"));
    paint_scene(1.0f, 0.5f, 0.0f);
    unsigned average = 0;
    e.screenshot(average, false);
    paint_scene(0.0f, 0.0f, 1.0f);
    e.screenshot(average, false);
    EXPECT_EQ(slurp("Screenshot0.bmp"), "keep me");

    std::string first = slurp("Screenshot1.bmp"), second = slurp("Screenshot2.bmp");
    ASSERT_EQ(first.size(), 54u + 40 * 30 * 4);
    ASSERT_EQ(second.size(), first.size());
    // Blue, green, red, zero.
    EXPECT_EQ((unsigned char)first[54], 0);
    EXPECT_NEAR((unsigned char)first[55], 128, 1);
    EXPECT_EQ((unsigned char)first[56], 255);
    EXPECT_EQ((unsigned char)first[57], 0);
    EXPECT_EQ((unsigned char)second[54], 255);
    EXPECT_EQ((unsigned char)second[56], 0);
    EXPECT_NEAR(average, 29, 1) << "the luminance of pure blue";

    // Quiet: measured, nothing written.
    e.screenshot(average, true);
    EXPECT_FALSE(std::ifstream("Screenshot3.bmp").good());
}

TEST_F(FrameGL, AMultisampledSceneIsResolvedBeforeItIsRead) {
    Engine& e = *engine;
    e.renderer.multisample = 4;
    e.resize(32, 32);
    GLint samples = 0;
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, e.renderer.fb_main_color);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &samples);
    ASSERT_GT(samples, 1) << "the scene target is multisampled";
    paint_scene(0.0f, 1.0f, 0.0f);
    unsigned average = 0;
    e.screenshot(average, false);
    std::string shot = slurp("Screenshot0.bmp");
    ASSERT_EQ(shot.size(), 54u + 32 * 32 * 4);
    EXPECT_EQ((unsigned char)shot[54 + 4 * 100 + 1], 255) << "green read through the resolved copy";
    EXPECT_NEAR(average, 150, 1);
    // The picture the window shows is the resolved copy too.
    EXPECT_EQ(e.renderer.scene_color(), e.renderer.fb_resolve_color);
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

// The shell gives the window's size before it starts the engine (its first Expose) and again
// after: the first only waits for start-up, which makes the scene target and the four post
// targets once; a resize afterwards makes them again in their place.
TEST_F(FrameGL, StartUpMakesTheTargetsOnceAndAnEarlierResizeOnlyRecordsTheSize) {
    std::unique_ptr<Engine> shell_engine(new Engine());
    Engine& e = *shell_engine;
    const int framebuffers = live_framebuffers(), textures = live_textures();
    e.resize(320, 240);
    EXPECT_EQ(e.width, 320);
    EXPECT_EQ(e.height, 240);
    EXPECT_EQ(e.renderer.fb_main, 0u);
    EXPECT_EQ(live_framebuffers(), framebuffers) << "no renderer yet: nothing is made";
    EXPECT_EQ(live_textures(), textures);

    char cmdline[] = "";
    e.init(window.display, &window.window, cmdline);
    EXPECT_EQ(live_framebuffers() - framebuffers, 5) << "the scene target and four post targets, once";
    EXPECT_NE(e.renderer.fb_main, 0u);
    const int started_textures = live_textures();
    e.resize(320, 240);
    EXPECT_EQ(live_framebuffers() - framebuffers, 5) << "made again in their place";
    EXPECT_EQ(live_textures(), started_textures);
    EXPECT_EQ(e.renderer.target_width, 320);
    EXPECT_EQ(e.renderer.target_height, 240);
    EXPECT_FALSE(e.renderer.graphics.error_check());

    e.shell_quit = [] {};
    e.destroy();
    EXPECT_EQ(live_framebuffers(), framebuffers) << "shut-down releases them";
}

}  // namespace
