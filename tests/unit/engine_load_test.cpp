// Loading and leaving a map with hand-made maps on disk: the map-name rule, the side files, the
// entity list layout, the camera at the spawn point and a clean unload.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/common.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fixtures/ibsp_writer.h"
#include "render/light.h"
#include "files/md5sum.h"
#include "physics/rigidbody.h"
#include "support/recording_game.h"
#include "support/scratch.h"
#include "support/unit_engine_fixture.h"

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

// The side file as a load writes it: the line with the digest of the lump it came from, then the
// lump's text.
std::string side_text(const std::string& lump) {
    char digest[33];
    md5sum(lump.data(), (int)lump.size(), digest);
    return std::string("// entity lump md5 ") + digest + "\n" + lump;
}

class MapLoad : public RecordingEngineTest {
protected:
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
    EXPECT_EQ(read("media/maps/fixture.bsp.ent"), side_text(kEntities));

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
    std::string edited = side_text(kEntities) +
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

// The side file is used only while it belongs to the copy of the map being loaded: the first load
// writes it with the digest of the map's entity lump; a file made from another copy (or by an
// older program, without the digest) is set aside as .old and written anew; a file edited by hand
// below its digest line keeps working.
TEST_F(MapLoad, SideFileBelongsToItsCopyOfTheMap) {
    // Another copy of the map: its first spawn elsewhere, and one item more.
    const std::string old_copy = "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"-900 0 0\"\n}\n" +
                                 std::string(kEntities) +
                                 "{\n\"classname\" \"item_armor_body\"\n\"origin\" \"1 1 1\"\n}\n";
    const std::string hand_edited = side_text(kEntities) +
                                    "// a note of the level's author\n"
                                    "{\n\"classname\" \"item_quad\"\n\"origin\" \"2 2 2\"\n}\n";
    struct Row {
        const char* name;
        std::string side;  // empty: no side file
        bool peer;
        std::string after;  // the side file after the load
        int entities;
        bool stale;  // the "another copy" message and an .old file holding `side`
    } rows[] = {
        {"Fresh", "", false, side_text(kEntities), kBlocks, false},
        {"StaleDigest", side_text(old_copy), false, side_text(kEntities), kBlocks, true},
        {"WithoutDigest", old_copy, false, side_text(kEntities), kBlocks, true},
        {"DigestOfNothing", side_text("") + kEntities, false, side_text(kEntities), kBlocks, true},
        {"HandEdited", hand_edited, false, hand_edited, kBlocks + 1, false},
        {"StaleForAPeer", side_text(old_copy), true, side_text(old_copy), kBlocks, false},
    };
    write_map("maps/fixture.bsp", kEntities);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove("media/maps/fixture.bsp.ent");
        std::filesystem::remove("media/maps/fixture.bsp.ent.old");
        if (!r.side.empty()) {
            ASSERT_TRUE(scratch.write("media/maps/fixture.bsp.ent", r.side));
        }
        std::string log = load("maps/fixture.bsp", r.peer);
        ASSERT_TRUE(engine.bsp.loaded) << log;
        EXPECT_EQ(map_entities(), (size_t)r.entities) << log;
        EXPECT_EQ(read("media/maps/fixture.bsp.ent"), r.after);
        const bool other_copy = log.find("was written for another copy of maps/fixture.bsp") != std::string::npos;
        // A peer's load reads the map's own text past a stale file but writes nothing.
        EXPECT_EQ(other_copy, r.stale || r.peer) << log;
        if (r.stale) {
            EXPECT_NE(log.find("rewriting it"), std::string::npos) << log;
            EXPECT_EQ(read("media/maps/fixture.bsp.ent.old"), r.side);
        } else {
            EXPECT_FALSE(std::filesystem::exists("media/maps/fixture.bsp.ent.old"));
        }
        // The camera stands where this copy's text puts the first deathmatch spawn.
        EXPECT_FLOAT_EQ(engine.camera.pos.x, 100);
        engine.unload();
    }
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

// The first frame looks from a deathmatch spawn, else a team spawn, else the first player start,
// so a map without deathmatch spawns still opens inside its world.
TEST_F(MapLoad, CameraStandsAtTheBestSpawnPointTheMapHas) {
    auto spawn = [](const char* classname, const char* origin) {
        return std::string("{\n\"classname\" \"") + classname + "\"\n\"origin\" \"" + origin + "\"\n}\n";
    };
    const std::string world = "{\n\"classname\" \"worldspawn\"\n}\n";
    struct Row {
        const char* name;
        std::string entities;
        vec3 camera;
    } rows[] = {
        {"PlayerStartOnly", world + spawn("info_player_start", "10 20 30") + spawn("info_player_start", "1 1 1"),
         vec3(10, 30, -20)},
        {"TeamSpawnBeforePlayerStart",
         world + spawn("info_player_start", "10 20 30") + spawn("team_CTF_redspawn", "40 50 60") +
             spawn("team_CTF_bluespawn", "1 1 1"),
         vec3(40, 60, -50)},
        {"TeamPlayerSpot", world + spawn("team_CTF_blueplayer", "-8 16 24"), vec3(-8, 24, -16)},
        {"DeathmatchFirstWhereverItStands",
         world + spawn("info_player_start", "10 20 30") + spawn("team_CTF_redplayer", "1 1 1") +
             spawn("info_player_deathmatch", "70 80 90"),
         vec3(70, 90, -80)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        write_map("maps/spawns.bsp", r.entities);
        std::filesystem::remove("media/maps/spawns.bsp.ent");
        std::string log = load("maps/spawns.bsp");
        ASSERT_TRUE(engine.bsp.loaded) << log;
        EXPECT_FLOAT_EQ(engine.camera.pos.x, r.camera.x);
        EXPECT_FLOAT_EQ(engine.camera.pos.y, r.camera.y);
        EXPECT_FLOAT_EQ(engine.camera.pos.z, r.camera.z);
        engine.unload();
    }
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

// "map" checks the new map before it leaves the running one: a refused name, a missing map or a
// damaged file leaves the game as it was, with the message that names the fault.
TEST_F(MapLoad, AMistypedMapCommandKeepsTheGameInProgress) {
    write_map("maps/fixture.bsp", kEntities);
    write_map("maps/other.bsp", "{\n\"classname\" \"worldspawn\"\n}\n");
    ASSERT_TRUE(scratch.write("maps/broken.bsp", "IBSP and nothing more"));
    // The console rows the line left, joined.
    auto console = [&](const std::string& line) {
        std::vector<char> text(line.begin(), line.end());
        text.push_back('\0');
        console_clear_view();
        testing::internal::CaptureStdout();
        engine.console(text.data());
        testing::internal::GetCapturedStdout();
        std::string rows;
        for (int k = 0; k < console_view_size(); k++) rows += console_view_row(k);
        return rows;
    };
    console("map maps/fixture.bsp");
    ASSERT_TRUE(engine.bsp.loaded);
    const size_t entities = engine.entity_list.size();
    const Entity* first = engine.entity_list[100];
    engine.menu.show_menu = false;

    struct Row {
        const char* line;
        const char* message;
    } rows[] = {
        {"map maps/nope.bsp", "Unable to open map maps/nope.bsp"},
        {"map ../maps/fixture.bsp", "Refusing map name ../maps/fixture.bsp"},
        {"map maps/fixture.txt", "Refusing map name maps/fixture.txt"},
        {"map maps/broken.bsp", "Refusing map maps/broken.bsp"},
    };
    for (const Row& r : rows) {
        std::string log = console(r.line);
        EXPECT_NE(log.find(r.message), std::string::npos) << r.line << ": " << log;
        EXPECT_EQ(log.find("Loading"), std::string::npos) << r.line << ": " << log;
        EXPECT_TRUE(engine.bsp.loaded) << r.line;
        EXPECT_STREQ(engine.bsp.map_name, "maps/fixture.bsp");
        ASSERT_EQ(engine.entity_list.size(), entities) << r.line;
        EXPECT_EQ(engine.entity_list[100], first) << r.line;
        EXPECT_FALSE(engine.menu.show_menu) << r.line;
        EXPECT_EQ(game.unloads, 0) << r.line;
    }
    EXPECT_EQ(game.loads.size(), 1u);

    // A map that is there replaces the running one.
    std::string log = console("map maps/other.bsp");
    EXPECT_NE(log.find("Loading maps/other.bsp"), std::string::npos) << log;
    EXPECT_EQ(game.unloads, 1);
    ASSERT_TRUE(engine.bsp.loaded);
    EXPECT_STREQ(engine.bsp.map_name, "maps/other.bsp");
    EXPECT_EQ(map_entities(), 1u);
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
