// The client side of the game protocol: the join, the input packet of every tick and the server's
// state packets, every count, index and length in them checked before anything changes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "engine/common.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "game/basegame.h"
#include "map/bsp_q3.h"
#include "net/net_host.h"
#include "sound/voice.h"
#include "game/net_state.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/quake3.h"
#include "game/trigger.h"
#include "net/netcode.h"
#include "physics/rigidbody.h"

namespace {

// One byte larger than the largest packet, so an oversized datagram shows up as a length above the
// limit instead of being cut to one that looks valid.
uint8_t server_datagram[max_server_packet + 1];
uint8_t expanded[max_records_size];
uint8_t input_packet[max_client_packet];
client_packet_t outgoing;
server_packet_t received;
// Carries the decoded records from the checking pass in client_handle to apply_records; the next
// packet overwrites them.
std::vector<net_record_t> records_read;

template <class R>
bool motion_finite(const R& r) {
    // These are the five fields apply_motion copies; a NaN or infinity in one would go straight
    // into the body.
    return packed_finite(r.row2) && packed_finite(r.row0) && packed_finite(r.velocity) &&
           packed_finite(r.angular_velocity) && packed_finite(r.position);
}

// The entity must have a rigid body; callers test that first. With angular false the body keeps
// its own angular velocity.
template <class R>
void apply_motion(Entity& e, const R& r, bool angular) {
    RigidBody& b = *e.rigid;
    float* m = b.model.orientation.m;
    memcpy(m, r.row0, 3 * sizeof(float));
    memcpy(m + 6, r.row2, 3 * sizeof(float));
    // The middle row is the one the two sent rows leave for a rotation.
    vec3 middle = vec3::crossproduct(packed_vec(r.row2), packed_vec(r.row0));
    // Row 2 comes first in the product: rows (1,0,0) and (0,0,1) give (0,1,0). The other order
    // would give (0,-1,0), a mirrored orientation.
    m[3] = middle.x;
    m[4] = middle.y;
    m[5] = middle.z;
    b.velocity = packed_vec(r.velocity);
    if (angular) b.angular_velocity = packed_vec(r.angular_velocity);
    e.position = packed_vec(r.position);
}

// Ammunition from the server only when it has clearly more than the client counted.
void take_ammo(unsigned short& local, unsigned short server) {
    // A server count of 10 replaces a local 8, but not a local 9 or 12, so a lower or nearly equal
    // count leaves the local one alone.
    if ((int)server - (int)local >= 2) local = server;
}

}  // namespace

