// Loading Source-engine maps: the versions taken, the room's faces, lightmaps, materials and
// triangle list, the entity side file and map name, and refusal of damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "engine/common.h"
#include "fixtures/draw_map.h"
#include "fixtures/vbsp_writer.h"
#include "map/bsp_hl.h"
#include "support/scratch.h"
#include "support/unit_log_capture.h"

namespace {

bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

// Binary mode keeps the bytes as written, so the result can be compared exactly. A file that
// cannot be opened gives an empty string, not an error, so a missing file shows up as a mismatch
// against any text that is not empty.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The state shared by a load that was refused and a map that was unloaded. The checks are EXPECTs,
// so one call reports each part that was left behind.
void expect_unloaded(const HLBsp& map) {
    EXPECT_FALSE(map.loaded);
    EXPECT_EQ(map.file_image, nullptr);
    EXPECT_TRUE(map.index_list.empty());
    EXPECT_TRUE(map.face_lightmaps.empty());
}

// The render vertex of a face at a file point (z up), or null.
const vertex_t* face_vertex(const HLBsp& map, int face, float x, float y, float z) {
    const hl_face_t& f = map.face_info[face];
    // Only the face's own range of render vertices is searched. Faces meeting at a corner each
    // have their own vertex there, so the face number decides which of them comes back.
    for (unsigned k = 0; k < f.num_vertices; k++) {
        const vertex_t& v = map.render_vertices[f.first_vertex + k];
        // The file's (x, y, z) is stored as (x, z, -y): file point (0, 64, -64) is looked up as
        // (0, -64, -64).
        if (v.position == vec3(x, z, -y)) return &v;
    }
    return nullptr;
}

// One node on the plane x = 0 over an empty leaf and a leaf listing `faces`.
void one_split(VbspWriter& w, const std::vector<int>& faces) {
    w.planes.push_back({{1, 0, 0}, 0, 0});
    // A negative child c stands for leaf -1 - c, so -2 is leaf 1 and -1 is leaf 0. The order of
    // the two add_leaf calls below therefore matters: the empty leaf has to be added first for
    // children[0] to reach the leaf with the faces.
    w.nodes.push_back({0, {-2, -1}});
    w.add_leaf({});
    w.add_leaf(faces);
}

}  // namespace

TEST(HLBspLoad, VersionsSeventeenToTwentyEightLoad) {
    // The range runs one version past each end, so 16 and 29 show that both limits are enforced.
    for (int version = 16; version <= 29; version++) {
        SCOPED_TRACE(version);
        HLBsp map;
        Graphics gfx;
        // Empties the captured log, so that the search below finds this version's message and not
        // one from an earlier pass.
        console_clear_view();
        const bool ok = load_vbsp(map, gfx, vbsp_room(version).bytes());
        if (version < 17 || version > 28) {
            EXPECT_FALSE(ok);
            expect_unloaded(map);
            char message[64];
            // %X prints the version in hexadecimal: 16 is expected as "10" and 29 as "1D".
            snprintf(message, sizeof(message), "Unexpected BSP Version %X", version);
            EXPECT_NE(log_text().find(message), std::string::npos) << log_text();
            continue;
        }
        // Stops the test here when the load fails, as the counts below only mean something for a
        // loaded map. The 18 triangles counted below give 18 * 3 = 54 indices.
        ASSERT_TRUE(ok) << log_text();
        EXPECT_TRUE(map.loaded);
        EXPECT_EQ(map.num_faces, 6u);
        // 2 + 4 + 2 triangles in leaf 1, 2 + 2 + 2 + 4 in leaf 2 (the floor is in both).
        EXPECT_EQ(map.index_list.size(), 54u);
        // Five faces have four edges and the floor has six: 5 * 4 + 6 = 26. The floor's second
        // listing adds indices but no vertices.
        EXPECT_EQ(map.render_vertices.size(), 26u);  // one per face edge
        EXPECT_NE(map.vertex_buffer, 0);
        EXPECT_NE(map.index_buffer, 0);
    }
}

