// Movers and touch triggers on real OpenArena maps, headless: the game's set-up runs on the loaded
// map, then a scripted player body stands in each teleporter, jump pad, door, plat, train and
// bobbing part, and is teleported, launched, or sees the part move.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/movers.h"
#include "game/player.h"
#include "game/quake3.h"
#include "physics/rigidbody.h"
#include "support/content_on_maps.h"
#include "support/map_session.h"
#include "support/recording_game.h"
#include "support/scratch.h"

namespace {

// A map loaded with a player of the given kind in slot 0, and the arena game's world pass over
// it (the recording game takes the engine's calls; the arena game is not given its assets).
class MoverSession : public MapSession {
public:
    Quake3 world;

    MoverSession(const std::string& map, playertype_t kind) {
        if (!load(map)) return;
        world.host = &engine;
        // As the game's load does: the per-entity model set-up, then the movers'.
        for (Entity* e : engine.entity_list)
            if (e) world.map_model(*e);
        world.setup_func(engine.entity_list, engine.bsp);
        add_player(kind == PLAYER_LOCAL ? ENT_LOCAL_PLAYER : ENT_BOT);
        player->player->type = kind;
        player->player->health = 100;
    }
    // The map goes before the arena game that set its movers up.
    ~MoverSession() {
        world.host = nullptr;
        engine.unload();
    }
    void place(const vec3& p) {
        player->position = p;
        body->prev_position = p;
        body->velocity = vec3();
    }
    void tick() {
        input_t in = {};
        body->move(in, 1.0f);
        world.step_world(engine.entity_list);
        engine.dynamics();
    }
    // Nothing solid in the player's box at p.
    bool box_free(const vec3& p) {
        for (float x = -15; x <= 15; x += 15)
            for (float z = -15; z <= 15; z += 15)
                for (float y = -24; y <= 32; y += 4)
                    if (engine.bsp.point_contact(p + vec3(x, y, z), p + vec3(x, y, z)).inside) return false;
        return true;
    }
    std::vector<Entity*> of_type(int type) {
        std::vector<Entity*> out;
        for (size_t j = (size_t)engine.max_player; j < engine.entity_list.size(); j++) {
            Entity* e = engine.entity_list[j];
            if (e && e->ent_type == type) out.push_back(e);
        }
        return out;
    }
    Entity* named(const char* name) {
        for (size_t j = (size_t)engine.max_player; j < engine.entity_list.size(); j++) {
            Entity* e = engine.entity_list[j];
            if (e && e->keys && strcmp(e->keys->targetname, name) == 0) return e;
        }
        return nullptr;
    }
};

using OnMaps = ContentOnMaps<const char*>;

using TeleportersOnMaps = OnMaps;

// Standing in each teleporter, the player comes out 50 units above its destination.
TEST_P(TeleportersOnMaps, EveryTeleporterSendsThePlayerToItsDestination) {
    MoverSession s(GetParam(), PLAYER_LOCAL);
    ASSERT_TRUE(s.ready());
    std::vector<Entity*> teleporters = s.of_type(ENT_TRIGGER_TELEPORT);
    ASSERT_FALSE(teleporters.empty());
    int sent = 0;
    for (Entity* t : teleporters) {
        ASSERT_TRUE(t->trigger && t->keys);
        Entity* dest = s.named(t->keys->target);
        if (!dest) continue;  // a teleporter of a map whose destination is missing does nothing
        s.player->player->teleport_cooldown = 0;
        t->trigger->hidden = false;
        t->trigger->action_run = false;
        s.place(t->position);
        s.tick();
        EXPECT_LT((s.player->position - (dest->position + vec3(0, 50, 0))).magnitude(), 5.0f) << t->keys->target;
        sent++;
    }
    EXPECT_GT(sent, 0);
}

INSTANTIATE_TEST_SUITE_P(OpenArena, TeleportersOnMaps, ::testing::Values("oa_dm1", "oa_dm2", "oa_dm4", "oa_spirit3"));

using JumpPadsOnMaps = OnMaps;

// Standing on each jump pad, the player is thrown toward its target and flies off.
TEST_P(JumpPadsOnMaps, EveryJumpPadLaunchesThePlayerTowardItsTarget) {
    MoverSession s(GetParam(), PLAYER_BOT);
    ASSERT_TRUE(s.ready());
    std::vector<Entity*> pads = s.of_type(ENT_TRIGGER_PUSH);
    ASSERT_FALSE(pads.empty());
    for (Entity* pad : pads) {
        ASSERT_TRUE(pad->trigger && pad->keys);
        Entity* target = s.named(pad->keys->target);
        ASSERT_NE(target, nullptr) << pad->keys->target;
        pad->trigger->hidden = false;
        pad->trigger->action_run = false;
        // Standing in the pad's volume, clear of the floor under it.
        vec3 start = pad->position;
        for (float up = 0; up <= 60 && !s.box_free(start); up += 5) start = pad->position + vec3(0, up, 0);
        ASSERT_TRUE(s.box_free(start)) << pad->keys->target;
        s.place(start);
        s.tick();
        const vec3 aim = target->position - start;
        EXPECT_GT(s.body->velocity.magnitude(), 2.0f) << pad->keys->target;
        EXPECT_GT(s.body->velocity * aim, 0.0f) << pad->keys->target;
        // Carried toward the target: a pad that throws along the floor is slowed by the ground
        // rules at once, so the distance asked for is modest.
        const vec3 dir = aim * (1.0f / aim.magnitude());
        float farthest = 0;
        for (int t = 0; t < 40; t++) {
            s.tick();
            farthest = std::max(farthest, (s.player->position - start) * dir);
        }
        EXPECT_GT(farthest, 16.0f) << pad->keys->target;
    }
}

INSTANTIATE_TEST_SUITE_P(OpenArena, JumpPadsOnMaps, ::testing::Values("oa_dm7", "oa_ctf2"));

using DoorsOnMaps = OnMaps;

// A player beside each door and plat moves it by its travel; gone far away, it comes back.
TEST_P(DoorsOnMaps, DoorsAndPlatsMoveForANearPlayer) {
    MoverSession s(GetParam(), PLAYER_LOCAL);
    ASSERT_TRUE(s.ready());
    int moved = 0;
    for (int type : {ENT_FUNC_DOOR, ENT_FUNC_PLAT}) {
        for (Entity* e : s.of_type(type)) {
            if (!brush_model_in_range(e->brush_model, s.engine.bsp)) continue;
            EXPECT_EQ(s.engine.bsp.model_type[e->brush_model], type);
            const vec3 before = s.engine.bsp.model_offset[e->brush_model];
            s.player->position = e->position;
            for (int t = 0; t < 150; t++) s.world.step_world(s.engine.entity_list);
            const vec3 open = s.engine.bsp.model_offset[e->brush_model];
            EXPECT_GT((open - before).magnitude(), type == ENT_FUNC_DOOR ? 49.0f : 8.0f) << type;
            s.player->position = e->position + vec3(5000, 0, 0);
            for (int t = 0; t < 1000; t++) s.world.step_world(s.engine.entity_list);
            EXPECT_LT((s.engine.bsp.model_offset[e->brush_model] - before).magnitude(), 0.5f) << type;
            moved++;
        }
    }
    EXPECT_GT(moved, 0);
}

INSTANTIATE_TEST_SUITE_P(OpenArena, DoorsOnMaps, ::testing::Values("oa_dm1", "oa_dm2", "oa_bases5"));

using RidesOnMaps = OnMaps;

// Trains and bobbing parts stay put with nobody near, and run once a bot (no local player, as
// on a dedicated server) stands by them; a train follows corners from its path.
TEST_P(RidesOnMaps, TrainsAndBobbingPartsRunWhileABotIsNear) {
    MoverSession s(GetParam(), PLAYER_BOT);
    ASSERT_TRUE(s.ready());
    int checked = 0;
    for (int type : {ENT_FUNC_TRAIN, ENT_FUNC_BOBBING}) {
        for (Entity* e : s.of_type(type)) {
            if (!brush_model_in_range(e->brush_model, s.engine.bsp) || !e->rigid) continue;
            // A bob shorter than the path radius counts as arrived at both ends: it only drifts.
            if (type == ENT_FUNC_BOBBING && e->mover && 2 * e->mover->height < e->rigid->path_radius) continue;
            ASSERT_GT(e->rigid->path_count, 0);
            ASSERT_LE(e->rigid->path_count, MAX_TRAIN_POINTS);
            const vec3 start = e->position;
            s.place(start + vec3(0, 0, 8000));  // far away
            for (int t = 0; t < 100; t++) s.tick();
            EXPECT_LT((e->position - start).magnitude(), 1.0f) << type;
            float farthest = 0;
            for (int t = 0; t < 400; t++) {
                s.player->position = e->position + vec3(0, 100, 0);  // the bot keeps beside it
                s.body->velocity = vec3();
                s.tick();
                farthest = std::max(farthest, (e->position - start).magnitude());
            }
            EXPECT_GT(farthest, 4.0f) << type;
            EXPECT_GT((s.engine.bsp.model_offset[e->brush_model]).magnitude() + farthest, 4.0f);
            checked++;
        }
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(OpenArena, RidesOnMaps, ::testing::Values("oa_dm2", "oa_ctf4ish", "oa_shouse"));

}  // namespace

namespace {

// A change-level trigger touched during the game step loads its map only once the step is done:
// the step finishes on the old list, and the new map is loaded after it.
TEST(ChangeLevelOnMaps, TheMapChangeRunsAfterTheStep) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "OpenArena content is not in media/";
    MoverSession s("oa_dm1", PLAYER_LOCAL);
    ASSERT_TRUE(s.ready());
    Entity* exit = new Entity();
    exit->ent_type = ENT_TRIGGER_CHANGELEVEL;
    exit->trigger = new Trigger(exit);
    exit->trigger->action.kind = ACTION_MAP;
    snprintf(exit->trigger->action.name, sizeof(exit->trigger->action.name), "maps/oa_dm4.bsp");
    exit->position = s.player->position;
    s.engine.entity_list.push_back(exit);
    s.world.step_world(s.engine.entity_list);
    EXPECT_STREQ(s.world.pending_map, "maps/oa_dm4.bsp");
    EXPECT_NE(std::string(s.engine.bsp.map_name).find("oa_dm1"), std::string::npos);  // not yet
    testing::internal::CaptureStdout();
    s.world.step(1);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(s.world.pending_map, "");
    EXPECT_TRUE(s.engine.bsp.loaded);
    EXPECT_NE(std::string(s.engine.bsp.map_name).find("oa_dm4"), std::string::npos);
}

}  // namespace
