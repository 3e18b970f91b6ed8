// The font program draws a known string from a 16 x 16 glyph atlas; the pixels on screen match a
// stored picture, so the cell lookup, the glyph's orientation and its placement are all checked.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "render/shader.h"
#include "support/gl_fixture.h"

namespace {

// 8 x 8 glyphs, top row first.
const char* glyph_H[8] = {"#......#", "#......#", "#......#", "########",
                          "#......#", "#......#", "#......#", "........"};
const char* glyph_i[8] = {"...##...", "........", "..###...", "...##...",
                          "...##...", "...##...", "..####..", "........"};
const char* glyph_bang[8] = {"...##...", "...##...", "...##...", "...##...",
                             "...##...", "........", "...##...", "........"};

// What "Hi!" looks like on the screen, top row first: the three glyphs side by side.
const char* reference[8] = {
    "#......#...##......##...",
    "#......#...........##...",
    "#......#..###......##...",
    "########...##......##...",
    "#......#...##......##...",
    "#......#...##...........",
    "#......#..####.....##...",
    "........................",
};

// The atlas in GL's row order (first row at the bottom): glyph c in column c mod 16 and row c / 16
// counted from the top. Every other cell holds a pattern of its own, so a wrong cell shows.
std::vector<unsigned char> make_atlas() {
    std::vector<unsigned char> atlas(128 * 128 * 4, 0);
    for (int code = 0; code < 256; code++) {
        const char** art = code == 'H' ? glyph_H : code == 'i' ? glyph_i : code == '!' ? glyph_bang : nullptr;
        int col = code % 16, row = code / 16;
        for (int j = 0; j < 8; j++)
            for (int x = 0; x < 8; x++) {
                bool on = art ? art[j][x] == '#' : ((x * 7 + j * 3 + code) % 5) == 0;
                int gy = (15 - row) * 8 + (7 - j);
                unsigned char* p = &atlas[(size_t)((gy * 128 + col * 8 + x) * 4)];
                p[0] = p[1] = p[2] = 255;
                p[3] = on ? 255 : 0;
            }
    }
    return atlas;
}

using FontGL = GLFixture;

TEST_F(FontGL, DrawsAKnownStringAsStored) {
    mFont font;
    ASSERT_EQ(font.init(&gfx), 0);
    std::vector<unsigned char> atlas = make_atlas();
    int tex = gfx.LoadTexture(128, 128, GL_RGBA8, GL_RGBA, atlas.data(), true, 0);

    int ibo = 0, vbo = 0;
    make_screen_quad(gfx, ibo, vbo);

    vec3 blue(0.0f, 0.0f, 0.5f);
    gfx.clear_color(blue);
    gfx.clear();
    gfx.CullFace(2);
    gfx.Depth(false);
    gfx.Blend(true);
    gfx.BlendFunc(BLEND_ALPHA);
    gfx.SelectTexture(0, tex);
    gfx.SelectIndexBuffer(ibo);
    gfx.SelectVertexBuffer(vbo);
    font.Select();
    // A glyph of scale s spans 2s in clip units: 0.125 makes it 8 of the window's 64 pixels.
    const float scale = 0.125f;
    vec3 yellow(1.0f, 1.0f, 0.0f);
    const char* text = "Hi!";
    for (int k = 0; text[k]; k++) {
        font.Params(text[k], (float)(k * 8) / window_width, 0.0f, scale, yellow);
        gfx.DrawArrayTri(0, 0, 6, 4);
    }
    EXPECT_FALSE(gfx.error_check());

    std::vector<unsigned char> screen = GLTestWindow::read_rgba(0, 0, window_width, window_height);
    std::string diff;
    for (int row = 0; row < 10; row++) {
        for (int x = 0; x < 26; x++) {
            int gy = window_height - 1 - row;
            const unsigned char* px = &screen[(size_t)((gy * window_width + x) * 4)];
            bool on = row < 8 && x < 24 && reference[row][x] == '#';
            bool yellow_px = px[0] == 255 && px[1] == 255 && px[2] == 0;
            bool blue_px = px[0] == 0 && px[1] == 0 && px[2] == 128;
            bool ok = on ? yellow_px : blue_px;
            diff += ok ? (on ? '#' : '.') : '?';
        }
        diff += '\n';
    }
    EXPECT_EQ(diff.find('?'), std::string::npos) << "'?' marks pixels that differ from the stored picture:\n"
                                                 << diff;
}

}  // namespace
