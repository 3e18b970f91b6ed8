// What the game leaves in the world for a while: a dead player's weapon and powerups, the gibs of
// a gibbed one, the marks shots leave on walls, and the short-lived effects of firing. Each takes
// a dynamic slot typed ENT_EFFECT while it lives and gives it back typed free; a full pool skips
// the effect.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/common.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "game/net_state.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/quake3.h"
#include "game/quake3_assets.h"
#include "game/trigger.h"
#include "map/bsp_q3.h"
#include "physics/rigidbody.h"
#include "sound/sound.h"

namespace {

const int GIB_TICKS = 375;    // gibs lie for three seconds
const int DROP_TICKS = 2500;  // a dropped item nobody takes is gone after twenty seconds
const int MARK_TICKS = 2500;  // at most; the players' presence counts a mark's frames down much sooner
const int SOUND_WEAPON_LAND = 300;
const float DECAL_REACH = 16384.0f;  // a shot meets a wall within this or leaves no mark
const int DECAL_SEARCH_STEPS = 16;   // halvings of the reach: a mark lies within half a unit
const unsigned SURFACE_SKY = 0x4;

vec3 unit(const vec3& v) {
    const float l = sqrtf(v * v);
    return l > 1e-6f ? v * (1.0f / l) : v;
}

void set_rows(matrix3& m, const vec3& a, const vec3& b, const vec3& c) {
    m.m[0] = a.x, m.m[1] = a.y, m.m[2] = a.z;
    m.m[3] = b.x, m.m[4] = b.y, m.m[5] = b.z;
    m.m[6] = c.x, m.m[7] = c.y, m.m[8] = c.z;
}

struct gib_t {
    int model;
    vec3 velocity, spin;
    int landing_sound;
};
const gib_t gibs[] = {
    {7, vec3(2, 1.2f, 1.6f), vec3(3, 1, 2.2f), 265},         {8, vec3(0.8f, 1.2f, -1.2f), vec3(1, 1.6f, 2), 266},
    {9, vec3(0.5f, 2, 0.2f), vec3(-2, 1, 6), 267},           {10, vec3(-2, 3.2f, 1.2f), vec3(3, -4, 2), 265},
    {11, vec3(-1.25f, 1.7f, 1.27f), vec3(3, -4, 2), 266},    {12, vec3(-1.45f, 3.7f, 1.72f), vec3(3, -4, 2), 265},
    {13, vec3(-1.15f, 1.7f, 1.37f), vec3(3, -4, 2), 266},    {14, vec3(-1.45f, 2.34f, 1.27f), vec3(3, -4, 2), 267},
    {15, vec3(-1.85f, 1.73f, 2.32f), vec3(3, -4, 2), 265},   {16, vec3(1.45f, 1.27f, -1.2f), vec3(3, -4, 2), 266},
};

// The weapons a dead player leaves, by the network kind that names their item.
struct weapon_drop_t {
    unsigned short weapon;
    int net_kind;
};
const weapon_drop_t weapon_drops[] = {
    {WEAPON_MACHINEGUN, NET_KIND_MACHINEGUN}, {WEAPON_SHOTGUN, NET_KIND_SHOTGUN},
    {WEAPON_GRENADE, NET_KIND_GRENADE_LAUNCHER}, {WEAPON_ROCKET, NET_KIND_ROCKET_LAUNCHER},
    {WEAPON_RAILGUN, NET_KIND_RAILGUN}, {WEAPON_LIGHTNING, NET_KIND_LIGHTNING_GUN},
    {WEAPON_PLASMA, NET_KIND_PLASMA_GUN},
};

}  // namespace

int Quake3::claim_effect(int type, int ticks) {
    if (!host) return -1;
    std::vector<Entity*>& list = host->game_entities();
    const int slot = host->claim_dynamic_slot();
    if (slot < 0 || (size_t)slot >= list.size() || !list[(size_t)slot]) return -1;
    list[(size_t)slot]->ent_type = type;
    if (slot < effect_slots) effect_ticks[slot] = ticks;
    return slot;
}

int Quake3::claim_cosmetic(int ticks) {
    if (!host) return -1;
    const std::vector<Entity*>& list = host->game_entities();
    const int end = (int)list.size() < effect_slots ? (int)list.size() : effect_slots;
    int free_slots = 0;
    for (int i = host->player_slots(); i < end && free_slots < cosmetic_reserve; i++)
        if (list[(size_t)i] && list[(size_t)i]->ent_type == ENT_FREE) free_slots++;
    if (free_slots < cosmetic_reserve) return -1;
    return claim_effect(ENT_EFFECT, ticks);
}

