// The server side of the game protocol: joins, input, texts, the remote console and the state
// packets every client gets each tick.
#include <cstdio>
#include <cstring>
#include <new>
#include <random>

#include "engine/common.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "files/files.h"
#include "files/utility.h"
#include "game/basegame.h"
#include "map/bsp_q3.h"
#include "net/net_host.h"
#include "sound/voice.h"
#include "game/net_state.h"
#include "game/player.h"
#include "game/quake3.h"
#include "net/netcode.h"
#include "physics/rigidbody.h"

namespace {

// One datagram at a time on the one thread: the largest a client can send, and one byte more so a
// longer one is seen as too long rather than cut.
uint8_t client_datagram[max_client_packet + 1];
// Scratch space shared by the sending methods: the contents last only until the next packet is
// built, so nothing may keep a pointer into it. The records are gathered here first, then written
// as a packet into state_packet.
uint8_t state_records[max_records_size];
uint8_t state_packet[max_server_packet];
// Refilled by each datagram. handle_text gets a reference into it, so its text is valid only while
// that datagram is being handled.
client_packet_t incoming;

// The text between open and close, the first of them, cut to size - 1; false without both tags.
bool between(const char* text, const char* open, const char* close, char* out, size_t size) {
    // The closing tag is searched for only after the opening one, so an earlier stray one does not
    // count. With size 4, the text abcdef between the tags comes out as abc.
    const char* a = strstr(text, open);
    if (!a) return false;
    a += strlen(open);
    const char* b = strstr(a, close);
    if (!b) return false;
    size_t n = (size_t)(b - a);
    if (n >= size) n = size - 1;
    memcpy(out, a, n);
    out[n] = '\0';
    return true;
}

// Matched whole and case-sensitively against the first word of a remote command. A console command
// missing from this list cannot be run by rcon.
const char* const rcon_commands[] = {"map",          "kick",       "quit",       "say",
                                     "sv_hostname",  "sv_motd",    "sv_maxclients", "sv_list",
                                     "g_fraglimit",  "g_timelimit", "g_capturelimit", "g_warmup",
                                     "g_gametype",   "net_port"};

}  // namespace

// ---- helpers

void strip_peer_text(const char* in, char* out, size_t size) {
    // Drops the characters that the protocol texts use as syntax (tag brackets, quotes, the comma
    // between players) along with control characters. Only kept characters count towards the size:
    // a<b>c into 4 bytes gives abc. Bytes above 127 pass, and a null input gives an empty string.
    if (!out || size == 0) return;
    size_t n = 0;
    for (const char* at = in ? in : ""; *at && n + 1 < size; at++) {
        unsigned char ch = (unsigned char)*at;
        if (ch < 32 || ch == 127 || ch == '<' || ch == '>' || ch == '"' || ch == ',') continue;
        out[n++] = (char)ch;
    }
    out[n] = '\0';
}

// Strips first and validates the stripped result, so the check sees the name that will really be
// used. With allow_empty set, an empty name still has to pass valid_player_name.
void clean_player_name(const char* name, char* out, size_t size, bool allow_empty) {
    if (!out || size == 0) return;
    strip_peer_text(name, out, size);
    if ((!allow_empty && !out[0]) || !valid_player_name(out)) snprintf(out, size, "UnnamedPlayer");
}

// Walks the longer of the two lengths with no early exit, so the time does not show where the
// first difference lies. Differing lengths seed diff with a nonzero value: for ab and abc it
// starts as 2 ^ 3 = 1. An early return would defeat the purpose.
bool constant_time_equal(const char* a, const char* b) {
    size_t na = strlen(a), nb = strlen(b);
    size_t n = na > nb ? na : nb;
    unsigned diff = (unsigned)(na ^ nb);
    for (size_t k = 0; k < n; k++) {
        unsigned char x = k < na ? (unsigned char)a[k] : 0;
        unsigned char y = k < nb ? (unsigned char)b[k] : 0;
        diff |= (unsigned)(x ^ y);
    }
    return diff == 0;
}

