// Touch triggers on small entity lists made here, with no engine: typed actions for pick-ups,
// teleporters and jump pads, relay chains that reach themselves, and queued map changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/entity.h"
#include "game/player.h"
#include "game/quake3.h"
#include "game/trigger.h"
#include "physics/rigidbody.h"
#include "support/unit_entity_list.h"

namespace {

const int SLOTS = 16;  // player slots before the map entities

class World {
public:
    Quake3 game;
    std::vector<Entity*> list;
    World() {
        for (int i = 0; i < SLOTS; i++) list.push_back(new Entity());
        Entity* p = list[0];
        p->ent_type = ENT_LOCAL_PLAYER;
        attach_player(*p, PLAYER_LOCAL);
    }
    ~World() {
        for (Entity* e : list) delete e;
    }
    Player& player() { return *list[0]->player; }
    Entity* add(int type, const char* target, const char* targetname, vec3 position = vec3()) {
        return add_keyed_entity(list, type, target, targetname, position);
    }
    Entity* item(const char* action, bool health_capped) {
        Entity* e = add(5, "", "");
        e->trigger = new Trigger(e);
        e->trigger->action = item_action(action);
        e->trigger->health_capped = health_capped;
        return e;
    }
    void touch(Entity* e) { game.check_triggers(list[0]->player, e, 0, list); }
};

std::string text(const trigger_action_t& a) {
    char s[128];
    action_text(a, s, sizeof(s));
    return s;
}

TEST(TriggerActions, ItemTextsBecomeTypedActions) {
    struct row_t {
        const char* text;
        action_kind_t kind;
        int amount;
        const char* name;
    } rows[] = {{"health 25", ACTION_HEALTH, 25, ""},          {"armor 100", ACTION_ARMOR, 100, ""},
                {"damage 666", ACTION_DAMAGE, 666, ""},        {"weapon_railgun", ACTION_GIVE, 0, "weapon_railgun"},
                {"ammo_slugs 10", ACTION_GIVE, 10, "ammo_slugs"}, {"", ACTION_NONE, 0, ""}};
    for (const row_t& r : rows) {
        trigger_action_t a = item_action(r.text);
        EXPECT_EQ(a.kind, r.kind) << r.text;
        EXPECT_EQ(a.amount, r.amount) << r.text;
        EXPECT_STREQ(a.name, r.name) << r.text;
        EXPECT_EQ(text(a), r.text);
    }
}

TEST(TriggerActions, HealthIsRefusedAtOneHundredAndMegaHealthIsTaken) {
    World w;
    Entity* small = w.item("health 25", true);
    w.touch(small);
    EXPECT_EQ(w.player().health, 100);
    EXPECT_FALSE(small->trigger->hidden);
    Entity* mega = w.item("health 100", false);
    w.touch(mega);
    EXPECT_EQ(w.player().health, 200);
    EXPECT_TRUE(mega->trigger->hidden);
    // Spent: touching again gives nothing until the cooldown brings it back.
    w.player().health = 50;
    w.touch(mega);
    EXPECT_EQ(w.player().health, 50);
    mega->trigger->countdown = 0.0f;
    w.game.tick_triggers(w.list);  // the cooldown ends: the item is back
    w.touch(mega);
    EXPECT_EQ(w.player().health, 150);
}

TEST(TriggerActions, ATeleporterPlacesThePlayerAboveItsDestinationOncePerCooldown) {
    World w;
    w.add(76, "", "dest", vec3(500, 10, -200));
    Entity* tele = w.add(ENT_TRIGGER_TELEPORT, "dest", "");
    tele->trigger = new Trigger(tele);
    tele->trigger->action.kind = ACTION_TELEPORT;
    snprintf(tele->trigger->action.name, sizeof(tele->trigger->action.name), "dest");
    tele->trigger->wait = 0.0f;
    w.list[0]->rigid->velocity = vec3(3, -2, 1);
    w.touch(tele);
    EXPECT_FLOAT_EQ((w.list[0]->position - vec3(500, 60, -200)).magnitude(), 0.0f);
    EXPECT_FLOAT_EQ(w.list[0]->rigid->velocity.magnitude(), 0.0f);
    EXPECT_EQ(w.player().teleport_cooldown, 62);
    // While the cooldown runs, the same action does nothing.
    w.list[0]->position = vec3();
    w.game.run_action(w.list, 0, tele->trigger->action);
    EXPECT_FLOAT_EQ(w.list[0]->position.magnitude(), 0.0f);
}

TEST(TriggerActions, AJumpPadLaunchesTowardItsTarget) {
    World w;
    w.add(76, "", "top", vec3(0, 400, 300));
    trigger_action_t push;
    push.kind = ACTION_PUSH;
    snprintf(push.name, sizeof(push.name), "top");
    w.list[0]->rigid->velocity = vec3(0, -5, 0);
    w.game.run_action(w.list, 0, push);
    const vec3 v = w.list[0]->rigid->velocity;
    EXPECT_NEAR(v.y, 400 * 0.021f, 1e-4f);  // the fall is cut before the push adds
    EXPECT_NEAR(v.z, 300 * 0.021f, 1e-4f);
    EXPECT_EQ(w.player().jumppad_cooldown, 62);
}

TEST(TriggerTargets, RelaysThatReachThemselvesStop) {
    World w;
    Entity* button = w.add(ENT_FUNC_BUTTON, "r1", "");
    w.add(78, "r2", "r1");
    w.add(78, "r1", "r2");
    Entity* armor = w.add(4, "", "r2");
    armor->trigger = new Trigger(armor);
    armor->trigger->action = item_action("armor 5");
    for (Entity* e : w.list) w.game.check_target(w.list, button, e, 0);
    EXPECT_EQ(w.player().armor, 5);  // reached through the ring, fired once

    // A relay that names itself, reached once, forwards once: the zone of its name fires once.
    World v;
    Entity* self = v.add(78, "self", "self");
    Entity* hurt = v.add(ENT_TRIGGER_HURT, "", "self");
    hurt->trigger = new Trigger(hurt);
    hurt->trigger->action = item_action("damage 3");
    v.game.check_target(v.list, self, self, 0);
    EXPECT_EQ(v.player().health, 97);  // 3 taken once, with no armour to share it
}

// A brush volume the body stood in fires once for that body and passes on to what it targets.
TEST(TriggerTargets, ATouchedVolumeFiresOnceAndFiresItsTarget) {
    World w;
    Entity* volume = w.add(ENT_TRIGGER_MULTIPLE, "gift", "");
    volume->brush_model = 3;
    volume->trigger = new Trigger(volume);
    volume->trigger->action = item_action("armor 10");
    Entity* gift = w.add(4, "", "gift");
    gift->trigger = new Trigger(gift);
    gift->trigger->action = item_action("health 5");
    w.list[0]->rigid->touched_models.add(2);
    w.list[0]->rigid->touched_models.add(3);
    w.game.handle_model_trigger(w.list, volume, 0);
    EXPECT_EQ(w.player().armor, 10);
    EXPECT_EQ(w.player().health, 105);
    EXPECT_FALSE(w.list[0]->rigid->touched_models.has(3));  // taken out once run
    EXPECT_TRUE(w.list[0]->rigid->touched_models.has(2));
    w.list[0]->rigid->touched_models.add(3);
    w.game.handle_model_trigger(w.list, volume, 0);  // spent: hidden until its cooldown ends
    EXPECT_EQ(w.player().armor, 10);
}

TEST(TriggerTargets, RemovePowerupsDealsItsDamage) {
    World w;
    Entity* button = w.add(ENT_FUNC_BUTTON, "rp", "");
    w.add(81, "", "rp");
    for (Entity* e : w.list) w.game.check_target(w.list, button, e, 0);
    EXPECT_LE(w.player().health, 0);
}

TEST(TriggerActions, AMapChangeIsQueuedNotRun) {
    World w;
    Entity* exit = w.add(ENT_TRIGGER_CHANGELEVEL, "", "");
    exit->trigger = new Trigger(exit);
    exit->trigger->action.kind = ACTION_MAP;
    snprintf(exit->trigger->action.name, sizeof(exit->trigger->action.name), "maps/oa_dm1.bsp");
    w.touch(exit);
    EXPECT_TRUE(exit->trigger->hidden);
    char path[80];
    ASSERT_TRUE(w.game.take_pending_map(path, sizeof(path)));
    EXPECT_STREQ(path, "maps/oa_dm1.bsp");
    EXPECT_FALSE(w.game.take_pending_map(path, sizeof(path)));  // taken once
    // A name that is no plain map path is never queued.
    for (const char* bad : {"maps/x.bsp;quit", "../x.bsp", "maps/x", ""}) {
        trigger_action_t a;
        a.kind = ACTION_MAP;
        snprintf(a.name, sizeof(a.name), "%s", bad);
        w.game.run_action(w.list, 0, a);
        EXPECT_FALSE(w.game.take_pending_map(path, sizeof(path))) << bad;
    }
}

}  // namespace

