// MD5 meshes and animations: what the readers keep, the refusals of damaged texts (each with its
// message, the output untouched), frame skeletons, skinning into the engine's axes, and normals
// and tangents taken from the skinned positions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/common.h"
#include "fixtures/md5_writer.h"
#include "render/md5.h"
#include "support/scratch.h"
#include "support/unit_log_capture.h"

namespace {

void expect_vec(const vec3& got, const vec3& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

bool read_mesh(const std::string& text, md5_model_t& out) {
    return read_md5_mesh(text.data(), text.size(), "test.md5mesh", out);
}
bool read_anim(const std::string& text, md5_anim_t& out) {
    return read_md5_anim(text.data(), text.size(), "test.md5anim", out);
}

// A text with the first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(Md5Mesh, TwoJointFixtureKeepsJointQuotesDropsShaderQuotesAndRebuildsW) {
    Md5FixtureModel fixture = md5_two_joint_model();
    fixture.joints[1].orient = vec3(0.6f, 0, 0);
    md5_model_t m;
    ASSERT_TRUE(read_mesh(md5mesh_text(fixture), m));
    ASSERT_EQ(m.joints.size(), 2u);
    EXPECT_STREQ(m.joints[0].name, "\"origin\"");
    EXPECT_EQ(m.joints[0].parent, -1);
    expect_vec(m.joints[0].pos, vec3(1, 2, 3));
    // An unturned joint is the negative root (-1, 0, 0, 0), scalar first.
    EXPECT_FLOAT_EQ(m.joints[0].orient.s, -1.0f);
    EXPECT_FLOAT_EQ(m.joints[0].orient.x, 0.0f);
    EXPECT_NEAR(m.joints[1].orient.s, -0.8f, 1e-4f);
    EXPECT_FLOAT_EQ(m.joints[1].orient.x, 0.6f);
    EXPECT_EQ(m.joints[1].parent, 0);
    ASSERT_EQ(m.meshes.size(), 1u);
    EXPECT_STREQ(m.meshes[0].shader, "body");
    EXPECT_EQ(m.meshes[0].verts.size(), 4u);
    EXPECT_EQ(m.meshes[0].tris.size(), 2u);
    EXPECT_EQ(m.meshes[0].weights.size(), 4u);
    EXPECT_FLOAT_EQ(m.meshes[0].verts[2].st.x, 1.0f);
    EXPECT_EQ(m.meshes[0].tris[1].index[2], 3);
    EXPECT_STREQ(m.name, "test.md5mesh");
}

struct refusal_t {
    const char* what;
    std::function<std::string()> text;
    const char* message;
};

std::string mesh_with(const std::function<void(Md5FixtureModel&)>& change) {
    Md5FixtureModel m = md5_two_joint_model();
    change(m);
    return md5mesh_text(m);
}

Md5FixtureMesh square_of(int vertices) {
    Md5FixtureMesh mesh = md5_two_joint_model().meshes[0];
    mesh.verts.assign((size_t)vertices, Md5FixtureVert());
    for (int i = 0; i < vertices; i++) mesh.verts[(size_t)i].start = i % 4;
    return mesh;
}

TEST(Md5Mesh, DamagedTextsAreRefusedWithTheirMessageAndTheOutputUntouched) {
    const std::string good = md5mesh_text(md5_two_joint_model());
    const std::vector<refusal_t> cases = {
        {"vert 1 where 0 is expected", [&] { return replaced(good, "vert 0 ", "vert 1 "); },
         "Error: vertex not in expected order"},
        {"tri 1 first", [&] { return replaced(good, "tri 0 ", "tri 1 "); }, "Error: triangle not in expected order"},
        {"weight 2 first", [&] { return replaced(good, "weight 0 ", "weight 2 "); }, "Error: weight not in expected order"},
        {"33 meshes", [] { return mesh_with([](Md5FixtureModel& m) { m.meshes.assign(33, m.meshes[0]); }); },
         "numMeshes 33 outside 1 to 32"},
        {"9000 vertices", [] { return mesh_with([](Md5FixtureModel& m) { m.meshes[0] = square_of(9000); }); },
         "numverts 9000 outside 0 to 8192"},
        {"8193 vertices", [] { return mesh_with([](Md5FixtureModel& m) { m.meshes[0] = square_of(8193); }); },
         "numverts 8193 outside 0 to 8192"},
        {"2731 triangles (8193 indices)",
         [] {
             return mesh_with([](Md5FixtureModel& m) { m.meshes[0].tris.assign(2731, {0, 1, 2}); });
         },
         "numtris 2731 outside 0 to 2730"},
        {"numJoints 0", [] { return mesh_with([](Md5FixtureModel& m) { m.num_joints = 0; }); }, "numJoints 0 outside"},
        {"a joint short of numJoints", [] { return mesh_with([](Md5FixtureModel& m) { m.num_joints = 3; }); },
         "Couldnt read joint 2"},
        {"a joint past numJoints", [] { return mesh_with([](Md5FixtureModel& m) { m.num_joints = 1; }); },
         "more joints than numJoints 1"},
        {"a parent after its child", [] { return mesh_with([](Md5FixtureModel& m) { m.joints[0].parent = 1; }); },
         "joint 0 has parent 1"},
        {"a weight on joint 2 of 2", [] { return mesh_with([](Md5FixtureModel& m) { m.meshes[0].weights[3].joint = 2; }); },
         "weight 3 joint 2 outside the 2 joints"},
        {"a weight on joint -1", [] { return mesh_with([](Md5FixtureModel& m) { m.meshes[0].weights[0].joint = -1; }); },
         "weight 0 joint -1 outside"},
        {"a vertex's weights past the table",
         [] { return mesh_with([](Md5FixtureModel& m) { m.meshes[0].verts[3].count = 2; }); },
         "vertex 3 weights 3 to 5 outside the 4 weights"},
        {"a negative first weight", [] { return mesh_with([](Md5FixtureModel& m) { m.meshes[0].verts[1].start = -1; }); },
         "vertex 1 weights -1"},
        {"a triangle index of 4 of 4 vertices",
         [] { return mesh_with([](Md5FixtureModel& m) { m.meshes[0].tris[1][2] = 4; }); },
         "triangle 1 index 4 outside the 4 vertices"},
        {"a negative triangle index", [] { return mesh_with([](Md5FixtureModel& m) { m.meshes[0].tris[0][0] = -3; }); },
         "triangle 0 index -3"},
        {"fewer vertices than numverts", [] { return mesh_with([](Md5FixtureModel& m) { m.meshes[0].numverts = 5; }); },
         "Error: unexpected end of vert data"},
        {"more vertices than numverts", [] { return mesh_with([](Md5FixtureModel& m) { m.meshes[0].numverts = 3; }); },
         "vertex 3 past numverts 3"},
        {"fewer triangles than numtris", [] { return mesh_with([](Md5FixtureModel& m) { m.meshes[0].numtris = 3; }); },
         "Error: unexpected end of tri data"},
        {"fewer weights than numweights", [] { return mesh_with([](Md5FixtureModel& m) { m.meshes[0].numweights = 9; }); },
         "Error: unexpected end of weight data"},
        {"a second mesh missing", [] { return mesh_with([](Md5FixtureModel& m) { m.num_meshes = 2; }); },
         "Error: Unexpected end of mesh data"},
        {"a joint name without its closing quote", [&] { return replaced(good, "\"child\"", "\"child"); },
         "without its closing quote"},
        {"a shader without its closing quote", [&] { return replaced(good, "\"body\"", "\"body"); },
         "without its closing quote"},
        {"a joint name wider than its field (254 + quotes)",
         [] { return mesh_with([](Md5FixtureModel& m) { m.joints[1].name = std::string(254, 'j'); }); },
         "longer than its field"},
        {"a shader wider than its field", [] { return mesh_with([](Md5FixtureModel& m) { m.meshes[0].shader = std::string(256, 's'); }); },
         "longer than its field"},
        {"a word where a number belongs", [&] { return replaced(good, "vert 0 ( 0 0 )", "vert 0 ( zero 0 )"); },
         "Error reading vertex 0"},
        {"an infinite weight", [&] { return replaced(good, "weight 1 0 1 (", "weight 1 0 inf ("); },
         "Error reading weight 1"},
        {"an integer too wide for int", [&] { return replaced(good, "numverts 4", "numverts 99999999999"); },
         "numverts without a number"},
        {"cut inside the mesh", [&] { return good.substr(0, good.find("tri 1")); }, "Error: Unexpected end of mesh data"},
        {"cut inside the joints", [&] { return good.substr(0, good.find("\"child\"") + 3); },
         "without its closing quote"},
        {"cut after the counts", [&] { return good.substr(0, good.find("joints {")); }, "Error: no joints"},
        {"empty", [] { return std::string(); }, "Error: no joints"},
    };
    for (const refusal_t& c : cases) {
        SCOPED_TRACE(c.what);
        md5_model_t out;
        snprintf(out.name, sizeof out.name, "%s", "kept");
        out.joints.resize(1);
        LogCapture log;
        EXPECT_FALSE(read_mesh(c.text(), out));
        EXPECT_NE(log.text().find(c.message), std::string::npos) << log.text();
        EXPECT_STREQ(out.name, "kept");
        EXPECT_EQ(out.joints.size(), 1u);
        EXPECT_TRUE(out.meshes.empty());
    }
}

TEST(Md5Mesh, TheLimitsThemselvesAreTaken) {
    md5_model_t m;
    ASSERT_TRUE(read_mesh(mesh_with([](Md5FixtureModel& f) {
        f.meshes.assign(32, square_of(8192));
        f.meshes[0].tris.assign(2730, {0, 1, 2});
    }), m));
    EXPECT_EQ(m.meshes.size(), 32u);
    EXPECT_EQ(m.meshes[31].verts.size(), 8192u);
    EXPECT_EQ(m.meshes[0].tris.size(), 2730u);
}

TEST(Md5Mesh, MissingFileLeavesTheObjectUnloaded) {
    ScratchMedia scratch;
    MD5 md5;
    LogCapture log;
    EXPECT_FALSE(md5.load_md5("media/md5/none.md5mesh"));
    EXPECT_FALSE(md5.loaded);
    EXPECT_NE(log.text().find("failed to load md5 file media/md5/none.md5mesh"), std::string::npos);
}

std::string anim_with(const std::function<void(Md5FixtureAnim&)>& change) {
    Md5FixtureAnim a = md5_two_joint_anim(3);
    change(a);
    return md5anim_text(a);
}

TEST(Md5Anim, ReadsCountsHierarchyBaseAndFrames) {
    md5_anim_t a;
    ASSERT_TRUE(read_anim(md5anim_text(md5_two_joint_anim(3)), a));
    EXPECT_EQ(a.num_frames, 3);
    EXPECT_EQ(a.num_joints, 2);
    EXPECT_EQ(a.frame_rate, 24);
    EXPECT_EQ(a.num_components, 1);
    EXPECT_STREQ(a.hierarchy[1].name, "\"child\"");
    EXPECT_EQ(a.hierarchy[1].parent, 0);
    EXPECT_EQ(a.hierarchy[1].flags, 4);
    ASSERT_EQ(a.frames.size(), 3u);
    EXPECT_FLOAT_EQ(a.frames[2], 3.0f);
    EXPECT_EQ(a.bounds.size(), 3u);
    expect_vec(a.base[0].pos, vec3(1, 2, 3));
}

TEST(Md5Anim, DamagedTextsAreRefusedWithTheirMessageAndTheOutputUntouched) {
    const std::string good = md5anim_text(md5_two_joint_anim(3));
    const std::vector<refusal_t> cases = {
        {"zero frames", [] { return anim_with([](Md5FixtureAnim& a) { a.frames.clear(); }); }, "numFrames 0 outside"},
        {"a missing frame", [] { return anim_with([](Md5FixtureAnim& a) { a.num_frames = 4; }); },
         "missing frame 3 of 4"},
        {"a frame past numFrames", [] { return anim_with([](Md5FixtureAnim& a) { a.num_frames = 2; }); },
         "frame 2 past numFrames 2"},
        {"a frame out of order", [&] { return replaced(good, "frame 1 {", "frame 2 {"); },
         "frame 2 where frame 1 is expected"},
        {"a frame short of its values", [] { return anim_with([](Md5FixtureAnim& a) { a.frames[1].clear(); }); },
         "frame 1 has 0 of its 1 values"},
        {"a frame with a value too many", [] { return anim_with([](Md5FixtureAnim& a) { a.frames[0].push_back(7); }); },
         "frame 0 has more than 1 values"},
        {"a frame value that is no number", [&] { return replaced(good, "\t2 ", "\tnan "); }, "frame 1 value 0 is not a number"},
        {"cut inside the last frame", [&] { return good.substr(0, good.rfind("}")); }, "frame 2 is cut off after 1 values"},
        {"cut inside the hierarchy", [&] { return good.substr(0, good.find("\"child\"")); },
         "Error: Unexpected end of hierarchy"},
        {"a hierarchy name without its closing quote", [&] { return replaced(good, "\"child\"", "\"child"); },
         "without its closing quote"},
        {"a hierarchy name wider than its field (62 + quotes)",
         [] { return anim_with([](Md5FixtureAnim& a) { a.joints[1].name = std::string(62, 'h'); }); },
         "longer than its field"},
        {"a joint's components past numAnimatedComponents",
         [] { return anim_with([](Md5FixtureAnim& a) { a.joints[1].start = 1; }); }, "components 1 to 2 outside the 1"},
        {"flags past the six components", [] { return anim_with([](Md5FixtureAnim& a) { a.joints[0].flags = 64; }); },
         "joint 0 flags 64"},
        {"a parent after its child", [] { return anim_with([](Md5FixtureAnim& a) { a.joints[1].parent = 1; }); },
         "joint 1 has parent 1"},
        {"a bound short", [&] { return replaced(good, "\t( -1 -1 -1 ) ( 1 1 1 )\n}", "}"); }, "Error: Unexpected end of bound"},
        {"a bound unreadable", [&] { return replaced(good, "( -1 -1 -1 ) ( 1 1 1 )", "( -1 -1 ) ( 1 1 1 )"); },
         "Unable to read bound 0"},
        {"a base entry unreadable", [&] { return replaced(good, "( 0 0 1 ) ( 0 0 0 )", "( 0 0 1 ) ( 0 x 0 )"); },
         "Unable to read base 1"},
        {"no base frame", [&] { return replaced(good, "baseframe", "basefrαme"); }, "Error: Unexpected end of base"},
        {"empty", [] { return std::string(); }, "missing"},
    };
    for (const refusal_t& c : cases) {
        SCOPED_TRACE(c.what);
        md5_anim_t out;
        out.num_frames = 77;
        LogCapture log;
        EXPECT_FALSE(read_anim(c.text(), out));
        EXPECT_NE(log.text().find(c.message), std::string::npos) << log.text();
        EXPECT_EQ(out.num_frames, 77);
        EXPECT_TRUE(out.frames.empty());
    }
}

TEST(Md5Anim, AnAnimationOfAnotherSkeletonIsRefusedAndTheListKept) {
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("media/m.md5mesh", md5mesh_text(md5_two_joint_model())));
    Md5FixtureAnim three = md5_two_joint_anim(2);
    three.joints.push_back(three.joints[1]);
    three.joints[2].name = "third";
    ASSERT_TRUE(scratch.write("media/three.md5anim", md5anim_text(three)));
    Md5FixtureAnim reparented = md5_two_joint_anim(2);
    reparented.joints[1].parent = -1;
    ASSERT_TRUE(scratch.write("media/reparented.md5anim", md5anim_text(reparented)));
    ASSERT_TRUE(scratch.write("media/good.md5anim", md5anim_text(md5_two_joint_anim(2))));

