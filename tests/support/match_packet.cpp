/*
 * Builds the packet on top of the map load from MapSession: entities are modelled through world,
 * the first slots are filled by hand with players and projectiles, then the entity list is
 * serialised into records. The order matters, since each record reads the state set up before it.
 * A failed load returns early, leaving records empty and ready() false.
 */
#include "support/match_packet.h"

#include "game/player.h"
#include "game/projectile.h"
#include "net/packet.h"
#include "physics/rigidbody.h"

MatchPacket::MatchPacket(const std::string& map) {
    if (!load(map) || engine.entity_list.size() <= (size_t)engine.max_dynamic) return;
    world.host = &engine;
    for (Entity* e : engine.entity_list)
        if (e) world.map_model(*e);

    // Players stand on the spawn points (or at the origin without any), running.
    std::vector<vec3> spawns;
    for (Entity* e : engine.entity_list)
        if (e && (e->ent_type == ENT_SPAWN_DEATHMATCH || e->ent_type == ENT_PLAYER_START)) spawns.push_back(e->position);
    if (spawns.empty()) spawns.push_back(vec3());
    for (int i = 0; i < 16; i++) {
        Entity* e = engine.entity_list[(size_t)i];
        e->ent_type = i == 0 ? ENT_NET_CLIENT : ENT_BOT;
        e->rigid = new RigidBody(e);
        e->model = &e->rigid->model;
        e->player = new Player;
        e->player->entity = e;
        e->player->health = 100 - 3 * i;
        e->player->bullets = (unsigned short)(50 + i);
        // Spawns are reused in turn: with 4 of them, player 5 stands on spawn 1, raised 50 units.
        e->position = spawns[(size_t)i % spawns.size()] + vec3(0.0f, 50.0f, 0.0f);
        e->rigid->velocity = vec3(1.5f * (float)(i % 3), 0.0f, -2.0f);
    }
    for (int k = 0; k < 6; k++) {
        Entity* e = engine.entity_list[(size_t)(16 + k)];
        e->ent_type = 30;
        e->net_type = 6;
        e->rigid = new RigidBody(e);
        e->model = &e->rigid->model;
        e->projectile = new Projectile;
        e->projectile->owner_index = k;
        e->position = spawns[(size_t)k % spawns.size()] + vec3(10.0f * (float)k, 60.0f, 0.0f);
        e->rigid->velocity = vec3(6.25f, 0.0f, 0.0f);
    }

    records.assign(max_records_size, 0);
    ByteWriter w(records.data(), records.size());
    for (size_t i = 0; i < engine.entity_list.size(); i++) {
        Entity* e = engine.entity_list[i];
        if (!e || record_kind_for(*e) == RECORD_NONE) continue;
        // Checked before writing, and the first record that does not fit ends the packet, even if
        // a later one is smaller.
        if (record_size(record_kind_for(*e)) > w.capacity - w.pos) break;  // a full packet
        if (entity_record(*e, (int)i, w)) count++;
    }
    records.resize(w.pos);
}

// The map goes before the arena game that modelled its entities.
MatchPacket::~MatchPacket() {
    // world is destroyed before the base destructor runs, so the map has to be unloaded here;
    // ~MapSession then calls unload again.
    world.host = nullptr;
    engine.unload();
}
