// The player model on the GPU: the shipped model drawn with the lighting program shows its
// texture where its parts are and changes its picture from one animation frame to another; and a
// bot's body drawn by the engine in a real map moves between two moments a second apart.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/player.h"
#include "physics/rigidbody.h"
#include "render/md5model.h"
#include "render/shader.h"
#include "support/gl_context.h"
#include "support/gl_engine_fixture.h"
#include "support/gl_fixture.h"

namespace {

const char* const mesh_path = "media/md5/zcc.md5mesh";
const char* animation_paths[2] = {"media/md5/chaingun_stand_fire.md5anim", "media/md5/chaingun_idle.md5anim"};

// Pixels that differ by more than a little in any channel.
int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    return GLTestWindow::differing(a, b, 24, GLTestWindow::ANY_CHANNEL);
}

class Md5DrawGL : public GLFixture {
protected:
    mLight2 light;
    MD5Model model;
    std::vector<Light*> no_lights;

    void SetUp() override {
        GLFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(scratch->link("md5"));
        ASSERT_EQ(light.init(&gfx, true), 0);
        ASSERT_TRUE(model.load(mesh_path, animation_paths, 2, gfx, 0));
    }
    void TearDown() override {
        model.destroy_buffers(gfx);
        light.destroy();
        GLFixture::TearDown();
    }

    std::vector<unsigned char> draw(matrix4 mvp, int frame) {
        gfx.resize(window_width, window_height);
        gfx.clear();
        light.set_ambient(0.0f);  // stored, uploaded by Select
        light.Select();
        light.set_lightmap(1.0f);  // uploaded to the selected program
        vec3 eye(0, 0, 0);
        light.Params(mvp, no_lights, 0, eye, 0);
        model.render(gfx, frame);
        return GLTestWindow::read_rgba(0, 0, window_width, window_height);
    }
    const unsigned char* at(const std::vector<unsigned char>& px, int x, int y) {
        return &px[(size_t)(y * window_width + x) * 4];
    }
};

// Seen from in front (from +x): screen x is the model's -z, screen y its height, 16 and 30 units
// to the edges, the figure's middle 4 units up at the centre; depth along -x.
const matrix4 front(0, 0, -1.0f / 20, 0, 0, 1.0f / 30, 0, 0, -1.0f / 16, 0, 0, 0, 0, -4.0f / 30, 0, 1);
// Seen from its right side (from +z): screen x is the model's x.
const matrix4 side(1.0f / 30, 0, 0, 0, 0, 1.0f / 30, 0, 0, 0, 0, -1.0f / 20, 0, 0, -4.0f / 30, 0, 1);

