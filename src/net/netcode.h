// The network layer: client and server sides of the UDP game protocol.
//
// Both sides keep a queue of reliable texts: the head rides in every packet, stamped with the
// sequence it was first sent with, until the peer's acknowledgement reaches that stamp; then the
// next text goes out. A receiver acts on a text only when its stamp is newer than the last one it
// acted on, so every text runs exactly once however many packets carry it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "net/client.h"
#include "net/huffman.h"
#include "net/packet.h"
#include "net/udp_socket.h"

class NetHost;
class Entity;
class Frame;
struct input_t;

// Counts of the traffic.
struct net_stats_t {
    int old_packets = 0;  // packets refused as no newer than the last one accepted
};

class Netcode {
public:
    static const int max_master = 32;
    static constexpr int max_clients = 8;
    static constexpr uint32_t timeout_ms = 91000;       // silence that removes a client
    static constexpr uint32_t rcon_interval_ms = 1000;  // one remote command a second per client
    static constexpr int max_foreign_logs = 32;         // log lines about unknown senders per second

    NetHost* host;  // the program served: its world, game and voice
    bool server = false;
    bool client = false;
    unsigned short port = 65535;       // the server's game port
    char* master_list[max_master] = {nullptr};  // "a.b.c.d:port" texts from media/sv_master.txt
    unsigned master_count = 0;

    explicit Netcode(NetHost* e);
    ~Netcode();

    // The game socket (closed at the engine's end and with the network layer), and the one
    // scratch area of the packet coder: one packet is coded at a time, on the one thread.
    Socket socket;
    huffman_scratch_t huffbuf;
    void close_sockets() { socket.closesock(); }
    // The input packet's key word from the key state, and back (net/packet.h).
    static uint32_t GetKeyState(const input_t& input) { return key_word(input); }
    static input_t GetKeyState(uint32_t word) { return key_state(word); }

    // settings
    int cl_skip = 0;
    char sv_hostname[512] = "Varnok2 Server";
    char sv_motd[512] = "Welcome to Varnok2";
    int sv_maxclients = 16;
    // Remote console: off while empty. Set by "rcon_password" on the server's own console only.
    char rcon_password[128] = "";
    int connect_wait_seconds = 5;  // how long connect waits for the server's answer
    // Called while connect waits (tests run their server here); null: nothing.
    void (*connect_pump)(void* data) = nullptr;
    void* connect_pump_data = nullptr;
    // The clock every time-out reads, in milliseconds (tests give their own).
    uint32_t (*clock_ms)() = nullptr;
    uint32_t now() const;

    int bind(int port);
    int connect(char* address);
    // Master servers (net/master_query.cpp). A server reports itself to every listed master on
    // the game socket after a map load (bind); the number of masters the whole report reached.
    int report_master();
    // Asks every listed master for its server list on a socket of its own and prints the list,
    // collecting answers for up to master_wait_ms or until every master answered. Answers from
    // an address not on the list are ignored. The number of servers listed.
    int query_master();
    int master_wait_ms = 1000;

    // The start-up name query (net/name_query_send.cpp): off unless name_query_on. When on, sends
    // one question for name_query_host to the resolver on a socket of its own and waits up to
    // name_query_wait_ms for the resolver's answer (other senders are ignored). Returns the piece
    // printed, empty when nothing was sent or nothing came.
    std::string name_query();
    bool name_query_on = false;
    char name_query_host[128] = "localhost";
    char resolver[64] = "127.0.0.1:53";  // "a.b.c.d:port"
    int name_query_wait_ms = 100;

    // The tick counter the step raises; packets carry its low 16 bits.
    int sequence = 0;
    // Where the receive operations find a waiting datagram (replaceable for tests: a sender of
    // their own); null, the socket. True when one was waiting and was handled.
    bool (*receive_source)(Netcode& netcode) = nullptr;

    // ---- server side (net/server.cpp)
    std::vector<client_t*> clients;
    net_stats_t stats;
    // Handles one waiting client datagram; false when none.
    bool server_recv();
    // Handles one client datagram from `from` (the receive path and the fuzz target).
    void server_handle(const uint8_t* data, size_t length, const char* from);
    void server_send();
    void chat(const char* name, const char* text);
    void server_rename(const char* old_name, const char* new_name);
    void kick(unsigned int client);
    // The player list for one client: its own entity first, then the server's player, then the rest.
    std::string player_string(const client_t& c) const;
    void send_player_string();
    // Kicks every client and closes the socket (the map goes).
    void leave();
    int find_client(const char* address, int qport) const;
    int client_of_entity(int entity) const;

    // ---- client side (net/client_side.cpp)
    uint16_t qport = 0;
    uint16_t last_server_sequence = 0;
    bool server_text_seen = false;     // a server text was acted on since connect
    uint16_t server_text_stamp = 0;    // the stamp of that text
    std::vector<uint8_t> known;        // per entity index: the player list made it a player here
    reliable_queue_t own;              // the client's texts to its server
    char last_chat[256] = "";
    int own_entity = -1;               // the local player's entity, from the player list
    bool client_recv();
    // Handles one server datagram (the receive path and the fuzz target): false when refused.
    bool client_handle(const uint8_t* data, size_t length);
    void client_send(input_t& input, Frame& camera);
    void client_rename(const char* name);
    void disconnect();
    void parse_player_string(const char* text, size_t length);

    // Replication (server): the last record of each entity index and the tick it last changed.
    std::vector<std::vector<uint8_t>> baseline;
    std::vector<int> changed_at;
    // Demos (net/demo.cpp): after the header, one frame a tick: a 16-byte record ("frame", a NUL,
    // padding, the packet's length as 4 bytes at offset 8, 4 zero bytes) and a full state packet
    // of that length (0: an empty frame), which playback applies like a server's.
    bool record_frame(FILE* file);
    bool play_frame(FILE* file);
    bool replaying = false;

private:
    int foreign_logs = 0;
    uint32_t foreign_log_second = 0;
    bool foreign_log_allowed();
    void handle_text(client_t* c, const char* from, int qport, uint16_t packet_sequence, const reliablemsg_t& text);
    void add_client(const char* from, int qport, uint16_t packet_sequence, uint16_t stamp, const char* name);
    void remove_client(size_t i, bool free_entity);
    void send_text_to(const char* to, uint16_t ack, const reliablemsg_t& block);
    void run_rcon(client_t* c, const char* text);
    void update_baselines();
    size_t serialize_for(client_t& c, uint8_t* out, size_t capacity, unsigned& count, bool& complete);
    bool apply_records(unsigned count);
    void handle_server_text(const reliablemsg_t& block);
    void make_player(int index, const char* name, bool own_player);
};

// A chat or a name from a peer as the server relays it: "<", ">", "\"", "," and control
// characters go, and the text is cut to `size` - 1.
void strip_peer_text(const char* in, char* out, size_t size);
// A player name from a peer: stripped, and "UnnamedPlayer" when what is left breaks the name rule
// (or is empty, unless allow_empty).
void clean_player_name(const char* name, char* out, size_t size, bool allow_empty);
// Equal without stopping at the first difference, so timing says nothing about the secret.
bool constant_time_equal(const char* a, const char* b);
// The first word of an rcon command is one of the server-administration commands.
bool rcon_allowed(const char* command);
