// The animated model against a recording renderer: what a load makes on the GPU, which
// animation is current, which frame's buffers a draw binds, the refusals that make nothing, the
// release of everything made; and the player bodies the frame draws with it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/common.h"
#include "engine/engine.h"
#include "fixtures/draw_map.h"
#include "fixtures/md5_writer.h"
#include "game/player.h"
#include "physics/rigidbody.h"
#include "recording_graphics.h"
#include "render/md5model.h"
#include "support/scratch.h"
#include "support/unit_log_capture.h"

namespace {

void expect_near3(const float* got, const vec3& want) {
    EXPECT_NEAR(got[0], want.x, 1e-3f);
    EXPECT_NEAR(got[1], want.y, 1e-3f);
    EXPECT_NEAR(got[2], want.z, 1e-3f);
}

// A scratch media/ with the two-joint model (its image media/body.tga unless told not to), an
// animation of 10 frames and one of 4.
class Md5ModelGpu : public ::testing::Test {
protected:
    ScratchMedia scratch;
    Graphics gfx;
    MD5Model model;
    const char* paths[2] = {"media/ten.md5anim", "media/four.md5anim"};

    void SetUp() override {
        gpu.reset();
        ASSERT_TRUE(scratch.write("media/m.md5mesh", md5mesh_text(md5_two_joint_model())));
        ASSERT_TRUE(scratch.write("media/ten.md5anim", md5anim_text(md5_two_joint_anim(10))));
        ASSERT_TRUE(scratch.write("media/four.md5anim", md5anim_text(md5_two_joint_anim(4))));
        ASSERT_TRUE(scratch.write("media/body.tga", tga_solid(2, 2, 200, 100, 50, 255, true)));
    }

