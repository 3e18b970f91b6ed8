// A rocket's trail on oa_dm1: while the rocket flies the emitter follows it and the frame shows its
// particles (magenta, the emitter's colour) where the same frame without them shows the map; once
// the rocket has burst the births stop and the cloud thins out. Both pictures stay in
// build/artifacts/trail_on.ppm and trail_off.ppm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/quake3.h"
#include "render/model.h"
#include "support/gl_engine_fixture.h"
#include "support/local_shot.h"

namespace {

class TrailMapGL : public EngineGL {
protected:
    TrailMapGL() : EngineGL(320, 240, {"md5"}) {}

    // The scene target as it stands, with no frame drawn first.
    std::vector<unsigned char> picture() { return frame(0); }
    // One tick and one frame, the log dropped.
    void tick_and_frame() {
        testing::internal::CaptureStdout();
        engine->step(engine->tick + 1);
        engine->render(8.0);
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(TrailMapGL, ARocketLeavesATrailOfParticlesThatThinsOutAfterItBursts) {
    Engine& e = *engine;
    int local = -1;
    ASSERT_NO_FATAL_FAILURE(start_on_oa_dm1(local));
    Quake3* game = dynamic_cast<Quake3*>(e.game);
    ASSERT_NE(game, nullptr);
    game->warmup = false;
    Player& p = *e.entity_list[(size_t)local]->player;
    fire_one_shot(*game, p, local, WEAPON_ROCKET);
    const int rocket = last_projectile(e, 6);
    ASSERT_GE(rocket, 0);
    Entity& r = *e.entity_list[(size_t)rocket];
    Projectile* missile = r.projectile;
    ASSERT_TRUE(r.flags & ENT_TRAIL);

    for (int t = 0; t < 24 && missile->armed; t++) tick_and_frame();
    ASSERT_EQ(missile->armed, 1) << "still in flight";
    ASSERT_TRUE(e.trail.visible) << "the eye sees the emitter";
    EXPECT_EQ(e.trail.countdown, 625) << "a trail was drawn";
    EXPECT_EQ(e.trail.emitter.position, r.position) << "the emitter follows the rocket";
    EXPECT_GT(e.trail.emitter.count, 100u) << "particles born over the frames";
    EXPECT_LE(e.trail.emitter.count, e.particle_update.capacity);
    const std::vector<unsigned char> on = picture();
    keep_ppm(on, "trail_on.ppm");

    // The same frame with the particles neither stepped nor drawn.
    e.trail.visible = false;
    testing::internal::CaptureStdout();
    e.render(8.0);
    testing::internal::GetCapturedStdout();
    const std::vector<unsigned char> off = picture();
    keep_ppm(off, "trail_off.ppm");
    int differing = 0, magenta = 0;
    for (size_t i = 0; i + 3 < on.size(); i += 4) {
        const int dr = on[i] - off[i], dg = on[i + 1] - off[i + 1], db = on[i + 2] - off[i + 2];
        if (std::abs(dr) + std::abs(dg) + std::abs(db) <= 30) continue;
        differing++;
        if (dr > dg && db > dg) magenta++;
    }
    EXPECT_GT(differing, 50) << "the particles show";
    EXPECT_GT(magenta, differing * 9 / 10) << "and they are what differs: more red and blue than green";

    // The rocket bursts; with no trail drawn the births stop and the cloud thins out.
    e.trail.visible = true;
    for (int t = 0; t < 600 && missile->armed; t++) tick_and_frame();
    ASSERT_EQ(missile->armed, 0) << "it met the map";
    tick_and_frame();
    const unsigned at_burst = e.trail.emitter.count;
    for (int f = 0; f < 150; f++) tick_and_frame();
    EXPECT_LT(e.trail.countdown, 625 - 100) << "no trail since";
    EXPECT_EQ(e.trail.emitter.births, 0u);
    EXPECT_LT(e.trail.emitter.count, at_burst) << "no births, and the particles die";
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

// A railgun shot's spiral beam is drawn as sprites: the frame differs from the same frame with the
// beam left out. The picture stays in build/artifacts/rail_beam.ppm.
TEST_F(TrailMapGL, TheRailgunsSpiralBeamShows) {
    Engine& e = *engine;
    int local = -1;
    ASSERT_NO_FATAL_FAILURE(start_on_oa_dm1(local));
    Quake3* game = dynamic_cast<Quake3*>(e.game);
    ASSERT_NE(game, nullptr);
    game->warmup = false;
    Player& p = *e.entity_list[(size_t)local]->player;
    fire_one_shot(*game, p, local, WEAPON_RAILGUN);
    Entity* beam = nullptr;
    for (int i = e.max_player; i < e.max_dynamic; i++) {
        Entity* d = e.entity_list[(size_t)i];
        if (d->model && (d->model->flags & MODEL_SPIRAL)) beam = d;
    }
    ASSERT_NE(beam, nullptr);
    const std::vector<unsigned char> with_beam = frame();
    keep_ppm(with_beam, "rail_beam.ppm");
    Model* model = beam->model;
    beam->model = nullptr;  // left out of every pass
    const std::vector<unsigned char> without = frame();
    beam->model = model;
    EXPECT_GT(GLTestWindow::differing(with_beam, without, 30, GLTestWindow::CHANNEL_SUM), 100)
        << "the beam's sprites show";
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

}  // namespace
