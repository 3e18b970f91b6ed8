// Loading and leaving a map with hand-made maps on disk: the map-name rule, the side files, the
// entity list layout, the camera at the spawn point and a clean unload.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine.h"
#include "files.h"
#include "fixtures/ibsp_writer.h"
#include "light.h"
#include "rigidbody.h"
#include "support/recording_game.h"
#include "support/scratch.h"

namespace {

const char* kEntities =
    "{\n\"classname\" \"worldspawn\"\n\"message\" \"Fixture\"\n}\n"
    "{\n\"classname\" \"info_player_start\"\n\"origin\" \"1 2 3\"\n}\n"
    "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"100 200 30\"\n}\n"
    "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"5 5 5\"\n}\n"
    "{\n\"classname\" \"light\"\n\"light\" \"300\"\n\"origin\" \"100 -400 30\"\n}\n"
    "{\n\"classname\" \"item_health\"\n\"origin\" \"0 0 0\"\n}\n";
const int kBlocks = 6;

std::string read(const std::string& path) {
    int size = 0;
    char* text = get_file(path.c_str(), &size);
    std::string s = text ? std::string(text, size) : std::string("<missing>");
    delete[] text;
    return s;
}

class MapLoad : public ::testing::Test {
protected:
    ScratchMedia scratch;
    Engine engine;
    RecordingGame game;