RigidBody* Quake3::attach_body(Entity& e, int game_model) {
    RigidBody* b = new RigidBody(&e);  // its model knows the entity from the start
    e.rigid = b;
    e.model = &b->model;
    if (has_game_model(game_model)) b->model.clone(model_list[game_model]);
    return b;
}

void Quake3::release_slot(Entity& e, int index) {
    if (host) host->release_slot(index);
    e.reset();
    e.ent_type = ENT_FREE;
}

void Quake3::free_effect(int index) {
    if (!host) return;
    std::vector<Entity*>& list = host->game_entities();
    if (index < 0 || (size_t)index >= list.size() || !list[(size_t)index]) return;
    Entity& e = *list[(size_t)index];
    // A missile gone before its blast leaves no flight sound looping.
    if (e.projectile && e.projectile->fly_source >= 0) host->game_sound().audio.stop(e.projectile->fly_source);
    release_slot(e, index);
    e.flags = 0;
    e.trail_count = 0;
    if (index < effect_slots) effect_ticks[index] = 0;
}

void Quake3::expire_effects() {
    if (!host) return;
    std::vector<Entity*>& list = host->game_entities();
    const int first = host->player_slots();
    const int end = (int)list.size() < effect_slots ? (int)list.size() : effect_slots;
    for (int i = first; i < end; i++) {
        Entity* e = list[(size_t)i];
        if (!e || e->ent_type != ENT_EFFECT) {
            effect_ticks[i] = 0;
            continue;
        }
        // The engine cleans a light whose time is up; an entity left with nothing is free again.
        const bool empty = !e->rigid && !e->model && !e->light && !e->projectile && !e->trigger;
        if (empty || (effect_ticks[i] > 0 && --effect_ticks[i] == 0)) free_effect(i);
    }
}

void Quake3::handle_gibs(int index) {
    if (!host) return;
    std::vector<Entity*>& list = host->game_entities();
    if (index < 0 || (size_t)index >= list.size() || !list[(size_t)index] || !list[(size_t)index]->rigid) return;
    Entity& dead = *list[(size_t)index];
    dead.rigid->velocity += vec3(0.5f, 3.0f, 1.2f);
    Frame frame;
    dead.rigid->get_frame(frame);
    for (const gib_t& g : gibs) {
        const int slot = claim_cosmetic(GIB_TICKS);
        if (slot < 0) return;
        Entity& e = *list[(size_t)slot];
        RigidBody* b = attach_body(e, g.model);
        frame.set(b->model.orientation);
        e.position = frame.pos;
        b->prev_position = frame.pos;
        b->velocity = g.velocity;
        b->angular_velocity = g.spin;
        b->set_flag(BODY_GRAVITY, true);
        b->set_flag(BODY_DAMP_LINEAR, true);
        b->set_flag(BODY_DAMP_ANGULAR, true);
        b->landing_sound = g.landing_sound;
        e.leaf = dead.leaf;
        e.flags |= ENT_VISIBLE;
    }
}

void Quake3::drop_weapon(int index) {
    if (!host) return;
    std::vector<Entity*>& list = host->game_entities();
    if (index < 0 || (size_t)index >= list.size() || !list[(size_t)index] || !list[(size_t)index]->player) return;
    Entity& dead = *list[(size_t)index];
    Player& p = *dead.player;
    int kind = -1;
    for (const weapon_drop_t& row : weapon_drops)
        if (row.weapon == p.weapon) kind = row.net_kind;
    const net_item_t* item = net_item(kind);
    if (!item) return;  // the gauntlet, or nothing, stays with the body
    const int slot = claim_effect(ENT_EFFECT, DROP_TICKS);
    if (slot < 0) return;
    Entity& e = *list[(size_t)slot];
    e.position = dead.position;
    e.net_type = kind;
    RigidBody* b = attach_body(e, -1);
    b->prev_position = e.position;
    const weapon_info_t* info = weapon_info(p.weapon);
    if (info) b->model.clone(p.view_weapon[info->view_model - GAME_MODEL_VIEW_WEAPON_FIRST]);
    b->landing_sound = SOUND_WEAPON_LAND;
    b->model.orientation.m[0] = b->model.orientation.m[4] = b->model.orientation.m[8] = 1.0f;
    b->model.orientation.m[2] = b->model.orientation.m[6] = 0.0f;
    b->angular_velocity = vec3(10, 2, 0);
    b->set_flag(BODY_DAMP_LINEAR, true);
    b->set_flag(BODY_DAMP_ANGULAR, true);
    vec3 forward;
    if (dead.rigid) {
        const matrix3& o = dead.rigid->model.orientation;
        forward = vec3(o.m[6], o.m[7], o.m[8]);
    }
    b->velocity = -forward;
    e.flags |= ENT_VISIBLE;
    attach_pickup(e, *item);
}

