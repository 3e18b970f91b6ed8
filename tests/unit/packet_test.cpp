// The game protocol's records on the wire: pinned bytes for each record kind, round trips, the
// lengths the protocol fixes, every short or malformed datagram refused, and sequences that keep
// working across the 16-bit wrap.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/common.h"
#include "engine/entity.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/trigger.h"
#include "net/netcode.h"
#include "net/packet.h"
#include "physics/rigidbody.h"
#include "support/unit_log_capture.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// "01 00 ff" to bytes.
bytes_t hex(const char* text) {
    bytes_t out;
    // Digits are read in pairs, so a space may stand only between whole bytes: "3412 07" gives
    // 0x34, 0x12, 0x07. The strings are therefore in wire order, and a little-endian 0x1234 is
    // spelled 3412.
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            p++;
            continue;
        }
        out.push_back((uint8_t)std::stoi(std::string(p, 2), nullptr, 16));
        p += 2;
    }
    return out;
}

int count_of(const std::string& text, const std::string& word) {
    int n = 0;
    // The search resumes one character after the last match rather than after the whole word, so
    // overlapping matches count too: "aa" is found twice in "aaa".
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
    return n;
}

// The records are packed: their floats are written as bytes.
void set3(void* v, float x, float y, float z) {
    // The target is a void pointer and the copy goes byte by byte because a float inside a packed
    // record may be unaligned. Passing it as an ordinary float pointer would assume an alignment
    // it need not have.
    const float f[3] = {x, y, z};
    memcpy(v, f, sizeof(f));
}

// Runs one record writer and returns exactly the bytes it produced. The buffer has 8 bytes more
// than the expected size, so a writer that runs long gives a longer result and fails the
// comparison instead of being cut off. The 0xee fill makes a byte that was skipped differ from one
// that was written as zero.
template <class Write, class R>
bytes_t written(Write write, const R& record, size_t size) {
    bytes_t out(size + 8, 0xee);
    ByteWriter w(out.data(), out.size());
    write(w, record);
    EXPECT_TRUE(w.ok);
    out.resize(w.pos);
    return out;
}

// ---- pinned bytes

TEST(PacketBytes, ReliableBlockIsSequenceSizeTextAndNul) {
    // The size field counts the whole block: 2 bytes of sequence, 2 of size, the text and its NUL.
    // For "hi" that is 4 + 2 + 1 = 7.
    reliablemsg_t block;
    set_reliable(block, 0x1234, "hi");
    // The unary plus makes a temporary copy of the field. EXPECT_EQ takes its arguments by
    // reference, and a reference must not bind to a packed field.
    EXPECT_EQ(+block.size, 7);
    bytes_t out(16);
    ByteWriter w(out.data(), out.size());
    ASSERT_TRUE(write_reliable(w, block));
    out.resize(w.pos);
    EXPECT_EQ(out, hex("3412 0700 6869 00"));
}

// The first two bytes are the packet's own length, 0x31 = 49: 8 bytes of length, qport, sequence
// and ack, 36 bytes for three vectors, 1 for the count and 4 for the one key word. The reliable
// size stays 0 from the initialiser, so no block follows, not even an empty one.
TEST(PacketBytes, InputPacketHeaderKeyWordAndNoReliableBlock) {
    client_packet_t p = {};
    p.header.qport = 0xbeef;
    p.header.sequence = 0x0102;
    p.header.ack = 0x0304;
    set3(p.header.up, 0.0f, 1.0f, 0.0f);
    set3(p.header.forward, 0.0f, 0.0f, -1.0f);
    set3(p.header.position, 1.0f, 2.0f, 3.0f);
    p.header.count = 1;
    // The bits are 0x1, 0x10 and 0x100, which make 0x111 and travel as 11 01 00 00. A key above
    // bit 7 is included so that the second byte is checked as well.
    p.keys[0] = KEY_ATTACK | KEY_MOVELEFT | KEY_WEAPON_UP;
    uint8_t out[64];
    ASSERT_EQ(write_client_packet(p, out, sizeof(out)), input_packet_size);
    EXPECT_EQ(bytes_t(out, out + input_packet_size),
              hex("3100 efbe 0201 0403"
                  "00000000 0000803f 00000000"
                  "00000000 00000000 000080bf"
                  "0000803f 00000040 00004040"
                  "01 11010000"));
}

