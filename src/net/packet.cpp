// Writers and readers of the game protocol's records, field by field in wire order.
#include "net/packet.h"

#include <cmath>
#include <cstring>

#include "engine/common.h"
#include "engine/entity.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/trigger.h"
#include "files/files.h"
#include "net/huffman.h"
#include "physics/rigidbody.h"

// ---- key word

uint32_t key_word(const input_t& in) {
    // Attack and jump together give 0x1 | 0x4 = 0x5; key_state(0x5) sets the same two fields back
    // to 1.
    uint32_t w = 0;
    if (in.attack) w |= KEY_ATTACK;
    if (in.use) w |= KEY_USE;
    if (in.jump) w |= KEY_JUMP;
    if (in.moveup) w |= KEY_MOVEUP;
    if (in.moveleft) w |= KEY_MOVELEFT;
    if (in.movedown) w |= KEY_MOVEDOWN;
    if (in.moveright) w |= KEY_MOVERIGHT;
    if (in.weapon_down) w |= KEY_WEAPON_DOWN;
    if (in.weapon_up) w |= KEY_WEAPON_UP;
    return w;
}

input_t key_state(uint32_t w) {
    // Starts from all zeros, so the input_t fields that do not travel have a defined value on the
    // receiving side.
    input_t in = {};
    in.attack = (w & KEY_ATTACK) != 0;
    in.use = (w & KEY_USE) != 0;
    in.jump = (w & KEY_JUMP) != 0;
    in.moveup = (w & KEY_MOVEUP) != 0;
    in.moveleft = (w & KEY_MOVELEFT) != 0;
    in.movedown = (w & KEY_MOVEDOWN) != 0;
    in.moveright = (w & KEY_MOVERIGHT) != 0;
    in.weapon_down = (w & KEY_WEAPON_DOWN) != 0;
    in.weapon_up = (w & KEY_WEAPON_UP) != 0;
    return in;
}

// ---- reliable block

void set_reliable(reliablemsg_t& block, uint16_t sequence, const char* text) {
    // The scan stops at 8191 characters, which leaves room for the NUL and keeps the size within
    // 8196. "hi" gives n = 2 and a size of 4 + 2 + 1 = 7; a null text counts as empty.
    size_t n = text ? strnlen(text, max_reliable_text - 1) : 0;
    block.sequence = sequence;
    memcpy(block.text, text ? text : "", n);
    block.text[n] = '\0';
    block.size = (uint16_t)(reliable_header_size + n + 1);
}

// The block keeps its sequence: only the text and the size change, so a caller that needs a new
// stamp sets it itself.
bool append_state(reliablemsg_t& block, const uint8_t* state, size_t state_size) {
    // The text as it stands ends at its first NUL; the record follows it after a space.
    if (block.size < empty_reliable_block) block.text[0] = '\0';
    // Limits the search for the NUL to the bytes the block really holds. A block below size 5 has
    // just been given an empty text, so one byte is enough.
    size_t used = block.size >= empty_reliable_block ? block.size - reliable_header_size : 1;
    size_t n = strnlen(block.text, used);
    // n, a space, the record, one byte and the NUL, then zero padding to n + 37 for a 28-byte record.
    size_t text_size = n + 1 + state_size + 2 + 2;
    // Tested before the record is copied, so a refusal leaves an existing text as it was. With a
    // 28-byte record the text may have at most 8192 - 33 = 8159 characters.
    if (text_size > max_reliable_text) return false;
    block.text[n] = ' ';
    memcpy(block.text + n + 1, state, state_size);
    memset(block.text + n + 1 + state_size, 0, 4);
    block.size = (uint16_t)(reliable_header_size + text_size);
    return true;
}

// An empty slot (size 0) succeeds without writing a byte, while sizes 1 to 4 cannot hold the
// header and a NUL and are refused. Size 5 is still written, as a block with an empty text.
bool write_reliable(ByteWriter& out, const reliablemsg_t& block) {
    if (block.size == 0) return true;
    if (block.size < empty_reliable_block || block.size > max_reliable_block) return false;
    out.u16(block.sequence);
    out.u16(block.size);
    out.bytes(block.text, block.size - reliable_header_size);
    return out.ok;
}

