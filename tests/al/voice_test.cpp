// Voice chat on loopback with OpenAL-soft's null backend: a sine stands in for each microphone
// (OpenAL-soft has no capture device here), goes through Opus and the voice sockets, and what
// arrives is measured against what was sent.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "net/client.h"
#include "sound/audio.h"
#include "sound/voice.h"
#include "support/loopback.h"
#include "support/openal_backend.h"
#include "support/voice_heard.h"

namespace {

// Evaluated while the program's statics are initialised, before any test opens an OpenAL device;
// SetUp asserts the result.
const bool backend = use_openal_null_backend();

// A microphone playing a sine of its own frequency, 8-bit unsigned as the capture gives it.
struct Microphone {
    double hertz;
    // Samples played so far. It carries on from block to block, so the sine has no jump at a
    // block's edge, and clearing sent does not rewind it.
    long at = 0;
    std::vector<int16_t> sent;  // the samples as the sender codes them
    // Fills one block for voice_send through capture_source; data is the Microphone that setup()
    // installed. It returns true on every call, so this source does not run out, and whether a
    // block is sent depends on the Voice's own switches.
    static bool take(void* data, uint8_t* out) {
        Microphone& m = *(Microphone*)data;
        for (int i = 0; i < VOICE_FRAME; i++, m.at++) {
            // An amplitude of 100 around the midpoint 128 keeps the bytes within 28 to 228.
            // Widened to 16 bits, the peak 228 becomes (228 - 128) * 256 = 25600, which fits an
            // int16_t.
            const double v = 100.0 * sin(2.0 * M_PI * m.hertz * (double)m.at / 48000.0);
            out[i] = (uint8_t)(128 + (int)lround(v));
            m.sent.push_back((int16_t)((out[i] - 128) * 256));
        }
        return true;
    }
};

std::string loopback_at(int port) { return loopback(("127.0.0.1:" + std::to_string(port)).c_str()); }

// A server and two clients, each a Voice with its own socket, sharing one Audio. No thread runs
// here: a packet moves when a test calls voice_send on one Voice and drain() on another. The two
// bools passed to both calls say whether that Voice acts as a client or as the server, and the
// client list matters to the server's role, so clients pass none.
class VoiceChat : public ::testing::Test {
public:
    Audio audio;
    Voice server, a, b;
    // Three different pitches, so a stream filed under the wrong sender shows up as a low
    // correlation.
    Microphone mic_a{440, 0, {}}, mic_b{660, 0, {}}, mic_server{300, 0, {}};
    Heard heard_server, heard_a, heard_b;
    client_t client_a, client_b;
    // Points at the fixture's own records, so a test that edits client_a changes what the server
    // checks on its next receive.
    std::vector<client_t*> clients{&client_a, &client_b};
    std::vector<client_t*> none;

