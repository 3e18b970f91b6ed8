// The records of the game protocol: the client's input packet, the server's state packet, the
// reliable text block both carry, and the four entity records inside a state packet.
//
// Every record is little-endian and packed. The structs below are the records as the program
// holds them, laid out like the wire so their offsets can be checked at compile time; they are
// still written and read field by field (net/wire.h), never copied whole, and every read is
// checked against the bytes received.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/frame.h"
#include "net/huffman.h"
#include "net/wire.h"

class Entity;

constexpr size_t reliable_header_size = 4;
constexpr size_t max_reliable_text = 8192;                                    // the NUL included
constexpr size_t max_reliable_block = reliable_header_size + max_reliable_text;  // 8196
// A block of this size holds an empty text and counts as absent.
constexpr size_t empty_reliable_block = 5;
// The sequence a cleared reliable slot carries.
constexpr uint16_t reliable_cleared = 0xffff;

constexpr size_t client_header_size = 45;
constexpr size_t key_word_size = 4;
constexpr size_t input_packet_size = client_header_size + key_word_size;  // 49, no reliable block
constexpr size_t max_commands = 255;  // the command count is one byte
constexpr size_t max_client_packet = client_header_size + max_commands * key_word_size + max_reliable_block;

constexpr size_t server_header_size = 14;
// The uncompressed entity records of one state packet: the serialiser stops adding records here.
constexpr size_t max_records_size = 16384;
// The largest state packet: its records coded at the coder's worst case, and a full reliable block.
constexpr size_t max_compressed_records = huffman_bound(max_records_size);
constexpr size_t max_server_packet = server_header_size + max_compressed_records + max_reliable_block;
static_assert(max_compressed_records <= 0xffff && max_server_packet <= 65507, "a state packet fits one datagram");

constexpr size_t net_header_size = 8;
constexpr size_t net_rigid_size = 68;
constexpr size_t net_player_size = 140;
constexpr size_t net_trigger_size = 9;
constexpr size_t net_projectile_size = 72;

// The kind at the head of each entity record.
enum record_kind_t { RECORD_NONE = 0, RECORD_RIGID = 1, RECORD_PLAYER = 2, RECORD_TRIGGER = 3, RECORD_PROJECTILE = 4 };

#pragma pack(push, 1)
struct reliablemsg_t {
    uint16_t sequence;  // the sender's sequence when the text last changed; 0xffff once cleared
    uint16_t size;      // the whole block: header, text and its NUL (0 for an empty slot)
    char text[max_reliable_text];
};

struct clientmsg_t {
    uint16_t length;  // the whole datagram
    uint16_t qport;   // drawn once by the client; with its address it names the client
    uint16_t sequence;
    uint16_t ack;     // the last server sequence the client accepted
    float up[3];      // the camera frame
    float forward[3];
    float position[3];
    uint8_t count;    // key words that follow
};

struct servermsg_t {
    uint16_t length;      // the whole datagram
    uint16_t compressed;  // bytes of the compressed entity records
    uint16_t sequence;
    uint16_t ack;         // the last client sequence the server accepted from this client
    uint16_t count;       // entity records
    uint32_t uncompressed;
};

struct net_header_t {
    uint16_t kind;      // record_kind_t
    uint16_t net_kind;  // the entity's network kind (net_ent_t)
    uint16_t index;     // entity index in the entity list
    uint16_t zero;
};

// Orientation rows 2 and 0 only: the receiver rebuilds the middle row as their cross product.
struct net_rigid_t {
    net_header_t header;
    float row2[3];
    float row0[3];
    float velocity[3];
    float angular_velocity[3];
    float position[3];
};

struct net_player_t {
    net_header_t header;
    float row2[3];
    float row0[3];
    float velocity[3];
    float angular_velocity[3];
    float position[3];
    float center[3];  // the body model's centre
    int16_t health;
    uint16_t armor;
    uint8_t pad0[2];
    uint16_t bullets, shells, rockets, lightning, slugs, plasma;
    uint8_t pad1[8];
    uint8_t weapons;  // weapon bits held
    uint8_t pad2[33];
};

struct net_trigger_t {
    net_header_t header;
    uint8_t hidden;  // a taken item waiting to come back
};

