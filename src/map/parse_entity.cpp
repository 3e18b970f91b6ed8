// The entity text of a map: the scanner, the keys, and the classname table that gives each map
// entity its type code and the components its kind needs.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/common.h"
#include "engine/entity.h"
#include "files/files.h"
#include "files/text.h"
#include "render/light.h"
#include "sound/sound.h"
#include "map/bsp_q3.h"
#include "map/parse.h"
#include "game/portal_camera.h"
#include "physics/rigidbody.h"
#include "sound/speaker.h"
#include "game/trigger.h"

// The path rule is left to safe_relative_path with a limit of 64, and this adds the ending. The
// test n > 4 refuses a bare ".bsp" and keeps name + n - 4 inside the string; the comparison is
// case-sensitive, so "maps/a.BSP" is refused.
bool safe_map_name(const char* name) {
    if (!safe_relative_path(name, 64)) return false;
    size_t n = strlen(name);
    return n > 4 && strcmp(name + n - 4, ".bsp") == 0;
}

// The trailing blank is part of the mark, so the digest starts at character 19 of the line and a
// matching line has at least 19 + 32 = 51 characters. As the mark opens with "//", machine_entity
// skips the line as a comment when the side file is scanned as entity text.
const char side_file_mark[] = "// entity lump md5 ";

// Walks the leading comment lines one at a time and stops at the first text that is not a comment.
// The mark may therefore follow other comment lines, but one placed after the first block is not
// found.
bool side_file_matches(const char* text, const char* digest) {
    if (!text || !digest) return false;
    const size_t mark = strlen(side_file_mark), digits = 32;
    // The digest must have exactly 32 characters; strnlen reads no more than 33 of them, so a
    // longer string is refused without being read to its end.
    if (strnlen(digest, digits + 1) != digits) return false;
    for (const char* p = text; *p;) {
        while (is_space(*p)) p++;
        // This also ends the walk at the end of the text: there p[0] is the terminator, the first
        // test succeeds and p[1] is not read.
        if (p[0] != '/' || p[1] != '/') return false;
        const char* end = strchr(p, '\n');
        const size_t n = end ? (size_t)(end - p) : strlen(p);
        // The length is tested first, so that the comparisons and p[mark + digits] stay within the
        // text. What follows the digest must be the line end or a space character, so a longer run
        // of digits that merely begins with the digest does not match.
        if (n >= mark + digits && strncmp(p, side_file_mark, mark) == 0 && strncmp(p + mark, digest, digits) == 0 &&
            (n == mark + digits || is_space(p[mark + digits])))
            return true;
        if (!end) return false;
        p = end + 1;
    }
    return false;
}

