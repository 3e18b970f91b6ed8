// The game's start-up assets with every file missing: each table keeps all its slots at their fixed
// positions (the rest of the game plays, draws and clones by position), the engine's start-up
// makes the game and lets it fill the sound list first, and the per-map reset and the teardown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/quake3.h"
#include "render/model.h"
#include "sound/wave.h"
#include "support/scratch.h"

namespace {

// What follows each `mark` up to the end of its line, in log order.
std::vector<std::string> after_marks(const std::string& log, const std::string& mark) {
    std::vector<std::string> out;
    // The search resumes just past the previous mark, because the loop body has already moved `at`
    // beyond it.
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at)) {
        at += mark.size();
        // On a last line without a newline, find gives npos; the resulting length is huge and
        // substr cuts it at the end of the log.
        out.push_back(log.substr(at, log.find('\n', at) - at));
    }
    return out;
}

// Member order matters here. The scratch media is in place before the engine and game are built,
// and since members are destroyed in reverse, the game goes before the engine it was given and the
// scratch directory goes last.
struct MissingAssets : ::testing::Test {
    ScratchMedia scratch;  // an empty media/ and no archives
    Engine engine;
    Quake3 game;
    std::string log;

    // Only the game's init runs, not the engine's, yet it fills engine.sound as well as the game's
    // own tables. Its output is kept in `log`, where the tests count the failure messages and read
    // the file names.
    void SetUp() override {
        testing::internal::CaptureStdout();
        game.init(&engine);
        log = testing::internal::GetCapturedStdout();
    }
};

TEST_F(MissingAssets, SoundListKeepsAll326SlotsInOrder) {
    const std::vector<wave_t>& waves = engine.sound.waves;
    // This is fatal on a mismatch, since the checks below index up to slot 325.
    ASSERT_EQ(waves.size(), 326u);
    // A missing file still takes its slot and keeps its name; the zero buffer is what marks it as
    // not loaded.
    for (const wave_t& w : waves) EXPECT_EQ(w.buffer, 0u) << w.name;
    // Ten per player model, the jump shared: anarki first, sarge 16th, xaero last.
    const char* block[] = {"death1.wav", "death2.wav", "death3.wav", "pain25_1.wav",  "pain50_1.wav",
                           "pain75_1.wav", "pain100_1.wav", nullptr, "fall1.wav", "falling1.wav"};
    // The number is the model's zero-based place, and its sounds start at ten times that: sarge at
    // 160, xaero at 220. The xaero block ends at 229, which is why the fixed list below begins at
    // 230.
    for (auto model : {std::make_pair(0, "anarki"), std::make_pair(16, "sarge"), std::make_pair(22, "xaero")})
        for (int k = 0; k < 10; k++) {
            // The null entry at k = 7 stands for the jump sound, whose path has no model directory
            // and so repeats in every block.
            std::string name = block[k] ? std::string("sound/player/") + model.second + "/" + block[k]
                                        : std::string("sound/player/plyrjmp8.wav");
            EXPECT_STREQ(waves[(size_t)(model.first * 10 + k)].name, name.c_str()) << model.second << " " << k;
        }
    const std::vector<std::pair<int, const char*>> fixed = {
        {230, "sound/weapons/railgun/rg_hum.wav"},   {239, "sound/world/telein.wav"},
        {240, "sound/world/teleout.wav"},            {244, "sound/weapons/grenade/hgrenb1a.wav"},
        {258, "sound/world/jumppad.wav"},            {286, "sound/feedback/sudden_death.wav"},
        {292, "sound/feedback/prepare.wav"},         {298, "media/sound/shell_quiet.wav"},
        {302, "sound/soldier/idle.wav"},             {309, "sound/player/footsteps/clank1.wav"},
        {316, "sound/player/footsteps/flesh4.wav"},  {320, "sound/player/footsteps/splash4.wav"},
        {321, "sound/player/fry.wav"},               {325, "sound/weapons/q3f_sentry_prepend.wav"}};
    for (auto& f : fixed) EXPECT_STREQ(waves[(size_t)f.first].name, f.second) << f.first;
}

