// Portal views on a hand-made map loaded by the engine: the portal face shows what the portal's
// camera sees (a red wall behind the viewer) while r_portal is on and a stale view while it is
// off; a target that cannot be made is reported and skipped; and reloading the map twenty times,
// cleaning the portal's entity on the way in half of them, leaves the device's framebuffers and
// textures as they were.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fixtures/draw_map.h"
#include "game/portal_camera.h"
#include "map/parse.h"
#include "support/gl_bare_engine.h"
#include "support/gl_live_names.h"

namespace {

const char* kScript = R"(
textures/t/red
{
    cull none
    { map textures/t/red.tga }
}
textures/t/portal
{
    portal
    cull none
    { map textures/t/blue.tga }
}
)";

struct rgb_t {
    int r, g, b;
};

class PortalGL : public BareEngineGL {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        if (HasFatalFailure()) return;
        // The viewer stands at the origin looking along +z at the portal face; the red wall is
        // behind it, where only the portal (looking along -z, its "angle" 0) sees it.
        ASSERT_TRUE(scratch->write("media/textures/t/red.tga", tga_solid(4, 4, 255, 0, 0, 255, false)));
        ASSERT_TRUE(scratch->write("media/textures/t/blue.tga", tga_solid(4, 4, 0, 0, 255, 255, false)));
        DrawMap map;
        map.quad("textures/t/portal", -50, -50, 50, 50, 10);
        map.quad("textures/t/red", -50, -50, 50, 50, -10);
        map.w.entities =
            "{\n\"classname\" \"worldspawn\"\n}\n"
            "{\n\"classname\" \"misc_portal_surface\"\n\"targetname\" \"mirror\"\n\"origin\" \"0 0 0\"\n"
            "\"angle\" \"0\"\n}\n";
        ASSERT_TRUE(scratch->write("maps/portal.bsp", map.bytes()));

        start_engine();
        engine->res_scale = 0.0625f;  // a 64 x 64 portal target
        engine->surface_list = parse_shaders(kScript);
        engine->resize(window_width, window_height);
    }
    void TearDown() override {
        if (engine) {
            engine->unload();
            free_shaders(engine->surface_list);
        }
        BareEngineGL::TearDown();
    }

    std::string load() {
        char name[] = "maps/portal.bsp";
        testing::internal::CaptureStdout();
        engine->load(name);
        return testing::internal::GetCapturedStdout();
    }
    Entity* portal_entity() {
        for (Entity* e : engine->entity_list)
            if (e && e->portal_camera) return e;
        return nullptr;
    }
    // The centre pixel of a w x h target.
    rgb_t centre(unsigned fbo, int w, int h) {
        std::vector<unsigned char> px((size_t)w * h * 4);
        EXPECT_TRUE(engine->renderer.graphics.ReadPixels((int)fbo, w, h, px.data()));
        const size_t at = ((size_t)(h / 2) * w + w / 2) * 4;
        return {px[at], px[at + 1], px[at + 2]};
    }
    rgb_t scene_centre() {
        return centre(engine->renderer.fb_main, engine->renderer.target_width, engine->renderer.target_height);
    }
};

