// Loading Quake III maps from memory: the axis change, the counts, refusal of damaged files and
// what unload leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "files/archives.h"
#include "map/bsp_q3.h"
#include "engine/common.h"
#include "fixtures/ibsp_writer.h"
#include "support/unit_log_capture.h"

namespace {

// Moves lump i to the end of the image with new contents (at `misalign` bytes past a 4-byte boundary).
void relocate(std::string& image, int lump, const std::string& data, int misalign = 0) {
    while (image.size() % 4) image.push_back('\0');
    // The loop above has made the size a multiple of 4, so misalign alone decides how far off a
    // boundary the lump starts. Earlier bytes are never moved, which keeps the offsets of the
    // other lumps valid; the old contents simply stay in the image unreferenced.
    image.append(size_t(misalign), '\0');
    // Must come before the append below, because the size of the image at this point is the offset
    // at which the new contents begin.
    IbspWriter::set_lump(image, lump, int32_t(image.size()), int32_t(data.size()));
    image += data;
}

// Packs the values as little-endian 32-bit integers, so {2, 1} gives 02 00 00 00 01 00 00 00. The
// cast to unsigned keeps the shift well defined for negative values.
std::string ints(std::initializer_list<int32_t> values) {
    std::string s;
    for (int32_t v : values)
        for (int k = 0; k < 4; k++) s.push_back(char(uint32_t(v) >> (8 * k)));
    return s;
}

// Holds what a refused load and an unload have in common. map_name is left out because the two
// differ there: a refusal leaves it empty, while unload keeps the last path.
void expect_unloaded(Bsp& bsp) {
    EXPECT_FALSE(bsp.loaded);
    EXPECT_EQ(bsp.get_entities(), nullptr);
    EXPECT_EQ(bsp.file_image, nullptr);
    EXPECT_EQ(bsp.header, nullptr);
    EXPECT_EQ(bsp.num_nodes, 0u);
    EXPECT_EQ(bsp.texture_info, nullptr);
}

// A map with one of everything, to see the axis change on each kind of record.
IbspWriter full_map() {
    // The damage table depends on the exact counts built here, since many of its entries use the
    // first index past the end. Adding a record here means updating those entries and the counts
    // in the conversion test.
    IbspWriter w = box_map();
    w.add_plane(0, 0, 1, 64);
    w.leafs[0].mins[0] = 0, w.leafs[0].mins[1] = 0, w.leafs[0].mins[2] = 0;
    w.leafs[0].maxs[0] = 10, w.leafs[0].maxs[1] = 20, w.leafs[0].maxs[2] = 30;
    w.nodes[0].mins[0] = -1, w.nodes[0].mins[1] = -2, w.nodes[0].mins[2] = -3;
    w.nodes[0].maxs[0] = 4, w.nodes[0].maxs[1] = 5, w.nodes[0].maxs[2] = 6;
    w.models[0] = {{-1, -2, -3}, {4, 5, 6}, 0, 1, 0, 2};
    w.vertices.push_back({{1, 2, 3}, {0.5f, 0.25f}, {0.125f, 0.75f}, {0, 0, 1}, {1, 2, 3, 4}});
    w.vertices.push_back({{0, 0, 0}, {0, 0}, {0, 0}, {0, 0, 1}, {0, 0, 0, 0}});
    w.vertices.push_back({{0, 1, 0}, {0, 0}, {0, 0}, {0, 0, 1}, {0, 0, 0, 0}});
    w.mesh_indices = {0, 1, 2};
    IbspWriter::Face f;
    f.type = 3;
    f.num_vertices = 3;
    f.num_mesh_indices = 3;
    w.faces.push_back(f);
    w.leaf_faces = {0};
    // The face is reached through leaf 1 only, by way of leaf_faces entry 0. As that list has one
    // entry, raising num_leaf_faces to 2 is enough to make the leaf invalid.
    w.leafs[1].leaf_face = 0;
    w.leafs[1].num_leaf_faces = 1;
    w.effects.push_back({"textures/fog", 0, 0});
    w.lightmaps = 2;
    return w;
}

TEST(BspLoad, ConvertsEveryRecordToYUp) {
    Bsp bsp;
    IbspWriter w = full_map();
    w.entities = "{\n\"classname\" \"worldspawn\"\n\"message\" \"Fixture\"\n}\n";
    ASSERT_TRUE(load_map(bsp, w.bytes(), "maps/full.bsp"));
    ASSERT_TRUE(bsp.loaded);
    EXPECT_STREQ(bsp.map_name, "maps/full.bsp");
    EXPECT_STREQ(bsp.get_entities(), w.entities.c_str());
    // The stored length includes the terminating zero, hence one more than the text.
    EXPECT_EQ(bsp.entity_length, w.entities.size() + 1);
    EXPECT_FALSE(bsp.wad_map);

    // A point (x, y, z) becomes (x, z, -y), so (1, 2, 3) turns into (1, 3, -2). The components all
    // differ so that a swapped axis or a lost sign shows up. The texture v coordinate changes sign
    // as well, while the lightmap coordinates are kept as stored.
    const bspvertex_t& v = bsp.vertices[0];
    EXPECT_EQ(v.position, vec3(1, 3, -2));
    EXPECT_FLOAT_EQ(v.texcoord.x, 0.5f);
    EXPECT_FLOAT_EQ(v.texcoord.y, -0.25f);
    EXPECT_FLOAT_EQ(v.lightcoord.x, 0.125f);
    EXPECT_FLOAT_EQ(v.lightcoord.y, 0.75f);
    EXPECT_EQ(v.normal, vec3(0, 1, 0));
    EXPECT_EQ(v.color[3], 4);

    // full_map adds its plane last, after those of box_map. The axis change is a rotation, so the
    // normal turns from (0, 0, 1) to (0, 1, 0) and the distance stays 64.
    const plane_t& p = bsp.planes[bsp.num_planes - 1];
    EXPECT_EQ(p.normal, vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(p.d, 64);

    // Integer boxes follow the same rule as vertices: maxs (10, 20, 30) becomes (10, 30, -20),
    // which puts maxs[2] below mins[2].
    const leaf_t& l = bsp.leafs[0];
    EXPECT_EQ(l.mins[0], 0);
    EXPECT_EQ(l.mins[1], 0);
    EXPECT_EQ(l.mins[2], 0);
    EXPECT_EQ(l.maxs[0], 10);
    EXPECT_EQ(l.maxs[1], 30);
    EXPECT_EQ(l.maxs[2], -20);
    // Corners are not re-sorted.
    EXPECT_EQ(bsp.nodes[0].mins[1], -3);
    // Stored mins y of -2 becomes 2 and maxs y of 5 becomes -5. After loading, mins[2] can
    // therefore exceed maxs[2], and code that reads these boxes must not assume the usual order on
    // that axis.
    EXPECT_EQ(bsp.nodes[0].mins[2], 2);
    EXPECT_EQ(bsp.nodes[0].maxs[1], 6);
    EXPECT_EQ(bsp.nodes[0].maxs[2], -5);
    EXPECT_EQ(bsp.models[0].mins, vec3(-1, -3, 2));
    EXPECT_EQ(bsp.models[0].maxs, vec3(4, 6, -5));

    EXPECT_EQ(bsp.num_textures, 4u);
    EXPECT_EQ(bsp.num_planes, 14u);
    EXPECT_EQ(bsp.num_nodes, 1u);
    EXPECT_EQ(bsp.num_leafs, 2u);
    EXPECT_EQ(bsp.num_leaf_faces, 1u);
    EXPECT_EQ(bsp.num_leaf_brushes, 3u);
    EXPECT_EQ(bsp.num_models, 1u);
    EXPECT_EQ(bsp.num_brushes, 2u);
    EXPECT_EQ(bsp.num_brush_sides, 12u);
    EXPECT_EQ(bsp.num_vertices, 3u);
    EXPECT_EQ(bsp.num_mesh_indices, 3u);
    EXPECT_EQ(bsp.num_effects, 1u);
    EXPECT_EQ(bsp.num_faces, 1u);
    EXPECT_EQ(bsp.num_lightmaps, 2u);
    EXPECT_EQ(bsp.vis_count, 0u);
    EXPECT_STREQ(bsp.textures[1].name, "textures/water");
    EXPECT_EQ(bsp.textures[2].surface, 0x80u);

    // The drawing state starts empty.
    ASSERT_NE(bsp.texture_info, nullptr);
    // Both arrays have one entry per texture, and -1 stands for no shader and no normal map.
    for (unsigned i = 0; i < bsp.num_textures; i++) {
        EXPECT_EQ(bsp.texture_info[i].shader_index, -1);
        EXPECT_EQ(bsp.texture_info[i].stage_tex[0], 0);
        EXPECT_EQ(bsp.normal_map_ids[i], -1);
    }
    ASSERT_EQ(bsp.num_lightmap_ids, 2u);
    EXPECT_EQ(bsp.lightmap_ids[0], -1);
    EXPECT_EQ(bsp.lightmap_ids[1], -1);
    EXPECT_EQ(bsp.max_stage, 4);
}

TEST(BspLoad, WadKeyMarksConvertedMaps) {
    Bsp bsp;
    IbspWriter w = box_map();
    w.entities = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"doom.wad\"\n}\n";
    ASSERT_TRUE(load_map(bsp, w.bytes()));
    EXPECT_TRUE(bsp.wad_map);
}

TEST(BspLoad, CountsKeepWholeRecordsOnly) {
    Bsp bsp;
    std::string image = box_map().bytes();
    // The lump is 6 bytes long, and 6 / 4 gives one index. The remainder is dropped and is no
    // reason to refuse the map.
    relocate(image, 11, ints({0}) + "xy");  // one mesh index and two stray bytes
    // The contents describe two rows of one byte after the 8-byte header. vis_count is still 1,
    // because it counts 12-byte records in the lump and not clusters: 20 / 12 = 1.
    relocate(image, 16, ints({2, 1}) + "\x03\x03" + std::string(10, '\0'));  // 20 bytes: one 12-byte record
    ASSERT_TRUE(load_map(bsp, image));
    EXPECT_EQ(bsp.num_mesh_indices, 1u);
    EXPECT_EQ(bsp.vis_count, 1u);
}

TEST(BspLoad, ShortVisibilityLumpMeansNoVisibility) {
    Bsp bsp;
    IbspWriter w = box_map();
    // The header promises two rows that are not there, yet the map loads, because 8 bytes are less
    // than one 12-byte record and the lump counts as absent. The VisibilityRows case has 12 bytes,
    // so its rows are checked and refused.
    w.set_visibility(2, 1, {});  // the 8-byte header alone
    ASSERT_TRUE(load_map(bsp, w.bytes()));
    EXPECT_EQ(bsp.vis_count, 0u);
}

TEST(BspLoad, MissingEffectsAndLightmapsAreDropped) {
    // A shipped map names a fog effect it does not have: it still loads, drawn without fog.
    Bsp bsp;
    IbspWriter w = full_map();
    // The map has one effect and two lightmaps, so 3 and 2 are both out of range; 2 is the first
    // lightmap index past the end. Each is replaced by -1, unlike a bad texture or vertex index,
    // which refuses the whole map.
    w.faces[0].effect = 3;
    w.faces[0].lightmap = 2;
    console_clear_view();
    ASSERT_TRUE(load_map(bsp, w.bytes()));
    EXPECT_EQ(bsp.faces[0].effect, -1);
    EXPECT_EQ(bsp.faces[0].lightmap, -1);
    EXPECT_NE(log_text().find("missing fog effects"), std::string::npos);

    Bsp bsp2;
    // Index 0 is the only valid effect here and must survive. A negative lightmap is not an
    // out-of-range index: -3 has to come through unchanged and not be turned into -1.
    w.faces[0].effect = 0;
    w.faces[0].lightmap = -3;  // lit by vertex colours
    ASSERT_TRUE(load_map(bsp2, w.bytes()));
    EXPECT_EQ(bsp2.faces[0].effect, 0);
    EXPECT_EQ(bsp2.faces[0].lightmap, -3);
}

TEST(BspLoad, PatchesThatGiveNoPiecesAreNamed) {
    // A patch of w x h control points is cut into 3x3 pieces sharing their edges: both sizes odd
    // and at least 3, or the face has no piece to draw. Each such face is named once; the map loads.
    struct Row {
        // Pieces per direction are (size - 1) / 2, so 5x3 gives 2 by 1 pieces and 5x5 gives 2 by
        // 2. The rows cover an even width, an even height, sizes below 3, zero and a negative
        // size.
        int w, h;
        bool drawn;
    } rows[] = {{2, 3, false}, {4, 3, false}, {3, 4, false}, {1, 1, false}, {0, 0, false},
                {-3, 3, false}, {3, 3, true},  {5, 3, true},  {5, 5, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
        IbspWriter w = full_map();
        // Provides enough control points for the largest row, 5 x 5 = 25. Smaller patches leave
        // some unused, so no row is refused for having too few vertices, which is a separate
        // check.
        for (int k = 0; k < 25; k++) w.vertices.push_back({{float(k), 0, 0}, {0, 0}, {0, 0}, {0, 0, 1}, {0, 0, 0, 0}});
        IbspWriter::Face patch;
        patch.type = 2;
        // full_map already holds three vertices, so the control points start at index 3. Its own
        // face is number 0 and not a patch, which makes this one face 1 in the expected message.
        patch.vertex = 3;
        patch.num_vertices = 25;
        patch.patch_size[0] = r.w;
        patch.patch_size[1] = r.h;
        w.faces.push_back(patch);
        Bsp bsp;
        // Without this, messages from earlier rows could still be in the log when the drawn rows
        // look for the absence of "not drawn".
        console_clear_view();
        ASSERT_TRUE(load_map(bsp, w.bytes(), "maps/patch.bsp"));
        const std::string log = log_text();
        const std::string named = "Map maps/patch.bsp: patch face 1 of " + std::to_string(r.w) + "x" +
                                  std::to_string(r.h) + " control points is not drawn";
        if (r.drawn) {
            EXPECT_EQ(log.find("not drawn"), std::string::npos) << log;
        } else {
            size_t at = log.find(named);
            EXPECT_NE(at, std::string::npos) << log;
            // The search resumes just past the first match, so a repeated message for the same
            // face would be found.
            EXPECT_EQ(log.find("not drawn", at + named.size()), std::string::npos) << "one message a face: " << log;
        }
    }
}

TEST(BspLoad, ExternalLightmapsGetThirtyTwoSlots) {
    Bsp bsp;
    IbspWriter w = full_map();
    w.version = 0x2F;
    w.lightmaps = 0;
    // The number is past the 32 slots and is kept all the same. A face's lightmap is thus not
    // bounded by num_lightmap_ids, and code that indexes lightmap_ids with it has to check the
    // range first.
    w.faces[0].lightmap = 40;  // lm_0040.tga beside the map
    ASSERT_TRUE(load_map(bsp, w.bytes()));
    ASSERT_EQ(bsp.num_lightmap_ids, 32u);
    EXPECT_EQ(bsp.lightmap_ids[31], -1);
    EXPECT_EQ(bsp.faces[0].lightmap, 40);
}

// One way to spoil full_map. edit_map changes the records before they are written out; edit_image
// changes the finished bytes, for damage to the lump directory or to raw contents. Either may be
// null.
struct Damage {
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // letters, digits or underscores.
    const char* name;
    const char* reason;  // part of the message
    std::function<void(IbspWriter&)> edit_map;
    std::function<void(std::string&)> edit_image;
};

class BspRefusal : public testing::TestWithParam<Damage> {};

TEST_P(BspRefusal, PrintsWhyAndStaysUnloaded) {
    const Damage& d = GetParam();
    IbspWriter w = full_map();
    // A null entry gives an empty std::function, and calling one throws, hence the test before
    // each call.
    if (d.edit_map) d.edit_map(w);
    std::string image = w.bytes();
    if (d.edit_image) d.edit_image(image);
    Bsp bsp;
    console_clear_view();
    EXPECT_FALSE(load_map(bsp, image, "maps/broken.bsp"));
    expect_unloaded(bsp);
    // A refused map must not leave its path behind, although the path was passed in and appears in
    // the message.
    EXPECT_STREQ(bsp.map_name, "");
    std::string log = log_text();
    EXPECT_NE(log.find("Refusing map maps/broken.bsp"), std::string::npos) << log;
    EXPECT_NE(log.find(d.reason), std::string::npos) << log;
}

// Each entry starts from a fresh full_map and should break one rule only, or another check may
// report first. A negative child c of a node means leaf -1 - c, so front = -3 names leaf 2, one
// past the two that exist. A child that is a node must have a higher index than its parent, which
// rules out cycles.
const Damage damages[] = {
    {"ShorterThanHeader", "shorter than the 144-byte header", nullptr, [](std::string& s) { s.resize(140); }},
    {"Magic", "not an IBSP file", [](IbspWriter& w) { memcpy(w.magic, "VBSP", 4); }, nullptr},
    {"Version", "unknown version 0x2D", [](IbspWriter& w) { w.version = 0x2D; }, nullptr},
    {"LumpPastEnd", "lump 10", nullptr,
     [](std::string& s) { IbspWriter::set_lump(s, 10, IbspWriter::lump_offset(s, 10), int32_t(s.size())); }},
    {"NegativeOffset", "reaches past the end", nullptr, [](std::string& s) { IbspWriter::set_lump(s, 2, -16, 16); }},
    {"NegativeLength", "reaches past the end", nullptr,
     [](std::string& s) { IbspWriter::set_lump(s, 2, IbspWriter::lump_offset(s, 2), -16); }},
    {"InHeader", "overlaps the header", nullptr, [](std::string& s) { IbspWriter::set_lump(s, 6, 100, 12); }},
    {"Overlap", "overlap", nullptr,
     [](std::string& s) {
         // Starts lump 9 four bytes into lump 8. Moving by 4 keeps the alignment, so the overlap
         // is the only thing wrong with it.
         IbspWriter::set_lump(s, 9, IbspWriter::lump_offset(s, 8) + 4, IbspWriter::lump_length(s, 9));
     }},
    {"Unaligned", "lump 2 is not aligned", nullptr,
     [](std::string& s) {
         // The planes are copied unchanged, so only their position, 2 bytes past a boundary, can
         // be the reason for refusal.
         std::string planes = s.substr(size_t(IbspWriter::lump_offset(s, 2)), size_t(IbspWriter::lump_length(s, 2)));
         relocate(s, 2, planes, 2);
     }},
    {"UnterminatedEntities", "entity text is not terminated", nullptr,
     [](std::string& s) { relocate(s, 0, "{ \"classname\" \"worldspawn\" }"); }},
    {"NoNodes", "no nodes", [](IbspWriter& w) { w.nodes.clear(); }, nullptr},
    {"NoLeafs", "no leafs", [](IbspWriter& w) { w.leafs.clear(); }, nullptr},
    {"NodePlane", "node 0 names plane 99", [](IbspWriter& w) { w.nodes[0].plane = 99; }, nullptr},
    {"NodeLeaf", "node 0 names leaf 2", [](IbspWriter& w) { w.nodes[0].front = -3; }, nullptr},
    {"NodeSelf", "node 0 names node 0", [](IbspWriter& w) { w.nodes[0].back = 0; }, nullptr},
    {"NodeBackwards", "node 1 names node 0",
     [](IbspWriter& w) { w.nodes.push_back({0, 0, -1, {0, 0, 0}, {0, 0, 0}}); }, nullptr},
    {"NodePastEnd", "node 0 names node 5", [](IbspWriter& w) { w.nodes[0].front = 5; }, nullptr},
    {"LeafFaces", "leaf 1 names leaf faces", [](IbspWriter& w) { w.leafs[1].num_leaf_faces = 2; }, nullptr},
    {"LeafBrushes", "leaf 0 names leaf brushes", [](IbspWriter& w) { w.leafs[0].leaf_brush = -1; }, nullptr},
    {"LeafFaceIndex", "leaf face 0 names face 1", [](IbspWriter& w) { w.leaf_faces[0] = 1; }, nullptr},
    {"LeafBrushIndex", "leaf brush 2 names brush 7", [](IbspWriter& w) { w.leaf_brushes[2] = 7; }, nullptr},
    {"ModelBrushes", "model 0 names brushes", [](IbspWriter& w) { w.models[0].num_brushes = 3; }, nullptr},
    {"ModelFaces", "model 0 names faces", [](IbspWriter& w) { w.models[0].face = 1; }, nullptr},
    {"TooManyModels", "129 brush models, 128 at most",
     [](IbspWriter& w) { w.models.resize(129, w.models[0]); }, nullptr},
    {"BrushSides", "brush 1 names sides", [](IbspWriter& w) { w.brushes[1].num_sides = 7; }, nullptr},
    {"BrushTexture", "brush 0 names texture 4", [](IbspWriter& w) { w.brushes[0].texture = 4; }, nullptr},
    {"SidePlane", "brush side 3 names plane 14", [](IbspWriter& w) { w.sides[3].plane = 14; }, nullptr},
    {"TextureName", "texture 1 has an unterminated name",
     [](IbspWriter& w) { w.textures[1].name = std::string(64, 'x'); }, nullptr},
    {"EffectName", "effect 0 has an unterminated name",
     [](IbspWriter& w) { w.effects[0].name = std::string(64, 'x'); }, nullptr},
    {"FaceTexture", "face 0 names texture -1", [](IbspWriter& w) { w.faces[0].texture = -1; }, nullptr},
    {"FaceVertices", "face 0 names vertices", [](IbspWriter& w) { w.faces[0].vertex = 1; }, nullptr},
    {"FaceMeshIndices", "face 0 names mesh indices", [](IbspWriter& w) { w.faces[0].num_mesh_indices = 4; },
     nullptr},
    {"MeshIndex", "face 0 has mesh index 3 for 3 vertices", [](IbspWriter& w) { w.mesh_indices[1] = 3; }, nullptr},
    {"PatchSize", "patch face 0 of 3x3 control points has 3 vertices",
     [](IbspWriter& w) {
         // A 3x3 patch needs 9 control points, while the face keeps its 3 vertices.
         w.faces[0].type = 2;
         w.faces[0].patch_size[0] = w.faces[0].patch_size[1] = 3;
     },
     nullptr},
    {"ClusterWithoutRow", "leaf 1 is in cluster 1",
     [](IbspWriter& w) { w.set_visibility(1, 4, {1, 0, 0, 0}); }, nullptr},
    {"ClusterPastRowBytes", "leaf 1 is in cluster 8",
     [](IbspWriter& w) {
         // There are nine rows, so cluster 8 does have a row of its own. Each row is one byte,
         // though, with bits for clusters 0 to 7 only, and cluster 8 has no bit in it.
         w.leafs[1].cluster = 8;
         w.set_visibility(9, 1, std::vector<uint8_t>(9, 0xFF));
     },
     nullptr},
    {"VisibilityRows", "visibility rows (4 of 2 bytes) do not fit",
     [](IbspWriter& w) { w.set_visibility(4, 2, {1, 1, 1, 1}); }, nullptr},
    {"DeepTree", "deeper than 1024",
     [](IbspWriter& w) {
         // A chain of nodes, each with the next as its front child.
         int plane = w.nodes[0].plane;
         // The plane was saved first because clearing the list destroys the node it came from.
         // Every child index is one above its parent, so the chain passes the order check and
         // fails on depth alone; the last node ends in leaves 0 and 1.
         w.nodes.clear();
         for (int i = 0; i < 1100; i++) w.nodes.push_back({plane, i + 1 < 1100 ? i + 1 : -1, -2, {0, 0, 0}, {0, 0, 0}});
     },
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Damaged, BspRefusal, testing::ValuesIn(damages),
                         [](const testing::TestParamInfo<Damage>& info) { return info.param.name; });

TEST(BspLoad, AcceptsTheLargestTables) {
    Bsp bsp;
    IbspWriter w = box_map();
    // 128 is the highest count allowed; the TooManyModels case covers 129.
    w.models.resize(128, w.models[0]);
    ASSERT_TRUE(load_map(bsp, w.bytes()));
    EXPECT_EQ(bsp.num_models, 128u);
}

TEST(BspLoad, RefusesPathsThatDoNotFitOrAreUnsafe) {
    Bsp bsp;
    std::string long_path = "maps/" + std::string(55, 'a') + ".bsp";  // 64 characters
    console_clear_view();
    // The archives are empty, so the length has to be rejected before any attempt to open the
    // file, or the message would be a different one.
    EXPECT_FALSE(bsp.load(long_path.c_str(), Archives()));
    EXPECT_NE(log_text().find("Map path too long"), std::string::npos);
    console_clear_view();
    EXPECT_FALSE(load_map(bsp, box_map().bytes(), long_path.c_str()));
    EXPECT_NE(log_text().find("Map path too long"), std::string::npos);
    expect_unloaded(bsp);

    // A parent directory, an absolute path, a space and an empty string are each turned down by
    // the path check itself, before opening is tried.
    for (const char* path : {"../maps/x.bsp", "/etc/passwd", "maps/a b.bsp", ""}) {
        console_clear_view();
        EXPECT_FALSE(bsp.load(path, Archives())) << path;
        EXPECT_NE(log_text().find("Refusing map path"), std::string::npos) << path;
    }
    console_clear_view();
    std::string missing = "maps/" + std::string(54, 'b') + ".bsp";  // 63 characters: fits
    // Reaching the "Unable to open" message proves that 63 characters pass both the length and the
    // path checks.
    EXPECT_FALSE(bsp.load(missing.c_str(), Archives()));
    EXPECT_NE(log_text().find("Unable to open map " + missing), std::string::npos);
    expect_unloaded(bsp);
}

TEST(BspLoad, RefusesASecondMapWhileLoaded) {
    Bsp bsp;
    ASSERT_TRUE(load_map(bsp, box_map().bytes(), "maps/first.bsp"));
    console_clear_view();
    EXPECT_FALSE(load_map(bsp, full_map().bytes(), "maps/second.bsp"));
    EXPECT_NE(log_text().find("A map is already loaded"), std::string::npos);
    EXPECT_FALSE(bsp.load("maps/second.bsp", Archives()));
    EXPECT_TRUE(bsp.loaded);
    EXPECT_STREQ(bsp.map_name, "maps/first.bsp");
    // box_map has no vertices and full_map has three, so zero shows that nothing of the second map
    // was taken over.
    EXPECT_EQ(bsp.num_vertices, 0u);
}

TEST(BspLoad, UnloadLeavesNothingBehindButTheGameTables) {
    Bsp bsp;
    Graphics gfx;
    const std::string image = full_map().bytes();
    // Repeating the cycle checks that unload leaves the object fit for another load, which would
    // be refused if it still counted as loaded.
    for (int cycle = 0; cycle < 3; cycle++) {
        ASSERT_TRUE(load_map(bsp, image, "maps/full.bsp"));
        // These stand for values set while a map is in use. The model tables and last_leaf survive
        // unload, whereas leaf_list is emptied.
        bsp.model_type[0] = 44;
        bsp.model_offset[0] = vec3(1, 2, 3);
        bsp.last_leaf = 1;
        bsp.leaf_list.push_back(1);
        bsp.unload(gfx);
        expect_unloaded(bsp);
        EXPECT_EQ(bsp.vertices, nullptr);
        EXPECT_EQ(bsp.lightmap_ids, nullptr);
        EXPECT_EQ(bsp.normal_map_ids, nullptr);
        EXPECT_EQ(bsp.num_vertices + bsp.num_faces + bsp.num_textures + bsp.entity_length + bsp.num_lightmaps, 0u);
        EXPECT_TRUE(bsp.leaf_list.empty());
        EXPECT_STREQ(bsp.map_name, "maps/full.bsp");
        EXPECT_EQ(bsp.model_type[0], 44);
        EXPECT_EQ(bsp.model_offset[0], vec3(1, 2, 3));
        EXPECT_EQ(bsp.last_leaf, 1);
    }
    // The next map starts with its own model tables.
    ASSERT_TRUE(load_map(bsp, image, "maps/full.bsp"));
    // It is the load that resets the model tables, not unload. Values needed for the next map must
    // therefore be set after it has loaded.
    EXPECT_EQ(bsp.model_type[0], 0);
    EXPECT_EQ(bsp.model_offset[0], vec3());
}

TEST(BspLoad, QueriesOnAnEmptyMapAnswerSafely) {
    Bsp bsp;
    int la, lb;
    EXPECT_EQ(bsp.get_entities(), nullptr);
    // With no map there is no visibility data, and the answer is then "visible", so nothing gets
    // hidden by mistake.
    EXPECT_TRUE(bsp.vis_test(vec3(), vec3(1, 1, 1), la, lb));
    EXPECT_FALSE(bsp.trace(vec3(), vec3(1, 1, 1)).hit);
    std::vector<int> leaves;
    // Index 0 names no node here, so the walk must stop before reading the node array, and the
    // list stays empty.
    bsp.sort_leaf(leaves, 0, vec3(), nullptr, false);
    EXPECT_TRUE(leaves.empty());
}

}  // namespace
