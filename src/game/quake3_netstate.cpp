// The game's side of the network: the match-state record it fills on a server and applies on a
// client, and the client's copies of dynamic entities by network kind.
#include <cstring>

#include "engine/common.h"
#include "engine/entity.h"
#include "files/archives.h"
#include "game/constructable.h"
#include "game/net_state.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/quake3.h"
#include "game/trigger.h"
#include "net/wire.h"
#include "physics/rigidbody.h"
#include "render/light.h"
#include "sound/sound.h"

static const char state_tag[6] = {'<', 'd', 'a', 't', 'a', '>'};
static const char state_end_tag[8] = {'<', '/', 'd', 'a', 't', 'a', '>', '\0'};

void write_serverdata(const serverdata_t& s, unsigned char out[serverdata_size]) {
    ByteWriter w(out, serverdata_size);
    w.bytes(state_tag, sizeof(state_tag));
    w.u8(s.warmup);
    w.u8(0);
    w.i32(s.warmup_time);
    w.i32(s.clock);
    w.u8(s.fraglimit);
    w.u8(s.timelimit);
    w.u8(s.red_score);
    w.u8(s.blue_score);
    w.bytes(state_end_tag, sizeof(state_end_tag));
}

bool read_serverdata(const unsigned char* data, size_t length, serverdata_t& s) {
    if (!data || length < serverdata_size) {
        debugf("Game state refused: %d bytes, a record needs %d\n", (int)length, (int)serverdata_size);
        return false;
    }
    ByteReader r(data, serverdata_size);
    r.bytes(s.tag, sizeof(s.tag));
    s.warmup = (uint8_t)r.u8();
    s.reserved = (uint8_t)r.u8();
    s.warmup_time = r.i32();
    s.clock = r.i32();
    s.fraglimit = (uint8_t)r.u8();
    s.timelimit = (uint8_t)r.u8();
    s.red_score = (uint8_t)r.u8();
    s.blue_score = (uint8_t)r.u8();
    r.bytes(s.end_tag, sizeof(s.end_tag));
    // The end tag's seven characters are checked; the NUL after them is not.
    if (memcmp(s.tag, state_tag, sizeof(state_tag)) != 0 || memcmp(s.end_tag, state_end_tag, 7) != 0) {
        debugf("Game state refused: damaged tags\n");
        return false;
    }
    return true;
}

void Quake3::get_state(serverdata_t* s) {
    if (!s) return;
    memcpy(s->tag, state_tag, sizeof(state_tag));
    s->warmup = warmup ? 255 : 0;
    s->reserved = 0;
    s->warmup_time = warmup_time;
    s->clock = clock;
    s->fraglimit = (uint8_t)clamp_state_field(fraglimit);
    s->timelimit = (uint8_t)clamp_state_field(timelimit);
    s->red_score = (uint8_t)clamp_state_field(red_score);
    s->blue_score = (uint8_t)clamp_state_field(blue_score);
    memcpy(s->end_tag, state_end_tag, sizeof(state_end_tag));
}

bool Quake3::set_state(const unsigned char* data, size_t length) {
    serverdata_t s;
    if (!read_serverdata(data, length, s)) return false;
    if (s.warmup) {
        warmup = true;
    } else {
        // The server's warm-up is over: the client's match starts from nothing, and every record
        // without the flag restarts it again before its clock applies.
        if (host) {
            std::vector<Entity*>& list = host->game_entities();
            const size_t slots = (size_t)host->player_slots() < list.size() ? (size_t)host->player_slots() : list.size();
            for (size_t i = 0; i < slots; i++) {
                Player* p = list[i] ? list[i]->player : nullptr;
                if (!p) continue;
                p->frags = p->deaths = p->hits = p->shots = 0;
                p->impressives = p->excellents = p->gauntlets = 0;
            }
        }
        warmup = false;
        game_over = false;
        clock = 0;
        clear_announcements();
        if (host) {
            // The match's reset through its console (a client program respawns nobody: its
            // server places the players), and the score board's key let go.
            run_console(-1, "reset 0", host->game_menu(), host->game_entities());
            host->game_input().scores = 0;
        }
    }
    warmup_time = s.warmup_time;
    clock = s.clock;
    fraglimit = s.fraglimit;
    timelimit = s.timelimit;
    red_score = s.red_score;
    blue_score = s.blue_score;
    return true;
}