    MD5 md5;
    EXPECT_EQ(md5.load_md5_animation("media/good.md5anim"), 1) << "an animation needs its mesh";
    ASSERT_TRUE(md5.load_md5("media/m.md5mesh"));
    ASSERT_EQ(md5.load_md5_animation("media/good.md5anim"), 0);
    LogCapture log;
    EXPECT_EQ(md5.load_md5_animation("media/three.md5anim"), 1);
    EXPECT_NE(log.text().find("Error: 3 joints, the mesh media/m.md5mesh has 2"), std::string::npos) << log.text();
    EXPECT_EQ(md5.load_md5_animation("media/reparented.md5anim"), 1);
    EXPECT_NE(log.text().find("joint 1 has parent -1, in the mesh 0"), std::string::npos) << log.text();
    EXPECT_EQ(md5.load_md5_animation("media/none.md5anim"), -1);
    EXPECT_NE(log.text().find("Unable to open media/none.md5anim"), std::string::npos);
    ASSERT_EQ(md5.anims.size(), 1u);
    EXPECT_STREQ(md5.anims[0].name, "media/good.md5anim");
}

// A root joint and an animation whose only joint takes `flags` from component `start` of values
// 0, 1, 2... (scaled down so the orientation stays a unit vector part).
TEST(Md5Frame, FlagBitsTakeTheNextValuesInOrder) {
    md5_anim_t a;
    a.num_frames = 1;
    a.num_joints = 1;
    a.num_components = 14;
    md5_hierarchy_t h;
    h.flags = 0x3A;  // pos.y, orient.x, orient.y, orient.z
    h.start = 10;
    a.hierarchy = {h};
    md5_base_t base;
    base.pos = vec3(7, 8, 9);
    base.orient = quaternion(-1, 0, 0, 0);
    a.base = {base};
    for (int k = 0; k < 14; k++) a.frames.push_back((float)k / 100.0f);
    md5_joint_t j;
    md5_build_frame(a, 0, &j);
    expect_vec(j.pos, vec3(7, 0.10f, 9));
    EXPECT_FLOAT_EQ(j.orient.x, 0.11f);
    EXPECT_FLOAT_EQ(j.orient.y, 0.12f);
    EXPECT_FLOAT_EQ(j.orient.z, 0.13f);
    EXPECT_NEAR(j.orient.s, -std::sqrt(1 - 0.0121f - 0.0144f - 0.0169f), 1e-4f);
}

