// The graphics wrapper against a real OpenGL 4.4 context: its default state, its state setters and
// their ignored values, its counters, and textures drawn through it coming back pixel for pixel.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/shader.h"
#include "support/gl_fixture.h"

namespace {

// The engine's unit quad: positions (-1,-1) to (1,1), texture coordinates (0,0) to (1,1).
struct Quad {
    // Buffer names, zero until make has run; draw needs both.
    int vbo = 0, ibo = 0;
    void make(Graphics& gfx) { make_screen_quad(gfx, ibo, vbo); }
    void draw(Graphics& gfx) {
        gfx.SelectIndexBuffer(ibo);
        gfx.SelectVertexBuffer(vbo);
        gfx.DrawArrayTri(0, 0, 6, 4);
    }
};

// With this matrix the quad's corners at -1 and 1 land on the viewport's edges, so it fills the
// viewport.
matrix4 identity() { return matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

// Adds a ready program and a quad to the GL fixture, with culling and depth test off so that
// neither the winding nor the depth of the quad can hide it.
class GraphicsGL : public GLFixture {
protected:
    Global global;
    Quad quad;

    void SetUp() override {
        GLFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the set-up would go on without a usable context.
        if (HasFatalFailure()) return;
        ASSERT_EQ(global.init(&gfx), 0);
        quad.make(gfx);
        // Goes through the wrapper, not glDisable, so that its cached culling mode agrees with GL.
        gfx.CullFace(2);
        glDisable(GL_DEPTH_TEST);
    }

    // Draws the texture over a w x h viewport of the window and reads those pixels back.
    std::vector<unsigned char> draw_texture(int id, int w, int h) {
        // A viewport of the texture's own size puts each texel's centre on a pixel's centre.
        // Linear filtering then has nothing to blend, and the bytes can be compared exactly.
        gfx.resize(w, h);
        gfx.clear();
        global.Select();
        matrix4 m = identity();
        global.Params(m, 0);
        gfx.SelectTexture(0, id);
        quad.draw(gfx);
        return GLTestWindow::read_rgba(0, 0, w, h);
    }
};

TEST_F(GraphicsGL, InitSetsTheDefaultState) {
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
    EXPECT_EQ(clear[3], 1.0f);
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &value);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(glIsEnabled(GL_PROGRAM_POINT_SIZE));
    GLfloat size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 10.0f);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CW);
    // The factors are in place although blending itself is off; the two are separate states.
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &value);
    EXPECT_EQ(value, GL_FUNC_ADD);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(gfx.window, window.window);
    EXPECT_EQ(gfx.display, window.display);
}

// The default state before this fixture changed it: depth test and culling on.
TEST(GraphicsInit, EnablesDepthTestAndCulling) {
    GLTestWindow w;
    ASSERT_TRUE(w.open(16, 16));
    EXPECT_GE(GLTestWindow::version(), std::string("4.4"));
    Graphics gfx;
    gfx.init(w.display, &w.window);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(gfx.error_check());
}

// Images whose rows are not a multiple of four bytes come back unskewed.
TEST_F(GraphicsGL, TexturedQuadShowsTheTexturePixels) {
    struct Case {
        int w, h, channels;
        GLenum internal, format;
    };
    // The rows are 9, 20 and 3 bytes long. With an unpack alignment of 4, GL would step 12 and 4
    // bytes for the first and the last case and skew the rows after the first.
    const Case cases[] = {{3, 3, 3, GL_RGB8, GL_RGB}, {5, 2, 4, GL_RGBA8, GL_RGBA}, {3, 2, 1, GL_R8, GL_RED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " with " << c.channels << " channels");
        std::vector<unsigned char> image((size_t)(c.w * c.h * c.channels));
        for (size_t i = 0; i < image.size(); i++) image[i] = (unsigned char)(17 + 37 * i);
        int id = gfx.LoadTexture(c.w, c.h, (int)c.internal, (int)c.format, image.data(), true, 0);
        ASSERT_GT(id, 0);
        std::vector<unsigned char> pixels = draw_texture(id, c.w, c.h);
        // The read-back has four bytes a pixel and the image c.channels, so the offsets differ:
        // pixel (1, 1) of the 3 x 3 RGB case starts at byte 16 of one and byte 12 of the other.
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++)
                for (int ch = 0; ch < c.channels && ch < 3; ch++)  // the window keeps no alpha
                    EXPECT_EQ(pixels[(size_t)((y * c.w + x) * 4 + ch)], image[(size_t)((y * c.w + x) * c.channels + ch)])
                        << "pixel " << x << "," << y << " channel " << ch;
        gfx.DeleteTexture(id);
    }
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(GraphicsGL, NegativeTextureIdsBindTheirMagnitude) {
    unsigned char rgb[3] = {255, 0, 0};
    int id = gfx.LoadTexture(1, 1, GL_RGB8, GL_RGB, rgb, false, 0);
    gfx.SelectTexture(3, -id);
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(active, GL_TEXTURE3);
    EXPECT_EQ(bound, id);
    // The binding query answers for the active unit, so the zero read next concerns unit 3 only as
    // long as that unit is still the active one.
    gfx.DeselectTexture(3);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    std::vector<unsigned char> pixels = draw_texture(-id, 2, 2);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
}