// The block is cleared first and its size is set only after the last check, so a refused read
// leaves an empty slot and reliable_present is false for it.
bool read_reliable(ByteReader& in, reliablemsg_t& block) {
    block.size = 0;
    block.sequence = 0;
    block.text[0] = '\0';
    size_t left = in.remaining();
    // No bytes left is the normal case of a packet without a block, not an error.
    if (left == 0) return true;
    unsigned sequence = in.u16();
    unsigned size = in.u16();
    // `left` was taken before the two header fields were read, so it covers the whole block.
    // Demanding an exact match means the block has to be the last thing in the datagram.
    if (!in.ok || size != left || size < empty_reliable_block || size > max_reliable_block) {
        debugf("Reliable block refused: size %u of %u bytes\n", size, (unsigned)left);
        return false;
    }
    in.bytes(block.text, size - reliable_header_size);
    // Only the last byte has to be NUL. Earlier NULs are allowed, because a record added by
    // append_state may contain zero bytes.
    if (!in.ok || block.text[size - reliable_header_size - 1] != '\0') {
        block.text[0] = '\0';
        debugf("Reliable block refused: text not terminated\n");
        return false;
    }
    block.sequence = (uint16_t)sequence;
    block.size = (uint16_t)size;
    return true;
}

// ---- client packet

// The records are packed, so their float fields may sit at any address: they are reached as bytes.
static void write_vec(ByteWriter& out, const void* v) {
    for (int k = 0; k < 3; k++) {
        float f;
        memcpy(&f, (const char*)v + 4 * k, 4);
        out.f32(f);
    }
}
static void read_vec(ByteReader& in, void* v) {
    for (int k = 0; k < 3; k++) {
        float f = in.f32();
        memcpy((char*)v + 4 * k, &f, 4);
    }
}
// Goes through a float array, so the packed field gets x, y, z in that order whatever the layout
// of vec3.
static void store_vec(void* out, const vec3& v) {
    const float f[3] = {v.x, v.y, v.z};
    memcpy(out, f, sizeof(f));
}

// Fills only the three camera vectors; the caller sets the qport, sequence, ack and count itself.
void set_camera(clientmsg_t& h, const Frame& camera) {
    store_vec(h.up, camera.up);
    store_vec(h.forward, camera.forward);
    store_vec(h.position, camera.pos);
}

// The length leads the packet, so it is worked out before anything is written: two key words and
// no block give 45 + 2 * 4 + 0 = 53. It is also stored in the caller's packet.
size_t write_client_packet(client_packet_t& p, uint8_t* out, size_t capacity) {
    size_t block = p.reliable.size;
    size_t length = client_header_size + (size_t)p.header.count * key_word_size + block;
    // The length field has 16 bits, so a larger packet would be announced with a wrong length.
    if (length > capacity || length > 0xffff) return 0;
    p.header.length = (uint16_t)length;
    ByteWriter w(out, capacity);
    const clientmsg_t& h = p.header;
    w.u16(h.length);
    w.u16(h.qport);
    w.u16(h.sequence);
    w.u16(h.ack);
    write_vec(w, h.up);
    write_vec(w, h.forward);
    write_vec(w, h.position);
    w.u8(h.count);
    for (unsigned k = 0; k < h.count; k++) w.u32(p.keys[k]);
    // The position must match the length already sent in the header, since read_client_packet
    // refuses a packet where the two differ.
    if (!write_reliable(w, p.reliable) || !w.ok || w.pos != length) return 0;
    return w.pos;
}

bool read_client_packet(const uint8_t* data, size_t length, client_packet_t& p) {
    ByteReader r(data, length);
    clientmsg_t& h = p.header;
    h.length = (uint16_t)r.u16();
    h.qport = (uint16_t)r.u16();
    h.sequence = (uint16_t)r.u16();
    h.ack = (uint16_t)r.u16();
    read_vec(r, h.up);
    read_vec(r, h.forward);
    read_vec(r, h.position);
    h.count = (uint8_t)r.u8();
    // Emptied before the first refusal, so a rejected packet never shows a block left from an
    // earlier read into the same object.
    p.reliable.size = 0;
    p.reliable.text[0] = '\0';
    if (!r.ok || h.length != length) {
        debugf("Packet size mismatch: %d %d\n", (int)h.length, (int)length);
        return false;
    }
    // The count is one byte, so it cannot pass the 255 entries of `keys`. The words may still run
    // past the datagram, which the check after the loop catches.
    for (unsigned k = 0; k < h.count; k++) p.keys[k] = r.u32();
    if (!r.ok) {
        debugf("Client packet refused: %u key words do not fit in %d bytes\n", (unsigned)h.count, (int)length);
        return false;
    }
    return read_reliable(r, p.reliable);
}

