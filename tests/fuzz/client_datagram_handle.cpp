// Fuzzes the client's handling of one server datagram: a small world of players, bodies and
// triggers. Every count, index and length in the packet is checked before anything is applied.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fuzz_input.h"
#include "game/player.h"
#include "game/trigger.h"
#include "net/netcode.h"
#include "physics/rigidbody.h"

namespace {

// Each input becomes a packet, either patches on one well-formed packet or the raw bytes, and goes
// through the client's handler against a world built on first use. That world is kept between
// inputs, so entity changes made by one packet are still there for the next. Only the netcode
// fields set at the top of each run start afresh.
huffman_scratch_t scratch;

Engine* world() {
    static Engine* e = nullptr;
    if (e) return e;
    e = new Engine();
    for (int i = 0; i < 130; i++) {
        Entity* x = new Entity();
        e->entity_list.push_back(x);
        // Slots 0 and 1 are players with bodies, 16 to 19 bodies alone and 120 to 129 triggers;
        // the rest stay bare, so a patched index can name an entity lacking the part its record
        // needs.
        if (i < 2 || (i >= 16 && i < 20)) {
            x->rigid = new RigidBody(x);
            x->model = &x->rigid->model;
        }
        if (i < 2) {
            x->player = new Player;
            x->player->entity = x;
        }
        if (i >= 120) x->trigger = new Trigger(x);
    }
    return e;
}

std::string base_packet() {
    uint8_t records[1024];
    ByteWriter w(records, sizeof(records));
    net_player_t player = {};
    player.header = {RECORD_PLAYER, 0, 1, 0};
    player.health = 100;
    write_player(w, player);
    net_rigid_t rigid = {{RECORD_RIGID, 0, 17, 0}, {0, 0, 1}, {1, 0, 0}, {}, {}, {1, 2, 3}};
    write_rigid(w, rigid);
    net_trigger_t trigger = {{RECORD_TRIGGER, 0, 121, 0}, 1};
    write_trigger(w, trigger);
    reliablemsg_t text;
    set_reliable(text, 30, "<player> 1 \"Me\", 0 \"Host\", </player> <chat>Host: hi</chat>");
    servermsg_t h = {};
    h.sequence = 30;
    // Must equal the number of records written above: player 1, body 17 and trigger 121.
    h.count = 3;
    static uint8_t out[max_server_packet];
    size_t n = write_state_packet(h, records, w.pos, &text, out, sizeof(out), &scratch);
    return std::string(reinterpret_cast<char*>(out), n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine* e = world();
    Netcode& n = e->netcode;
    n.client = true;
    // Below the base packet's sequence of 30, so that packet counts as newer on every run.
    n.last_server_sequence = 20;
    n.server_text_seen = false;
    n.known.assign(e->entity_list.size(), 0);
    static const std::string base = base_packet();
    const std::string image = patched(base, data, size);
    if (image.size() > max_server_packet) return 0;
    // An exactly sized heap copy lets a memory checker catch a read past the packet's end.
    std::vector<uint8_t> in(image.begin(), image.end());
    n.client_handle(in.data(), in.size());
    if (e->entity_list.size() != 130) __builtin_trap();
    return 0;
}