// Takes "host" or "host:port" and blocks until the server answers or the wait runs out. Returns
// the server's sequence, or -1 on failure, in which case client is false.
int Netcode::connect(char* address) {
    if (server) {
        debugf("Serving: disconnect before connecting\n");
        return -1;
    }
    client = false;
    char name[64];
    int port_number = port;
    const char* colon = address ? strchr(address, ':') : nullptr;
    // Length of the host part alone: "host:4000" gives 4. At most 63 characters pass, leaving room
    // for the NUL in name.
    size_t n = address ? (colon ? (size_t)(colon - address) : strlen(address)) : 0;
    if (!address || n == 0 || n >= sizeof(name)) {
        debugf("Invalid server address\n");
        return -1;
    }
    memcpy(name, address, n);
    name[n] = '\0';
    // Reading at most five characters keeps the number within an int; 0 and 70000 then fail the
    // range test.
    if (colon && (sscanf(colon + 1, "%5d", &port_number) != 1 || port_number < 1 || port_number > 65535)) {
        debugf("Invalid server address\n");
        return -1;
    }
    std::random_device source;
    qport = (uint16_t)(source() & 0xffff);
    if (socket.connect(name, port_number) != 0) return -1;
    // Forget the previous server. An old text stamp could make the new server's first text look
    // stale, and old marks in known would stop its players from being made.
    own.reset();
    known.clear();
    own_entity = -1;
    server_text_seen = false;
    last_chat[0] = '\0';
    stats = net_stats_t{};

    client_packet_t& p = outgoing;
    p.header = clientmsg_t{};
    p.header.qport = qport;
    p.header.sequence = (uint16_t)sequence;
    p.header.count = 0;
    // Put straight into the packet rather than queued in own, so the join request goes out once
    // and client_send does not repeat it.
    set_reliable(p.reliable, (uint16_t)sequence, "<connect/>");
    size_t length = write_client_packet(p, input_packet, sizeof(input_packet));
    debugf("Sending map request\n");
    socket.send((const char*)input_packet, (int)length);
    debugf("Waiting for server info\n");

    // The steady clock, so that a change of the system time cannot stretch or cut the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(connect_wait_seconds);
    const long got = receive_until(socket, (char*)server_datagram, (int)sizeof(server_datagram), nullptr, 0, deadline,
                                   connect_pump, connect_pump_data);
    if (got <= 0) {
        debugf("Connection timed out\n");
        socket.closesock();
        return -1;
    }
    server_packet_t& reply = received;
    char map[64];
    // The pattern stops at the next tag and stores at most 63 characters and a NUL, which just
    // fills map. An empty name does not match, and the closing tag is looked for separately
    // because sscanf would not report it missing.
    if (socket.truncated || !read_server_packet(server_datagram, (size_t)got, reply) ||
        sscanf(reply.reliable.text, "<map>%63[^<]", map) != 1 || !strstr(reply.reliable.text, "</map>")) {
        debugf("Invalid response\n");
        socket.closesock();
        return -1;
    }
    // A name the server chose is held to the map-name rule and must be in the archives.
    if (!host->net_map_available(map)) {
        debugf("Refusing map %.63s from the server\n", map);
        socket.closesock();
        return -1;
    }
    client = true;
    server = false;
    debugf("Connected\n");
    debugf("Loading %s\n", map);
    host->net_load_peer_map(map);
    if (!host->net_map().loaded) {
        client = false;
        socket.closesock();
        return -1;
    }
    // One mark per entity, 0 meaning no player has been made there yet. It comes after the load
    // because the map decides the size of the list.
    known.assign(host->net_entities().size(), 0);
    // Voice goes to the server's host at its voice port, and is taken only from there.
    net_address_t server_voice = socket.address;
    server_voice.port = VOICE_PORT;
    format_address(server_voice, host->net_voice().peer, sizeof(host->net_voice().peer));
    host->net_voice().sender_id = qport;
    host->net_voice().bind(host->net_voice().port);
    // This only queues the name; it travels with a later client_send.
    client_rename(host->net_player_name());
    // The starting point for the old-packet test in client_handle, and the value client_send
    // acknowledges until a newer packet arrives.
    last_server_sequence = reply.header.sequence;
    return reply.header.sequence;
}

// The name is cleaned, then queued as a reliable text: Ann becomes <player "Ann"/>. If the queue
// is full, push reports it and the rename is dropped.
void Netcode::client_rename(const char* name) {
    char clean[Player::name_size - 1];
    clean_player_name(name, clean, sizeof(clean), false);
    char text[160];
    snprintf(text, sizeof(text), "<player \"%s\"/>", clean);
    own.push(text);
}

// Sends a single farewell and does not wait for an acknowledgement. Does nothing when not
// connected.
void Netcode::disconnect() {
    if (!client) return;
    client = false;
    debugf("disconnecting\n");
    client_packet_t& p = outgoing;
    p.header = clientmsg_t{};
    p.header.qport = qport;
    // One past the current number, which client_send may already have used for an input packet
    // this tick.
    p.header.sequence = (uint16_t)(sequence + 1);
    p.header.ack = last_server_sequence;
    set_reliable(p.reliable, (uint16_t)(sequence + 1), "<disconnect/>");
    size_t length = write_client_packet(p, input_packet, sizeof(input_packet));
    if (length && socket.is_open()) socket.send((const char*)input_packet, (int)length);
}

void Netcode::client_send(input_t& input, Frame& camera) {
    if (!client || !socket.is_open()) return;
    // With cl_skip 3, ticks 0, 3 and 6 send nothing and the others do; with 1 every tick is
    // skipped. An attack is sent regardless. The test for above 0 also keeps the remainder from
    // dividing by zero.
    if (!input.attack && cl_skip > 0 && host->net_tick() % cl_skip == 0) return;
    // Must come before the slot is read below, so that a waiting text can leave in this packet.
    own.load((uint16_t)sequence);
    client_packet_t& p = outgoing;
    p.header = clientmsg_t{};
    p.header.qport = qport;
    p.header.sequence = (uint16_t)sequence;
    p.header.ack = last_server_sequence;
    set_camera(p.header, camera);
    p.header.count = 1;
    p.keys[0] = key_word(input);
    // The text in the slot rides in each packet until client_handle passes on an acknowledgement
    // that clears it, so one lost packet does not lose it. Its size includes the block header,
    // hence the subtraction in the copy.
    if (own.slot.size) {
        p.reliable.sequence = own.slot.sequence;
        p.reliable.size = own.slot.size;
        memcpy(p.reliable.text, own.slot.text, own.slot.size - reliable_header_size);
    } else {
        p.reliable.size = 0;
    }
    size_t length = write_client_packet(p, input_packet, sizeof(input_packet));
    // Length 0 means no packet was written; a text in the slot stays there for the next call.
    if (!length) return;
    socket.send((const char*)input_packet, (int)length);
}