struct net_projectile_t {
    net_header_t header;
    uint8_t touched;  // touched last tick
    uint8_t pad;
    int16_t owner;    // entity index, -1 none
    float row2[3];
    float row0[3];
    float velocity[3];
    float angular_velocity[3];
    float position[3];
};
#pragma pack(pop)

static_assert(sizeof(reliablemsg_t) == max_reliable_block, "reliable block");
static_assert(offsetof(reliablemsg_t, size) == 2 && offsetof(reliablemsg_t, text) == 4, "reliable block fields");
static_assert(sizeof(clientmsg_t) == client_header_size, "client header");
static_assert(offsetof(clientmsg_t, qport) == 2 && offsetof(clientmsg_t, sequence) == 4 &&
                  offsetof(clientmsg_t, ack) == 6 && offsetof(clientmsg_t, up) == 8 &&
                  offsetof(clientmsg_t, forward) == 20 && offsetof(clientmsg_t, position) == 32 &&
                  offsetof(clientmsg_t, count) == 44,
              "client header fields");
static_assert(sizeof(servermsg_t) == server_header_size, "server header");
static_assert(offsetof(servermsg_t, compressed) == 2 && offsetof(servermsg_t, sequence) == 4 &&
                  offsetof(servermsg_t, ack) == 6 && offsetof(servermsg_t, count) == 8 &&
                  offsetof(servermsg_t, uncompressed) == 10,
              "server header fields");
static_assert(sizeof(net_header_t) == net_header_size, "record header");
static_assert(offsetof(net_header_t, net_kind) == 2 && offsetof(net_header_t, index) == 4 &&
                  offsetof(net_header_t, zero) == 6,
              "record header fields");
static_assert(sizeof(net_rigid_t) == net_rigid_size, "rigid record");
static_assert(offsetof(net_rigid_t, row2) == 8 && offsetof(net_rigid_t, row0) == 20 &&
                  offsetof(net_rigid_t, velocity) == 32 && offsetof(net_rigid_t, angular_velocity) == 44 &&
                  offsetof(net_rigid_t, position) == 56,
              "rigid record fields");
static_assert(sizeof(net_player_t) == net_player_size, "player record");
static_assert(offsetof(net_player_t, center) == 68 && offsetof(net_player_t, health) == 80 &&
                  offsetof(net_player_t, armor) == 82 && offsetof(net_player_t, bullets) == 86 &&
                  offsetof(net_player_t, shells) == 88 && offsetof(net_player_t, rockets) == 90 &&
                  offsetof(net_player_t, lightning) == 92 && offsetof(net_player_t, slugs) == 94 &&
                  offsetof(net_player_t, plasma) == 96 && offsetof(net_player_t, weapons) == 106,
              "player record fields");
static_assert(sizeof(net_trigger_t) == net_trigger_size && offsetof(net_trigger_t, hidden) == 8, "trigger record");
static_assert(sizeof(net_projectile_t) == net_projectile_size, "projectile record");
static_assert(offsetof(net_projectile_t, touched) == 8 && offsetof(net_projectile_t, owner) == 10 &&
                  offsetof(net_projectile_t, row2) == 12 && offsetof(net_projectile_t, row0) == 24 &&
                  offsetof(net_projectile_t, velocity) == 36 && offsetof(net_projectile_t, angular_velocity) == 48 &&
                  offsetof(net_projectile_t, position) == 60,
              "projectile record fields");

// The key word of an input packet: nine bits, one per input_t byte that travels.
enum key_bit_t {
    KEY_ATTACK = 0x1,
    KEY_USE = 0x2,
    KEY_JUMP = 0x4,
    KEY_MOVEUP = 0x8,
    KEY_MOVELEFT = 0x10,
    KEY_MOVEDOWN = 0x20,
    KEY_MOVERIGHT = 0x40,
    KEY_WEAPON_DOWN = 0x80,
    KEY_WEAPON_UP = 0x100,
};
constexpr uint32_t key_word_mask = 0x1ff;
// A byte counts as pressed when nonzero.
uint32_t key_word(const input_t& input);
// The nine bytes 0 or 1, every other byte 0; bits outside the nine are ignored.
input_t key_state(uint32_t word);

