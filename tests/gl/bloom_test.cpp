// The bloom on its downsampled chain: the post targets are a half, a quarter and an eighth of the
// scene target; only what passes the threshold glows, the glow reaches beside a bright part and
// fades with distance, a scene below the threshold is left as it was, and the debug view shows
// the bright pass alone.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>
#include <vector>

#include "engine/engine.h"
#include "support/gl_bare_engine.h"

namespace {

class BloomGL : public BareEngineGL {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        if (HasFatalFailure()) return;
        start_engine();
        engine->create_objects();
        ASSERT_EQ(engine->renderer.post.init(&engine->renderer.graphics), 0);
        engine->resize(window_width, window_height);
    }

    // The scene target: columns [0, split) of the bright grey, the rest of the dim one, at a
    // depth nearer than the far plane (the sky would pass whatever its brightness).
    void paint_scene(float bright, float dim, int split) {
        Renderer& r = engine->renderer;
        r.graphics.bindFramebuffer((int)r.fb_main, 1);
        glViewport(0, 0, r.target_width, r.target_height);
        glEnable(GL_SCISSOR_TEST);
        glClearDepth(0.9);
        glScissor(0, 0, split, r.target_height);
        glClearColor(bright, bright, bright, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glScissor(split, 0, r.target_width - split, r.target_height);
        glClearColor(dim, dim, dim, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glClearDepth(1.0);
        glClearColor(0, 0, 0, 1);
        r.graphics.bindFramebuffer(0, 1);
    }

    // The red byte of the scene target along its middle row.
    std::vector<int> middle_row() {
        Renderer& r = engine->renderer;
        std::vector<unsigned char> rgba((size_t)r.target_width * (size_t)r.target_height * 4);
        EXPECT_TRUE(r.graphics.ReadPixels((int)r.fb_main, r.target_width, r.target_height, rgba.data()));
        std::vector<int> row((size_t)r.target_width);
        const size_t y = (size_t)r.target_height / 2;
        for (size_t x = 0; x < row.size(); x++) row[x] = rgba[(y * (size_t)r.target_width + x) * 4];
        return row;
    }
};

TEST_F(BloomGL, TheChainHalvesTheTargetThreeTimes) {
    const Renderer& r = engine->renderer;
    const int w = r.target_width, h = r.target_height;
    const int want_w[4] = {w / 2, w / 4, w / 8, w / 8}, want_h[4] = {h / 2, h / 4, h / 8, h / 8};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(r.post_width[i], want_w[i]) << i;
        EXPECT_EQ(r.post_height[i], want_h[i]) << i;
    }
}

TEST_F(BloomGL, BrightPartsGlowBesideThemAndTheRestIsKept) {
    Engine& e = *engine;
    const int split = 16;
    struct {
        const char* what;
        float bright;
        bool debug;
    } const cases[] = {{"over the threshold", 0.95f, false}, {"under it", 0.85f, false}, {"debug view", 0.95f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        paint_scene(c.bright, 0.3f, split);
        e.render_bloom(c.debug);
        const std::vector<int> row = middle_row();
        const int bright = (int)(c.bright * 255.0f + 0.5f), dim = (int)(0.3f * 255.0f + 0.5f);
        if (c.bright < e.bloom_threshold) {
            EXPECT_NEAR(row[split / 2], bright, 1) << "nothing passes: kept";
            EXPECT_NEAR(row[split + 2], dim, 1);
            continue;
        }
        EXPECT_GT(row[split / 2], bright + 10) << "the bright part glows";
        if (c.debug) {
            EXPECT_EQ(row[window_width - 4], 0) << "the debug view: the bright pass alone, the dim part dropped";
        } else {
            EXPECT_GT(row[split + 2], dim + 10) << "the glow reaches past the edge";
            EXPECT_LT(row[split + 12], row[split + 2]) << "and fades with distance";
            EXPECT_NEAR(row[window_width - 4], dim, 2) << "far from it the scene is kept";
        }
    }
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

}  // namespace