namespace {

// Up to n floats separated by blanks; the ones that cannot be read, or are not finite, are 0.
void read_floats(const char* s, float* out, int n) {
    // Zeroing first lets the early return below leave the rest at 0. Reading stops at the first
    // word that is no number, while a non-finite one is merely replaced: "1 x 3" gives 1, 0, 0 but
    // "1 inf 3" gives 1, 0, 3.
    for (int i = 0; i < n; i++) out[i] = 0.0f;
    const char* p = s;
    for (int i = 0; i < n; i++) {
        char* end = nullptr;
        float v = strtof(p, &end);
        if (end == p) return;
        out[i] = std::isfinite(v) ? v : 0.0f;
        p = end;
    }
}

// Text longer than the field is cut to size - 1 characters and stays terminated; size is the full
// size of the destination array.
void copy_text(char* dst, size_t size, const char* src) { snprintf(dst, size, "%s", src); }

// This and the three getters below create the part on first use and return the same one
// afterwards, so keys that share a part can come in any order. The entity's pointer stays null
// until some key needs the part, which is why other code here tests e.keys and e.trigger.
entity_keys_t& keys_of(Entity& e) {
    if (!e.keys) e.keys = new entity_keys_t();  // zero-filled
    return *e.keys;
}

Trigger& trigger_of(Entity& e) {
    if (!e.trigger) e.trigger = new Trigger(&e);
    return *e.trigger;
}

mover_t& mover_of(Entity& e) {
    if (!e.mover) e.mover = new mover_t();
    return *e.mover;
}

// The map's light count goes up only when a light is made, so "light" and "_color" in one block
// share one light and use up one number.
Light& light_of(entity_setup_t& setup, Entity& e) {
    if (!e.light) e.light = new Light(&e, setup.lights_created++, setup.res_scale);
    return *e.light;
}

// The id of a sound the entity table names, loaded the first time.
int load_wave(entity_setup_t& setup, const char* name) {
    return setup.sound.get_load_wave(name, setup.archives);
}

// Sound names from the map reach paths only as the sound-name rule reads them; music may name an
// intro before its loop, and the intro is played. Names starting with '*' are the game's own.
int map_wave(entity_setup_t& setup, const char* value, bool music) {
    char name[256];
    if (!sound_name(value, music, name, sizeof(name))) {
        if (*value && *value != '*') debugf("Refusing sound name from the map: %.64s\n", value);
        return -1;
    }
    return load_wave(setup, name);
}

// Body settings of the classname table. Fixed: no gravity, no collision with the map, flying;
// floating: no gravity, flying.
void set_fixed(Entity& e) {
    if (!e.rigid) return;
    e.rigid->set_flag(BODY_GRAVITY, false);
    e.rigid->set_flag(BODY_NOCLIP, true);
    e.rigid->set_flag(BODY_FLIGHT, true);
}

// Unlike set_fixed this leaves BODY_NOCLIP as it was, so applying it after set_fixed would not
// bring collision with the map back.
void set_floating(Entity& e) {
    if (!e.rigid) return;
    e.rigid->set_flag(BODY_GRAVITY, false);
    e.rigid->set_flag(BODY_FLIGHT, true);
}

enum motion_t { KEEP_MOTION, FIXED, FLOATING };
// DYNAMIC clears the flag, while KEEP_LOGIC leaves whatever an earlier row or the entity's default
// gave.
enum logic_t { KEEP_LOGIC, LOGIC, DYNAMIC };  // set or clear the logic-only flag
enum special_t { PLAIN, PENDULUM, ROTATING, TELEPORT, PUSH, HURT, CHANGELEVEL, PORTAL, TARGET_SPEAKER };
enum cap_t { NO_CAP, HEALTH_CAP, ARMOR_CAP };

// One classname and what apply_class does for it. The macros below fill the members by position,
// so a change to their order or number must be made in the macros and in the rows written out in
// full. A row with an action also needs both sounds, since apply_class loads them without a test.
struct class_row_t {
    const char* name;
    int code;
    bool substring;  // the classname contains the name
    motion_t motion;
    logic_t logic;
    special_t special;
    // A pick-up: a new trigger with these sounds and this action (null: none).
    const char* pickup;
    const char* respawn;
    const char* action;
    float wait;  // 0: the trigger's own
    cap_t cap;
};

// Names given by the table go straight to load_wave; the sound-name rule in map_wave is for values
// read from the map.
const char* const snd_n = "sound/items/n_health.wav";
const char* const snd_l = "sound/items/l_health.wav";
const char* const snd_m = "sound/items/m_health.wav";
const char* const snd_s = "sound/items/s_health.wav";
const char* const snd_pr = "sound/items/poweruprespawn.wav";
const char* const snd_am = "sound/misc/am_pkup.wav";
const char* const snd_w = "sound/misc/w_pkup.wav";
const char* const snd_ar = "sound/misc/ar2_pkup.wav";
const char* const snd_hold = "sound/items/holdable.wav";

#define ITEM(name, code, p, r, a, wait, cap) {name, code, false, KEEP_MOTION, KEEP_LOGIC, PLAIN, p, r, a, wait, cap}
// The true makes this a substring row: any classname containing the name is taken as this weapon,
// where the other macros ask for an exact match. Weapons also share their two sounds and a wait of
// 5.
#define WEAPON(name, code, a) {name, code, true, KEEP_MOTION, KEEP_LOGIC, PLAIN, snd_w, snd_s, a, 5, NO_CAP}
// The null action makes apply_class skip the pick-up part, so the entity's trigger, if it has one,
// is left alone.
#define KIND(name, code, motion, logic) {name, code, false, motion, logic, PLAIN, nullptr, nullptr, nullptr, 0, NO_CAP}
#define SPECIAL(name, code, motion, logic, special) \
    {name, code, false, motion, logic, special, nullptr, nullptr, nullptr, 0, NO_CAP}

// The codes other code compares against are entity_type_t's names; the rest only this table gives.
const class_row_t quake3_classes[] = {
    ITEM("item_armor_shard", 4, snd_s, snd_s, "armor 5", 10, NO_CAP),
    ITEM("item_health", 5, snd_n, snd_s, "health 25", 10, HEALTH_CAP),
    ITEM("item_health_large", 6, snd_l, snd_s, "health 50", 10, HEALTH_CAP),
    ITEM("item_health_small", 7, snd_n, snd_s, "health 5", 10, NO_CAP),
    {"item_health_mega", 8, false, FIXED, KEEP_LOGIC, PLAIN, snd_m, snd_s, "health 100", 0, NO_CAP},
    ITEM("item_quad", 9, "sound/items/quaddamage.wav", snd_pr, "quaddamage", 0, NO_CAP),
    ITEM("holdable_medkit", 37, snd_hold, snd_s, "holdable_medkit", 0, NO_CAP),
    ITEM("holdable_teleporter", 38, snd_hold, snd_s, "holdable_teleporter", 0, NO_CAP),
    ITEM("item_enviro", 10, "sound/items/protect.wav", snd_s, "bodysuit", 0, NO_CAP),
    ITEM("item_flight", 11, snd_hold, snd_s, "flight 30", 0, NO_CAP),
    ITEM("item_haste", 12, "sound/items/haste.wav", snd_s, "haste", 0, NO_CAP),
    ITEM("item_invis", 13, "sound/items/invisibility.wav", snd_s, "invisibility", 0, NO_CAP),
    ITEM("item_regen", 14, "sound/items/regeneration.wav", snd_pr, "regeneration", 0, NO_CAP),
    ITEM("team_CTF_blueflag", 15, "sound/teamplay/flagtk_blu.wav", snd_pr, "blueflag", 0, NO_CAP),
    ITEM("team_CTF_redflag", 16, "sound/teamplay/flagtk_red.wav", snd_pr, "redflag", 0, NO_CAP),
    ITEM("ammo_bullets", 18, snd_am, snd_s, "ammo_bullets 25", 10, NO_CAP),
    ITEM("ammo_rockets", 19, snd_am, snd_s, "ammo_rockets 10", 10, NO_CAP),
    ITEM("ammo_slugs", 20, snd_am, snd_s, "ammo_slugs 10", 10, NO_CAP),
    ITEM("ammo_shells", 21, snd_am, snd_s, "ammo_shells 10", 10, NO_CAP),
    ITEM("ammo_cells", 22, snd_am, snd_s, "ammo_plasma 50", 10, NO_CAP),
    ITEM("ammo_lightning", 23, snd_am, snd_s, "ammo_lightning 50", 10, NO_CAP),
    ITEM("ammo_bfg", 24, snd_am, snd_s, "ammo_lightning 50", 10, NO_CAP),
    ITEM("ammo_grenades", 25, snd_am, snd_s, "ammo_grenades 10", 10, NO_CAP),
    WEAPON("weapon_rocketlauncher", 28, "weapon_rocketlauncher"),
    WEAPON("weapon_lightning", ENT_WEAPON_LIGHTNING, "weapon_lightning"),
    WEAPON("weapon_bfg", 30, "weapon_lightning"),
    WEAPON("weapon_shotgun", 31, "weapon_shotgun"),
    WEAPON("weapon_machinegun", 32, "weapon_machinegun"),
    WEAPON("weapon_railgun", 33, "weapon_railgun"),
    WEAPON("weapon_plasma", 34, "weapon_plasma"),
    WEAPON("weapon_grenadelauncher", 35, "weapon_grenadelauncher"),
    ITEM("item_armor_combat", ENT_ITEM_ARMOR_COMBAT, snd_ar, snd_s, "armor 50", 0, ARMOR_CAP),
    ITEM("item_armor_body", 3, snd_ar, snd_s, "armor 100", 0, ARMOR_CAP),
    KIND("func_terrain", ENT_FUNC_TERRAIN, FLOATING, KEEP_LOGIC),
    KIND("func_bobbing", ENT_FUNC_BOBBING, FLOATING, KEEP_LOGIC),
    KIND("func_button", ENT_FUNC_BUTTON, FLOATING, KEEP_LOGIC),
    KIND("func_door", ENT_FUNC_DOOR, FLOATING, KEEP_LOGIC),
    KIND("func_plat", ENT_FUNC_PLAT, FLOATING, KEEP_LOGIC),
    SPECIAL("func_pendulum", ENT_FUNC_PENDULUM, FLOATING, KEEP_LOGIC, PENDULUM),
    SPECIAL("func_rotating", ENT_FUNC_ROTATING, FLOATING, KEEP_LOGIC, ROTATING),
    KIND("func_train", ENT_FUNC_TRAIN, FLOATING, KEEP_LOGIC),
    SPECIAL("trigger_teleport", ENT_TRIGGER_TELEPORT, FIXED, LOGIC, TELEPORT),
    KIND("target_teleporter", 75, FIXED, LOGIC),
    SPECIAL("trigger_push", ENT_TRIGGER_PUSH, FIXED, LOGIC, PUSH),
    SPECIAL("trigger_hurt", ENT_TRIGGER_HURT, FLOATING, LOGIC, HURT),
    SPECIAL("trigger_changelevel", ENT_TRIGGER_CHANGELEVEL, FLOATING, LOGIC, CHANGELEVEL),
    KIND("misc_model", 49, FIXED, LOGIC),
    KIND("info_spectator_start", 62, FIXED, LOGIC),
    KIND("item_botroam", 56, FIXED, LOGIC),
    KIND("info_firstplace", 63, FIXED, LOGIC),
    KIND("info_secondplace", 64, FIXED, LOGIC),
    KIND("info_thirdplace", 65, FIXED, LOGIC),
    KIND("shooter_grenade", 94, FIXED, LOGIC),
    KIND("light", 92, FIXED, KEEP_LOGIC),
    KIND("func_static", ENT_FUNC_STATIC, FIXED, LOGIC),
    KIND("target_remove_powerups", 81, FIXED, LOGIC),
    KIND("func_timer", 57, FIXED, LOGIC),
    KIND("target_location", 82, FIXED, LOGIC),
    KIND("info_camp", 68, FIXED, LOGIC),
    SPECIAL("misc_portal_camera", 90, FIXED, LOGIC, PORTAL),
    SPECIAL("misc_portal_surface", 89, FIXED, LOGIC, PORTAL),
    KIND("worldspawn", 93, FIXED, LOGIC),
    KIND("info_notnull", 66, FIXED, LOGIC),
    KIND("target_position", 76, FIXED, LOGIC),
    KIND("target_give", 77, FIXED, LOGIC),
    KIND("info_null", 67, FIXED, LOGIC),
    KIND("target_relay", 78, FIXED, KEEP_LOGIC),
    KIND("trigger_always", ENT_TRIGGER_ALWAYS, FIXED, LOGIC),
    KIND("info_player_intermission", 59, FIXED, LOGIC),
    KIND("info_player_deathmatch", ENT_SPAWN_DEATHMATCH, KEEP_MOTION, KEEP_LOGIC),
    KIND("info_player_start", ENT_PLAYER_START, KEEP_MOTION, KEEP_LOGIC),
    KIND("team_CTF_bluespawn", ENT_TEAM_BLUE_SPAWN, KEEP_MOTION, KEEP_LOGIC),
    KIND("team_CTF_redspawn", ENT_TEAM_RED_SPAWN, KEEP_MOTION, KEEP_LOGIC),
    KIND("team_CTF_blueplayer", ENT_TEAM_BLUE_PLAYER, KEEP_MOTION, KEEP_LOGIC),
    KIND("team_CTF_redplayer", ENT_TEAM_RED_PLAYER, KEEP_MOTION, KEEP_LOGIC),
    KIND("misc_teleporter_dest", 91, FIXED, LOGIC),
    KIND("target_delay", 79, FIXED, LOGIC),
    SPECIAL("target_speaker", 80, FIXED, LOGIC, TARGET_SPEAKER),
    KIND("trigger_multiple", ENT_TRIGGER_MULTIPLE, FIXED, KEEP_LOGIC),
    KIND("navpoint", 95, FIXED, LOGIC),
};

// Quake 1 classnames: fixed and logic-only unless the row says otherwise.
#define Q1(name, code) KIND(name, code, FIXED, LOGIC)
// The logic value is the row's own choice here: the three weapons use DYNAMIC to clear ENT_LOGIC,
// the two armors keep the LOGIC of the plain Q1 rows.
#define Q1ITEM(name, code, logic, pickup, a, wait, cap) {name, code, false, FIXED, logic, PLAIN, pickup, snd_s, a, wait, cap}

// add_classname searches this table after quake3_classes and applies a match on top of the first
// one. "func_train" is in both: the first row makes it floating, then this one adds BODY_NOCLIP
// and ENT_LOGIC.
const class_row_t quake1_classes[] = {
    Q1("monster_army", 97),
    Q1("monster_dog", 98),
    Q1("monster_ogre", 99),
    Q1("monster_zombie", 100),
    Q1("monster_shambler", 101),
    Q1("monster_wizard", 102),
    Q1("monster_knight", 103),
    Q1("monster_demon1", 104),
    Q1("monster_enforcer", 105),
    Q1("monster_fish", 106),
    Q1("monster_hell_knight", 107),
    Q1("monster_shalrath", 108),
    Q1("monster_tarbaby", 109),
    Q1("light_fluoro", 110),
    Q1("light_fluorospark", 111),
    Q1("func_door_secret", 113),
    Q1("func_train", ENT_FUNC_TRAIN),
    Q1("info_teleport_destination", 112),
    Q1("info_intermission", 114),
    Q1("info_player_coop", 115),
    Q1("trigger_once", ENT_TRIGGER_ONCE),
    Q1("trigger_counter", ENT_TRIGGER_COUNTER),
    Q1("trigger_secret", ENT_TRIGGER_SECRET),
    KIND("path_corner", ENT_PATH_CORNER, FLOATING, DYNAMIC),
    Q1("item_spikes", 119),
    Q1("item_artifact_super_damage", 120),
    Q1("item_artifact_invulnerability", 121),
    Q1("item_artifact_envirosuit", 122),
    Q1ITEM("weapon_nailgun", 123, DYNAMIC, snd_w, "weapon_machinegun", 5, NO_CAP),
    Q1ITEM("weapon_supernailgun", 124, DYNAMIC, snd_w, "weapon_plasma", 5, NO_CAP),
    Q1ITEM("weapon_supershotgun", 125, DYNAMIC, snd_w, "weapon_shotgun", 5, NO_CAP),
    Q1("misc_explobox", 126),
    Q1("ambient_comp_hum", 127),
    Q1("ambient_drone", 128),
    Q1("ambient_drip", 129),
    Q1("ambient_swamp1", 130),
    Q1("ambient_swamp2", 131),
    Q1("func_wall", 132),
    Q1("light_torch_small_walltorch", 133),
    Q1("light_flame_small_yellow", 134),
    Q1("item_key1", 136),
    Q1("item_key2", 137),
    Q1ITEM("item_armor1", 138, LOGIC, snd_ar, "armor 50", 0, ARMOR_CAP),
    Q1ITEM("item_armor2", 139, LOGIC, snd_ar, "armor 100", 0, ARMOR_CAP),
    Q1("trap_spikeshooter", 140),
};

#undef ITEM
#undef WEAPON
#undef KIND
#undef SPECIAL
#undef Q1
#undef Q1ITEM

// The first matching row wins, so order matters when a substring row could overlap another. Exact
// rows need no such care: "item_health_large" does not match "item_health". Returns null for an
// unknown classname; otherwise the pointer is into a constant table and stays valid.
const class_row_t* find_class(const class_row_t* rows, size_t count, const char* value) {
    for (size_t i = 0; i < count; i++) {
        const class_row_t& r = rows[i];
        if (r.substring ? strstr(value, r.name) != nullptr : strcmp(value, r.name) == 0) return &rows[i];
    }
    return nullptr;
}

// Turns a table row into changes on the entity: type code, pick-up trigger, body flags, logic
// flag, then the special case. It expects target to be stored already, and the block's remaining
// keys to come later, so that they can adjust what is made here. index is the entity's place in
// the list.
void apply_class(entity_setup_t& setup, Entity& e, const class_row_t& row, int index) {
    e.ent_type = row.code;
    // Because the old trigger is deleted, anything a key had put in it would be lost; apply_block
    // runs the classname before the keys that write to a trigger. The names applied earlier live
    // in e.keys and survive.
    if (row.action) {
        // A pick-up replaces whatever trigger the entity had.
        delete e.trigger;
        e.trigger = new Trigger(&e);
        Trigger& t = *e.trigger;
        t.pickup_sound = load_wave(setup, row.pickup);
        t.respawn_sound = load_wave(setup, row.respawn);
        t.action = item_action(row.action);
        // A row with wait 0, such as "item_quad", keeps the wait that the Trigger constructor set.
        if (row.wait > 0) t.wait = row.wait;
        t.health_capped = row.cap == HEALTH_CAP;
        t.armor_capped = row.cap == ARMOR_CAP;
    }
    if (row.motion == FIXED) set_fixed(e);
    if (row.motion == FLOATING) set_floating(e);
    if (row.logic == LOGIC) e.flags |= ENT_LOGIC;
    // The operator ~ works on an int, so the result is cast back to the width of the flags before
    // the other bits are kept.
    if (row.logic == DYNAMIC) e.flags &= (unsigned char)~ENT_LOGIC;

    switch (row.special) {
    case PLAIN:
        break;
    case PENDULUM:
        if (e.rigid) e.rigid->angular_velocity.x = 10.0f;
        break;
    case ROTATING:
        if (e.rigid) e.rigid->angular_velocity.y = 1.0f;
        break;
    // The target is copied into the action now, not looked up later, so a target key applied after
    // the classname would not reach it. The source is this entity's list index, which stays right
    // only while entities keep their places in the list.
    case TELEPORT: {
        Trigger& t = trigger_of(e);
        entity_keys_t& k = keys_of(e);
        copy_text(k.classname, sizeof(k.classname), "trigger_teleport");
        t.countdown = t.wait = 1.0f;
        t.action = trigger_action_t();
        t.action.kind = ACTION_TELEPORT;
        copy_text(t.action.name, sizeof(t.action.name), k.target);
        t.action.source = index;
        break;
    }
    // As with a teleport, the target must already be stored when this runs; without one the
    // action's name is empty.
    case PUSH: {
        Trigger& t = trigger_of(e);
        t.action = trigger_action_t();
        t.action.kind = ACTION_PUSH;
        copy_text(t.action.name, sizeof(t.action.name), keys_of(e).target);
        t.countdown = t.wait = 1.0f;
        break;
    }
    // The amount is a default: a "dmg" key runs after the classname and replaces the whole action,
    // so "dmg" "10" leaves 10 and not 666.
    case HURT: {
        Trigger& t = trigger_of(e);
        t.countdown = t.wait = 1.0f;
        t.action = trigger_action_t();
        t.action.kind = ACTION_DAMAGE;
        t.action.amount = 666;
        t.action.has_amount = true;
        break;
    }
    // Only the timing is set here. The action comes from the block's "map" key, which is applied
    // after the classname.
    case CHANGELEVEL: {
        Trigger& t = trigger_of(e);
        t.countdown = t.wait = 1.0f;
        break;
    }
    // A second portal classname in the same block would find a camera here; destroy gets the
    // renderer before the object is deleted and a new one takes its place.
    case PORTAL:
        if (e.portal_camera) {
            e.portal_camera->destroy(setup.graphics);
            delete e.portal_camera;
        }
        e.portal_camera = new PortalCamera(&e, setup.graphics, setup.res_scale, setup.znear, setup.zfar,
                                           setup.infinite_far);
        break;
    case TARGET_SPEAKER:  // reads what the block's other keys made: see finish_class
        break;
    }
}

// The rules of a class that read what the other keys of the block made; they run once the whole
// block is applied, so it does not matter where the classname stands. A speaker's trigger comes
// from its noise (or wait) key.
void finish_class(Entity& e) {
    if (!e.keys) return;
    const class_row_t* row =
        find_class(quake3_classes, sizeof(quake3_classes) / sizeof(quake3_classes[0]), e.keys->classname);
    if (!row || row->special != TARGET_SPEAKER || !e.trigger) return;
    Trigger& t = *e.trigger;
    // A wait under 0.001 becomes 1 and anything longer becomes 15: "wait" "3" ends as 15, and so
    // does a plain noise with no wait, since the noise key has already raised it to 15.
    t.countdown = t.wait = t.wait < 0.001f ? 1.0f : 15.0f;
}

// The classname is stored even when neither table knows it, because the origin key and
// finish_class read it back. An unknown class gets no type code and no components here.
void add_classname(entity_setup_t& setup, Entity& e, const char* value, int index) {
    entity_keys_t& k = keys_of(e);
    copy_text(k.classname, sizeof(k.classname), value);
    const class_row_t* q3 = find_class(quake3_classes, sizeof(quake3_classes) / sizeof(quake3_classes[0]), value);
    if (q3) apply_class(setup, e, *q3, index);
    const class_row_t* q1 = find_class(quake1_classes, sizeof(quake1_classes) / sizeof(quake1_classes[0]), value);
    if (q1) apply_class(setup, e, *q1, index);
}

// A light's strength from the map, brought into 750 to 1750 by doubling or halving. The map
// tools read 0 or less as their default of 300.
float light_intensity(const char* value) {
    long v = to_int(value);
    if (v <= 0) v = 300;
    while (v < 750) v *= 2;
    while (v > 1750) v /= 2;
    return (float)v;
}

}  // namespace

