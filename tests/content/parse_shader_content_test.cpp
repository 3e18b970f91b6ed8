// Every .shader script of the OpenArena archives parses into one record per top-level block,
// each named as its source names it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "files/junzip.h"
#include "map/parse.h"
#include "support/content_archives.h"
#include "support/scratch.h"

namespace {

// Checks the shader parser against a second, simpler reading of the same scripts. The archives
// named in pk3list.txt are searched for script members, and each member becomes one parameterized
// test that extracts the text, parses it and compares the records, in order, with the names a
// small brace counter finds. Two plain tests then look at the scripts together: how many there
// are, and whether known fields survive parsing. Without the content the search gives an empty
// list, so no parameterized test is made and the plain tests skip.
struct Script {
    std::string archive;
    std::string member;
    std::string label;
};

std::vector<Script> scripts() {
    std::vector<Script> out;
    if (!ScratchMedia::content_available()) return out;
    std::ifstream list(ScratchMedia::source_media() + "/pk3list.txt");
    std::string line;
    while (std::getline(list, line)) {
        // The archive name starts at column 40, so a line of 40 characters or fewer names none.
        if (line.size() <= 40) continue;
        std::string archive = ScratchMedia::source_media() + "/" + line.substr(40);
        std::vector<std::string> names;
        if (!archive_members(archive, 8 << 20, names)) continue;
        for (const std::string& name : names) {
            // The length check comes first so that stepping back 7 characters, the length of
            // ".shader", stays inside the name.
            if (name.size() > 7 && strcasecmp(name.c_str() + name.size() - 7, ".shader") == 0) {
                std::string label = line.substr(40) + "_" + name;
                // GoogleTest accepts only letters, digits and underscores in a parameter's name,
                // and the archive prefix keeps equal member names apart.
                for (char& c : label)
                    if (!isalnum((unsigned char)c)) c = '_';
                out.push_back({archive, name, label});
            }
        }
    }
    return out;
}

// The names of the top-level blocks, read another way: comments cut out first, then the text
// taken as words and braces.
std::vector<std::string> block_names(const std::string& text) {
    std::string clean;
    for (size_t i = 0; i < text.size(); i++) {
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r') i++;
            clean += '\n';
        } else if (text.compare(i, 2, "/*") == 0) {
            size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 1;
            clean += ' ';
        } else {
            // Names are compared exactly later, so the parser has to give them in lower case too.
            clean += char(tolower((unsigned char)text[i]));
        }
    }
    std::vector<std::string> names;
    std::string last_word;
    int depth = 0;
    size_t i = 0;
    while (i < clean.size()) {
        char c = clean[i];
        if (c == '{') {
            // Only a brace at depth 0 opens a block, named by the last word before it: "a { { map
            // x } } b { }" gives a and b.
            if (depth == 0) names.push_back(last_word);
            depth++;
            i++;
        } else if (c == '}') {
            if (depth > 0) depth--;
            i++;
        } else if (isspace((unsigned char)c)) {
            i++;
        } else {
            size_t j = i;
            while (j < clean.size() && !isspace((unsigned char)clean[j]) && clean[j] != '{' && clean[j] != '}') j++;
            // Words inside a block are passed over, so they can't become the next block's name.
            if (depth == 0) last_word = clean.substr(i, j - i);
            i = j;
        }
    }
    return names;
}

class EveryScript : public testing::TestWithParam<Script> {};

TEST_P(EveryScript, GivesOneRecordPerBlock) {
    const Script& s = GetParam();
    unsigned char* data = nullptr;
    int size = 0;
    ASSERT_EQ(get_zipfile(s.archive.c_str(), s.member.c_str(), &data, &size), 0);
    ASSERT_NE(data, nullptr);
    // Copied before the parser gets the buffer as writable memory; block_names needs the untouched
    // text after the buffer is freed.
    const std::string original(reinterpret_cast<char*>(data), size_t(size));

    std::vector<surface_t*> list;
    parse_shader(reinterpret_cast<char*>(data), list, s.member.c_str());
    // Freed before the records are read, so they must not point into it.
    delete[] data;

    std::vector<std::string> names = block_names(original);
    EXPECT_GT(names.size(), 0u);
    // Stops the test on a mismatch, since the loop below indexes both lists with one counter.
    ASSERT_EQ(list.size(), names.size()) << s.member;
    for (size_t i = 0; i < list.size(); i++) {
        EXPECT_EQ(std::string(list[i]->name), names[i]) << s.member << " block " << i;
        EXPECT_EQ(std::string(list[i]->file), s.member);
        EXPECT_LE(list[i]->num_stage, 4u);
    }
    for (surface_t* r : list) delete r;
}

// With no content the suite has no parameters, which GoogleTest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EveryScript);
INSTANTIATE_TEST_SUITE_P(OpenArena, EveryScript, testing::ValuesIn(scripts()),
                         [](const testing::TestParamInfo<Script>& info) { return info.param.label; });

TEST(OpenArenaShaders, TheArchivesHoldOverAHundredScripts) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "no OpenArena content in media/";
    EXPECT_GT(scripts().size(), 100u);
}

// A few well-known shaders come out with the fields their text gives.
TEST(OpenArenaShaders, KnownShadersKeepTheirFields) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "no OpenArena content in media/";
    std::vector<surface_t*> list;
    for (const Script& s : scripts()) {
        unsigned char* data = nullptr;
        int size = 0;
        if (get_zipfile(s.archive.c_str(), s.member.c_str(), &data, &size) != 0 || !data) continue;
        parse_shader(reinterpret_cast<char*>(data), list, s.member.c_str());
        delete[] data;
    }
    const surface_t* explosion = nullptr;
    int with_stages = 0, skies = 0;
    for (const surface_t* r : list) {
        // Keeps the first match in list order; it points at a record in the list, so the records
        // are deleted only after the checks.
        if (!explosion && strcmp(r->name, "rocketexplosion") == 0) explosion = r;
        if (r->num_stage > 0) with_stages++;
        if (r->sky) skies++;
    }
    ASSERT_NE(explosion, nullptr);
    EXPECT_TRUE(explosion->stage[0].animmap);
    EXPECT_FLOAT_EQ(explosion->stage[0].animmap_freq, 8);
    EXPECT_EQ(explosion->stage[0].blend, (blend_t{blend_factor_t::ONE, blend_factor_t::SRC_ALPHA, true}));
    EXPECT_EQ(explosion->stage[0].rgbgen_wave.func, WAVE_INVERSE_SAWTOOTH);
    EXPECT_GT(with_stages, 1000);
    EXPECT_GT(skies, 10);
    for (surface_t* r : list) delete r;
}

}  // namespace
