// Fuzzes the server's handling of one client datagram: a small world with one connected client,
// the datagram from that client's address. Nothing read may pass the bytes received, and the
// client list never grows past its limit.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fuzz_input.h"
#include "game/player.h"
#include "net/netcode.h"
#include "physics/rigidbody.h"

namespace {

// Built on the first call and kept for the life of the process, so changes to the entities carry
// over from one input to the next; only the client list is renewed.
Engine* world() {
    static Engine* e = nullptr;
    if (e) return e;
    e = new Engine();
    for (int i = 0; i < 120; i++) e->entity_list.push_back(new Entity());
    Entity* p = e->entity_list[1];
    p->rigid = new RigidBody(p);
    p->model = &p->rigid->model;
    p->player = new Player;
    p->player->entity = p;
    p->ent_type = ENT_NET_CLIENT;
    e->netcode.server = true;
    return e;
}

// Gives each input the same single client. Its entity is the player at index 1 of the world, and
// its qport and address match those the base packet is sent with.
void reset_client(Netcode& n) {
    for (client_t* c : n.clients) delete c;
    n.clients.clear();
    client_t* c = new client_t();
    snprintf(c->address, sizeof(c->address), "127.0.0.1:5000");
    c->qport = 7;
    c->entity = 1;
    // One below the sequence in base_packet, so the unpatched datagram counts as newer than the
    // last one seen.
    c->last_sequence = 10;
    n.clients.push_back(c);
}

std::string base_packet(const char* text) {
    // Being static, it keeps its contents between calls, so the header is cleared and the key and
    // text are set anew each time.
    static client_packet_t p;
    p.header = clientmsg_t{};
    p.header.qport = 7;
    p.header.sequence = 11;
    p.header.count = 1;
    p.keys[0] = KEY_MOVEUP;
    set_reliable(p.reliable, 11, text);
    static uint8_t out[max_client_packet];
    size_t n = write_client_packet(p, out, sizeof(out));
    return std::string(reinterpret_cast<char*>(out), n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const texts[] = {"<chat>a: hello</chat>", "<player \"Bob\"/>", "<connect/>", "getinfo",
                                        "<getplayer/>", "rcon pw map x"};
    Engine* e = world();
    reset_client(e->netcode);
    // The input's length picks the text: 13 bytes give 13 % 6 = 1, the player line. The base
    // therefore changes between inputs and cannot be static.
    const std::string base = base_packet(texts[size % (sizeof(texts) / sizeof(texts[0]))]);
    const std::string image = patched(base, data, size);
    if (image.size() > max_client_packet) return 0;
    // A copy of exactly the datagram's length, with no slack for an overlong read to hide in.
    std::vector<uint8_t> in(image.begin(), image.end());
    e->netcode.server_handle(in.data(), in.size(), "127.0.0.1:5000");
    // The same bytes again from a port that reset_client did not list, to take the path of an
    // unknown sender.
    e->netcode.server_handle(in.data(), in.size(), "127.0.0.1:5001");
    if (e->netcode.clients.size() > (size_t)Netcode::max_clients) __builtin_trap();
    return 0;
}