TEST(HLBspLoad, AnIbspFileIsRefused) {
    VbspWriter w = vbsp_room();
    // Exactly four bytes are replaced, without a terminator. The rest of the room stays as it was,
    // so the magic alone has to cause the refusal.
    memcpy(w.magic, "IBSP", 4);
    HLBsp map;
    Graphics gfx;
    console_clear_view();
    EXPECT_FALSE(load_vbsp(map, gfx, w.bytes()));
    expect_unloaded(map);
    EXPECT_NE(log_text().find("Not a valid source engine bsp"), std::string::npos) << log_text();
}

// The first leaf's faces come first (the origin lies on both planes, so children[0] leads), each
// face a fan around its first vertex; the floor is listed by both leaves and appended for each.
TEST(HLBspLoad, TheTriangleListFansEachFaceOfEachLeafInTreeOrder) {
    HLBsp map;
    Graphics gfx;
    ASSERT_TRUE(load_vbsp(map, gfx, vbsp_room().bytes()));
    // Works out the expected indices from the face's own vertex range. A face of n vertices gives
    // n - 2 triangles: for four, k is 1 and 2, which gives (0, 1, 2) and (0, 2, 3), each moved up
    // by first_vertex.
    auto fan = [&](int face) {
        std::vector<unsigned> out;
        const hl_face_t& f = map.face_info[face];
        for (unsigned k = 1; k + 1 < f.num_vertices; k++)
            for (unsigned i : {0u, k, k + 1}) out.push_back(f.first_vertex + i);
        return out;
    };
    std::vector<unsigned> want;
    // Leaf 1 gives faces 0, 2 and 4, then leaf 2 gives 1, 3, 5 and 2. Face 2 is the floor, hence
    // its two places.
    for (int face : {0, 2, 4, 1, 3, 5, 2}) {
        std::vector<unsigned> f = fan(face);
        want.insert(want.end(), f.begin(), f.end());
    }
    EXPECT_EQ(map.index_list, want);
    // The expected list is built from the loaded face records, so wrong vertex counts there would
    // bend both sides of the comparison alike. These fixed sizes pin the counts down.
    EXPECT_EQ(fan(2).size(), 12u) << "six edges give four triangles";
    EXPECT_EQ(fan(0).size(), 6u);
}

TEST(HLBspLoad, ASixEdgedFaceGivesFourTriangles) {
    VbspWriter w;
    const float s[4] = {1, 0, 0, 0}, t[4] = {0, 1, 0, 0};
    // The outline spans 64 units on both axes at 16 units a luxel, so it touches luxels 0 to 4
    // each way, which is the 5 by 5 given here.
    w.add_face({{{0, 0, 0}}, {{32, 0, 0}}, {{64, 16, 0}}, {{64, 48, 0}}, {{32, 64, 0}}, {{0, 64, 0}}}, "a", s, t, 5, 5,
               {1, 2, 3, 0});
    one_split(w, {0});
    HLBsp map;
    Graphics gfx;
    ASSERT_TRUE(load_vbsp(map, gfx, w.bytes()));
    // Written out by hand instead of through a helper. The only face starts at render vertex 0, so
    // the indices are also its corner numbers.
    EXPECT_EQ(map.index_list, (std::vector<unsigned>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}));
}

