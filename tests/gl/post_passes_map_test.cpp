// The passes around the scene target on a real map (oa_dm1 from its first spawn point): each pass
// on its own against the frame with every pass off, which it must change the way it should
// (ambient occlusion only darkens, sky rays only brighten, the wave tints and ripples), the post
// effects on the window picture, and a frame after the dynamic resolution changed the scale, which
// shows the whole view again with no cropped or stale border. Every picture stays in
// build/artifacts/post_*.ppm.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "physics/rigidbody.h"
#include "support/face_view.h"
#include "support/gl_engine_fixture.h"

namespace {

struct picture_t {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[((size_t)y * w + (size_t)x) * 4]; }
    // The mean of one channel over a block given in fractions of the picture.
    double mean(int channel, double x0, double y0, double x1, double y1) const {
        double sum = 0;
        int n = 0;
        for (int y = (int)(y0 * h); y < (int)(y1 * h); y++)
            for (int x = (int)(x0 * w); x < (int)(x1 * w); x++, n++) sum += at(x, y)[channel];
        return n ? sum / n : 0.0;
    }
    int colours(int x0, int y0, int x1, int y1) const {
        std::set<unsigned> seen;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const unsigned char* c = at(x, y);
                seen.insert((unsigned)c[0] << 16 | (unsigned)c[1] << 8 | c[2]);
            }
        return (int)seen.size();
    }
};

void keep(const picture_t& p, const std::string& name) {
    GLTestWindow::write_ppm(std::string(VARNOK_BINARY_DIR) + "/artifacts/" + name + ".ppm", p.rgba, p.w, p.h);
}

// How two same-sized pictures differ: pixels whose summed channels moved by more than a little,
// and of those the ones that went darker and brighter.
struct change_t {
    int changed = 0, darker = 0, brighter = 0;
    double red = 0, blue = 0;  // mean change of the channel over all pixels
};
change_t compare(const picture_t& before, const picture_t& after) {
    change_t c;
    const int n = before.w * before.h;
    for (int i = 0; i < n; i++) {
        const unsigned char* a = &before.rgba[(size_t)i * 4];
        const unsigned char* b = &after.rgba[(size_t)i * 4];
        const int d = (b[0] + b[1] + b[2]) - (a[0] + a[1] + a[2]);
        if (std::abs(d) > 6) {
            c.changed++;
            (d < 0 ? c.darker : c.brighter)++;
        }
        c.red += b[0] - a[0];
        c.blue += b[2] - a[2];
    }
    c.red /= n;
    c.blue /= n;
    return c;
}

class PostPassesMapGL : public EngineGL {
protected:
    PostPassesMapGL() : EngineGL(640, 480) {}

    void SetUp() override {
        EngineGL::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        char command[] = "map maps/oa_dm1.bsp";
        engine->console(command);
        ASSERT_TRUE(engine->bsp.loaded);
        ASSERT_EQ(engine->renderer.multisample, 0);
        ASSERT_TRUE(engine->screen_space.usable());
        everything_off();
    }

    void everything_off() {
        Engine& e = *engine;
        e.r_bloom = e.r_ssao = e.r_skyray = e.bloom_debug = false;
        e.postprocess = e.blur = e.emboss = e.dynamic_res = false;
        RigidBody* body = local_body();
        if (body) body->set_flag(BODY_IN_WATER, false);
    }
    RigidBody* local_body() {
        const int local = engine->find_type(ENT_LOCAL_PLAYER, 0);
        return local >= 0 ? engine->entity_list[local]->rigid : nullptr;
    }

    // Puts the viewer (and the local player's body, which the frame takes the eye from) below the
    // middle of the largest face drawn with a sky shader, looking at it.
    bool look_at_sky() {
        Engine& e = *engine;
        vec3 centre, normal;
        const int face = largest_face(e.bsp, [&](const bspface_t& f) {
            const int shader = e.bsp.texture_info[f.texture].shader_index;
            return shader >= 0 && (size_t)shader < e.surface_list.size() && e.surface_list[shader]->sky;
        }, centre, normal);
        if (face < 0) return false;
        look_at_face(e, centre, normal, 256.0f);
        return true;
    }

    void check_each_pass(const std::string& map);
    static std::string tag(const std::string& map, const char* pass) {
        return map == "oa_dm1" ? std::string("post_") + pass : "post_" + map + "_" + pass;
    }

    // A frame of the given length; the scene target as it stands after it.
    picture_t frame(double ms = 8.0) {
        engine->render(ms);
        picture_t p;
        p.w = engine->renderer.target_width;
        p.h = engine->renderer.target_height;
        p.rgba.resize((size_t)p.w * p.h * 4);
        EXPECT_TRUE(engine->renderer.graphics.ReadPixels((int)engine->renderer.fb_main, p.w, p.h, p.rgba.data()));
        return p;
    }
};