// Only the first word is judged, so "map q3dm1" passes as map while "mapx" does not. The arguments
// are not looked at here; run_rcon refuses separators before it calls this.
bool rcon_allowed(const char* command) {
    char word[32];
    if (!command || sscanf(command, "%31s", word) != 1) return false;
    for (const char* allowed : rcon_commands)
        if (strcmp(word, allowed) == 0) return true;
    return false;
}

// ---- the network layer's life

Netcode::Netcode(NetHost* e) : host(e) {
    // Drawn from the system's random source: two programs started together must not share one.
    std::random_device source;
    // The server recognises a client by address and qport together, so two programs behind one
    // address are told apart by this number alone.
    qport = (uint16_t)(source() & 0xffff);
    own.reset();
}

// The client records are owned here and freed with the object; the entities they point to by index
// belong to the host.
Netcode::~Netcode() {
    for (client_t* c : clients) delete c;
    clients.clear();
}

// The 32-bit millisecond count wraps. Callers compare times by unsigned subtraction, which
// survives the wrap: 5 - 4294967290 gives 11. Comparing two times with < would not.
uint32_t Netcode::now() const { return clock_ms ? clock_ms() : (uint32_t)(uint64_t)ping_clock_ms(); }

// One budget per second for all senders together, not one each. The counter is tested before it is
// raised, so exactly max_foreign_logs calls return true within a second.
bool Netcode::foreign_log_allowed() {
    uint32_t second = now() / 1000;
    if (second != foreign_log_second) {
        foreign_log_second = second;
        foreign_logs = 0;
    }
    return foreign_logs++ < max_foreign_logs;
}

// Returns 0 when serving and -1 otherwise. A second call while already serving changes nothing,
// but a failed socket bind unloads the map.
int Netcode::bind(int port_number) {
    if (server) {
        debugf("Server already bound to port\n");
        return -1;
    }
    if (socket.bind(nullptr, port_number) != 0) {
        // Serving was the point of this map: it goes whole, entities, game and graph with it.
        host->net_unload();
        return -1;
    }
    client = false;
    server = true;
    for (client_t* c : clients) delete c;
    clients.clear();
    // Emptied so that the first update_baselines of the new map builds each record afresh and
    // stamps it with the current tick.
    baseline.clear();
    changed_at.clear();
    if (host) {
        host->net_voice().sender_id = qport;
        host->net_voice().bind(host->net_voice().port);
    }
    report_master();
    return 0;
}

void Netcode::leave() {
    // The voice socket goes with the map, so the next map's bind finds its port free.
    if (host) host->net_voice().close();
    // The kicks must come while server is still true and the socket is open: kick() refuses to act
    // otherwise, and this loop ends only because each kick removes entry 0.
    if (server) {
        while (!clients.empty()) kick(0);
        server = false;
        socket.closesock();
        baseline.clear();
        changed_at.clear();
    }
    if (client) {
        disconnect();
        client = false;
        socket.closesock();
    }
    known.clear();
    own.reset();
    own_entity = -1;
    server_text_seen = false;
    replaying = false;
}

// The index returned holds only until the next remove_client, which moves later clients down by
// one.
int Netcode::find_client(const char* address, int qp) const {
    for (size_t i = 0; i < clients.size(); i++)
        if (clients[i]->qport == qp && strcmp(clients[i]->address, address) == 0) return (int)i;
    return -1;
}

int Netcode::client_of_entity(int entity) const {
    for (size_t i = 0; i < clients.size(); i++)
        if (clients[i]->entity == entity) return (int)i;
    return -1;
}

// ---- receiving

bool Netcode::server_recv() {
    // True means a datagram was consumed, even one that was refused, so a caller can repeat the
    // call until it gets false. A receive_source, when set, replaces the socket altogether.
    if (receive_source) return receive_source(*this);
    if (!socket.is_open()) return false;
    char from[32] = "";
    int n = socket.recvfrom((char*)client_datagram, (int)sizeof(client_datagram), from, (int)sizeof(from));
    if (n <= 0) return false;
    if (socket.truncated || (size_t)n > max_client_packet) {
        if (foreign_log_allowed()) debugf("Client packet refused: longer than %d bytes\n", (int)max_client_packet);
        return true;
    }
    server_handle(client_datagram, (size_t)n, from);
    return true;
}

