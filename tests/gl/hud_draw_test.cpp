// The HUD on a real OpenGL 4.4 context, read back pixel by pixel: the health and ammunition
// figures in their colours, the crosshair at the centre, the face, weapon bar and status icons
// where their offsets and the projection put them, "Spectating" alone without a local player, the
// muzzle flash, and the target lines as dots that reuse one buffer. With the OpenArena content the
// game's own icons and crosshair are drawn too, and the picture is kept under build/artifacts.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/entity.h"
#include "files/archives.h"
#include "game/game_host.h"
#include "game/hud.h"
#include "game/player.h"
#include "game/quake3.h"
#include "map/bsp_q3.h"
#include "physics/rigidbody.h"
#include "render/graphics.h"
#include "render/shader.h"
#include "sound/sound.h"
#include "support/gl_context.h"
#include "support/gl_fixture.h"
#include "support/scratch.h"
#include "ui/menu.h"
#include "fixtures/glyph_atlas.h"
#include "fixtures/zip_writer.h"

namespace {

const int W = 320, H = 240;
const int SLOTS = 16;

struct Pixel {
    int r, g, b;
};

// The program the game draws in: what the HUD reads comes from the test.
struct TestHost : GameHost {
    Archives archives;
    Sound sound;
    Bsp bsp;
    Graphics* gfx = nullptr;
    std::vector<Entity*> entities;
    hud_view_t view;
    const Archives& game_archives() override { return archives; }
    Sound& game_sound() override { return sound; }
    Graphics& game_graphics() override { return *gfx; }
    Bsp& game_map() override { return bsp; }
    std::vector<Entity*>& game_entities() override { return entities; }
    int player_slots() override { return SLOTS; }
    int crosshair_setting() override { return 0; }
    const char* player_name_setting() override { return "Tester"; }
    void run_command(char*) override {}
    input_t input = {};
    Frame camera;
    Menu* game_menu() override { return nullptr; }
    input_t& game_input() override { return input; }
    Frame& game_camera() override { return camera; }
    bool net_server() override { return false; }
    bool net_client() override { return false; }
    Entity* game_spare_body() override { return nullptr; }
    bool demo_content_found() override { return false; }
    int claim_player_slot() override { return -1; }
    int claim_dynamic_slot() override { return -1; }
    void release_slot(int) override {}
    void set_zoom(float) override {}
    void set_crosshair_setting(int) override {}
    void unload_map() override {}
    float light_scale() override { return 1.0f; }
    void forget_light(Light*) override {}
    bool hud_view(hud_view_t& out) override {
        out = view;
        return true;
    }
};

// The view the HUD draws through and the player slots it reads, on the test's graphics.
void attach_view(TestHost& host, Graphics& gfx, Menu& menu, ParticleRender& particles, int w, int h) {
    host.gfx = &gfx;
    for (int i = 0; i < SLOTS; i++) host.entities.push_back(new Entity());
    host.view.graphics = &gfx;
    host.view.menu = &menu;
    host.view.particles = &particles;
    host.view.projection.perspective(50.0f, (float)w / (float)h, 1.0f, 2001.0f, true);
}

// The game's own crosshair and icons, built from the host's archives with their log dropped.
void build_game_art(Quake3& game, TestHost& host, Graphics& gfx) {
    game.host = &host;
    testing::internal::CaptureStdout();
    game.create_crosshair(gfx, host.archives);
    game.load_icon();
    game.create_icon(gfx, host.archives);
    testing::internal::GetCapturedStdout();
}

class HudDraw : public GLFixture {
protected:
    Menu menu;
    ParticleRender particles;
    TestHost host;
    Quake3 game;
    std::vector<unsigned char> frame;
    char list_line[80] = "00000000000000000000000000000000  media/font.pk3";
    Archives font_archives;

    HudDraw() : GLFixture(W, H) {}

    void SetUp() override {
        GLFixture::SetUp();
        if (HasFatalFailure()) return;
        ZipWriter zip;
        zip.add("gfx/2d/bigchars.tga", atlas_tga());
        ASSERT_TRUE(zip.write("media/font.pk3"));
        font_archives.add(list_line);
        menu.init(&gfx, nullptr, font_archives);
        ASSERT_TRUE(menu.font.usable());
        make_screen_quad(gfx, menu.quad_ibo, menu.quad_vbo);
        ASSERT_EQ(particles.init(&gfx), 0);
        ASSERT_TRUE(particles.usable());

        attach_view(host, gfx, menu, particles, W, H);
        host.view.tex_flare = solid(255, 255, 255, 255);
        // The game's own asset builders, with no image found: the textures are given below.
        build_game_art(game, host, gfx);
        game.warmup = false;
        game.clock = 100;
    }

