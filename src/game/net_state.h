// What of the game crosses the network: the match-state record and the network kinds of dynamic
// entities, which a client rebuilds locally (Quake3::make_dynamic_ent).
#pragma once

#include <cstddef>

#include "game/basegame.h"

constexpr size_t serverdata_size = 28;

// The limits and scores travel in one byte each. The rule is one: a value is clamped to the field,
// never wrapped. The console clamps the frag and time limits when it sets them, and the record's
// writer clamps whatever it is handed, so a score past 255 arrives as 255 rather than its low byte.
constexpr int state_field_max = 255;
inline int clamp_state_field(int value) { return value < 0 ? 0 : value > state_field_max ? state_field_max : value; }

// The record's 28 bytes, field by field, little-endian; the tags are always written.
void write_serverdata(const serverdata_t& state, unsigned char out[serverdata_size]);
// A record from the bytes left in a datagram: false, with a message, when fewer than 28 are left
// or either tag is damaged.
bool read_serverdata(const unsigned char* data, size_t length, serverdata_t& state);

// Network kinds of dynamic entities (net_ent_t); a client builds each kind as its own entity.
enum net_kind_t {
    NET_KIND_NONE = 0,
    NET_KIND_BULLET_MARK = 1,
    NET_KIND_PLASMA_MARK = 2,
    NET_KIND_SHELL_CASING = 3,
    NET_KIND_BULLET_CASING = 4,
    NET_KIND_EXPLOSION_MARK = 5,
    NET_KIND_ROCKET = 6,
    NET_KIND_ROCKET_LAUNCHER = 7,
    NET_KIND_GRENADE = 8,
    NET_KIND_GRENADE_LAUNCHER = 9,
    NET_KIND_BOX = 10,
    NET_KIND_LIGHTNING_GUN = 11,
    NET_KIND_BALL = 12,
    NET_KIND_RAILGUN = 13,
    NET_KIND_PLASMA_BOLT = 14,
    NET_KIND_PLASMA_GUN = 15,
    NET_KIND_SHOTGUN = 16,
    NET_KIND_MACHINEGUN = 17,
    NET_KIND_QUAD = 18,
    NET_KIND_HASTE = 19,
    NET_KIND_REGENERATION = 20,
    NET_KIND_INVISIBILITY = 21,
    NET_KIND_FLIGHT = 22,
    NET_KIND_BLUE_FLAG = 23,
    NET_KIND_RED_FLAG = 24,
};
constexpr int net_kind_count = 25;

// The slots a received entity record may rebuild: the dynamic entities, 16 to 99.
constexpr int dynamic_slot_first = 16;
constexpr int dynamic_slot_end = 100;

// An item kind's model file, pick-up command and the game model loaded from that file (the
// one a dropped or rebuilt item is cloned from); null for a kind that is not an item.
struct net_item_t {
    const char* model;
    const char* action;
    int game_model;
};
const net_item_t* net_item(int kind);