// A text reply is a server header with nothing compressed, followed directly by the block. The
// length is 0x17 = 23: 14 bytes of header and 9 of block, where the 9 is 4 + 4 letters + NUL. The
// compressed, count and uncompressed fields all stay 0.
TEST(PacketBytes, TextOnlyServerReply) {
    reliablemsg_t block;
    set_reliable(block, 7, "full");
    servermsg_t h = {};
    h.sequence = 0x0a0b;
    h.ack = 0x0c0d;
    uint8_t out[64];
    size_t n = write_server_text(h, &block, out, sizeof(out));
    EXPECT_EQ(bytes_t(out, out + n), hex("1700 0000 0b0a 0d0c 0000 00000000 0700 0900 66756c6c 00"));
}

// Pins the order of the vectors, which is row2 before row0, then velocity, angular velocity and
// position. The 8-byte header and five vectors of 12 bytes make 68. Nearly every vector has its
// own values, so swapping two fields would show.
TEST(PacketBytes, RigidRecord) {
    net_rigid_t r = {};
    r.header = {RECORD_RIGID, 6, 17, 0};
    set3(r.row2, 0.0f, 0.0f, 1.0f);
    set3(r.row0, 1.0f, 0.0f, 0.0f);
    set3(r.velocity, -1.0f, 0.5f, 2.0f);
    set3(r.angular_velocity, 0.0f, 0.0f, 0.0f);
    set3(r.position, 2.0f, -1.0f, 0.5f);
    EXPECT_EQ(written(write_rigid, r, net_rigid_size),
              hex("0100 0600 1100 0000"
                  "00000000 00000000 0000803f"
                  "0000803f 00000000 00000000"
                  "000080bf 0000003f 00000040"
                  "00000000 00000000 00000000"
                  "00000040 000080bf 0000003f"));
}

// Each counter has two different bytes, so both a swapped field and a swapped byte order change
// the result. Health is signed: -5 travels as fb ff.
TEST(PacketBytes, PlayerRecordCountersSitAtTheirOffsets) {
    net_player_t r = {};
    r.header = {RECORD_PLAYER, 0, 3, 0};
    set3(r.center, 1.0f, 1.0f, 1.0f);
    r.health = -5;
    r.armor = 0x0102;
    r.bullets = 0x0304;
    r.shells = 0x0506;
    r.rockets = 0x0708;
    r.lightning = 0x090a;
    r.slugs = 0x0b0c;
    r.plasma = 0x0d0e;
    r.weapons = 0x83;
    // Everything not copied in below is expected to be zero, including the vectors left unset and
    // the bytes after the weapons up to the full 140.
    bytes_t expected(net_player_size, 0);
    const bytes_t head = hex("0200 0000 0300 0000");
    std::copy(head.begin(), head.end(), expected.begin());
    const bytes_t tail = hex("0000803f 0000803f 0000803f fbff 0201 0000 0403 0605 0807 0a09 0c0b 0e0d"
                             "0000000000000000 83");
    // Offset 68 is the 8-byte header plus five vectors of 12 bytes. The center fills 68 to 79,
    // health is at 80, armor at 82, and two zero bytes at 84 come before the bullets at 86. Eight
    // more zero bytes follow the plasma at 96, which puts the weapons at 106.
    std::copy(tail.begin(), tail.end(), expected.begin() + 68);
    EXPECT_EQ(written(write_player, r, net_player_size), expected);
}

TEST(PacketBytes, TriggerAndProjectileRecords) {
    // The trigger record is the header and a single state byte, 9 bytes with no padding at its
    // end. A record that follows it in a stream therefore starts at an odd offset.
    net_trigger_t t = {{RECORD_TRIGGER, 15, 120, 0}, 1};
    EXPECT_EQ(written(write_trigger, t, net_trigger_size), hex("0300 0f00 7800 0000 01"));

    net_projectile_t p = {};
    p.header = {RECORD_PROJECTILE, 8, 40, 0};
    p.touched = 1;
    // An owner of -1 travels as ff ff, so the field has to be read back as signed. One zero byte
    // separates it from the touched flag, which puts the owner at offset 10.
    p.owner = -1;
    set3(p.position, 1.0f, 2.0f, -1.0f);
    bytes_t expected(net_projectile_size, 0);
    const bytes_t head = hex("0400 0800 2800 0000 01 00 ffff");
    std::copy(head.begin(), head.end(), expected.begin());
    const bytes_t pos = hex("0000803f 00000040 000080bf");
    // The position is the last vector of the record: it starts at 60 and ends at 72, the full
    // record size.
    std::copy(pos.begin(), pos.end(), expected.begin() + 60);
    EXPECT_EQ(written(write_projectile, p, net_projectile_size), expected);
}