    void expect_nothing_made() {
        EXPECT_EQ(gpu.created_vertex + gpu.created_index + gpu.created_textures, 0);
        EXPECT_FALSE(model.ready);
        EXPECT_FALSE(model.loaded);
        EXPECT_TRUE(model.anims.empty());
    }
};

TEST_F(Md5ModelGpu, EveryFrameOfEveryAnimationGetsItsBuffersAndTheLastLoadedIsCurrent) {
    ASSERT_TRUE(model.load("media/m.md5mesh", paths, 2, gfx, 0));
    EXPECT_TRUE(model.ready);
    EXPECT_EQ(model.num_anims(), 2);
    EXPECT_EQ(model.current, 1);
    EXPECT_EQ(gpu.created_vertex, 14);  // 10 + 4 frames of one mesh
    EXPECT_EQ(gpu.created_index, 14);
    ASSERT_EQ(model.texture_ids.size(), 1u);
    EXPECT_GT(model.texture_ids[0], 0);
    EXPECT_EQ(model.normal_ids[0], -1) << "no body_normal.tga";

    // The ten-frame animation's frame f has the child joint 1 + f above the root; the square's
    // vertices hang on the root, so every frame's vertices are the bind square in the engine axes.
    const md5_buffer_t& ten = model.buffers[0];
    ASSERT_EQ(ten.num_frames, 10);
    const std::vector<vertex_t>& frame5 = gpu.vertex_buffers.at(ten.vertex_buffers[5]);
    ASSERT_EQ(frame5.size(), 4u);
    EXPECT_FLOAT_EQ(frame5[2].position.x, 2.0f);
    EXPECT_FLOAT_EQ(frame5[2].position.y, 3.0f);
    EXPECT_FLOAT_EQ(frame5[2].position.z, -3.0f);
    EXPECT_EQ(gpu.index_buffers.at(ten.index_buffers[5]), (std::vector<unsigned>{0, 1, 2, 0, 2, 3}));

    // render(25) of the current four-frame animation draws its frame 1; after select 0, frame 5.
    model.render(gfx, 25);
    ASSERT_EQ(gpu.draws.size(), 1u);
    EXPECT_EQ(gpu.draws[0].vertex_buffer, model.buffers[1].vertex_buffers[1]);
    EXPECT_TRUE(model.select_animation(0));
    model.render(gfx, 25);
    ASSERT_EQ(gpu.draws.size(), 2u);
    EXPECT_EQ(gpu.draws[1].vertex_buffer, ten.vertex_buffers[5]);
    EXPECT_EQ(gpu.draws[1].index_buffer, ten.index_buffers[5]);
    EXPECT_EQ(gpu.draws[1].texture, model.texture_ids[0]);
    EXPECT_EQ(gpu.draws[1].num_index, 6u);
    EXPECT_EQ(gpu.draws[1].num_verts, 4);
    // A frame before the first counts back from the last.
    model.render(gfx, -1);
    EXPECT_EQ(gpu.draws.back().vertex_buffer, ten.vertex_buffers[9]);
    // A body drawn in an animation of its own leaves the current one as it was; an animation
    // outside the loaded ones draws the current.
    model.render(gfx, 25, 1);
    EXPECT_EQ(gpu.draws.back().vertex_buffer, model.buffers[1].vertex_buffers[1]);
    EXPECT_EQ(model.current, 0);
    model.render(gfx, 25, 2);
    EXPECT_EQ(gpu.draws.back().vertex_buffer, ten.vertex_buffers[5]);
}

TEST_F(Md5ModelGpu, AnIndexOutsideTheAnimationsIsRefusedAndTheCurrentKept) {
    EXPECT_FALSE(model.select_animation(0)) << "nothing loaded";
    ASSERT_TRUE(model.load("media/m.md5mesh", paths, 2, gfx, 0));
    for (int index : {2, -1, 1000}) {
        SCOPED_TRACE(index);
        LogCapture log;
        EXPECT_FALSE(model.select_animation(index));
        EXPECT_NE(log.text().find("Invalid animation index"), std::string::npos);
        EXPECT_EQ(model.current, 1);
    }
}

TEST_F(Md5ModelGpu, ReleaseDeletesWhatWasMadeOnce) {
    ASSERT_TRUE(model.load("media/m.md5mesh", paths, 2, gfx, 0));
    model.destroy_buffers(gfx);
    EXPECT_EQ(gpu.deleted_vertex, gpu.created_vertex);
    EXPECT_EQ(gpu.deleted_index, gpu.created_index);
    EXPECT_EQ(gpu.deleted_textures, gpu.created_textures);
    EXPECT_EQ(gpu.bad_deletes, 0);
    EXPECT_TRUE(gpu.vertex_buffers.empty() && gpu.index_buffers.empty() && gpu.textures.empty());
    EXPECT_FALSE(model.ready);
    const size_t draws = gpu.draws.size();
    model.render(gfx, 0);
    EXPECT_EQ(gpu.draws.size(), draws);
    model.destroy_buffers(gfx);  // twice is harmless
    EXPECT_EQ(gpu.bad_deletes, 0);
    // Loaded again after the release.
    EXPECT_TRUE(model.load("media/m.md5mesh", paths, 1, gfx, 0));
}

TEST_F(Md5ModelGpu, AMissingImageLeavesBothTexturesUnsetWithOneMessage) {
    Md5FixtureModel fm = md5_two_joint_model();
    fm.meshes[0].shader = "nothing/here";
    ASSERT_TRUE(scratch.write("media/m.md5mesh", md5mesh_text(fm)));
    LogCapture log;
    ASSERT_TRUE(model.load("media/m.md5mesh", paths, 2, gfx, 0));
    EXPECT_EQ(model.texture_ids[0], -1);
    EXPECT_EQ(model.normal_ids[0], -1);
    const std::string text = log.text();
    const size_t at = text.find("Unable to load texture media/nothing/here.tga");
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find("Unable to load texture", at + 1), std::string::npos) << "one message";
    model.render(gfx, 0);
    ASSERT_FALSE(gpu.draws.empty());
    EXPECT_EQ(gpu.draws.back().texture, 0) << "drawn untextured, never with the name -1";
}

TEST_F(Md5ModelGpu, AShaderNameThatLeavesMediaIsNeverRead) {
    ASSERT_TRUE(scratch.write("secret.tga", tga_solid(2, 2, 1, 2, 3, 255, true)));
    Md5FixtureModel fm = md5_two_joint_model();
    fm.meshes[0].shader = "../secret";
    ASSERT_TRUE(scratch.write("media/m.md5mesh", md5mesh_text(fm)));
    LogCapture log;
    ASSERT_TRUE(model.load("media/m.md5mesh", paths, 2, gfx, 0));
    EXPECT_EQ(model.texture_ids[0], -1);
    EXPECT_EQ(gpu.created_textures, 0);
    EXPECT_NE(log.text().find("Refused texture path media/../secret.tga"), std::string::npos) << log.text();
}

