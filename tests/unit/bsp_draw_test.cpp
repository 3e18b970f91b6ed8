// The map's drawing data without a display: patch pieces and their tessellation, texture records
// from shaders, and the render lists.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "files/archives.h"
#include "physics/bezier.h"
#include "map/bsp_q3.h"
#include "fixtures/draw_map.h"
#include "fixtures/zip_writer.h"
#include "map/parse.h"
#include "render/shader.h"
#include "support/scratch.h"

namespace {

TEST(PatchPieces, CountBySize) {
    struct {
        int w, h, pieces;
    } table[] = {
        {3, 3, 1}, {5, 3, 2}, {3, 5, 2}, {5, 5, 4}, {9, 3, 4}, {7, 7, 9}, {3, 9, 4},
        // Not a patch: even or too small sizes, negative ones of either sign.
        {2, 2, 0}, {4, 3, 0}, {3, 4, 0}, {1, 5, 0}, {1, 1, 0}, {0, 0, 0}, {-3, 5, 0}, {5, -3, 0}, {-3, -3, 0},
        {-1, -1, 0},
    };
    for (auto& t : table) EXPECT_EQ(Bsp::patch_piece_count(t.w, t.h), t.pieces) << t.w << "x" << t.h;
}

// Control points whose position records their own index.
std::vector<bspvertex_t> numbered(int n) {
    std::vector<bspvertex_t> v(size_t(n), bspvertex_t{});
    for (int i = 0; i < n; i++) v[size_t(i)].position = vec3(float(i), 0, 0);
    return v;
}

TEST(PatchPieces, ControlPointsRowByRow) {
    struct {
        int w, h, piece;
        int first[3];  // the control vertices of the piece's first, second and third rows start here
    } table[] = {
        {3, 3, 1, {0, 3, 6}},
        {5, 3, 1, {0, 5, 10}},
        {5, 3, 2, {2, 7, 12}},     // piece 2 starts at column 2 of each row
        {5, 5, 3, {10, 15, 20}},   // the second row of pieces
        {5, 5, 4, {12, 17, 22}},
        {9, 3, 4, {6, 15, 24}},    // four pieces in one row
    };
    for (auto& t : table) {
        std::vector<bspvertex_t> v = numbered(t.w * t.h);
        bspvertex_t out[9];
        Bsp::get_control_points(out, v.data(), t.piece, t.w);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                EXPECT_EQ(out[3 * i + j].position.x, float(t.first[i] + j))
                    << t.w << "x" << t.h << " piece " << t.piece << " point " << i << "," << j;
    }
}

bspvertex_t point(float x, float y, float z, float s = 0, float t = 0) {
    bspvertex_t v{};
    v.position = vec3(x, y, z);
    v.texcoord = vec2(s, t);
    v.lightcoord = vec2(s * 0.5f, t * 0.5f);
    return v;
}

TEST(PatchTessellation, SizesIndicesAndCorners) {
    bspvertex_t cp[9];
    for (int i = 0; i < 9; i++) cp[i] = point(float(i % 3) * 10, float(i / 3) * 10, float((i * 7) % 5), float(i % 3), float(i / 3));
    vertex_t* v = nullptr;
    int* idx = nullptr;
    int nv = 0, ni = 0;
    const int L = 8;
    Bsp::tessellate(L, cp, &v, nv, &idx, ni);
    ASSERT_EQ(nv, 81);
    ASSERT_EQ(ni, 144);
    // Vertex (i, j) is the surface at i / L along the control rows and j / L across them, so
    // the grid's corners are the patch's corner control points.
    const struct {
        int vertex, control;
    } corners[] = {{0, 0}, {L, 6}, {L * (L + 1), 2}, {L * (L + 1) + L, 8}};
    for (auto& c : corners) {
        EXPECT_EQ(v[c.vertex].position.x, cp[c.control].position.x) << c.vertex;
        EXPECT_EQ(v[c.vertex].position.y, cp[c.control].position.y) << c.vertex;
        EXPECT_EQ(v[c.vertex].position.z, cp[c.control].position.z) << c.vertex;
        EXPECT_EQ(v[c.vertex].texcoord.x, cp[c.control].texcoord.x) << c.vertex;
        EXPECT_EQ(v[c.vertex].lightcoord.y, cp[c.control].lightcoord.y) << c.vertex;
    }
    // Inside, the Bezier surface of the control points.
    vec3 ctrl[9];
    for (int k = 0; k < 9; k++) ctrl[k] = cp[k].position;
    for (int i = 0; i <= L; i++)
        for (int j = 0; j <= L; j++) {
            vec3 want;
            quadratic_bezier_surface(ctrl, float(i) / L, float(j) / L, want);
            const vec3& got = v[i * (L + 1) + j].position;
            EXPECT_NEAR(got.x, want.x, 1e-4f);
            EXPECT_NEAR(got.y, want.y, 1e-4f);
            EXPECT_NEAR(got.z, want.z, 1e-4f);
            EXPECT_EQ(v[i * (L + 1) + j].color, -1);
        }
    // L strips of 2(L + 1) indices, each pairing row r + 1 with row r.
    for (int r = 0; r < L; r++)
        for (int c = 0; c <= L; c++) {
            EXPECT_EQ(idx[2 * (r * (L + 1) + c)], (r + 1) * (L + 1) + c);
            EXPECT_EQ(idx[2 * (r * (L + 1) + c) + 1], r * (L + 1) + c);
        }
    delete[] v;
    delete[] idx;
}

TEST(PatchTessellation, PlanarPatchStaysOnItsPlane) {
    // A curved outline inside the plane x + 2y + 2z = 6 (unit normal (1, 2, 2) / 3).
    const vec3 n(1.0f / 3, 2.0f / 3, 2.0f / 3);
    const float d = 2.0f;
    const vec3 a(2, -1, 0), b(0, 1, -1);  // both perpendicular to n
    const vec3 origin = n * d;
    const float uv[9][2] = {{0, 0}, {1, 0.5f}, {2, 0}, {0.3f, 1}, {1, 1.2f}, {2.2f, 0.9f}, {0, 2}, {1.1f, 2.5f}, {2, 2}};
    bspvertex_t cp[9];
    for (int k = 0; k < 9; k++) {
        vec3 p = origin + a * uv[k][0] * 10.0f + b * uv[k][1] * 10.0f;
        cp[k] = point(p.x, p.y, p.z);
    }
    vertex_t* v = nullptr;
    int* idx = nullptr;
    int nv = 0, ni = 0;
    Bsp::tessellate(8, cp, &v, nv, &idx, ni);
    float first_side = 0;
    for (int k = 0; k < nv; k++) {
        EXPECT_NEAR(v[k].position * n, d, 1e-3f) << "point " << k;
        // Every normal is the plane's, all on the same side.
        const float along = v[k].normal * n;
        EXPECT_NEAR(std::fabs(along), 1.0f, 0.01f) << "normal " << k;
        if (k == 0) first_side = along;
        EXPECT_GT(along * first_side, 0.0f) << "normal " << k;
    }
    delete[] v;
    delete[] idx;
}

class MapDrawData : public ::testing::Test {
protected:
    ScratchMedia scratch;
    Graphics gfx;
    mLight2 light;
    Bsp bsp;
    std::vector<surface_t*> shaders;
    void TearDown() override {
        bsp.unload(gfx);
        free_shaders(shaders);
    }
    std::vector<std::string> archive_lines;
    Archives archives;
    void load(DrawMap& map, const std::string& script) {
        shaders = parse_shaders(script);
        ASSERT_TRUE(load_map(bsp, map.bytes()));
        bsp.generate_meshes(gfx);
        archives.clear();
        for (std::string& line : archive_lines) archives.add(&line[0]);
        bsp.load_textures(gfx, shaders, archives, 0);
    }
    void lists() {
        vec3 eye(0, 0, 0);
        bsp.gen_renderlists(bsp.find_leaf(eye), shaders, eye);
    }
    int entries(const std::vector<faceinfo_t>& list, int face) {
        int n = 0;
        for (const faceinfo_t& e : list) n += e.face == face;
        return n;
    }
    // Two quads of one texture in opposite corners of the screen, each listed by both leaves or not.
    void load_two_quads(bool both_leaves) {
        DrawMap map;
        map.both_leaves = both_leaves;
        map.quad("textures/t/a", -1, -1, 0, 0);
        map.quad("textures/t/a", 0, 0, 1, 1);
        load(map, "");
    }
    // The shadow-volume triangles seen from the origin, written into buffers of `capacity`; the
    // count written.
    int shadow_triangles(std::vector<vertex_t>& vertices, std::vector<unsigned>& indices, int capacity) {
        int count = -1;
        vec3 at(0, 0, 0);
        bsp.CreateShadowVolumes(gfx, at, 0, vertices.data(), indices.data(), count, capacity);
        return count;
    }
};

TEST_F(MapDrawData, PatchPiecesOfEachFaceAreFoundThroughTheIndex) {
    DrawMap map;
    map.quad("textures/t/flat", -1, -1, 1, 1);
    int a = map.patch("textures/t/curve", -1, -1, 0, 0, 0, -1, 5, 3);
    int bad = map.patch("textures/t/curve", 0, 0, 1, 1, 0, -1, 2, 2);
    int c = map.patch("textures/t/curve", 0, -1, 1, 0, 0, -1, 5, 5);
    load(map, "");
    EXPECT_EQ(bsp.num_patches, 6);
    ASSERT_EQ(bsp.face_piece.size(), 4u);
    EXPECT_EQ(bsp.face_piece[0], -1);
    EXPECT_EQ(bsp.face_piece[a], 0);
    EXPECT_EQ(bsp.face_piece[bad], -1) << "a 2x2 patch has no pieces";
    EXPECT_EQ(bsp.face_piece[c], 2);
    for (int p = 0; p < bsp.num_patches; p++) {
        const patch_piece_t& piece = bsp.patch_pieces[p];
        EXPECT_EQ(piece.num_vertices, 81);
        EXPECT_EQ(piece.num_indices, 144);
        EXPECT_EQ(piece.piece_count, p < 2 ? 2 : 4);
        EXPECT_EQ(piece.first_vertex, bsp.faces[p < 2 ? a : c].vertex);
        EXPECT_EQ(piece.vertices, nullptr) << "freed after the upload";
        EXPECT_NE(piece.vertex_buffer, 0);
    }
    // Drawing finds the pieces: 8 strips a piece.
    gfx.drawcalls = 0;
    bsp.textures_on = true;
    bsp.render_patch(&bsp.faces[c], gfx, 0, false, false);
    EXPECT_EQ(gfx.drawcalls, 4 * 8);
    gfx.drawcalls = 0;
    bsp.render_patch(&bsp.faces[bad], gfx, 0, false, false);
    EXPECT_EQ(gfx.drawcalls, 0);
}

const char* stage_script = R"(
textures/t/four
{
    { map textures/t/a.tga }
    { map textures/t/b.tga
      blendfunc add }
    { map textures/t/c.tga
      blendfunc filter }
    { map textures/t/d.tga
      alphafunc ge128
      blendfunc blend }
}
textures/t/sky
{
    surfaceparm sky
    { map textures/t/clouds.tga }
}
textures/t/water
{
    surfaceparm water
    cull none
    { map textures/t/w.tga
      blendfunc gl_one gl_one }
}
)";