// ---- client copies of dynamic entities

static const net_item_t net_items[] = {
    {"media/models/weapons2/rocketl/rocketl", "weapon_rocketlauncher", 23},     // 7
    {nullptr, nullptr, -1},                                                     // 8
    {"media/models/weapons2/grenadel/grenade", "weapon_grenadelauncher", 22},  // 9
    {nullptr, nullptr, -1},                                                     // 10
    {"media/models/weapons2/lightning/lightning", "weapon_lightning", 24},     // 11
    {nullptr, nullptr, -1},                                                     // 12
    {"media/models/weapons2/railgun/railgun", "weapon_railgun", 25},           // 13
    {nullptr, nullptr, -1},                                                     // 14
    // The game's own plasma gun model, not a file that does not exist.
    {"media/models/weapons2/plasma/plasma", "weapon_plasma", 26},              // 15
    {"media/models/weapons2/shotgun/shotgun", "weapon_shotgun", 21},           // 16
    {"media/models/weapons2/machinegun/machinegun", "weapon_machinegun", 20},  // 17
    {"media/models/powerups/instant/quad", "quaddamage", 38},                  // 18
    {"media/models/powerups/instant/haste", "haste", 42},                      // 19
    {"media/models/powerups/instant/regen", "regeneration", 39},               // 20
    {"media/models/powerups/instant/invis", "invisibility", 40},               // 21
    {"media/models/powerups/instant/flight", "flight", 41},                    // 22
    {"media/models/flags/b_flag", "blue_flag", 36},                            // 23
    {"media/models/flags/r_flag", "red_flag", 37},                             // 24
};

const net_item_t* net_item(int kind) {
    if (kind < NET_KIND_ROCKET_LAUNCHER || kind > NET_KIND_RED_FLAG) return nullptr;
    const net_item_t* item = &net_items[kind - NET_KIND_ROCKET_LAUNCHER];
    return item->model ? item : nullptr;
}

namespace {

// The sound ids the client copies use: positions in the game's sound list.
enum : int {
    SOUND_EXPLOSION = 245,
    SOUND_ROCKET_FLY = 246,
    SOUND_PLASMA_FLY = 247,
    SOUND_PLASMA_EXPLOSION = 248,
    SOUND_SHELL_IMPACT = 298,
    SOUND_BULLET_IMPACT = 299,
};
const int trail_particles = 5000;

void add_light(Entity& e, const vec3& color) {
    e.light = new Light(&e, 999, 1.0f);  // 999: no shadow maps
    e.light->color = color;
    e.light->intensity = 1000.0f;
}

void make_casing(Entity& e, Quake3& game, int game_model, int impact_sound) {
    RigidBody* b = game.attach_body(e, game_model);
    b->set_flag(BODY_GRAVITY, false);
    b->set_flag(BODY_NOCLIP, false);
    b->landing_sound = impact_sound;
    e.flags |= ENT_VISIBLE;
    e.leaf = 1;
}

void make_item(Entity& e, Quake3& game, const net_item_t& item) {
    // The item's model is loaded once with the game's models: a copy, and its mass from its box.
    RigidBody* b = game.attach_body(e, item.game_model);
    if (game.has_game_model(item.game_model)) b->recalc();
    b->set_flag(BODY_DAMP_ANGULAR, true);
    b->set_flag(BODY_DAMP_LINEAR, true);
    game.attach_pickup(e, item);
}

// Back to a fresh entity after Quake3::release_slot: the reset keeps the leaf, trail count and
// some flags of the old user, and a rebuilt slot must keep nothing of it.
void reset_fully(Entity& e) {
    e.flags = 0;
    e.leaf = 0;
    e.trail_count = 0;
    delete e.constructable;  // the engine's clean-up released it already; never kept
    e.constructable = nullptr;
}

}  // namespace

