// The server build's renderer and programs: creators hand back dummy names, initialisations
// succeed, only the draw counters count, and this program links no OpenGL at all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "render/graphics.h"
#include "render/shader.h"
#include "support/scratch.h"

namespace {

TEST(NullGraphics, CreatorsAndCounters) {
    Graphics gfx;
    int dummy = 0;
    // The name is 1 and not 0, so a caller that takes 0 for failure goes on.
    EXPECT_EQ(gfx.CreateVertexBuffer(&dummy, 10, false), 1);
    EXPECT_EQ(gfx.CreateIndexBuffer(&dummy, 10), 1);
    EXPECT_EQ(gfx.LoadTexture(4, 4, GL_RGBA8, GL_RGBA, &dummy, false, 0), 1);
    EXPECT_EQ(gfx.CreateCubeMap(), 0);
    EXPECT_EQ(gfx.checkFramebuffer(), 0);
    EXPECT_FALSE(gfx.error_check());
    // The sizes passed above are not added up: nothing was stored.
    EXPECT_EQ(gfx.buffer_bytes, 0);
    EXPECT_EQ(gfx.texture_bytes, 0);

    // Four different values, so an output that was written or mixed up with another would show.
    unsigned fbo = 7, color = 8, depth = 9, color2 = 10;
    EXPECT_EQ(gfx.CreateFramebuffer(64, 64, fbo, color, depth, color2, 4, true), 0);
    EXPECT_EQ(fbo, 7u);
    EXPECT_EQ(color, 8u);
    EXPECT_EQ(depth, 9u);
    EXPECT_EQ(color2, 10u);
    unsigned vao = 42;
    gfx.CreateVertexArrayObject(vao);
    EXPECT_EQ(vao, 42u);

    // The third argument counts indices: 150 make 50 triangles, so two calls give 100. The fourth
    // does not enter the sum.
    gfx.DrawArrayTri(0, 0, 150, 100);
    gfx.DrawArrayTri(0, 0, 150, 100);
    EXPECT_EQ(gfx.drawcalls, 2);
    EXPECT_EQ(gfx.triangles, 100);
    gfx.DrawArrayTriStrip(0, 0, 10, 10);
    EXPECT_EQ(gfx.triangles, 108) << "a strip of n indices is n - 2 triangles";
    // One index would give 1 - 2 = -1; the count must not go down.
    gfx.DrawArrayTriStrip(0, 0, 1, 1);
    EXPECT_EQ(gfx.triangles, 108);
    gfx.DrawArrayLine(0, 0, 2, 2);
    gfx.DrawArrayLineStrip(0, 0, 2, 2);
    gfx.DrawArrayPoint(0, 0, 2, 2);
    gfx.DrawArray(PRIM_TRIANGLES, 0, 0, 300, 3);
    EXPECT_EQ(gfx.drawcalls, 7);
    // Lines, points and DrawArray() leave the triangle count alone, even with 300 indices and
    // PRIM_TRIANGLES.
    EXPECT_EQ(gfx.triangles, 108);
    // swap() ends the frame and starts both counters again from zero.
    gfx.swap();
    EXPECT_EQ(gfx.drawcalls, 0);
    EXPECT_EQ(gfx.triangles, 0);

    int window = 5;
    gfx.init(nullptr, &window);
    gfx.resize(640, 480);
    EXPECT_EQ(gfx.width, 0) << "the null renderer stores nothing";
    EXPECT_EQ(gfx.window, 0u);
}

TEST(NullShaders, EveryInitSucceedsWithoutFiles) {
    ScratchMedia scratch;
    Graphics gfx;
    mFont font;
    Global global;
    Post post;
    mLight2 lighting;
    ParticleUpdate update;
    ParticleRender render;
    ScreenSpace ssao;
    EXPECT_EQ(font.init(&gfx), 0);
    EXPECT_EQ(global.init(&gfx), 0);
    EXPECT_EQ(post.init(&gfx), 0);
    EXPECT_EQ(lighting.init(&gfx, true), 0);
    EXPECT_EQ(lighting.init(&gfx, false), 0);
    EXPECT_EQ(update.init(&gfx), 0);
    EXPECT_EQ(render.init(&gfx), 0);
    EXPECT_EQ(ssao.init(&gfx), 0);
    EXPECT_EQ(lighting.max_lights, 0) << "nothing changes in the objects";
    std::vector<Light*> lights;
    matrix4 m;
    vec3 eye;
    lighting.Select();
    lighting.Params(m, lights, 5, eye, 0);
    lighting.rgbgen_wave(wave_form_t{WAVE_SQUARE, 0, 1, 0, 1}, 1, 9);
    EXPECT_EQ(lighting.num_lights, 0);
    lighting.destroy();
    Shader* base = &post;
    // Called through the base class with file names; success here means that the names were not
    // opened.
    EXPECT_EQ(base->init(&gfx, "missing.vs", nullptr, "missing.fs"), 0);
    // Mode "r" never creates the file, so null means that no init() above wrote one in the working
    // directory.
    FILE* log = fopen("infolog.txt", "r");
    EXPECT_EQ(log, nullptr) << "the server build writes no program log";
    if (log) fclose(log);
}

// The server build and the headless tests carry no OpenGL: nm finds no GL or GLX symbol in this
// program, defined or wanted.
TEST(NullGraphics, ThisProgramLinksNoOpenGL) {
    // readlink() adds no terminating zero. The zeroed buffer and the size less one make sure that
    // there is one.
    char self[4096] = {0};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    // Reads the ordinary symbol table and then the dynamic one, as a wanted library function may
    // be listed in either. The quotes keep a path with spaces in one piece.
    std::string command = std::string("nm -C '") + self + "' 2>&1; nm -D '" + self + "' 2>/dev/null";
    FILE* nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::string gl, all;
    char line[1024];
    while (fgets(line, sizeof(line), nm)) {
        std::string s(line);
        all += s;
        // The name is taken as what follows the last space, because undefined symbols have no
        // address column and the number of fields varies.
        size_t name = s.rfind(' ');
        std::string symbol = name == std::string::npos ? s : s.substr(name + 1);
        // glClear and glXSwapBuffers match; a name such as glyph does not, as its third letter is
        // small.
        bool gl_call = symbol.size() > 3 && symbol[0] == 'g' && symbol[1] == 'l' &&
                       (std::isupper((unsigned char)symbol[2]) || symbol.compare(0, 3, "glX") == 0);
        if (gl_call) gl += s;
    }
    pclose(nm);
    // Without this, a missing nm or a stripped program would leave gl empty and let the test pass
    // for the wrong reason.
    EXPECT_NE(all.find("Graphics::DrawArrayTri"), std::string::npos) << "nm read this program";
    EXPECT_EQ(gl, "");
}

}  // namespace