// ---- round trips

TEST(PacketRecords, EveryKindRoundTripsWithItsSize) {
    // The seed is fixed, so a failing round fails again with the same values on the next run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> f(-5000.0f, 5000.0f);
    auto fill = [&](float* v) { set3(v, f(rng), f(rng), f(rng)); };
    for (int round = 0; round < 20; round++) {
        // Each record starts zeroed because the comparisons below cover the whole struct. Fields
        // that no line sets, such as the player's shells, must come back as zero too.
        net_rigid_t rigid = {};
        rigid.header = {RECORD_RIGID, (uint16_t)(round % 25), (uint16_t)(16 + round), 0};
        fill(rigid.row2), fill(rigid.row0), fill(rigid.velocity), fill(rigid.angular_velocity), fill(rigid.position);
        net_player_t player = {};
        player.header = {RECORD_PLAYER, 0, (uint16_t)round, 0};
        fill(player.row2), fill(player.position), fill(player.center);
        // Alternates between both ends of the 16-bit signed range, so a reader that widens the
        // value without its sign or clips it fails.
        player.health = (int16_t)(round % 2 ? -32768 : 32767);
        player.armor = 0xffff;
        player.bullets = (uint16_t)(round * 11);
        player.plasma = 0xfffe;
        player.weapons = (uint8_t)(0xff - round);
        net_trigger_t trigger = {{RECORD_TRIGGER, 24, 0xffff, 0}, (uint8_t)(round & 1)};
        net_projectile_t projectile = {};
        projectile.header = {RECORD_PROJECTILE, 14, 99, 0};
        projectile.touched = (uint8_t)(round & 1);
        projectile.owner = (int16_t)(round % 3 == 0 ? -1 : round);
        fill(projectile.row0), fill(projectile.velocity), fill(projectile.position);

        bytes_t stream(1024);
        ByteWriter w(stream.data(), stream.size());
        write_rigid(w, rigid);
        write_player(w, player);
        write_trigger(w, trigger);
        write_projectile(w, projectile);
        // The four records lie back to back with nothing between them: 68 + 140 + 9 + 72 = 289
        // bytes.
        ASSERT_EQ(w.pos, net_rigid_size + net_player_size + net_trigger_size + net_projectile_size);

        // The reader is limited to the bytes written, not to the 1024 of the buffer. The fifth
        // read at the end of the round then meets an empty stream and must return false.
        ByteReader r(stream.data(), w.pos);
        net_record_t rec;
        // The records have to be read in the order they were written. The kind at the front of
        // each decides how far the reader moves, so a wrong size for one kind would spoil each
        // read after it.
        ASSERT_TRUE(read_record(r, rec));
        EXPECT_EQ(memcmp(&rec.rigid, &rigid, sizeof(rigid)), 0);
        ASSERT_TRUE(read_record(r, rec));
        EXPECT_EQ(memcmp(&rec.player, &player, sizeof(player)), 0);
        ASSERT_TRUE(read_record(r, rec));
        EXPECT_EQ(memcmp(&rec.trigger, &trigger, sizeof(trigger)), 0);
        ASSERT_TRUE(read_record(r, rec));
        EXPECT_EQ(memcmp(&rec.projectile, &projectile, sizeof(projectile)), 0);
        EXPECT_EQ(r.remaining(), 0u);
        EXPECT_FALSE(read_record(r, rec));
    }
}