// Positions turn to y up; each face keeps its own lightmap coordinates at the corners it shares,
// measured in the file's own axes; lightmaps are sized from the luxel range.
TEST(HLBspLoad, FacesKeepTheirOwnLightmapCoordinatesInTheFilesAxes) {
    HLBsp map;
    Graphics gfx;
    ASSERT_TRUE(load_vbsp(map, gfx, vbsp_room().bytes()));
    // The file's z of -64 becomes y, and its y of 64 becomes z with the sign changed.
    EXPECT_EQ(map.vertices[0], vec3(-64, -64, -64)) << "file (-64, 64, -64)";
    // Normals turn in the same way as points: the file's up direction (0, 0, 1) becomes (0, 1, 0).
    // Turning about the origin leaves the plane's distance unchanged.
    EXPECT_EQ(map.planes[1].normal, vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(map.planes[1].distance, 0);

    // Width and height by face. A back-wall half is 64 units wide and 128 high, so at 16 units a
    // luxel it has 64 / 16 + 1 = 5 by 128 / 16 + 1 = 9 luxels.
    const int sizes[6][2] = {{5, 9}, {5, 9}, {9, 9}, {9, 9}, {9, 9}, {9, 9}};
    for (int f = 0; f < 6; f++) {
        EXPECT_EQ(map.face_info[f].lightmap_width, sizes[f][0]) << f;
        EXPECT_EQ(map.face_info[f].lightmap_height, sizes[f][1]) << f;
        EXPECT_NE(map.face_lightmaps[f], 0) << f;
    }
    // The corner (0, 64, -64) of both back-wall halves and the floor: x = 0 is the right end of
    // the left half's five luxels ((0 + 32) / 16 + 2.5) / 5 and the left end of the right half's.
    const vertex_t* left = face_vertex(map, 0, 0, 64, -64);
    // The right half is centred on x = 32, so the same corner works out as ((0 - 32) / 16 + 2.5) /
    // 5 = 0.1. One coordinate kept per shared corner could not hold both this and the left half's
    // 0.9.
    const vertex_t* right = face_vertex(map, 1, 0, 64, -64);
    const vertex_t* floor = face_vertex(map, 2, 0, 64, -64);
    // face_vertex gives null when the face has no corner at the point. The lines below dereference
    // all three, so this has to end the test and not merely report.
    ASSERT_TRUE(left && right && floor);
    EXPECT_FLOAT_EQ(left->lightcoord.x, 0.9f);
    EXPECT_FLOAT_EQ(right->lightcoord.x, 0.1f);
    EXPECT_FLOAT_EQ(left->lightcoord.y, 0.5f / 9.0f) << "t = z = -64, the middle of the bottom luxel of nine";
    EXPECT_FLOAT_EQ(floor->lightcoord.y, 8.5f / 9.0f) << "t = y = 64, the middle of the top luxel";
    EXPECT_EQ(left->texcoord.x, left->lightcoord.x);
    // Each face's normal across it, of about unit length (normalising is approximate), also for
    // the floor, whose first three corners lie on a line.
    EXPECT_NEAR(std::fabs(left->normal.z), 1.0f, 0.01f);
    // The absolute value leaves open which side the normal points to. A cross product of edges
    // between the first three corners would be zero here, so this fails unless the normal comes
    // from corners that are not in line.
    EXPECT_NEAR(std::fabs(floor->normal.y), 1.0f, 0.01f);
    EXPECT_NEAR(floor->normal.x, 0.0f, 1e-6f);
}

// The lightmap's width is the luxel columns its s range touches, wherever the face lies.
TEST(HLBspLoad, LightmapsAreSizedFromTheirLuxelRangeWhereverTheFaceLies) {
    // The ends are divided by 16, then rounded outwards. 9000 to 9064 is 562.5 to 566.5, touching
    // 562 to 567, which is 6 columns, while 0 to 64 falls on whole luxels 0 to 4 and gives 5. 8 to
    // 24 is 0.5 to 1.5, so 0 to 2, giving 3. The negative rows need rounding down, not towards
    // zero.
    struct {
        float x0, x1;
        int width;
    } cases[] = {{0, 64, 5}, {-64, 0, 5}, {9000, 9064, 6}, {-9064, -9000, 6}, {8, 24, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x0);
        VbspWriter w;
        const float s[4] = {1, 0, 0, 0}, t[4] = {0, 1, 0, 0};
        w.add_face({{{c.x0, 0, 0}}, {{c.x1, 0, 0}}, {{c.x1, 16, 0}}, {{c.x0, 16, 0}}}, "a", s, t, c.width, 2,
                   {9, 9, 9, 0});
        one_split(w, {0});
        HLBsp map;
        Graphics gfx;
        console_clear_view();
        ASSERT_TRUE(load_vbsp(map, gfx, w.bytes())) << log_text();
        EXPECT_EQ(map.face_info[0].lightmap_width, c.width);
        // The height is the same in each case: y from 0 to 16 touches luxels 0 and 1.
        EXPECT_EQ(map.face_info[0].lightmap_height, 2);
    }
}

// The table is one entry a face, however many the map has (past the 8192 of the first design).
TEST(HLBspLoad, TheFaceLightmapTableHoldsEveryFace) {
    VbspWriter w;
    const float s[4] = {1, 0, 0, 0}, t[4] = {0, 1, 0, 0};
    // Even with three vertices for each face, 27,000 in all, the numbers still fit the 16-bit
    // fields in which edges name vertices and leaves name faces.
    const int n = 9000;
    std::vector<int> all;
    for (int k = 0; k < n; k++) {
        // Lays the triangles out in rows of 100, so the last one, 8999, is in column 99 of row 89.
        // Each has legs of 16 units starting on a whole luxel, hence the 2 by 2 lightmap.
        const float x = 16.0f * float(k % 100), y = 16.0f * float(k / 100);
        w.add_face({{{x, y, 0}}, {{x + 16, y, 0}}, {{x, y + 16, 0}}}, k % 2 ? "a" : "b", s, t, 2, 2,
                   {uint8_t(k), 0, 0, 0});
        all.push_back(k);
    }
    one_split(w, all);
    HLBsp map;
    Graphics gfx;
    ASSERT_TRUE(load_vbsp(map, gfx, w.bytes())) << log_text();
    ASSERT_EQ(map.face_lightmaps.size(), size_t(n));
    ASSERT_EQ(map.face_textures.size(), size_t(n));
    // An ASSERT, so that a broken table gives one failure with its face number and not thousands.
    for (int k = 0; k < n; k++) ASSERT_NE(map.face_lightmaps[k], 0) << k;
    EXPECT_EQ(map.face_info[n - 1].lightmap_width, 2);
    EXPECT_EQ(map.index_list.size(), size_t(3 * n));
}

TEST(HLBspLoad, OldLeafRecordsAreReadAtTheirOwnSize) {
    VbspWriter w = vbsp_room();
    // Selects the 56-byte leaf record in place of the 32-byte one. Leaf 1 then starts at byte 56
    // of the lump, and stepping by 32 would read it from the middle of leaf 0.
    w.leaf_version = 0;
    HLBsp old_leafs, new_leafs;
    Graphics gfx;
    ASSERT_TRUE(load_vbsp(old_leafs, gfx, w.bytes()));
    ASSERT_TRUE(load_vbsp(new_leafs, gfx, vbsp_room().bytes()));
    EXPECT_EQ(old_leafs.leaf_size, 56u);
    // The list is built from the faces each leaf names, so equal lists mean that the leaves were
    // read alike at both record sizes.
    EXPECT_EQ(old_leafs.index_list, new_leafs.index_list);
}

// A material is loaded once, whatever number of faces name it, and counted once; every face
// naming it draws it.
TEST(HLBspLoad, ASharedMaterialIsLoadedAndCountedOnce) {
    ScratchMedia scratch;
    // Only the brick image is put on disk. The metal one is missing on purpose: it has to count as
    // tried but not loaded, without the map being refused.
    ASSERT_TRUE(scratch.write("media/materials/room/brick.tga", tga_solid(2, 2, 10, 20, 30, 255, false)));
    HLBsp map;
    Graphics gfx;
    console_clear_view();
    ASSERT_TRUE(load_vbsp(map, gfx, vbsp_room().bytes()));
    const std::string log = log_text();
    EXPECT_EQ(map.materials_tried, 2);
    EXPECT_EQ(map.materials_loaded, 1);
    EXPECT_NE(log.find("loaded 1 of 2 textures"), std::string::npos) << log;
    EXPECT_NE(log.find("failed to load media/materials/room/metal.tga"), std::string::npos) << log;
    const size_t first = log.find("loaded media/materials/room/brick.tga");
    EXPECT_NE(first, std::string::npos) << log;
    // Searches again from just behind the first match, so a second message for the same image is
    // what would fail here.
    EXPECT_EQ(log.find("loaded media/materials/room/brick.tga", first + 1), std::string::npos) << log;
    for (int f : {0, 2, 4}) EXPECT_NE(map.face_textures[f], 0) << f;
    EXPECT_EQ(map.face_textures[2], map.face_textures[0]);
    EXPECT_EQ(map.face_textures[4], map.face_textures[0]);
    for (int f : {1, 3, 5}) EXPECT_EQ(map.face_textures[f], 0) << f;
}

// The side file is path + ".ent", written only for a map the local user loads under a name that
// passes the map-name rule; the map name is what follows "maps/".
TEST(HLBspLoad, TheEntitySideFileFollowsTheMapNameRule) {
    // With its extension the name has 64 characters, which is too long for a side file but not for
    // loading. The string is declared ahead of the table because the last row's map_name points
    // into it, past the five characters of "maps/".
    const std::string long_name = "maps/" + std::string(60, 'a') + ".bsp";
    // Each row has to load; the name and the local flag decide only whether the side file appears.
    // A path without "maps/" still gets its side file, though its map name is empty.
    struct {
        std::string path;
        bool local;
        const char* ent;  // written, or null
        const char* map_name;
    } cases[] = {
        {"maps/room.bsp", true, "maps/room.bsp.ent", "room.bsp"},
        {"media/maps/room.bsp", true, "media/maps/room.bsp.ent", "room.bsp"},
        {"room.bsp", true, "room.bsp.ent", ""},
        {"maps/room.bsp", false, nullptr, "room.bsp"},
        {"maps/room.vmf", true, nullptr, "room.vmf"},
        {long_name, true, nullptr, long_name.c_str() + 5},
    };
    VbspWriter w = vbsp_room();
    w.entities = "{\n\"classname\" \"worldspawn\"\n\"message\" \"Room\"\n}\n";
    const std::string image = w.bytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.local ? " local" : " from a peer"));
        // Made anew for each row. The first and fourth rows share a path, and a side file left by
        // the first would make the fourth fail.
        ScratchMedia scratch;
        ASSERT_TRUE(scratch.write(c.path, image));
        HLBsp map;
        Graphics gfx;
        ASSERT_TRUE(map.load(gfx, c.path.c_str(), c.local));
        EXPECT_STREQ(map.map_name, c.map_name);
        if (c.ent)
            EXPECT_EQ(file_text(c.ent), w.entities);
        else
            EXPECT_FALSE(file_exists(c.path + ".ent"));
    }
}