// Dispatches on the exact, case-sensitive key name. Several branches read what earlier keys
// stored: origin needs the classname, noise needs wait and targetname, and a teleport or push
// classname needs target. Callers other than apply_block must keep that order themselves. A
// repeated key is applied again, and for most keys the last value stands.
void add_key(entity_setup_t& setup, Entity& e, char* key, char* value, int index) {
    if (!key || !value) return;
    Audio& audio = setup.sound.audio;
    // Map coordinates have z up, while the entity's position has y up: "10 20 30" becomes (10, 30,
    // -20). A navpoint's origin is taken unchanged, which works only if the classname was applied
    // before this key.
    if (strcmp(key, "origin") == 0) {
        float v[3];
        read_floats(value, v, 3);
        if (e.keys && strstr(e.keys->classname, "navpoint"))
            e.position = vec3(v[0], v[1], v[2]);
        else
            e.position = vec3(v[0], v[2], -v[1]);
    } else if (strcmp(key, "model") == 0) {
        // A brush model is written as a star and a number: "*3" selects model 3. The number is
        // read from the second character, so a star further on selects nothing. The star test also
        // makes value + 1 valid, as an empty value does not get here.
        if (strchr(value, '*')) {
            char* end = nullptr;
            errno = 0;
            // strtol reports a number too large for a long through errno, so errno is cleared
            // before the call and tested after it. Gravity goes off below even when the number is
            // refused.
            long n = strtol(value + 1, &end, 10);
            // Past the per-model tables it could only write outside them; the map's own count
            // is checked again once the map is known.
            if (end != value + 1 && errno == 0 && n >= 0 && n < Bsp::max_models) e.brush_model = (int)n;
            if (e.rigid) e.rigid->set_flag(BODY_GRAVITY, false);
        }
    } else if (strcmp(key, "classname") == 0) {
        add_classname(setup, e, value, index);
    } else if (strcmp(key, "light") == 0) {
        light_of(setup, e).intensity = light_intensity(value);
    } else if (strcmp(key, "_color") == 0) {
        float c[3];
        read_floats(value, c, 3);
        vec3 color(c[0], c[1], c[2]);
        // The colour is normalized, so its length does not act as brightness; strength comes from
        // the "light" key.
        light_of(setup, e).color = color.normalize();
    } else if (strcmp(key, "music") == 0) {
        // An earlier speaker has to give back what it holds in the audio system before it is
        // deleted, hence destroy comes first.
        if (e.speaker) {
            e.speaker->destroy(audio);
            delete e.speaker;
        }
        e.speaker = new Speaker(&e, audio);
        e.speaker->gain(0.3f);
        e.speaker->loop_gain(0.3f);
        e.speaker->wave = map_wave(setup, value, true);
    } else if (strcmp(key, "map") == 0) {
        Trigger& t = trigger_of(e);
        char name[80];
        // The buffer fits exactly: 5 for "maps/", up to 70 from the value, 4 for ".bsp" and the
        // terminator make 80.
        snprintf(name, sizeof(name), "maps/%.70s.bsp", value);
        // The value is checked by itself as well as in the finished name, because the "maps/"
        // prefix would make an absolute value look relative. A refused value leaves the trigger's
        // action as it was.
        if (safe_relative_path(value, 64) && safe_map_name(name))
        {
            t.action = trigger_action_t();
            t.action.kind = ACTION_MAP;
            copy_text(t.action.name, sizeof(t.action.name), name);
        }
        else
            debugf("Refusing map name from the map: %.64s\n", value);
    } else if (strcmp(key, "message") == 0) {
        Trigger& t = trigger_of(e);
        copy_text(t.message, sizeof(t.message), value);
    } else if (strcmp(key, "noise") == 0) {
        Trigger& t = trigger_of(e);
        t.respawn_sound = map_wave(setup, value, false);
        t.noise_on = true;
        copy_text(t.noise, sizeof(t.noise), value);
        // The timing is filled in only when neither the block's wait nor the trigger itself gave
        // one, so wait must be applied earlier. Without a wait, a "*falling" sound repeats on 1
        // and others on 15, and an entity whose targetname is longer than one character starts
        // with noise_on cleared.
        if (t.wait < 0.001f) {
            if (strstr(value, "*falling")) {
                t.countdown = t.wait = 1.0f;
            } else {
                if (strlen(keys_of(e).targetname) > 1) t.noise_on = false;
                t.countdown = t.wait = 15.0f;
            }
        }
        t.hidden = true;
    } else if (strcmp(key, "wait") == 0) {
        // Changes wait alone; the countdown keeps the value that the class or the trigger gave it.
        trigger_of(e).wait = (float)to_int(value);
    } else if (strcmp(key, "target") == 0) {
        entity_keys_t& k = keys_of(e);
        copy_text(k.target, sizeof(k.target), value);
    } else if (strcmp(key, "angle") == 0) {
        mover_of(e).angle = to_int(value);
    } else if (strcmp(key, "targetname") == 0) {
        entity_keys_t& k = keys_of(e);
        copy_text(k.targetname, sizeof(k.targetname), value);
    } else if (strcmp(key, "dmg") == 0) {
        // A number only.
        trigger_action_t& a = trigger_of(e).action;
        a = trigger_action_t();
        a.kind = ACTION_DAMAGE;
        a.amount = to_int(value);
        a.has_amount = true;
    } else if (strcmp(key, "height") == 0) {
        mover_of(e).height = (float)to_int(value);
    }
}