TEST(PacketRecords, ARecordCutShortOrOfAnUnknownKindIsNotRead) {
    const struct {
        unsigned kind;
        size_t size;
    } kinds[] = {{RECORD_RIGID, 68}, {RECORD_PLAYER, 140}, {RECORD_TRIGGER, 9}, {RECORD_PROJECTILE, 72}};
    // The sizes in the table are literal numbers rather than the size constants, so changing a
    // record's layout together with its constant still fails here.
    for (auto k : kinds) {
        EXPECT_EQ(record_size(k.kind), k.size);
        bytes_t full(k.size, 0);
        full[0] = (uint8_t)k.kind;
        // Tries each shorter length, from an empty stream to one byte less than the record. A
        // refused read must leave the position at 0, so nothing is consumed by a partial record.
        for (size_t cut = 0; cut < k.size; cut++) {
            ByteReader r(full.data(), cut);
            net_record_t rec;
            EXPECT_FALSE(read_record(r, rec)) << "kind " << k.kind << " cut at " << cut;
            EXPECT_EQ(r.pos, 0u);
        }
        ByteReader r(full.data(), full.size());
        net_record_t rec;
        EXPECT_TRUE(read_record(r, rec));
    }
    // Takes the values on both sides of the four known kinds and the largest 16-bit one.
    for (unsigned kind : {0u, 5u, 0xffffu}) {
        EXPECT_EQ(record_size(kind), 0u);
        // 200 bytes is more than the largest record, 140, so the refusal can only come from the
        // kind and not from a lack of data.
        bytes_t data(200, 0);
        data[0] = (uint8_t)kind;
        data[1] = (uint8_t)(kind >> 8);
        ByteReader r(data.data(), data.size());
        net_record_t rec;
        EXPECT_FALSE(read_record(r, rec)) << kind;
    }
}

// ---- key word

TEST(PacketKeys, EachTravellingByteHasItsBitBothWays) {
    // Each row pairs a member of input_t with its bit through a pointer to member, so one loop can
    // set and compare a different byte each time.
    const struct {
        unsigned char input_t::*byte;
        uint32_t bit;
    } rows[] = {{&input_t::attack, 0x1},     {&input_t::use, 0x2},        {&input_t::jump, 0x4},
                {&input_t::moveup, 0x8},     {&input_t::moveleft, 0x10},  {&input_t::movedown, 0x20},
                {&input_t::moveright, 0x40}, {&input_t::weapon_down, 0x80}, {&input_t::weapon_up, 0x100}};
    for (auto row : rows) {
        input_t in = {};
        in.*row.byte = 7;  // any nonzero byte counts as pressed
        EXPECT_EQ(key_word(in), row.bit);
        // GetKeyState is overloaded on its argument: an input_t gives the key word, and a key word
        // gives an input_t. Both directions must agree with the table.
        EXPECT_EQ(Netcode::GetKeyState(in), row.bit);
        input_t back = Netcode::GetKeyState(row.bit);
        input_t expected = {};
        // Decoding gives exactly 1 for a pressed key, even though the byte that was encoded held
        // 7. The comparison covers the whole struct, so a bit that also set some other byte would
        // fail.
        expected.*row.byte = 1;
        EXPECT_EQ(memcmp(&back, &expected, sizeof(back)), 0) << row.bit;
    }
    // The seven bytes that do not travel stay 0, and bits outside the nine are ignored.
    input_t all;
    // Fills each byte of the struct, including the seven that have no bit, so the result shows
    // that they add nothing to the key word.
    memset(&all, 1, sizeof(all));
    EXPECT_EQ(key_word(all), key_word_mask);
    input_t back = key_state(0xffffffffu);
    EXPECT_EQ(back.zoom + back.escape + back.duck + back.control + back.pickup + back.walk + back.scores, 0);
    EXPECT_EQ(key_word(back), key_word_mask);
}

// ---- record kind of an entity

