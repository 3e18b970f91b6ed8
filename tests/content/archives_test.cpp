// The real OpenArena archives and the Freedoom IWAD, checked against readers we did not write:
// Python's zipfile, unzip and coreutils' md5sum.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/archives.h"
#include "map/bsp_q3.h"
#include "files/files.h"
#include "render/graphics.h"
#include "files/junzip.h"
#include "files/md5sum.h"
#include "files/pak.h"
#include "support/scratch.h"
#include "sound/wave.h"

namespace {

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The archives of media/pk3list.txt, as paths in the source tree's media/.
std::vector<std::string> listed_archives() {
    std::vector<std::string> out;
    std::ifstream list(ScratchMedia::source_media() + "/pk3list.txt");
    for (std::string line; std::getline(list, line);)
        if (line.size() > 40) out.push_back(line.substr(34 + 6));  // past the digest and "media/"
    return out;
}

std::string archive_path(const std::string& name) { return ScratchMedia::source_media() + "/" + name; }

struct zip_entry_t {
    std::string name;
    long size;
    unsigned long crc;
};

// Python's zipfile reading of the directory: name, size and CRC-32 of every entry in order.
std::vector<zip_entry_t> python_entries(const std::string& path) {
    std::string out = run("python3 -c \"import sys, zipfile\n"
                          "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.file_size, i.CRC, i.filename)\" '" +
                          path + "'");
    std::vector<zip_entry_t> entries;
    for (const std::string& line : split_lines(out)) {
        size_t a = line.find(' '), b = line.find(' ', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        entries.push_back({line.substr(b + 1), std::stol(line.substr(0, a)), std::stoul(line.substr(a + 1, b - a - 1))});
    }
    return entries;
}

// A scratch media/ with the content linked in and its pk3 list read as start-up reads it.
struct ContentList {
    ScratchMedia scratch;
    Archives archives;

    ContentList() {
        if (scratch.link_content()) archives.load_list("media/pk3list.txt");
    }
};

class Archive : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!ScratchMedia::content_available()) GTEST_SKIP() << "no OpenArena content in media/";
    }
};

TEST_P(Archive, ListsExactlyTheNamesOfOtherReaders) {
    std::string path = archive_path(GetParam());
    std::vector<char> names(4 << 20, '\0');
    ASSERT_EQ(list_zipfile(path.c_str(), names.data(), (int)names.size()), 0);
    std::vector<std::string> ours = split_lines(names.data());
    std::vector<std::string> unzip = split_lines(run("unzip -Z1 '" + path + "'"));
    ASSERT_FALSE(unzip.empty());
    EXPECT_EQ(ours, unzip);
    std::vector<std::string> python;
    for (const zip_entry_t& e : python_entries(path)) python.push_back(e.name);
    EXPECT_EQ(ours, python);
}

TEST_P(Archive, EveryMemberReadsWithTheRecordedSizeAndCrc) {
    std::string path = archive_path(GetParam());
    std::vector<zip_entry_t> entries = python_entries(path);
    ASSERT_FALSE(entries.empty());
    std::set<std::string> seen;
    int checked = 0;
    for (const zip_entry_t& e : entries) {
        std::string lower = e.name;
        for (char& c : lower) c = (char)tolower((unsigned char)c);
        if (!seen.insert(lower).second) continue;  // a lookup yields the first of equal names
        unsigned char* data = nullptr;
        int size = -1;
        ASSERT_EQ(get_zipfile(path.c_str(), e.name.c_str(), &data, &size), 0) << e.name;
        ASSERT_NE(data, nullptr) << e.name;
        EXPECT_EQ(size, e.size) << e.name;
        EXPECT_EQ(crc32(0L, data, (uInt)size), e.crc) << e.name;
        EXPECT_EQ(data[size], 0) << e.name;
        delete[] data;
        checked++;
    }
    EXPECT_GT(checked, 0);
}

TEST_P(Archive, DigestMatchesCoreutils) {
    std::string path = archive_path(GetParam());
    char slot[33];
    calc_hash(path.c_str(), slot);
    std::string theirs = run("md5sum '" + path + "'").substr(0, 32);
    ASSERT_EQ(theirs.size(), 32u);
    EXPECT_EQ(std::string(slot), theirs);
}

