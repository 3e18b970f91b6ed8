// Every OpenArena map through the "map" command: its entities, its side file, the camera at its
// first spawn point, a second load from the edited side file, a stale side file giving way to the
// map, and a clean unload.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "files/files.h"
#include "files/junzip.h"
#include "files/md5sum.h"
#include "support/content_archives.h"
#include "support/recording_game.h"
#include "support/scratch.h"

namespace {

struct MapText {
    std::string name;  // "maps/NAME.bsp"
    std::string entities;
    std::vector<std::string> copies;  // the entity lump of every archive holding the map, in list order
};

// The archive paths of the source tree's list, in list order.
std::vector<std::string> archives() {
    std::vector<std::string> out;
    int size = 0;
    char* list = get_file((ScratchMedia::source_media() + "/pk3list.txt").c_str(), &size);
    if (!list) return out;
    std::string text(list, size);
    delete[] list;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 34) out.push_back(ScratchMedia::source_media() + "/" + line.substr(34 + 6));
        at = end + 1;
    }
    return out;
}

// The entity lump read straight from the file image, as the first listed archive holding it has it,
// and as every archive holding it has it.
std::vector<MapText> all_maps() {
    std::vector<MapText> maps;
    std::map<std::string, size_t> seen;
    std::vector<std::string> members;
    for (const std::string& archive : archives()) {
        if (!archive_members(archive, 4 << 20, members)) continue;
        for (const std::string& member : members) {
            if (member.size() < 9 || member.compare(0, 5, "maps/") != 0 ||
                member.compare(member.size() - 4, 4, ".bsp") != 0 || member.find('/', 5) != std::string::npos)
                continue;
            std::string key = member;
            for (char& c : key) c = (char)tolower((unsigned char)c);
            unsigned char* data = nullptr;
            int size = 0;
            if (get_zipfile(archive.c_str(), member.c_str(), &data, &size) != 0 || !data || size < 144) {
                delete[] data;
                continue;
            }
            int32_t offset, length;
            memcpy(&offset, data + 8, 4);
            memcpy(&length, data + 12, 4);
            if (offset >= 0 && length > 0 && (int64_t)offset + length <= size) {
                std::string lump((char*)data + offset, strnlen((char*)data + offset, length));
                auto known = seen.find(key);
                if (known != seen.end()) {
                    maps[known->second].copies.push_back(lump);
                } else {
                    seen[key] = maps.size();
                    maps.push_back({member, lump, {lump}});
                }
            }
            delete[] data;
        }
    }
    return maps;
}

// Blocks at the top level, quotes respected.
int count_blocks(const std::string& text) {
    int depth = 0, blocks = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '{' && depth++ == 0) blocks++;
        if (c == '}' && depth > 0) depth--;
    }
    return blocks;
}

// The value of a key inside one block's text, or empty.
std::string value_of(const std::string& block, const std::string& key) {
    std::string pattern = "\"" + key + "\"";
    size_t at = block.find(pattern);
    if (at == std::string::npos) return "";
    size_t open = block.find('"', at + pattern.size());
    size_t close = open == std::string::npos ? open : block.find('"', open + 1);
    if (close == std::string::npos) return "";
    return block.substr(open + 1, close - open - 1);
}

// Where the first frame looks from, turned to y-up: the first deathmatch spawn, else the first
// team spawn, else the first player start; false when the map has none.
bool camera_spawn(const std::string& text, vec3& at) {
    const std::vector<std::set<std::string>> ranks = {
        {"info_player_deathmatch"},
        {"team_CTF_bluespawn", "team_CTF_redspawn", "team_CTF_blueplayer", "team_CTF_redplayer"},
        {"info_player_start"}};
    for (const std::set<std::string>& classes : ranks) {
        size_t pos = 0;
        while ((pos = text.find('{', pos)) != std::string::npos) {
            size_t end = text.find('}', pos);
            if (end == std::string::npos) break;
            std::string block = text.substr(pos, end - pos);
            pos = end;
            if (!classes.count(value_of(block, "classname"))) continue;
            float x = 0, y = 0, z = 0;
            sscanf(value_of(block, "origin").c_str(), "%f %f %f", &x, &y, &z);
            at = vec3(x, z, -y);
            return true;
        }
    }
    return false;
}

class OpenArenaMaps : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (ScratchMedia::content_available()) maps = new std::vector<MapText>(all_maps());
    }
    static void TearDownTestSuite() {
        delete maps;
        maps = nullptr;
    }
    static std::vector<MapText>* maps;

    void SetUp() override {
        if (!ScratchMedia::content_available()) GTEST_SKIP() << "OpenArena content is not in media/";
    }
};
std::vector<MapText>* OpenArenaMaps::maps = nullptr;

std::string run(Engine& engine, const std::string& command) {
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    testing::internal::CaptureStdout();
    engine.console(line.data());
    return testing::internal::GetCapturedStdout();
}

// An engine in a scratch directory with the content archives and their list, and a game that
// records what it is told.
struct ContentEngine {
    ScratchMedia scratch;
    Engine engine;
    RecordingGame game;

    bool start() {
        if (!scratch.link_content()) return false;
        game.init(&engine);
        engine.game = &game;
        engine.projection.perspective(50.0f, 1.0f, 1.0f, 2001.0f, true);
        engine.archives.load_list("media/pk3list.txt");
        return engine.archives.count > 0;
    }
    ~ContentEngine() {
        engine.unload();
        engine.game = nullptr;
    }
};

