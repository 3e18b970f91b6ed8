// The network layer: client and server sides of the UDP game protocol.
#pragma once

#include "net/huffman.h"
#include "net/packet.h"
#include "net/udp_socket.h"

class Engine;
class Frame;
struct input_t;

class Netcode {
public:
    static const int max_master = 32;
    Engine* engine;
    bool server = false;
    bool client = false;
    unsigned short port = 65535;       // the server's game port
    unsigned short voice_port = 65530;
    char* master_list[max_master] = {nullptr};  // "a.b.c.d:port" texts from media/sv_master.txt
    unsigned master_count = 0;

    explicit Netcode(Engine* e) : engine(e) {}

    // The game socket (closed at the engine's end and with the network layer), and the one
    // scratch area of the packet coder: one packet is coded at a time, on the one thread.
    Socket socket;
    huffman_scratch_t huffbuf;
    void close_sockets() { socket.closesock(); }
    // The input packet's key word from the key state, and back (net/packet.h).
    static uint32_t GetKeyState(const input_t& input) { return key_word(input); }
    static input_t GetKeyState(uint32_t word) { return key_state(word); }

    // used by the console: the server settings it stores and the operations it starts; the
    // network layer's own work gives the operations their bodies.
    int cl_skip = 0;
    char sv_hostname[512] = "Varnok2 Server";
    char sv_motd[512] = "Welcome to Varnok2";
    int sv_maxclients = 16;
    int bind(int port) { (void)port; return -1; }
    int connect(char* host) { (void)host; return -1; }
    void query_master() {}

    // used by entities: what the fixed step drives each tick of a loaded map. The step raises the
    // sequence counter; the protocol gives the receive and send operations their bodies (until
    // then no datagram waits and nothing is sent).
    int sequence = 0;
    // Where the receive operations find a waiting datagram (replaceable for tests: a sender of
    // their own); null, the socket. True when one was waiting and was handled.
    bool (*receive_source)(Netcode& netcode) = nullptr;
    // handles one waiting client datagram; false when none
    bool server_recv() { return receive_source ? receive_source(*this) : false; }
    void server_send() {}
    // handles one waiting server datagram; false when none
    bool client_recv() { return receive_source ? receive_source(*this) : false; }
    void client_send(input_t& input, Frame& camera) { (void)input; (void)camera; }

    // used by the menu: a chat line the local player typed (no name: the local player's own). The
    // protocol gives it its body; until then it goes nowhere.
    void chat(char* name, char* text) { (void)name; (void)text; }
};