    void SetUp() override {
        game.init(&engine);
        engine.game = &game;
        engine.projection.perspective(50.0f, 1.0f, 1.0f, 2001.0f, true);
    }
    void TearDown() override {
        engine.unload();
        engine.game = nullptr;
    }
    void write_map(const std::string& path, const std::string& entities) {
        IbspWriter w = box_map();
        w.entities = entities;
        ASSERT_TRUE(scratch.write(path, w.bytes()));
    }
    // Loads through the local path, returning the log.
    std::string load(const char* name, bool peer = false) {
        std::vector<char> buffer(name, name + strlen(name) + 1);
        testing::internal::CaptureStdout();
        if (peer)
            engine.load_named_by_peer(buffer.data());
        else
            engine.load(buffer.data());
        return testing::internal::GetCapturedStdout();
    }
    size_t map_entities() const { return engine.entity_list.size() - (size_t)engine.max_dynamic; }
};

TEST_F(MapLoad, FirstLoadWritesTheSideFileAndTheSecondReadsIt) {
    write_map("maps/fixture.bsp", kEntities);
    std::string log = load("maps/fixture.bsp");
    ASSERT_TRUE(engine.bsp.loaded) << log;
    EXPECT_NE(log.find("Loaded " + std::to_string(kBlocks) + " entities"), std::string::npos) << log;
    EXPECT_EQ(read("media/maps/fixture.bsp.ent"), kEntities);

    // Layout: the pool, then the map's entities in file order.
    ASSERT_EQ(engine.entity_list.size(), (size_t)engine.max_dynamic + kBlocks);
    for (int i = 0; i < engine.max_dynamic; i++) {
        EXPECT_EQ(engine.entity_list[i]->ent_type, 0);
        EXPECT_EQ(engine.entity_list[i]->model, nullptr);
    }
    EXPECT_EQ(engine.entity_list[100]->ent_type, 93);
    EXPECT_EQ(engine.entity_list[101]->ent_type, 60);
    EXPECT_EQ(engine.entity_list[102]->ent_type, 61);
    EXPECT_EQ(engine.entity_list[105]->ent_type, 5);
    // The camera stands at the first deathmatch spawn.
    EXPECT_FLOAT_EQ(engine.camera.pos.x, 100);
    EXPECT_FLOAT_EQ(engine.camera.pos.y, 30);
    EXPECT_FLOAT_EQ(engine.camera.pos.z, -200);
    // Set-up order of the game: type, movers, then the local player and the map models.
    EXPECT_EQ(game.loads, std::vector<int>{GAMETYPE_DEATHMATCH});
    EXPECT_EQ(game.setups, 1);
    EXPECT_EQ(game.players_added, std::vector<playertype_t>{PLAYER_LOCAL});
    EXPECT_EQ(game.map_models, kBlocks);
    // Lights do not fall.
    ASSERT_NE(engine.entity_list[104]->light, nullptr);
    EXPECT_FALSE(engine.entity_list[104]->rigid->flag(BODY_GRAVITY));
    EXPECT_FALSE(engine.menu.show_menu);

    engine.unload();
    EXPECT_FALSE(engine.bsp.loaded);
    EXPECT_TRUE(engine.entity_list.empty());
    EXPECT_TRUE(engine.lights.empty());

    // The edited copy wins over the map's own text.
    std::string edited = std::string(kEntities) +
                         "{\r\n\"classname\" \"info_player_deathmatch\"\r\n\"origin\" \"7 8 9\"\r\n}\r\n";
    size_t at = edited.find("100 200 30");
    edited.replace(at, 10, "-4 -5 -6");
    ASSERT_TRUE(scratch.write("media/maps/fixture.bsp.ent", edited));
    log = load("maps/fixture.bsp");
    EXPECT_NE(log.find("Loaded " + std::to_string(kBlocks + 1) + " entities"), std::string::npos) << log;
    EXPECT_FLOAT_EQ(engine.camera.pos.x, -4);
    EXPECT_FLOAT_EQ(engine.camera.pos.y, -6);
    EXPECT_FLOAT_EQ(engine.camera.pos.z, 5);
    EXPECT_EQ(read("media/maps/fixture.bsp.ent"), edited) << "an existing side file is never rewritten";
}

TEST_F(MapLoad, NavigationPointsFollowTheMapEntities) {
    write_map("maps/fixture.bsp", kEntities);
    ASSERT_TRUE(scratch.write("media/maps/fixture.bsp.nav",
                              "{\n\"classname\" \"navpoint\"\n\"origin\" \"1 2 3\"\n}\n"
                              "{\n\"origin\" \"4 5 6\"\n\"classname\" \"navpoint\"\n}\n"));
    load("maps/fixture.bsp");
    ASSERT_EQ(map_entities(), (size_t)kBlocks + 2);
    Entity* first = engine.entity_list[100 + kBlocks];
    Entity* second = engine.entity_list[100 + kBlocks + 1];
    EXPECT_EQ(first->ent_type, 95);
    EXPECT_FLOAT_EQ(first->position.z, 3);
    EXPECT_EQ(second->ent_type, 95);
    EXPECT_FLOAT_EQ(second->position.y, 5);
}

TEST_F(MapLoad, GameTypeFollowsTheName) {
    write_map("maps/oa_ctf9.bsp", kEntities);
    write_map("maps/dm9.bsp", kEntities);
    load("maps/oa_ctf9.bsp");
    engine.unload();
    load("maps/dm9.bsp");
    EXPECT_EQ(game.loads, (std::vector<int>{GAMETYPE_CTF, GAMETYPE_DEATHMATCH}));
}

TEST_F(MapLoad, RefusedNamesChangeNothing) {
    write_map("maps/fixture.bsp", kEntities);
    const char* names[] = {"../maps/fixture.bsp", "/maps/fixture.bsp", "maps/fixture.txt", "maps/fix ture.bsp",
                           "maps/fixture.bsp;quit", ""};
    for (const char* name : names) {
        std::string log = load(name);
        EXPECT_FALSE(engine.bsp.loaded) << name;
        EXPECT_NE(log.find("Refusing map name"), std::string::npos) << name;
    }
    std::string long_name = "maps/" + std::string(60, 'a') + ".bsp";
    load(long_name.c_str());
    EXPECT_FALSE(engine.bsp.loaded);
    EXPECT_TRUE(engine.entity_list.empty());
    EXPECT_TRUE(game.loads.empty());
    EXPECT_FALSE(std::filesystem::exists("media/maps/fixture.bsp.ent"));
}

TEST_F(MapLoad, APeersMapNameNeverWritesAFile) {
    write_map("maps/fixture.bsp", kEntities);
    load("maps/fixture.bsp", true);
    ASSERT_TRUE(engine.bsp.loaded);
    EXPECT_EQ(map_entities(), (size_t)kBlocks);
    EXPECT_FALSE(std::filesystem::exists("media/maps/fixture.bsp.ent"));
}

TEST_F(MapLoad, MissingMapOnlyTellsTheGame) {
    std::string log = load("maps/nothere.bsp");
    EXPECT_FALSE(engine.bsp.loaded);
    EXPECT_TRUE(engine.entity_list.empty());
    EXPECT_EQ(game.loads.size(), 1u);
    EXPECT_EQ(game.setups, 0);
    engine.unload();  // nothing to leave
    EXPECT_EQ(game.unloads, 0);
}

TEST_F(MapLoad, WithoutSpawnTheCameraStaysReset) {
    write_map("maps/fixture.bsp", "{\n\"classname\" \"worldspawn\"\n}\n");
    engine.camera.pos = vec3(9, 9, 9);
    engine.camera.forward = vec3(1, 0, 0);
    load("maps/fixture.bsp");
    ASSERT_TRUE(engine.bsp.loaded);
    EXPECT_FLOAT_EQ(engine.camera.pos.x, 0);
    EXPECT_FLOAT_EQ(engine.camera.pos.y, 0);
    EXPECT_FLOAT_EQ(engine.camera.pos.z, 0);
    EXPECT_FLOAT_EQ(engine.camera.forward.z, -1);
}

TEST_F(MapLoad, ALoadedMapStaysUntilUnloaded) {
    write_map("maps/fixture.bsp", kEntities);
    write_map("maps/other.bsp", "{\n\"classname\" \"worldspawn\"\n}\n");
    load("maps/fixture.bsp");
    load("maps/other.bsp");
    EXPECT_STREQ(engine.bsp.map_name, "maps/fixture.bsp");
    EXPECT_EQ(map_entities(), (size_t)kBlocks);
    EXPECT_EQ(game.loads.size(), 1u);
    // A network client's player comes from the server.
    engine.unload();
    engine.netcode.client = true;
    load("maps/other.bsp");
    EXPECT_EQ(game.players_added.size(), 1u);
    engine.netcode.client = false;
}

TEST_F(MapLoad, RepeatedLoadsLeaveNothingBehind) {
    write_map("maps/fixture.bsp", kEntities);
    for (int k = 0; k < 3; k++) {
        load("maps/fixture.bsp");
        ASSERT_TRUE(engine.bsp.loaded);
        engine.step(k);
        EXPECT_FALSE(engine.lights.empty()) << "the light near the spawn is in view";
        engine.unload();
        EXPECT_TRUE(engine.entity_list.empty());
        EXPECT_TRUE(engine.lights.empty());
    }
    EXPECT_EQ(game.unloads, 3);
}

}  // namespace