// ---- reliable block
// Fills a block with a text (cut to what the block holds); an empty text leaves the block at size 5.
void set_reliable(reliablemsg_t& block, uint16_t sequence, const char* text);
// Appends a game-state record to the block's text: a space, the 28 record bytes, one more byte and
// the NUL, padded so the block grows by 32 bytes over its text (n + 37 in all). False when the
// block has no room.
bool append_state(reliablemsg_t& block, const uint8_t* state, size_t state_size);
// True when the block holds a text: size above 5.
inline bool reliable_present(const reliablemsg_t& block) { return block.size > empty_reliable_block; }
// Writes the block (size bytes; nothing for size 0). False when it does not fit or is malformed.
bool write_reliable(ByteWriter& out, const reliablemsg_t& block);
// Reads a block that fills the rest of the input: its size matches what is left, lies within 5 and
// 8196, and its last byte is the NUL, so its text is a C string. False, with a message, otherwise.
bool read_reliable(ByteReader& in, reliablemsg_t& block);

// ---- client packet
struct client_packet_t {
    clientmsg_t header;
    uint32_t keys[max_commands];
    reliablemsg_t reliable;  // size 0 when none travelled
};
// The header, the key words and the reliable block; the length field is set from what is written.
// The number of bytes, or 0 when the output is too small.
size_t write_client_packet(client_packet_t& packet, uint8_t* out, size_t capacity);
// Reads a datagram of `length` bytes; false, with a message, for one that is short, whose length
// field differs from the bytes received, or whose reliable block is malformed.
bool read_client_packet(const uint8_t* data, size_t length, client_packet_t& packet);
// The input packet's header fields from a camera frame.
void set_camera(clientmsg_t& header, const Frame& camera);

// ---- server packet
struct server_packet_t {
    servermsg_t header;
    const uint8_t* records = nullptr;  // the compressed records, inside the datagram read
    reliablemsg_t reliable;            // size 0 when none travelled
};
// Writes a text-only reply (no records).
size_t write_server_text(servermsg_t header, const reliablemsg_t* reliable, uint8_t* out, size_t capacity);
// Compresses the records behind the header and appends the reliable block (none for null or size
// 0). The compressed stream is never cut: when it does not fit the output the packet is dropped
// with one message and the result is 0. Otherwise the number of bytes.
size_t write_state_packet(servermsg_t header, const uint8_t* records, size_t records_size,
                          const reliablemsg_t* reliable, uint8_t* out, size_t capacity,
                          huffman_scratch_t* scratch);
bool read_server_packet(const uint8_t* data, size_t length, server_packet_t& packet);
// Expands the records of a read packet into out; the number of bytes, which must equal the
// header's uncompressed size, or 0 (after a message) when they differ or the stream is corrupt.
size_t expand_records(const server_packet_t& packet, uint8_t* out, size_t capacity, huffman_scratch_t* scratch);

// ---- entity records
// The record size of a kind; 0 for a kind that cannot be sized (0 or above 4).
size_t record_size(unsigned kind);
// The kind an entity sends: a projectile, else a trigger, else a body with a player, else a body;
// RECORD_NONE for none of these.
record_kind_t record_kind_for(const Entity& entity);

void write_rigid(ByteWriter& out, const net_rigid_t& r);
void write_player(ByteWriter& out, const net_player_t& r);
void write_trigger(ByteWriter& out, const net_trigger_t& r);
void write_projectile(ByteWriter& out, const net_projectile_t& r);

// One record as read: the header says which member holds it.
struct net_record_t {
    net_header_t header;
    net_rigid_t rigid;
    net_player_t player;
    net_trigger_t trigger;
    net_projectile_t projectile;
};
// The packed records hold their vectors as three floats at any alignment: read as bytes.
vec3 packed_vec(const void* v);
bool packed_finite(const void* v);  // all three floats are finite

// Reads the next record; false when the kind cannot be sized or the record does not fit in the
// bytes left (the reader stops interpreting the stream there).
bool read_record(ByteReader& in, net_record_t& record);

// The record of an entity as the server sends it (the entity must have the parts its kind needs:
// a body for rigid, player and projectile records). False when the entity sends nothing.
bool entity_record(const Entity& entity, int index, ByteWriter& out);
