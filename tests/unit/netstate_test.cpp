// The game's network state: the match record both ways, its refusals and the field-width rule, and
// the client copies of every network kind on a fresh or an occupied dynamic slot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/constructable.h"
#include "game/net_state.h"
#include "game/player.h"
#include "game/portal_camera.h"
#include "game/projectile.h"
#include "game/quake3.h"
#include "game/quake3_assets.h"
#include "game/trigger.h"
#include "physics/rigidbody.h"
#include "render/light.h"
#include "sound/speaker.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// Takes the match through the same two steps as a send, get_state() and then write_serverdata(),
// and returns the record at its full fixed size.
bytes_t state_bytes(Quake3& game) {
    serverdata_t s;
    game.get_state(&s);
    bytes_t out(serverdata_size);
    write_serverdata(s, out.data());
    return out;
}

// An engine with empty entity slots and a game attached to it. Tests occupy slots through
// add_player() or by hand, and read the results back through slot().
class NetState : public ::testing::Test {
protected:
    Engine engine;
    Quake3 game;

    void SetUp() override {
        // The three entities past max_dynamic let a test name a slot that exists and yet is not
        // dynamic.
        for (int i = 0; i < engine.max_dynamic + 3; i++) engine.entity_list.push_back(new Entity());
        game.host = &engine;
        // Game models told apart by their texture, so a copy shows which one it cloned.
        game.model_list = new Model[Quake3::max_models];
        game.num_models = 55;
        for (int k = 0; k < game.num_models; k++) game.model_list[k].texture = 1000 + k;
    }
    // Runs while engine and game still exist. The list is emptied after the deletes so that the
    // engine keeps no pointer to a dead entity.
    void TearDown() override {
        for (Entity* e : engine.entity_list) delete e;
        engine.entity_list.clear();
    }
    Entity& slot(int i) { return *engine.entity_list[(size_t)i]; }
    // Gives the slot a body and a player that points back at its entity. The slot should hold
    // neither beforehand, as the pointers are simply overwritten.
    Player* add_player(int i) {
        Entity& e = slot(i);
        e.rigid = new RigidBody(&e);
        e.player = new Player;
        e.player->entity = &e;
        return e.player;
    }
};

TEST_F(NetState, TheRecordsBytes) {
    game.warmup = true;
    game.warmup_time = 30;
    game.clock = 12;
    game.fraglimit = 20;
    game.timelimit = 10;
    game.red_score = 3;
    game.blue_score = 4;
    // Bytes 0 to 5 are the opening tag, 6 the warm-up flag (0xff or 0), 8 to 11 the warm-up time
    // and 12 to 15 the clock, both low byte first. Then come one byte each for fraglimit,
    // timelimit, red and blue score, the closing tag at 20 to 26 and a final zero: 28 bytes in
    // all.
    const bytes_t expected = {'<', 'd', 'a', 't', 'a', '>', 0xff, 0, 30, 0, 0, 0, 12, 0,   0,   0,
                              20,  10,  3,   4,   '<', '/', 'd', 'a', 't', 'a', '>', 0};
    EXPECT_EQ(state_bytes(game), expected);
    game.warmup = false;
    game.clock = -2;
    bytes_t b = state_bytes(game);
    EXPECT_EQ(b[6], 0);
    // The clock is signed: -2 travels as fe ff ff ff.
    EXPECT_EQ(bytes_t(b.begin() + 12, b.begin() + 16), (bytes_t{0xfe, 0xff, 0xff, 0xff}));
}