void Netcode::server_handle(const uint8_t* data, size_t length, const char* from) {
    client_packet_t& p = incoming;
    // A datagram whose length field is wrong is dropped before the reader would log it: a
    // flood of them costs at most the capped lines.
    if (length < 2 || (size_t)read_le16(data) != length) {
        if (foreign_log_allowed()) debugf("Packet size mismatch: %d bytes from %s\n", (int)length, from);
        return;
    }
    if (!read_client_packet(data, length, p)) return;
    const int index = find_client(from, p.header.qport);
    client_t* c = index >= 0 ? clients[(size_t)index] : nullptr;
    if (!c) {
        if (foreign_log_allowed())
            debugf("Got input packet from unconnected client %s qport %d\n", from, (int)p.header.qport);
    } else {
        // This check comes before anything else is taken from the packet, so a late or repeated
        // datagram cannot bring back old input, an old acknowledgement or an old text.
        if (!accept_sequence(c->last_sequence, p.header.sequence)) {
            debugf("Got old client packet\n");
            stats.old_packets++;
            return;
        }
        c->last_ack = p.header.ack;
        // The acknowledged packet, widened to the tick counter, says what the client holds.
        const uint16_t now16 = (uint16_t)sequence;
        // Example: at tick 70000 the low 16 bits are 4464. An ack of 4460 gives behind = 4 and
        // acked = 69996. An ack of 4465, which was never sent, gives 65535 and fails the test
        // against 32768 below.
        const int behind = (int)(uint16_t)(now16 - p.header.ack);
        const int acked = (int)((unsigned)sequence - (unsigned)behind);
        const int k = (int)((unsigned)acked % client_t::history);
        if (behind < 32768 && c->sent_tick[k] == acked) {
            // A complete packet brings the client up to the tick it was sent on. One that left
            // records out proves only the base it was built from, or nothing if that is -1. The
            // subtraction lets acked_tick move forward only, whatever order the acks arrive in.
            const int holds = c->sent_complete[k] ? acked : c->sent_base[k];
            if (holds >= 0 && (!c->acked || holds - c->acked_tick > 0)) {
                c->acked = true;
                c->acked_tick = holds;
            }
        }
        c->texts.acknowledge(p.header.ack);
        std::vector<Entity*>& list = host->net_entities();
        // A client without a valid entity stops here: its text is not run and last_heard is not
        // refreshed, so server_send times it out if this goes on.
        if (c->entity < 0 || c->entity >= (int)list.size() || !list[(size_t)c->entity]) {
            debugf("Invalid Entity\n");
            return;
        }
        c->last_heard = now();
        // Only the first key state of the packet is used, and a packet without any counts as no
        // keys pressed.
        c->input = p.header.count ? key_state(p.keys[0]) : input_t{};
        Entity& e = *list[(size_t)c->entity];
        const clientmsg_t& h = p.header;
        // Tested before unpacking, so a NaN or infinity cannot reach the rigid body. Only the
        // camera is refused: the input above is already taken and the text below is still handled.
        if (packed_finite(h.up) && packed_finite(h.forward) && packed_finite(h.position)) {
            if (e.rigid) {
                Frame f;
                f.up = packed_vec(h.up);
                f.forward = packed_vec(h.forward);
                f.pos = packed_vec(h.position);
                // Vectors shorter than about 0.001 give no usable direction, so the old
                // orientation stays.
                if (f.up.magnitude_sq() > 1e-6f && f.forward.magnitude_sq() > 1e-6f) e.rigid->frame2ent(&f);
            }
            // Server position minus the one the client claims: 10.0 here against 9.5 there gives
            // 0.5.
            c->prediction_error = e.position - packed_vec(h.position);
        } else if (foreign_log_allowed()) {
            debugf("Client %s camera refused: not finite\n", c->address);
        }
    }
    // Unknown senders get this far too, because joining and server queries arrive as texts from
    // addresses that have no record yet.
    if (!reliable_present(p.reliable)) return;
    if (c) {
        // A text rides in every packet until acknowledged: it runs once, on its first arrival.
        if (c->text_seen && !sequence_newer(p.reliable.sequence, c->text_stamp)) return;
        // Stored before the text runs, since handle_text may delete c when the client disconnects.
        c->text_seen = true;
        c->text_stamp = p.reliable.sequence;
    }
    handle_text(c, from, p.header.qport, p.header.sequence, p.reliable);
}

