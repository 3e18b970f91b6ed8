// The match's network hooks: the engine's bodies of the GameHost calls that reach the network layer.
#include <cstring>

#include "engine/engine.h"
#include "game/player.h"
#include "net/client.h"

const input_t* Engine::client_input(int index) {
    // Without a server the index stays -1, so the answer is null; otherwise the pointer is into
    // the client's own record, not a copy.
    int c = netcode.server ? netcode.client_of_entity(index) : -1;
    return c >= 0 ? &netcode.clients[(size_t)c]->input : nullptr;
}

void Engine::net_rename(const char* name) {
    if (netcode.client) {
        netcode.client_rename(name);
        return;
    }
    if (!netcode.server) return;
    int local = find_type(ENT_LOCAL_PLAYER, 0);
    // An empty old name stands in when no local player entity is found or it has no player.
    const char* old_name = local >= 0 && entity_list[(size_t)local]->player ? entity_list[(size_t)local]->player->name : "";
    char clean[Player::name_size - 1];
    strip_peer_text(name, clean, sizeof(clean));
    netcode.server_rename(old_name, clean);
}

// The cast turns a negative index into a huge one: -1 arrives as the largest unsigned value.
void Engine::net_kick(int client) { netcode.kick((unsigned)client); }