TEST(HLBspLoad, PathsAreCheckedAndTheMapNameIsBounded) {
    ScratchMedia scratch;
    HLBsp map;
    Graphics gfx;
    console_clear_view();
    EXPECT_FALSE(map.load(gfx, "maps/missing.bsp", true));
    EXPECT_NE(log_text().find("Failed to open maps/missing.bsp"), std::string::npos) << log_text();
    EXPECT_FALSE(map.load(gfx, "../maps/room.bsp", true));
    EXPECT_FALSE(map.load(gfx, "/tmp/room.bsp", true));
    // The same object has now been through three failed loads, and the next load uses it again, so
    // a failure must leave nothing that blocks a later one.
    expect_unloaded(map);

    const std::string path = "x/maps/" + std::string(300, 'b');
    ASSERT_TRUE(load_vbsp(map, gfx, vbsp_room().bytes(), path.c_str(), true));
    // The name begins after "maps/", so "x/" is dropped, and the 300 letters are cut to one less
    // than the buffer's size to leave room for the terminator.
    EXPECT_EQ(std::string(map.map_name), std::string(HLBsp::map_name_size - 1, 'b'));
    // A second load is refused while one is loaded; after unload the map loads again.
    EXPECT_FALSE(load_vbsp(map, gfx, vbsp_room().bytes()));
    // The refused second load must leave the first map in place.
    EXPECT_TRUE(map.loaded);
    map.unload(gfx);
    expect_unloaded(map);
    EXPECT_STREQ(map.map_name, "");
    EXPECT_TRUE(load_vbsp(map, gfx, vbsp_room().bytes()));
}