TEST_F(NetState, LimitsAndScoresAreClampedToTheirByteNeverWrapped) {
    // Plain truncation to a byte would turn 256 into 0 and 300 into 44, both believable limits;
    // clamping gives 255 for each, and 0 for -3.
    const struct {
        int value;
        int arrives;
    } rows[] = {{0, 0}, {44, 44}, {255, 255}, {256, 255}, {300, 255}, {100000, 255}, {-3, 0}};
    for (auto row : rows) {
        EXPECT_EQ(clamp_state_field(row.value), row.arrives);
        game.fraglimit = game.timelimit = game.red_score = game.blue_score = row.value;
        bytes_t b = state_bytes(game);
        // A new client for each row, so a value left by the row before cannot satisfy the checks.
        Quake3 client;
        ASSERT_TRUE(client.set_state(b.data(), b.size()));
        EXPECT_EQ(client.fraglimit, row.arrives) << row.value;
        EXPECT_EQ(client.timelimit, row.arrives) << row.value;
        EXPECT_EQ(client.red_score, row.arrives) << row.value;
        EXPECT_EQ(client.blue_score, row.arrives) << row.value;
    }
}

TEST_F(NetState, ShortInputAndDamagedTagsChangeNothing) {
    game.warmup = false;
    game.clock = 99;
    game.fraglimit = 7;
    bytes_t b = state_bytes(game);
    // Makes the record differ from the client below in warm-up and timelimit, as it already does
    // in clock, so a refusal that had applied part of it would show.
    b[6] = 0xff;
    b[17] = 42;
    Quake3 client;
    client.warmup = false;
    client.clock = 5;
    client.timelimit = 1;
    // Tries each length from 0 to one byte short of the whole record.
    for (size_t cut = 0; cut < serverdata_size; cut++) EXPECT_FALSE(client.set_state(b.data(), cut)) << cut;
    EXPECT_FALSE(client.set_state(nullptr, 28));
    // The first and last byte of the opening tag (0, 5) and of the closing tag (20, 26). Flipping
    // one bit in one of them is enough for a refusal.
    for (size_t at : {0u, 5u, 20u, 26u}) {
        bytes_t bad = b;
        bad[at] ^= 0x20;
        EXPECT_FALSE(client.set_state(bad.data(), bad.size())) << at;
    }
    EXPECT_FALSE(client.warmup);
    EXPECT_EQ(client.clock, 5);
    EXPECT_EQ(client.timelimit, 1);
    // A record followed by more bytes of the datagram is fine.
    b.resize(60, 0x55);
    EXPECT_TRUE(client.set_state(b.data(), b.size()));
    EXPECT_TRUE(client.warmup);
    EXPECT_EQ(client.timelimit, 42);
    EXPECT_EQ(client.clock, 99);
}

TEST_F(NetState, AnEndedWarmUpRestartsTheClientsMatch) {
    Player* p = add_player(2);
    p->frags = 5;
    p->deaths = 2;
    p->shots = 40;
    p->excellents = 1;
    game.warmup = true;
    game.game_over = true;
    game.prepare_said = true;
    game.frags_left_said[1] = true;
    engine.netcode.client = true;  // the program that takes its match from a server
    engine.input.scores = 1;       // the score board held

    Quake3 server;
    server.warmup = true;
    server.clock = 20;
    // The first record still says warm-up, so it must update the client without a restart. The
    // restart hangs on the change from warm-up to no warm-up between two records.
    bytes_t b = state_bytes(server);
    ASSERT_TRUE(game.set_state(b.data(), b.size()));
    EXPECT_EQ(p->frags, 5);  // still warming up: nothing restarts
    EXPECT_TRUE(game.warmup);

    server.warmup = false;
    server.clock = 3;
    server.red_score = 2;
    b = state_bytes(server);
    ASSERT_TRUE(game.set_state(b.data(), b.size()));
    EXPECT_FALSE(game.warmup);
    EXPECT_FALSE(game.game_over);
    EXPECT_FALSE(game.prepare_said);
    EXPECT_FALSE(game.frags_left_said[1]);
    EXPECT_EQ(p->frags + p->deaths + p->shots + p->excellents, 0);
    EXPECT_EQ(engine.input.scores, 0) << "the score board's key is let go";
    // The restart clears the old match but must not wipe what the same record brought: its clock
    // of 3 and red score of 2 are still there.
    EXPECT_EQ(game.clock, 3);
    EXPECT_EQ(game.red_score, 2);
}