// The vector part of a turn of +90 degrees about z, as the files store it: the reader rebuilds a
// negative scalar, so the stored part is that of the negated quaternion.
const vec3 quarter_turn_z(0, 0, -0.70710678f);

TEST(Md5Frame, AChildUnderATurnedParentAgainstHandArithmetic) {
    Md5FixtureAnim f = md5_two_joint_anim(1);
    f.joints[0].pos = vec3(1, 0, 0);
    f.joints[0].orient = quarter_turn_z;
    f.joints[1].flags = 0;
    f.joints[1].pos = vec3(2, 0, 0);
    f.num_components = 0;
    f.frames = {{}};
    md5_anim_t a;
    ASSERT_TRUE(read_anim(md5anim_text(f), a));
    md5_joint_t s[2];
    md5_build_frame(a, 0, s);
    // +90 degrees about z takes x to y: the child sits at (1, 0, 0) + (0, 2, 0).
    expect_vec(s[1].pos, vec3(1, 2, 0));
    expect_vec(md5_rotate(s[1].orient, vec3(1, 0, 0)), vec3(0, 1, 0));
    EXPECT_NEAR(s[1].orient.magnitude(), 1.0f, 1e-3f);

    // A vertex one unit along the child's x: (1, 2, 0) + (0, 1, 0) = (1, 3, 0), in the engine (1, 0, -3).
    Md5FixtureModel fm = md5_two_joint_model();
    fm.meshes[0].weights[0].joint = 1;
    fm.meshes[0].weights[0].pos = vec3(1, 0, 0);
    MD5 md5;
    ASSERT_TRUE(read_mesh(md5mesh_text(fm), md5.model));
    std::vector<vertex_t> v(md5_max_vertices);
    std::vector<int> idx(md5_max_indices);
    int ni = 0, nv = 0;
    md5.PrepareMesh(0, s, ni, idx.data(), v.data(), nv);
    expect_vec(v[0].position, vec3(1, 0, -3));
}