namespace {

// The lumps that the damage cases and the truncation test go through. Each of the 14 gets five
// kinds of damage to its directory entry, 70 cases in all.
const int lumps_read[] = {VBSP_ENTITIES, VBSP_PLANES, VBSP_TEXDATA, VBSP_VERTICES, VBSP_NODES,
                          VBSP_TEXINFO, VBSP_FACES, VBSP_LIGHTING, VBSP_LEAFS, VBSP_EDGES,
                          VBSP_SURFEDGES, VBSP_LEAF_FACES, VBSP_TEXDATA_STRINGS, VBSP_TEXDATA_TABLE};

// Writes a 32-bit or 16-bit value into record `index` of a lump at byte `field`.
void put32(std::string& image, int lump, size_t record, size_t index, size_t field, int32_t v) {
    // For record 5 of 56 bytes and field 20, the write lands 56 * 5 + 20 = 300 bytes into the
    // lump. The offset comes from the image's own directory, so this has to run before that entry
    // is damaged.
    VbspWriter::put_int(image, size_t(VbspWriter::lump_offset(image, lump)) + record * index + field, v);
}
void put16(std::string& image, int lump, size_t record, size_t index, size_t field, uint16_t v) {
    const size_t at = size_t(VbspWriter::lump_offset(image, lump)) + record * index + field;
    // Low byte first, as the file stores it: 999 is 0x3E7 and is written as E7, 03. The index is
    // not checked, so it must name a record the lump really has.
    image[at] = char(v & 255);
    image[at + 1] = char(v >> 8);
}
void put_float(std::string& image, int lump, size_t record, size_t index, size_t field, float f) {
    int32_t v;
    // Copies the bits unchanged, which lets NaN and infinity reach the file. Converting the
    // float's value to an integer would be undefined for those.
    memcpy(&v, &f, 4);
    put32(image, lump, record, index, field, v);
}

// One way to break an intact image. `damage` changes the image in place, and `message` is a part
// of the reason that the log must then contain.
struct damage_t {
    std::string what;
    std::function<void(std::string&)> damage;
    const char* message;
};

std::vector<damage_t> damaged_files() {
    std::vector<damage_t> out;
    for (int lump : lumps_read) {
        const std::string n = std::to_string(lump);
        // The lambdas run after this loop has ended, so each captures its lump number by value.
        out.push_back({"lump " + n + " starts past the end",
                       [lump](std::string& im) {
                           VbspWriter::set_lump(im, lump, int32_t(im.size()), VbspWriter::lump_length(im, lump));
                       },
                       "reaches past the end of the file"});
        out.push_back({"lump " + n + " runs past the end",
                       [lump](std::string& im) {
                           VbspWriter::set_lump(im, lump, VbspWriter::lump_offset(im, lump), int32_t(im.size()));
                       },
                       "reaches past the end of the file"});
        // Offset and length add up to 0, which a check of the end alone would accept, so the
        // offset's sign has to be checked too.
        out.push_back({"lump " + n + " at a negative offset",
                       [lump](std::string& im) { VbspWriter::set_lump(im, lump, -4, 4); },
                       "reaches past the end of the file"});
        // With a length of -1 the end lies before the start and within the file, so only a check
        // of the length itself can catch it.
        out.push_back({"lump " + n + " of a negative length",
                       [lump](std::string& im) {
                           VbspWriter::set_lump(im, lump, VbspWriter::lump_offset(im, lump), -1);
                       },
                       "reaches past the end of the file"});
        out.push_back({"lump " + n + " inside the header",
                       [lump](std::string& im) { VbspWriter::set_lump(im, lump, 16, 4); }, "overlaps the header"});
    }
    // Adding any positive size to this value overflows a 32-bit int, so these cases fail if a
    // range check lets the sum wrap round.
    const int32_t big = INT_MAX;
    out.insert(out.end(), {
        {"the lumps overlap",
         [](std::string& im) {
             // The length is one whole 32-byte node record, which leaves the shared bytes as the
             // fault to report.
             VbspWriter::set_lump(im, VBSP_NODES, VbspWriter::lump_offset(im, VBSP_PLANES), 32);
         },
         "overlap"},
        {"the vertices are not aligned",
         [](std::string& im) {
             // Twelve bytes hold one whole vertex of three floats, so the length is fine and the
             // start, two bytes off, is what is wrong.
             VbspWriter::set_lump(im, VBSP_VERTICES, VbspWriter::lump_offset(im, VBSP_VERTICES) + 2, 12);
         },
         "is not aligned"},
        {"a lightmap offset beyond the lump",
         [](std::string& im) {
             // Leaves four bytes of lighting, enough for one luxel, while face 5 needs 9 by 9 of
             // them. The offset itself lies within the lump, so the face's size has to be part of
             // the check.
             put32(im, VBSP_FACES, 56, 5, 20, VbspWriter::lump_length(im, VBSP_LIGHTING) - 4);
         },
         "reaches past the lighting lump"},
        {"a far lightmap offset",
         [big](std::string& im) { put32(im, VBSP_FACES, 56, 0, 20, big); }, "reaches past the lighting lump"},
        {"a negative lightmap offset",
         [](std::string& im) { put32(im, VBSP_FACES, 56, 0, 20, -8); }, "no usable size or place"},
        {"a lightmap vector that is not a number",
         [](std::string& im) { put_float(im, VBSP_TEXINFO, 72, 0, 32, std::nanf("")); }, "no usable size"},
        {"an infinite lightmap vector",
         [](std::string& im) { put_float(im, VBSP_TEXINFO, 72, 0, 36, INFINITY); }, "no usable size"},
        {"a lightmap too large",
         [](std::string& im) { put_float(im, VBSP_TEXINFO, 72, 2, 32, 1000.0f); }, "no usable size"},
        {"a node names a missing plane", [](std::string& im) { put32(im, VBSP_NODES, 32, 0, 0, 99); },
         "node 0 names plane 99"},
        {"a node names node 0", [](std::string& im) { put32(im, VBSP_NODES, 32, 1, 4, 0); },
         "node 1 names node 0 as its child"},
        {"a node names a missing node", [](std::string& im) { put32(im, VBSP_NODES, 32, 0, 8, 7); },
         "node 0 names node 7"},
        {"two nodes name the same child", [](std::string& im) { put32(im, VBSP_NODES, 32, 1, 8, 1); },
         "node 1 names node 1"},
        {"a node names a missing leaf", [](std::string& im) { put32(im, VBSP_NODES, 32, 1, 4, -100); },
         "node 1 names leaf 99"},
        {"a node names the most negative leaf",
         [](std::string& im) { put32(im, VBSP_NODES, 32, 1, 4, INT_MIN); }, "node 1 names leaf"},
        {"a leaf's faces run past the lump", [](std::string& im) { put16(im, VBSP_LEAFS, 32, 2, 20, 65535); },
         "leaf 2 names leaf faces beyond the lump"},
        {"a leaf face names a missing face", [](std::string& im) { put16(im, VBSP_LEAF_FACES, 2, 0, 0, 99); },
         "leaf face 0 names face 99"},
        {"an edge names a missing vertex", [](std::string& im) { put16(im, VBSP_EDGES, 4, 1, 2, 999); },
         "edge 1 names vertex 999"},
        {"a surface edge names a missing edge", [](std::string& im) { put32(im, VBSP_SURFEDGES, 4, 0, 0, INT_MIN); },
         "surface edge 0 names edge"},
        {"a face's edges start past the lump", [big](std::string& im) { put32(im, VBSP_FACES, 56, 0, 4, big); },
         "face 0 names surface edges beyond the lump"},
        {"a face's edges run past the lump", [](std::string& im) { put16(im, VBSP_FACES, 56, 5, 8, 30000); },
         "face 5 names surface edges beyond the lump"},
        {"a negative edge count", [](std::string& im) { put16(im, VBSP_FACES, 56, 1, 8, 0xFFFF); },
         "face 1 names surface edges beyond the lump"},
        {"a face names missing texture info", [](std::string& im) { put16(im, VBSP_FACES, 56, 0, 10, 99); },
         "face 0 names texture info 99"},
        {"texture info names missing texture data", [](std::string& im) { put32(im, VBSP_TEXINFO, 72, 1, 68, 9); },
         "texture info 1 names texture data 9"},
        {"texture data names a missing string", [](std::string& im) { put32(im, VBSP_TEXDATA, 32, 0, 12, -1); },
         "texture data 0 names string -1"},
        {"a string offset past its lump", [](std::string& im) { put32(im, VBSP_TEXDATA_TABLE, 4, 1, 0, 1000); },
         "texture name 1 does not lie within its lump"},
        {"an unterminated texture name",
         [](std::string& im) {
             // The last byte of the lump ends the last name, which is name 1. Overwriting it lets
             // that name run up to the end of the lump without a terminator.
             im[size_t(VbspWriter::lump_offset(im, VBSP_TEXDATA_STRINGS) +
                       VbspWriter::lump_length(im, VBSP_TEXDATA_STRINGS) - 1)] = 'x';
         },
         "texture name 1 does not lie within its lump"},
    });
    return out;
}

}  // namespace