// The stack holds the closing character that is expected next: '}' for a block and, above it, '"'
// for a string. A refused push leaves depth unchanged, so nothing is written outside the array.
void push(char c, char* stack, int& depth) {
    if (depth < 0 || depth >= entity_stack_size) return;
    stack[depth++] = c;
}

// A character that does not match the top is ignored. The depth then stays above 0, which
// parse_entity reports as text not wholly read.
void pop(char c, char* stack, int& depth) {
    if (depth > 0 && stack[depth - 1] == c) depth--;
}

// One step of the scanner: it returns the next state and changes nothing but the stack. The caller
// takes its actions from the pair of old and new state. Inside quotes everything up to the next
// '"' is plain text, including braces, slashes and backslashes, so a quote cannot be escaped.
char machine_entity(char state, char c, char* stack, int& depth) {
    switch (state) {
    case ES_BETWEEN:
        if (c == '\0') return ES_FINISHED;
        if (is_space(c)) return ES_BETWEEN;
        if (c == '{') {
            push('}', stack, depth);
            return ES_KEY_NEXT;
        }
        if (c == '/') return ES_SLASH;
        return ES_ERROR;
    case ES_SLASH:
        return c == '/' ? ES_COMMENT : ES_ERROR;
    // A comment may be the last thing in the text, so its end finishes the scan just as the end
    // between entities does.
    case ES_COMMENT:
        if (c == '\0') return ES_FINISHED;
        return c == '\n' ? ES_BETWEEN : ES_COMMENT;
    case ES_KEY_NEXT:
        if (is_space(c)) return ES_KEY_NEXT;
        if (c == '"') {
            push('"', stack, depth);
            return ES_KEY;
        }
        if (c == '}') {
            pop('}', stack, depth);
            return ES_BETWEEN;
        }
        return ES_ERROR;
    // The terminator is not an error in a key or value: the state stays the same, and the caller
    // has to stop there by itself.
    case ES_KEY:
        if (c == '"') {
            pop('"', stack, depth);
            return ES_VALUE_NEXT;
        }
        return ES_KEY;
    case ES_VALUE_NEXT:
        if (is_space(c)) return ES_VALUE_NEXT;
        if (c == '"') {
            push('"', stack, depth);
            return ES_VALUE;
        }
        return ES_ERROR;
    case ES_VALUE:
        if (c == '"') {
            pop('"', stack, depth);
            return ES_PAIR;
        }
        return ES_VALUE;
    // Leads on whatever the character is, so the caller may pass the closing quote a second time.
    case ES_PAIR:
        return ES_KEY_NEXT;
    case ES_FINISHED:
        return ES_FINISHED;
    default:
        return ES_ERROR;
    }
}