// Sends one text at once, outside any queue, so it is not repeated if lost. It suits senders that
// have no client record to hold a queue.
void Netcode::send_text_to(const char* to, uint16_t ack, const reliablemsg_t& block) {
    servermsg_t h = {};
    h.sequence = (uint16_t)sequence;
    h.ack = ack;
    size_t n = write_server_text(h, &block, state_packet, sizeof(state_packet));
    if (n) socket.sendto((const char*)state_packet, (int)n, to);
}

// c is null for a sender without a record. The branches inside the first block need a client, the
// later ones decide for themselves, and a text that matches none is ignored.
void Netcode::handle_text(client_t* c, const char* from, int qp, uint16_t packet_sequence, const reliablemsg_t& block) {
    const char* text = block.text;
    if (strncmp(text, "rcon", 4) == 0)
        debugf("client to server: rcon (hidden)\n");  // the password never reaches a log
    else
        debugf("client to server: %.200s\n", text);
    std::vector<Entity*>& list = host->net_entities();
    auto answer = [&](const char* reply) {
        reliablemsg_t out;
        set_reliable(out, (uint16_t)sequence, reply);
        send_text_to(from, packet_sequence, out);
    };

    if (c) {
        if (strcmp(text, "<disconnect/>") == 0) {
            debugf("client %s qport %d disconnected\n", c->address, c->qport);
            // c is deleted by this call, so nothing after it may touch c.
            remove_client((size_t)find_client(from, qp), true);
            return;
        }
        char line[256];
        if (between(text, "<chat>", "</chat>", line, sizeof(line))) {
            // The sender is who the server says it is: the name it sent goes, its message stays.
            const char* colon = strchr(line, ':');
            // The line arrives as name, colon, space, message. From "Bob: hi" only hi is kept and
            // rewrapped in the say form that chat() parses. Stripping removes quotes, so the
            // message cannot end that form early. A line without the colon and space is dropped.
            if (colon && colon[1] == ' ') {
                char message[200], say[220];
                strip_peer_text(colon + 2, message, sizeof(message));
                snprintf(say, sizeof(say), "say \"%s\"", message);
                char name[Player::name_size] = "UnnamedPlayer";
                Entity* e = list[(size_t)c->entity];
                if (e && e->player) snprintf(name, sizeof(name), "%s", e->player->name);
                chat(name, say);
            }
            return;
        }
        if (strcmp(text, "<getplayer/>") == 0) {
            c->texts.push(player_string(*c));
            return;
        }
    }

    // Kept between 0 and max_clients, so a negative setting admits nobody rather than turning into
    // a huge unsigned limit.
    const size_t limit = (size_t)(sv_maxclients < max_clients ? (sv_maxclients < 0 ? 0 : sv_maxclients) : max_clients);
    // Connecting creates no record. The sender only learns the map name, or that the server is
    // full, and takes a place later with its player text. A client that already has a record gets
    // the map even on a full server.
    if (strcmp(text, "<connect/>") == 0) {
        debugf("client %s qport %d connected\n", from, qp);
        if (!c && clients.size() >= limit) {
            debugf("server full\n");
            answer("full");
            return;
        }
        char reply[96];
        snprintf(reply, sizeof(reply), "<map>%s</map>", host->net_map().map_name);
        answer(reply);
        debugf("sent client map data\n");
        return;
    }
    if (strncmp(text, "<player \"", 9) == 0) {
        char name[Player::name_size - 1];
        // The width of 126 leaves room for the terminator. An empty name between the quotes fails
        // to parse, because the bracket conversion needs at least one character.
        if (sscanf(text, "<player \"%126[^\"]\"/>", name) != 1) {
            debugf("Failed to parse player text from %s\n", from);
            return;
        }
        char clean[Player::name_size - 1];
        clean_player_name(name, clean, sizeof(clean), true);
        // From a known client the same text is a rename. It is announced only when the cleaned
        // name differs from the present one, so repeating a name causes no chat line.
        if (c) {
            Entity* e = list[(size_t)c->entity];
            if (e && e->player && strcmp(e->player->name, clean) != 0) {
                char old_name[Player::name_size];
                snprintf(old_name, sizeof(old_name), "%s", e->player->name);
                server_rename(old_name, clean);
                e->player->set_name(clean);
            }
            c->last_heard = now();
            return;
        }
        // The limit holds here, where a record is made, whatever the sender did before.
        if (clients.size() >= limit) {
            debugf("server full\n");
            answer("full");
            return;
        }
        add_client(from, qp, packet_sequence, block.sequence, clean);
        return;
    }
    // Answered for any sender, client or not. Without a running game the game type and limits are
    // reported as 0.
    if (strcmp(text, "getinfo") == 0) {
        debugf("getinfo request from %s\n", from);
        char reply[1400];
        BaseGame* g = host->net_game();
        snprintf(reply, sizeof(reply), "/sv_hostname %.127s/map %s/players %d/maxplayers %d/gametype %d/fraglimit %d/timelimit %d/capturelimit %d/",
                 sv_hostname, host->net_map().map_name, (int)clients.size(), host->net_player_slots(), g ? (int)g->gametype : 0,
                 g ? g->fraglimit : 0, g ? g->timelimit : 0, g ? g->capturelimit : 0);
        answer(reply);
        return;
    }
    if (strcmp(text, "getstatus") == 0 || strcmp(text, "getchallenge") == 0) return;
    if (strstr(text, "rcon")) {
        if (!c) {
            if (foreign_log_allowed()) debugf("rcon refused: %s is not a connected client\n", from);
            return;
        }
        run_rcon(c, text);
    }
}