    void TearDown() override {
        for (Entity* e : host.entities) delete e;
        particles.destroy();
        menu.destroy();
        GLFixture::TearDown();
    }

    // An 8 x 8 texture of one colour; with border set, only its edge is opaque.
    int solid(int r, int g, int b, int a, bool border = false) {
        std::vector<unsigned char> px(8 * 8 * 4);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                unsigned char* p = &px[(size_t)(y * 8 + x) * 4];
                const bool edge = x == 0 || y == 0 || x == 7 || y == 7;
                p[0] = (unsigned char)r, p[1] = (unsigned char)g, p[2] = (unsigned char)b;
                p[3] = (unsigned char)(border && !edge ? 0 : a);
            }
        return gfx.LoadTexture(8, 8, GL_RGBA8, GL_RGBA, px.data(), true, 0);
    }

    Player& local() {
        Entity* e = host.entities[0];
        e->ent_type = ENT_LOCAL_PLAYER;
        e->player = new Player;
        e->player->entity = e;
        e->player->type = PLAYER_LOCAL;
        e->player->health = 100;
        return *e->player;
    }

    void draw() {
        vec3 grey(0.25f, 0.25f, 0.25f);
        gfx.clear_color(grey);
        gfx.clear();
        game.render_hud(8.0);
        frame = GLTestWindow::read_rgba(0, 0, W, H);
    }

    // The pixel at a point given as screen fractions, y downwards.
    Pixel at(float fx, float fy) const {
        int x = (int)(fx * W), y = (int)(fy * H);
        x = x < 0 ? 0 : x >= W ? W - 1 : x;
        y = y < 0 ? 0 : y >= H ? H - 1 : y;
        const unsigned char* p = &frame[((size_t)(H - 1 - y) * W + (size_t)x) * 4];
        return {p[0], p[1], p[2]};
    }
    Pixel glyph(float x, float y, float size) const { return at(x + size * 0.5f, y + size * 0.25f); }

    // Where a point goes on the screen (fractions, y downwards) through a matrix.
    static vec2 screen_of(const matrix4& mvp, const vec3& p) {
        vec4 c = mvp * vec4(p.x, p.y, p.z, 1.0f);
        return vec2(c.x / c.w * 0.5f + 0.5f, 0.5f - c.y / c.w * 0.5f);
    }
    // Where the HUD puts an icon drawn at (x, y, z) with the scene's projection: its vertex lies
    // at its offsets and z -1, and the offsets move it once more.
    vec2 icon_place(int icon, float x, float y, float z, bool flat = false) const {
        const icon_t& i = game.icons[(size_t)icon];
        const matrix4& m = flat ? host.view.ortho : host.view.projection;
        return screen_of(m, vec3(i.x_offset * 2 + x, i.y_offset * 2 + y, -1.0f + z));
    }
};

void expect_colour(const Pixel& p, int r, int g, int b, const std::string& where) {
    EXPECT_NEAR(p.r, r, 3) << where;
    EXPECT_NEAR(p.g, g, 3) << where;
    EXPECT_NEAR(p.b, b, 3) << where;
}

TEST_F(HudDraw, FiguresCrosshairFaceWeaponBarAndStatusIcons) {
    Player& p = local();
    p.health = 100;
    p.armor = 0;
    p.weapons = WEAPON_GAUNTLET | WEAPON_MACHINEGUN | WEAPON_SHOTGUN;
    p.weapon = WEAPON_MACHINEGUN;
    p.bullets = 50;
    p.regen = 100;
    game.weapon_bar_timer = 10;
    game.crosshair_tex[0] = solid(0, 255, 0, 255);
    game.icons[48].texture = solid(0, 0, 255, 255);    // the healthy face
    game.icons[33].texture = solid(255, 0, 255, 255);  // regeneration
    game.icons[1].texture = solid(255, 255, 0, 255);   // gauntlet
    game.icons[2].texture = solid(255, 0, 0, 255);     // machinegun
    game.icons[3].texture = solid(0, 255, 255, 255);   // shotgun
    game.icons[0].texture = solid(255, 255, 255, 255, true);  // the selection frame: its edge only
    draw();

    const Pixel one = glyph(0.15f, 0.95f, 0.05f);
    expect_colour(one, '1', 255, 128, "health: white figures");
    expect_colour(glyph(0.7f, 0.95f, 0.05f), '5', 255, 128, "machinegun bullets");
    expect_colour(at(0.5f, 0.5f), 0, 255, 0, "crosshair at the centre");
    expect_colour(at(0.5f, 0.5f + 0.06f), 64, 64, 64, "a small crosshair");
    expect_colour(at(0.5f, 0.9f), 0, 0, 255, "face, drawn flat near the bottom");
    const vec2 regen = icon_place(33, 0, 0, 0);
    expect_colour(at(regen.x, regen.y), 255, 0, 255, "regeneration");
    // The selected weapon in the middle, the gauntlet to its left, the shotgun to its right; the
    // icons overlap a little, the later over the earlier.
    const vec2 mg = icon_place(2, 0, 0, 0), gauntlet = icon_place(1, -0.1f, 0, 0), shotgun = icon_place(3, 0.1f, 0, 0);
    EXPECT_LT(gauntlet.x, mg.x);
    EXPECT_GT(shotgun.x, mg.x);
    expect_colour(at(mg.x, mg.y), 255, 0, 0, "machinegun inside the selection frame");
    expect_colour(at(gauntlet.x - 0.02f, gauntlet.y), 255, 255, 0, "gauntlet");
    expect_colour(at(shotgun.x + 0.02f, shotgun.y), 0, 255, 255, "shotgun");
    expect_colour(at(0.95f, 0.5f), 64, 64, 64, "nothing at the side");
}

