// Mesh models: the .vbo/.ibo loader with its checks, the box and centre, textures, clone,
// drawing and the model matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/common.h"
#include "engine/entity.h"
#include "fixtures/model_writer.h"
#include "engine/frame.h"
#include "render/model.h"
#include "physics/rigidbody.h"
#include "support/scratch.h"
#include "support/unit_log_capture.h"

namespace {

void expect_vec(const vec3& got, const vec3& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

void expect_empty(const Model& m) {
    EXPECT_EQ(m.num_vertices, 0);
    EXPECT_EQ(m.num_indices, 0);
    EXPECT_EQ(m.vertices, nullptr);
    EXPECT_EQ(m.indices, nullptr);
    EXPECT_EQ(m.vbo_image, nullptr);
    EXPECT_EQ(m.ibo_image, nullptr);
    EXPECT_EQ(m.vertex_buffer, 0);
    EXPECT_EQ(m.texture, 0);
}

const std::vector<vertex_t> triangle = {model_vertex(0, 0, 0), model_vertex(2, 0, 0),
                                        model_vertex(0, 4, 6)};

TEST(Model, ConstructedEmptyWithIdentityOrientation) {
    Model m;
    expect_empty(m);
    EXPECT_EQ(m.entity, nullptr);
    EXPECT_EQ(m.flags, 0);
    for (int i = 0; i < 9; i++) EXPECT_EQ(m.orientation.m[i], (i % 4 == 0) ? 1.0f : 0.0f) << i;
    Entity e;
    Model owned(&e);
    EXPECT_EQ(owned.entity, &e);
}

TEST(Model, LoadsTriangleWithBoxAndCentre) {
    ScratchMedia scratch;
    ASSERT_TRUE(write_model("media/tri", triangle, {0, 1, 2}));
    Graphics gfx;
    Model m;
    ASSERT_TRUE(m.load(gfx, "media/tri"));
    EXPECT_EQ(m.num_vertices, 3);
    EXPECT_EQ(m.num_indices, 3);
    ASSERT_NE(m.vertices, nullptr);
    ASSERT_NE(m.indices, nullptr);
    EXPECT_EQ(m.indices[2], 2u);
    expect_vec(m.vertices[2].position, vec3(0, 4, 6));
    EXPECT_NE(m.vertex_buffer, 0);
    EXPECT_NE(m.index_buffer, 0);
    EXPECT_EQ(m.texture, 0);  // no image beside the files
    EXPECT_EQ(m.normal_map, 0);

    expect_vec(m.aabb[0], vec3(0, 0, 0));
    expect_vec(m.aabb[7], vec3(2, 4, 6));
    expect_vec(m.aabb[3], vec3(0, 4, 6));
    // Bit 2 of the index selects max x, bit 1 max y, bit 0 max z.
    expect_vec(m.aabb[1], vec3(0, 0, 6));
    expect_vec(m.aabb[2], vec3(0, 4, 0));
    expect_vec(m.aabb[4], vec3(2, 0, 0));
    expect_vec(m.aabb[5], vec3(2, 0, 6));
    expect_vec(m.aabb[6], vec3(2, 4, 0));
    EXPECT_NEAR(m.center.x, 2.0f / 3, 1e-6);
    EXPECT_NEAR(m.center.y, 4.0f / 3, 1e-6);
    EXPECT_NEAR(m.center.z, 2.0f, 1e-6);
}

TEST(Model, MissingFilesLeaveNoGeometry) {
    ScratchMedia scratch;
    Graphics gfx;
    {
        LogCapture log;
        Model m;
        EXPECT_FALSE(m.load(gfx, "media/none"));
        expect_empty(m);
        EXPECT_NE(log.text().find("Unable to load vertex array media/none.vbo\n"), std::string::npos);
    }
    {
        // A vertex file without its index file: the vertex image is freed and nothing points
        // into it (the destructor would otherwise free it a second time).
        ASSERT_TRUE(write_vbo("media/half.vbo", triangle));
        LogCapture log;
        Model m;
        EXPECT_FALSE(m.load(gfx, "media/half"));
        expect_empty(m);
        EXPECT_NE(log.text().find("Unable to load index array media/half.ibo\n"), std::string::npos);
        gfx.drawcalls = 0;
        m.render(gfx);
        EXPECT_EQ(gfx.drawcalls, 0);
    }
}

TEST(Model, UnsafeBaseNamesAreRefused) {
    ScratchMedia scratch;
    ASSERT_TRUE(write_model("media/tri", triangle, {0, 1, 2}));
    Graphics gfx;
    for (const char* base : {"/tmp/tri", "media/../media/tri", "media/tri;rm", ""}) {
        SCOPED_TRACE(base);
        LogCapture log;
        Model m;
        EXPECT_FALSE(m.load(gfx, base));
        expect_empty(m);
        EXPECT_NE(log.text().find("Refused model path"), std::string::npos);
    }
}

TEST(Model, MalformedFilesAreRefused) {
    ScratchMedia scratch;
    Graphics gfx;
    std::string three_records((const char*)triangle.data(), 3 * sizeof(vertex_t));
    std::string count3("\x03\0\0\0", 4), good_ibo = count3 + std::string("\0\0\0\0\1\0\0\0\2\0\0\0", 12);
    struct Case {
        const char* name;
        std::string vbo, ibo;
    } cases[] = {
        {"empty vertex file", "", good_ibo},
        {"vertex count cut short", std::string("\x03\0", 2), good_ibo},
        {"vertex file shorter than its count", std::string("\x04\0\0\0", 4) + three_records, good_ibo},
        {"negative vertex count", std::string("\xff\xff\xff\xff", 4) + three_records, good_ibo},
        {"huge vertex count", std::string("\xff\xff\xff\x7f", 4) + three_records, good_ibo},
        {"index file shorter than its count", count3 + three_records,
         std::string("\x04\0\0\0", 4) + good_ibo.substr(4)},
        {"index beyond the vertices", count3 + three_records,
         count3 + std::string("\0\0\0\0\1\0\0\0\3\0\0\0", 12)},
        {"huge index", count3 + three_records, count3 + std::string("\0\0\0\0\1\0\0\0\xff\xff\xff\xff", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_bytes("media/bad.vbo", c.vbo));
        ASSERT_TRUE(write_bytes("media/bad.ibo", c.ibo));
        Model m;
        EXPECT_FALSE(m.load(gfx, "media/bad"));
        expect_empty(m);
    }
    // The same files with the right counts load, so the cases above fail for their fault alone.
    ASSERT_TRUE(write_bytes("media/bad.vbo", count3 + three_records));
    ASSERT_TRUE(write_bytes("media/bad.ibo", good_ibo));
    Model m;
    EXPECT_TRUE(m.load(gfx, "media/bad"));
}

TEST(Model, NoVerticesGiveAnEmptyBoxAtTheOrigin) {
    ScratchMedia scratch;
    ASSERT_TRUE(write_model("media/empty", {}, {}));
    Graphics gfx;
    Entity e;
    e.rigid = new RigidBody(&e);
    e.model = &e.rigid->model;
    ASSERT_TRUE(e.rigid->load(gfx, "media/empty"));
    for (const vec3& c : e.rigid->model.aabb) expect_vec(c, vec3());
    expect_vec(e.rigid->model.center, vec3());
    EXPECT_EQ(e.rigid->mass, 10.0f);
    EXPECT_TRUE(std::isfinite(e.rigid->inv_inertia.m[0]));
    gfx.drawcalls = 0;
    e.rigid->model.render(gfx);
    EXPECT_EQ(gfx.drawcalls, 0);
}

TEST(Model, TextureFallsBackFromTgaToJpgToPng) {
    ScratchMedia scratch;
    ASSERT_TRUE(write_model("media/skin", triangle, {0, 1, 2}));
    Graphics gfx;
    {
        Model m;
        ASSERT_TRUE(m.load(gfx, "media/skin"));
        EXPECT_EQ(m.texture, 0);
    }
    // The server build's loaders decode nothing and give -1 for any image they find, so each
    // step of the lookup shows as a found texture once its file alone is present.
    struct Case {
        const char* file;
        bool tga;
    } cases[] = {{"media/skin.png", false}, {"media/skin.jpg", false}, {"media/skin.tga", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(c.tga ? write_tga_rgb(c.file, 2, 2) : write_png_rgba(c.file, 2, 2));
        Model m;
        ASSERT_TRUE(m.load(gfx, "media/skin"));
        EXPECT_EQ(m.texture, -1);
        EXPECT_EQ(m.normal_map, 0);
        ASSERT_EQ(remove(c.file), 0);
    }
    ASSERT_TRUE(write_tga_rgb("media/skin_normal.tga", 2, 2));
    {
        Model m;
        ASSERT_TRUE(m.load(gfx, "media/skin"));
        EXPECT_EQ(m.texture, 0);
        EXPECT_EQ(m.normal_map, -1);
    }
    // Only the extension changes, not a ".tga" inside the base name.
    std::filesystem::create_directories("media/set.tga_dir");
    ASSERT_TRUE(write_model("media/set.tga_dir/skin", triangle, {0, 1, 2}));
    ASSERT_TRUE(write_png_rgba("media/set.tga_dir/skin.png", 2, 2));
    Model m;
    ASSERT_TRUE(m.load(gfx, "media/set.tga_dir/skin"));
    EXPECT_EQ(m.texture, -1);
}

TEST(Model, CloneSharesDataButNotNormalMapOrOrientation) {
    ScratchMedia scratch;
    ASSERT_TRUE(write_model("media/tri", triangle, {0, 1, 2}));
    ASSERT_TRUE(write_png_rgba("media/tri_normal.tga", 1, 1));
    Graphics gfx;
    Entity src_ent, dst_ent;
    src_ent.rigid = new RigidBody(&src_ent);
    src_ent.model = &src_ent.rigid->model;
    dst_ent.rigid = new RigidBody(&dst_ent);
    dst_ent.model = &dst_ent.rigid->model;
    RigidBody& src = *src_ent.rigid;
    RigidBody& dst = *dst_ent.rigid;
    ASSERT_TRUE(src.load(gfx, "media/tri"));
    ASSERT_NE(src.model.normal_map, 0);
    src.set_flag(BODY_GRAVITY, false);
    src.angular_velocity = vec3(1, 2, 3);
    src.model.orientation.m[0] = -1.0f;

    dst.clone(src);
    EXPECT_EQ(dst.model.vertices, src.model.vertices);
    EXPECT_EQ(dst.model.indices, src.model.indices);
    EXPECT_EQ(dst.model.num_vertices, 3);
    EXPECT_EQ(dst.model.num_indices, 3);
    EXPECT_EQ(dst.model.vertex_buffer, src.model.vertex_buffer);
    EXPECT_EQ(dst.model.index_buffer, src.model.index_buffer);
    EXPECT_EQ(dst.model.texture, src.model.texture);
    EXPECT_EQ(dst.model.normal_map, 0);
    EXPECT_EQ(dst.model.vbo_image, nullptr);  // the source keeps ownership
    EXPECT_EQ(dst.model.orientation.m[0], 1.0f);
    expect_vec(dst.model.aabb[7], vec3(2, 4, 6));
    expect_vec(dst.model.center, src.model.center);
    EXPECT_FALSE(dst.flag(BODY_GRAVITY));
    expect_vec(dst.angular_velocity, vec3(1, 2, 3));
}

TEST(Model, LoadRecomputesTheOwnersMass) {
    ScratchMedia scratch;
    // A 20 x 40 x 10 box: mass 8000 / 800 = 10 would hide the recalc, so use 40 x 40 x 10.
    ASSERT_TRUE(write_model("media/box", {model_vertex(0, 0, 0), model_vertex(40, 40, 10)}, {0, 1, 0}));
    Graphics gfx;
    Entity e;
    e.rigid = new RigidBody(&e);
    e.model = &e.rigid->model;
    ASSERT_TRUE(e.rigid->load(gfx, "media/box"));
    EXPECT_FLOAT_EQ(e.rigid->mass, 20.0f);
}

TEST(Model, RenderDrawsTheTrianglesOnce) {
    ScratchMedia scratch;
    ASSERT_TRUE(write_model("media/quad", {model_vertex(0, 0, 0), model_vertex(1, 0, 0),
                                           model_vertex(1, 1, 0), model_vertex(0, 1, 0)},
                            {0, 1, 2, 0, 2, 3}));
    Graphics gfx;
    Model m;
    ASSERT_TRUE(m.load(gfx, "media/quad"));
    gfx.drawcalls = gfx.triangles = 0;
    m.render(gfx);
    m.flags = MODEL_ADDITIVE;
    m.render(gfx);
    EXPECT_EQ(gfx.drawcalls, 2);
    EXPECT_EQ(gfx.triangles, 4);
}

TEST(Model, MatrixAndFrameFollowOrientationAndOwner) {
    Entity e;
    e.position = vec3(10, 0, 0);
    Model m(&e);
    m.center = vec3(1, 1, 1);
    float out[16];
    m.get_matrix(out);
    const float identity_translated[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, -1, -1, 1};
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(out[i], identity_translated[i]) << i;

    // A quarter turn about y: rows right (0, 0, -1), up (0, 1, 0), back (1, 0, 0).
    m.orientation = matrix3(0, 0, -1, 0, 1, 0, 1, 0, 0);
    m.get_matrix(out);
    vec3 rc = m.orientation * m.center;
    const float turned[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10 - rc.x, -rc.y, -rc.z, 1};
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(out[i], turned[i]) << i;

    Frame f;
    f.reset();
    m.get_frame(f);
    expect_vec(f.up, vec3(0, 1, 0));
    expect_vec(f.forward, vec3(-1, 0, 0));
    expect_vec(f.pos, vec3(10, 0, 0));
    vec3 forward;
    e.model = &m;
    m.get_forward_vector(forward);
    expect_vec(forward, vec3(1, 0, 0));
    e.model = nullptr;
}

}  // namespace