TEST_F(GraphicsGL, TextureParameters) {
    unsigned char rgba[16] = {0};
    // LoadTexture must leave the new texture bound, because the queries below read the current
    // binding. The final 4 is the anisotropy expected back.
    gfx.LoadTexture(2, 2, GL_RGBA8, GL_RGBA, rgba, true, 4);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR);
    GLfloat aniso = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, 0x84FE, &aniso);
    EXPECT_EQ(aniso, 4.0f);
    int repeating = gfx.LoadTexture(2, 2, GL_RGBA8, GL_RGBA, rgba, false, 0);
    glBindTexture(GL_TEXTURE_2D, (GLuint)repeating);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_REPEAT);
    GLint levels = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &levels);
    GLint w1 = 0;
    // Level 1 of a 2 x 2 texture is 1 x 1. A level that was never made would report a width of 0.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w1);
    EXPECT_EQ(w1, 1) << "mipmaps are generated";
    int cube = gfx.CreateCubeMap();
    gfx.SelectCubemap(cube);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    // A highest level of 0 means the cube map can be sampled without mipmaps.
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, &value);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(GraphicsGL, TextureArrayHoldsDepthLayers) {
    // Without pixel data the call only reserves storage, for three layers here.
    int id = gfx.LoadTextureArray(8, 4, GL_DEPTH_COMPONENT, nullptr, 3);
    gfx.SelectTextureArray(2, id);
    GLint bound = 0, format = 0, depth = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &bound);
    EXPECT_EQ(bound, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    // The unsized depth format that was asked for must become a 32-bit one.
    EXPECT_EQ(format, GL_DEPTH_COMPONENT32);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &depth);
    EXPECT_EQ(depth, 3);
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(GraphicsGL, CountersAndByteTotals) {
    // Swapping zeroes the per-frame counters. The byte totals are compared as differences, since
    // the fixture's quad has already added to them.
    gfx.swap();
    int64_t buffers = gfx.buffer_bytes, textures = gfx.texture_bytes;
    vertex_t v[3] = {};
    unsigned idx[10] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
    gfx.CreateVertexBuffer(v, 3, true);
    gfx.CreateIndexBuffer(idx, 10);
    // A vertex takes 60 bytes and an index 4, so the total grows by 180 + 40 = 220.
    EXPECT_EQ(gfx.buffer_bytes - buffers, 3 * 60 + 10 * 4);
    unsigned char grey[9] = {0};
    gfx.LoadTexture(3, 3, GL_R8, GL_RED, grey, false, 0);
    EXPECT_EQ(gfx.texture_bytes - textures, 3 * 3 * 4) << "four bytes a pixel whatever the format";

    gfx.DrawArrayTri(0, 0, 6, 3);
    EXPECT_EQ(gfx.drawcalls, 1);
    EXPECT_EQ(gfx.triangles, 2);
    gfx.DrawArrayTriStrip(0, 0, 10, 3);
    EXPECT_EQ(gfx.drawcalls, 2);
    EXPECT_EQ(gfx.triangles, 2 + 8) << "a strip of n indices is n - 2 triangles";
    // Lines and points each count as a draw call but add no triangles, which takes drawcalls from
    // 2 to 5 and leaves triangles at 10.
    gfx.DrawArrayLineStrip(0, 0, 3, 3);
    gfx.DrawArrayLine(0, 0, 2, 3);
    gfx.DrawArrayPoint(0, 0, 3, 3);
    gfx.DrawArray(PRIM_TRIANGLES, 0, 0, 3, 3);
    // A value outside the enumeration must be dropped without raising a GL error, which the
    // error_check below would catch.
    gfx.DrawArray((primitive_t)7, 0, 0, 3, 3);
    EXPECT_EQ(gfx.drawcalls, 5) << "DrawArray counts nothing";
    EXPECT_EQ(gfx.triangles, 10);
    EXPECT_FALSE(gfx.error_check());
    gfx.swap();
    EXPECT_EQ(gfx.drawcalls, 0);
    EXPECT_EQ(gfx.triangles, 0);
}