TEST_F(MissingAssets, IconsKeepAll67SlotsAndEachFailureIsReported) {
    ASSERT_EQ(game.icons.size(), 67u);
    std::vector<std::string> failed = after_marks(log, "Failed to load ");
    // Each failed icon logs one line, so 67 lines mean that no slot was skipped or tried twice.
    // The loop then pairs line i with icon i, which also proves that loading follows slot order.
    ASSERT_EQ(failed.size(), 67u) << log;
    for (size_t i = 0; i < game.icons.size(); i++) {
        EXPECT_EQ(game.icons[i].texture, 0) << i;
        EXPECT_EQ(failed[i], game.icons[i].file) << i;
    }
    struct fixed_t {
        int index;
        const char* file;
        float x, y;
    };
    const fixed_t fixed[] = {
        {0, "media/gfx/2d/select.tga", 0, -0.125f},
        {10, "media/icons/iconw_grapple.tga", 0, -0.125f},
        {11, "media/icons/icona_machinegun.tga", 0, -10.0f},
        {17, "media/icons/icona_bfg.tga", 0, -10.0f},
        {18, "media/icons/envirosuit.tga", 0, 0.125f},
        {31, "media/icons/noammo.tga", 0, -0.125f},
        {40, "media/menu/medals/medal_victory.tga", 0, 0.125f},
        {41, "media/models/weapons2/machinegun/f_machinegun.jpg", 0.122f, -0.127f},
        {47, "media/models/weapons2/railgun/f_railgun2.jpg", 0.122f, -0.127f},
        {48, "media/gfx/face0.png", 0, -0.4f},
        {57, "media/gfx/face_pent_kill.png", 0, -0.4f},
        {58, "media/models/weapons2/gauntlet/gauntlet3.jpg", 0.122f, -0.15f},
        {59, "media/models/weaphits/rlboom/rlboom_1.jpg", 0.122f, -0.15f},
        {66, "media/models/weaphits/rlboom/rlboom_8.jpg", 0.122f, -0.15f},
    };
    // These are spot checks at the edges of the groups, where one inserted or dropped icon would
    // shift the file and the offsets that go with it.
    for (const fixed_t& f : fixed) {
        const icon_t& icon = game.icons[(size_t)f.index];
        EXPECT_STREQ(icon.file, f.file) << f.index;
        EXPECT_FLOAT_EQ(icon.x_offset, f.x) << f.index;
        EXPECT_FLOAT_EQ(icon.y_offset, f.y) << f.index;
    }
}

TEST_F(MissingAssets, ModelArrayKeepsAll55SlotsInOrder) {
    ASSERT_NE(game.model_list, nullptr);
    EXPECT_EQ(game.num_models, 55);
    // The paths are taken from the log, line n belonging to slot n, because a model that failed to
    // load has no vertices to tell it by.
    std::vector<std::string> tried = after_marks(log, "Unable to load vertex array ");
    ASSERT_EQ(tried.size(), 55u) << log;
    const std::vector<std::pair<int, const char*>> fixed = {
        {0, "rocketl/rocket"},        {17, "box"},                 {18, "ball"},
        {19, "gauntlet/gauntlet"},    {20, "machinegun/machinegun"}, {21, "shotgun/shotgun"},
        {22, "grenadel/grenade"},     {23, "rocketl/rocketl"},     {24, "lightning/lightning"},
        {25, "railgun/railgun"},      {26, "plasma/plasma"},       {50, "terrain_big"},
        {51, "sentry/sentry1"},       {52, "sentry/sentry2"},      {53, "sentry/sentry3"},
        {54, "sentry/sentry_base"}};
    for (auto& f : fixed) {
        const std::string& path = tried[(size_t)f.first];
        // The leading slash makes the whole last part of the path match, so "box" cannot be
        // satisfied by a longer file name that merely ends in "box".
        const std::string tail = std::string("/") + f.second + ".vbo";
        // The size test comes first because the subtraction is unsigned and would wrap on a path
        // shorter than the tail. Only the end is compared, which leaves the directory in front
        // open.
        EXPECT_TRUE(path.size() > tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0)
            << f.first << ": " << path;
        EXPECT_EQ(game.model_list[f.first].num_vertices, 0) << f.first;
    }
}

