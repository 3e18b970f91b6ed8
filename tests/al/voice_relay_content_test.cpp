// Voice through a server, end to end on loopback: a server hosting oa_dm1 and two clients, each an
// Engine of its own in this program with OpenAL-soft's null output. Each client's microphone is a
// WAV file read by the engine's own reader (OpenAL-soft has no capture device here); what the
// other client decodes is measured against it. Strangers are dropped, and voice works again after
// the server changes its map with the "map" command and both clients join again.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "fixtures/sound_writer.h"
#include "net/client.h"
#include "sound/voice.h"
#include "sound/wave.h"
#include "support/content_net_engine.h"
#include "support/loopback.h"
#include "support/openal_backend.h"
#include "support/scratch.h"
#include "support/voice_heard.h"

namespace {

const bool backend = use_openal_null_backend();
const char* const map_name = "maps/oa_dm1.bsp";

uint32_t fake_ms = 1000;
uint32_t fake_clock() { return fake_ms; }

// A voiced sound of its own pitch: harmonics under a syllable-rate envelope and a slow vibrato,
// as 8-bit unsigned 48 kHz mono samples, the microphone's format.
std::string voiced_samples(double pitch, double seconds) {
    std::string out;
    const int n = (int)(seconds * 48000);
    double phase = 0;
    for (int i = 0; i < n; i++) {
        const double t = i / 48000.0;
        phase += 2 * M_PI * pitch * (1.0 + 0.03 * sin(2 * M_PI * 5 * t)) / 48000.0;
        const double envelope = 0.55 + 0.45 * sin(2 * M_PI * 4 * t);
        double v = 0;
        for (int h = 1; h <= 5; h++) v += sin(h * phase) / h;
        out.push_back((char)(uint8_t)(128 + (int)lround(60.0 * envelope * v / 1.6)));
    }
    return out;
}

// A microphone playing a WAV file block by block, read by the engine's WAVE reader.
struct WavMicrophone {
    std::vector<char> image;
    wave_t wave{};
    int at = 0;                  // the next sample byte
    std::vector<int16_t> sent;   // what the sender coded, as 16-bit samples
    bool load(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        const std::string bytes = ss.str();
        image.assign(bytes.begin(), bytes.end());
        return !image.empty() && parse_wave(path.c_str(), image.data(), (int)image.size(), wave) &&
               wave.fmt->bits_per_sample == 8 && wave.fmt->channels == 1 && wave.fmt->sample_rate == 48000;
    }
    static bool take(void* data, uint8_t* out) {
        WavMicrophone& m = *(WavMicrophone*)data;
        if (m.at + VOICE_FRAME > m.wave.length) return false;
        memcpy(out, m.wave.data + m.at, VOICE_FRAME);
        m.at += VOICE_FRAME;
        for (int i = 0; i < VOICE_FRAME; i++) m.sent.push_back((int16_t)((out[i] - 128) * 256));
        return true;
    }
    void restart() {
        at = 0;
        sent.clear();
    }
};

std::unique_ptr<Engine> start_engine(const char* name) {
    std::unique_ptr<Engine> e = start_net_engine(name, fake_clock);
    // Three programs share this host: each voice socket takes a port of the system's choice.
    e->voice.port = 0;
    return e;
}

void run(Engine& e, const std::string& command) {
    std::string line = command;
    e.console(&line[0]);
}

class VoiceRelay : public ::testing::Test {
public:
    ScratchMedia scratch;
    std::unique_ptr<Engine> server, a, b;
    WavMicrophone mic_a, mic_b;
    Heard heard_a, heard_b;
    int port = 0;
    int tick = 0;

