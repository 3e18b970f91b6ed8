// The MD3 reader: a good file read whole at a chosen frame, and every lying count, offset and
// truncation refused with a message instead of being followed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures/md3_writer.h"
#include "render/md3.h"

namespace {

bool read(const std::string& image, md3_model_t& out, int frame = 0) {
    return read_md3((const unsigned char*)image.data(), image.size(), "test.md3", out, frame);
}

void expect_near(const vec3& got, const vec3& want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(Md3Read, ReadsEverySurfaceWithShadersTagsAndNormals) {
    md3_model_t m;
    ASSERT_TRUE(read(md3_file(md3_two_surfaces()), m)) << m.error;
    EXPECT_EQ(m.num_frames, 1);
    ASSERT_EQ(m.tags.size(), 1u);
    EXPECT_EQ(m.tags[0].name, "tag_flash");
    expect_near(m.tags[0].origin, vec3(4, 0, 2), 0);
    ASSERT_EQ(m.surfaces.size(), 2u);
    const md3_surface_t& tri = m.surfaces[0];
    const md3_surface_t& square = m.surfaces[1];
    EXPECT_EQ(tri.name, "tri");
    EXPECT_EQ(tri.shader, "models/test/first.tga");
    EXPECT_EQ(square.shader, "models/test/second");
    EXPECT_EQ(tri.indices, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(square.indices, (std::vector<int>{0, 2, 1, 0, 3, 2}));
    ASSERT_EQ(square.positions.size(), 4u);
    expect_near(square.positions[0], vec3(-1.5f, -2.25f, 0), 0);  // the 1/64 steps undone exactly
    expect_near(tri.positions[2], vec3(0, 4, 6), 0);
    EXPECT_FLOAT_EQ(tri.st[1].x, 1.0f);
    EXPECT_FLOAT_EQ(tri.st[2].y, 1.0f);
    // Latitude and longitude bytes: (0, 0) straight up, (64, 64) about +y, (0, 128) about down.
    expect_near(square.normals[0], vec3(0, 0, 1), 1e-5f);
    expect_near(square.normals[1], vec3(0, 1, 0), 0.02f);
    expect_near(square.normals[2], vec3(0, 0, -1), 0.02f);
}

TEST(Md3Read, ReadsTheFrameAskedForAndRefusesOnePastTheLast) {
    Md3Fixture fixture = md3_two_surfaces();
    fixture.frames = 3;
    std::string image = md3_file(fixture);
    md3_model_t m;
    ASSERT_TRUE(read(image, m, 2)) << m.error;
    EXPECT_EQ(m.num_frames, 3);
    expect_near(m.surfaces[0].positions[1], vec3(2 + 2, 0, 0), 0);  // frame f is moved by (f, 0, 0)
    expect_near(m.tags[0].origin, vec3(4, 0, 2 + 2), 0);
    EXPECT_FALSE(read(image, m, 3));
    EXPECT_NE(m.error.find("frame 3"), std::string::npos) << m.error;
    EXPECT_FALSE(read(image, m, -1));
}

struct BadCase {
    const char* what;
    std::function<void(std::string& image, size_t surface)> damage;
    const char* message;  // part of the refusal
};

TEST(Md3Read, RefusesLyingCountsAndOffsetsWithAMessage) {
    const BadCase cases[] = {
        {"short header", [](std::string& i, size_t) { i.resize(100); }, "shorter than the header"},
        {"magic", [](std::string& i, size_t) { i[0] = 'X'; }, "no IDP3 magic"},
        {"version", [](std::string& i, size_t) { md3_set32(i, MD3_VERSION, 14); }, "version 14"},
        {"no frames", [](std::string& i, size_t) { md3_set32(i, MD3_NUM_FRAMES, 0); }, "bad counts"},
        {"negative tags", [](std::string& i, size_t) { md3_set32(i, MD3_NUM_TAGS, -1); }, "bad counts"},
        {"frames past end", [](std::string& i, size_t) { md3_set32(i, MD3_NUM_FRAMES, 100000); }, "frames at"},
        {"tags past end", [](std::string& i, size_t) { md3_set32(i, MD3_NUM_TAGS, 50); }, "tags a frame"},
        {"negative tag offset", [](std::string& i, size_t) { md3_set32(i, MD3_OFS_TAGS, -4); }, "tags a frame"},
        {"surfaces past end", [](std::string& i, size_t) { md3_set32(i, MD3_NUM_SURFACES, 40); }, "surfaces at"},
        {"surface offset at the end",
         [](std::string& i, size_t) { md3_set32(i, MD3_OFS_SURFACES, (int)i.size()); }, "surfaces at"},
        {"surface magic", [](std::string& i, size_t s) { i[s] = 'Q'; }, "no IDP3 magic"},
        {"surface end past file", [](std::string& i, size_t s) { md3_set32(i, s + SURF_OFS_END, 1 << 30); },
         "outside the file"},
        {"surface end zero", [](std::string& i, size_t s) { md3_set32(i, s + SURF_OFS_END, 0); }, "outside the file"},
        {"surface without frames", [](std::string& i, size_t s) { md3_set32(i, s + SURF_NUM_FRAMES, 0); },
         "no frames"},
        {"triangles past surface", [](std::string& i, size_t s) { md3_set32(i, s + SURF_NUM_TRIANGLES, 1000); },
         "table outside"},
        {"vertices past surface", [](std::string& i, size_t s) { md3_set32(i, s + SURF_NUM_VERTS, 1 << 30); },
         "table outside"},
        {"vertex table overflowing 64 bits",
         [](std::string& i, size_t s) {
             md3_set32(i, s + SURF_NUM_VERTS, 0x7fffffff);
             md3_set32(i, s + SURF_NUM_FRAMES, 0x7fffffff);
         },
         "table outside"},
        {"shaders past surface", [](std::string& i, size_t s) { md3_set32(i, s + SURF_NUM_SHADERS, 100); },
         "table outside"},
        {"negative st offset", [](std::string& i, size_t s) { md3_set32(i, s + SURF_OFS_ST, -8); }, "negative offset"},
        {"index past vertices",
         [](std::string& i, size_t s) { md3_set32(i, s + md3_get32(i, s + SURF_OFS_TRIANGLES), 3); },
         "index 3 is outside its 3 vertices"},
        {"negative index",
         [](std::string& i, size_t s) { md3_set32(i, s + md3_get32(i, s + SURF_OFS_TRIANGLES) + 4, -1); },
         "index -1"},
        {"second surface cut short", [](std::string& i, size_t) { i.resize(i.size() - 8); }, "outside the file"},
    };
    const std::string good = md3_file(md3_two_surfaces());
    const size_t surface = (size_t)md3_get32(good, MD3_OFS_SURFACES);
    for (const BadCase& c : cases) {
        std::string image = good;
        c.damage(image, surface);
        md3_model_t m;
        EXPECT_FALSE(read(image, m)) << c.what;
        EXPECT_NE(m.error.find(c.message), std::string::npos) << c.what << ": " << m.error;
        EXPECT_TRUE(m.surfaces.empty() && m.tags.empty()) << c.what;
    }
}

TEST(Md3Read, RefusesEveryTruncation) {
    const std::string good = md3_file(md3_two_surfaces());
    for (size_t n = 0; n < good.size(); n++) {
        std::string cut = good.substr(0, n);
        md3_model_t m;
        EXPECT_FALSE(read(cut, m)) << n << " bytes";
        EXPECT_FALSE(m.error.empty()) << n << " bytes";
    }
    md3_model_t m;
    EXPECT_FALSE(read_md3(nullptr, 0, "none", m));
}

}  // namespace