namespace {

// The loading screen steps through "load", "entities", "textures", "loaded", and leaving the map
// sends "unload": a state file whose transitions chain through them shows the order.
TEST_F(MapLoad, LoadingStepsTheMenuThroughItsEvents) {
    write_map("maps/fixture.bsp", kEntities);
    ASSERT_TRUE(scratch.write("media/m.txt", "menu 1 0.1 0.1 0 0.04 1 1 1 0 1 \"x\"\n"));
    ASSERT_TRUE(scratch.write("media/s.txt",
                              "state 1 load 2 \"null\"\nstate 2 entities 3 \"null\"\nstate 3 textures 4 \"null\"\n"
                              "state 4 loaded 5 \"null\"\nstate 5 unload 6 \"null\"\n"
                              "state 2 loaded 9 \"null\"\n"));
    ASSERT_TRUE(engine.menu.load("media/m.txt", "media/s.txt"));
    engine.menu.state = 1;
    engine.menu.show_menu = true;
    std::string log = load("maps/fixture.bsp");
    ASSERT_TRUE(engine.bsp.loaded) << log;
    EXPECT_EQ(engine.menu.state, 5);
    EXPECT_FALSE(engine.menu.show_menu);
    engine.unload();
    EXPECT_EQ(engine.menu.state, 6);

    // A map that is not there stops after "load": the loading screen stays for Escape.
    engine.menu.state = 1;
    load("maps/missing.bsp");
    EXPECT_FALSE(engine.bsp.loaded);
    EXPECT_EQ(engine.menu.state, 2);
    engine.menu.destroy();
}

// The log's last word on a load is that it has finished, textures and all; a load that fails
// never says so.
TEST_F(MapLoad, TheLogSaysWhenALoadHasFinished) {
    write_map("maps/fixture.bsp", kEntities);
    std::string log = load("maps/fixture.bsp");
    ASSERT_TRUE(engine.bsp.loaded) << log;
    const std::string last = "Map maps/fixture.bsp loaded\n";
    ASSERT_GE(log.size(), last.size()) << log;
    EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
    engine.unload();

    log = load("maps/missing.bsp");
    EXPECT_FALSE(engine.bsp.loaded);
    EXPECT_EQ(log.find("loaded"), std::string::npos) << log;
}

}  // namespace