TEST_F(HudDraw, HealthTurnsRedAtFiftyWhileTheBlinkIsOn) {
    Player& p = local();
    p.health = 50;
    game.blink = true;
    draw();
    expect_colour(glyph(0.15f, 0.95f, 0.05f), '5', 0, 0, "red");
    game.blink = false;
    draw();
    expect_colour(glyph(0.15f, 0.95f, 0.05f), '5', 255, 128, "white between blinks");
}

TEST_F(HudDraw, WithoutALocalPlayerOnlySpectating) {
    game.crosshair_tex[0] = solid(0, 255, 0, 255);
    draw();
    expect_colour(glyph(0.1f, 0.95f, 0.05f), 'S', 255, 128, "Spectating");
    expect_colour(at(0.5f, 0.5f), 64, 64, 64, "no crosshair");
}

TEST_F(HudDraw, MuzzleFlashAddsOverTheView) {
    Player& p = local();
    p.flash[1] = 5;  // machinegun
    game.icons[41].texture = solid(0, 0, 128, 255);
    vec3 grey(0.25f, 0.25f, 0.25f);
    gfx.clear_color(grey);
    gfx.clear();
    game.draw_flash(p);
    frame = GLTestWindow::read_rgba(0, 0, W, H);
    const vec2 place = icon_place(41, 0.0f, -0.1f, -0.5f);
    expect_colour(at(place.x, place.y), 64, 64, 192, "added to what was there");
}

TEST_F(HudDraw, TargetLinesAreDotsThatReuseOneBuffer) {
    local();
    game.crosshair = -1;
    host.view.showlines = true;
    auto named = [&](const char* target, const char* targetname, vec3 at) {
        Entity* e = new Entity();
        e->keys = new entity_keys_t();
        snprintf(e->keys->target, sizeof(e->keys->target), "%s", target);
        snprintf(e->keys->targetname, sizeof(e->keys->targetname), "%s", targetname);
        e->position = at;
        host.entities.push_back(e);
    };
    // The camera at the origin looks along +z.
    named("", "t1", vec3(-30, 0, 100));
    named("t1", "", vec3(30, 0, 100));
    draw();
    const int made = gfx.buffers_created;
    Frame camera = host.view.camera;
    matrix4 view;
    camera.set(view);
    const matrix4 mvp = view * host.view.projection;
    for (float t : {0.25f, 0.5f, 0.75f}) {
        const vec2 dot = screen_of(mvp, vec3(-30 + 60 * t, 0, 100));
        const Pixel p = at(dot.x, dot.y);
        EXPECT_GT(p.g, 200) << "a green dot along the line at " << t;
        EXPECT_NEAR(p.r, 64, 3) << t;
    }
    expect_colour(at(0.5f, 0.2f), 64, 64, 64, "nothing off the line");
    for (int k = 0; k < 5; k++) draw();
    EXPECT_EQ(gfx.buffers_created, made) << "frames after the first make no buffer";
}

