// The common set-up of the gl tests: a window with a current 4.4 core context, a Graphics started
// on it with its vertex array object bound, and a scratch directory whose media/glsl is the source
// tree's programs.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "render/graphics.h"
#include "support/gl_context.h"
#include "support/scratch.h"

// The full-screen quad the menu draws its glyphs and pictures on (corners -1..1, texture 0..1, white),
// as the engine's start-up makes it; a sky mesh is the same quad at another depth.
inline void make_screen_quad(Graphics& gfx, int& ibo, int& vbo, float depth = 0.0f) {
    vertex_t v[4] = {};
    const float p[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; i++) {
        v[i].position = vec3(p[i][0], p[i][1], depth);
        v[i].texcoord = vec2((p[i][0] + 1) / 2, (p[i][1] + 1) / 2);
        v[i].color = (int)0xFFFFFFFF;
    }
    unsigned idx[6] = {0, 1, 3, 0, 3, 2};
    ibo = gfx.CreateIndexBuffer(idx, 6);
    vbo = gfx.CreateVertexBuffer(v, 4, false);
}

class GLFixture : public ::testing::Test {
protected:
    const int window_width, window_height;
    GLTestWindow window;
    Graphics gfx;
    unsigned vao = 0;
    std::unique_ptr<ScratchMedia> scratch;

    // A small window unless a test draws something that needs room.
    explicit GLFixture(int width = 64, int height = 64) : window_width(width), window_height(height) {}

    void SetUp() override {
        ASSERT_TRUE(window.open(window_width, window_height));
        scratch.reset(new ScratchMedia());
        ASSERT_TRUE(scratch->link("glsl"));
        gfx.init(window.display, &window.window);
        gfx.resize(window_width, window_height);
        gfx.CreateVertexArrayObject(vao);
        gfx.SelectVertexArrayObject(vao);
    }

    void TearDown() override {
        scratch.reset();
        window.close();
    }
};

// A picture of the OpenArena content: a 640 x 480 window, skipped where media/ lacks the content.
class ContentGLFixture : public GLFixture {
protected:
    ContentGLFixture() : GLFixture(640, 480) {}
    void SetUp() override {
        if (!ScratchMedia::content_available()) GTEST_SKIP() << "no OpenArena content in media/";
        GLFixture::SetUp();
    }
};
