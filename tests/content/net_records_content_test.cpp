// The packet coder and the records on real maps: a match's state packet on each OpenArena
// deathmatch map codes, fits its worst case, shrinks, and comes back record for record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/packet.h"
#include "support/match_packet.h"

namespace {

class NetRecordsContent : public ::testing::TestWithParam<const char*> {};

TEST_P(NetRecordsContent, AMatchStatePacketRoundTrips) {
    MatchPacket match(GetParam());
    if (!match.ready()) GTEST_SKIP() << "no OpenArena content";
    ASSERT_GT(match.count, 16u);

    static huffman_scratch_t scratch;
    static uint8_t out[max_server_packet];
    reliablemsg_t block;
    set_reliable(block, 1, "");
    servermsg_t h = {};
    h.count = (uint16_t)match.count;
    size_t n = write_state_packet(h, match.records.data(), match.records.size(), &block, out, sizeof(out), &scratch);
    ASSERT_GT(n, 0u);
    const size_t compressed = n - server_header_size - block.size;
    EXPECT_LE(compressed, huffman_bound(match.records.size()));
    EXPECT_LT(compressed, match.records.size() / 2) << "records of a map shrink well";

    server_packet_t packet;
    ASSERT_TRUE(read_server_packet(out, n, packet));
    std::vector<uint8_t> back(max_records_size);
    ASSERT_EQ(expand_records(packet, back.data(), back.size(), &scratch), match.records.size());
    back.resize(match.records.size());
    EXPECT_EQ(back, match.records);

    // Each record reads back, in order, with an index of the entity list.
    ByteReader r(back.data(), back.size());
    net_record_t rec;
    unsigned read = 0;
    while (read_record(r, rec)) {
        EXPECT_LT(rec.header.index, match.engine.entity_list.size());
        read++;
    }
    EXPECT_EQ(read, match.count);
    EXPECT_EQ(r.remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Maps, NetRecordsContent, ::testing::Values("oa_dm1", "oa_dm4", "oa_ctf2"));

}  // namespace
