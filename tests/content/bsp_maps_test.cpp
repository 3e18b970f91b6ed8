// Every Quake III map of the OpenArena archives: it loads, its counts match an independent reading
// of its header, the axis change is applied, unload frees it, and its spawn points stand on floor
// outside any solid brush.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "files/archives.h"
#include "map/bsp_q3.h"
#include "fixtures/ibsp_writer.h"
#include "files/junzip.h"
#include "support/content_archives.h"
#include "support/scratch.h"

namespace {

// One map inside one archive, the parameter of an EveryMap test. The same member name may occur in
// several archives, so only archive and member together name a map.
struct MapFile {
    std::string archive;  // absolute path
    std::string member;
    std::string label;    // a test name
};

// Drops the first 40 characters of each list line and puts the source media directory before the
// rest. Lines of 34 characters or fewer are skipped, and a list that can't be opened gives an
// empty result.
std::vector<std::string> archives() {
    std::vector<std::string> out;
    std::ifstream list(ScratchMedia::source_media() + "/pk3list.txt");
    std::string line;
    while (std::getline(list, line))
        if (line.size() > 34) out.push_back(ScratchMedia::source_media() + "/" + line.substr(34 + 6));
    return out;
}

// The extension is compared at the end of the name without regard to case, so "maps/A.BSP" matches
// ".bsp", while a name that is nothing but the extension does not. An archive that can't be listed
// yields no names.
std::vector<std::string> members(const std::string& archive, const char* extension) {
    std::vector<std::string> names, out;
    if (!archive_members(archive, 8 << 20, names)) return out;
    const size_t n = strlen(extension);
    for (const std::string& name : names)
        if (name.size() > n && strcasecmp(name.c_str() + name.size() - n, extension) == 0) out.push_back(name);
    return out;
}

// Runs while the parameterized tests are being registered, before any test body, so missing
// content must give an empty list here and not a failure.
std::vector<MapFile> map_files() {
    std::vector<MapFile> out;
    if (!ScratchMedia::content_available()) return out;
    for (const std::string& a : archives()) {
        for (const std::string& m : members(a, ".bsp")) {
            std::string label = a.substr(a.rfind('/') + 1) + "_" + m;
            // gtest accepts only letters, digits and underscores in a parameter name:
            // "pak1-maps.pk3_maps/delta.bsp" becomes "pak1_maps_pk3_maps_delta_bsp". The archive
            // name in front keeps copies of one map in two archives apart.
            for (char& c : label)
                if (!isalnum((unsigned char)c)) c = '_';
            out.push_back({a, m, label});
        }
    }
    return out;
}

// Copies the member into a string and frees the buffer that get_zipfile allocated. Failure gives
// an empty string, which callers notice by its size.
std::string read_member(const std::string& archive, const std::string& member) {
    unsigned char* data = nullptr;
    int size = 0;
    if (get_zipfile(archive.c_str(), member.c_str(), &data, &size) != 0 || !data) return std::string();
    std::string s(reinterpret_cast<char*>(data), size_t(size));
    delete[] data;
    return s;
}

// The file as it is, read field by field.
int32_t raw_int(const std::string& f, size_t at) {
    // memcpy because a field may lie at an unaligned offset. Nothing checks the range: the caller
    // must make sure that four bytes exist at `at`.
    int32_t v;
    memcpy(&v, f.data() + at, 4);
    return v;
}
float raw_float(const std::string& f, size_t at) {
    float v;
    memcpy(&v, f.data() + at, 4);
    return v;
}
// The lump directory starts at byte 8, with an offset and a length of four bytes each per lump.
// Lump 10 has its offset at byte 88 and its length at 92; the 17 entries end at byte 144, the size
// the test demands before reading them.
int32_t lump_offset(const std::string& f, int i) { return raw_int(f, 8 + 8 * i); }
int32_t lump_length(const std::string& f, int i) { return raw_int(f, 12 + 8 * i); }

// Compares bits, not values: 0.0 and -0.0 differ, and a NaN equals its own copy. A negated
// coordinate must therefore carry the flipped sign even when it is zero.
bool same_float(float a, float b) { return memcmp(&a, &b, 4) == 0; }

// The origins of the deathmatch spawn points, in the file's coordinates.
std::vector<vec3> spawn_points(const char* text) {
    std::vector<vec3> out;
    const char* p = text;
    while ((p = strchr(p, '{')) != nullptr) {
        const char* end = strchr(p, '}');
        // An unclosed block ends the scan; the spawn points found before it are kept.
        if (!end) break;
        std::string block(p, size_t(end - p));
        p = end;
        if (block.find("\"info_player_deathmatch\"") == std::string::npos) continue;
        size_t o = block.find("\"origin\"");
        if (o == std::string::npos) continue;
        float x, y, z;
        // The 8 skips the key "origin" with its quotes, and the blank in the format skips the
        // space after it: "origin" "64 -128 24" gives (64, -128, 24). A value with fewer than
        // three numbers is dropped.
        if (sscanf(block.c_str() + o + 8, " \"%f %f %f\"", &x, &y, &z) == 3) out.push_back(vec3(x, y, z));
    }
    return out;
}

// A patch face whose control points span the point across and lie below it within `reach`.
bool patch_below(const Bsp& bsp, const vec3& p, float reach) {
    for (unsigned f = 0; f < bsp.num_faces; f++) {
        const bspface_t& face = bsp.faces[f];
        // A face without vertices is skipped since the box below starts from its first one.
        if (face.type != FACE_PATCH || face.num_vertices == 0) continue;
        vec3 lo = bsp.vertices[face.vertex].position, hi = lo;
        for (int i = 1; i < face.num_vertices; i++) {
            const vec3& v = bsp.vertices[face.vertex + i].position;
            lo = vec3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
            hi = vec3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
        }
        // Works in the loaded y-up axes and on the box of the control points, not the curve
        // itself. With p.y = 100 and reach = 256, the box must begin at 100 or lower and its top
        // must be at -156 or higher.
        if (p.x >= lo.x && p.x <= hi.x && p.z >= lo.z && p.z <= hi.z && lo.y <= p.y && hi.y >= p.y - reach)
            return true;
    }
    return false;
}

class EveryMap : public testing::TestWithParam<MapFile> {};

TEST_P(EveryMap, LoadsWithItsCountsAndAxes) {
    const MapFile& m = GetParam();
    const std::string file = read_member(m.archive, m.member);
    ASSERT_GT(file.size(), 144u) << m.member;
    ASSERT_EQ(file.compare(0, 4, "IBSP"), 0);

    // Bytes per record, in the file's lump order: a vertex lump of 4400 bytes must load as 4400 /
    // 44 = 100 vertices.
    const unsigned sizes[17] = {1, 72, 16, 36, 48, 4, 4, 40, 12, 8, 44, 4, 72, 104, 49152, 1, 12};
    unsigned expected[17];
    for (int i = 0; i < 17; i++) expected[i] = unsigned(lump_length(file, i)) / sizes[i];

    Bsp bsp;
    Graphics gfx;
    // Loading into the same Bsp again after unload shows that nothing left from one round disturbs
    // the next. The comparisons with the file's bytes run in the first round only.
    for (int cycle = 0; cycle < 3; cycle++) {
        ASSERT_TRUE(load_map(bsp, file, m.member.c_str())) << m.member;
        EXPECT_STREQ(bsp.map_name, m.member.c_str());
        EXPECT_EQ(bsp.entity_length, unsigned(lump_length(file, 0)));
        const unsigned counts[17] = {bsp.entity_length, bsp.num_textures, bsp.num_planes, bsp.num_nodes,
                                     bsp.num_leafs, bsp.num_leaf_faces, bsp.num_leaf_brushes, bsp.num_models,
                                     bsp.num_brushes, bsp.num_brush_sides, bsp.num_vertices, bsp.num_mesh_indices,
                                     bsp.num_effects, bsp.num_faces, bsp.num_lightmaps, 0, bsp.vis_count};
        // Lump 15 has no count to compare; the 0 in its place only keeps the later index aligned.
        for (int i = 0; i < 17; i++)
            if (i != 15) {
                EXPECT_EQ(counts[i], expected[i]) << "lump " << i;
            }

        if (cycle == 0) {
            // (x, y, z) became (x, z, -y), checked on the file's own bytes.
            const size_t v0 = size_t(lump_offset(file, 10));
            // A sample of the vertices, 97 apart. A file position (10, 20, 30) must load as (10,
            // 30, -20); normals turn the same way, and the second texture coordinate is negated
            // too.
            for (unsigned i = 0; i < bsp.num_vertices; i += 97) {
                size_t at = v0 + 44 * size_t(i);
                const bspvertex_t& v = bsp.vertices[i];
                EXPECT_TRUE(same_float(v.position.x, raw_float(file, at)));
                EXPECT_TRUE(same_float(v.position.y, raw_float(file, at + 8)));
                EXPECT_TRUE(same_float(v.position.z, -raw_float(file, at + 4)));
                EXPECT_TRUE(same_float(v.texcoord.x, raw_float(file, at + 12)));
                EXPECT_TRUE(same_float(v.texcoord.y, -raw_float(file, at + 16)));
                EXPECT_TRUE(same_float(v.normal.y, raw_float(file, at + 36)));
                EXPECT_TRUE(same_float(v.normal.z, -raw_float(file, at + 32)));
            }
            const size_t p0 = size_t(lump_offset(file, 2));
            for (unsigned i = 0; i < bsp.num_planes; i += 31) {
                size_t at = p0 + 16 * size_t(i);
                EXPECT_TRUE(same_float(bsp.planes[i].normal.y, raw_float(file, at + 8)));
                EXPECT_TRUE(same_float(bsp.planes[i].normal.z, -raw_float(file, at + 4)));
                // The plane distance stays as it is, because turning the axes about the origin
                // moves no plane nearer or farther.
                EXPECT_TRUE(same_float(bsp.planes[i].d, raw_float(file, at + 12)));
            }
            const size_t l0 = size_t(lump_offset(file, 4));
            for (unsigned i = 0; i < bsp.num_leafs; i += 13) {
                size_t at = l0 + 48 * size_t(i);
                EXPECT_EQ(bsp.leafs[i].mins[1], raw_int(file, at + 16));
                // Negation without swapping leaves the z bounds reversed: file y from 100 to 200
                // gives mins[2] = -100 and maxs[2] = -200. Code that uses these boxes must not
                // assume mins <= maxs.
                EXPECT_EQ(bsp.leafs[i].mins[2], -raw_int(file, at + 12));
                EXPECT_EQ(bsp.leafs[i].maxs[2], -raw_int(file, at + 24));
            }
            const size_t m0 = size_t(lump_offset(file, 7));
            EXPECT_TRUE(same_float(bsp.models[0].maxs.y, raw_float(file, m0 + 20)));
            EXPECT_TRUE(same_float(bsp.models[0].maxs.z, -raw_float(file, m0 + 16)));

            // Spawn points stand within 256 units above a floor, outside every solid brush. The map
            // has no collision for bezier patches: a spawn above a patch floor is only noted.
            std::vector<vec3> spawns = spawn_points(bsp.get_entities());
            for (const vec3& s : spawns) {
                // The entity text keeps the file's axes, so the change is made by hand here: (64,
                // -128, 24) becomes (64, 24, 128).
                vec3 origin(s.x, s.z, -s.y);
                const bool floor = bsp.trace(origin, origin - vec3(0, 256, 0), CONTENTS_BODY_SOLID).hit;
                if (!floor && patch_below(bsp, origin, 256)) {
                    std::cout << m.member << ": spawn at " << s.x << " " << s.y << " " << s.z
                              << " stands on a patch\n";
                } else {
                    EXPECT_TRUE(floor) << m.member << " spawn at " << s.x << " " << s.y << " " << s.z;
                }

                // Applies to spawns above a patch as well; only the floor check is relaxed for
                // them.
                EXPECT_FALSE(bsp.point_contact(origin, origin).inside)
                    << m.member << " spawn at " << s.x << " " << s.y << " " << s.z;
            }
        }

        bsp.unload(gfx);
        EXPECT_FALSE(bsp.loaded);
        EXPECT_EQ(bsp.file_image, nullptr);
        EXPECT_EQ(bsp.texture_info, nullptr);
        EXPECT_EQ(bsp.get_entities(), nullptr);
        EXPECT_EQ(bsp.num_vertices + bsp.num_faces + bsp.num_nodes + bsp.num_leafs + bsp.num_brushes, 0u);
    }
}

// Without content map_files() is empty, and gtest would otherwise report a failure for a
// parameterized suite that has no instances.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EveryMap);
INSTANTIATE_TEST_SUITE_P(OpenArena, EveryMap, testing::ValuesIn(map_files()),
                         [](const testing::TestParamInfo<MapFile>& info) { return info.param.label; });

TEST(OpenArenaBsp, TheArchivesHoldAboutAHundredMaps) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "no OpenArena content in media/";
    // Counts entries, not distinct names: a map held by two archives counts twice.
    EXPECT_GE(map_files().size(), 90u);
}