TEST_F(MapDrawData, EachDrawnStageIsOneEntryOfItsOwnKind) {
    DrawMap map;
    int four = map.quad("textures/t/four", -1, -1, 1, 1);
    int sky = map.quad("textures/t/sky", -1, -1, 1, 1);
    int water = map.quad("textures/t/water", -1, -1, 1, 1);
    load(map, stage_script);
    lists();
    // Stage 0 opaque, stage 1 adds, stage 2 filters, stage 3 is alpha-tested and so opaque.
    ASSERT_EQ(entries(bsp.opaque_list, four), 2);
    ASSERT_EQ(entries(bsp.blend_list, four), 2);
    const faceinfo_t* add = nullptr;
    const faceinfo_t* filter = nullptr;
    for (const faceinfo_t& e : bsp.blend_list) {
        if (e.face == four && e.stage == 1) add = &e;
        if (e.face == four && e.stage == 2) filter = &e;
    }
    ASSERT_TRUE(add && filter);
    EXPECT_EQ(add->blend, BLEND_ADD);
    EXPECT_EQ(filter->blend, BLEND_FILTER) << "the filter stage does not blend by the add stage before it";
    for (const faceinfo_t& e : bsp.opaque_list)
        if (e.face == four && e.stage == 3) {
            EXPECT_EQ(e.alpha_func, ALPHA_GE128);
            EXPECT_FALSE(e.blend.enabled);
        }
    EXPECT_EQ(bsp.sky_face, sky);
    ASSERT_EQ(entries(bsp.opaque_list, sky), 1);
    for (const faceinfo_t& e : bsp.opaque_list)
        if (e.face == sky) {
            EXPECT_TRUE(e.sky);
        }
    for (const faceinfo_t& e : bsp.blend_list)
        if (e.face == water) {
            EXPECT_EQ(e.blend, BLEND_ADD) << "gl_one gl_one adds";
            EXPECT_TRUE(e.turb);
            EXPECT_TRUE(e.cull_off);
        }
}