TEST_F(GraphicsGL, IgnoredDepthAndStencilFunctions) {
    gfx.DepthFunc(GL_LEQUAL);
    gfx.DepthFunc(GL_GREATER);
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    gfx.StencilFunc(GL_EQUAL, 3, 0x7F);
    // An ignored function drops the whole call, reference value included: the reference stays 3
    // and does not become 5.
    gfx.StencilFunc(GL_NOTEQUAL, 5, 0xFF);
    gfx.StencilFunc(0x1234, 5, 0xFF);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    EXPECT_EQ(value, GL_EQUAL);
    glGetIntegerv(GL_STENCIL_REF, &value);
    EXPECT_EQ(value, 3);
    gfx.TwoSidedStencilOp(GL_BACK, GL_KEEP, GL_INCR_WRAP, GL_KEEP);
    // Sets both faces again, so the front face's depth-fail operation is known to be GL_KEEP
    // before the next call changes the back face alone.
    gfx.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    EXPECT_EQ(value, GL_REPLACE);
    gfx.TwoSidedStencilOp(GL_BACK, GL_KEEP, GL_DECR_WRAP, GL_KEEP);
    glGetIntegerv(GL_STENCIL_BACK_PASS_DEPTH_FAIL, &value);
    EXPECT_EQ(value, GL_DECR_WRAP);
    // The query without BACK in its name reads the front face.
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    EXPECT_EQ(value, GL_KEEP) << "the front face keeps its operations";
    gfx.Stencil(true);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    gfx.Depth(false);
    // Starts as the opposite of the expected value, so a query that writes nothing fails the test.
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    gfx.Color(false);
    GLboolean colors[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, colors);
    // GL_FALSE is 0, so a sum of 0 means that all four channels are masked.
    EXPECT_EQ(colors[0] + colors[1] + colors[2] + colors[3], 0);
    EXPECT_FALSE(gfx.error_check());
}