TEST(PacketRecords, TheKindAnEntitySends) {
    // The order of precedence is projectile, then trigger, then player, then plain body. A trigger
    // is sent with or without a body, while the other three kinds need one, so a player alone
    // gives RECORD_NONE.
    struct row_t {
        bool body, player, trigger, projectile;
        record_kind_t kind;
    } rows[] = {
        {true, true, true, true, RECORD_PROJECTILE}, {true, false, false, true, RECORD_PROJECTILE},
        {true, true, true, false, RECORD_TRIGGER},   {false, false, true, false, RECORD_TRIGGER},
        {true, true, false, false, RECORD_PLAYER},   {true, false, false, false, RECORD_RIGID},
        {false, true, false, false, RECORD_NONE},    {false, false, false, false, RECORD_NONE},
        {false, false, false, true, RECORD_NONE},  // a projectile without a body has nothing to send
    };
    for (const row_t& row : rows) {
        Entity e;
        if (row.body) e.rigid = new RigidBody(&e);
        if (row.player) e.player = new Player;
        if (row.trigger) e.trigger = new Trigger(&e);
        if (row.projectile) e.projectile = new Projectile;
        EXPECT_EQ(record_kind_for(e), row.kind);
        uint8_t out[200];
        ByteWriter w(out, sizeof(out));
        // entity_record returns whether there was something to send. The position check after it
        // also covers the false case: an entity that sends nothing must leave the writer where it
        // was.
        EXPECT_EQ(entity_record(e, 20, w), row.kind != RECORD_NONE);
        EXPECT_EQ(w.pos, record_size(row.kind));
    }
}

TEST(PacketRecords, AnEntitysRecordCarriesItsState) {
    Entity e;
    e.rigid = new RigidBody(&e);
    // The model pointer refers to the model inside the body, so the center set through the body
    // below is the same one that the entity sees.
    e.model = &e.rigid->model;
    e.player = new Player;
    e.player->health = 77;
    // The player's cells travel in the record's plasma field, which is why 31 is looked for under
    // another name further down.
    e.player->cells = 31;
    e.player->weapons = WEAPON_GAUNTLET | WEAPON_RAILGUN;
    e.position = vec3(10.0f, 20.0f, 30.0f);
    e.rigid->velocity = vec3(1.0f, 2.0f, 3.0f);
    e.rigid->model.center = vec3(0.0f, 4.0f, 0.0f);
    e.net_type = 0;
    uint8_t out[200];
    ByteWriter w(out, sizeof(out));
    ASSERT_TRUE(entity_record(e, 5, w));
    ByteReader r(out, w.pos);
    net_record_t rec;
    ASSERT_TRUE(read_record(r, rec));
    EXPECT_EQ(+rec.header.kind, RECORD_PLAYER);
    // The index in the record is the number passed to entity_record, here 5. The entity itself is
    // not asked for it.
    EXPECT_EQ(+rec.header.index, 5);
    EXPECT_EQ(+rec.player.health, 77);
    EXPECT_EQ(+rec.player.plasma, 31);
    EXPECT_EQ(+rec.player.weapons, WEAPON_GAUNTLET | WEAPON_RAILGUN);
    EXPECT_FLOAT_EQ(rec.player.position[2], 30.0f);
    EXPECT_FLOAT_EQ(rec.player.velocity[1], 2.0f);
    EXPECT_FLOAT_EQ(rec.player.center[1], 4.0f);
    // Identity orientation: row 2 is the z axis, row 0 the x axis.
    EXPECT_FLOAT_EQ(rec.player.row2[2], 1.0f);
    EXPECT_FLOAT_EQ(rec.player.row0[0], 1.0f);
}

// ---- packet lengths and refusals

TEST(PacketLengths, EmptyInputPacketIs49AndEmptyStatePacketIs21) {
    // The count is 1, so the fixed 45 bytes are followed by one 4-byte key word: 45 + 4 = 49. A
    // reliable size of 0 leaves the block out altogether.
    client_packet_t p = {};
    p.header.count = 1;
    p.reliable.size = 0;
    uint8_t out[max_server_packet];
    EXPECT_EQ(write_client_packet(p, out, sizeof(out)), 49u);
    client_packet_t back;
    ASSERT_TRUE(read_client_packet(out, 49, back));
    EXPECT_EQ(+back.reliable.size, 0);

    // The text has 13 characters, and the block adds 4 bytes of header and a NUL: 13 + 5 = 18.
    set_reliable(p.reliable, 3, "<player \"x\"/>");
    EXPECT_EQ(write_client_packet(p, out, sizeof(out)), 49u + 18u);
    // With no key words the packet shrinks to its 45 fixed bytes. The 10 characters of the text
    // and 5 more make up the 15 behind them.
    p.header.count = 0;  // a connect packet
    set_reliable(p.reliable, 3, "<connect/>");
    EXPECT_EQ(write_client_packet(p, out, sizeof(out)), 45u + 15u);

    huffman_scratch_t scratch;
    reliablemsg_t empty;
    set_reliable(empty, 9, "");
    // An empty text still makes a block of header and NUL. That differs from a size of 0, which
    // puts no block on the wire.
    EXPECT_EQ(+empty.size, 5);
    servermsg_t h = {};
    size_t n = write_state_packet(h, nullptr, 0, &empty, out, sizeof(out), &scratch);
    // 14 bytes of header, 5 of the empty block and 2 that the coder writes even for an empty
    // record stream.
    ASSERT_EQ(n, 21u);
    server_packet_t sp;
    ASSERT_TRUE(read_server_packet(out, n, sp));
    EXPECT_EQ(+sp.header.compressed, 2);
    // The empty block did travel, but reliable_present reports it as absent, so a reader must not
    // take a nonzero size as a sign that there is text.
    EXPECT_FALSE(reliable_present(sp.reliable));
    uint8_t records[16];
    // Here 0 is the correct length of an empty stream. The same value is returned when a stream is
    // refused, so the result alone does not tell the two apart.
    EXPECT_EQ(expand_records(sp, records, sizeof(records), &scratch), 0u);
}