// The side file as a load writes it: the digest line of the lump it came from, then the lump.
std::string side_text(const std::string& lump) {
    char digest[33];
    md5sum(lump.data(), (int)lump.size(), digest);
    return std::string("// entity lump md5 ") + digest + "\n" + lump;
}

void expect_camera_at(const Engine& engine, const vec3& p, const std::string& name) {
    EXPECT_NEAR(engine.camera.pos.x, p.x, 1e-3f) << name;
    EXPECT_NEAR(engine.camera.pos.y, p.y, 1e-3f) << name;
    EXPECT_NEAR(engine.camera.pos.z, p.z, 1e-3f) << name;
}

TEST_F(OpenArenaMaps, EveryMapLoadsWithItsEntitiesAndSideFile) {
    ASSERT_GE(maps->size(), 50u);
    ContentEngine content;
    ASSERT_TRUE(content.start());
    ScratchMedia& scratch = content.scratch;
    Engine& engine = content.engine;

    for (const MapText& m : *maps) {
        SCOPED_TRACE(m.name);
        std::string log = run(engine, "map " + m.name);
        ASSERT_TRUE(engine.bsp.loaded) << log;
        int blocks = count_blocks(m.entities);
        EXPECT_NE(log.find("Loaded " + std::to_string(blocks) + " entities\n"), std::string::npos) << log;
        EXPECT_EQ(engine.entity_list.size(), (size_t)(engine.max_dynamic + blocks));
        int size = 0;
        char* side = get_file(("media/" + m.name + ".ent").c_str(), &size);
        ASSERT_NE(side, nullptr);
        const std::string written(side, size);
        delete[] side;
        EXPECT_TRUE(written == side_text(m.entities)) << "the side file holds its digest line and exactly the lump's text";
        vec3 spawn;
        if (camera_spawn(m.entities, spawn))
            expect_camera_at(engine, spawn, m.name);
        else
            expect_camera_at(engine, vec3(), m.name);
        for (int t = 0; t < 3; t++) engine.step(t);
        engine.unload();
        EXPECT_TRUE(engine.entity_list.empty());
        EXPECT_TRUE(engine.lights.empty());

        // An edited side file is read the next time: a spawn point put first, below the digest
        // line, moves the camera.
        std::string edited = written;
        edited.insert(edited.find('\n') + 1,
                      "{\r\n\"classname\" \"info_player_deathmatch\"\r\n\"origin\" \"11 22 33\"\r\n}\r\n");
        ASSERT_TRUE(scratch.write("media/" + m.name + ".ent", edited));
        log = run(engine, "map " + m.name);
        ASSERT_TRUE(engine.bsp.loaded);
        EXPECT_NE(log.find("Loaded " + std::to_string(blocks + 1) + " entities\n"), std::string::npos) << log;
        expect_camera_at(engine, vec3(11, 33, -22), m.name);
        engine.unload();
    }
}

// The side file of a map that the archives hold in differing copies (aggressor: 188 entities in
// the old copy, 101 in the patched one): written from one copy, it gives way to the copy that
// loads, whichever that is.
TEST_F(OpenArenaMaps, ASideFileOfAnotherCopyGivesWayToTheLoadedOne) {
    ContentEngine content;
    ASSERT_TRUE(content.start());
    ScratchMedia& scratch = content.scratch;
    Engine& engine = content.engine;

    auto side_file = [](const std::string& name, const char* suffix = ".ent") {
        int size = 0;
        char* text = get_file(("media/" + name + suffix).c_str(), &size);
        std::string s = text ? std::string(text, size) : std::string();
        delete[] text;
        return s;
    };
    int tried = 0;
    bool aggressor = false;
    for (const MapText& m : *maps) {
        std::set<std::string> distinct(m.copies.begin(), m.copies.end());
        if (distinct.size() < 2) continue;
        SCOPED_TRACE(m.name);
        tried++;
        aggressor = aggressor || m.name == "maps/aggressor.bsp";
        // The copy that loads is the one the first load writes out.
        std::string log = run(engine, "map " + m.name);
        ASSERT_TRUE(engine.bsp.loaded) << log;
        const std::string written = side_file(m.name);
        const std::string* loaded = nullptr;
        for (const std::string& copy : distinct)
            if (written == side_text(copy)) loaded = &copy;
        ASSERT_NE(loaded, nullptr) << "the side file is one copy's text under its digest";
        engine.unload();

        for (const std::string& other : distinct) {
            if (other == *loaded) continue;
            ASSERT_TRUE(scratch.write("media/" + m.name + ".ent", side_text(other)));
            log = run(engine, "map " + m.name);
            ASSERT_TRUE(engine.bsp.loaded);
            EXPECT_NE(log.find("was written for another copy of " + m.name), std::string::npos) << log;
            const int blocks = count_blocks(*loaded);
            EXPECT_NE(log.find("Loaded " + std::to_string(blocks) + " entities\n"), std::string::npos) << log;
            EXPECT_EQ(engine.entity_list.size(), (size_t)(engine.max_dynamic + blocks));
            EXPECT_TRUE(side_file(m.name) == side_text(*loaded)) << "rewritten from the copy that loaded";
            EXPECT_TRUE(side_file(m.name, ".ent.old") == side_text(other)) << "the stale file is kept aside";
            engine.unload();
        }
    }
    EXPECT_GT(tried, 0) << "the archives hold no map in two differing copies";
    EXPECT_TRUE(aggressor) << "aggressor is one of them";
}

}  // namespace
