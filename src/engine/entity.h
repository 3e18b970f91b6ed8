// One slot of the engine's entity list: a position with optional owned components.
//
// List layout: slots 0 to 15 players, 16 to 99 dynamic entities (projectiles, drops, gibs,
// sentries), map entities from 100 in file order, then the navigation points.
#pragma once

#include "math/vector.h"

class RigidBody;
class Model;
class Projectile;
class Player;
class Trigger;
class Light;
class Speaker;
class Constructable;
class PortalCamera;

// The three names the entity text gives a map entity (each at most 63 characters).
struct entity_keys_t {
    char classname[64];
    char target[64];
    char targetname[64];
};

// A moving brush model's state: written by the entity text (angle, height) and the game's movers.
struct mover_t {
    int angle = 0;  // 0, 90, 180, 270, 360, or -1 up, -2 down
    vec3 offset;
    float progress = 0.0f;  // 0 to 1
    bool active = false;
    float height = 0.0f;
    vec3 start;
};

// Bits of Entity::flags.
enum entity_flag_t {
    ENT_VISIBLE = 0x01,     // visible this tick
    ENT_IN_FRUSTUM = 0x02,  // inside the view frustum
    ENT_IN_PVS = 0x04,      // a box corner lies in a potentially visible cluster
    ENT_LOGIC = 0x08,       // logic only: never drawn, not moved by the dynamics
    ENT_TRAIL = 0x10,       // draws a particle trail of trail_count particles
};

// Type codes: those the engine and the game set, and the map codes (from the classname table)
// that code looks for. The values are the codes themselves: brush-model tables and tests hold
// them as numbers.
enum entity_type_t {
    ENT_FREE = 0,
    ENT_ITEM_ARMOR_COMBAT = 2,
    ENT_BLUE_FLAG = 15,  // team_CTF_blueflag, and a dropped blue flag
    ENT_RED_FLAG = 16,
    ENT_WEAPON_LIGHTNING = 29,
    // The movers, func_bobbing to func_static.
    ENT_FUNC_BOBBING = 40,
    ENT_FUNC_BUTTON = 41,
    ENT_FUNC_DOOR = 42,
    ENT_FUNC_PLAT = 43,
    ENT_FUNC_PENDULUM = 44,
    ENT_FUNC_ROTATING = 45,
    ENT_FUNC_TRAIN = 46,
    ENT_FUNC_STATIC = 47,
    ENT_LOCAL_SPECTATOR = 51,
    ENT_LOCAL_PLAYER = 52,
    ENT_BOT = 53,
    ENT_REMOTE_PLAYER = 54,
    ENT_NET_CLIENT = 55,
    ENT_PLAYER_START = 60,
    ENT_SPAWN_DEATHMATCH = 61,
    // The team spawn points, team_CTF_bluespawn to team_CTF_redplayer.
    ENT_TEAM_BLUE_SPAWN = 70,
    ENT_TEAM_RED_SPAWN = 71,
    ENT_TEAM_BLUE_PLAYER = 72,
    ENT_TEAM_RED_PLAYER = 73,
    ENT_PATH_CORNER = 74,
    // The trigger volumes: trigger_hurt to trigger_changelevel, and the older maps' three.
    ENT_TRIGGER_HURT = 83,
    ENT_TRIGGER_TELEPORT = 84,
    ENT_TRIGGER_PUSH = 85,
    ENT_TRIGGER_ALWAYS = 86,
    ENT_TRIGGER_MULTIPLE = 87,
    ENT_TRIGGER_CHANGELEVEL = 88,
    ENT_MISC_PORTAL_SURFACE = 89,
    ENT_MISC_PORTAL_CAMERA = 90,
    ENT_NAVPOINT = 95,
    ENT_TRIGGER_ONCE = 116,
    ENT_TRIGGER_COUNTER = 117,
    ENT_TRIGGER_SECRET = 118,
    ENT_SENTRY_BASE = 143,
    ENT_SENTRY = 144,
    ENT_FUNC_TERRAIN = 145,
    // What the game spawns for a while (lights, casings, gibs, missiles, marks, drops): typed so
    // that the pool does not hand the slot out again while it lives.
    ENT_EFFECT = 146,
};

// A brush model's entity type that moves it (doors, platforms, trains...).
inline bool is_mover_type(int type) { return type >= ENT_FUNC_BOBBING && type <= ENT_FUNC_STATIC; }
// A brush model's entity type that makes it a trigger volume: touched, not collided with.
inline bool is_trigger_type(int type) {
    return (type >= ENT_TRIGGER_HURT && type <= ENT_TRIGGER_CHANGELEVEL) ||
           (type >= ENT_TRIGGER_ONCE && type <= ENT_TRIGGER_SECRET);
}

// Network kinds of Entity::net_type the engine looks at.
enum net_type_t {
    NET_NONE = 0,
    NET_CASING = 4,  // a bullet casing
};

class Entity {
public:
    vec3 position;
    RigidBody* rigid = nullptr;  // when set, model points to the body's own model
    Model* model = nullptr;
    Projectile* projectile = nullptr;
    Player* player = nullptr;
    entity_keys_t* keys = nullptr;
    Trigger* trigger = nullptr;
    Light* light = nullptr;
    Speaker* speaker = nullptr;
    mover_t* mover = nullptr;
    Constructable* constructable = nullptr;
    PortalCamera* portal_camera = nullptr;
    int ent_type = ENT_FREE;  // 0: a free slot
    int brush_model = -1;     // the map brush model this entity moves, -1 none
    int leaf = 0;             // map leaf last found by the visibility test
    int trail_count = 0;
    int net_type = NET_NONE;  // net_type_t
    unsigned char flags = 0;  // entity_flag_t bits

    Entity();
    // Deletes every component, the sentry included.
    ~Entity();
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // Deletes the components and clears the record so the slot can be filled again in place.
    // The type code, leaf, trail count, the flag bits other than visible and trail, and the
    // sentry pointer keep their values: a recycled slot is free only once its user sets the type
    // back to 0, and the sentry is released by Engine::clean_entity before the reset.
    void reset();
    // True when the model is an object of its own, not the body's (which goes with the body).
    bool separate_model() const;
};
