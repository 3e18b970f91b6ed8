// The common set-up of the gl tests: a window with a current 4.4 core context, a Graphics started
// on it with its vertex array object bound, and a scratch directory whose media/glsl is the source
// tree's programs.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "render/graphics.h"
#include "support/gl_context.h"
#include "support/scratch.h"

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