bool Quake3::make_dynamic_ent(net_ent_t kind, int index) {
    std::vector<Entity*>* list = host ? &host->game_entities() : nullptr;
    if (!list || index < dynamic_slot_first || index >= dynamic_slot_end || index >= (int)list->size() ||
        !(*list)[(size_t)index]) {
        debugf("Network entity %d refused: not a dynamic slot\n", index);
        return false;
    }
    Entity& e = *(*list)[(size_t)index];
    release_slot(e, index);
    reset_fully(e);
    if (kind < 0 || kind >= net_kind_count) return true;  // an unknown kind leaves the slot empty
    e.net_type = kind;
    switch (kind) {
    case NET_KIND_NONE: break;
    case NET_KIND_BULLET_MARK: attach_mark(e, 4, 10, true); break;
    case NET_KIND_PLASMA_MARK: attach_mark(e, 5, 10, true); break;
    case NET_KIND_EXPLOSION_MARK: attach_mark(e, 6, 10, true); break;
    case NET_KIND_SHELL_CASING: make_casing(e, *this, 2, SOUND_SHELL_IMPACT); break;
    case NET_KIND_BULLET_CASING: make_casing(e, *this, 3, SOUND_BULLET_IMPACT); break;
    case NET_KIND_ROCKET: {
        RigidBody* b = attach_body(e, 0);
        b->set_flag(BODY_GRAVITY, false);
        Projectile* p = attach_projectile(e);
        p->kind = 1;
        p->armed = 1;
        p->frames = 10;
        p->max_bounces = 0;
        p->explosion_sound = SOUND_EXPLOSION;
        p->fly_sound = SOUND_ROCKET_FLY;
        p->splash_radius = 250.0f;
        p->knockback = 250.0f;
        e.flags |= ENT_TRAIL;
        e.trail_count = trail_particles;
        add_light(e, vec3(1.0f, 1.0f, 1.0f));
        break;
    }
    case NET_KIND_GRENADE: {
        RigidBody* b = attach_body(e, 1);
        b->set_flag(BODY_GRAVITY, true);
        b->set_flag(BODY_DAMP_ANGULAR, true);
        b->set_flag(BODY_DAMP_LINEAR, true);
        b->restitution = 0.9f;
        Projectile* p = attach_projectile(e);
        p->kind = 1;
        p->armed = 1;
        p->frames = 10;
        p->max_bounces = 20;
        p->explosion_sound = SOUND_EXPLOSION;
        p->fuse = 120;
        p->splash_radius = 250.0f;
        p->knockback = 250.0f;
        e.flags |= ENT_TRAIL;
        e.trail_count = trail_particles;
        break;
    }
    case NET_KIND_BOX: {
        RigidBody* b = attach_body(e, 17);
        b->set_flag(BODY_GRAVITY, true);
        b->set_flag(BODY_NOCLIP, true);
        attach_projectile(e);
        break;
    }
    case NET_KIND_BALL: {
        RigidBody* b = attach_body(e, 18);
        b->set_flag(BODY_ASLEEP, true);
        b->set_flag(BODY_NOCLIP, true);
        attach_projectile(e);
        break;
    }
    case NET_KIND_PLASMA_BOLT: {
        RigidBody* b = attach_body(e, 18);
        b->set_flag(BODY_GRAVITY, false);
        Projectile* p = attach_projectile(e);
        p->kind = 2;
        p->frames = 10;
        p->explosion_sound = SOUND_PLASMA_EXPLOSION;
        p->fly_sound = SOUND_PLASMA_FLY;
        add_light(e, vec3(0.0f, 0.0f, 1.0f));
        break;
    }
    default:
        if (const net_item_t* item = net_item(kind)) make_item(e, *this, *item);
        break;
    }
    return true;
}