TEST_F(Md5DrawGL, TheShippedModelShowsItsTextureOnItsParts) {
    std::vector<unsigned char> px = draw(front, 0);
    // Window rows count up from the bottom: head at 56, shirt at 40, the legs at 15 either side of
    // the gap between them, nothing beside the head.
    const unsigned char* head = at(px, 32, 56);
    EXPECT_GT(head[0], 150);
    EXPECT_GT(head[0], head[1]);
    EXPECT_GT(head[1], head[2]);
    const unsigned char* shirt = at(px, 32, 40);
    EXPECT_GT(shirt[0], 150);
    EXPECT_LT(shirt[1], 80);
    for (int x : {22, 42}) {
        const unsigned char* leg = at(px, x, 15);
        EXPECT_GT(leg[2], 120) << x;
        EXPECT_LT(leg[0], 80) << x;
    }
    const unsigned char* gap = at(px, 32, 10);
    EXPECT_LT(gap[0] + gap[1] + gap[2], 30);
    const unsigned char* beside = at(px, 8, 58);
    EXPECT_LT(beside[0] + beside[1] + beside[2], 30);
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(Md5DrawGL, TwoFramesOfTheWalkDrawDifferentPictures) {
    ASSERT_TRUE(model.select_animation(0));
    std::vector<unsigned char> a = draw(side, 0), b = draw(side, 4), again = draw(side, 16);
    EXPECT_GT(differing(a, b), 40) << "the legs and arms swing";
    EXPECT_EQ(differing(a, again), 0) << "frame 16 of 16 is frame 0";
    int covered = 0;
    for (size_t i = 0; i < a.size(); i += 4) covered += (a[i] + a[i + 1] + a[i + 2]) > 30 ? 1 : 0;
    EXPECT_GT(covered, 200);
    EXPECT_FALSE(gfx.error_check());
}

// ---- in a real map

class Md5MapGL : public EngineGL {
protected:
    Md5MapGL() : EngineGL(640, 480, {"md5"}) {}

    std::vector<unsigned char> frame_at(int tick) {
        engine->tick = tick;
        return frame();
    }
};

TEST_F(Md5MapGL, ABotInViewOnOaDm1ChangesItsPoseInASecond) {
    Engine& e = *engine;
    ASSERT_TRUE(e.player_model.ready) << "start-up loads the player model";
    char command[] = "map maps/oa_dm1.bsp";
    e.console(command);
    ASSERT_TRUE(e.bsp.loaded);
    e.step(e.tick + 1);

    // A bot 70 units ahead of the camera, seen from its side, walking, in a player slot the
    // match left free.
    Entity* bot = nullptr;
    for (int i = 1; i < e.max_player && !bot; i++)
        if (!e.entity_list[i]->player) bot = e.entity_list[i];
    ASSERT_NE(bot, nullptr);
    bot->rigid = new RigidBody(bot);
    bot->model = &bot->rigid->model;
    bot->player = new Player(bot, 0, TEAM_NONE, ENT_BOT, nullptr);
    bot->player->type = PLAYER_BOT;
    bot->ent_type = ENT_BOT;
    vec3 look = -e.camera.forward;
    look.y = 0;
    look = look / std::sqrt(look * look);
    bot->position = e.camera.pos + look * 70.0f;
    const vec3 side = vec3::crossproduct(look, vec3(0, 1, 0));
    bot->rigid->model.orientation = matrix3(look.x, look.y, look.z, 0, 1, 0, side.x, side.y, side.z);
    bot->flags |= ENT_VISIBLE;
    ASSERT_TRUE(e.select_player_animation(0));

    std::vector<std::vector<unsigned char>> with, without;
    for (int tick : {0, 125}) {
        bot->player->health = 0;  // not drawn
        without.push_back(frame_at(tick));
        bot->player->health = 100;
        with.push_back(frame_at(tick));
        unsigned average = 0;
        e.screenshot(average, false);
    }
    // Where the bot covers the map, and how that outline moved.
    std::vector<unsigned char> cover[2];
    for (int k = 0; k < 2; k++) {
        cover[k].assign(with[k].size(), 0);
        for (size_t i = 0; i + 3 < with[k].size(); i += 4) {
            int d = 0;
            for (int c = 0; c < 3; c++) d += std::abs((int)with[k][i + c] - (int)without[k][i + c]);
            if (d > 30) cover[k][i] = cover[k][i + 1] = cover[k][i + 2] = 255;
        }
    }
    const int covered0 = differing(cover[0], std::vector<unsigned char>(cover[0].size(), 0));
    const int covered1 = differing(cover[1], std::vector<unsigned char>(cover[1].size(), 0));
    EXPECT_GT(covered0, 2000) << "the bot is in view";
    EXPECT_GT(covered1, 2000);
    EXPECT_GT(differing(cover[0], cover[1]), 300) << "its pose a second later";
    EXPECT_FALSE(e.renderer.graphics.error_check());
    // The two screenshots, for a look by eye.
    for (int k = 0; k < 2; k++) {
        const std::string name = "Screenshot" + std::to_string(k) + ".bmp";
        std::error_code ec;
        std::filesystem::copy_file(name, std::string(VARNOK_BINARY_DIR) + "/md5_bot_" + std::to_string(k) + ".bmp",
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
}

}  // namespace