// ---- client copies by network kind

struct kind_row_t {
    int kind;
    int game_model;  // cloned model, -1 none (items load their own file)
    bool projectile, trigger, light, trail, gravity, noclip;
    const char* action;  // an item's pick-up command
};

// One row per kind. Row 6, for example, expects a clone of game model 0 (texture 1000), a
// projectile, a light and a trail, but no trigger and no gravity. The rows with an action are the
// items: they have a trigger and gravity and name no game model here.
const kind_row_t kind_rows[] = {
    {0, -1, false, false, false, false, false, false, nullptr},
    {1, 4, true, false, false, false, false, true, nullptr},
    {2, 5, true, false, false, false, false, true, nullptr},
    {3, 2, false, false, false, false, false, false, nullptr},
    {4, 3, false, false, false, false, false, false, nullptr},
    {5, 6, true, false, false, false, false, true, nullptr},
    {6, 0, true, false, true, true, false, false, nullptr},
    {7, -1, false, true, false, false, true, false, "weapon_rocketlauncher"},
    {8, 1, true, false, false, true, true, false, nullptr},
    {9, -1, false, true, false, false, true, false, "weapon_grenadelauncher"},
    {10, 17, true, false, false, false, true, true, nullptr},
    {11, -1, false, true, false, false, true, false, "weapon_lightning"},
    {12, 18, true, false, false, false, true, true, nullptr},
    {13, -1, false, true, false, false, true, false, "weapon_railgun"},
    {14, 18, true, false, true, false, false, false, nullptr},
    {15, -1, false, true, false, false, true, false, "weapon_plasma"},
    {16, -1, false, true, false, false, true, false, "weapon_shotgun"},
    {17, -1, false, true, false, false, true, false, "weapon_machinegun"},
    {18, -1, false, true, false, false, true, false, "quaddamage"},
    {19, -1, false, true, false, false, true, false, "haste"},
    {20, -1, false, true, false, false, true, false, "regeneration"},
    {21, -1, false, true, false, false, true, false, "invisibility"},
    {22, -1, false, true, false, false, true, false, "flight"},
    {23, -1, false, true, false, false, true, false, "blue_flag"},
    {24, -1, false, true, false, false, true, false, "red_flag"},
};

// Turns an action into its text, so two actions can be compared as strings and a mismatch prints
// readably.
std::string action_of(const trigger_action_t& a) {
    char s[128];
    action_text(a, s, sizeof(s));
    return s;
}