// The pk3 list lines of the scratch media directory.
std::vector<std::string> pk3_lines() {
    // The path is relative to the working directory, so the scratch media must be set up and
    // linked before this is called. Lines are kept whole, as Archives::add() takes them.
    std::vector<std::string> lines;
    std::ifstream list("media/pk3list.txt");
    std::string line;
    while (std::getline(list, line))
        if (line.size() > 34) lines.push_back(line);
    return lines;
}

TEST(OpenArenaBsp, ArchivesComeBeforeDiskAndEarlierArchivesWin) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "no OpenArena content in media/";
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.link_content());
    // A small map under a name the archives also hold, so that the loaded size or node count tells
    // which source was read.
    ASSERT_TRUE(scratch.write("maps/delta.bsp", box_map().bytes()));
    std::vector<std::string> lines = pk3_lines();
    ASSERT_FALSE(lines.empty());
    Archives list;
    for (std::string& l : lines) list.add(&l[0]);

    Graphics gfx;
    Bsp bsp;
    // delta.bsp is in pak1-maps.pk3 and again in pak6-patch088.pk3, which the list names first.
    ASSERT_TRUE(bsp.load("maps/delta.bsp", list));
    // The size identifies the copy, which works as long as the two archives hold delta.bsp in
    // different sizes.
    EXPECT_EQ(bsp.file_size,
              read_member(ScratchMedia::source_media() + "/pak6-patch088.pk3", "maps/delta.bsp").size());
    bsp.unload(gfx);

    Archives reversed;
    for (auto l = lines.rbegin(); l != lines.rend(); ++l) reversed.add(&(*l)[0]);
    ASSERT_TRUE(bsp.load("maps/delta.bsp", reversed));
    EXPECT_EQ(bsp.file_size, read_member(ScratchMedia::source_media() + "/pak1-maps.pk3", "maps/delta.bsp").size());
    bsp.unload(gfx);

    // Without the archives the disk file is read.
    ASSERT_TRUE(bsp.load("maps/delta.bsp", Archives()));
    // The box map has a single node, which marks it as the file from disk.
    EXPECT_EQ(bsp.num_nodes, 1u);
    bsp.unload(gfx);

    // A damaged disk file is refused.
    std::string broken = box_map().bytes();
    // Spoils the "IBSP" magic at the start and leaves the rest intact, so the refusal comes from
    // the header alone.
    broken[0] = 'X';
    ASSERT_TRUE(scratch.write("maps/broken.bsp", broken));
    EXPECT_FALSE(bsp.load("maps/broken.bsp", list));
    EXPECT_FALSE(bsp.loaded);
}

}  // namespace
