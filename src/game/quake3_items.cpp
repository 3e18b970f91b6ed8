// What the game makes of a map entity that has a model: items, weapons and flags spin (some lifted
// off the floor), spawn points become logic-only markers, movers and Quake 1 things take a model.
#include <cstdio>

#include "engine/common.h"
#include "engine/entity.h"
#include "game/quake3.h"
#include "game/quake3_assets.h"
#include "physics/rigidbody.h"
#include "render/model.h"

namespace {

enum item_treatment_t {
    ITEM_SPIN,          // spins in place, no gravity
    ITEM_SPIN_LIFT_15,  // spins 15 units up
    ITEM_SPIN_LIFT_50,  // spins 50 units up (flags)
    ITEM_MOVER,         // drawn and moved, no gravity
    ITEM_MARKER,        // logic only: neither drawn nor moved
    ITEM_CREATURE,      // drawn and falls
    ITEM_PICKUP,        // a Quake 1 pickup: drawn, spinning 15 units up
    ITEM_GROUND,        // the terrain, sunk far below the map
};

struct item_row_t {
    int code;  // entity type
    int model;  // index into the game's model array
    item_treatment_t treatment;
    const char* log;  // printed before the model is taken, or null
};

// Quake 1 things whose own models stand where the terrain and sentry models are take the default
// box instead, so a Quake 1 map never shows a sentry for a monster.
const item_row_t item_rows[] = {
    {2, 34, ITEM_SPIN_LIFT_15, "Loading item_armor_combat\n"},  // item_armor_combat
    {3, 35, ITEM_SPIN_LIFT_15, "Loading item_armor_body\n"},  // item_armor_body
    {4, 27, ITEM_SPIN, "Loading item_armor_shard\n"},  // item_armor_shard
    {5, 45, ITEM_SPIN, "Loading item_health\n"},  // item_health
    {6, 46, ITEM_SPIN, "Loading item_health_large\n"},  // item_health_large
    {7, 47, ITEM_SPIN, nullptr},  // item_health_small
    {8, 48, ITEM_SPIN, "Loading item_health_mega\n"},  // item_health_mega
    {9, 38, ITEM_SPIN_LIFT_15, "Loading item_quad\n"},  // item_quad
    {11, 41, ITEM_SPIN_LIFT_15, "Loading item_flight\n"},  // item_flight
    {12, 42, ITEM_SPIN_LIFT_15, "Loading item_haste\n"},  // item_haste
    {13, 40, ITEM_SPIN_LIFT_15, "Loading item_invis\n"},  // item_invis
    {14, 39, ITEM_SPIN_LIFT_15, "Loading item_regen\n"},  // item_regen
    {15, 36, ITEM_SPIN_LIFT_50, "Loading team_CTF_blueflag\n"},  // team_CTF_blueflag
    {16, 37, ITEM_SPIN_LIFT_50, "Loading team_CTF_redflag\n"},  // team_CTF_redflag
    {18, 33, ITEM_SPIN, "Loading ammo_bullets\n"},  // ammo_bullets
    {19, 29, ITEM_SPIN, "Loading ammo_rockets\n"},  // ammo_rockets
    {20, 32, ITEM_SPIN, "Loading ammo_slugs\n"},  // ammo_slugs
    {21, 28, ITEM_SPIN, "Loading ammo_shells\n"},  // ammo_shells
    {22, 49, ITEM_SPIN, "Loading ammo_cells\n"},  // ammo_cells
    {23, 30, ITEM_SPIN, "Loading ammo_lightning\n"},  // ammo_lightning
    {24, 30, ITEM_SPIN, "Loading ammo_bfg\n"},  // ammo_bfg
    {25, 31, ITEM_SPIN, nullptr},  // ammo_grenades
    {28, 23, ITEM_SPIN, "Loading weapon_rocketlauncher\n"},  // weapon_rocketlauncher
    {29, 24, ITEM_SPIN, "Loading weapon_lightning\n"},  // weapon_lightning
    {30, 24, ITEM_SPIN, "Loading weapon_bfg\n"},  // weapon_bfg
    {31, 21, ITEM_SPIN, "Loading weapon_shotgun\n"},  // weapon_shotgun
    {33, 25, ITEM_SPIN, "Loading weapon_railgun\n"},  // weapon_railgun
    {34, 26, ITEM_SPIN, "Loading weapon_plasmagun\n"},  // weapon_plasma
    {35, 22, ITEM_SPIN, "Loading weapon_grenadelauncher\n"},  // weapon_grenadelauncher
    {37, 43, ITEM_SPIN_LIFT_15, "Loading holdable_medkit\n"},  // holdable_medkit
    {38, 44, ITEM_SPIN_LIFT_15, "Loading holdable_teleporter\n"},  // holdable_teleporter
    {40, 17, ITEM_MOVER, "Loading func item\n"},  // func_bobbing
    {44, 17, ITEM_MOVER, "Loading func item\n"},  // func_pendulum
    {45, 17, ITEM_MOVER, "Loading func item\n"},  // func_rotating
    {46, 17, ITEM_MOVER, "Loading func item\n"},  // func_train
    {47, 17, ITEM_MOVER, "Loading func item\n"},  // func_static
    {61, 18, ITEM_MARKER, "Loading info_player_deathmatch\n"},  // info_player_deathmatch
    {70, 18, ITEM_MARKER, "Loading team_CTF_bluespawn\n"},  // team_CTF_bluespawn
    {71, 18, ITEM_MARKER, "Loading team_CTF_redspawn\n"},  // team_CTF_redspawn
    {72, 18, ITEM_MARKER, "Loading team_CTF_blueplayer\n"},  // team_CTF_blueplayer
    {73, 18, ITEM_MARKER, "Loading team_CTF_redplayer\n"},  // team_CTF_redplayer
    {74, 17, ITEM_MOVER, "Loading path_corner\n"},  // path_corner
    {97, 57, ITEM_CREATURE, "Loading monster_army\n"},  // monster_army
    {98, 17, ITEM_CREATURE, "Loading monster_dog\n"},  // monster_dog
    {99, 17, ITEM_CREATURE, "Loading monster_ogre\n"},  // monster_ogre
    {100, 17, ITEM_CREATURE, nullptr},  // monster_zombie
    {101, 17, ITEM_CREATURE, "Loading monster_shambler\n"},  // monster_shambler
    {102, 17, ITEM_CREATURE, "Loading monster_wizard\n"},  // monster_wizard
    {103, 58, ITEM_CREATURE, "Loading monster_knight\n"},  // monster_knight
    {104, 56, ITEM_CREATURE, "Loading monster_demon1\n"},  // monster_demon1
    {110, 103, ITEM_CREATURE, "Loading light_fluoro\n"},  // light_fluoro
    {111, 103, ITEM_CREATURE, "Loading light_fluorospark\n"},  // light_fluorospark
    {120, 97, ITEM_PICKUP, "Loading item_artifact_super_damage\n"},  // item_artifact_super_damage
    {121, 91, ITEM_PICKUP, "Loading item_artifact_invulnerability\n"},  // item_artifact_invulnerability
    {122, 101, ITEM_PICKUP, "Loading item_artifact_envirosuit\n"},  // item_artifact_envirosuit
    {123, 72, ITEM_PICKUP, "Loading weapon_nailgun\n"},  // weapon_nailgun
    {124, 73, ITEM_PICKUP, "Loading weapon_supernailgun\n"},  // weapon_supernailgun
    {125, 76, ITEM_PICKUP, "Loading weapon_supershotgun\n"},  // weapon_supershotgun
    {133, 69, ITEM_MOVER, "Loading light_torch_small_walltorch\n"},  // light_torch_small_walltorch
    {134, 70, ITEM_MOVER, "Loading light_flame_small_yellow\n"},  // light_flame_small_yellow
    {136, 93, ITEM_PICKUP, "Loading item_key1\n"},  // item_key1
    {137, 94, ITEM_PICKUP, "Loading item_key2\n"},  // item_key2
    {138, 60, ITEM_PICKUP, "Loading item_armor1\n"},  // item_armor1
    {139, 59, ITEM_PICKUP, "Loading item_armor2\n"},  // item_armor2
    {145, 50, ITEM_GROUND, "Loading func_terrain\n"},  // func_terrain
};

const item_row_t* find_row(int code) {
    for (const item_row_t& row : item_rows)
        if (row.code == code) return &row;
    return nullptr;
}

const vec3 item_spin(0.0f, 2.0f, 0.0f);

void set_logic(Entity& e, bool on) {
    e.flags = on ? (unsigned char)(e.flags | ENT_LOGIC) : (unsigned char)(e.flags & ~ENT_LOGIC);
}

}  // namespace