INSTANTIATE_TEST_SUITE_P(OpenArena, Archive, ::testing::ValuesIn(listed_archives()),
                         [](const testing::TestParamInfo<std::string>& i) {
                             std::string n = i.param;
                             for (char& c : n)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return n;
                         });

// The override order: where several archives hold a name, every lookup (the first listed archive
// that has it) must land on the latest-named one, as the content's patches intend.
TEST(ArchiveOrder, EveryNameSeveralArchivesHoldIsReadFromTheLatestNamed) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "no OpenArena content in media/";
    std::vector<std::string> list = listed_archives();
    struct holder_t {
        std::string archive;  // the latest-named archive holding the name
        zip_entry_t entry;
        int count;
    };
    std::map<std::string, holder_t> holders;  // by lower-case name
    for (const std::string& a : list) {
        std::set<std::string> seen;  // within one archive a lookup yields the first of equal names
        for (const zip_entry_t& e : python_entries(archive_path(a))) {
            std::string lower = e.name;
            for (char& c : lower) c = (char)tolower((unsigned char)c);
            if (lower.empty() || lower.back() == '/' || !seen.insert(lower).second) continue;
            auto it = holders.find(lower);
            if (it == holders.end()) {
                holders[lower] = {a, e, 1};
                continue;
            }
            it->second.count++;
            if (a > it->second.archive) it->second.archive = a, it->second.entry = e;
        }
    }
    int shared = 0;
    for (const auto& h : holders) {
        if (h.second.count < 2) continue;
        shared++;
        unsigned char* data = nullptr;
        int size = 0;
        std::string from;
        for (const std::string& a : list) {
            if (get_zipfile(archive_path(a).c_str(), h.first.c_str(), &data, &size) == 0 && data) {
                from = a;
                break;
            }
        }
        EXPECT_EQ(from, h.second.archive) << h.first;
        if (data) {
            EXPECT_EQ(size, h.second.entry.size) << h.first;
            EXPECT_EQ(crc32(0L, data, (uInt)size), h.second.entry.crc) << h.first;
        }
        delete[] data;
    }
    EXPECT_GT(shared, 0) << "the patch archives replace members of the base archives";
}

// Entity blocks of a map's entity text: the braces outside quoted strings.
int entity_blocks(const char* text, unsigned length) {
    int blocks = 0;
    bool quoted = false;
    for (unsigned i = 0; i < length && text[i]; i++) {
        if (text[i] == '"') quoted = !quoted;
        if (text[i] == '{' && !quoted) blocks++;
    }
    return blocks;
}

// oa_ctf2 as the 0.8.8 patch ships it: the older copy in pak1-maps.pk3 has 102 entity blocks, no
// lightmaps and no visibility data, and its spawn view draws almost black.
TEST(ArchiveOrder, PatchedCtf2IsTheMapThatLoads) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "no OpenArena content in media/";
    ContentList list;
    ASSERT_GT(list.archives.count, 0u);
    Bsp bsp;
    ASSERT_TRUE(bsp.load("maps/oa_ctf2.bsp", list.archives));
    EXPECT_EQ(entity_blocks(bsp.entities, bsp.entity_length), 182);
    EXPECT_GT(bsp.num_lightmaps, 0u);
    EXPECT_NE(bsp.visdata, nullptr);
    EXPECT_GT(bsp.vis_count, 0u);
    Graphics gfx;
    bsp.unload(gfx);
}

// stb_image decodes every picture the base archive carries into one of the formats we upload.
TEST(ArchiveImages, EveryImageOfPak0Decodes) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "no OpenArena content in media/";
    std::string path = archive_path("pak0.pk3");
    int decoded = 0;
    for (const zip_entry_t& e : python_entries(path)) {
        std::string ext = e.name.size() > 4 ? e.name.substr(e.name.size() - 4) : "";
        for (char& c : ext) c = (char)tolower((unsigned char)c);
        if (ext != ".tga" && ext != ".jpg" && ext != ".png") continue;
        unsigned char* data = nullptr;
        int size = 0;
        ASSERT_EQ(get_zipfile(path.c_str(), e.name.c_str(), &data, &size), 0);
        decoded_texture_t t;
        bool ok = decode_texture(data, size, t);
        int channels = ok ? t.channels : 0;
        EXPECT_TRUE(ok) << e.name;
        EXPECT_TRUE(channels == 1 || channels == 3 || channels == 4) << e.name;
        free_decoded_texture(t);
        delete[] data;
        decoded += ok;
    }
    EXPECT_GT(decoded, 100);
}

