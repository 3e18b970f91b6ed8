// The game's start-up assets from the OpenArena archives, with real sound loading on OpenAL-soft's
// null backend and the server build's renderer: how many of the fixed sounds, icons and models the
// content supplies, never fewer than it supplied when these floors were taken.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "game/quake3.h"
#include "render/model.h"
#include "sound/wave.h"
#include "support/openal_backend.h"
#include "support/scratch.h"

namespace {

const bool backend_chosen = use_openal_null_backend();

// Floors: what the OpenArena content gave. Sounds: 18 of the 230 player sounds (most models'
// voices are not in it) and 84 of the other 96. Icons: all but the status faces, the gauntlet
// flash and the shotgun flash. The game's models are made from the content by a conversion step
// that does not exist yet, so none are expected today.
const int sounds_floor = 102;
const int icons_floor = 55;
const int models_floor = 0;

TEST(GameAssetsContent, LoadsWhatTheContentCarries) {
    ASSERT_TRUE(backend_chosen);
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "no OpenArena content in media/";
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.link_content());
    Engine engine;
    engine.archives.load_list("media/pk3list.txt");
    ASSERT_GT(engine.archives.count, 0u);
    engine.sound.audio.init();
    ASSERT_NE(engine.sound.audio.context, nullptr);
    Quake3 game;
    testing::internal::CaptureStdout();
    game.init(&engine);
    std::string log = testing::internal::GetCapturedStdout();

    ASSERT_EQ(engine.sound.waves.size(), 326u);
    ASSERT_EQ(game.icons.size(), 67u);
    ASSERT_EQ(game.num_models, 55);
    int sounds = 0, icons = 0, models = 0;
    for (const wave_t& w : engine.sound.waves) sounds += w.buffer != 0;
    for (const icon_t& icon : game.icons) icons += icon.texture != 0;
    for (int k = 0; k < game.num_models; k++) models += game.model_list[k].num_vertices > 0;
    printf("game assets loaded: %d of 326 sounds, %d of 67 icons, %d of 55 models\n", sounds, icons, models);
    EXPECT_GE(sounds, sounds_floor) << log;
    EXPECT_GE(icons, icons_floor) << log;
    EXPECT_GE(models, models_floor) << log;
    // The slots the rules lean on hold their sounds whenever the content has them at all.
    EXPECT_NE(engine.sound.waves[321].buffer, 0u) << "the lava sound";

    for (wave_t& w : engine.sound.waves) engine.sound.audio.delete_buffer((int)w.buffer);
    engine.sound.release_waves();
    engine.sound.audio.destroy();
}

}  // namespace