namespace {

const int text_buffer = 512;  // a key or value keeps at most 511 characters

// Keys are collected here while a block is being scanned and applied together at its end, which is
// what lets apply_block choose their order. A null entity means that no block is open.
struct pending_block_t {
    Entity* entity = nullptr;
    int index = -1;
    std::vector<std::pair<std::string, std::string>> pairs;
};

// The names first, then the classname, then every other key in its order, the noise last, as it
// reads the wait and the name, and then the class rules that read the other keys: so the order
// of keys in a block does not change the result.
void apply_block(entity_setup_t& setup, pending_block_t& block) {
    // parse_entity calls this once more after its loop; when the last block was closed properly
    // the entity is already null and that call does nothing.
    if (!block.entity) return;
    std::vector<char> key, value;
    // add_key takes writable, NUL-terminated text, so each string is copied into a buffer that is
    // reused from pair to pair.
    auto apply = [&](std::pair<std::string, std::string>& p) {
        key.assign(p.first.begin(), p.first.end());
        key.push_back('\0');
        value.assign(p.second.begin(), p.second.end());
        value.push_back('\0');
        add_key(setup, *block.entity, key.data(), value.data(), block.index);
    };
    for (auto& p : block.pairs)
        if (p.first == "target" || p.first == "targetname") apply(p);
    for (auto& p : block.pairs)
        if (p.first == "classname") apply(p);
    for (auto& p : block.pairs)
        if (p.first != "target" && p.first != "targetname" && p.first != "classname" && p.first != "noise") apply(p);
    for (auto& p : block.pairs)
        if (p.first == "noise") apply(p);
    finish_class(*block.entity);
    // Marks the block as done and drops its pairs, so the next block does not inherit them. The
    // entity itself stays in the list.
    block.entity = nullptr;
    block.pairs.clear();
}

}  // namespace

