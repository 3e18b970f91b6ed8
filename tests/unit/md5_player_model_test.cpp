// The tree's own player model (media/md5): it loads as the engine loads it, stands on its feet
// facing +x with outward normals, and its two animations move it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/common.h"
#include "render/md5model.h"
#include "support/scratch.h"

namespace {

const char* const mesh_path = "media/md5/zcc.md5mesh";
const char* animation_paths[2] = {"media/md5/chaingun_stand_fire.md5anim", "media/md5/chaingun_idle.md5anim"};

struct skinned_t {
    std::vector<vertex_t> v = std::vector<vertex_t>(md5_max_vertices);
    std::vector<int> idx = std::vector<int>(md5_max_indices);
    int ni = 0, nv = 0;
};

skinned_t skin(const MD5& md5, int anim, int frame) {
    const md5_anim_t& a = md5.anims[(size_t)anim];
    std::vector<md5_joint_t> skeleton((size_t)a.num_joints);
    md5_build_frame(a, frame, skeleton.data());
    skinned_t s;
    md5.PrepareMesh(0, skeleton.data(), s.ni, s.idx.data(), s.v.data(), s.nv);
    return s;
}

// The vertex furthest along `axis`.
const vertex_t& extreme(const skinned_t& s, const vec3& axis) {
    int best = 0;
    for (int i = 1; i < s.nv; i++)
        if (s.v[(size_t)i].position * axis > s.v[(size_t)best].position * axis) best = i;
    return s.v[(size_t)best];
}

// A vertex of the triangle whose centre lies furthest along `axis`: a face on the outside there.
const vertex_t& outermost_face(const skinned_t& s, const vec3& axis) {
    int best = 0;
    float best_at = -1e30f;
    for (int t = 0; t + 2 < s.ni; t += 3) {
        const vec3 c = s.v[(size_t)s.idx[(size_t)t]].position + s.v[(size_t)s.idx[(size_t)t + 1]].position +
                       s.v[(size_t)s.idx[(size_t)t + 2]].position;
        if (c * axis > best_at) {
            best_at = c * axis;
            best = s.idx[(size_t)t];
        }
    }
    return s.v[(size_t)best];
}

float largest_move(const skinned_t& a, const skinned_t& b) {
    float m = 0;
    for (int i = 0; i < a.nv; i++) {
        const vec3 d = a.v[(size_t)i].position - b.v[(size_t)i].position;
        m = std::fmax(m, std::sqrt(d * d));
    }
    return m;
}

class PlayerModel : public ::testing::Test {
protected:
    ScratchMedia scratch;
    void SetUp() override { ASSERT_TRUE(scratch.link("md5")); }
};

TEST_F(PlayerModel, LoadsAsTheEngineLoadsItWithTheIdleCurrent) {
    Graphics gfx;
    MD5Model model;
    const int before = console_view_size();
    ASSERT_TRUE(model.load(mesh_path, animation_paths, 2, gfx, 0));
    EXPECT_EQ(model.num_anims(), 2);
    EXPECT_EQ(model.current, 1) << "the idle animation, loaded last";
    ASSERT_EQ(model.model.meshes.size(), 1u);
    EXPECT_STREQ(model.model.meshes[0].shader, "md5/zcc");
    EXPECT_GT(model.texture_ids[0], 0) << "media/md5/zcc.tga";
    EXPECT_GT(model.normal_ids[0], 0) << "media/md5/zcc_normal.tga";
    for (int k = before; k < console_view_size(); k++)
        EXPECT_EQ(std::string(console_view_row(k)).find("Unable"), std::string::npos) << console_view_row(k);
    for (const md5_anim_t& a : model.anims) EXPECT_GE(a.num_frames, 8);
    // Every vertex's weights add up to one.
    const md5_mesh_t& mesh = model.model.meshes[0];
    for (const md5_vertex_t& v : mesh.verts) {
        float sum = 0;
        for (int k = 0; k < v.count; k++) sum += mesh.weights[(size_t)(v.start + k)].bias;
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
    model.destroy_buffers(gfx);
}

TEST_F(PlayerModel, StandsOnItsFeetFacingPlusXWithOutwardNormals) {
    MD5 md5;
    ASSERT_TRUE(md5.load_md5(mesh_path));
    ASSERT_EQ(md5.load_md5_animation(animation_paths[1]), 0);
    const skinned_t s = skin(md5, 0, 0);
    ASSERT_GT(s.nv, 0);
    // The player box of the game: feet 24 units below the body's centre, the head at about 32.
    const vertex_t& sole = extreme(s, vec3(0, -1, 0));
    const vertex_t& top = extreme(s, vec3(0, 1, 0));
    const vertex_t& front = extreme(s, vec3(1, 0, 0));
    EXPECT_NEAR(sole.position.y, -24.0f, 0.5f);
    EXPECT_NEAR(top.position.y, 31.0f, 1.5f);
    EXPECT_GT(front.position.x, 4.5f) << "the visor looks along +x";
    // Front faces wind clockwise, so the normals point out of the figure.
    EXPECT_LT(outermost_face(s, vec3(0, -1, 0)).normal.y, -0.99f) << "the soles face down";
    EXPECT_GT(outermost_face(s, vec3(0, 1, 0)).normal.y, 0.99f);
    EXPECT_GT(outermost_face(s, vec3(1, 0, 0)).normal.x, 0.99f);
    EXPECT_GT(outermost_face(s, vec3(0, 0, 1)).normal.z, 0.99f) << "the right arm's outer side";
    for (int i = 0; i < s.nv; i++) {
        const vec3& n = s.v[(size_t)i].normal;
        EXPECT_NEAR(std::sqrt(n * n), 1.0f, 1e-4f) << i;
    }
}

TEST_F(PlayerModel, BothAnimationsMoveItAndTheWalkMovesItMore) {
    MD5 md5;
    ASSERT_TRUE(md5.load_md5(mesh_path));
    ASSERT_EQ(md5.load_md5_animation(animation_paths[0]), 0);
    ASSERT_EQ(md5.load_md5_animation(animation_paths[1]), 0);
    const float walk = largest_move(skin(md5, 0, 0), skin(md5, 0, 4));
    const float idle = largest_move(skin(md5, 1, 0), skin(md5, 1, 4));
    EXPECT_GT(walk, 8.0f) << "a foot swings forward";
    EXPECT_GT(idle, 0.3f);
    EXPECT_LT(idle, walk);
    // The walk loops: its last frame is close to its first.
    const md5_anim_t& w = md5.anims[0];
    EXPECT_LT(largest_move(skin(md5, 0, 0), skin(md5, 0, w.num_frames - 1)), walk / 2);
}

}  // namespace