TEST_F(MapDrawData, MaxStageIsClampedToTheDrawnStages) {
    DrawMap map;
    int four = map.quad("textures/t/four", -1, -1, 1, 1);
    load(map, stage_script);
    // Seven stages from the hack list still give at most four entries.
    shaders[0]->num_stage = 7;
    struct {
        int max_stage, entries;
    } table[] = {{4, 4}, {2, 2}, {1, 1}, {0, 0}, {9, 4}, {1000, 4}, {-3, 0}};
    for (auto& t : table) {
        bsp.max_stage = t.max_stage;
        lists();
        EXPECT_EQ(entries(bsp.opaque_list, four) + entries(bsp.blend_list, four), t.entries)
            << "max stage " << t.max_stage;
    }
}

TEST_F(MapDrawData, AFaceInSeveralVisibleLeavesIsListedOnce) {
    DrawMap map;
    map.both_leaves = true;
    int four = map.quad("textures/t/four", -1, -1, 1, 1);
    int plain = map.quad("textures/t/plain", -1, -1, 1, 1);
    load(map, stage_script);
    bsp.texture_info[bsp.faces[plain].texture].stage_tex[0] = -5;  // no alpha channel
    lists();
    ASSERT_EQ(bsp.leaf_list.size(), 2u);
    EXPECT_EQ(bsp.leaf_list[0], 1) << "the eye's leaf first";
    EXPECT_EQ(entries(bsp.opaque_list, four), 2);
    EXPECT_EQ(entries(bsp.blend_list, four), 2);
    EXPECT_EQ(entries(bsp.blend_list, plain), 1);
    // And again on the next rebuild.
    lists();
    EXPECT_EQ(entries(bsp.opaque_list, four), 2);
    EXPECT_EQ(entries(bsp.blend_list, plain), 1);
}

