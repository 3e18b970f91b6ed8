// Item setup of map entities: every entity type the game gives a model, checked row by row for the
// model it takes, where it ends, its spin, gravity and logic-only bit and the line it logs; every
// other type is left as the entity-text reader made it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity.h"
#include "game/quake3.h"
#include "physics/rigidbody.h"
#include "render/graphics.h"
#include "render/model.h"
#include "support/scratch.h"

namespace {

// What a treatment does to an entity.
struct effect_t {
    // Added to the start position, not written over it: from y = 10 an offset of 15 ends at 25.
    vec3 offset;
    bool spins;      // angular velocity becomes (0, 2, 0)
    // There is no "as it was" value here. The two starts have opposite gravity bits, so a
    // treatment that fails to write the bit is caught by one of them.
    bool gravity;    // the body's gravity bit afterwards
    int logic;       // the logic-only bit afterwards: -1 as it was, 0 cleared, 1 set
};
// The three SPIN effects differ in height alone. They keep the logic-only bit, so an entity that
// starts logic-only stays so.
const effect_t SPIN = {vec3(0, 0, 0), true, false, -1};
const effect_t SPIN_15 = {vec3(0, 15, 0), true, false, -1};
const effect_t SPIN_50 = {vec3(0, 50, 0), true, false, -1};
// MOVER and MARKER leave position and spin as they were; they differ in the logic-only bit, which
// one clears and the other sets.
const effect_t MOVER = {vec3(0, 0, 0), false, false, 0};
const effect_t MARKER = {vec3(0, 0, 0), false, false, 1};
// The one effect that ends with gravity on, even for an entity that started without it.
const effect_t CREATURE = {vec3(0, 0, 0), false, true, 0};
// Same lift and spin as SPIN_15, but it clears the logic-only bit. From the drawn start both give
// the same result; the logic-only start tells them apart.
const effect_t PICKUP = {vec3(0, 15, 0), true, false, 0};
// From the start at y = 10 this ends at -4990, with the old spin and logic-only bit kept.
const effect_t GROUND = {vec3(0, -5000, 0), false, false, -1};

// The entity type in code selects the treatment; classname just labels a failure. That is why log
// is spelled out separately: code 34 is listed as weapon_plasma but logs weapon_plasmagun.
struct item_case_t {
    int code;
    const char* classname;
    // Index into the game's model_list. The test adds tag_base before comparing, so 34 is seen as
    // 1034.
    int model;
    effect_t effect;
    // Compared with the whole captured text, newline included, so an extra line fails too.
    const char* log;
};

// Quake 1 monsters whose own model slots hold the terrain and the sentry take the box (17).
const item_case_t item_cases[] = {
    {2, "item_armor_combat", 34, SPIN_15, "Loading item_armor_combat\n"},
    {3, "item_armor_body", 35, SPIN_15, "Loading item_armor_body\n"},
    {4, "item_armor_shard", 27, SPIN, "Loading item_armor_shard\n"},
    {5, "item_health", 45, SPIN, "Loading item_health\n"},
    {6, "item_health_large", 46, SPIN, "Loading item_health_large\n"},
    {7, "item_health_small", 47, SPIN, ""},
    {8, "item_health_mega", 48, SPIN, "Loading item_health_mega\n"},
    {9, "item_quad", 38, SPIN_15, "Loading item_quad\n"},
    {11, "item_flight", 41, SPIN_15, "Loading item_flight\n"},
    {12, "item_haste", 42, SPIN_15, "Loading item_haste\n"},
    {13, "item_invis", 40, SPIN_15, "Loading item_invis\n"},
    {14, "item_regen", 39, SPIN_15, "Loading item_regen\n"},
    {15, "team_CTF_blueflag", 36, SPIN_50, "Loading team_CTF_blueflag\n"},
    {16, "team_CTF_redflag", 37, SPIN_50, "Loading team_CTF_redflag\n"},
    {18, "ammo_bullets", 33, SPIN, "Loading ammo_bullets\n"},
    {19, "ammo_rockets", 29, SPIN, "Loading ammo_rockets\n"},
    {20, "ammo_slugs", 32, SPIN, "Loading ammo_slugs\n"},
    {21, "ammo_shells", 28, SPIN, "Loading ammo_shells\n"},
    {22, "ammo_cells", 49, SPIN, "Loading ammo_cells\n"},
    {23, "ammo_lightning", 30, SPIN, "Loading ammo_lightning\n"},
    {24, "ammo_bfg", 30, SPIN, "Loading ammo_bfg\n"},
    {25, "ammo_grenades", 31, SPIN, ""},
    {28, "weapon_rocketlauncher", 23, SPIN, "Loading weapon_rocketlauncher\n"},
    {29, "weapon_lightning", 24, SPIN, "Loading weapon_lightning\n"},
    {30, "weapon_bfg", 24, SPIN, "Loading weapon_bfg\n"},
    {31, "weapon_shotgun", 21, SPIN, "Loading weapon_shotgun\n"},
    {33, "weapon_railgun", 25, SPIN, "Loading weapon_railgun\n"},
    {34, "weapon_plasma", 26, SPIN, "Loading weapon_plasmagun\n"},
    {35, "weapon_grenadelauncher", 22, SPIN, "Loading weapon_grenadelauncher\n"},
    {37, "holdable_medkit", 43, SPIN_15, "Loading holdable_medkit\n"},
    {38, "holdable_teleporter", 44, SPIN_15, "Loading holdable_teleporter\n"},
    {40, "func_bobbing", 17, MOVER, "Loading func item\n"},
    {44, "func_pendulum", 17, MOVER, "Loading func item\n"},
    {45, "func_rotating", 17, MOVER, "Loading func item\n"},
    {46, "func_train", 17, MOVER, "Loading func item\n"},
    {47, "func_static", 17, MOVER, "Loading func item\n"},
    {61, "info_player_deathmatch", 18, MARKER, "Loading info_player_deathmatch\n"},
    {70, "team_CTF_bluespawn", 18, MARKER, "Loading team_CTF_bluespawn\n"},
    {71, "team_CTF_redspawn", 18, MARKER, "Loading team_CTF_redspawn\n"},
    {72, "team_CTF_blueplayer", 18, MARKER, "Loading team_CTF_blueplayer\n"},
    {73, "team_CTF_redplayer", 18, MARKER, "Loading team_CTF_redplayer\n"},
    {74, "path_corner", 17, MOVER, "Loading path_corner\n"},
    {97, "monster_army", 57, CREATURE, "Loading monster_army\n"},
    {98, "monster_dog", 17, CREATURE, "Loading monster_dog\n"},
    {99, "monster_ogre", 17, CREATURE, "Loading monster_ogre\n"},
    {100, "monster_zombie", 17, CREATURE, ""},
    {101, "monster_shambler", 17, CREATURE, "Loading monster_shambler\n"},
    {102, "monster_wizard", 17, CREATURE, "Loading monster_wizard\n"},
    {103, "monster_knight", 58, CREATURE, "Loading monster_knight\n"},
    {104, "monster_demon1", 56, CREATURE, "Loading monster_demon1\n"},
    {110, "light_fluoro", 103, CREATURE, "Loading light_fluoro\n"},
    {111, "light_fluorospark", 103, CREATURE, "Loading light_fluorospark\n"},
    {120, "item_artifact_super_damage", 97, PICKUP, "Loading item_artifact_super_damage\n"},
    {121, "item_artifact_invulnerability", 91, PICKUP, "Loading item_artifact_invulnerability\n"},
    {122, "item_artifact_envirosuit", 101, PICKUP, "Loading item_artifact_envirosuit\n"},
    {123, "weapon_nailgun", 72, PICKUP, "Loading weapon_nailgun\n"},
    {124, "weapon_supernailgun", 73, PICKUP, "Loading weapon_supernailgun\n"},
    {125, "weapon_supershotgun", 76, PICKUP, "Loading weapon_supershotgun\n"},
    {133, "light_torch_small_walltorch", 69, MOVER, "Loading light_torch_small_walltorch\n"},
    {134, "light_flame_small_yellow", 70, MOVER, "Loading light_flame_small_yellow\n"},
    {136, "item_key1", 93, PICKUP, "Loading item_key1\n"},
    {137, "item_key2", 94, PICKUP, "Loading item_key2\n"},
    {138, "item_armor1", 60, PICKUP, "Loading item_armor1\n"},
    {139, "item_armor2", 59, PICKUP, "Loading item_armor2\n"},
    {145, "func_terrain", 50, GROUND, "Loading func_terrain\n"},
};

// Entity types the game leaves alone.
const int untouched_codes[] = {0, 1, 10, 17, 32, 41, 42, 43, 60, 83, 105, 146};

// Far above own_model_tag, so no slot can be mistaken for the entity's former model: slot 0 is
// 1000 and slot 17 is 1017.
const int tag_base = 1000;     // model k of the game carries vertex buffer tag_base + k
const int own_model_tag = 7;   // the model the entity had before

// Members are destroyed in reverse order, so the game goes before the graphics and the scratch
// media it was loaded with.
struct ItemSetup : ::testing::Test {
    ScratchMedia scratch;  // no model files: every slot is empty and only its tag tells it apart
    Graphics gfx;
    Quake3 game;