TEST(Md5Skin, OneWeightOnTheRootLandsInTheEngineAxes) {
    Md5FixtureModel fm = md5_two_joint_model();
    fm.meshes[0].weights[0].pos = vec3(0, 0, 1);
    MD5 md5;
    ASSERT_TRUE(read_mesh(md5mesh_text(fm), md5.model));
    std::vector<vertex_t> v(md5_max_vertices);
    std::vector<int> idx(md5_max_indices);
    int ni = 0, nv = 0;
    md5.PrepareMesh(0, md5.model.joints.data(), ni, idx.data(), v.data(), nv);
    ASSERT_EQ(nv, 4);
    ASSERT_EQ(ni, 6);
    EXPECT_EQ(idx[5], 3);
    // Root (1, 2, 3) plus (0, 0, 1) is (1, 2, 4): y up, so (1, 4, -2).
    expect_vec(v[0].position, vec3(1, 4, -2));
    EXPECT_FLOAT_EQ(v[2].texcoord.x, 1.0f);
    EXPECT_FLOAT_EQ(v[2].texcoord.y, -1.0f);
    EXPECT_EQ((unsigned)v[1].color, 0xFFFFFFFFu);
}

// A square in the file's z = 0 plane, wound clockwise seen from above (the engine's front face),
// faces up; a skeleton that turns the square about the file's x axis by 90 degrees turns its
// normal with it, in the engine's axes, once however many weights hold each vertex.
TEST(Md5Skin, NormalsFollowTheSkinnedPositionsInTheEngineAxes) {
    Md5FixtureModel fm = md5_two_joint_model();
    // Every vertex on both joints, half each, with the same turn: one turn, never two.
    Md5FixtureMesh& mesh = fm.meshes[0];
    mesh.weights.clear();
    for (int i = 0; i < 4; i++) {
        mesh.verts[(size_t)i].start = 2 * i;
        mesh.verts[(size_t)i].count = 2;
        const vec3 corner(mesh.verts[(size_t)i].s, mesh.verts[(size_t)i].t, 0);
        mesh.weights.push_back({0, 0.5f, corner});
        mesh.weights.push_back({1, 0.5f, corner + vec3(0, 0, -1)});  // the child is one unit up
    }
    mesh.tris = {{0, 2, 1}, {0, 3, 2}};
    MD5 md5;
    ASSERT_TRUE(read_mesh(md5mesh_text(fm), md5.model));
    std::vector<vertex_t> v(md5_max_vertices);
    std::vector<int> idx(md5_max_indices);
    int ni = 0, nv = 0;
    md5.PrepareMesh(0, md5.model.joints.data(), ni, idx.data(), v.data(), nv);
    for (int i = 0; i < 4; i++) expect_vec(v[(size_t)i].normal, vec3(0, 1, 0));

    // Both joints turned +90 degrees about the file's x: its z goes to -y, which is the engine's +z.
    md5_joint_t turned[2];
    for (int j = 0; j < 2; j++) {
        turned[j] = md5.model.joints[(size_t)j];
        turned[j].orient = quaternion(0.70710678f, 0.70710678f, 0, 0);
    }
    turned[1].pos = turned[0].pos + md5_rotate(turned[0].orient, vec3(0, 0, 1));
    md5.PrepareMesh(0, turned, ni, idx.data(), v.data(), nv);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        expect_vec(v[(size_t)i].normal, vec3(0, 0, 1));
        // The file's (1, 2, 3) plus the corner turned: (s, 0, t); in the engine (1 + s, 3 + t, -2).
        expect_vec(v[(size_t)i].position, vec3(1 + mesh.verts[(size_t)i].s, 3 + mesh.verts[(size_t)i].t, -2));
    }
}