// The culling mode is cached: a repeated value issues no GL call, so a change made behind the
// wrapper's back survives it.
TEST_F(GraphicsGL, CullFaceIsCached) {
    // The value 3 switches culling on and 2 switches it off; a face constant chooses which side is
    // culled.
    gfx.CullFace(3);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glDisable(GL_CULL_FACE);
    gfx.CullFace(3);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << "a second CullFace(3) makes no call";
    gfx.CullFace(2);
    // Culling was just switched off, so it is enabled directly to show that choosing a face does
    // not touch the switch.
    glEnable(GL_CULL_FACE);
    gfx.CullFace(GL_FRONT);
    GLint face = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(face, GL_FRONT);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << "selecting a face leaves the enable state";
    // The cache holds GL_FRONT by now, so 2 is a new value and does reach GL.
    gfx.CullFace(2);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(GraphicsGL, ResizeKeepsAViewportOfAtLeastOneRow) {
    gfx.resize(800, 0);
    EXPECT_EQ(gfx.width, 800);
    // The wrapper remembers the height it was given; only the viewport is raised to 1.
    EXPECT_EQ(gfx.height, 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 1);
}

TEST_F(GraphicsGL, ErrorCheckReportsTheCode) {
    testing::internal::CaptureStdout();
    // Shows that no error is pending, so the code reported later belongs to the bad glEnable
    // alone.
    EXPECT_FALSE(gfx.error_check());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    glEnable(0x1234);  // GL_INVALID_ENUM
    testing::internal::CaptureStdout();
    EXPECT_TRUE(gfx.error_check());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GL_ERROR 1280\n");
}

TEST_F(GraphicsGL, ClearsAndClearColour) {
    vec3 c(1.0f, 0.0f, 0.0f);
    gfx.clear_color(c);
    gfx.resize(4, 4);
    gfx.clear();
    std::vector<unsigned char> pixels = GLTestWindow::read_rgba(0, 0, 4, 4);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    GLint stencil = 1;
    // The stencil mask also limits clears, so with bits switched off the 7 might not arrive whole.
    glStencilMask(0xFF);
    // Set directly in GL, which shows that clearstencil uses the current clear value and does not
    // put its own in place.
    glClearStencil(7);
    gfx.clearstencil();
    glReadPixels(0, 0, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
    EXPECT_EQ(stencil, 7);
    GLfloat depth = 0;
    // A depth clear has no effect while depth writes are off.
    glDepthMask(GL_TRUE);
    glClearDepth(0.25);
    gfx.cleardepth();
    glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.25f, 1e-6);
}

// Each blend factor pair over a known background, in a target with a real destination alpha.
TEST_F(GraphicsGL, BlendFactorPairsGiveTheExpectedPixel) {
    GLuint fbo = 0, rb = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    ASSERT_EQ(gfx.checkFramebuffer(), 0);

    const float src[4] = {0.6f, 0.2f, 1.0f, 0.4f};
    const float dst[4] = {0.2f, 0.8f, 0.4f, 0.6f};
    unsigned char texel[4];
    // Rounding, not truncating, gives the intended bytes even if a product falls just below a
    // whole number: 153, 51, 255 and 102.
    for (int i = 0; i < 4; i++) texel[i] = (unsigned char)std::lround(src[i] * 255);
    int tex = gfx.LoadTexture(1, 1, GL_RGBA8, GL_RGBA, texel, true, 0);

    using F = blend_factor_t;
    struct Preset {
        const char* name;
        F s, d;
    };
    // Every pair the map's stages draw with, and the other factors once each.
    const Preset presets[] = {
        {"DstColorOne", F::DST_COLOR, F::ONE},
        {"DstColorZero", F::DST_COLOR, F::ZERO},
        {"ZeroOneMinusAlpha", F::ZERO, F::ONE_MINUS_SRC_ALPHA},
        {"OneOneMinusAlpha", F::ONE, F::ONE_MINUS_SRC_ALPHA},
        {"OneOne", F::ONE, F::ONE},
        {"ZeroSrcColor", F::ZERO, F::SRC_COLOR},
        {"ZeroOne", F::ZERO, F::ONE},
        {"DstColorOneMinusDstAlpha", F::DST_COLOR, F::ONE_MINUS_DST_ALPHA},
        {"DstColorSrcAlpha", F::DST_COLOR, F::SRC_ALPHA},
        {"OneMinusSrcAlphaSrcAlpha", F::ONE_MINUS_SRC_ALPHA, F::SRC_ALPHA},
        {"SrcAlphaOneMinusSrcAlpha", F::SRC_ALPHA, F::ONE_MINUS_SRC_ALPHA},
        {"OneSrcAlpha", F::ONE, F::SRC_ALPHA},
        {"OneMinusDstColorZero", F::ONE_MINUS_DST_COLOR, F::ZERO},
        {"DstColorSrcColor", F::DST_COLOR, F::SRC_COLOR},
        {"ZeroSrcAlpha", F::ZERO, F::SRC_ALPHA},
        {"OneZero", F::ONE, F::ZERO},
        {"OneMinusSrcColorDstAlpha", F::ONE_MINUS_SRC_COLOR, F::DST_ALPHA},
        {"DstAlphaOneMinusSrcColor", F::DST_ALPHA, F::ONE_MINUS_SRC_COLOR},
    };
    // Works out a blend factor the way GL defines it. For channel 3 the colour factors use alpha,
    // so the same formula serves all four channels.
    auto factor = [&](F f, int ch) -> float {
        switch (f) {
        case F::ZERO: return 0.0f;
        case F::ONE: return 1.0f;
        case F::SRC_COLOR: return src[ch];
        case F::ONE_MINUS_SRC_COLOR: return 1.0f - src[ch];
        case F::DST_COLOR: return dst[ch];
        case F::ONE_MINUS_DST_COLOR: return 1.0f - dst[ch];
        case F::SRC_ALPHA: return src[3];
        case F::ONE_MINUS_SRC_ALPHA: return 1.0f - src[3];
        case F::DST_ALPHA: return dst[3];
        case F::ONE_MINUS_DST_ALPHA: return 1.0f - dst[3];
        }
        return 0.0f;
    };
    for (const Preset& p : presets) {
        SCOPED_TRACE(p.name);
        gfx.Blend(false);
        glClearColor(dst[0], dst[1], dst[2], dst[3]);
        gfx.resize(4, 4);
        // The previous pair's result is still in the target, so each round has to repaint the
        // background before it blends.
        gfx.clear();
        gfx.Blend(true);
        gfx.BlendFunc(blend_t{p.s, p.d, true});
        global.Select();
        matrix4 m = identity();
        global.Params(m, 0);
        gfx.SelectTexture(0, tex);
        quad.draw(gfx);
        std::vector<unsigned char> px = GLTestWindow::read_rgba(1, 1, 1, 1);
        for (int ch = 0; ch < 4; ch++) {
            // For DstColorOne the red channel is 0.6 * 0.2 + 0.2 * 1 = 0.32, or about 81.6 of 255.
            float expected = src[ch] * factor(p.s, ch) + dst[ch] * factor(p.d, ch);
            // The target stores nothing above 1: OneOne gives 1.0 + 0.4 = 1.4 in blue, which is
            // kept as 1. No term is negative, so a lower bound is not needed.
            expected = expected > 1.0f ? 1.0f : expected;
            // Texture, background and result are each held in 8 bits, so the tolerance leaves room
            // for their rounding.
            EXPECT_NEAR(px[(size_t)ch], expected * 255.0f, 2.5f) << "channel " << ch;
        }
    }
    gfx.Blend(false);
    gfx.BlendFunc(BLEND_ADD);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "the factors alone switch nothing on";
    gfx.bindFramebuffer(0, 1);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &rb);
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(GraphicsGL, VertexArrayEnablesTheSixSlots) {
    for (GLuint slot = 0; slot < 8; slot++) {
        GLint enabled = 0;
        glGetVertexAttribiv(slot, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled != 0, slot < 6) << "slot " << slot;
    }
    vertex_t v[1] = {};
    int vbo = gfx.CreateVertexBuffer(v, 1, false);
    // Selecting the buffer sets the attribute pointers, so it has to come before the layout
    // queries.
    gfx.SelectVertexBuffer(vbo);
    // The sizes add up to 15 components of four bytes, the 60-byte stride. Each offset is the sum
    // of what precedes it: 3 floats end at 12, 2 more at 20, and the last slot's 4 run from 44 to
    // 60.
    const GLint sizes[6] = {3, 2, 2, 3, 1, 4};
    const uintptr_t offsets[6] = {0, 12, 20, 28, 40, 44};
    for (GLuint slot = 0; slot < 6; slot++) {
        GLint size = 0, stride = 0, type = 0, normalized = 1;
        void* offset = nullptr;
        glGetVertexAttribiv(slot, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(slot, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(slot, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(slot, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribPointerv(slot, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
        EXPECT_EQ(size, sizes[slot]);
        EXPECT_EQ(stride, 60);
        EXPECT_EQ((uintptr_t)offset, offsets[slot]);
        // Slot 4 is a single integer, the vertex colour, and it is passed on without normalising.
        EXPECT_EQ(type, slot == 4 ? GL_INT : GL_FLOAT);
        EXPECT_EQ(normalized, 0);
    }
    GLint usage = 0;
    int dynamic = gfx.CreateVertexBuffer(v, 1, true);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)dynamic);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(usage, GL_DYNAMIC_DRAW);
    gfx.DeleteVertexBuffer(dynamic);
    EXPECT_FALSE(glIsBuffer((GLuint)dynamic));
}

// What the window shows after a swap is what was drawn.
TEST_F(GraphicsGL, SwapPresentsTheBackBuffer) {
    vec3 green(0.0f, 1.0f, 0.0f);
    gfx.clear_color(green);
    gfx.resize(window_width, window_height);
    gfx.clear();
    // Draws no points but still counts as a call, so the zero after the swap shows a real reset.
    gfx.DrawArrayPoint(0, 0, 0, 0);
    gfx.swap();
    EXPECT_EQ(gfx.drawcalls, 0);
    // Waits until GL has carried out the drawing and the swap, because the next line looks at the
    // window itself and not at GL's buffers.
    glFinish();
    EXPECT_EQ(window.screen_pixel(10, 10), 0x00FF00ul);
}

}  // namespace
