// The passes around the scene target against a recording renderer: no draw of any full-screen
// pass samples a texture of the framebuffer it draws into (single-sampled and multisampled scene),
// the post effects copy the whole window at its own size and work on the last result each time,
// and the dynamic resolution remakes every target drawn at the scene's scale together.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/engine.h"
#include "fixtures/draw_map.h"
#include "game/portal_camera.h"
#include "map/parse.h"
#include "recording_graphics.h"
#include "support/scratch.h"

namespace {

constexpr int window_w = 640, window_h = 480;

class PostPassesGpu : public ::testing::Test {
protected:
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        gpu.reset();
        engine.reset(new Engine());
        engine->started = true;
        engine->create_objects();
        engine->screen_space.program = 1;  // the null program builds nothing: the pass runs as if built
        engine->resize(window_w, window_h);
    }
    void TearDown() override {
        for (Entity*& e : engine->entity_list) {
            delete e;
            e = nullptr;
        }
        engine->entity_list.clear();
        engine.reset();
    }

    // Every recorded draw since `from` into a render target: the textures on its units that are
    // attached to that target, as text (empty when none is).
    std::string feedback(size_t from) {
        std::string out;
        for (size_t k = from; k < gpu.draws.size(); k++) {
            const recorded_draw_t& d = gpu.draws[k];
            auto it = gpu.targets.find(d.framebuffer);
            if (d.framebuffer == 0 || it == gpu.targets.end()) continue;
            const std::set<int> attached = {it->second.color, it->second.color2, it->second.depth};
            for (int u = 0; u < 16; u++)
                if (d.unit_texture[u] != 0 && attached.count(d.unit_texture[u]))
                    out += "draw " + std::to_string(k) + " unit " + std::to_string(u) + "; ";
        }
        return out;
    }
    int draws_into(unsigned fbo, size_t from) {
        int n = 0;
        for (size_t k = from; k < gpu.draws.size(); k++) n += gpu.draws[k].framebuffer == (int)fbo ? 1 : 0;
        return n;
    }
};

TEST_F(PostPassesGpu, NoPassSamplesATextureOfTheTargetItDrawsInto) {
    Engine& e = *engine;
    struct {
        const char* name;
        std::function<void()> run;
    } const passes[] = {
        {"ambient occlusion", [&] { e.render_ssao(false); }},
        {"sky rays", [&] { e.render_skyray(false); }},
        {"sky rays, debug view", [&] { e.render_skyray(true); }},
        {"bloom", [&] { e.render_bloom(false); }},
        {"bloom, debug view", [&] { e.render_bloom(true); }},
        {"underwater wave", [&] { e.render_wave(false); }},
    };
    for (int samples : {0, 4}) {
        e.renderer.multisample = samples;
        e.create_render_targets();
        for (const auto& p : passes) {
            SCOPED_TRACE(std::string(p.name) + (samples ? ", multisampled scene" : ""));
            const size_t from = gpu.draws.size();
            p.run();
            ASSERT_GT(gpu.draws.size(), from) << "the pass draws";
            EXPECT_EQ(feedback(from), "");
            EXPECT_EQ(draws_into(e.renderer.fb_main, from), 1) << "it ends in one draw over the scene target";
            EXPECT_EQ(gpu.bound_framebuffer, (int)e.renderer.fb_main);
        }
    }
}

TEST_F(PostPassesGpu, ThePostEffectsCopyTheWholeWindowAndWorkOnTheirLastResult) {
    Engine& e = *engine;
    e.res_scale = 0.5f;
    e.resize(window_w, window_h);
    ASSERT_EQ(e.renderer.target_width, window_w / 2) << "the scene target is not the window's size";
    e.renderer.post.work_texture[0] = 501;
    e.renderer.post.work_texture[1] = 502;
    const size_t from = gpu.draws.size();
    e.post_process(5, 1);
    EXPECT_EQ(gpu.copies_to_texture, 5);
    EXPECT_EQ(gpu.copy_width, window_w);
    EXPECT_EQ(gpu.copy_height, window_h);
    ASSERT_EQ(gpu.draws.size(), from + 5);
    const int reads[5] = {501, 502, 501, 502, 501};
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(gpu.draws[from + k].framebuffer, 0) << "into the window";
        EXPECT_EQ(gpu.draws[from + k].unit_texture[0], reads[k]) << "repetition " << k << " reads its own copy";
    }
    EXPECT_EQ(e.renderer.post.work_texture[0], 502u) << "the next call begins with the other texture";
}

