// The menu's text on a real OpenGL 4.4 context, read back pixel by pixel: glyphs from the right
// atlas cell, upright, where the item and the pen put them, in the item's colour; backgrounds; the
// console, chat, notification and value-entry lines at their places; only visible rows drawn; and
// the shipped menu drawn with the OpenArena font, kept as a picture under the build directory.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/archives.h"
#include "engine/common.h"
#include "engine/settings.h"
#include "render/graphics.h"
#include "ui/menu.h"
#include "render/shader.h"
#include "support/gl_context.h"
#include "support/gl_fixture.h"
#include "support/scratch.h"
#include "fixtures/glyph_atlas.h"
#include "fixtures/zip_writer.h"

namespace {

// The whole fixture works in this window size. Text sizes are fractions of each axis, so a console
// glyph of size 0.025 spans 8 by 6 pixels here.
const int W = 320, H = 240;

struct Pixel {
    int r, g, b;
};

// A test clears the window, calls one of the menu's render methods, then grab(), and only then
// reads pixels. The readers look at the copy in frame, so without a new grab() they still see the
// previous picture.
class MenuDraw : public GLFixture {
protected:
    Global global;
    Menu menu;
    // The one setting the items show: a volume at half.
    float volume = 0.5f;
    Settings settings;
    std::vector<unsigned char> frame;
    char list_line[80] = "00000000000000000000000000000000  media/font.pk3";
    Archives archives;

    MenuDraw() : GLFixture(W, H) {}

    // The order matters: the font archive has to be on disk before it is listed, and listed before
    // menu.init, which takes the archives and must come out with a usable font.
    void SetUp() override {
        GLFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before anything uses the graphics device.
        if (HasFatalFailure()) return;
        ZipWriter zip;
        zip.add("gfx/2d/bigchars.tga", atlas_tga());
        ASSERT_TRUE(zip.write("media/font.pk3"));
        ASSERT_EQ(global.init(&gfx), 0);
        make_screen_quad(gfx, menu.quad_ibo, menu.quad_vbo);
        archives.add(list_line);
        menu.init(&gfx, nullptr, archives);
        settings.rows = {number("s_volume", volume)};
        menu.settings = &settings;
        ASSERT_NE(menu.tex_font, 0);
        ASSERT_TRUE(menu.font.usable());
        // Each test starts with empty line stores, so the rows and draw calls it counts come from
        // its own prints.
        menu.clear_console();
        menu.clear_chat();
        menu.clear_notif();
    }

    // The menu and the shared program state go first, while the base fixture is still up.
    void TearDown() override {
        menu.destroy();
        global.destroy();
        GLFixture::TearDown();
    }

    void clear(float r, float g, float b) {
        vec3 c(r, g, b);
        gfx.clear_color(c);
        gfx.clear();
    }

    void grab() { frame = GLTestWindow::read_rgba(0, 0, W, H); }

    // The pixel at a point given as screen fractions, y downwards.
    Pixel at(float fx, float fy) const {
        // Points on or past an edge are pulled to the nearest pixel: 1.0 across gives 320, which
        // becomes 319, so the index below stays inside the frame.
        int x = (int)(fx * W), y = (int)(fy * H);
        if (x < 0) x = 0;
        if (x >= W) x = W - 1;
        if (y < 0) y = 0;
        if (y >= H) y = H - 1;
        // OpenGL returns the bottom row first, so the row is flipped: y = 0.3 is row 72 from the
        // top and row 240 - 1 - 72 = 167 in the buffer.
        const unsigned char* p = &frame[((size_t)(H - 1 - y) * W + (size_t)x) * 4];
        return {p[0], p[1], p[2]};
    }