TEST_F(Md5ModelGpu, RefusedLoadsMakeNothing) {
    Md5FixtureModel big = md5_two_joint_model();
    big.meshes[0].verts.assign(8193, Md5FixtureVert());
    ASSERT_TRUE(scratch.write("media/big.md5mesh", md5mesh_text(big)));
    Md5FixtureModel many = md5_two_joint_model();
    many.meshes.assign(33, many.meshes[0]);
    ASSERT_TRUE(scratch.write("media/many.md5mesh", md5mesh_text(many)));
    Md5FixtureAnim none = md5_two_joint_anim(1);
    none.frames.clear();
    ASSERT_TRUE(scratch.write("media/none.md5anim", md5anim_text(none)));
    Md5FixtureAnim three = md5_two_joint_anim(2);
    three.joints.push_back(three.joints[1]);
    ASSERT_TRUE(scratch.write("media/three.md5anim", md5anim_text(three)));
    std::string cut = md5anim_text(md5_two_joint_anim(3));
    ASSERT_TRUE(scratch.write("media/cut.md5anim", cut.substr(0, cut.size() / 2)));

    const char* zero_frames[2] = {"media/ten.md5anim", "media/none.md5anim"};
    const char* other_skeleton[1] = {"media/three.md5anim"};
    const char* truncated[1] = {"media/cut.md5anim"};
    const char* missing[1] = {"media/gone.md5anim"};
    const char* null_path[1] = {nullptr};
    const char* thirty_three[33];
    for (const char*& p : thirty_three) p = "media/ten.md5anim";
    struct refusal_t {
        const char* what;
        const char* mesh;
        const char** anims;
        int count;
        const char* message;
    } cases[] = {
        {"8193 vertices", "media/big.md5mesh", paths, 2, "numverts 8193 outside 0 to 8192"},
        {"33 meshes", "media/many.md5mesh", paths, 2, "numMeshes 33 outside 1 to 32"},
        {"zero frames", "media/m.md5mesh", zero_frames, 2, "numFrames 0 outside"},
        {"no animation path", "media/m.md5mesh", paths, 0, "0 animation paths, 1 to 32 are needed"},
        {"no path list", "media/m.md5mesh", nullptr, 2, "animation paths, 1 to 32 are needed"},
        {"a null path", "media/m.md5mesh", null_path, 1, "animation path 0 missing"},
        {"33 animations", "media/m.md5mesh", thirty_three, 33, "33 animation paths"},
        {"another skeleton", "media/m.md5mesh", other_skeleton, 1, "Error: 3 joints, the mesh media/m.md5mesh has 2"},
        {"a truncated animation", "media/m.md5mesh", truncated, 1, "Error loading md5"},
        {"a missing animation", "media/m.md5mesh", missing, 1, "Unable to open media/gone.md5anim"},
        {"a missing mesh", "media/gone.md5mesh", paths, 2, "failed to load md5 file media/gone.md5mesh"},
    };
    for (const refusal_t& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(model.load(c.mesh, c.anims, c.count, gfx, 0));
        EXPECT_NE(log.text().find(c.message), std::string::npos) << log.text();
        expect_nothing_made();
        model.render(gfx, 0);
        EXPECT_TRUE(gpu.draws.empty());
    }
}

// ---- the frame's player bodies

struct PlayerScene {
    Engine engine;
    PlayerScene() {
        const char* anims[1] = {"media/ten.md5anim"};
        EXPECT_TRUE(engine.player_model.load("media/m.md5mesh", anims, 1, engine.renderer.graphics, 0));
        engine.entity_list.assign(20, nullptr);
        for (Entity*& e : engine.entity_list) e = new Entity();
    }
    ~PlayerScene() {
        engine.player_model.destroy_buffers(engine.renderer.graphics);
        for (Entity* e : engine.entity_list) delete e;
        engine.entity_list.clear();
    }
    Player& add(int slot, playertype_t type) {
        Entity* e = engine.entity_list[(size_t)slot];
        e->rigid = new RigidBody(e);
        e->model = &e->rigid->model;
        e->player = new Player(e, 0, TEAM_NONE, ENT_BOT, nullptr);
        e->player->type = type;
        e->player->health = 100;
        e->flags |= ENT_VISIBLE;
        return *e->player;
    }
    int draws(bool show_local) {
        const size_t before = gpu.draws.size();
        matrix4 view(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), proj = view;
        engine.render_players(view, proj, true, show_local);
        return (int)(gpu.draws.size() - before);
    }
};