// Refusals go only to the log, never back to the sender. The cheap checks come first, and the
// command reaches the console only after the interval, separator, password and allow list checks
// have all passed.
void Netcode::run_rcon(client_t* c, const char* text) {
    if (!rcon_password[0]) {
        debugf("rcon refused: no password is set\n");
        return;
    }
    const uint32_t t = now();
    if (c->rcon_tried && t - c->rcon_last < rcon_interval_ms) {
        debugf("rcon refused: %s tries too often\n", c->address);
        return;
    }
    // Stamped before the text is parsed or the password compared, so failed and malformed tries
    // use up the interval as well. rcon_tried is needed because rcon_last means nothing before the
    // first try.
    c->rcon_tried = true;
    c->rcon_last = t;
    char password[128];
    int used = 0;
    // used receives the offset just past the password and the spaces after it. For "rcon abc map
    // q3dm1" it is 9, so the command copied below is "map q3dm1".
    if (sscanf(text, "rcon %127s %n", password, &used) != 1 || used <= 0) {
        debugf("rcon refused: no command\n");
        return;
    }
    char command[256];
    snprintf(command, sizeof(command), "%s", text + used);
    // The allow list judges the first word only, so a semicolon or line break could otherwise
    // bring a second command along behind a permitted one.
    for (char* at = command; *at; at++)
        if ((unsigned char)*at < 32 || *at == ';') {
            debugf("rcon refused: the command holds a separator\n");
            return;
        }
    const bool right = constant_time_equal(password, rcon_password);
    memset(password, 0, sizeof(password));
    if (!right) {
        debugf("rcon refused: wrong password from %s\n", c->address);
        return;
    }
    if (!command[0] || !rcon_allowed(command)) {
        debugf("rcon refused: not a server command\n");
        return;
    }
    debugf("rcon from %s: %s\n", c->address, command);
    host->net_console(command);
}