TEST_F(MapDrawData, FacesWithoutShaderGoByTheirTexturesAlpha) {
    DrawMap map;
    int with_alpha = map.quad("textures/t/alpha", -1, -1, 1, 1);
    int without = map.quad("textures/t/noalpha", -1, -1, 1, 1);
    int shaded = map.quad("textures/t/four", -1, -1, 1, 1);
    load(map, stage_script);
    bsp.texture_info[bsp.faces[with_alpha].texture].stage_tex[0] = 7;
    bsp.texture_info[bsp.faces[without].texture].stage_tex[0] = -8;
    lists();
    EXPECT_EQ(entries(bsp.opaque_list, with_alpha), 1);
    EXPECT_EQ(entries(bsp.blend_list, with_alpha), 0);
    EXPECT_EQ(entries(bsp.opaque_list, without), 0);
    ASSERT_EQ(entries(bsp.blend_list, without), 1);
    for (const faceinfo_t& e : bsp.blend_list)
        if (e.face == without) {
            EXPECT_EQ(e.blend, BLEND_ALPHA);
            EXPECT_FALSE(e.has_shader);
        }
    // With r_shader off a shaded face is one plain entry.
    bsp.stages_on = false;
    lists();
    EXPECT_EQ(entries(bsp.opaque_list, shaded) + entries(bsp.blend_list, shaded), 1);
}

