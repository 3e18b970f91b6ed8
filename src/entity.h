// One slot of the engine's entity list: a position with optional owned components.
#pragma once

#include "vector.h"

class RigidBody;
class Model;
class Projectile;
class Player;
class Trigger;
class Light;
class Speaker;
class Constructable;
class PortalCamera;

struct entity_keys_t {
    char classname[64];
    char target[64];
    char targetname[64];
};

struct mover_t;

class Entity {
public:
    vec3 position;
    RigidBody* rigid = nullptr;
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
    int ent_type = 0;
    int brush_model = -1;
    int leaf = -1;
    int trail_count = 0;
    int net_type = 0;
    unsigned char flags = 0;

    Entity();
    ~Entity();
    // Deletes every component and returns the slot to its constructed state.
    void reset();
};
