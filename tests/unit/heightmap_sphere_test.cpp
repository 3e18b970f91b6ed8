// The height-mapped sphere and cube: subdivision counts, height sampling, the faces' winding,
// the bounded level, failures, release; and the engine's switches that load and release them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fixtures/png_writer.h"
#include "render/heightmap_sphere.h"
#include "support/scratch.h"

namespace {

// A one-byte-per-pixel image filled row by row. The image only points into bytes, so it can be
// used no longer than the Pixels object that owns them.
struct Pixels {
    std::vector<unsigned char> bytes;
    height_image_t image;
    // The plain function pointer takes a lambda without captures, so a pattern can depend on
    // nothing but its row and column. Values are cut to a byte, so they should stay within 0 to
    // 255.
    Pixels(int w, int h, int (*value)(int row, int column)) : bytes((size_t)(w * h)) {
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) bytes[(size_t)(r * w + c)] = (unsigned char)value(r, c);
        image.pixels = bytes.data();
        image.width = w;
        image.height = h;
        image.stride = 1;
    }
};

float length(const vec3& v) { return sqrtf(v.magnitude_sq()); }

// Every triangle is clockwise seen from outside: the engine's front faces (face culling keeps
// only those) are clockwise, so the shape shows from outside and hides from inside.
void expect_wound_outwards(const std::vector<vertex_t>& v, const vec3& centre) {
    // The bound is written as i + 2 < size so that an empty list does not wrap around below zero.
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        vec3 ccw = vec3::crossproduct(v[i + 1].position - v[i].position, v[i + 2].position - v[i].position);
        // The vector from the centre to the triangle's middle points outwards. The cross product
        // points the same way for a counter-clockwise triangle, so a negative dot product means
        // clockwise from outside. A triangle without area gives 0 and fails as well.
        vec3 out = (v[i].position + v[i + 1].position + v[i + 2].position) / 3.0f - centre;
        ASSERT_LT(ccw * out, 0.0f) << "triangle " << i / 3;
    }
}

TEST(IsoSphere, SubdivisionCounts) {
    Pixels flat(4, 4, [](int, int) { return 0; });
    const struct {
        int level;
        unsigned triangles;
    } cases[] = {{0, 20}, {1, 80}, {3, 1280}};
    // Each level splits a triangle into four, starting from the 20 of the icosahedron: level 3
    // gives 20 * 64 = 1280 triangles and 3840 vertices.
    for (const auto& c : cases) {
        IsoSphere s;
        s.generate(c.level, 2.0f, flat.image, vec3());
        EXPECT_EQ(s.num_verts, 3 * c.triangles) << c.level;
        EXPECT_EQ(s.num_indices, 3 * c.triangles) << c.level;
        EXPECT_EQ(s.vertices.size(), (size_t)s.num_verts);
        // Triangles share no vertices, so index i simply names vertex i and both counts are equal.
        for (unsigned i = 0; i < s.num_indices; i++) ASSERT_EQ(s.indices[i], i);
        // On the sphere of radius 2 (heights 0), wound to show from outside.
        for (const vertex_t& v : s.vertices) ASSERT_NEAR(length(v.position), 2.0f, 1e-4f);
        expect_wound_outwards(s.vertices, vec3());
    }
}