TEST(PacketLengths, StatePacketRoundTripsRecordsAndText) {
    bytes_t records;
    for (int i = 0; i < 40; i++) {
        net_rigid_t r = {};
        // Indices run from 16 to 55 and positions from 0 to 39, so each of the 40 records differs
        // and a lost or reordered one shows in the comparison at the end.
        r.header = {RECORD_RIGID, 4, (uint16_t)(16 + i), 0};
        set3(r.position, (float)i, 0.0f, 1.0f);
        bytes_t one = written(write_rigid, r, net_rigid_size);
        records.insert(records.end(), one.begin(), one.end());
    }
    reliablemsg_t block;
    set_reliable(block, 5, "<chat>a: b</chat>");
    servermsg_t h = {};
    h.sequence = 1000;
    h.count = 40;
    static uint8_t out[max_server_packet];
    huffman_scratch_t scratch;
    size_t n = write_state_packet(h, records.data(), records.size(), &block, out, sizeof(out), &scratch);
    ASSERT_GT(n, 0u);
    server_packet_t sp;
    ASSERT_TRUE(read_server_packet(out, n, sp));
    EXPECT_EQ(+sp.header.sequence, 1000);
    EXPECT_EQ(+sp.header.count, 40);
    // The uncompressed field holds the length of the stream before coding, 40 x 68 = 2720 bytes,
    // which expand_records must produce again.
    EXPECT_EQ(+sp.header.uncompressed, records.size());
    EXPECT_STREQ(sp.reliable.text, "<chat>a: b</chat>");
    bytes_t back(max_records_size);
    ASSERT_EQ(expand_records(sp, back.data(), back.size(), &scratch), records.size());
    back.resize(records.size());
    EXPECT_EQ(back, records);
}

TEST(PacketLengths, ARecordStreamThatDoesNotFitIsDroppedWithOneMessage) {
    bytes_t records(4000);
    // Uniformly random bytes have almost nothing for a Huffman coder to remove, so 4000 of them
    // cannot shrink into the 2000 bytes offered below.
    std::mt19937 rng(3);
    for (uint8_t& b : records) b = (uint8_t)rng();
    huffman_scratch_t scratch;
    static uint8_t out[max_server_packet];
    servermsg_t h = {};
    // Clears what earlier code logged, so the count of 1 refers to this call alone.
    console_clear_view();
    EXPECT_EQ(write_state_packet(h, records.data(), records.size(), nullptr, out, 2000, &scratch), 0u);
    EXPECT_EQ(count_of(log_text(), "State packet dropped"), 1);
    // Sized for the coder's worst case, the largest record stream always goes out.
    bytes_t largest(max_records_size);
    for (uint8_t& b : largest) b = (uint8_t)rng();
    reliablemsg_t full;
    // The longest text that fits: max_reliable_text counts the NUL, so one character fewer is
    // used. Together with the largest record stream it fills the packet as far as the limits
    // allow.
    set_reliable(full, 1, std::string(max_reliable_text - 1, 'x').c_str());
    EXPECT_GT(write_state_packet(h, largest.data(), largest.size(), &full, out, sizeof(out), &scratch), 0u);
}