// Creates the record, asks the game for a player entity and then queues and sends the first text.
// new_client makes server_send queue the game state once.
void Netcode::add_client(const char* from, int qp, uint16_t packet_sequence, uint16_t stamp, const char* name) {
    client_t* c = new (std::nothrow) client_t();
    if (!c) {
        debugf("malloc failed allocating client\n");
        return;
    }
    snprintf(c->address, sizeof(c->address), "%s", from);
    c->qport = qp;
    c->last_heard = now();
    c->new_client = 1;
    c->last_sequence = packet_sequence;
    // The text that caused the join counts as already run, so its repeats, which keep coming until
    // acknowledged, are not taken for renames.
    c->text_seen = true;
    c->text_stamp = stamp;
    // Stays -1 when there is no game or add_player sets nothing, and the range test below then
    // refuses the client.
    int index = -1;
    char player_name[Player::name_size];
    snprintf(player_name, sizeof(player_name), "%s", name);
    if (host->net_game()) host->net_game()->add_player(host->net_entities(), PLAYER_CLIENT, index, player_name);
    if (index < 0 || index >= (int)host->net_entities().size()) {
        // No entity means no client: refused, not bound to entity 0.
        debugf("client %s qport %d refused: no player entity\n", from, qp);
        // The record is not in clients yet, so a plain delete is enough.
        delete c;
        reliablemsg_t out;
        set_reliable(out, (uint16_t)sequence, "full");
        send_text_to(from, packet_sequence, out);
        return;
    }
    c->entity = index;
    clients.push_back(c);
    debugf("client %s qport %d spawned\n", from, qp);
    debugf("client %s \"%s\" qport %d got entity %d\n", from, player_name, qp, index);
    char welcome[1200];
    snprintf(welcome, sizeof(welcome), "<chat>Welcome to %.127s: %.127s</chat>", sv_hostname, sv_motd);
    c->texts.push(player_string(*c) + welcome);
    // Loaded and sent at once rather than at the next server_send. The text stays in the slot, so
    // the state packets carry it again until it is acknowledged.
    c->texts.load((uint16_t)sequence);
    send_text_to(c->address, c->last_sequence, c->texts.slot);
    debugf("Client is now entity %d\n", index);
    send_player_string();
}

// Later clients move down by one, so a loop over indices must not advance after this call. The
// entity is reset in place and not deleted, which keeps the entity indices of everyone else valid.
void Netcode::remove_client(size_t i, bool free_entity) {
    if (i >= clients.size()) return;
    client_t* c = clients[i];
    std::vector<Entity*>& list = host->net_entities();
    if (free_entity && c->entity >= 0 && c->entity < (int)list.size() && list[(size_t)c->entity]) {
        Entity* e = list[(size_t)c->entity];
        host->net_clean_entity(c->entity);
        delete e->player;
        e->player = nullptr;
        e->reset();
    }
    delete c;
    clients.erase(clients.begin() + (long)i);
}

// ---- texts to every client

std::string Netcode::player_string(const client_t& c) const {
    // Because a client's own entity comes first, it can tell which one it is. For entity 3 named
    // Bob beside entity 0 named Ann the body reads 3 "Bob", 0 "Ann", and this is why names may
    // hold neither quotes nor commas. Slots without a player add nothing.
    const std::vector<Entity*>& list = host->net_entities();
    auto piece = [&](int index) {
        char out[160];
        const Entity* e = index >= 0 && index < (int)list.size() ? list[(size_t)index] : nullptr;
        if (!e || !e->player) return std::string();
        snprintf(out, sizeof(out), " %d \"%.126s\",", index, e->player->name);
        return std::string(out);
    };
    // Its own entity first, then every other player the server has: its own, bots and clients.
    std::string text = "<player>" + piece(c.entity);
    const int slots = host->net_player_slots() < (int)list.size() ? host->net_player_slots() : (int)list.size();
    for (int i = 0; i < slots; i++)
        if (i != c.entity) text += piece(i);
    return text + " </player> ";
}

void Netcode::send_player_string() {
    for (client_t* c : clients) {
        std::string list = player_string(*c);
        // A list that is already in flight or waiting is not queued twice, which saves places in
        // the limited queue.
        if (!c->texts.holds(list.c_str())) c->texts.push(list);
    }
}

void Netcode::kick(unsigned int i) {
    if (!server || i >= clients.size()) {
        debugf("kick() invalid index %d\n", (int)i);
        return;
    }
    client_t* c = clients[i];
    reliablemsg_t block;
    // Uses the next sequence number, since a state packet may already have gone out under the
    // current one. The text is sent directly because the client's queue is deleted with its record
    // below.
    set_reliable(block, (uint16_t)(sequence + 1), "<disconnect/>");
    servermsg_t h = {};
    h.sequence = (uint16_t)(sequence + 1);
    h.ack = c->last_sequence;
    size_t n = write_server_text(h, &block, state_packet, sizeof(state_packet));
    if (n) socket.sendto((const char*)state_packet, (int)n, c->address);
    debugf("sent disconnect to client %d [%s]\n", (int)i, c->address);
    remove_client(i, true);
}