    void SetUp() override {
        // This capture has to end within SetUp: run starts its own, and gtest allows one stdout
        // capture at a time.
        testing::internal::CaptureStdout();
        game.load_models(gfx);
        testing::internal::GetCapturedStdout();
        // Done after load_models, so that loading cannot overwrite the tags.
        for (int k = 0; k < Quake3::max_models; k++) game.model_list[k].vertex_buffer = tag_base + k;
    }
};

// State an entity has before map_model. flags is the whole byte, so the tests can also see bits
// that should not change.
struct start_t {
    unsigned char flags;
    bool gravity;
};

// Runs map_model on a fresh entity of that type; returns what it logged.
std::string run(Quake3& game, Entity& e, int code, const start_t& start) {
    // The body must exist first, because the entity's model pointer is aimed at the model inside
    // it.
    e.rigid = new RigidBody(&e);
    e.model = &e.rigid->model;
    e.model->vertex_buffer = own_model_tag;
    e.ent_type = code;
    // No coordinate is zero, so a treatment that sets a position instead of shifting it is
    // noticed.
    e.position = vec3(1, 10, -3);
    e.flags = start.flags;
    e.rigid->set_flag(BODY_GRAVITY, start.gravity);
    // Turns about x, while a treatment spins about y. Writing (0, 2, 0) must clear x; adding it
    // would leave 0.5 there.
    e.rigid->angular_velocity = vec3(0.5f, 0, 0);
    // Started after the setup above, so the returned text comes from map_model alone.
    testing::internal::CaptureStdout();
    game.map_model(e);
    return testing::internal::GetCapturedStdout();
}

// Two starts that differ in every bit a treatment may keep or change.
const start_t starts[] = {{ENT_TRAIL, true}, {(unsigned char)(ENT_TRAIL | ENT_LOGIC), false}};

// 65 rows with 2 starts make 130 runs, each on a new entity so that nothing carries over from the
// run before.
TEST_F(ItemSetup, EveryRowTakesItsModelPlaceAndBits) {
    // Makes a row added or lost by accident show up; change the number together with the table.
    EXPECT_EQ(sizeof(item_cases) / sizeof(item_cases[0]), 65u);
    for (const item_case_t& c : item_cases) {
        for (const start_t& start : starts) {
            SCOPED_TRACE(std::string(c.classname) + (start.flags & ENT_LOGIC ? " from logic-only" : " from drawn"));
            Entity e;
            EXPECT_EQ(run(game, e, c.code, start), c.log);
            EXPECT_EQ(e.model->vertex_buffer, tag_base + c.model);
            const vec3 end = vec3(1, 10, -3) + c.effect.offset;
            EXPECT_FLOAT_EQ(e.position.x, end.x);
            EXPECT_FLOAT_EQ(e.position.y, end.y);
            EXPECT_FLOAT_EQ(e.position.z, end.z);
            // Without a spin treatment the start value must survive.
            const vec3 spin = c.effect.spins ? vec3(0, 2, 0) : vec3(0.5f, 0, 0);
            EXPECT_FLOAT_EQ(e.rigid->angular_velocity.x, spin.x);
            EXPECT_FLOAT_EQ(e.rigid->angular_velocity.y, spin.y);
            EXPECT_FLOAT_EQ(e.rigid->angular_velocity.z, spin.z);
            EXPECT_EQ(e.rigid->flag(BODY_GRAVITY), c.effect.gravity);
            // Below 0 the expected bit comes from the start, otherwise from the row. From the
            // logic-only start, SPIN (-1) expects it set and MOVER (0) expects it cleared; from
            // the drawn start, MARKER (1) expects it set.
            const bool logic = c.effect.logic < 0 ? (start.flags & ENT_LOGIC) != 0 : c.effect.logic == 1;
            EXPECT_EQ((e.flags & ENT_LOGIC) != 0, logic);
            EXPECT_TRUE(e.flags & ENT_TRAIL) << "other entity bits are kept";
        }
    }
}

// The codes lie before, between and just after those of the table, such as 1, 10 and 146, so a
// range drawn too wide in map_model is caught.
TEST_F(ItemSetup, OtherTypesKeepEverything) {
    for (int code : untouched_codes) {
        for (const start_t& start : starts) {
            SCOPED_TRACE(code);
            Entity e;
            EXPECT_EQ(run(game, e, code, start), "");
            EXPECT_EQ(e.model->vertex_buffer, own_model_tag);
            // Checking y is enough to catch the table's offsets, since they all act on y alone.
            EXPECT_FLOAT_EQ(e.position.y, 10.0f);
            EXPECT_FLOAT_EQ(e.rigid->angular_velocity.x, 0.5f);
            EXPECT_EQ(e.rigid->flag(BODY_GRAVITY), start.gravity);
            // The whole byte is compared here, not single bits, so no flag may change.
            EXPECT_EQ(e.flags, start.flags);
        }
    }
}

}  // namespace