void Quake3::drop_powerup(const vec3& position, int kind) {
    if (!host) return;
    std::vector<Entity*>& list = host->game_entities();
    const net_item_t* item = net_item(kind);
    if (!item) return;
    const int slot = claim_effect(ENT_EFFECT, DROP_TICKS);
    if (slot < 0) return;
    Entity& e = *list[(size_t)slot];
    e.position = position;
    e.net_type = kind;
    RigidBody* b = attach_body(e, item->game_model);
    b->prev_position = position;
    if (has_game_model(item->game_model)) b->recalc();
    b->velocity = vec3(0, 2, 0);
    b->angular_velocity = vec3(0, 2, 0);
    e.flags |= ENT_VISIBLE;
    attach_pickup(e, *item);
}

bool Quake3::add_decal(const vec3& position, const vec3& aim, const vec3& up, int net_kind, int model, float size,
                       bool live, int frames) {
    if (!host) return false;
    Bsp& map = host->game_map();
    if (!map.loaded) return false;
    const vec3 dir = unit(aim);
    if (dir.magnitude_sq() < 0.5f) return false;
    // Where the shot meets the map: halving the reach a fixed number of times, so that every
    // shot costs the same few traces however far the wall is.
    if (!map.trace(position, position + dir * DECAL_REACH).hit) return false;
    float outside = 0.0f, inside = DECAL_REACH;
    for (int step = 0; step < DECAL_SEARCH_STEPS; step++) {
        const float mid = 0.5f * (outside + inside);
        if (map.trace(position, position + dir * mid).hit)
            inside = mid;
        else
            outside = mid;
    }
    const vec3 surface = position + dir * outside;
    const point_contact_t contact = map.point_contact(position + dir * (inside + 1.0f), surface);
    if (contact.flags.surface & SURFACE_SKY) return false;
    vec3 normal = contact.side_found ? unit(contact.plane.normal) : -dir;
    if (normal.magnitude_sq() < 0.5f) normal = -dir;

    // The mark's axes: across the surface from the shooter's up; on a floor or a ceiling the up
    // lies along the normal, and the shot's own direction (or the x axis) gives the other axis.
    vec3 right = vec3::crossproduct(up, normal);
    if (right.magnitude_sq() < 1e-6f) right = vec3::crossproduct(dir, normal);
    if (right.magnitude_sq() < 1e-6f) right = vec3::crossproduct(vec3(1, 0, 0), normal);
    if (right.magnitude_sq() < 1e-6f) right = vec3::crossproduct(vec3(0, 0, 1), normal);
    right = unit(right);
    const vec3 across = unit(vec3::crossproduct(normal, right));

    const int slot = claim_effect(ENT_EFFECT, MARK_TICKS);
    if (slot < 0) return false;
    Entity& e = *host->game_entities()[(size_t)slot];
    e.position = surface + normal * size;
    RigidBody* b = attach_mark(e, model, frames, live);
    set_rows(b->model.orientation, right, across, normal);
    b->prev_position = e.position;
    e.net_type = net_kind;
    return true;
}

Projectile* Quake3::attach_projectile(Entity& e) {
    Projectile* p = new Projectile;
    p->owner = &e;
    p->live = 1;
    e.projectile = p;
    return p;
}

RigidBody* Quake3::attach_mark(Entity& e, int game_model, int frames, bool live) {
    RigidBody* b = attach_body(e, game_model);
    b->set_flag(BODY_GRAVITY, false);
    b->set_flag(BODY_NOCLIP, true);
    b->contact_count = 2;  // already stopped: only the after-effect runs
    b->model.flags |= MODEL_ADDITIVE | MODEL_NO_CULL;
    e.flags |= ENT_VISIBLE;
    e.leaf = 1;
    Projectile* p = attach_projectile(e);
    p->live = live ? 1 : 0;
    p->frames = frames;
    p->fuse = frames;
    return b;
}

void Quake3::attach_pickup(Entity& e, const net_item_t& item) {
    Trigger* t = new Trigger(&e);
    if (host) {
        Sound& sound = host->game_sound();
        t->pickup_sound = sound.get_load_wave("sound/misc/w_pkup.wav", host->game_archives());
        t->sound2 = sound.get_load_wave("sound/items/s_health.wav", host->game_archives());
    }
    t->action = item_action(item.action);
    e.trigger = t;
}