// One channel well above the other two.
bool dominant(const rgb_t& c, int channel) {
    const int v[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; k++)
        if (k != channel && v[channel] < v[k] + 100) return false;
    return true;
}
std::string show(const rgb_t& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

TEST_F(PortalGL, ThePortalFaceShowsTheCamerasViewWhilePortalsAreOn) {
    std::string log = load();
    ASSERT_TRUE(engine->bsp.loaded) << log;
    Entity* e = portal_entity();
    ASSERT_NE(e, nullptr);
    PortalCamera& cam = *e->portal_camera;
    ASSERT_TRUE(cam.ready());
    EXPECT_EQ(cam.size, 64);
    EXPECT_EQ(engine->bsp.portal_texture, (int)cam.color_tex) << "the map's portal faces show this camera";

    // The map's first frame draws the view once, with portals off too: the camera sees the red wall.
    engine->r_portal = false;
    engine->render(16.0);
    rgb_t view = centre(cam.fbo, cam.size, cam.size);
    EXPECT_TRUE(dominant(view, 0)) << show(view);

    // A stale picture in the target (green): with portals off a frame keeps it on the face.
    auto paint_target_green = [&]() {
        engine->renderer.graphics.bindFramebuffer((int)cam.fbo, 1);
        glViewport(0, 0, cam.size, cam.size);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);
        engine->renderer.graphics.bindFramebuffer(0, 1);
    };
    paint_target_green();
    engine->r_portal = false;
    engine->render(16.0);
    rgb_t off = scene_centre();
    EXPECT_TRUE(dominant(off, 1)) << "portals off: the face keeps the old picture " << show(off);

    engine->r_portal = true;
    engine->render(16.0);
    rgb_t on = scene_centre();
    EXPECT_TRUE(dominant(on, 0)) << "portals on: the face shows the red wall behind the viewer " << show(on);
    EXPECT_FALSE(engine->renderer.graphics.error_check());
}

TEST_F(PortalGL, ATargetThatCannotBeMadeIsReportedAndNeverDrawnInto) {
    ASSERT_TRUE(load().find("Map maps/portal.bsp loaded") != std::string::npos);
    Entity* e = portal_entity();
    ASSERT_NE(e, nullptr);
    // A first frame makes what frames make once.
    engine->render(16.0);
    const int framebuffers = live_framebuffers(), textures = live_textures();

    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    testing::internal::CaptureStdout();
    const bool made = e->portal_camera->make_target(most * 2);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(made);
    EXPECT_FALSE(e->portal_camera->ready());
    EXPECT_NE(log.find("misc_portal_surface 'mirror'"), std::string::npos) << log;
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(live_framebuffers(), framebuffers - 1) << "the half-made target is not kept";
    EXPECT_EQ(live_textures(), textures - 2);

    // The pass goes by it and leaves the window bound; a frame with portals on makes nothing new.
    engine->render_portalcamera();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    engine->r_portal = true;
    engine->render(16.0);
    EXPECT_EQ(live_framebuffers(), framebuffers - 1);
    EXPECT_EQ(live_textures(), textures - 2);
}

TEST_F(PortalGL, TwentyReloadsLeaveTheDevicesTargetsAsTheyWere) {
    int loaded_fb = -1, loaded_tex = -1, left_fb = -1, left_tex = -1;
    for (int round = 0; round < 20; round++) {
        ASSERT_TRUE(load().find("Map maps/portal.bsp loaded") != std::string::npos) << round;
        Entity* e = portal_entity();
        ASSERT_NE(e, nullptr) << round;
        ASSERT_TRUE(e->portal_camera->ready());
        engine->r_portal = true;
        engine->render(16.0);
        if (round == 0) {
            loaded_fb = live_framebuffers();
            loaded_tex = live_textures();
        } else {
            EXPECT_EQ(live_framebuffers(), loaded_fb) << "loaded, round " << round;
            EXPECT_EQ(live_textures(), loaded_tex) << "loaded, round " << round;
        }
        // Half the rounds clean the portal's entity before the map goes: its target goes then,
        // and the unload must not delete it a second time (a name since given to another object).
        if (round % 2) {
            e->reset();
            EXPECT_EQ(live_framebuffers(), loaded_fb - 1) << round;
            EXPECT_EQ(live_textures(), loaded_tex - 2) << round;
        }
        engine->unload();
        if (round == 0) {
            left_fb = live_framebuffers();
            left_tex = live_textures();
            EXPECT_LT(left_fb, loaded_fb);
        } else {
            EXPECT_EQ(live_framebuffers(), left_fb) << "left, round " << round;
            EXPECT_EQ(live_textures(), left_tex) << "left, round " << round;
        }
    }
}

}  // namespace