// The icons stay drawable whatever the particle capacity is, the indices are made again only
// when it changes, and an empty draw is still one draw of nothing.
TEST_F(HudDraw, PointProgramIndicesOutliveAProgramRebuild) {
    const unsigned kept = ParticleUpdate::max_particles;
    ParticleUpdate::max_particles = 0;
    ParticleRender program;
    ASSERT_EQ(program.init(&gfx), 0);
    EXPECT_EQ(program.index_count, ParticleRender::min_indices);
    const int made = gfx.buffers_created;
    ASSERT_EQ(program.init(&gfx), 0);
    EXPECT_EQ(gfx.buffers_created, made) << "same capacity: the indices are kept";
    ParticleUpdate::max_particles = 6000;
    ASSERT_EQ(program.init(&gfx), 0);
    EXPECT_EQ(program.index_count, 6000);
    ParticleUpdate::max_particles = kept;

    game.icons[32].texture = solid(255, 0, 255, 255);
    local().quad = 10;
    game.faceicon = false;
    host.view.particles = &program;
    draw();
    const vec2 quad = icon_place(32, 0, 0, 0);
    expect_colour(at(quad.x, quad.y), 255, 0, 255, "an icon through the rebuilt program");
    gfx.drawcalls = 0;
    program.render(gfx, 0, game.icon_vbo, 0);
    EXPECT_EQ(gfx.drawcalls, 1);
    program.destroy();
}

// The game's own crosshair and icons from the OpenArena content, kept as a picture.
using HudContent = ContentGLFixture;

TEST_F(HudContent, GameIconsAndCrosshairFromTheContent) {
    const int w = window_width, h = window_height;
    ASSERT_TRUE(scratch->link_content());
    TestHost host;
    host.archives.load_list("media/pk3list.txt");
    ASSERT_GT(host.archives.count, 0u);
    Menu menu;
    menu.init(&gfx, nullptr, host.archives);
    ASSERT_GT(menu.tex_font, 0);
    make_screen_quad(gfx, menu.quad_ibo, menu.quad_vbo);
    ParticleRender particles;
    ASSERT_EQ(particles.init(&gfx), 0);

    attach_view(host, gfx, menu, particles, w, h);
    Quake3 game;
    build_game_art(game, host, gfx);
    ASSERT_NE(game.crosshair_tex[0], 0);
    ASSERT_NE(game.icons[5].texture, 0) << game.icons[5].file;
    ASSERT_NE(game.icons[32].texture, 0) << game.icons[32].file;
    Entity* e = host.entities[0];
    e->ent_type = ENT_LOCAL_PLAYER;
    e->player = new Player;
    e->player->type = PLAYER_LOCAL;
    e->player->health = 100;
    e->player->armor = 50;
    e->player->weapons = WEAPON_GAUNTLET | WEAPON_MACHINEGUN | WEAPON_ROCKET;
    e->player->weapon = WEAPON_ROCKET;
    e->player->rockets = 10;
    e->player->quad = 200;
    game.warmup = false;
    game.clock = 40;
    game.weapon_bar_timer = 100;

    vec3 black(0, 0, 0);
    gfx.clear_color(black);
    gfx.clear();
    game.render_hud(8.0);
    std::vector<unsigned char> rgba = GLTestWindow::read_rgba(0, 0, w, h);
    auto pixel = [&](int x, int y) { return &rgba[((size_t)(h - 1 - y) * w + (size_t)x) * 4]; };
    ASSERT_TRUE(GLTestWindow::write_ppm(std::string(VARNOK_BINARY_DIR) + "/artifacts/hud_gl_content.ppm", rgba, w, h));

    // Something lit in each region: the crosshair around the centre, the figures at the bottom.
    auto lit = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const unsigned char* q = pixel(x, y);
                n += q[0] + q[1] + q[2] > 96;
            }
        return n;
    };
    EXPECT_GT(lit(w / 2 - 24, h / 2 - 24, w / 2 + 24, h / 2 + 24), 40) << "crosshair";
    EXPECT_LT(lit(w / 2 - 40, h / 2 - 40, w / 2 + 40, h / 2 + 40), 1600) << "a crosshair, not a filled square";
    EXPECT_GT(lit((int)(0.15f * w), (int)(0.95f * h), (int)(0.35f * w), h), 20) << "health and armour";
    EXPECT_GT(lit((int)(0.7f * w), (int)(0.95f * h), (int)(0.8f * w), h), 10) << "rockets";
    // The rocket launcher in the weapon bar below the centre, the quad icon above it.
    EXPECT_GT(lit(w / 2 - 10, (int)(0.73f * h), w / 2 + 10, (int)(0.8f * h)), 50) << "weapon bar";
    EXPECT_GT(lit(w / 2 - 10, (int)(0.2f * h), w / 2 + 10, (int)(0.27f * h)), 50) << "quad damage";
    for (Entity* ent : host.entities) delete ent;
    particles.destroy();
    menu.destroy();
}

}  // namespace