// A vertex shared by two faces gets their normals summed by area and made unit: a face of twice
// the area with normal (0, 1, 0) and one with (1, 0, 0) give (1, 2, 0) / sqrt 5.
TEST(Md5Skin, ASharedVertexNormalIsTheNormalisedAreaWeightedSum) {
    vertex_t v[4] = {};
    v[0].position = vec3(0, 0, 0);
    v[1].position = vec3(2, 0, 0);
    v[2].position = vec3(0, 0, 1);
    v[3].position = vec3(0, 1, 0);
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    md5_generate_tangents(idx, 6, v, 4);
    const float r5 = std::sqrt(5.0f);
    expect_vec(v[0].normal, vec3(1 / r5, 2 / r5, 0));
    expect_vec(v[2].normal, vec3(1 / r5, 2 / r5, 0));
    expect_vec(v[1].normal, vec3(0, 1, 0));
    expect_vec(v[3].normal, vec3(1, 0, 0));
}

TEST(Md5Skin, TangentsFollowTheTextureAndDegenerateCoordinatesGiveX) {
    vertex_t v[3] = {};
    v[0].position = vec3(0, 0, 0);
    v[1].position = vec3(0, 0, 2);
    v[2].position = vec3(3, 0, 0);
    const int idx[3] = {0, 1, 2};
    md5_generate_tangents(idx, 3, v, 3);
    for (int i = 0; i < 3; i++) {
        expect_vec(vec3(v[i].tangent), vec3(1, 0, 0));
        EXPECT_FLOAT_EQ(v[i].tangent.w, 1.0f);
        expect_vec(v[i].normal, vec3(0, -1, 0));  // (3, 0, 0) x (0, 0, 2)
    }
    // s running along the engine's -z: the tangent points there.
    v[1].texcoord = vec2(-1, 0);
    v[2].texcoord = vec2(0, 1);
    md5_generate_tangents(idx, 3, v, 3);
    for (int i = 0; i < 3; i++) expect_vec(vec3(v[i].tangent), vec3(0, 0, -1));
}

}  // namespace