TEST_F(MapDrawData, ShaderStagesNameTheirTextures) {
    ASSERT_TRUE(scratch.write("media/textures/t/a.tga", tga_solid(2, 2, 1, 2, 3, 255, false)));
    // A name with '#' (from '*') is found in an archive; no disk path takes it.
    ZipWriter zip;
    zip.add("textures/base/#water.tga", tga_solid(2, 2, 1, 2, 3, 255, false));
    ASSERT_TRUE(zip.write("media/test.pk3"));
    archive_lines.push_back("00000000000000000000000000000000  media/test.pk3");
    ASSERT_TRUE(scratch.write("secret.tga", tga_solid(2, 2, 1, 2, 3, 255, false)));
    std::string frames;
    for (int k = 0; k < 10; k++) {
        ASSERT_TRUE(scratch.write("media/textures/t/f" + std::to_string(k) + ".tga", tga_solid(2, 2, 1, 2, 3, 255, false)));
        frames += " textures/t/f" + std::to_string(k) + ".tga";
    }
    DrawMap map;
    int lit = map.quad("textures/t/lit", -1, -1, 1, 1);
    int anim = map.quad("textures/t/anim", -1, -1, 1, 1);
    int many = map.quad("textures/t/many", -1, -1, 1, 1);
    int star = map.quad("textures/base/*water", -1, -1, 1, 1);
    int escape = map.quad("../secret", -1, -1, 1, 1);
    int escape_stage = map.quad("textures/t/escape", -1, -1, 1, 1);
    load(map, std::string(R"(
textures/t/lit
{
    { map $lightmap }
    { map textures/t/a.tga
      blendfunc filter }
}
textures/t/anim
{
    { animmap 8 textures/t/f0.tga textures/t/f1.tga }
    { animmap 4 textures/t/f2.tga textures/t/f3.tga }
}
textures/t/many
{
    { animmap 2)") + frames + R"( }
}
textures/t/escape
{
    { map ../secret.tga }
}
)");
    auto rec = [&](int face) -> texture_t& { return bsp.texture_info[bsp.faces[face].texture]; };
    // The server build's loaders answer -1 for an image they found, 0 for none.
    EXPECT_EQ(rec(lit).stage_tex[0], 0) << "the lightmap stage loads nothing";
    EXPECT_NE(rec(lit).stage_tex[1], 0);
    EXPECT_EQ(rec(anim).anim_period, 4) << "the last animated stage counts";
    EXPECT_EQ(rec(anim).anim_count, 2);
    EXPECT_EQ(rec(anim).anim_stage, 1);
    int listed = 0;
    for (texture_t* t : bsp.animated) listed += t == &rec(anim);
    EXPECT_EQ(listed, 1) << "listed once however many stages animate";
    EXPECT_EQ(rec(many).anim_count, Bsp::max_anim_frames);
    EXPECT_STREQ(rec(star).name, "textures/base/#water");
    EXPECT_NE(rec(star).stage_tex[0], 0);
    EXPECT_EQ(rec(escape).stage_tex[0], 0);
    EXPECT_EQ(rec(escape_stage).stage_tex[0], 0);
}

TEST_F(MapDrawData, LightmapRangesKeepTheMapsOwnAndTheFiles) {
    for (int k = 0; k < 40; k++) {
        char name[64];
        snprintf(name, sizeof(name), "media/maps/fixture/lm_%04d.tga", k);
        ASSERT_TRUE(scratch.write(name, tga_solid(2, 2, 1, 2, 3, 255, false)));
    }
    DrawMap map;
    map.w.version = 0x2F;
    map.quad("textures/t/x", -1, -1, 1, 1, 0, 1);
    map.w.lightmaps = 2;
    load(map, "");
    EXPECT_EQ(bsp.external_lightmap_first, 2u);
    EXPECT_EQ(bsp.num_external_lightmaps, 40u) << "more than 32 files";
    EXPECT_EQ(bsp.num_lightmap_ids, 42u);
    EXPECT_EQ(bsp.lightmap_ids[0], 1) << "the map's own, uploaded";
    EXPECT_EQ(bsp.lightmap_ids[2], -1) << "a file the server build's loader found";
    EXPECT_EQ(bsp.face_lightmap(bsp.faces[0]), 1) << "a face names the map's own lightmap";
}

TEST_F(MapDrawData, PatchSwitchAndBrushModelsChooseHowPatchesDraw) {
    DrawMap map;
    map.patch("textures/t/curve", -1, -1, 1, 1, 0, -1, 5, 3);
    int in_model = map.patch("textures/t/curve", -1, -1, 1, 1, 0, -1, 3, 3);
    map.world_faces.pop_back();  // the second patch belongs to brush model 1 only
    map.brush_model({in_model});
    load(map, "");
    bsp.quad_vbo = bsp.quad_ibo = 1;  // the engine's unit quad, made at start-up
    vec3 eye(0, 0, 0);
    auto draws = [&]() {
        gfx.drawcalls = 0;
        bsp.last_leaf = -2;
        bsp.render(eye, gfx, shaders, light, 0);
        return gfx.drawcalls;
    };
    // Batched, the map's patch is one draw, and the resting brush model's patch another.
    EXPECT_EQ(draws(), 1 + 1);
    // Unbatched ("r_batch 0"): 2 pieces of 8 strips, and the brush model's piece.
    bsp.batching_on = false;
    EXPECT_EQ(draws(), 2 * 8 + 8);
    // r_patch 0: the map's patch is one billboard quad; the brush model still draws its patch.
    bsp.patches_on = false;
    EXPECT_EQ(draws(), 1 + 8);
    bsp.model_offset[1] = vec3(0, 0, 5);
    EXPECT_EQ(draws(), 1) << "a moved brush model is left to the entity drawing";
    gfx.drawcalls = 0;
    bsp.render_brush_entity(1, gfx);
    EXPECT_EQ(gfx.drawcalls, 8);
    bsp.render_brush_entity(2, gfx);  // prints "Invalid model index"
    EXPECT_EQ(gfx.drawcalls, 8);
    // Batched, the moved model leaves the batches, and joins them again once back at rest.
    bsp.batching_on = true;
    bsp.patches_on = true;
    EXPECT_EQ(draws(), 1);
    bsp.model_offset[1] = vec3(0, 0, 0);
    EXPECT_EQ(draws(), 1 + 1);
}

TEST_F(MapDrawData, ShadowVolumeTrianglesComeFromEachFacesOwnVertices) {
    load_two_quads(false);
    std::vector<vertex_t> vertices(64);
    std::vector<unsigned> indices(64);
    const int count = shadow_triangles(vertices, indices, 64);
    ASSERT_EQ(count, 12);
    for (int k = 0; k < count; k++) {
        const bspface_t& f = bsp.faces[k / 6];
        const int m = bsp.mesh_indices[f.mesh_index + k % 6];
        EXPECT_EQ(vertices[size_t(k)].position.x, bsp.render_vertices[f.vertex + m].position.x) << k;
        EXPECT_EQ(vertices[size_t(k)].position.y, bsp.render_vertices[f.vertex + m].position.y) << k;
        EXPECT_EQ(indices[size_t(k)], unsigned(k));
    }
    // The second face's first triangle lies in its own corner of the screen.
    EXPECT_GE(vertices[6].position.x, 0.0f);
    // Capacity for one face: the second is not written.
    EXPECT_EQ(shadow_triangles(vertices, indices, 8), 6);
}

TEST_F(MapDrawData, AFaceListedByTwoLeavesGivesItsShadowTrianglesOnce) {
    // Written twice, its edges would toggle each other away in the volume's silhouette.
    load_two_quads(true);
    std::vector<vertex_t> vertices(64);
    std::vector<unsigned> indices(64);
    EXPECT_EQ(shadow_triangles(vertices, indices, 64), 12);
}

}  // namespace