TEST(IsoSphere, HeightsRaiseByTheirRowAndColumnUpToATenth) {
    // Each row its own height: 0, 85, 170, 255 from the top.
    Pixels rows(4, 4, [](int r, int) { return 85 * r; });
    IsoSphere s;
    const vec3 centre(10, 20, 30);
    s.generate(2, 100.0f, rows.image, centre);
    bool saw_top = false;
    for (const vertex_t& v : s.vertices) {
        // The row comes from the height of the vertex on the unit sphere, not from its angle. At
        // the equator normal.y is 0, t is 0.5 and the row is 2, whose grey 170 gives a radius of
        // 100 * (1 + 170 / 255 * 0.1), about 106.67.
        const float t = v.normal.y * 0.5f + 0.5f;
        int row = (int)(t * 4);
        // At the upper pole t is 1 and t * 4 is 4, one past the last row.
        if (row > 3) row = 3;
        const float want = 100.0f * (1.0f + (85.0f * (float)row) / 255.0f * 0.1f);
        ASSERT_NEAR(length(v.position - centre), want, 1e-2f) << v.normal.x << "," << v.normal.y << "," << v.normal.z;
        EXPECT_NEAR(v.texcoord.y, t, 1e-6f);
        if (v.normal.y > 0.9999f) {
            saw_top = true;
            EXPECT_NEAR(length(v.position - centre), 110.0f, 1e-2f) << "the pole reads the last row";
        }
    }
    // Without this the pole check above could be skipped for every vertex and the test would still
    // pass.
    EXPECT_TRUE(saw_top);
}

TEST(IsoSphere, TooDeepALevelIsBuiltAtTheBound) {
    Pixels flat(2, 2, [](int, int) { return 0; });
    IsoSphere s;
    testing::internal::CaptureStdout();
    // Unbounded, level 9 would make 20 * 4^9 = 5242880 triangles of three vertices each.
    s.generate(9, 1.0f, flat.image, vec3());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("level 9 is more than 6"), std::string::npos) << out;
    EXPECT_EQ(s.num_verts, 60u << (2 * IsoSphere::max_level));
    // The literal fixes the bound itself: the line before follows max_level, so it would still
    // hold if that constant changed.
    EXPECT_EQ(s.num_verts, 245760u);
}

TEST(IsoSphere, LoadFailuresLeaveItUnloaded) {
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("media/planet/junk.png", "no image here"));
    const struct {
        const char* path;
        const char* message;
    } cases[] = {{"media/planet/missing.png", "Unable to open media/planet/missing.png"},
                 {"media/planet/junk.png", "Unable to process media/planet/junk.png"},
                 {"../outside.png", "Unable to open ../outside.png"}};
    for (const auto& c : cases) {
        // A fresh Graphics for each case starts its draw count at 0, so a draw by a sphere that
        // failed to load cannot hide behind an earlier one.
        Graphics gfx;
        IsoSphere s;
        testing::internal::CaptureStdout();
        EXPECT_EQ(s.load(gfx, "media/planet/tex.png", c.path, 2, 1.0f, vec3()), -1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_FALSE(s.loaded);
        EXPECT_EQ(s.num_verts, 0u);
        s.render(gfx);
        EXPECT_EQ(gfx.drawcalls, 0);
    }
}

TEST(IsoSphere, DestroyLeavesNothingToDraw) {
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("media/planet/h.png", grey_png(8, 8, [](int r, int c) { return r * 8 + c; })));
    Graphics gfx;
    IsoSphere s;
    ASSERT_EQ(s.load(gfx, "media/planet/tex.png", "media/planet/h.png", 1, 5.0f, vec3()), 0);
    EXPECT_TRUE(s.loaded);
    s.render(gfx);
    EXPECT_EQ(gfx.drawcalls, 1);
    s.destroy(gfx);
    EXPECT_FALSE(s.loaded);
    EXPECT_EQ(s.num_verts, 0u);
    EXPECT_EQ(s.num_indices, 0u);
    EXPECT_TRUE(s.vertices.empty() && s.indices.empty());
    // The handles go back to -1, so nothing later can take a released buffer for a live one.
    EXPECT_EQ(s.vbo, -1);
    EXPECT_EQ(s.ibo, -1);
    s.render(gfx);
    EXPECT_EQ(gfx.drawcalls, 1) << "nothing drawn after destroy";
    // A second load after the release builds it again.
    ASSERT_EQ(s.load(gfx, "media/planet/tex.png", "media/planet/h.png", 1, 5.0f, vec3()), 0);
    // Level 1 has 80 triangles, so 240 vertices. Building on top of vertices left from the first
    // load would give 480.
    EXPECT_EQ(s.num_verts, 240u);
}

