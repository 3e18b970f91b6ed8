// The voice transport's rules: the packet, the sequence test, who may send, and the socket's life.
#include <cstdio>
#include <cstring>

#include "engine/common.h"
#include "files/files.h"
#include "net/client.h"
#include "net/wire.h"
#include "sound/voice.h"

bool read_voice_packet(const uint8_t* data, size_t length, voice_packet_t& out) {
    // A bare header (4 bytes) is refused, so an accepted packet carries 1 to 1400 Opus bytes.
    if (!data || length <= VOICE_HEADER || length > VOICE_MAX_PACKET) return false;
    out.sequence = read_le16(data);
    out.sender = read_le16(data + 2);
    // Points into the caller's buffer, so the packet is good only until that buffer is
    // overwritten.
    out.opus = data + VOICE_HEADER;
    out.opus_length = length - VOICE_HEADER;
    return true;
}

size_t write_voice_packet(uint16_t sequence, uint16_t sender, const uint8_t* opus, size_t opus_length, uint8_t* out,
                          size_t capacity) {
    if (!opus || !out || opus_length == 0 || opus_length > VOICE_MAX_OPUS) return 0;
    if (capacity < VOICE_HEADER + opus_length) return 0;
    ByteWriter w(out, capacity);
    w.u16(sequence);
    w.u16(sender);
    w.bytes(opus, opus_length);
    return w.pos;
}

// With 65535 expected, 1 is two ahead across the wrap and counts as new, while 65530 is five
// behind and does not.
bool voice_sequence_new(uint16_t expected, uint16_t got) { return sequence_delta(got, expected) >= 0; }

voice_sender_t* Voice::accept(const char* from, uint16_t id, const std::vector<client_t*>& clients, bool client,
                              bool server) {
    net_address_t sender;
    if (!from || !parse_address(from, sender)) return nullptr;
    if (server) {
        bool known = false;
        for (const client_t* c : clients) {
            net_address_t game;
            // The id travels as 16 bits, so qport is narrowed before comparing. Only hosts are
            // matched, as voice uses a socket, and so a port, of its own.
            if (c && (uint16_t)c->qport == id && parse_address(c->address, game) && same_host(game, sender)) known = true;
        }
        if (!known) return nullptr;
    } else if (client) {
        net_address_t server_address;
        if (!parse_address(peer, server_address) || !same_address(server_address, sender)) return nullptr;
    } else {
        return nullptr;
    }
    // On a client every voice arrives from the server's address, so the id is what tells the
    // speakers apart.
    for (voice_sender_t& s : senders)
        if (s.id == id && strcmp(s.address, from) == 0) return &s;
    // A client whose voice now comes from elsewhere (it joined again) keeps one slot.
    for (voice_sender_t& s : senders)
        if (s.id == id) {
            // Released before the record is overwritten, which would lose its decoder and source.
            // The fresh record has heard at 0, so the next packet passes whatever its sequence.
            release(s, audio_used);
            s = voice_sender_t();
            s.id = id;
            snprintf(s.address, sizeof(s.address), "%s", from);
            return &s;
        }
    if (senders.size() >= (size_t)max_senders) return nullptr;
    senders.emplace_back();
    senders.back().id = id;
    snprintf(senders.back().address, sizeof(senders.back().address), "%s", from);
    // Points into the vector: a later accept that adds a sender, or close, can invalidate it.
    return &senders.back();
}

void Voice::client_voice_address(const client_t& c, char* out, size_t size) const {
    for (const voice_sender_t& s : senders)
        if (s.id == (uint16_t)c.qport) {
            snprintf(out, size, "%s", s.address);
            return;
        }
    net_address_t a;
    if (!parse_address(c.address, a)) {
        // An empty address makes send_to_clients pass over this client.
        if (size) out[0] = '\0';
        return;
    }
    a.port = VOICE_PORT;
    format_address(a, out, size);
}

int Voice::bind(unsigned short port_number) {
    close();
    if (socket.bind(nullptr, port_number) != 0) return -1;
    return 0;
}

void Voice::close() {
    socket.closesock();
    // The records hold plain handles that clearing the vector would not give back.
    for (voice_sender_t& s : senders) release(s, audio_used);
    senders.clear();
}

namespace {

uint8_t received[VOICE_MAX_PACKET + 1];  // one byte more, so a longer datagram is seen as too long

}  // namespace

int Voice::send_to_clients(const uint8_t* data, size_t length, int skip_id, const std::vector<client_t*>& clients) {
    int sent = 0;
    for (const client_t* c : clients) {
        // skip_id is an int so that -1 can stand apart from every 16-bit id.
        if (!c || (skip_id >= 0 && (uint16_t)c->qport == skip_id)) continue;
        char to[64];
        client_voice_address(*c, to, sizeof(to));
        if (!to[0]) continue;
        if (socket.sendto((const char*)data, (int)length, to) == (long)length)
            sent++;
        else
            debugf("Failed to send voice data to %s\n", to);
    }
    return sent;
}

int Voice::take_packet(const std::vector<client_t*>& clients, bool client, bool server, voice_packet_t& p,
                       voice_sender_t*& to_play) {
    to_play = nullptr;
    if (!socket.is_open()) return 0;
    char from[64];
    const int n = socket.recvfrom((char*)received, (int)sizeof(received), from, (int)sizeof(from));
    if (n <= 0) return 0;
    // A client with voice off hears nothing; a server relays for its clients all the same.
    if ((!server && !enabled) || socket.truncated || !read_voice_packet(received, (size_t)n, p)) {
        dropped++;
        return 1;
    }
    voice_sender_t* s = accept(from, p.sender, clients, client, server);
    // The first packet sets the starting point. After 7 is taken 8 is expected: a repeated 7 is
    // dropped, while 10 is taken and makes a late 9 old.
    if (!s || (s->heard > 0 && !voice_sequence_new(s->expected, p.sequence))) {
        dropped++;
        return 1;
    }
    s->expected = (uint16_t)(p.sequence + 1);
    s->heard++;
    // Relayed before the enabled test, so a server with its own voice off still connects its
    // clients. p.opus points into the same static buffer, so the caller must decode it before the
    // next call.
    if (server) relayed += send_to_clients(received, (size_t)n, p.sender, clients);
    if (enabled) to_play = s;
    return 1;
}

