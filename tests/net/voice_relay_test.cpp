// The server build's voice on loopback: it makes a working Opus coder, plays nothing, and relays
// each packet a connected client sends, byte for byte, to the other clients only.
#include <gtest/gtest.h>
#include <opus/opus.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "net/client.h"
#include "sound/audio.h"
#include "sound/voice.h"
#include "support/loopback.h"

namespace {

std::string at(int port) { return loopback(("127.0.0.1:" + std::to_string(port)).c_str()); }

// A client's voice socket speaking the packet by hand.
struct Talker {
    Socket socket;
    uint16_t id;
    client_t record;
    explicit Talker(uint16_t qport) : id(qport) {
        EXPECT_EQ(socket.bind(nullptr, 0), 0);
        // The port in the record is made up, 27001 for qport 7001, and is not the one socket is
        // bound to. The server can reach this talker only at the address its packets come from.
        snprintf(record.address, sizeof(record.address), "127.0.0.1:%d", 27000 + qport % 1000);
        record.qport = qport;
    }
    // Returns the exact bytes sent, so that a relayed copy can be compared whole.
    std::string say(Voice& to, uint16_t sequence, uint8_t fill) {
        uint8_t opus[40], out[VOICE_MAX_PACKET];
        memset(opus, fill, sizeof(opus));
        const size_t n = write_voice_packet(sequence, id, opus, sizeof(opus), out, sizeof(out));
        EXPECT_EQ(socket.sendto((const char*)out, (int)n, at(to.socket.address.port).c_str()), (long)n);
        return std::string((const char*)out, n);
    }
    std::vector<std::string> heard() {
        std::vector<std::string> got;
        // One byte more than the largest packet, so that an overlong one shows as too long instead
        // of being cut to fit.
        char buffer[VOICE_MAX_PACKET + 1], from[64];
        // Gives datagrams on their way time to arrive. The loop then empties the queue, so the
        // next call returns only newer ones.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (int n; (n = socket.recvfrom(buffer, sizeof(buffer), from, sizeof(from))) > 0;)
            got.emplace_back(buffer, (size_t)n);
        return got;
    }
};

class ServerVoice : public ::testing::Test {
public:
    Audio audio;
    Voice server;
    void SetUp() override {
        testing::internal::CaptureStdout();
        ASSERT_EQ(server.init(audio, 1), 0);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("encoder and decoder made"), std::string::npos) << log;
        ASSERT_EQ(server.bind(0), 0);
    }
    void TearDown() override { server.destroy(); }
    // voice_recv is true for a datagram it takes and then refuses too, so this counts arrivals,
    // not relays.
    int take_all(const std::vector<client_t*>& clients) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int n = 0;
        while (server.voice_recv(audio, clients, false, true)) n++;
        return n;
    }
};

TEST_F(ServerVoice, ItsCoderIsARealOpusEncoderAndDecoder) {
    ASSERT_NE(server.encoder, nullptr);
    ASSERT_NE(server.decoder, nullptr);
    int16_t pcm[VOICE_FRAME], back[VOICE_FRAME];
    double energy = 0;
    // The phase runs on from frame to frame, so the sine has no jumps at the edges. Only the sixth
    // frame is measured, when the coder has had time to settle.
    for (int k = 0; k < 6; k++) {
        for (int i = 0; i < VOICE_FRAME; i++) pcm[i] = (int16_t)(8000 * sin(2 * M_PI * 440 * (k * VOICE_FRAME + i) / 48000.0));
        uint8_t coded[VOICE_MAX_OPUS];
        const int n = opus_encode((OpusEncoder*)server.encoder, pcm, VOICE_FRAME, coded, sizeof(coded));
        ASSERT_GT(n, 0);
        ASSERT_EQ(opus_decode((OpusDecoder*)server.decoder, coded, n, back, VOICE_FRAME, 0), VOICE_FRAME);
        if (k == 5)
            for (int16_t s : back) energy += (double)s * s;
    }
    // A sine of amplitude 8000 has a root mean square of 8000 / sqrt(2), about 5657; 2000 allows
    // for coding loss but not for silence.
    EXPECT_GT(sqrt(energy / VOICE_FRAME), 2000.0) << "the decoded sine keeps its level";
    EXPECT_EQ(server.voice_send(audio, {}, false, true), 0) << "the server says nothing itself";
}

TEST_F(ServerVoice, RelaysToTheOtherClientsOnlyAndDropsStrangers) {
    Talker a(7001), b(7002), c(7003), stranger(7999);
    std::vector<client_t*> clients{&a.record, &b.record, &c.record};
    // Each is heard once, so the server knows its voice address; its own voice stays off.
    EXPECT_FALSE(server.enabled);
    // This round may already be relayed to clients heard earlier in it, so the sockets are emptied
    // and relayed is set to 0 before the round that counts.
    a.say(server, 0, 1);
    b.say(server, 0, 2);
    c.say(server, 0, 3);
    ASSERT_EQ(take_all(clients), 3);
    a.heard(), b.heard(), c.heard();

    server.relayed = 0;
    const std::string from_a = a.say(server, 1, 0x41);
    const std::string from_b = b.say(server, 1, 0x42);
    ASSERT_EQ(take_all(clients), 2);
    // Two packets, each to the two clients that did not send it.
    EXPECT_EQ(server.relayed, 4);
    EXPECT_EQ(a.heard(), std::vector<std::string>{from_b});
    EXPECT_EQ(b.heard(), std::vector<std::string>{from_a});
    EXPECT_EQ(c.heard(), (std::vector<std::string>{from_a, from_b}));

    // Refused, so not relayed: an id no client has, an old packet, a short datagram.
    const int dropped = server.dropped;
    // No record in clients has qport 7999; the next packet repeats a's sequence 1; the last has 3
    // bytes, too few for a packet.
    stranger.say(server, 5, 0x55);
    a.say(server, 1, 0x41);
    const char tiny[3] = {1, 2, 3};
    stranger.socket.sendto(tiny, sizeof(tiny), at(server.socket.address.port).c_str());
    EXPECT_EQ(take_all(clients), 3);
    EXPECT_EQ(server.dropped, dropped + 3);
    EXPECT_EQ(server.relayed, 4);
    EXPECT_TRUE(b.heard().empty());
    EXPECT_TRUE(c.heard().empty());
    EXPECT_TRUE(stranger.heard().empty());
}

}  // namespace