// ---- server packet

static void write_server_header(ByteWriter& w, const servermsg_t& h) {
    // Five 16-bit fields and one 32-bit field make the 14 bytes of server_header_size;
    // read_server_packet reads them in the same order.
    w.u16(h.length);
    w.u16(h.compressed);
    w.u16(h.sequence);
    w.u16(h.ack);
    w.u16(h.count);
    w.u32(h.uncompressed);
}

// The header is a copy, so the caller's stays unchanged. Its sequence and ack are sent as given,
// and the record fields are zeroed so that the reader finds the reliable block right behind the
// header.
size_t write_server_text(servermsg_t h, const reliablemsg_t* reliable, uint8_t* out, size_t capacity) {
    size_t block = reliable ? reliable->size : 0;
    size_t length = server_header_size + block;
    if (length > capacity || length > 0xffff) return 0;
    h.length = (uint16_t)length;
    h.compressed = 0;
    h.count = 0;
    h.uncompressed = 0;
    ByteWriter w(out, capacity);
    write_server_header(w, h);
    if (reliable && !write_reliable(w, *reliable)) return 0;
    return w.ok ? w.pos : 0;
}

size_t write_state_packet(servermsg_t h, const uint8_t* records, size_t records_size, const reliablemsg_t* reliable,
                          uint8_t* out, size_t capacity, huffman_scratch_t* scratch) {
    size_t block = reliable ? reliable->size : 0;
    // The comparison comes first because the subtraction is unsigned and would wrap to a huge
    // room. A capacity of 1400 with a 7-byte block leaves 1400 - 14 - 7 = 1379 bytes for the
    // stream.
    size_t room = capacity > server_header_size + block ? capacity - server_header_size - block : 0;
    if (room > 0xffff) room = 0xffff;  // the compressed size travels in 16 bits
    // Compresses straight into its final place behind the header. The header is written afterwards
    // because it carries the compressed size, known only now.
    size_t c = room ? huffman_compress(records, records_size, out + server_header_size, room,
                                       scratch)
                    : 0;
    size_t length = server_header_size + c + block;
    if (c == 0 || length > 0xffff) {
        debugf("State packet dropped: %d bytes of records do not compress into %d bytes\n", (int)records_size,
               (int)room);
        return 0;
    }
    // The record count is not set here: it goes out as the caller put it in the header.
    h.length = (uint16_t)length;
    h.compressed = (uint16_t)c;
    h.uncompressed = (uint32_t)records_size;
    ByteWriter w(out, capacity);
    write_server_header(w, h);
    w.pos += c;  // the stream is already in place
    if (reliable && !write_reliable(w, *reliable)) return 0;
    return w.ok ? w.pos : 0;
}

// The records are not copied: `records` points into `data`, so that buffer must stay valid and
// unchanged until expand_records has run.
bool read_server_packet(const uint8_t* data, size_t length, server_packet_t& p) {
    ByteReader r(data, length);
    servermsg_t& h = p.header;
    h.length = (uint16_t)r.u16();
    h.compressed = (uint16_t)r.u16();
    h.sequence = (uint16_t)r.u16();
    h.ack = (uint16_t)r.u16();
    h.count = (uint16_t)r.u16();
    h.uncompressed = r.u32();
    p.records = nullptr;
    p.reliable.size = 0;
    p.reliable.text[0] = '\0';
    if (!r.ok || h.length != length) {
        debugf("Packet size mismatch: %d %d\n", (int)h.length, (int)length);
        return false;
    }
    // Checked before the skip, so the compressed bytes lie wholly inside the datagram and what
    // follows them is the reliable block or nothing.
    if (h.compressed > r.remaining()) {
        debugf("Packet size mismatch: %d %d\n", (int)h.compressed, (int)r.remaining());
        return false;
    }
    p.records = data + r.pos;
    r.skip(h.compressed);
    return read_reliable(r, p.reliable);
}

// Returns 0 both for a packet without records and for a corrupt stream; only the second logs a
// message.
size_t expand_records(const server_packet_t& p, uint8_t* out, size_t capacity, huffman_scratch_t* scratch) {
    if (!p.records || p.header.compressed == 0) return 0;
    long n = huffman_decompress(p.records, p.header.compressed, out, capacity,
                                scratch);
    // The sign is tested first, because a result of -1 cast to 32 bits would equal an announced
    // size of 0xffffffff.
    if (n < 0 || (uint32_t)n != p.header.uncompressed) {
        debugf("Decompressed size mismatch: %ld %u\n", n, (unsigned)p.header.uncompressed);
        return 0;
    }
    return (size_t)n;
}