// A destination with an angle turns the body that way (the view looks along -forward); a fall
// speaker screams once a life.
TEST(TriggerActions, ATeleporterTurnsThePlayerByItsDestinationsAngle) {
    World w;
    Entity* dest = w.add(76, "", "dest", vec3(0, 0, 0));
    dest->mover = new mover_t();
    dest->mover->angle = 90;
    trigger_action_t go;
    go.kind = ACTION_TELEPORT;
    snprintf(go.name, sizeof(go.name), "dest");
    w.game.run_action(w.list, 0, go);
    const matrix3& o = w.list[0]->rigid->model.orientation;
    EXPECT_NEAR(o.m[6], 0.0f, 1e-5f);
    EXPECT_NEAR(o.m[8], -1.0f, 1e-5f) << "faces the map's +y, the world's -z";
}

TEST(TriggerTargets, AFallingSpeakerScreamsOnceALife) {
    World w;
    Entity* edge = w.add(ENT_TRIGGER_MULTIPLE, "scream", "");
    Entity* speaker = w.add(80, "", "scream");
    speaker->trigger = new Trigger(speaker);
    snprintf(speaker->trigger->noise, sizeof(speaker->trigger->noise), "*falling1.wav");
    testing::internal::CaptureStdout();
    w.game.check_target(w.list, edge, speaker, 0);
    w.game.check_target(w.list, edge, speaker, 0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(w.player().falling_said);
    EXPECT_EQ(log.find("Ahhhh..."), log.rfind("Ahhhh...")) << log;
    EXPECT_NE(log.find("Ahhhh..."), std::string::npos) << log;
    w.player().respawn();
    EXPECT_FALSE(w.player().falling_said) << "a new life screams again";
}