TEST_F(NetState, EveryNetworkKindGetsItsComponents) {
    // A kind added to the game without a row here fails at once instead of going untested.
    ASSERT_EQ(sizeof(kind_rows) / sizeof(kind_rows[0]), (size_t)net_kind_count);
    for (const kind_row_t& row : kind_rows) {
        SCOPED_TRACE("kind " + std::to_string(row.kind));
        // Slot 16 is the first dynamic one. Each kind gets a slot of its own, 16 to 40, which
        // keeps all the copies alive for the detailed checks after the loop.
        const int index = 16 + row.kind;
        ASSERT_TRUE(game.make_dynamic_ent(row.kind, index));
        Entity& e = slot(index);
        EXPECT_EQ(e.net_type, row.kind);
        EXPECT_EQ(e.rigid != nullptr, row.kind != 0);
        if (e.rigid) {
            // The entity draws the model inside its own body, not the shared entry in model_list.
            EXPECT_EQ(e.model, &e.rigid->model);
            if (row.game_model >= 0) {
                EXPECT_EQ(e.rigid->model.texture, 1000 + row.game_model);
            }
            EXPECT_EQ(e.rigid->flag(BODY_GRAVITY), row.gravity);
            EXPECT_EQ(e.rigid->flag(BODY_NOCLIP), row.noclip);
        }
        EXPECT_EQ(e.projectile != nullptr, row.projectile);
        EXPECT_EQ(e.trigger != nullptr, row.trigger);
        EXPECT_EQ(e.light != nullptr, row.light);
        EXPECT_EQ((e.flags & ENT_TRAIL) != 0, row.trail);
        EXPECT_EQ(e.trail_count, row.trail ? 5000 : 0);
        EXPECT_EQ(e.player, nullptr);
        if (row.action) {
            EXPECT_EQ(action_of(e.trigger->action), action_of(item_action(row.action)));
            ASSERT_NE(net_item(row.kind), nullptr);
            EXPECT_TRUE(e.rigid->flag(BODY_DAMP_ANGULAR) && e.rigid->flag(BODY_DAMP_LINEAR));
        } else {
            EXPECT_EQ(net_item(row.kind), nullptr);
        }
    }
    // The details the drawing and sounds use.
    EXPECT_EQ(slot(16 + 1).flags & ENT_VISIBLE, ENT_VISIBLE);
    EXPECT_EQ(slot(16 + 1).leaf, 1);
    EXPECT_EQ(slot(16 + 1).rigid->model.flags, MODEL_ADDITIVE | MODEL_NO_CULL);
    EXPECT_EQ(slot(16 + 1).projectile->frames, 10);
    EXPECT_EQ(slot(16 + 4).rigid->landing_sound, 299);
    EXPECT_EQ(slot(16 + 6).projectile->fly_sound, 246);
    EXPECT_FLOAT_EQ(slot(16 + 6).light->intensity, 1000.0f);
    EXPECT_FLOAT_EQ(slot(16 + 14).light->color.z, 1.0f);
    EXPECT_FLOAT_EQ(slot(16 + 14).light->color.x, 0.0f);
    EXPECT_EQ(slot(16 + 8).projectile->fuse, 120);
    EXPECT_FLOAT_EQ(slot(16 + 8).rigid->restitution, 0.9f);
    // The dropped plasma gun is the game's own plasma gun model.
    EXPECT_STREQ(net_item(15)->model, "media/models/weapons2/plasma/plasma");
}

// Two tables must stay in step: an item's game_model is an index into game_models, and the name
// found there must equal the item's own model name. Reordering game_models without updating the
// items fails here. The range is asserted first because the index is then used; kinds that are not
// items are skipped.
TEST(NetItems, EachItemClonesTheGameModelLoadedFromItsFile) {
    for (int kind = 0; kind < net_kind_count; kind++) {
        const net_item_t* item = net_item(kind);
        if (!item) continue;
        SCOPED_TRACE("kind " + std::to_string(kind));
        ASSERT_GE(item->game_model, 0);
        ASSERT_LT(item->game_model, game_model_count);
        EXPECT_STREQ(game_models[item->game_model], item->model);
    }
}

TEST_F(NetState, AKindPastTheTableLeavesAnEmptySlot) {
    // 25 is the first number past the table, -1 lies before it.
    for (int kind : {25, 26, 1000, -1}) {
        // The slot is occupied first, so its emptiness afterwards is the work of the call. An
        // unknown kind still returns true: it clears the slot like kind 0 and is not refused.
        add_player(40);
        slot(40).net_type = 6;
        EXPECT_TRUE(game.make_dynamic_ent(kind, 40));
        EXPECT_EQ(slot(40).rigid, nullptr);
        EXPECT_EQ(slot(40).player, nullptr);
        EXPECT_EQ(slot(40).net_type, 0);
    }
}

