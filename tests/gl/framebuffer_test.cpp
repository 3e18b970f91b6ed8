// Render targets: made complete with the formats they promise, drawn into and read back, deleted
// with every texture they hold, and re-made many times without piling up textures.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "render/shader.h"
#include "support/gl_fixture.h"
#include "support/gl_live_names.h"

namespace {

// Makes render targets through Graphics, asks GL directly which attachments, formats and sample
// counts came out, and draws small polygons to show that the targets take colour, depth and
// stencil as expected. attachment looks at whatever framebuffer is bound for drawing, so a test
// binds its target first. read_float takes the framebuffer by name and touches only the read
// binding, so a target bound for drawing stays bound between reads. draw_polygon sets no program,
// texture or GL switches of its own; the tests set them beforehand.
GLint attachment(GLenum point, GLenum what) {
    GLint value = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, point, what, &value);
    return value;
}

// The target must match how the texture was made: GL_TEXTURE_2D for zero samples,
// GL_TEXTURE_2D_MULTISAMPLE otherwise. The texture stays bound on the active unit afterwards.
GLint internal_format(GLenum target, GLuint tex) {
    GLint format = 0;
    glBindTexture(target, tex);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    return format;
}

matrix4 identity() { return matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

// A polygon of three or four corners in clip coordinates (x, y; z 0, facing the viewer), drawn
// with whatever program is selected.
void draw_polygon(Graphics& gfx, const std::vector<vec2>& corners) {
    vertex_t v[4] = {};
    for (size_t k = 0; k < corners.size() && k < 4; k++) {
        v[k].position = vec3(corners[k].x, corners[k].y, 0);
        // The corners share one texture coordinate, so the whole polygon samples the same spot;
        // the tests pair it with 1 x 1 textures.
        v[k].texcoord = vec2(0.5f, 0.5f);
        v[k].normal = vec3(0, 0, 1);
        v[k].color = (int)0xFFFFFFFF;
    }
    // Four corners come as lower left, upper left, lower right, upper right. The two triangles
    // share the diagonal from corner 0 to corner 3 and wind the same way, clockwise.
    unsigned quad[6] = {0, 1, 3, 0, 3, 2}, triangle[3] = {0, 1, 2};
    const bool four = corners.size() == 4;
    int ibo = gfx.CreateIndexBuffer(four ? quad : triangle, four ? 6 : 3);
    int vbo = gfx.CreateVertexBuffer(v, (int)corners.size(), false);
    gfx.SelectIndexBuffer(ibo);
    gfx.SelectVertexBuffer(vbo);
    gfx.DrawArrayTri(0, 0, four ? 6u : 3u, (int)corners.size());
    // GL carries out commands in order, so the draw already issued still sees the buffers deleted
    // here.
    gfx.DeleteVertexBuffer(vbo);
    gfx.DeleteIndexBuffer(ibo);
}

std::vector<float> read_float(GLuint fbo, GLenum attachment, int x, int y) {
    // Starts at -1, a value no test expects, so a read that fails cannot pass for black.
    std::vector<float> rgba(4, -1.0f);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // The read buffer is state of the bound framebuffer, so it can be chosen only after the bind.
    glReadBuffer(attachment);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return rgba;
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
    // Depth and stencil share one packed texture, so the stencil point must name the depth
    // texture.
    EXPECT_EQ(attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), (GLint)depth);
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT1, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), (GLint)color2);

    // Draw: clear both colours, then a triangle over the lower left half with the lighting
    // program, which writes the colour to the first and the normal and view depth to the second.
    gfx.resize(32, 16);
    vec3 c(0.25f, 0.5f, 1.0f);
    gfx.clear_color(c);
    gfx.clear();
    // Has to follow clear: the pixel outside the triangle must end with the clear colour in the
    // first attachment but zeros in the second.
    gfx.clear_multi();
    mLight2 light;
    ASSERT_EQ(light.init(&gfx, true), 0);
    light.set_ambient(1.0f);
    light.Select();
    light.set_lightmap(0.0f);
    std::vector<Light*> none;
    matrix4 mvp = identity();
    vec3 eye(0, 0, 0);
    light.Params(mvp, none, 0, eye, 0);
    unsigned char red[4] = {200, 0, 0, 255};
    int tex = gfx.LoadTexture(1, 1, GL_RGBA8, GL_RGBA, red, true, 0);
    gfx.SelectTexture(0, tex);
    gfx.CullFace(2);
    glDisable(GL_DEPTH_TEST);
    draw_polygon(gfx, {vec2(-1, -1), vec2(-1, 1), vec2(1, -1)});

    // The triangle covers the points where x + y is below 0 in clip space. The centre of pixel (3,
    // 3) in 32 x 16 is about (-0.78, -0.56), inside; that of (28, 13) is about (0.78, 0.69),
    // outside.
    std::vector<float> inside = read_float(fbo, GL_COLOR_ATTACHMENT0, 3, 3);
    EXPECT_NEAR(inside[0], 200.0f / 255.0f, 0.002f) << "the triangle's colour";
    EXPECT_EQ(inside[1], 0.0f);
    EXPECT_EQ(inside[2], 0.0f);
    std::vector<float> outside = read_float(fbo, GL_COLOR_ATTACHMENT0, 28, 13);
    // The format has no alpha, so GL returns 1 for it. The three colour values are exact in half
    // floats, which lets the comparison be exact.
    EXPECT_EQ(outside, (std::vector<float>{0.25f, 0.5f, 1.0f, 1.0f})) << "the clear colour beside it";
    EXPECT_EQ(read_float(fbo, GL_COLOR_ATTACHMENT1, 3, 3), (std::vector<float>{0, 0, 1, 1}))
        << "the second colour: normal and view depth";
    EXPECT_EQ(read_float(fbo, GL_COLOR_ATTACHMENT1, 28, 13), (std::vector<float>{0, 0, 0, 0}))
        << "clear_multi clears the second colour to zero";
    gfx.DeleteTexture(tex);

    // Two colour buffers are asked for on the window on purpose: it has no colour attachments, so
    // its draw buffer must stay as it was.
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
    GLint samples = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);
    gfx.bindFramebuffer((int)fbo, 2);
    EXPECT_EQ(gfx.checkFramebuffer(), 0);

    // Mark the left half in the stencil (no colour), then fill the whole target where the mark is.
    Global global;
    ASSERT_EQ(global.init(&gfx), 0);
    global.Select();
    matrix4 m = identity();
    global.Params(m, 0);
    unsigned char green[4] = {0, 255, 0, 255};
    int tex = gfx.LoadTexture(1, 1, GL_RGBA8, GL_RGBA, green, true, 0);
    gfx.SelectTexture(0, tex);
    gfx.CullFace(2);
    glDisable(GL_DEPTH_TEST);
    gfx.resize(64, 64);
    gfx.clear();
    gfx.Stencil(true);
    // With colour writes off, green in the left half can come only from the second draw, the one
    // that passes the stencil test.
    gfx.Color(false);
    gfx.StencilFunc(GL_ALWAYS, 1, 0xFF);
    gfx.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    // Corners from x = -1 to 0 cover columns 0 to 31 of 64, so the reads at columns 16 and 48 fall
    // well inside the marked and the unmarked half.
    draw_polygon(gfx, {vec2(-1, -1), vec2(-1, 1), vec2(0, -1), vec2(0, 1)});
    gfx.Color(true);
    gfx.StencilFunc(GL_EQUAL, 1, 0xFF);
    gfx.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    draw_polygon(gfx, {vec2(-1, -1), vec2(-1, 1), vec2(1, -1), vec2(1, 1)});
    gfx.Stencil(false);

    // Resolved into a plain target and read back: green through the mark only.
    unsigned plain = 0, plain_color = 0, plain_depth = 0, unused = 0;
    // glReadPixels cannot read a multisampled framebuffer, so the colours are blitted into a
    // target of the same size without samples.
    ASSERT_EQ(gfx.CreateFramebuffer(64, 64, plain, plain_color, plain_depth, unused, 0, false), 0);
    gfx.BlitFramebuffer((int)fbo, (int)plain, 64, 64, true);
    std::vector<float> marked = read_float(plain, GL_COLOR_ATTACHMENT0, 16, 32);
    std::vector<float> unmarked = read_float(plain, GL_COLOR_ATTACHMENT0, 48, 32);
    EXPECT_EQ(marked[1], 1.0f) << "drawn where the stencil holds the mark";
    EXPECT_EQ(unmarked[1], 0.0f) << "kept out where it does not";
    gfx.bindFramebuffer(0, 1);
    gfx.DeleteTexture(tex);
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(FramebufferGL, RecreatingTargetsKeepsTheTextureCountStable) {
    unsigned fbo = 0, color = 0, depth = 0, color2 = 0;
    unsigned post_fbo = 0, post_color = 0, post_depth = 0, unused = 0;
    gfx.CreateFramebuffer(64, 64, fbo, color, depth, color2, 0, true);
    gfx.CreateFramebuffer(64, 64, post_fbo, post_color, post_depth, unused, 0, false);
    int before = live_textures(2000);
    // Three textures for the scene target (colour, depth, second colour) and two for the post
    // target.
    EXPECT_EQ(before, 5);
    for (int i = 0; i < 100; i++) {
        // Alternating the sample count makes the textures change between the plain and the
        // multisample kind from one round to the next.
        int samples = i % 2 == 0 ? 0 : 2;
        // The second colour is not among the arguments, so the call has to find and delete it by
        // itself. If it did not, each round would leave one texture behind and the count would end
        // at 105 instead of 5.
        gfx.DeleteFrameBuffer((int)fbo, (int)color, (int)depth);
        gfx.CreateFramebuffer(64 + i, 64, fbo, color, depth, color2, samples, true);
        gfx.DeleteFrameBuffer((int)post_fbo, (int)post_color, (int)post_depth);
        gfx.CreateFramebuffer(64 + i, 64, post_fbo, post_color, post_depth, unused, 0, false);
    }
    EXPECT_EQ(live_textures(2000), before);
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(FramebufferGL, DeleteSkipsAColourOfMinusOne) {
    unsigned fbo = 0, color = 0, depth = 0, color2 = 0;
    ASSERT_EQ(gfx.CreateFramebuffer(16, 16, fbo, color, depth, color2, 0, false), 0);
    // A colour of -1 leaves the colour texture alive, and it remains the caller's to delete.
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
    // Takes the error left by the deliberate failure out of GL, so that it does not show up in a
    // later check.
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
    // The packed depth texture must go to both the depth and the stencil point; otherwise the
    // stencil point would still name the first target's texture.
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
