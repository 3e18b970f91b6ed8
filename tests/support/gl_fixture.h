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
    static constexpr int window_width = 64, window_height = 64;
    GLTestWindow window;
    Graphics gfx;
    unsigned vao = 0;
    std::unique_ptr<ScratchMedia> scratch;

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