    void SetUp() override {
        ASSERT_TRUE(backend);
        testing::internal::CaptureStdout();
        audio.init();
        // The number given to init is the sender id its packets carry, and the key under which
        // Heard files them.
        ASSERT_EQ(server.init(audio, 7000), 0);
        ASSERT_EQ(a.init(audio, 7001), 0);
        ASSERT_EQ(b.init(audio, 7002), 0);
        // Port 0 lets the system choose, so the server's real port can be read, and the clients'
        // peer filled in, only after this.
        for (Voice* v : {&server, &a, &b}) ASSERT_EQ(v->bind(0), 0);
        testing::internal::GetCapturedStdout();
        setup(server, mic_server, heard_server);
        setup(a, mic_a, heard_a);
        setup(b, mic_b, heard_b);
        const std::string server_address = loopback_at(server.socket.address.port);
        snprintf(a.peer, sizeof(a.peer), "%s", server_address.c_str());
        snprintf(b.peer, sizeof(b.peer), "%s", server_address.c_str());
        // The game side's records of the two clients: their hosts and qports.
        snprintf(client_a.address, sizeof(client_a.address), "%s", "127.0.0.1:5001");
        // The qport equals the id a was initialised with. The server accepts a voice packet when
        // its sender id and source host match one of these records; the port 5001 in the address
        // is the game's, not that of a's voice socket.
        client_a.qport = 7001;
        snprintf(client_b.address, sizeof(client_b.address), "%s", "127.0.0.1:5002");
        client_b.qport = 7002;
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        for (Voice* v : {&server, &a, &b}) v->destroy();
        audio.destroy();
        testing::internal::GetCapturedStdout();
    }
    // Static, so a test can wire a Voice of its own the same way. The Voice keeps plain pointers
    // to m and h, which must outlive its last send or receive.
    static void setup(Voice& v, Microphone& m, Heard& h) {
        v.enabled = true;
        v.talking = true;
        v.capture_source = Microphone::take;
        v.capture_data = &m;
        v.on_decoded = Heard::take;
        v.decoded_data = &h;
    }
    // Takes every packet waiting at v (loopback delivers at once; a little time all the same).
    int drain(Voice& v, const std::vector<client_t*>& list, bool client, bool server_side, int expected) {
        int taken = 0;
        // Gives up after 200 tries of about 2 ms, some 0.4 s, so a lost packet gives a short count
        // and not a hang. The inner loop empties the socket, so surplus packets raise the result
        // above expected and fail an equality check. Dropped packets count as taken too.
        for (int tries = 0; tries < 200 && taken < expected; tries++) {
            while (v.voice_recv(audio, list, client, server_side)) taken++;
            if (taken < expected) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return taken;
    }
};

TEST_F(VoiceChat, TwoClientsTalkingAtOnceBothArriveAndCorrelateWithTheirSource) {
    const int blocks = 12;
    // Each client is heard once first, so the server knows where both listen (until then it
    // would aim at the client's host on the voice port); the measured streams start after.
    ASSERT_EQ(a.voice_send(audio, none, true, false), 1);
    ASSERT_EQ(b.voice_send(audio, none, true, false), 1);
    ASSERT_EQ(drain(server, clients, false, true, 2), 2);
    drain(a, none, true, false, 1);  // the one who spoke second is relayed to the first
    // Not asserted: a's packet was relayed before b had been heard, so it need not have reached
    // this socket.
    drain(b, none, true, false, 1);
    server.relayed = 0;
    // The sent and heard samples are cleared together, so index 0 of both is the same sample when
    // they are correlated.
    for (Microphone* m : {&mic_a, &mic_b}) m->sent.clear();
    for (Heard* h : {&heard_server, &heard_a, &heard_b}) h->by_sender.clear();
    for (int k = 0; k < blocks; k++) {
        ASSERT_EQ(a.voice_send(audio, none, true, false), 1);
        ASSERT_EQ(b.voice_send(audio, none, true, false), 1);
    }
    EXPECT_EQ(drain(server, clients, false, true, 2 * blocks), 2 * blocks);
    // This counter was not reset above, so it covers the two introductory packets as well.
    EXPECT_EQ(server.dropped, 0);
    // Each packet decodes to a full block, so a single lost one would show here, before it could
    // shift the correlation.
    ASSERT_EQ(heard_server.by_sender[7001].size(), (size_t)(blocks * VOICE_FRAME));
    ASSERT_EQ(heard_server.by_sender[7002].size(), (size_t)(blocks * VOICE_FRAME));
    const double ca = correlation(mic_a.sent, heard_server.by_sender[7001]);
    const double cb = correlation(mic_b.sent, heard_server.by_sender[7002]);
    const double crossed = correlation(mic_a.sent, heard_server.by_sender[7002]);
    EXPECT_GT(ca, 0.9) << ca;
    EXPECT_GT(cb, 0.9) << cb;
    EXPECT_LT(crossed, 0.5) << crossed;

    // The server relayed each client's stream to the other, under its sender's id, never back.
    EXPECT_EQ(server.relayed, 2 * blocks);
    EXPECT_EQ(drain(a, none, true, false, blocks), blocks);
    EXPECT_EQ(drain(b, none, true, false, blocks), blocks);
    EXPECT_EQ(heard_a.by_sender.count(7001), 0u);
    EXPECT_EQ(heard_b.by_sender.count(7002), 0u);
    EXPECT_GT(correlation(mic_b.sent, heard_a.by_sender[7002]), 0.9);
    EXPECT_GT(correlation(mic_a.sent, heard_b.by_sender[7001]), 0.9);

    // The server's own voice reaches both clients at the addresses their voice came from.
    for (int k = 0; k < blocks; k++) ASSERT_EQ(server.voice_send(audio, clients, false, true), 1);
    EXPECT_EQ(drain(a, none, true, false, blocks), blocks);
    EXPECT_EQ(drain(b, none, true, false, blocks), blocks);
    // The server had not spoken before this loop, so its sent samples need no clearing to line up.
    EXPECT_GT(correlation(mic_server.sent, heard_a.by_sender[7000]), 0.9);
    EXPECT_GT(correlation(mic_server.sent, heard_b.by_sender[7000]), 0.9);
}

TEST_F(VoiceChat, VoiceFromAnyoneButAClientOrTheServerIsDropped) {
    Voice stranger;
    testing::internal::CaptureStdout();
    ASSERT_EQ(stranger.init(audio, 7003), 0);
    ASSERT_EQ(stranger.bind(0), 0);
    testing::internal::GetCapturedStdout();
    Microphone mic{500, 0, {}};
    Heard none_heard;
    setup(stranger, mic, none_heard);
    snprintf(stranger.peer, sizeof(stranger.peer), "%s", loopback_at(server.socket.address.port).c_str());
    struct {
        const char* name;
        uint16_t id;
        Voice* to;
        bool to_server;
    } cases[] = {
        {"an id no client has", 7003, &server, true},
        {"a client's id from another client's socket, whose host is not the client's", 7001, &server, true},
        {"a client's voice socket that is not its server", 7003, &a, false},
    };
    client_a.qport = 7001;
    snprintf(client_a.address, sizeof(client_a.address), "%s", "127.0.0.2:5001");  // client a elsewhere
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the id set by init, so the packet claims to come from whomever the case names.
        stranger.sender_id = c.id;
        snprintf(stranger.peer, sizeof(stranger.peer), "%s", loopback_at(c.to->socket.address.port).c_str());
        // Compared as a difference, since the server is the target of two cases and its count
        // carries over.
        const int before = c.to->dropped;
        ASSERT_EQ(stranger.voice_send(audio, none, true, false), 1);
        EXPECT_EQ(drain(*c.to, clients, !c.to_server, c.to_server, 1), 1);
        EXPECT_EQ(c.to->dropped, before + 1);
    }
    EXPECT_TRUE(heard_server.by_sender.empty());
    EXPECT_TRUE(heard_a.by_sender.empty());
    testing::internal::CaptureStdout();
    stranger.destroy();
    testing::internal::GetCapturedStdout();
}

TEST_F(VoiceChat, AnOldPacketIsDroppedAndTheNextAccepted) {
    ASSERT_EQ(a.voice_send(audio, none, true, false), 1);  // 0
    ASSERT_EQ(a.voice_send(audio, none, true, false), 1);  // 1
    EXPECT_EQ(drain(server, clients, false, true, 2), 2);
    a.send_sequence = 0;                                   // a repeat of 0
    ASSERT_EQ(a.voice_send(audio, none, true, false), 1);
    // The repeat advanced the counter to 1, which would be old again; 2 is what the server expects
    // after 0 and 1.
    a.send_sequence = 2;
    ASSERT_EQ(a.voice_send(audio, none, true, false), 1);
    EXPECT_EQ(drain(server, clients, false, true, 2), 2);
    EXPECT_EQ(server.dropped, 1);
    // Packets 0, 1 and 2 were decoded; the repeat added no samples.
    EXPECT_EQ(heard_server.by_sender[7001].size(), (size_t)(3 * VOICE_FRAME));
}

TEST_F(VoiceChat, OffUntilTurnedOnAndSilentUntilPushToTalk) {
    Voice fresh;
    EXPECT_FALSE(fresh.enabled);
    EXPECT_FALSE(fresh.talking);
    a.talking = false;
    EXPECT_EQ(a.voice_send(audio, none, true, false), 0);
    a.talking = true;
    a.enabled = false;
    EXPECT_EQ(a.voice_send(audio, none, true, false), 0);
    // Both refusals came before the microphone was asked for a block.
    EXPECT_TRUE(mic_a.sent.empty());
    EXPECT_EQ(audio.capture_device, nullptr);  // no microphone opened
}

TEST(VoiceSequence, NewerCountsAcrossTheWrap) {
    struct {
        // The sequence expected next and the one that arrived. The cases fit a 16-bit distance got
        // - expected that counts as new below 0x8000: 65535 to 0 is 1, new; 2 to 65534 is 65532,
        // old; exactly 0x8000 is old. A gap, 5 to 9, is still new.
        uint16_t expected, got;
        bool is_new;
    } cases[] = {{0, 0, true}, {5, 4, false}, {5, 9, true}, {65535, 0, true}, {2, 65534, false}, {0, 0x8000, false}};
    for (auto& c : cases) EXPECT_EQ(voice_sequence_new(c.expected, c.got), c.is_new) << c.expected << " " << c.got;
}

TEST(VoicePacket, HeaderAndLimits) {
    uint8_t opus[VOICE_MAX_OPUS + 1] = {1, 2, 3};
    // Longer than the largest packet, so the read with length VOICE_MAX_PACKET + 1 below stays
    // inside the array.
    uint8_t out[VOICE_MAX_PACKET + 8];
    ASSERT_EQ(write_voice_packet(0x1234, 0xBEEF, opus, 3, out, sizeof(out)), 7u);
    // Sequence, then sender, each low byte first, then the Opus bytes: 4 + 3 = 7.
    const uint8_t want[7] = {0x34, 0x12, 0xEF, 0xBE, 1, 2, 3};
    EXPECT_EQ(memcmp(out, want, 7), 0);
    voice_packet_t p;
    ASSERT_TRUE(read_voice_packet(out, 7, p));
    EXPECT_EQ(p.sequence, 0x1234);
    EXPECT_EQ(p.sender, 0xBEEF);
    EXPECT_EQ(p.opus_length, 3u);
    // Four bytes are a header with no audio, which is refused, just as writing an empty block
    // returns 0.
    EXPECT_FALSE(read_voice_packet(out, 4, p));
    EXPECT_FALSE(read_voice_packet(out, VOICE_MAX_PACKET + 1, p));
    EXPECT_EQ(write_voice_packet(0, 0, opus, VOICE_MAX_OPUS + 1, out, sizeof(out)), 0u);
    EXPECT_EQ(write_voice_packet(0, 0, opus, 0, out, sizeof(out)), 0u);
}

TEST(VoiceSocket, ClosedOnUnloadAndRebindKeepsOneDescriptor) {
    Engine e;
    e.voice.port = 0;
    testing::internal::CaptureStdout();
    ASSERT_EQ(e.netcode.bind(0), 0);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(e.voice.socket.is_open());
    // The baseline is taken with both sockets open, so closing them must give two fewer and
    // binding again exactly this number; a descriptor left behind would make it one more.
    const int open = open_descriptors();
    e.netcode.leave();  // what unloading the map does to the network layer
    EXPECT_FALSE(e.voice.socket.is_open());
    EXPECT_EQ(open_descriptors(), open - 2);  // the game socket and the voice socket
    testing::internal::CaptureStdout();
    ASSERT_EQ(e.netcode.bind(0), 0);  // the next map serves again, voice with it
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(e.voice.socket.is_open());
    EXPECT_EQ(open_descriptors(), open);
    e.netcode.leave();
}

TEST(VoiceSettings, OffByDefaultThenTheSettingAndAPushToTalkKey) {
    Engine e;
    EXPECT_FALSE(e.voice.enabled);
    testing::internal::CaptureStdout();
    // Held in strings because console() takes a writable char*, which a literal cannot provide.
    std::string on = "voice 1", bind = "bind v \"voice_talk\"";
    e.console(&on[0]);
    e.console(&bind[0]);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(e.voice.enabled);
    // Neither turning voice on nor binding the key starts talking; that follows the key, on while
    // it is down and off at its release.
    EXPECT_FALSE(e.voice.talking);
    e.keypress("v", true);
    EXPECT_TRUE(e.voice.talking);
    e.keypress("v", false);
    EXPECT_FALSE(e.voice.talking);
}

}  // namespace