// The first destroy has to leave a null list and a zero count, so that the second one, and the
// game's destructor after it, find nothing left to free.
TEST_F(MissingAssets, DestroyTwiceFreesOnce) {
    game.destroy();
    EXPECT_EQ(game.model_list, nullptr);
    EXPECT_EQ(game.num_models, 0);
    game.destroy();
    EXPECT_EQ(game.model_list, nullptr);
}

// A game that was never destroyed frees its models with itself (a leak check build sees it).
TEST(GameLifetime, DeleteWithoutDestroyFreesTheModels) {
    ScratchMedia scratch;
    Graphics gfx;
    // The game is held through its base class, so the delete at the end also depends on the base
    // destructor being virtual.
    BaseGame* game = new Quake3();
    EXPECT_EQ(game->model_list, nullptr) << "nothing to free before init";
    // Destroying a game that was never initialised must cope with the null list.
    game->destroy();
    testing::internal::CaptureStdout();
    // Loading the models directly gives the game something to own without needing an engine or a
    // full init.
    static_cast<Quake3*>(game)->load_models(gfx);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(game->model_list, nullptr);
    delete game;
}

TEST(GameLifetime, UnloadThenLoadStartsAFreshWarmup) {
    Engine engine;
    Quake3 game;
    // The host is set by hand because init is not called here; load reads the crosshair and the
    // player's name from it.
    game.host = &engine;
    // These four values all differ from what is expected after the load, so a field that was left
    // alone shows up as a failure.
    game.warmup = false;
    game.clock = 99;
    game.warmup_time = 5;
    game.last_spawn = 3;
    engine.cg_crosshair = 4;
    snprintf(engine.menu.d_name, sizeof(engine.menu.d_name), "%s", "Keel Hauler");
    game.unload();
    game.load(GAMETYPE_DEATHMATCH);
    EXPECT_TRUE(game.warmup);
    EXPECT_EQ(game.clock, 0);
    EXPECT_EQ(game.warmup_time, 30);
    EXPECT_EQ(game.last_spawn, 0);
    EXPECT_EQ(game.gametype, GAMETYPE_DEATHMATCH);
    EXPECT_EQ(game.crosshair, 4);
    EXPECT_STREQ(game.player_name, "Keel Hauler");

    // The menu's longest name is cut to what the player keeps.
    memset(engine.menu.d_name, 'a', sizeof(engine.menu.d_name) - 1);
    engine.menu.d_name[sizeof(engine.menu.d_name) - 1] = '\0';
    // This second load has no unload before it, and still has to take the new game type and name.
    game.load(GAMETYPE_CTF);
    EXPECT_EQ(strlen(game.player_name), 126u);
    EXPECT_EQ(game.gametype, GAMETYPE_CTF);
}

// Start-up makes the arena game and the game is the first to add sounds, so its ids are absolute.
TEST(GameStartup, EngineMakesTheGameAndItsSoundsComeFirst) {
    ScratchMedia scratch;
    Engine engine;
    unsigned long window = 0;
    char cmdline[] = "Varnok2 ";
    testing::internal::CaptureStdout();
    engine.init(nullptr, &window, cmdline);
    testing::internal::GetCapturedStdout();
    // The cast gives null if the engine made some other kind of game, and the fatal check stops
    // the test before the pointer is used.
    ASSERT_NE(dynamic_cast<Quake3*>(engine.game), nullptr);
    // The full engine start must end with the same 326 sounds as the game's init alone. With slot
    // 0 still anarki's first sound, nothing was put in front of them.
    ASSERT_EQ(engine.sound.waves.size(), 326u);
    EXPECT_STREQ(engine.sound.waves[0].name, "sound/player/anarki/death1.wav");
    EXPECT_STREQ(engine.sound.waves[321].name, "sound/player/fry.wav");
    EXPECT_EQ(engine.game->num_models, 55);
    // The callback is replaced with an empty one before teardown, so that calling it has no effect
    // outside the test.
    engine.shell_quit = [] {};
    testing::internal::CaptureStdout();
    engine.destroy();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(engine.game, nullptr);
}

}  // namespace
