// Render targets: made complete with the formats they promise, drawn into and read back, deleted
// with every texture they hold, and re-made many times without piling up textures.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "support/gl_fixture.h"

namespace {

GLint attachment(GLenum point, GLenum what) {
    GLint value = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, point, what, &value);
    return value;
}

GLint internal_format(GLenum target, GLuint tex) {
    GLint format = 0;
    glBindTexture(target, tex);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    return format;
}

// Texture names that exist among the first few hundred.
int live_textures() {
    int n = 0;
    for (GLuint name = 1; name < 2000; name++) n += glIsTexture(name) ? 1 : 0;
    return n;
}

using FramebufferGL = GLFixture;

TEST_F(FramebufferGL, SceneTargetWithTwoColours) {
    unsigned fbo = 0, color = 0, depth = 0, color2 = 0;
    ASSERT_EQ(gfx.CreateFramebuffer(32, 16, fbo, color, depth, color2, 0, true), 0);
    EXPECT_NE(fbo, 0u);
    EXPECT_NE(color2, 0u);
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "left unbound";
    EXPECT_EQ(internal_format(GL_TEXTURE_2D, color), GL_RGB16F);
    EXPECT_EQ(internal_format(GL_TEXTURE_2D, color2), GL_RGBA32F);
    EXPECT_EQ(internal_format(GL_TEXTURE_2D, depth), GL_DEPTH32F_STENCIL8);
    GLint wrap = 0;
    glBindTexture(GL_TEXTURE_2D, depth);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_BORDER);

    gfx.bindFramebuffer((int)fbo, 2);
    EXPECT_EQ(gfx.checkFramebuffer(), 0);
    GLint buffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER1, &buffer);
    EXPECT_EQ(buffer, GL_COLOR_ATTACHMENT1);
    EXPECT_EQ(attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), (GLint)depth);
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT1, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), (GLint)color2);

    // Draw: clear both colours, then read each back.
    gfx.resize(32, 16);
    vec3 c(0.25f, 0.5f, 1.0f);
    gfx.clear_color(c);
    gfx.clear();
    gfx.clear_multi();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    float rgba[4] = {0};
    glReadPixels(31, 15, 1, 1, GL_RGBA, GL_FLOAT, rgba);
    EXPECT_FLOAT_EQ(rgba[0], 0.25f);
    EXPECT_FLOAT_EQ(rgba[1], 0.5f);
    EXPECT_FLOAT_EQ(rgba[2], 1.0f);
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_FLOAT, rgba);
    EXPECT_EQ(rgba[0] + rgba[1] + rgba[2] + rgba[3], 0.0f) << "clear_multi clears the second colour to zero";
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);

    gfx.bindFramebuffer(0, 2);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    glGetIntegerv(GL_DRAW_BUFFER0, &buffer);
    EXPECT_EQ(buffer, GL_BACK) << "the window keeps its draw buffer";
    EXPECT_FALSE(gfx.error_check());
}

// The stencil shadows need a stencil buffer with anti-aliasing on too; both variants keep the same
// float format for the second colour.
TEST_F(FramebufferGL, MultisampleTargetHasStencil) {
    unsigned fbo = 0, color = 0, depth = 0, color2 = 0;
    ASSERT_EQ(gfx.CreateFramebuffer(64, 64, fbo, color, depth, color2, 4, true), 0);
    EXPECT_EQ(internal_format(GL_TEXTURE_2D_MULTISAMPLE, color), GL_RGB16F);
    EXPECT_EQ(internal_format(GL_TEXTURE_2D_MULTISAMPLE, color2), GL_RGBA32F);
    EXPECT_EQ(internal_format(GL_TEXTURE_2D_MULTISAMPLE, depth), GL_DEPTH32F_STENCIL8);
    GLint samples = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);
    gfx.bindFramebuffer((int)fbo, 2);
    EXPECT_EQ(gfx.checkFramebuffer(), 0);
    EXPECT_EQ(attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE), 8);
    gfx.bindFramebuffer(0, 1);
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(FramebufferGL, RecreatingTargetsKeepsTheTextureCountStable) {
    unsigned fbo = 0, color = 0, depth = 0, color2 = 0;
    unsigned post_fbo = 0, post_color = 0, post_depth = 0, unused = 0;
    gfx.CreateFramebuffer(64, 64, fbo, color, depth, color2, 0, true);
    gfx.CreateFramebuffer(64, 64, post_fbo, post_color, post_depth, unused, 0, false);
    int before = live_textures();
    EXPECT_EQ(before, 5);
    for (int i = 0; i < 100; i++) {
        int samples = i % 2 == 0 ? 0 : 2;
        gfx.DeleteFrameBuffer((int)fbo, (int)color, (int)depth);
        gfx.CreateFramebuffer(64 + i, 64, fbo, color, depth, color2, samples, true);
        gfx.DeleteFrameBuffer((int)post_fbo, (int)post_color, (int)post_depth);
        gfx.CreateFramebuffer(64 + i, 64, post_fbo, post_color, post_depth, unused, 0, false);
    }
    EXPECT_EQ(live_textures(), before);
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(FramebufferGL, DeleteSkipsAColourOfMinusOne) {
    unsigned fbo = 0, color = 0, depth = 0, color2 = 0;
    ASSERT_EQ(gfx.CreateFramebuffer(16, 16, fbo, color, depth, color2, 0, false), 0);
    gfx.DeleteFrameBuffer((int)fbo, -1, (int)depth);
    EXPECT_FALSE(glIsFramebuffer(fbo));
    EXPECT_TRUE(glIsTexture(color));
    EXPECT_FALSE(glIsTexture(depth));
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(FramebufferGL, IncompleteTargetsAreReported) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    gfx.bindFramebuffer((int)fbo, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(gfx.checkFramebuffer(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Render to texture failed\nGL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT\n");

    // A colour target of zero size cannot be made complete: the creation says so and keeps the names.
    unsigned f = 0, color = 0, depth = 0, color2 = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(gfx.CreateFramebuffer(0, 0, f, color, depth, color2, 0, false), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Render to texture failed\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Failed to create fbo\n"), std::string::npos) << out;
    EXPECT_NE(f, 0u);
    EXPECT_NE(color, 0u);
    gfx.bindFramebuffer(0, 1);
    glGetError();
}

// The shadow pass re-attaches targets per face.
TEST_F(FramebufferGL, AttachOperations) {
    unsigned fbo = 0, color = 0, depth = 0, color2 = 0;
    ASSERT_EQ(gfx.CreateFramebuffer(16, 16, fbo, color, depth, color2, 0, false), 0);
    unsigned fbo_b = 0, color_b = 0, depth_b = 0, color2_b = 0;
    ASSERT_EQ(gfx.CreateFramebuffer(16, 16, fbo_b, color_b, depth_b, color2_b, 0, true), 0);
    gfx.bindFramebuffer((int)fbo, 1);
    gfx.fbAttachTexture((int)color_b);
    gfx.fbAttachTextureOne((int)color2_b);
    gfx.fbAttachDepth((int)depth_b);
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), (GLint)color_b);
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT1, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), (GLint)color2_b);
    EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), (GLint)depth_b);
    EXPECT_EQ(attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), (GLint)depth_b);
    EXPECT_EQ(gfx.checkFramebuffer(), 0);
    gfx.bindFramebuffer(0, 1);
    EXPECT_FALSE(gfx.error_check());
}

}  // namespace
