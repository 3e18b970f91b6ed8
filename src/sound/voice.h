// Opus voice chat on its own UDP socket (48 kHz mono, 40 ms a packet). A server sends its
// microphone to every client and plays what its clients send; a client sends to its server and
// plays what the server sends. Voice is off until the user turns it on ("voice 1") and the
// microphone is open only while push-to-talk ("voice_talk") is held.
//
// Every sender has its own receive sequence and its own decoder and playback source, so two
// people talking at once both play. Packets are taken only from a connected client (a server) or
// from the server (a client). A server forwards every packet it takes from a client, as it came, to
// each of its other clients, so clients hear each other through it. The transport and its rules
// are here and in voice_packet.cpp; the coding and the playback are the client's (al/voice.cpp);
// the server build (null/null_voice.cpp) makes its coder and relays, but sends and plays nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/udp_socket.h"

class Audio;
struct client_t;

constexpr int VOICE_FRAME = 1920;          // samples a packet codes
constexpr size_t VOICE_HEADER = 4;         // sequence, sender id
constexpr size_t VOICE_MAX_OPUS = 1400;    // what one packet's Opus data may take (one datagram)
constexpr size_t VOICE_MAX_PACKET = VOICE_HEADER + VOICE_MAX_OPUS;
constexpr unsigned short VOICE_PORT = 65530;

struct voice_packet_t {
    uint16_t sequence = 0;
    uint16_t sender = 0;
    const uint8_t* opus = nullptr;
    size_t opus_length = 0;
};

// The header and the Opus bytes: false for a packet without Opus data or longer than one packet.
bool read_voice_packet(const uint8_t* data, size_t length, voice_packet_t& out);
// The packet into out: its length, 0 when it does not fit or the Opus data is empty or too long.
size_t write_voice_packet(uint16_t sequence, uint16_t sender, const uint8_t* opus, size_t opus_length, uint8_t* out,
                          size_t capacity);
// Whether `got` is the expected packet or newer, counting across the 16-bit wrap (the half of the
// sequence space ahead of `expected` is new).
bool voice_sequence_new(uint16_t expected, uint16_t got);

// One voice heard: its address and id, its sequence, its decoder and its playback.
struct voice_sender_t {
    uint16_t id = 0;
    char address[32] = "";
    uint16_t expected = 0;
    void* decoder = nullptr;
    int source = -1;
    unsigned buffers[2] = {0, 0};
    int block = 0;           // the playback buffer filled next while not streaming
    bool streaming = false;  // both buffers queued and the source started
    int heard = 0;           // packets accepted (decoded or not)
};

class Voice {
public:
    static constexpr int max_senders = 9;  // the clients a server can have, and one more

    char peer[64] = {0};           // a client's server voice address, "a.b.c.d:port"
    unsigned short sender_id = 0;  // the network layer's qport
    unsigned short port = VOICE_PORT;  // the port bind takes (0: the system's choice)
    bool enabled = false;          // the "voice" setting
    bool talking = false;          // push-to-talk held
    Socket socket;
    void* encoder = nullptr;
    void* decoder = nullptr;  // the server build's one decoder (a client decodes per sender)
    uint16_t send_sequence = 0;
    std::vector<voice_sender_t> senders;
    int dropped = 0;  // packets refused: strangers, old, malformed, undecodable
    int relayed = 0;  // datagrams a server forwarded to its other clients

    // Tests stand in for the microphone (true with VOICE_FRAME 8-bit samples in out) and watch
    // every decoded block.
    bool (*capture_source)(void* data, uint8_t* out) = nullptr;
    void* capture_data = nullptr;
    void (*on_decoded)(void* data, uint16_t sender, const int16_t* samples, int n) = nullptr;
    void* decoded_data = nullptr;

    // Creates the encoder; 0, or -1 after a message.
    int init(Audio& audio, unsigned short sender_id);
    // (Re)binds the voice socket on any address at `port`, forgetting every sender heard. 0 or -1.
    int bind(unsigned short port);
    // Closes the socket and forgets every sender (the map goes, or the network layer is left).
    void close();
    // One 40 ms block of the microphone, coded and sent: 1 when sent, 0 when none was ready.
    int voice_send(Audio& audio, const std::vector<client_t*>& clients, bool client, bool server);
    // One waiting packet, checked, decoded and queued for playback: 1 when one was taken.
    int voice_recv(Audio& audio, const std::vector<client_t*>& clients, bool client, bool server);
    void destroy();

    // The sender a packet from `from` with id `id` belongs to, made on first hearing; null when
    // the packet must be dropped: on a server the id and the host must be a connected client's
    // qport and host, on a client the address must be the server's peer address.
    voice_sender_t* accept(const char* from, uint16_t id, const std::vector<client_t*>& clients, bool client,
                           bool server);
    // Where a server sends its voice for a client: the address it last heard the client's voice
    // from, else the client's host at the voice port.
    void client_voice_address(const client_t& c, char* out, size_t size) const;
    // One waiting datagram read and judged by the rules both builds share: 0 when none was waiting,
    // else 1. A server forwards what it accepts, unchanged, to its other clients (whether or not
    // its own voice is on). `to_play` is set, with `packet_out`, only for a packet this end should
    // decode.
    int take_packet(const std::vector<client_t*>& clients, bool client, bool server, voice_packet_t& packet_out,
                    voice_sender_t*& to_play);
    // A server's sending, of its own voice and of what it relays: the datagram to every connected
    // client but the one whose qport is `skip_id` (-1: none), at the client's voice address. The
    // number sent whole.
    int send_to_clients(const uint8_t* data, size_t length, int skip_id, const std::vector<client_t*>& clients);
    // Opens the microphone while push-to-talk is held and voice is on, closes it otherwise.
    void update_capture(Audio& audio);

private:
    void release(voice_sender_t& s, Audio* audio);
    Audio* audio_used = nullptr;
};