void Quake3::map_model(Entity& e) {
    const item_row_t* row = find_row(e.ent_type);
    if (!row || !e.model) return;
    if (row->log) debugf("%s", row->log);
    if (model_list && row->model < max_models) e.model->clone(model_list[row->model]);
    RigidBody* body = e.rigid;
    if (!body) return;
    switch (row->treatment) {
        case ITEM_SPIN:
            body->angular_velocity = item_spin;
            body->set_flag(BODY_GRAVITY, false);
            break;
        case ITEM_SPIN_LIFT_15:
            body->angular_velocity = item_spin;
            e.position.y += 15.0f;
            body->set_flag(BODY_GRAVITY, false);
            break;
        case ITEM_SPIN_LIFT_50:
            body->angular_velocity = item_spin;
            e.position = e.position + vec3(0.0f, 50.0f, 0.0f);
            body->set_flag(BODY_GRAVITY, false);
            break;
        case ITEM_MOVER:
            body->set_flag(BODY_GRAVITY, false);
            set_logic(e, false);
            break;
        case ITEM_MARKER:
            body->set_flag(BODY_GRAVITY, false);
            set_logic(e, true);
            break;
        case ITEM_CREATURE:
            body->set_flag(BODY_GRAVITY, true);
            set_logic(e, false);
            break;
        case ITEM_PICKUP:
            body->set_flag(BODY_GRAVITY, false);
            set_logic(e, false);
            body->angular_velocity = item_spin;
            e.position.y += 15.0f;
            break;
        case ITEM_GROUND:
            e.position = e.position + vec3(0.0f, -5000.0f, 0.0f);
            body->set_flag(BODY_GRAVITY, false);
            break;
    }
}