// With a name, text must have the form say "message"; without one it is plain text spoken by the
// local player. A client passes the line to the server and shows nothing itself, while a server
// sends it to each client and prints it locally.
void Netcode::chat(const char* name, const char* text) {
    if (!text) return;
    char line[256];
    if (name) {
        char message[200];
        if (!between(text, "say \"", "\"", message, sizeof(message))) return;
        char clean_name[Player::name_size], clean[200];
        // Both parts are stripped, so neither can close the chat tag or open another one.
        strip_peer_text(name, clean_name, sizeof(clean_name));
        strip_peer_text(message, clean, sizeof(clean));
        snprintf(line, sizeof(line), "%.127s: %s", clean_name, clean);
    } else {
        int local = host->net_find_type(ENT_LOCAL_PLAYER, 0);
        if (local < 0 || !host->net_entities()[(size_t)local]->player) return;
        char clean[200];
        strip_peer_text(text, clean, sizeof(clean));
        snprintf(line, sizeof(line), "%.127s: %s", host->net_entities()[(size_t)local]->player->name, clean);
    }
    const std::string tagged = std::string("<chat>") + line + "</chat>";
    if (client) {
        own.push(tagged);
        return;
    }
    if (!server) return;
    for (client_t* c : clients) c->texts.push(tagged);
    host->net_print_chat(line);
    if (host->net_game()) host->net_game()->chat_timer = 375;
    if (host->net_find_type(ENT_LOCAL_PLAYER, 0) >= 0) host->net_play_global(268);
}

void Netcode::server_rename(const char* old_name, const char* new_name) {
    char text[300];
    snprintf(text, sizeof(text), "say \"%.126s renamed to %.126s\"", old_name, new_name);
    chat("Server", text);
}

// ---- the state packets

void Netcode::update_baselines() {
    // Runs once per server_send, before any client is served, so all of them are sent the same
    // snapshot. Each entity is written out and compared byte by byte with its last record;
    // changed_at moves only when the bytes differ. An empty baseline means there is nothing to
    // send for that index.
    std::vector<Entity*>& list = host->net_entities();
    if (baseline.size() != list.size()) {
        baseline.resize(list.size());
        changed_at.resize(list.size(), sequence);
    }
    uint8_t record[net_player_size];
    for (size_t i = 0; i < list.size(); i++) {
        const Entity* e = list[i];
        ByteWriter w(record, sizeof(record));
        bool sends = e && i <= 0xffff && entity_record(*e, (int)i, w);
        std::vector<uint8_t>& base = baseline[i];
        if (!sends) {
            if (!base.empty()) {
                base.clear();
                changed_at[i] = sequence;
            }
            continue;
        }
        if (base.size() != w.pos || memcmp(base.data(), record, w.pos) != 0) {
            base.assign(record, record + w.pos);
            changed_at[i] = sequence;
        }
    }
}

size_t Netcode::serialize_for(client_t& c, uint8_t* out, size_t capacity, unsigned& count, bool& complete) {
    // Everything that changed since the state the client is known to hold; all of it until it
    // acknowledged one, or when that is too far back for the 16-bit sequence to tell.
    const bool delta = c.acked && sequence - c.acked_tick < 30000;
    size_t used = 0;
    count = 0;
    complete = true;
    for (size_t i = 0; i < baseline.size(); i++) {
        const std::vector<uint8_t>& b = baseline[i];
        if (b.empty()) continue;
        const bool player = b[0] == RECORD_PLAYER;
        // Player records go into every packet, changed or not. Others go only if they changed
        // after the tick the client holds: with acked_tick 100, a change at 100 is skipped and one
        // at 101 is sent.
        if (!player && delta && changed_at[i] - c.acked_tick <= 0) continue;
        if (used + b.size() > capacity || count == 0xffff) {
            // The loop goes on, since a smaller record further along may still fit. The cleared
            // flag ends up in sent_complete, which keeps an acknowledgement of this packet from
            // advancing the client's base, so the omitted records are tried again.
            complete = false;
            continue;
        }
        memcpy(out + used, b.data(), b.size());
        used += b.size();
        count++;
    }
    return used;
}