TEST(HLBspLoad, DamagedFilesAreRefusedWithTheirReason) {
    const std::string room = vbsp_room().bytes();
    for (const damage_t& d : damaged_files()) {
        SCOPED_TRACE(d.what);
        // Each case starts from a fresh copy, so the damage does not add up and the message
        // belongs to this case alone.
        std::string image = room;
        d.damage(image);
        HLBsp map;
        Graphics gfx;
        console_clear_view();
        EXPECT_FALSE(load_vbsp(map, gfx, image));
        expect_unloaded(map);
        const std::string log = log_text();
        EXPECT_NE(log.find("Refusing source engine bsp maps/room.bsp"), std::string::npos) << log;
        EXPECT_NE(log.find(d.message), std::string::npos) << log;
    }
}

// Every prefix of the file is refused: a cut inside the header, or a lump the directory places
// beyond the cut (each lump boundary said so by name).
TEST(HLBspLoad, EveryTruncatedPrefixIsRefused) {
    const std::string room = vbsp_room().bytes();
    std::vector<size_t> boundaries;
    // A file cut at a lump's offset has none of that lump's bytes, so at these lengths the reason
    // is known to be the directory check.
    for (int lump : lumps_read) boundaries.push_back(size_t(VbspWriter::lump_offset(room, lump)));
    // Stops one byte short of the full size, as the complete image is a valid map.
    for (size_t n = 0; n < room.size(); n++) {
        HLBsp map;
        Graphics gfx;
        console_clear_view();
        ASSERT_FALSE(load_vbsp(map, gfx, room.substr(0, n))) << n;
        expect_unloaded(map);
        const std::string log = log_text();
        // Lengths 0 to 1031 cannot hold the header. From 1032 on the directory is complete and its
        // entries can be judged. Cuts between lump offsets are only required to be refused,
        // whatever the reason given.
        if (n < sizeof(vbsp_header_t)) {
            EXPECT_NE(log.find("is shorter than the 1032-byte header"), std::string::npos) << n << log;
        } else if (std::find(boundaries.begin(), boundaries.end(), n) != boundaries.end()) {
            EXPECT_NE(log.find("reaches past the end of the file"), std::string::npos) << n << log;
        }
    }
}