// The texture search on the real list: a shader's ".tga" name whose picture ships as ".jpg".
TEST(ArchiveImages, TgaNamesFallBackToJpgMembers) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "no OpenArena content in media/";
    ContentList list;
    ASSERT_GT(list.archives.count, 0u);
    char** lines = list.archives.lines;
    unsigned count = list.archives.count;
    // A member stored as .jpg and not as .tga in any listed archive.
    std::string jpg;
    std::set<std::string> all;
    for (unsigned a = 0; a < count; a++)
        for (const zip_entry_t& e : python_entries(std::string(lines[a] + 34))) all.insert(e.name);
    for (const std::string& n : all)
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".jpg") == 0 && n.compare(0, 9, "textures/") == 0 &&
            !all.count(n.substr(0, n.size() - 4) + ".tga")) {
            jpg = n;
            break;
        }
    ASSERT_FALSE(jpg.empty());
    std::string asked = "media/" + jpg.substr(0, jpg.size() - 4) + ".tga";
    texture_data_t found;
    ASSERT_TRUE(find_texture_data(&asked[0], list.archives, found)) << asked;
    EXPECT_EQ(found.source, TEXTURE_ARCHIVE);
    EXPECT_EQ(found.name, jpg);
    decoded_texture_t t;
    EXPECT_TRUE(decode_texture(found.data, found.size, t));
    EXPECT_EQ(t.channels, 3) << "a JPEG has no alpha";
    free_decoded_texture(t);
    delete[] found.data;
}

// The lump start-up turns into the teleport sound, against a reading of the WAD done in Python.
TEST(DoomWad, TeleportLumpMatchesAnIndependentReading) {
    std::string wad = ScratchMedia::source_media() + "/doom1.wad";
    std::ifstream probe(wad);
    if (!probe) GTEST_SKIP() << "no Freedoom IWAD in media/";
    std::string theirs = run(
        "python3 -c \"import struct, sys\n"
        "d = open(sys.argv[1], 'rb').read()\n"
        "n, o = struct.unpack_from('<ii', d, 4)\n"
        "for i in range(n):\n"
        "    p, s, name = struct.unpack_from('<ii8s', d, o + 16 * i)\n"
        "    if name.rstrip(b'\\\\0') == b'DSTELEPT':\n"
        "        f, r, c = struct.unpack_from('<HHI', d, p)\n"
        "        print(f, r, c, s, p)\n"
        "        break\" '" +
        wad + "'");
    unsigned format = 0, rate = 0, samples = 0, lump_size = 0;
    long offset = 0;
    ASSERT_EQ(sscanf(theirs.c_str(), "%u %u %u %u %ld", &format, &rate, &samples, &lump_size, &offset), 5) << theirs;

    char* file = nullptr;
    int size = 0;
    char* lump = get_wadfile(wad.c_str(), "DSTELEPT", &size, &file);
    ASSERT_NE(lump, nullptr);
    EXPECT_EQ(lump - file, offset);
    EXPECT_EQ((unsigned)size, lump_size);
    wave_format_t fmt = {};
    wave_t wave = {};
    wave.fmt = &fmt;
    ASSERT_TRUE(lump_to_wave(lump, size, &wave));
    EXPECT_EQ(fmt.sample_rate, rate);
    EXPECT_EQ(fmt.byte_rate, rate);
    EXPECT_EQ((unsigned)wave.length, std::min(samples, lump_size - 24));
    EXPECT_EQ(wave.data, lump + 24);
    EXPECT_EQ(fmt.format_tag, 0x1100);
    EXPECT_EQ(format, 3u);
    delete[] file;
}

}  // namespace