void Netcode::server_send() {
    if (clients.empty()) return;
    update_baselines();
    const uint32_t t = now();
    // There is no increment in the loop header: after a removal the next client already sits at
    // index i.
    for (size_t i = 0; i < clients.size();) {
        client_t& c = *clients[i];
        if (t - c.last_heard >= timeout_ms) {
            debugf("client %s timed out\n", c.address);
            remove_client(i, true);
            continue;
        }
        if (c.new_client && host->net_game()) {
            serverdata_t state;
            host->net_game()->get_state(&state);
            unsigned char bytes[serverdata_size];
            write_serverdata(state, bytes);
            // The raw bytes may contain zeros, so the string is built with an explicit length.
            c.texts.push(std::string(" ") + std::string((const char*)bytes, sizeof(bytes)));
            c.new_client = 0;
        }
        // Comes after the push above, so the game state can leave in this same packet if the slot
        // is free.
        c.texts.load((uint16_t)sequence);
        unsigned count = 0;
        bool complete = true;
        size_t size = serialize_for(c, state_records, sizeof(state_records), count, complete);
        servermsg_t h = {};
        h.sequence = (uint16_t)sequence;
        h.ack = c.last_sequence;
        h.count = (uint16_t)count;
        const reliablemsg_t* block = c.texts.slot.size ? &c.texts.slot : nullptr;
        // With no records to send, a text packet still goes out, even without a block, and so
        // carries the sequence number and the ack.
        size_t n = size ? write_state_packet(h, state_records, size, block, state_packet, sizeof(state_packet), &huffbuf)
                        : write_server_text(h, block, state_packet, sizeof(state_packet));
        // Remembers what this packet was built on, for server_handle to look up when its ack
        // returns. A packet that could not be written counts as incomplete. Old slots are
        // overwritten, which is why the stored tick is compared there.
        const int k = (int)((unsigned)sequence % client_t::history);
        c.sent_tick[k] = sequence;
        c.sent_base[k] = c.acked ? c.acked_tick : -1;
        c.sent_complete[k] = complete && n > 0;
        if (n) socket.sendto((const char*)state_packet, (int)n, c.address);
        c.bytes_sent = (int)n;
        i++;
    }
}

// ---- the reliable queue

bool reliable_queue_t::push(const std::string& text) {
    // The extra byte is for the terminator that load() adds; load() copies without a check of its
    // own and relies on this limit. A refused text is dropped, and only the return value and the
    // log tell of it.
    if (text.size() + 1 > max_reliable_text) {
        debugf("Reliable text refused: %d bytes do not fit a block\n", (int)text.size());
        return false;
    }
    if (waiting.size() >= max_waiting) {
        debugf("Reliable text refused: %d texts already wait\n", (int)waiting.size());
        return false;
    }
    waiting.push_back(text);
    return true;
}

// Only frees the slot; the next waiting text moves in at the following load().
void reliable_queue_t::acknowledge(uint16_t ack) {
    if (slot.size && reliable_acknowledged(slot.sequence, ack)) {
        slot.size = 0;
        slot.sequence = reliable_cleared;
        slot.text[0] = '\0';
    }
}

void reliable_queue_t::load(uint16_t stamp) {
    // One text is in flight at a time, which keeps them in order. A text keeps the stamp it was
    // loaded with through all its repeats, so the receiver can recognise a repeat.
    if (slot.size || waiting.empty()) return;
    const std::string& t = waiting.front();
    memcpy(slot.text, t.data(), t.size());
    slot.text[t.size()] = '\0';
    // The size counts the block header and the terminator too: for the text "hi" it is
    // reliable_header_size + 3. Zero is kept to mean an empty slot.
    slot.size = (uint16_t)(reliable_header_size + t.size() + 1);
    slot.sequence = stamp;
    waiting.pop_front();
}

bool reliable_queue_t::holds(const char* text) const {
    if (slot.size && strcmp(slot.text, text) == 0) return true;
    for (const std::string& t : waiting)
        if (t == text) return true;
    return false;
}