// The result says whether a datagram was taken, not whether it was accepted: a refused one still
// gives true, so a caller draining the socket goes on to the next. A receive_source, when set,
// replaces the socket entirely.
bool Netcode::client_recv() {
    if (receive_source) return receive_source(*this);
    if (!client || !socket.is_open()) return false;
    long n = socket.recv((char*)server_datagram, (int)sizeof(server_datagram));
    if (n <= 0) return false;
    if (socket.truncated || (size_t)n > max_server_packet) {
        debugf("Server packet refused: longer than %d bytes\n", (int)max_server_packet);
        return true;
    }
    client_handle(server_datagram, (size_t)n);
    return true;
}

// Returns false for an old or refused packet. True can also mean that the server's text ended the
// session, so callers must not take it as still connected.
bool Netcode::client_handle(const uint8_t* data, size_t length) {
    server_packet_t& p = received;
    if (!read_server_packet(data, length, p)) return false;
    // An equal sequence is not old, so a packet numbered like the reply that connect accepted is
    // still handled.
    if (sequence_delta(p.header.sequence, last_server_sequence) < 0) {
        debugf("Got old server packet\n");
        stats.old_packets++;
        return false;
    }
    // Stays 0 for a packet without records, which then passes the leftover test below and still
    // delivers its acknowledgement and text.
    size_t size = 0;
    if (p.header.count > 0) {
        size = expand_records(p, expanded, sizeof(expanded), &huffbuf);
        if (size == 0) return false;
    }
    // Every record is read and checked before any is applied: a refused packet changes nothing.
    const std::vector<Entity*>& list = host->net_entities();
    records_read.resize(p.header.count);
    ByteReader in(expanded, size);
    for (unsigned k = 0; k < p.header.count; k++) {
        net_record_t& r = records_read[k];
        if (!read_record(in, r)) {
            debugf("Server packet refused: record %u of %u is not in the %d bytes\n", k, (unsigned)p.header.count,
                   (int)size);
            return false;
        }
        // An empty slot counts as a bad index too. One such record drops the whole packet, its
        // text and acknowledgement included.
        if (r.header.index >= list.size() || !list[r.header.index]) {
            debugf("Server packet refused: entity index %u beyond the list of %d\n", (unsigned)r.header.index,
                   (int)list.size());
            return false;
        }
        bool finite = true;
        switch (r.header.kind) {
        case RECORD_RIGID: finite = motion_finite(r.rigid); break;
        case RECORD_PLAYER: finite = motion_finite(r.player) && packed_finite(r.player.center); break;
        case RECORD_PROJECTILE: finite = motion_finite(r.projectile); break;
        default: break;
        }
        if (!finite) {
            debugf("Server packet refused: a vector that is not finite\n");
            return false;
        }
    }
    // Leftover bytes mean that the count and the data disagree, so the records already read are
    // not trusted either.
    if (in.remaining() != 0) {
        debugf("Server packet refused: %d bytes behind the last record\n", (int)in.remaining());
        return false;
    }

    // The first change of state, after the last check. The acknowledgement can free the slot in
    // own, and the new sequence is what client_send reports back.
    own.acknowledge(p.header.ack);
    last_server_sequence = p.header.sequence;
    // The same text may arrive in several packets; its stamp lets it act once. The first text
    // after connecting is taken whatever its stamp.
    if (reliable_present(p.reliable) &&
        (!server_text_seen || sequence_newer(p.reliable.sequence, server_text_stamp))) {
        server_text_seen = true;
        server_text_stamp = p.reliable.sequence;
        // Before the records, so that players named in this text exist when their records are
        // applied.
        handle_server_text(p.reliable);
        // During a replay client being false is no reason to stop; a map that is no longer loaded
        // is.
        if ((!client && !replaying) || !host->net_map().loaded) return true;  // the server sent us away
    }
    // With an empty list any record's index has already failed above, so it is a packet without
    // records that gets here.
    if (host->net_entities().empty()) {
        debugf("Client failed load map correctly\n");
        host->net_unload();
        return true;
    }
    return apply_records(p.header.count);
}