TEST(PacketRefusals, ShortOrInconsistentDatagramsAreRefused) {
    client_packet_t p = {};
    p.header.count = 1;
    set_reliable(p.reliable, 1, "hello");
    uint8_t good[128];
    size_t n = write_client_packet(p, good, sizeof(good));
    ASSERT_EQ(n, 49u + 10u);
    client_packet_t back;
    ASSERT_TRUE(read_client_packet(good, n, back));
    EXPECT_STREQ(back.reliable.text, "hello");
    // Each shorter length is refused, including those that end on a field boundary, such as 49,
    // where the block would begin.
    for (size_t cut = 0; cut < n; cut++) EXPECT_FALSE(read_client_packet(good, cut, back)) << cut;

    // The block begins at 49 after the fixed part and one key word: sequence at 49, size at 51,
    // "hello" from 53 and its NUL at 58. A count of 20 would need 45 + 80 = 125 bytes, but the
    // packet has 59. The true block size is 10, so 11 passes the end, and 4 is one less than an
    // empty block.
    struct patch_t {
        const char* what;
        size_t at;
        uint8_t value;
    } patches[] = {
        {"length field too long", 0, (uint8_t)(n + 1)},
        {"more key words than bytes", 44, 20},
        {"reliable size past the end", 51, 11},
        {"reliable size below the header and NUL", 51, 4},
        {"reliable text without its NUL", 58, 'x'},
    };
    for (const patch_t& patch : patches) {
        uint8_t bad[128];
        memcpy(bad, good, n);
        bad[patch.at] = patch.value;
        EXPECT_FALSE(read_client_packet(bad, n, back)) << patch.what;
        // A refused packet must also report no reliable block, whatever an earlier read left in
        // the struct.
        EXPECT_EQ(+back.reliable.size, 0) << patch.what;
    }

    // A server packet whose compressed size passes its length, or whose block runs short.
    reliablemsg_t block;
    set_reliable(block, 1, "full");
    servermsg_t h = {};
    uint8_t text[64];
    size_t tn = write_server_text(h, &block, text, sizeof(text));
    server_packet_t sp;
    ASSERT_TRUE(read_server_packet(text, tn, sp));
    for (size_t cut = 0; cut < tn; cut++) EXPECT_FALSE(read_server_packet(text, cut, sp)) << cut;
    // Byte 2 is the low byte of the compressed size. Fifty compressed bytes after a 14-byte header
    // cannot lie within the 23 bytes of this reply.
    text[2] = 50;
    EXPECT_FALSE(read_server_packet(text, tn, sp));
}

TEST(PacketRefusals, ACorruptRecordStreamIsRefusedByItsSize) {
    servermsg_t h = {};
    huffman_scratch_t scratch;
    // One trigger record written out by hand: kind 3, index 20 and state 1.
    uint8_t records[net_trigger_size] = {3, 0, 0, 0, 20, 0, 0, 0, 1};
    static uint8_t out[max_server_packet];
    size_t n = write_state_packet(h, records, sizeof(records), nullptr, out, sizeof(out), &scratch);
    ASSERT_GT(n, 0u);
    server_packet_t sp;
    ASSERT_TRUE(read_server_packet(out, n, sp));
    uint8_t back[64];
    EXPECT_EQ(expand_records(sp, back, sizeof(back), &scratch), sizeof(records));
    // The uncompressed size says more than the stream holds.
    out[10] = 10;
    ASSERT_TRUE(read_server_packet(out, n, sp));
    EXPECT_EQ(expand_records(sp, back, sizeof(back), &scratch), 0u);
}