TEST_F(NetState, AnIndexOutsideTheDynamicSlotsIsRefused) {
    // 15 and 100 are the nearest slots outside the dynamic range, whose ends, 16 and 99, are
    // accepted below. -1 and 5000 have no entity at all, hence the bounds test before slot() is
    // used.
    for (int index : {-1, 0, 15, 100, 102, 5000}) {
        if (index >= 0 && index < (int)engine.entity_list.size()) add_player(index);
        EXPECT_FALSE(game.make_dynamic_ent(NET_KIND_ROCKET, index)) << index;
        if (index >= 0 && index < (int)engine.entity_list.size()) {
            // A refusal must come before any clearing: the player already in the slot stays.
            EXPECT_NE(slot(index).player, nullptr) << index;
            EXPECT_EQ(slot(index).projectile, nullptr) << index;
        }
    }
    EXPECT_TRUE(game.make_dynamic_ent(NET_KIND_ROCKET, 16));
    EXPECT_TRUE(game.make_dynamic_ent(NET_KIND_ROCKET, 99));
}

TEST_F(NetState, RebuildingAnOccupiedSlotKeepsNothingOfTheOldEntity) {
    Entity& e = slot(30);
    add_player(30);
    e.projectile = new Projectile;
    e.trigger = new Trigger(&e);
    e.keys = new entity_keys_t();
    e.mover = new mover_t();
    e.constructable = new Constructable();
    e.portal_camera = new PortalCamera(&e, engine.renderer.graphics, 0.25f, 1.0f, 100.0f, true);
    e.light = new Light(&e, 999, 1.0f);
    e.light->active = true;
    // The engine's list holds the same pointer as the entity, so a rebuild has to take the light
    // out of the list as well as off the entity; otherwise the list would keep a pointer to a
    // light that is gone.
    engine.lights.push_back(e.light);
    e.ent_type = ENT_SENTRY;
    // Sets all eight low bits, so a flag that survives the rebuild is seen.
    e.flags = 0xff;
    e.leaf = 7;
    e.trail_count = 9;
    e.brush_model = 3;

    ASSERT_TRUE(game.make_dynamic_ent(NET_KIND_BULLET_CASING, 30));
    EXPECT_EQ(e.player, nullptr);
    EXPECT_EQ(e.projectile, nullptr);
    EXPECT_EQ(e.trigger, nullptr);
    EXPECT_EQ(e.keys, nullptr);
    EXPECT_EQ(e.mover, nullptr);
    EXPECT_EQ(e.constructable, nullptr);
    EXPECT_EQ(e.portal_camera, nullptr);
    EXPECT_EQ(e.light, nullptr);
    EXPECT_TRUE(engine.lights.empty());
    EXPECT_EQ(e.ent_type, ENT_FREE);
    EXPECT_EQ(e.flags, ENT_VISIBLE);  // the casing's own flag, nothing left over
    EXPECT_EQ(e.leaf, 1);
    EXPECT_EQ(e.trail_count, 0);
    EXPECT_EQ(e.brush_model, -1);
    EXPECT_EQ(e.net_type, NET_KIND_BULLET_CASING);
    ASSERT_NE(e.rigid, nullptr);
    // Texture 1003 is game model 3, by the numbering of SetUp().
    EXPECT_EQ(e.rigid->model.texture, 1003);

    // A rocket rebuilt as a mark loses its light and trail.
    ASSERT_TRUE(game.make_dynamic_ent(NET_KIND_ROCKET, 30));
    // Confirms that the rocket did have a light, so its absence after the next rebuild means
    // something.
    ASSERT_NE(e.light, nullptr);
    ASSERT_TRUE(game.make_dynamic_ent(NET_KIND_PLASMA_MARK, 30));
    EXPECT_EQ(e.light, nullptr);
    EXPECT_EQ(e.flags & ENT_TRAIL, 0);
    EXPECT_EQ(e.trail_count, 0);
    EXPECT_EQ(e.rigid->model.texture, 1005);
    ASSERT_TRUE(game.make_dynamic_ent(NET_KIND_NONE, 30));
    EXPECT_EQ(e.rigid, nullptr);
    EXPECT_EQ(e.projectile, nullptr);
    EXPECT_EQ(e.flags, 0);
}

}  // namespace