// The block's size must cover its header and the final NUL, or the length below wraps round to a
// huge value.
void Netcode::handle_server_text(const reliablemsg_t& block) {
    const char* text = block.text;
    const size_t length = block.size - reliable_header_size - 1;  // without the NUL
    if (length >= 7 && memcmp(text, " <data>", 7) == 0) {
        // The match state: a text of its own, a space and the record.
        debugf("client received server state\n");
        // Skips the leading space so the record starts at its tag. The length goes along because
        // the text may hold zero bytes.
        if (host->net_game()) host->net_game()->set_state((const unsigned char*)text + 1, length - 1);
        return;
    }
    debugf("server to client: %.200s\n", text);
    if (strcmp(text, "<disconnect/>") == 0) {
        client = false;
        socket.closesock();
        host->net_unload();
        return;
    }
    // One text may hold several chats: "<chat>a</chat><chat>b</chat>" prints a, then b, and
    // last_chat ends as b. A message too long for last_chat is cut to fit.
    for (const char* at = strstr(text, "<chat>"); at; at = strstr(at, "<chat>")) {
        at += 6;
        const char* end = strstr(at, "</chat>");
        if (!end) break;  // a chat without its closing tag is not shown
        size_t n = (size_t)(end - at);
        if (n >= sizeof(last_chat)) n = sizeof(last_chat) - 1;
        memcpy(last_chat, at, n);
        last_chat[n] = '\0';
        host->net_print_chat(last_chat);
        if (host->net_game()) host->net_game()->chat_timer = 375;
        host->net_play_global(268);
        at = end;
    }
    if (strstr(text, "<player>")) parse_player_string(text, length);
}

// Reads a list such as <player>3 "Ann",5 "Bob"</player>. The first entry is this client's own
// player, here entity 3; the rest are remote ones.
void Netcode::parse_player_string(const char* text, size_t length) {
    const char* open = strstr(text, "<player>");
    if (!open) return;
    const char* body = open + 8;
    const char* close = strstr(body, "</player>");
    if (!close || (size_t)(close - text) > length) return;
    std::string list(body, (size_t)(close - body));
    std::vector<Entity*>& entities = host->net_entities();
    // Growing the list keeps the marks already set and adds unmarked entries.
    if (known.size() != entities.size()) known.resize(entities.size(), 0);
    const int slots = host->net_player_slots() < (int)entities.size() ? host->net_player_slots() : (int)entities.size();
    size_t start = 0;
    bool first = true;
    // Without a further comma start becomes size + 1, which ends the loop. An empty list runs
    // once, finds a blank piece and makes nobody.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string piece = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? list.size() + 1 : comma + 1;
        if (piece.find_first_not_of(' ') == std::string::npos) continue;
        int index = -1;
        char name[Player::name_size - 1];
        // The name takes up to 126 characters and a NUL. An empty one fails, since the bracket
        // pattern needs at least one character.
        if (sscanf(piece.c_str(), " %d \"%126[^\"]\"", &index, name) != 2 || index < 0 || index >= slots ||
            !entities[(size_t)index]) {
            debugf("Failed to parse player [%.160s]\n", piece.c_str());
            // A broken first entry still uses up the first place, or the next player would be
            // taken for our own.
            first = false;
            continue;
        }
        const bool own_player = first;
        first = false;
        // Lists can repeat players; one already made keeps its body and state instead of being
        // rebuilt.
        if (known[(size_t)index]) continue;
        char clean[Player::name_size - 1];
        clean_player_name(name, clean, sizeof(clean), true);
        known[(size_t)index] = 1;
        make_player(index, clean, own_player);
    }
}