    // The upper and lower halves of the glyph whose top left corner is at (x, y).
    Pixel upper(float x, float y, float size) const { return at(x + size * 0.5f, y + size * 0.25f); }
    // The samples stay away from the cell's borders: for a size of 0.1, a cell 24 pixels tall,
    // they fall 6 and about 19 pixels below its top.
    Pixel lower(float x, float y, float size) const { return at(x + size * 0.5f, y + size * 0.8f); }
};

// The test atlas gives each glyph its character code as red, with green 255 and blue 128, so one
// pixel of white text tells which character was drawn. Tinted text scales these values and needs
// expect_colour.
void expect_glyph(const Pixel& p, int code, const char* where) {
    EXPECT_NEAR(p.r, code, 1) << where;
    EXPECT_NEAR(p.g, 255, 1) << where;
    EXPECT_NEAR(p.b, 128, 1) << where;
}

// The tolerance of 2 takes up rounding where a colour of one half lands between two byte values,
// such as 127.5.
void expect_colour(const Pixel& p, int r, int g, int b, const char* where) {
    EXPECT_NEAR(p.r, r, 2) << where;
    EXPECT_NEAR(p.g, g, 2) << where;
    EXPECT_NEAR(p.b, b, 2) << where;
}

TEST_F(MenuDraw, GlyphsComeUprightFromTheirCellAndThePenMovesByCharacter) {
    clear(0, 0, 0);
    vec3 white(1, 1, 1);
    const float s = 0.1f;
    menu.draw_text("Aq\tM", 0.1f, 0.2f, s, white, true, true);
    grab();
    expect_glyph(upper(0.1f, 0.2f, s), 'A', "A");
    expect_colour(lower(0.1f, 0.2f, s), 0, 0, 0, "the lower half of a cell is clear");
    float q = 0.1f + Menu::advance('A', s);
    expect_glyph(upper(q, 0.2f, s), 'q', "q beside A");
    float m = q + Menu::advance('q', s);
    expect_glyph(upper(m, 0.2f, s), 'M', "the tab neither draws nor moves the pen");
    expect_colour(at(m + s * 1.5f, 0.2f + s * 0.25f), 0, 0, 0, "nothing after M");
    // Each visible glyph costs one draw call, so A, q and M make three and the tab adds none.
    EXPECT_EQ(gfx.drawcalls, 3);
}

TEST_F(MenuDraw, RenderDrawsTheStateItemsInTheirColours) {
    // After the state come x and y, a depth of 0, the size, the colour and a flag. Flag 1 clears
    // to the background, while the items with flags 2 and 4 must stay hidden. The last item
    // belongs to state 4 and the test renders state 3.
    scratch->write("media/m.txt",
                   "menu 3 0.1 0.1 0 0.08 1 0.5 0 1 3 \"Hi\"\n"
                   "menu 3 0.1 0.5 0 0.08 1 1 1 0 4 \"$d_volume\"\n"
                   "menu 3 0.6 0.3 0 0.08 1 1 1 2 4 \"X\"\n"
                   "menu 3 0.6 0.7 0 0.08 1 1 1 4 4 \"Y\"\n"
                   "menu 4 0.6 0.1 0 0.08 1 1 1 0 3 \"Z\"\n");
    scratch->write("media/s.txt", "");
    ASSERT_TRUE(menu.load("media/m.txt", "media/s.txt"));
    menu.state = 3;

    clear(0.5f, 0.5f, 0.5f);
    menu.render(global, false);
    grab();
    // H has code 72, so the colour (1, 0.5, 0) turns the atlas pixel (72, 255, 128) into (72, 127,
    // 0).
    expect_colour(upper(0.1f, 0.1f, 0.08f), 'H', 127, 0, "the item colour scales the glyph");
    expect_colour(at(0.9f, 0.9f), 0, 0, 0, "the first item's flag clears to the background");
    expect_glyph(upper(0.1f, 0.5f, 0.08f), '[', "the volume slider");
    // At a volume of 0.5 the bar is an opening bracket and five equals signs, so the pen then
    // stands on the first empty cell. The test atlas has a visible glyph for the space too, with
    // red 32, which tells an empty cell from nothing drawn.
    float pen = 0.1f + Menu::advance('[', 0.08f) * 1 + Menu::advance('=', 0.08f) * 5;
    expect_glyph(upper(pen, 0.5f, 0.08f), ' ', "five cells filled");
    expect_colour(upper(0.6f, 0.3f, 0.08f), 0, 0, 0, "hidden items are not drawn");
    expect_colour(upper(0.6f, 0.7f, 0.08f), 0, 0, 0, "hidden items are not drawn");
    expect_colour(upper(0.6f, 0.1f, 0.08f), 0, 0, 0, "items of other states are not drawn");

    // Over a game the scene stays behind the text.
    clear(0.5f, 0.5f, 0.5f);
    menu.render(global, true);
    grab();
    expect_colour(at(0.9f, 0.9f), 128, 128, 128, "no background over a game");
    expect_colour(upper(0.1f, 0.1f, 0.08f), 'H', 127, 0, "in game");
}

TEST_F(MenuDraw, ConsoleCoversTheUpperHalfWithItsRowsEditLineAndLabel) {
    menu.print("first row");
    menu.print("second row");
    menu.print("newest row");
    snprintf(menu.edit_line, sizeof(menu.edit_line), "map");
    clear(0.5f, 0.5f, 0.5f);
    menu.render_console(global);
    grab();
    expect_colour(at(0.5f, 0.3f), 0, 0, 0, "the console background fills the upper half");
    expect_colour(at(0.5f, 0.7f), 128, 128, 128, "and leaves the lower half");
    const float s = 0.025f;
    expect_glyph(upper(0.0125f, 0.4f, s), 'n', "the newest row at the bottom place");
    expect_glyph(upper(0.0125f, 0.375f, s), 's', "the row before it above");
    expect_glyph(upper(0.0125f, 0.35f, s), 'f', "the oldest");
    expect_glyph(upper(0.0125f, 0.45f, s), 'm', "the edit line");
    // The cursor follows the three typed characters, so its place is the line's left edge plus
    // their advances.
    float cursor = 0.0125f + Menu::advance('m', s) + Menu::advance('a', s) + Menu::advance('p', s);
    expect_glyph(upper(cursor, 0.45f, s), 4, "the cursor glyph after the edit line");
    expect_glyph(upper(0.8375f, 0.475f, s), 'C', "the label");

    // Scrolling by one moves every row down by 0.025. The newest would land at 0.425, between the
    // rows and the edit line, and that place must stay empty.
    menu.scroll = 1;
    clear(0.5f, 0.5f, 0.5f);
    menu.render_console(global);
    grab();
    expect_glyph(upper(0.0125f, 0.4f, s), 's', "scrolled: the second-newest row takes the bottom place");
    expect_colour(upper(0.0125f, 0.425f, s), 0, 0, 0, "the newest lies below, not drawn");
    menu.scroll = 0;
}

TEST_F(MenuDraw, OnlyRowsOnTheScreenAreDrawn) {
    const std::string row(20, 'r');
    // Printing twice as many rows as the ring holds fills it past its end, so far more rows exist
    // than fit on the screen.
    for (int i = 0; i < 2 * console_ring_t::rows; i++) menu.print(row.c_str());
    menu.edit_line[0] = '\0';
    clear(0, 0, 0);
    gfx.drawcalls = 0;
    menu.render_console(global);
    // The background, 17 rows, the cursor and the seven letters of the label.
    EXPECT_EQ(gfx.drawcalls, 1 + 17 * 20 + 1 + 7);

    for (int i = 0; i < 1000; i++) menu.print_chat(row.c_str());
    gfx.drawcalls = 0;
    menu.render_chat();
    // From 0.7 up to 0 there are 28 steps of 0.025, hence 29 rows and 580 calls.
    EXPECT_EQ(gfx.drawcalls, 29 * 20) << "rows from 0.7 up to the top of the screen";

    // A long line stops at the right edge.
    menu.clear_chat();
    menu.print_chat(std::string(1023, 'w').c_str());
    gfx.drawcalls = 0;
    menu.render_chat();
    // The line starts at 0.1 and has 0.9 of the width left, so between 40 and 60 letters fit if
    // one advances by 0.015 to 0.0225. The bounds leave room for the advance of w.
    EXPECT_LT(gfx.drawcalls, 60);
    EXPECT_GT(gfx.drawcalls, 40);
}

TEST_F(MenuDraw, ChatNotificationsAndEntryLinesTakeTheirPlaces) {
    const float s = 0.025f;
    menu.print_chat("older");
    menu.print_chat("newer");
    // All eight lines begin with k, so only the digit after it shows which line stands where.
    for (const char* n : {"1", "2", "3", "4", "5", "6", "7", "8"}) menu.print_notif((std::string("k") + n).c_str());
    clear(0, 0, 0);
    menu.render_chat();
    menu.render_notif();
    grab();
    expect_glyph(upper(0.1f, 0.7f, s), 'n', "the newest chat line lowest");
    expect_glyph(upper(0.1f, 0.675f, s), 'o', "the older above it");
    float digit = 0.1f + Menu::advance('k', s);
    expect_glyph(upper(digit, 0.2f, s), '8', "the newest notification lowest");
    // Six rows above 0.2 is 0.05, where the second line stands. The first would be at 0.025, which
    // the next check finds empty.
    expect_glyph(upper(digit, 0.2f - 6 * 0.025f, s), '2', "seven notifications");
    expect_colour(upper(digit, 0.2f - 7 * 0.025f, s), 0, 0, 0, "the oldest of eight is gone");

    // Both entry modes show this same edit line. Their prompts are at different heights, so one
    // frame can hold both.
    snprintf(menu.edit_line, sizeof(menu.edit_line), "gg");
    clear(0, 0, 0);
    menu.render_chatmode();
    menu.render_stringmode();
    grab();
    expect_glyph(upper(0.1f, 0.45f, s), 'S', "Say:");
    expect_glyph(upper(0.175f, 0.45f, s), 'g', "the chat line");
    expect_glyph(upper(0.1f, 0.75f, s), 'E', "Enter value:");
    expect_glyph(upper(0.3f, 0.75f, s), 'g', "the value line");
}

// The shipped menus with the OpenArena font: every item of the first screen shows text pixels in
// its box, in its colour, and nothing lies between the items. The picture stays in build/artifacts.
using ShippedMenu = ContentGLFixture;

TEST_F(ShippedMenu, FirstScreenWithTheContentFont) {
    const int w = window_width, h = window_height;
    ASSERT_TRUE(scratch->link_content());
    ASSERT_TRUE(scratch->link("fullmenu.txt"));
    ASSERT_TRUE(scratch->link("fullstate.txt"));
    Archives archives;
    archives.load_list("media/pk3list.txt");
    ASSERT_GT(archives.count, 0u);

    Global global;
    ASSERT_EQ(global.init(&gfx), 0);
    Menu menu;
    menu.init(&gfx, nullptr, archives);
    ASSERT_GT(menu.tex_font, 0);
    make_screen_quad(gfx, menu.quad_ibo, menu.quad_vbo);
    ASSERT_TRUE(menu.load("media/fullmenu.txt", "media/fullstate.txt"));

    gfx.clear();
    menu.render(global, false);
    std::vector<unsigned char> rgba = GLTestWindow::read_rgba(0, 0, w, h);
    // Takes pixels counted from the top left and flips the row as at() does, but without clamping,
    // so callers must keep x and y inside the window.
    auto pixel = [&](int x, int y) { return &rgba[((size_t)(h - 1 - y) * w + (size_t)x) * 4]; };

    // The picture is written before the checks on its pixels, so it is there to look at when one
    // of them fails.
    ASSERT_TRUE(GLTestWindow::write_ppm(std::string(VARNOK_BINARY_DIR) + "/artifacts/menu_gl_first_screen.ppm", rgba, w, h));

    std::vector<bool> covered((size_t)w * h, false);
    int items = 0;
    for (const menu_t* m : menu.items) {
        if (m->state != 0) continue;
        items++;
        char text[512];
        // The width has to be measured on the substituted text, since that is what is drawn and
        // its length can differ from the item's own.
        menu.sub_value(m->text, text);
        float width = 0;
        for (const char* c = text; *c; c++) width += Menu::advance(*c, m->size);
        int x0 = (int)(m->x * w), x1 = (int)((m->x + width) * w), y0 = (int)(m->y * h),
            y1 = (int)((m->y + m->size) * h);
        int lit = 0, in_colour = 0;
        for (int y = y0; y < y1 && y < h; y++)
            for (int x = x0; x < x1 + (int)(m->size * w) && x < w; x++) {
                // The scan goes one glyph size past the summed advances, because the last glyph's
                // cell may reach beyond its advance. These marks also excuse the pixels from the
                // stray count below.
                covered[(size_t)y * w + x] = true;
                const unsigned char* q = pixel(x, y);
                int brightest = std::max(q[0], std::max(q[1], q[2]));
                // Dim pixels, such as the soft edges of glyphs, say too little about the colour to
                // be judged.
                if (brightest < 96) continue;
                lit++;
                // The glyphs are white: the pixel is the item's colour at some brightness.
                float k = brightest / 255.0f / std::max(m->r, std::max(m->g, m->b));
                // For an item of colour (1, 0.5, 0) and a brightest channel of 128, k is about 0.5
                // and the pixel should be near (128, 64, 0), each channel within 40.
                if (std::fabs(q[0] - m->r * k * 255) < 40 && std::fabs(q[1] - m->g * k * 255) < 40 &&
                    std::fabs(q[2] - m->b * k * 255) < 40)
                    in_colour++;
            }
        // At least 8% of the box must be lit: a box of 200 by 16 pixels needs more than 256. The
        // extra glyph width scanned above is not part of this area.
        EXPECT_GT(lit, (int)(0.08 * (x1 - x0) * (y1 - y0))) << text;
        EXPECT_GT(in_colour, lit * 9 / 10) << text;
    }
    // Without a minimum, a menu that loaded no items for the first screen would pass the loop
    // unchecked.
    EXPECT_GE(items, 6);
    // The limit here is a sum of 60 over the three channels, far below the 96 used inside the
    // boxes, so even faint marks between items count.
    int stray = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (!covered[(size_t)y * w + x] && pixel(x, y)[0] + pixel(x, y)[1] + pixel(x, y)[2] > 60) stray++;
    EXPECT_EQ(stray, 0) << "text pixels outside every item's box";
    menu.destroy();
    global.destroy();
}

}  // namespace