// However many stages and records name an image, the map's texture load reads it from the
// archives once, and every one of them gets the one texture.
TEST_F(MapDrawData, EachImageIsReadOnceAndSharedByEveryStageNamingIt) {
    ZipWriter zip;
    zip.add("textures/t/shared.tga", tga_solid(2, 2, 1, 2, 3, 255, false));
    zip.add("textures/t/other.tga", tga_solid(2, 2, 3, 2, 1, 255, false));
    ASSERT_TRUE(zip.write("media/test.pk3"));
    archive_lines.push_back("00000000000000000000000000000000  media/test.pk3");
    DrawMap map;
    int one = map.quad("textures/t/one", -1, -1, 1, 1);
    int two = map.quad("textures/t/two", -1, -1, 1, 1);
    int plain = map.quad("textures/t/shared", -1, -1, 1, 1);
    std::vector<std::pair<int, std::string>> read;
    archives.read_log = &read;
    load(map, R"(
textures/t/one
{
    { map textures/t/shared.tga }
    { map textures/t/other.tga
      blendfunc add }
}
textures/t/two
{
    { map textures/t/other.tga }
    { map textures/t/shared.tga
      blendfunc filter }
}
)");
    archives.read_log = nullptr;
    std::vector<std::pair<int, std::string>> sorted = read;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a member read twice";
    EXPECT_EQ(sorted.size(), 2u);
    // Every stage and the record without shader still has its image (the server build's loader
    // answers -1 for an image found).
    auto rec = [&](int face) -> texture_t& { return bsp.texture_info[bsp.faces[face].texture]; };
    for (int face : {one, two})
        for (int stage : {0, 1}) EXPECT_NE(rec(face).stage_tex[stage], 0) << face << " " << stage;
    EXPECT_NE(rec(plain).stage_tex[0], 0);
}