TEST_F(PostPassesGpu, TheDynamicResolutionRemakesEveryScaledTargetTogether) {
    Engine& e = *engine;
    e.entity_list.assign((size_t)e.max_dynamic, nullptr);
    Entity* mirror = new Entity();
    mirror->ent_type = ENT_MISC_PORTAL_SURFACE;
    mirror->portal_camera = new PortalCamera(mirror, e.renderer.graphics, e.res_scale, 1.0f, 2001.0f, true);
    e.entity_list.push_back(mirror);
    settle_portal_cameras(e.entity_list, (size_t)e.max_dynamic, e.bsp);

    struct {
        double ms;
        int side;
    } const frames[] = {{20.0, 768}, {20.0, 576}, {8.0, 720}};
    for (const auto& f : frames) {
        SCOPED_TRACE(std::to_string(f.ms) + " ms");
        e.set_dynamic_resolution(f.ms);
        const Renderer& r = e.renderer;
        EXPECT_EQ(r.target_width, f.side);
        EXPECT_EQ(r.target_height, f.side);
        ASSERT_EQ(gpu.targets.count((int)r.fb_main), 1u);
        EXPECT_EQ(gpu.targets[(int)r.fb_main].width, f.side);
        e.render_wave(false);  // a pass that needs the work target makes it at the new size
        EXPECT_EQ(gpu.targets[(int)r.fb_work].width, f.side);
        const int divisor[4] = {2, 4, 8, 8};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(gpu.targets[(int)r.fb_post[i]].width, f.side / divisor[i]) << i;
            EXPECT_EQ(gpu.targets[(int)r.fb_post[i]].height, f.side / divisor[i]) << i;
        }
        const PortalCamera& cam = *mirror->portal_camera;
        EXPECT_EQ(cam.size, f.side);
        EXPECT_EQ(gpu.targets[(int)cam.fbo].width, f.side);
        EXPECT_EQ(e.bsp.portal_texture, (int)cam.color_tex) << "the map shows the remade view";
        EXPECT_EQ(gpu.targets.size(), 7u) << "scene, four post, work, portal: the old ones are gone";
    }

    // At 80 frames a second nothing is remade.
    const std::map<int, recorded_target_t> before = gpu.targets;
    const unsigned main_before = e.renderer.fb_main;
    e.set_dynamic_resolution(12.5);
    EXPECT_EQ(e.renderer.fb_main, main_before);
    EXPECT_EQ(gpu.targets.size(), before.size());
    EXPECT_EQ(e.renderer.target_width, 720);
}

// A portal camera that sees its own portal face (a mirror turned to face itself) must not draw that
// face with its own picture, the texture it is drawing into.
TEST_F(PostPassesGpu, APortalViewNeverShowsItsOwnPictureOnItsFaces) {
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("media/textures/t/red.tga", tga_solid(4, 4, 255, 0, 0, 255, false)));
    ASSERT_TRUE(scratch.write("media/textures/t/blue.tga", tga_solid(4, 4, 0, 0, 255, 255, false)));
    DrawMap map;
    map.quad("textures/t/portal", -50, -50, 50, 50, 10);
    map.quad("textures/t/red", -50, -50, 50, 50, -10);
    // Angle 180: the camera at the origin looks along +z, at the portal face itself.
    map.w.entities =
        "{\n\"classname\" \"worldspawn\"\n}\n"
        "{\n\"classname\" \"misc_portal_surface\"\n\"origin\" \"0 0 0\"\n\"angle\" \"180\"\n}\n";
    ASSERT_TRUE(scratch.write("maps/portal.bsp", map.bytes()));
    Engine& e = *engine;
    e.surface_list = parse_shaders(
        "textures/t/red\n{\n cull none\n { map textures/t/red.tga }\n}\n"
        "textures/t/portal\n{\n portal\n cull none\n { map textures/t/blue.tga }\n}\n");
    char name[] = "maps/portal.bsp";
    e.load(name);
    ASSERT_TRUE(e.bsp.loaded);
    PortalCamera* cam = nullptr;
    for (Entity* ent : e.entity_list)
        if (ent && ent->portal_camera) cam = ent->portal_camera;
    ASSERT_NE(cam, nullptr);
    ASSERT_TRUE(cam->ready());
    ASSERT_EQ(e.bsp.portal_texture, (int)cam->color_tex);

    const size_t from = gpu.draws.size();
    e.render_portalcamera();
    EXPECT_GT(draws_into(cam->fbo, from), 0) << "the view draws the map";
    EXPECT_EQ(feedback(from), "");
    EXPECT_EQ(e.bsp.portal_texture, (int)cam->color_tex) << "the map's faces show the picture again";
    e.unload();
    free_shaders(e.surface_list);
}

}  // namespace