TEST_F(Md5ModelGpu, PlayersAreDrawnByKindVisibilityHealthAndTheLocalSwitch) {
    struct row_t {
        const char* what;
        playertype_t type;
        bool visible, local, server;
        int health;
        int drawn, drawn_with_local;
    } rows[] = {
        {"a visible bot", PLAYER_BOT, true, false, false, 100, 1, 1},
        {"a bot out of sight", PLAYER_BOT, false, false, false, 100, 0, 0},
        {"a dead bot", PLAYER_BOT, true, false, false, 0, 0, 0},
        {"the local player", PLAYER_LOCAL, true, true, false, 100, 0, 1},
        {"a remote player", PLAYER_REMOTE, true, false, false, 100, 1, 1},
        {"a spectator out of sight", PLAYER_SPECTATOR, false, false, false, 100, 1, 1},
        {"a client on a server", PLAYER_CLIENT, true, false, true, 100, 1, 1},
        {"a client seen elsewhere", PLAYER_CLIENT, true, false, false, 100, 0, 0},
        {"no player kind", PLAYER_NONE, true, false, false, 100, 0, 0},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.what);
        PlayerScene scene;
        Player& p = scene.add(3, r.type);
        p.local = r.local;
        p.health = r.health;
        if (!r.visible) scene.engine.entity_list[3]->flags &= (unsigned char)~ENT_VISIBLE;
        scene.engine.netcode.server = r.server;
        EXPECT_EQ(scene.draws(false), r.drawn);
        EXPECT_EQ(scene.draws(true), r.drawn_with_local);
    }
    // A player past the player slots is not a player body.
    PlayerScene scene;
    scene.add(16, PLAYER_BOT);
    EXPECT_EQ(scene.draws(true), 0);
    scene.add(0, PLAYER_BOT);
    scene.add(15, PLAYER_BOT);
    EXPECT_EQ(scene.draws(true), 2);
}

TEST_F(Md5ModelGpu, BodiesStandUprightFacingAlongTheirBodyAndAnimateWithTheTick) {
    PlayerScene scene;
    scene.add(2, PLAYER_BOT);
    Entity& e = *scene.engine.entity_list[2];
    e.position = vec3(10, 20, 30);
    // A body pitched down 45 degrees about x, looking along -z: its third row (0, s, c) laid flat
    // is (0, 0, 1), so the model's x goes to +z, its y stays up and its z goes to -x.
    const float c = std::sqrt(0.5f);
    e.rigid->model.orientation = matrix3(1, 0, 0, 0, c, -c, 0, c, c);  // rows right, up, back
    matrix4 m;
    Engine::player_model_matrix(e, false, m);
    const float want[12] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0};
    for (int k = 0; k < 12; k++) EXPECT_NEAR(m.m[k], want[k], 1e-4f) << k;
    EXPECT_NEAR(m.m[15], 1.0f, 1e-6f);
    expect_near3(m.m + 12, vec3(10, 20, 30));
    // A network client's bodies are taken at the crouch of 115: the pivot 115 lower, so the body
    // is drawn 115 units along its up axis (0, c, -c), and it keeps its own crouch.
    Engine::player_model_matrix(e, true, m);
    expect_near3(m.m + 12, vec3(10, 20 + 115 * c, 30 - 115 * c));
    EXPECT_EQ(e.rigid->crouch_height, 0);

    // Frame tick / 2 of the current animation.
    scene.engine.tick = 14;
    scene.draws(false);
    EXPECT_EQ(gpu.draws.back().vertex_buffer, scene.engine.player_model.buffers[0].vertex_buffers[7]);
    scene.engine.tick = 25;
    scene.draws(false);
    EXPECT_EQ(gpu.draws.back().vertex_buffer, scene.engine.player_model.buffers[0].vertex_buffers[2]);
    // The game's animation switch: a second animation does not exist here.
    EXPECT_TRUE(scene.engine.select_player_animation(0));
    EXPECT_FALSE(scene.engine.select_player_animation(1));
}

}  // namespace