TEST(PacketReliable, AGameStateRecordRidesBehindTheText) {
    reliablemsg_t block;
    set_reliable(block, 4, "<map>media/maps/oa_dm1.bsp</map>");
    const size_t n = strlen(block.text);
    uint8_t state[28];
    // The zero at byte 10 puts a NUL in the middle of the state, so code that measured the block
    // with strlen would cut it there. The block's size field has to decide.
    for (int i = 0; i < 28; i++) state[i] = (uint8_t)(i == 10 ? 0 : 'A' + i);
    ASSERT_TRUE(append_state(block, state, sizeof(state)));
    // Of the 37 bytes beyond the text, 4 are the block header, 1 is the separating space and 28
    // are the state. The last 4 follow the state.
    EXPECT_EQ(+block.size, n + 37);
    EXPECT_EQ(block.text[n], ' ');
    EXPECT_EQ(memcmp(block.text + n + 1, state, 28), 0);
    // It survives a trip in a text reply and ends with its NUL.
    uint8_t out[256];
    size_t len = write_server_text(servermsg_t{}, &block, out, sizeof(out));
    server_packet_t sp;
    ASSERT_TRUE(read_server_packet(out, len, sp));
    EXPECT_EQ(+sp.reliable.size, +block.size);
    // The size includes the 4-byte header, which is not part of the text array, so that much is
    // taken off before comparing. Comparing by length also covers the bytes behind the inner NUL.
    EXPECT_EQ(memcmp(sp.reliable.text, block.text, block.size - 4), 0);

    reliablemsg_t big;
    // Ten bytes short of the limit leaves no room for a 28-byte state, so append_state must return
    // false.
    set_reliable(big, 1, std::string(max_reliable_text - 10, 'y').c_str());
    EXPECT_FALSE(append_state(big, state, sizeof(state)));
}

// ---- sequences across the wrap

TEST(PacketSequence, SerialComparisonAcrossTheWrap) {
    // One sequence is newer when the difference modulo 65536 lies between 1 and 32767. From 65530
    // to 5 that is 11, so 5 is newer, and 65000 to 30000 gives 30536. Equal numbers give 0 and
    // exactly half the range gives 32768, and neither counts as newer.
    const struct {
        uint16_t a, b;
        bool newer;
    } rows[] = {{1, 0, true},        {0, 1, false},      {0, 65535, true},  {65535, 0, false},
                {5, 65530, true},    {65530, 5, false},  {100, 100, false}, {0x7fff, 0, true},
                {0x8000, 0, false},  {30000, 65000, true}};
    for (auto row : rows) EXPECT_EQ(sequence_newer(row.a, row.b), row.newer) << row.a << " vs " << row.b;
}

TEST(PacketSequence, AReceiverStartingAt65530KeepsAcceptingPastTheWrap) {
    // The sender's tick counter runs on; every packet carries its low 16 bits through the wire.
    int counter = 65530;
    // One less than the first sequence sent, so the very first packet is already newer and gets
    // accepted.
    uint16_t last_accepted = 65529;
    int accepted = 0;
    for (int tick = 0; tick < 200; tick++, counter++) {
        client_packet_t p = {};
        p.header.sequence = (uint16_t)counter;
        p.header.count = 1;
        uint8_t out[64];
        size_t n = write_client_packet(p, out, sizeof(out));
        client_packet_t back;
        ASSERT_TRUE(read_client_packet(out, n, back));
        // accept_sequence also moves last_accepted forward when it returns true. That is why the
        // same number is refused when it is offered again below.
        if (accept_sequence(last_accepted, back.header.sequence)) accepted++;
        // A stale or repeated copy is still refused after the wrap.
        uint16_t kept = last_accepted;
        EXPECT_FALSE(accept_sequence(last_accepted, (uint16_t)(counter - 3)));
        EXPECT_FALSE(accept_sequence(last_accepted, back.header.sequence));
        EXPECT_EQ(last_accepted, kept);
    }
    EXPECT_EQ(accepted, 200);
    // 65729 keeps only its low 16 bits, 193, so the receiver ends on a smaller number than it
    // started with.
    EXPECT_EQ(last_accepted, (uint16_t)(65530 + 199));
}

TEST(PacketSequence, AReliableTextStampedBeforeTheWrapIsAcknowledgedAfterIt) {
    // A stamp counts as acknowledged when the ack equals it or is newer in the wrapping sense. Ack
    // 2 is 5 steps past 65533, so it covers it. Ack 40000 is 39997 steps past 3, more than half
    // the range, so it counts as older.
    const struct {
        uint16_t stamp, ack;
        bool done;
    } rows[] = {{65533, 65532, false}, {65533, 65533, true}, {65533, 2, true},
                {3, 65533, false},     {3, 3, true},         {3, 40000, false}};
    for (auto row : rows)
        EXPECT_EQ(reliable_acknowledged(row.stamp, row.ack), row.done) << row.stamp << " acked by " << row.ack;
}

}  // namespace