// Each pass on its own against the frame with every pass off, the pictures kept under the map's name.
void PostPassesMapGL::check_each_pass(const std::string& map) {
    Engine& e = *engine;
    frame();  // the first frame of a map draws what it draws once
    const picture_t off = frame();
    keep(off, tag(map, "off"));
    ASSERT_GT(off.colours(0, 0, off.w, off.h), 500) << "the frame shows the map";

    // Ambient occlusion darkens creases and corners and brightens nothing.
    e.r_ssao = true;
    const picture_t ssao = frame();
    keep(ssao, tag(map, "ssao"));
    everything_off();
    const change_t s = compare(off, ssao);
    EXPECT_GT(s.changed, off.w * off.h / 500) << "the creases of the picture are occluded";
    EXPECT_GT(s.darker, 20 * s.brighter);

    // Sky rays add light and take none away. oa_dm1 has no sky: its lit parts radiate, once the
    // threshold lets them (the sky itself, on a map with one, is the next test).
    e.r_skyray = true;
    e.bloom_threshold = 0.25f;
    const picture_t rays = frame();
    keep(rays, tag(map, "skyray"));
    everything_off();
    e.bloom_threshold = 0.9f;
    const change_t r = compare(off, rays);
    EXPECT_GT(r.changed, off.w * off.h / 100);
    EXPECT_GT(r.brighter, 20 * r.darker);

    // Under water the picture is tinted towards blue and rippled.
    RigidBody* body = local_body();
    ASSERT_NE(body, nullptr);
    body->set_flag(BODY_IN_WATER, true);
    body->water_depth = 100.0f;
    const picture_t wave = frame();
    keep(wave, tag(map, "wave"));
    EXPECT_TRUE(body->flag(BODY_IN_WATER));
    everything_off();
    const change_t w = compare(off, wave);
    EXPECT_GT(w.changed, off.w * off.h / 4);
    EXPECT_LT(w.red, -3.0) << "less red";
    EXPECT_GT(w.blue - w.red, 5.0) << "bluer";

    // Out of the water (no depth below the surface) the frame clears the flag and draws no wave.
    body->set_flag(BODY_IN_WATER, true);
    body->water_depth = NO_WATER_DEPTH;
    const picture_t dry = frame();
    EXPECT_FALSE(body->flag(BODY_IN_WATER));
    EXPECT_EQ(compare(off, dry).changed, 0);
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

TEST_F(PostPassesMapGL, EachPassChangesTheFrameTheWayItShould) { check_each_pass("oa_dm1"); }

// kaos: a map whose doors carry lights of their own.
TEST_F(PostPassesMapGL, EachPassChangesTheFrameOfAMapWithLitMovers) {
    engine->unload();
    char command[] = "map maps/kaos.bsp";
    engine->console(command);
    ASSERT_TRUE(engine->bsp.loaded);
    everything_off();
    check_each_pass("kaos");
}

// On a map with a sky the rays shine from it at the default threshold: seen from below the
// largest sky face of oa_dm2, looking up at it.
TEST_F(PostPassesMapGL, TheSkyRaysShineFromTheSky) {
    Engine& e = *engine;
    e.unload();
    char command[] = "map maps/oa_dm2.bsp";
    e.console(command);
    ASSERT_TRUE(e.bsp.loaded);
    everything_off();
    ASSERT_TRUE(look_at_sky()) << "oa_dm2 has a sky face";
    frame();
    const picture_t off = frame();
    keep(off, "post_sky_off");
    e.r_skyray = true;
    const picture_t rays = frame();
    keep(rays, "post_sky_skyray");
    const change_t r = compare(off, rays);
    EXPECT_GT(r.changed, off.w * off.h / 20);
    EXPECT_GT(r.brighter, 20 * r.darker);
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

// The post effects work on the window's picture: drawn as the frame draws it, each effect run five
// times over, read back before the picture is presented.
TEST_F(PostPassesMapGL, ThePostEffectsChangeTheWindowPicture) {
    Engine& e = *engine;
    frame();
    auto window_picture = [&](int effect) {
        e.render_to_framebuffer(8.0);
        e.renderer.graphics.bindFramebuffer(0, 1);
        e.renderer.graphics.clear();
        e.renderer.graphics.resize(width, height);
        e.render_texture((int)e.renderer.scene_color());
        if (effect >= 0) e.post_process(5, effect);
        picture_t p;
        p.w = width;
        p.h = height;
        p.rgba.resize((size_t)width * height * 4);
        EXPECT_TRUE(e.renderer.graphics.ReadPixels(0, width, height, p.rgba.data()));
        e.present();
        return p;
    };
    const picture_t plain = window_picture(-1);
    keep(plain, "post_window_off");
    const picture_t blurred = window_picture(1);
    keep(blurred, "post_window_blur");
    const picture_t embossed = window_picture(2);
    keep(embossed, "post_window_emboss");
    EXPECT_LT(blurred.colours(0, 0, width, height) * 10, plain.colours(0, 0, width, height) * 9) << "blur smooths";
    EXPECT_GT(compare(plain, blurred).changed, width * height / 50);
    // Emboss leaves a grey relief: every channel alike, over the whole window.
    int grey = 0;
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4) {
            const unsigned char* c = embossed.at(x, y);
            grey += (std::abs(c[0] - c[1]) <= 2 && std::abs(c[1] - c[2]) <= 2) ? 1 : 0;
        }
    EXPECT_GT(grey, (width / 4) * (height / 4) * 95 / 100);
    EXPECT_GT(embossed.mean(0, 0.9, 0.9, 1.0, 1.0), 20.0) << "the far corner is drawn too";
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

// A slow frame with the dynamic resolution on makes the scene target 768 x 768; the next frame
// shows the same view over the whole target: every border strip shows the map, and a coarse grid of
// block means matches the frame before the change wherever it is laid over it.
TEST_F(PostPassesMapGL, AfterAScaleChangeTheWholeViewIsDrawnWithNoCroppedOrStaleBorder) {
    Engine& e = *engine;
    frame();
    const picture_t before = frame();
    e.dynamic_res = true;
    frame(20.0);  // 50 frames a second: the scale steps down
    e.dynamic_res = false;
    ASSERT_FLOAT_EQ(e.res_scale, 0.75f);
    const picture_t after = frame();
    ASSERT_EQ(after.w, 768);
    ASSERT_EQ(after.h, 768);
    keep(before, "post_dynres_before");
    keep(after, "post_dynres_after");

    const int strip = 24;
    struct {
        const char* where;
        int x0, y0, x1, y1;
    } const borders[] = {{"left", 0, 0, strip, 768},
                         {"right", 768 - strip, 0, 768, 768},
                         {"bottom", 0, 0, 768, strip},
                         {"top", 0, 768 - strip, 768, 768}};
    for (const auto& b : borders) EXPECT_GT(after.colours(b.x0, b.y0, b.x1, b.y1), 50) << b.where << " border";

    const int grid = 8;
    double worst = 0;
    for (int gy = 0; gy < grid; gy++)
        for (int gx = 0; gx < grid; gx++) {
            const double x0 = (double)gx / grid, y0 = (double)gy / grid, x1 = x0 + 1.0 / grid, y1 = y0 + 1.0 / grid;
            for (int ch = 0; ch < 3; ch++)
                worst = std::max(worst, std::fabs(before.mean(ch, x0, y0, x1, y1) - after.mean(ch, x0, y0, x1, y1)));
        }
    EXPECT_LT(worst, 16.0) << "each block of the view shows what it showed before the change";
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

// A multisampled scene is resolved for the passes that read it, its second colour too (the
// ambient occlusion reads the normals and depths there): each pass still changes the picture, and
// the device reports no error.
TEST_F(PostPassesMapGL, TheMultisampledSceneIsResolvedForThePasses) {
    Engine& e = *engine;
    e.renderer.multisample = 4;
    e.create_render_targets();
    auto resolved = [&] {
        e.render(8.0);
        e.renderer.resolve_scene();
        picture_t p;
        p.w = e.renderer.target_width;
        p.h = e.renderer.target_height;
        p.rgba.resize((size_t)p.w * p.h * 4);
        EXPECT_TRUE(e.renderer.graphics.ReadPixels((int)e.renderer.fb_resolve, p.w, p.h, p.rgba.data()));
        return p;
    };
    resolved();
    const picture_t off = resolved();
    keep(off, "post_msaa_off");
    e.r_ssao = true;
    const picture_t ssao = resolved();
    keep(ssao, "post_msaa_ssao");
    everything_off();
    const change_t s = compare(off, ssao);
    EXPECT_GT(s.changed, off.w * off.h / 500);
    EXPECT_GT(s.darker, 20 * s.brighter);
    RigidBody* body = local_body();
    ASSERT_NE(body, nullptr);
    body->set_flag(BODY_IN_WATER, true);
    body->water_depth = 100.0f;
    const change_t w = compare(off, resolved());
    EXPECT_GT(w.changed, off.w * off.h / 4);
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

}  // namespace