// Feeds the text through machine_entity one character at a time and acts on the transitions.
// Entities are appended after those already in the list and stay there whatever the result, so a
// caller that gets false may still have new entities to handle.
bool parse_entity(entity_setup_t& setup, const char* text, std::vector<Entity*>& list) {
    if (!text) return false;
    char stack[entity_stack_size];
    int depth = 0;
    char state = ES_BETWEEN;
    std::string key, value;
    pending_block_t block;
    size_t i = 0;
    for (;; i++) {
        char c = text[i];
        char next = machine_entity(state, c, stack, depth);
        if (next == ES_ERROR) {
            // The cast keeps a byte above 0x7F from being sign-extended where char is signed, so
            // it prints as two digits.
            debugf("Entity text: unexpected character 0x%02X at offset %lu\n", (unsigned char)c, (unsigned long)i);
            state = ES_ERROR;
            break;
        }
        // This transition happens on '{' alone. The entity enters the list at once, so an empty
        // block, or one cut short, still yields an entity with a body.
        if (next == ES_KEY_NEXT && state == ES_BETWEEN) {
            Entity* e = new Entity();
            e->rigid = new RigidBody(e);
            e->model = &e->rigid->model;
            list.push_back(e);
            block.entity = e;
            block.index = (int)list.size() - 1;
        }
        // The '}' completes the block, and its pairs are applied before the next block can begin.
        if (next == ES_BETWEEN && state == ES_KEY_NEXT) apply_block(setup, block);
        if (next == ES_KEY && state == ES_KEY_NEXT) key.clear();
        if (next == ES_VALUE && state == ES_VALUE_NEXT) value.clear();
        // The old and new state must both be inside the string, which leaves out the opening and
        // the closing quote. Characters past 511 are dropped while the scan goes on to the closing
        // quote, so an overlong value is shortened and the text after it is still read.
        if (next == ES_KEY && state == ES_KEY && key.size() < (size_t)text_buffer - 1) key.push_back(c);
        if (next == ES_VALUE && state == ES_VALUE && value.size() < (size_t)text_buffer - 1) value.push_back(c);
        if (next == ES_PAIR) {
            block.pairs.emplace_back(key, value);
            // The closing quote is read once more in the pair state, which leads back to keys.
            next = machine_entity(next, c, stack, depth);
        }
        state = next;
        // Without the test for '\0', text that ends inside a quoted string would keep its state
        // and the loop would read past the terminator.
        if (state == ES_FINISHED || c == '\0') break;
    }
    // A block cut off by the end of the text or an error keeps the keys read so far.
    apply_block(setup, block);
    // Text that ends inside a key or value leaves the loop without an error message, but its state
    // is not ES_FINISHED and the result is false.
    return state == ES_FINISHED && depth == 0;
}