TEST(IsoCube, CountsHeightsAndWinding) {
    Pixels flat(4, 4, [](int, int) { return 0; });
    for (int level : {0, 2}) {
        IsoCube c;
        c.generate(level, 3.0f, flat.image);
        // A cube starts with 12 triangles, or 36 vertices, and each level multiplies that by four:
        // 576 at level 2.
        EXPECT_EQ(c.num_verts, 36u << (2 * level)) << level;
        for (const vertex_t& v : c.vertices) {
            // The largest absolute coordinate is the same all over a cube's surface, while the
            // distance from the centre grows towards the corners. The size 3 is therefore half an
            // edge.
            const float m = fmaxf(fabsf(v.position.x), fmaxf(fabsf(v.position.y), fabsf(v.position.z)));
            ASSERT_NEAR(m, 3.0f, 1e-4f) << "on the cube's faces";
        }
        expect_wound_outwards(c.vertices, vec3());
    }
    // A full-height image raises every vertex by a tenth.
    Pixels high(4, 4, [](int, int) { return 255; });
    IsoCube c;
    c.generate(1, 3.0f, high.image);
    for (const vertex_t& v : c.vertices) {
        const float m = fmaxf(fabsf(v.position.x), fmaxf(fabsf(v.position.y), fabsf(v.position.z)));
        ASSERT_NEAR(m, 3.3f, 1e-4f);
    }
}

// The map load's switches: r_terrain loads the terrain, r_planet the first planet at the bound
// level; leaving the map releases both.
TEST(TerrainSwitches, LoadAndReleaseWithTheMap) {
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("media/terrain/mt-ruapehu-and-mt-ngauruhoe.png", grey_png(33, 33, [](int r, int c) { return r + c; })));
    ASSERT_TRUE(scratch.write("media/planet/moon_height.png", grey_png(16, 16, [](int r, int c) { return r * c; })));
    std::unique_ptr<Engine> e(new Engine());
    testing::internal::CaptureStdout();
    e->load_terrain_and_planet();
    // The capture has to be ended even though its text is not needed, since googletest allows only
    // one stdout capture at a time.
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(e->terrain.loaded) << "both switches start off";
    EXPECT_FALSE(e->planets[0].loaded);

    e->r_terrain = e->r_planet = true;
    testing::internal::CaptureStdout();
    e->load_terrain_and_planet();
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(e->terrain.loaded);
    EXPECT_EQ(e->terrain.cols, 33);
    // 500 units a grey step above -100000, the grid 500 units a cell centred on the world.
    vec3 n;
    // The middle pixel is row 16, column 16, so its grey is 32 and the height is -100000 + 16000 =
    // -84000. The tolerance is a little more than one grey step of 500.
    EXPECT_NEAR(e->terrain.GetHeight(vec3(0, 0, 0), n), -100000.0f + 500.0f * 32.0f, 600.0f);
    ASSERT_TRUE(e->planets[0].loaded);
    EXPECT_EQ(e->planets[0].num_verts, 245760u) << "level 9 asked, level 6 built";
    EXPECT_NE(out.find("level 9 is more than 6"), std::string::npos) << out;
    // A full grey adds a tenth to the radius, so 110000 is the highest point over a radius of
    // 100000; the factor leaves room for float rounding.
    for (const vertex_t& v : e->planets[0].vertices) ASSERT_LE(length(v.position), 110000.0f * 1.0001f);

    e->unload_terrain_and_planet();
    EXPECT_FALSE(e->terrain.loaded);
    EXPECT_FALSE(e->planets[0].loaded);
    // An unloaded terrain answers with the NO_TERRAIN value instead of a height from the old grid.
    EXPECT_EQ(e->terrain.GetHeight(vec3(), n), NO_TERRAIN);
}

}  // namespace