// ---- entity records

size_t record_size(unsigned kind) {
    // The sizes include the 8-byte record header. Zero stands for an unknown kind, which
    // read_record takes as the end of what it can interpret.
    switch (kind) {
    case RECORD_RIGID: return net_rigid_size;
    case RECORD_PLAYER: return net_player_size;
    case RECORD_TRIGGER: return net_trigger_size;
    case RECORD_PROJECTILE: return net_projectile_size;
    default: return 0;
    }
}

record_kind_t record_kind_for(const Entity& e) {
    // Returns either way, so a projectile without a body sends nothing, even if the entity also
    // has a trigger.
    if (e.projectile) return e.rigid ? RECORD_PROJECTILE : RECORD_NONE;
    if (e.trigger) return RECORD_TRIGGER;
    if (e.rigid && e.player) return RECORD_PLAYER;
    if (e.rigid) return RECORD_RIGID;
    return RECORD_NONE;
}

static void write_header(ByteWriter& w, const net_header_t& h) {
    w.u16(h.kind);
    w.u16(h.net_kind);
    w.u16(h.index);
    // The last field goes out as 0 whatever the struct holds, while read_header keeps the value
    // received.
    w.u16(0);
}
static void read_header(ByteReader& r, net_header_t& h) {
    h.kind = (uint16_t)r.u16();
    h.net_kind = (uint16_t)r.u16();
    h.index = (uint16_t)r.u16();
    h.zero = (uint16_t)r.u16();
}

// The five motion vectors every moving record carries, in wire order.
template <class R>
static void write_motion(ByteWriter& w, const R& r) {
    // Five vectors of 12 bytes are 60 bytes; with the 8-byte header that is the 68 of a rigid
    // record. read_motion must keep the same order.
    write_vec(w, r.row2);
    write_vec(w, r.row0);
    write_vec(w, r.velocity);
    write_vec(w, r.angular_velocity);
    write_vec(w, r.position);
}
template <class R>
static void read_motion(ByteReader& in, R& r) {
    read_vec(in, r.row2);
    read_vec(in, r.row0);
    read_vec(in, r.velocity);
    read_vec(in, r.angular_velocity);
    read_vec(in, r.position);
}

void write_rigid(ByteWriter& w, const net_rigid_t& r) {
    write_header(w, r.header);
    write_motion(w, r);
}

// The zero runs keep each field at the offset asserted in the header: health at 80, bullets at 86,
// weapons at 106, and 140 bytes in all. A field added to the record has to take its bytes from one
// of these runs or change the size on both sides.
void write_player(ByteWriter& w, const net_player_t& r) {
    write_header(w, r.header);
    write_motion(w, r);
    write_vec(w, r.center);
    w.i16(r.health);
    w.u16(r.armor);
    w.zeros(2);
    w.u16(r.bullets);
    w.u16(r.shells);
    w.u16(r.rockets);
    w.u16(r.lightning);
    w.u16(r.slugs);
    w.u16(r.plasma);
    w.zeros(8);
    w.u8(r.weapons);
    w.zeros(33);
}

void write_trigger(ByteWriter& w, const net_trigger_t& r) {
    write_header(w, r.header);
    w.u8(r.hidden);
}

// Touched, a zero byte and the 16-bit owner fill offsets 8 to 11, so the motion vectors start at
// 12 and the record ends at 72.
void write_projectile(ByteWriter& w, const net_projectile_t& r) {
    write_header(w, r.header);
    w.u8(r.touched);
    w.u8(0);
    w.i16(r.owner);
    write_motion(w, r);
}

vec3 packed_vec(const void* v) {
    float f[3];
    memcpy(f, v, sizeof(f));
    return vec3(f[0], f[1], f[2]);
}