// Gives the entity at index a new body and player in place of what it held. The caller must have
// checked the index and that the entity exists.
void Netcode::make_player(int index, const char* name, bool own_player) {
    Entity* e = host->net_entities()[(size_t)index];
    host->net_clean_entity(index);
    delete e->player;
    // Cleared at once, because the RigidBody constructor is handed this entity and must not find a
    // freed player in it.
    e->player = nullptr;
    RigidBody* body = new RigidBody(e);
    e->rigid = body;
    // The model is a member of the body, so this pointer is valid just as long as the body is and
    // must not be deleted separately.
    e->model = &body->model;
    if (host->net_spare_body() && host->net_spare_body()->rigid) body->clone(*host->net_spare_body()->rigid);
    // Set after the clone, so that nothing it copies can replace the link to this entity or the
    // player flag.
    body->model.entity = e;
    body->set_flag(BODY_PLAYER, true);
    const entity_type_t type = own_player ? ENT_LOCAL_PLAYER : ENT_REMOTE_PLAYER;
    Player* p = new Player(e, 21, TEAM_NONE, type, host->net_game() ? host->net_game()->model_list : nullptr);
    e->player = p;
    e->ent_type = type;
    p->type = own_player ? PLAYER_LOCAL : PLAYER_REMOTE;
    p->set_name(name);
    p->local = own_player;
    if (own_player) {
        // From here on apply_records moves the camera with this entity; placing it now gives a
        // view before the first record arrives.
        own_entity = index;
        host->net_camera().pos = e->position;
        debugf("Adding client player \"%s\" at index %d\n", name, index);
    } else {
        debugf("Adding server player \"%s\" at index %d\n", name, index);
    }
}

bool Netcode::apply_records(unsigned count) {
    std::vector<Entity*>& list = host->net_entities();
    for (unsigned k = 0; k < count && k < records_read.size(); k++) {
        const net_record_t& r = records_read[k];
        const int index = r.header.index;
        // Checked again because the server's text is handled between the two passes and may have
        // changed the list.
        if (index >= (int)list.size() || !list[(size_t)index]) return false;
        Entity& e = *list[(size_t)index];
        // A dynamic slot whose kind differs from the record's is remade first, so the switch below
        // finds the right parts. Slots outside the dynamic range are left alone, and players come
        // from the player list instead.
        if (r.header.kind != RECORD_PLAYER && e.net_type != (int)r.header.net_kind && index >= dynamic_slot_first &&
            index < dynamic_slot_end && host->net_game())
            host->net_game()->make_dynamic_ent((net_ent_t)r.header.net_kind, index);
        switch (r.header.kind) {
        case RECORD_RIGID:
            if (e.rigid)
                apply_motion(e, r.rigid, true);
            else
                debugf("deserialize_net_rigid() failed to find rigid at index %d\n", index);
            break;
        case RECORD_PROJECTILE:
            if (e.rigid) apply_motion(e, r.projectile, true);
            if (e.projectile) {
                e.projectile->touched_last = r.projectile.touched != 0;
                e.projectile->owner_index = r.projectile.owner;
            } else {
                debugf("deserialize_net_projectile() failed to find projectile at index %d\n", index);
            }
            break;
        case RECORD_TRIGGER:
            if (e.trigger)
                e.trigger->hidden = r.trigger.hidden != 0;
            else
                debugf("deserialize_net_trigger() failed to find trigger at index %d\n", index);
            break;
        case RECORD_PLAYER: {
            // The record is dropped while the player is missing; later ones apply once the list
            // has made it.
            if (!e.player || !e.rigid) {
                // Ask once for the list that names this player; the answer makes it.
                if (!own.holds("<getplayer/>")) own.push("<getplayer/>");
                break;
            }
            Player& pl = *e.player;
            const net_player_t& rp = r.player;
            // Health, armor and weapons follow the server exactly, unlike the ammunition below.
            pl.health = rp.health;
            pl.armor = rp.armor;
            pl.weapons = rp.weapons;
            take_ammo(pl.bullets, rp.bullets);
            take_ammo(pl.shells, rp.shells);
            take_ammo(pl.rockets, rp.rockets);
            take_ammo(pl.lightning, rp.lightning);
            take_ammo(pl.slugs, rp.slugs);
            take_ammo(pl.cells, rp.plasma);
            e.rigid->model.center = packed_vec(rp.center);
            // The player's angular velocity was checked with the rest but is not applied.
            apply_motion(e, rp, false);
            // Only the local player's own record moves the view.
            if (index == own_entity) host->net_camera().pos = e.position;
            break;
        }
        default: break;
        }
    }
    return true;
}
