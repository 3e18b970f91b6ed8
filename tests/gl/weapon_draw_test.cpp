// The held weapon in the view on oa_dm1: the frame shows the local player's weapon model where a
// frame without it shows the map, a different weapon draws a different picture, and a shot's
// muzzle flash adds light over it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/quake3.h"
#include "physics/rigidbody.h"
#include "support/gl_engine_fixture.h"
#include "support/local_shot.h"

namespace {

// The cut-off of 30 and the summed-channel mode are fixed here, so the pixel counts in both tests
// are on one scale and can be held against fractions of the frame's area.
int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    return GLTestWindow::differing(a, b, 30, GLTestWindow::CHANNEL_SUM);
}

class WeaponViewGL : public EngineGL {
protected:
    WeaponViewGL() : EngineGL(320, 240, {"md5"}) {}
};

// Frames are compared in pairs that differ in one field of the player: the weapon held, or the
// flash counter. Whatever else is in the view is meant to stay the same, so a difference can be
// put down to that field.
TEST_F(WeaponViewGL, TheHeldWeaponAndItsFlashAreDrawnInTheView) {
    Engine& e = *engine;
    int local = -1;
    ASSERT_NO_FATAL_FAILURE(start_on_oa_dm1(local));
    Player& p = *e.entity_list[(size_t)local]->player;
    p.weapons = 0xff;
    // A flash left over from the start would light the earlier frames too and shrink the last
    // difference.
    for (unsigned short& f : p.flash) f = 0;

    p.weapon = WEAPON_NONE;
    const std::vector<unsigned char> bare = frame();
    p.weapon = WEAPON_ROCKET;
    const std::vector<unsigned char> rocket = frame();
    p.weapon = WEAPON_RAILGUN;
    const std::vector<unsigned char> rail = frame();
    // Back to the rocket launcher, so that this frame differs from the earlier rocket frame by the
    // flash alone.
    p.weapon = WEAPON_ROCKET;
    p.flash[4] = 5;  // the rocket launcher just fired
    const std::vector<unsigned char> flash = frame();
    unsigned average = 0;
    e.screenshot(average, true);

    // At 320 x 240 the area is 76800: the launcher must change more than 768 pixels and the swap
    // to the railgun more than 384.
    const int area = width * height;
    EXPECT_GT(differing(bare, rocket), area / 100) << "the rocket launcher covers part of the view";
    EXPECT_GT(differing(rocket, rail), area / 200) << "another weapon, another picture";
    EXPECT_GT(differing(rocket, flash), 20) << "the flash lights over it";
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

TEST_F(WeaponViewGL, ARocketInFlightAndItsExplosionShowInTheView) {
    Engine& e = *engine;
    int local = -1;
    ASSERT_NO_FATAL_FAILURE(start_on_oa_dm1(local));
    Quake3* game = dynamic_cast<Quake3*>(e.game);
    ASSERT_NE(game, nullptr);
    game->warmup = false;
    Player& p = *e.entity_list[(size_t)local]->player;
    p.weapon = WEAPON_NONE;  // the view weapon out of the pictures
    const std::vector<unsigned char> before = frame();

    fire_one_shot(*game, p, local, WEAPON_ROCKET);
    const int rocket = last_projectile(e, 6);
    ASSERT_GE(rocket, 0);
    // Kept as a pointer, because armed is read again after the burst.
    Projectile* missile = e.entity_list[(size_t)rocket]->projectile;
    for (int t = 0; t < 6; t++) e.step(e.tick + 1);
    ASSERT_EQ(missile->armed, 1) << "still in flight";
    const std::vector<unsigned char> flight = frame();
    keep_ppm(flight, "rocket_flight.ppm");
    // Stops at the first tick that leaves the rocket disarmed, so the next frame is drawn right at
    // the burst; the bound of 400 ends the test if it never hits.
    for (int t = 0; t < 400 && missile->armed; t++) e.step(e.tick + 1);
    ASSERT_EQ(missile->armed, 0) << "it met the map";
    const std::vector<unsigned char> blast = frame();
    keep_ppm(blast, "rocket_explosion.ppm");

    const int area = width * height;
    EXPECT_GT(differing(before, flight), area / 400) << "the rocket and its light";
    EXPECT_GT(differing(flight, blast), area / 400) << "the explosion";
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

}  // namespace