// read_record lets NaN and infinity through as they came, so code that uses a received vector has
// to ask here first.
bool packed_finite(const void* v) {
    vec3 a = packed_vec(v);
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// Only the header and the member of its kind are filled; the other members keep what they held
// before. A loop over a packet can therefore reuse one record, as long as it looks at the kind
// each time.
bool read_record(ByteReader& in, net_record_t& rec) {
    // The kind comes first: a record is read only when the whole of it is there.
    if (in.remaining() < net_header_size) return false;
    // Peeks at the kind without moving the reader, so read_header below still starts at the
    // beginning of the record.
    unsigned kind = read_le16(in.data + in.pos);
    size_t size = record_size(kind);
    // An unknown kind has no known length, so the start of the record after it could not be found
    // either.
    if (size == 0 || size > in.remaining()) return false;
    read_header(in, rec.header);
    switch (kind) {
    case RECORD_RIGID:
        rec.rigid.header = rec.header;
        read_motion(in, rec.rigid);
        break;
    case RECORD_PLAYER: {
        net_player_t& p = rec.player;
        // Cleared because the reserved bytes are skipped rather than read; otherwise the pad
        // fields would keep old contents.
        p = net_player_t{};
        p.header = rec.header;
        read_motion(in, p);
        read_vec(in, p.center);
        p.health = (int16_t)in.i16();
        p.armor = (uint16_t)in.u16();
        in.skip(2);
        p.bullets = (uint16_t)in.u16();
        p.shells = (uint16_t)in.u16();
        p.rockets = (uint16_t)in.u16();
        p.lightning = (uint16_t)in.u16();
        p.slugs = (uint16_t)in.u16();
        p.plasma = (uint16_t)in.u16();
        in.skip(8);
        p.weapons = (uint8_t)in.u8();
        // Steps over the reserved tail, so that the reader stands at the next record.
        in.skip(33);
        break;
    }
    case RECORD_TRIGGER:
        rec.trigger.header = rec.header;
        rec.trigger.hidden = (uint8_t)in.u8();
        break;
    case RECORD_PROJECTILE:
        rec.projectile.header = rec.header;
        rec.projectile.touched = (uint8_t)in.u8();
        rec.projectile.pad = 0;
        in.skip(1);
        rec.projectile.owner = (int16_t)in.i16();
        read_motion(in, rec.projectile);
        break;
    }
    return in.ok;
}

// ---- records of entities

template <class R>
static void fill_motion(R& r, const Entity& e) {
    // Needs a body: record_kind_for picks a kind with motion only when `rigid` is set.
    const RigidBody& b = *e.rigid;
    const float* m = b.model.orientation.m;
    // Takes floats 6 to 8 and then 0 to 2 of the orientation; floats 3 to 5 are the row that is
    // not sent.
    memcpy(r.row2, m + 6, sizeof(r.row2));
    memcpy(r.row0, m, sizeof(r.row0));
    store_vec(r.velocity, b.velocity);
    store_vec(r.angular_velocity, b.angular_velocity);
    // The position comes from the entity, while the velocities come from its body.
    store_vec(r.position, e.position);
}

bool entity_record(const Entity& e, int index, ByteWriter& out) {
    // The kind decides which pointers the cases below may follow, since record_kind_for has
    // already tested them. The index is cut to 16 bits, so it has to stay below 65536.
    net_header_t h = {(uint16_t)record_kind_for(e), (uint16_t)e.net_type, (uint16_t)index, 0};
    switch (h.kind) {
    case RECORD_RIGID: {
        net_rigid_t r = {};
        r.header = h;
        fill_motion(r, e);
        write_rigid(out, r);
        break;
    }
    case RECORD_PLAYER: {
        const Player& pl = *e.player;
        net_player_t r = {};
        r.header = h;
        fill_motion(r, e);
        store_vec(r.center, e.rigid->model.center);
        r.health = (int16_t)pl.health;
        r.armor = pl.armor;
        r.bullets = pl.bullets;
        r.shells = pl.shells;
        r.rockets = pl.rockets;
        r.lightning = pl.lightning;
        r.slugs = pl.slugs;
        // The record's plasma count is the player's `cells`.
        r.plasma = pl.cells;
        r.weapons = pl.weapons;
        write_player(out, r);
        break;
    }
    case RECORD_TRIGGER: {
        // Sent as exactly 0 or 1.
        net_trigger_t r = {h, (uint8_t)(e.trigger->hidden ? 1 : 0)};
        write_trigger(out, r);
        break;
    }
    case RECORD_PROJECTILE: {
        net_projectile_t r = {};
        r.header = h;
        r.touched = e.projectile->touched_last;
        r.owner = (int16_t)e.projectile->owner_index;
        fill_motion(r, e);
        write_projectile(out, r);
        break;
    }
    default: return false;
    }
    // False here means the writer failed, while the default case means there was nothing to send;
    // the result alone does not tell the two apart.
    return out.ok;
}