    void SetUp() override {
        ASSERT_TRUE(backend);
        if (!ScratchMedia::content_available()) GTEST_SKIP() << "needs the OpenArena content (scripts/setup-content.sh)";
        ASSERT_TRUE(scratch.link_content());
        ASSERT_TRUE(write_sound_fixture("media/sound/mic_a.wav", wav_file(1, 48000, 8, voiced_samples(140, 1.2))));
        ASSERT_TRUE(write_sound_fixture("media/sound/mic_b.wav", wav_file(1, 48000, 8, voiced_samples(215, 1.2))));
        ASSERT_TRUE(mic_a.load("media/sound/mic_a.wav"));
        ASSERT_TRUE(mic_b.load("media/sound/mic_b.wav"));
        fake_ms = 1000;
        testing::internal::CaptureStdout();
        server = start_engine("Host");
        run(*server, std::string("map ") + map_name);
        const int bound = server->netcode.bind(0);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(server->bsp.loaded);
        ASSERT_EQ(bound, 0);
        port = server->netcode.socket.address.port;
        a = start_engine("Alice");
        b = start_engine("Bob");
        setup(*a, mic_a, heard_a);
        setup(*b, mic_b, heard_b);
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        for (Engine* e : {a.get(), b.get(), server.get()}) {
            if (!e) continue;
            e->shell_quit = [] {};
            e->destroy();
        }
        testing::internal::GetCapturedStdout();
    }
    static void setup(Engine& e, WavMicrophone& m, Heard& h) {
        e.voice.enabled = true;
        e.voice.capture_source = WavMicrophone::take;
        e.voice.capture_data = &m;
        e.voice.on_decoded = Heard::take;
        e.voice.decoded_data = &h;
    }
    static void pump(void* data) {
        VoiceRelay* t = (VoiceRelay*)data;
        Engine::receive_capped([&] { return t->server->netcode.server_recv(); });
    }
    // Connects a client and aims its voice at the server's voice socket (on this one host it is
    // not at the voice port).
    void join(Engine& c) {
        c.netcode.connect_pump = pump;
        c.netcode.connect_pump_data = this;
        char address[64];
        snprintf(address, sizeof(address), "connect 127.0.0.1:%d", port);
        loopback(address + 8);
        testing::internal::CaptureStdout();
        run(c, address);
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(c.netcode.client) << log;
        const std::string voice = "127.0.0.1:" + std::to_string(server->voice.socket.address.port);
        snprintf(c.voice.peer, sizeof(c.voice.peer), "%s", loopback(voice.c_str()));
    }
    void ticks(int n) {
        testing::internal::CaptureStdout();
        for (int k = 0; k < n; k++) {
            tick++;
            fake_ms += 8;
            server->step(tick);
            for (Engine* c : {a.get(), b.get()})
                if (c->bsp.loaded) c->step(tick);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        testing::internal::GetCapturedStdout();
    }
    // Both clients say one block, so the server has heard where each listens; then what the
    // microphones said and what was heard is forgotten.
    void introduce() {
        for (WavMicrophone* m : {&mic_a, &mic_b}) m->restart();
        for (Engine* c : {a.get(), b.get()}) c->voice.talking = true;
        ticks(1);
        for (Engine* c : {a.get(), b.get()}) c->voice.talking = false;
        ticks(20);
        for (WavMicrophone* m : {&mic_a, &mic_b}) m->restart();
        for (Heard* h : {&heard_a, &heard_b}) h->by_sender.clear();
        server->voice.relayed = 0;
    }
    // Both talk until their files run out.
    void talk_both() {
        for (Engine* c : {a.get(), b.get()}) c->voice.talking = true;
        ticks(60);
        for (Engine* c : {a.get(), b.get()}) c->voice.talking = false;
        ticks(20);
    }
};

TEST_F(VoiceRelay, ClientsHearEachOtherThroughTheServerStrangersAreDroppedAndAMapChangeKeepsVoice) {
    join(*a);
    join(*b);
    ticks(40);
    ASSERT_EQ(server->netcode.clients.size(), 2u);
    const uint16_t id_a = a->voice.sender_id, id_b = b->voice.sender_id;
    ASSERT_NE(id_a, id_b);
    introduce();

    // Two talking at once: each hears the other's file, under the other's id, and never itself.
    talk_both();
    const size_t blocks = mic_a.sent.size() / VOICE_FRAME;
    ASSERT_GE(blocks, 25u);
    EXPECT_EQ(heard_b.by_sender[id_a].size(), mic_a.sent.size());
    EXPECT_EQ(heard_a.by_sender[id_b].size(), mic_b.sent.size());
    EXPECT_EQ(heard_a.by_sender.count(id_a), 0u);
    EXPECT_EQ(heard_b.by_sender.count(id_b), 0u);
    const double a_at_b = correlation(mic_a.sent, heard_b.by_sender[id_a]);
    const double b_at_a = correlation(mic_b.sent, heard_a.by_sender[id_b]);
    const double crossed = correlation(mic_b.sent, heard_b.by_sender[id_a]);
    // Opus at complexity 0 keeps a voiced sound's shape, not every phase: about 0.8 to 0.95 here;
    // another speaker's sound, or noise, is near 0.
    printf("voice relay: A at B correlates %.3f, B at A %.3f, A at B against B's file %.3f\n", a_at_b, b_at_a,
           crossed);
    EXPECT_GT(a_at_b, 0.75);
    EXPECT_GT(b_at_a, 0.75);
    EXPECT_LT(crossed, 0.3);
    EXPECT_EQ(server->voice.relayed, (int)(2 * blocks)) << "each packet to the one other client";

    // A host that is not a client: its packets to the server are neither played nor relayed,
    // and a client takes nothing but from its server.
    Voice stranger;
    testing::internal::CaptureStdout();
    ASSERT_EQ(stranger.init(server->sound.audio, 4242), 0);
    ASSERT_EQ(stranger.bind(0), 0);
    testing::internal::GetCapturedStdout();
    WavMicrophone mic_s;
    ASSERT_TRUE(mic_s.load("media/sound/mic_a.wav"));
    stranger.enabled = stranger.talking = true;
    stranger.capture_source = WavMicrophone::take;
    stranger.capture_data = &mic_s;
    const int server_dropped = server->voice.dropped, b_dropped = b->voice.dropped;
    const int relayed = server->voice.relayed;
    const std::string server_voice = "127.0.0.1:" + std::to_string(server->voice.socket.address.port);
    const std::string b_voice = "127.0.0.1:" + std::to_string(b->voice.socket.address.port);
    const std::vector<client_t*> none;
    for (const std::string& to : {server_voice, b_voice}) {
        snprintf(stranger.peer, sizeof(stranger.peer), "%s", loopback(to.c_str()));
        for (int k = 0; k < 3; k++) ASSERT_EQ(stranger.voice_send(server->sound.audio, none, true, false), 1);
    }
    heard_a.by_sender.clear();
    heard_b.by_sender.clear();
    ticks(20);
    EXPECT_EQ(server->voice.dropped, server_dropped + 3);
    EXPECT_EQ(b->voice.dropped, b_dropped + 3);
    EXPECT_EQ(server->voice.relayed, relayed);
    EXPECT_TRUE(heard_a.by_sender.empty());
    EXPECT_TRUE(heard_b.by_sender.empty());
    testing::internal::CaptureStdout();
    stranger.destroy();
    testing::internal::GetCapturedStdout();

    // The server changes its map: its clients are sent away, join again, and talk as before.
    testing::internal::CaptureStdout();
    run(*server, std::string("map ") + map_name);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(server->bsp.loaded) << log;
    ASSERT_TRUE(server->netcode.server);
    ticks(10);
    EXPECT_FALSE(a->netcode.client);
    EXPECT_FALSE(b->netcode.client);
    join(*a);
    join(*b);
    ticks(40);
    ASSERT_EQ(server->netcode.clients.size(), 2u);
    introduce();
    talk_both();
    const uint16_t again_a = a->voice.sender_id, again_b = b->voice.sender_id;
    const double after_a = correlation(mic_a.sent, heard_b.by_sender[again_a]);
    const double after_b = correlation(mic_b.sent, heard_a.by_sender[again_b]);
    printf("voice relay after the map change: A at B %.3f, B at A %.3f\n", after_a, after_b);
    EXPECT_EQ(heard_b.by_sender[again_a].size(), mic_a.sent.size());
    EXPECT_EQ(heard_a.by_sender[again_b].size(), mic_b.sent.size());
    EXPECT_GT(after_a, 0.75);
    EXPECT_GT(after_b, 0.75);
}

}  // namespace
