// What the listener hears: OpenAL-soft's wave-file backend writes everything mixed into a file,
// which these tests read back after closing the device.
#include <AL/al.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/archives.h"
#include "sound/audio.h"
#include "engine/engine.h"
#include "fixtures/sound_writer.h"
#include "files/files.h"
#include "files/pak.h"
#include "support/openal_backend.h"
#include "support/scratch.h"
#include "sound/wave.h"

namespace {

const int kRate = 22050;

std::string output_path() {
    std::string dir = std::string(VARNOK_BINARY_DIR) + "/scratch";
    std::filesystem::create_directories(dir);
    return dir + "/al_wave_output." + std::to_string(getpid()) + ".wav";
}

const std::string kOutput = output_path();
bool backend_chosen = false;

// Chosen before the first test (and so before the first OpenAL call); the output and its
// settings file go when the program ends.
class WaveBackend : public ::testing::Environment {
public:
    void SetUp() override { backend_chosen = use_openal_wave_backend(kOutput, kRate); }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(kOutput, ec);
        std::filesystem::remove(kOutput + ".conf", ec);
    }
};
::testing::Environment* const wave_backend = ::testing::AddGlobalTestEnvironment(new WaveBackend);

struct Heard {
    std::vector<int16_t> left, right;
    // First and last frame louder than the threshold in either channel; -1 when none.
    int first = -1, last = -1;
    double rms_left = 0, rms_right = 0;
};

// Reads back what the device wrote (16-bit stereo, whatever the format tag says).
Heard read_output(int threshold = 300) {
    Heard h;
    int size = 0;
    char* file = get_file(kOutput.c_str(), &size);
    if (!file || size < 12) {
        delete[] file;
        return h;
    }
    int fmt_size = 0, data_size = 0;
    char* fmt = find_chunk(file + 12, "fmt ", &fmt_size, file + size);
    char* data = find_chunk(file + 12, "data", &data_size, file + size);
    if (fmt && data && fmt_size >= 16) {
        wave_format_t* f = (wave_format_t*)fmt;
        EXPECT_EQ(f->channels, 2);
        EXPECT_EQ(f->bits_per_sample, 16);
        EXPECT_EQ(f->sample_rate, (uint32_t)kRate);
        long long bytes = std::min<long long>(data_size, file + size - data);
        int frames = (int)(bytes / 4);
        const unsigned char* u = (const unsigned char*)data;
        for (int i = 0; i < frames; i++) {
            int16_t l = (int16_t)(u[4 * i] | u[4 * i + 1] << 8);
            int16_t r = (int16_t)(u[4 * i + 2] | u[4 * i + 3] << 8);
            h.left.push_back(l);
            h.right.push_back(r);
            if (std::abs(l) > threshold || std::abs(r) > threshold) {
                if (h.first < 0) h.first = i;
                h.last = i;
            }
            h.rms_left += (double)l * l;
            h.rms_right += (double)r * r;
        }
        if (frames) {
            h.rms_left = std::sqrt(h.rms_left / frames);
            h.rms_right = std::sqrt(h.rms_right / frames);
        }
    }
    delete[] file;
    return h;
}

// Waits until the source has played out, then a little longer for the mixer to write it.
void play_out(int source) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    ALint state = AL_PLAYING;
    while (state == AL_PLAYING && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        alGetSourcei((ALuint)source, AL_SOURCE_STATE, &state);
    }
    EXPECT_NE(state, AL_PLAYING);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

TEST(WaveOutput, KnownSoundIsWrittenWholeAndCentred) {
    ASSERT_TRUE(backend_chosen);
    ScratchMedia scratch;
    const int frames = kRate / 4;
    ASSERT_TRUE(write_sound_fixture("media/sound/square.wav", wav_file(1, kRate, 16, square16(frames, 1, 50, 8000))));
    Audio audio;
    audio.init();
    ASSERT_NE(audio.context, nullptr);
    wave_t w;
    memset(&w, 0, sizeof(w));
    snprintf(w.name, sizeof(w.name), "media/sound/square.wav");
    audio.load(w, Archives());
    ASSERT_NE(w.buffer, 0u);
    int s = audio.create_source(false, true);
    ASSERT_TRUE(audio.select_buffer(s, (int)w.buffer));
    audio.play(s);
    play_out(s);
    audio.destroy();
    delete[] w.file;

    Heard h = read_output();
    ASSERT_GE(h.first, 0) << "nothing but silence in " << kOutput;
    EXPECT_NEAR(h.last - h.first + 1, frames, 64);
    // A source at the listener is as loud in both channels.
    EXPECT_NEAR(h.rms_left, h.rms_right, 0.02 * h.rms_left);
    EXPECT_GT(h.rms_left, 100.0);
}

// Plays a mono sound through the engine's positional pool, `offset` from the camera.
Heard play_beside_camera(const vec3& forward, const vec3& offset) {
    ScratchMedia scratch;
    EXPECT_TRUE(write_sound_fixture("media/sound/beep.wav", wav_file(1, kRate, 16, square16(kRate / 5, 1, 40, 8000))));
    auto engine = std::make_unique<Engine>();
    Engine& e = *engine;
    e.audio.init();
    EXPECT_NE(e.audio.context, nullptr);
    for (int i = 0; i < e.sources_per_pool; i++) {
        e.sources[i] = e.audio.create_source(false, false);
        e.sources[32 + i] = e.audio.create_source(false, true);
        e.sources[64 + i] = e.audio.create_source(true, false);
        e.sources[96 + i] = e.audio.create_source(true, true);
    }
    e.set_reference_distance(100.0f);
    int w = e.get_load_wave("media/sound/beep.wav");
    e.camera.reset();
    e.camera.pos = vec3(300, 40, -200);
    e.camera.forward = forward;
    e.update_audio();
    vec3 at = e.camera.pos + offset;
    int s = e.play_wave(at, w);
    play_out(s);
    e.audio.destroy();
    for (wave_t& r : e.waves) delete[] r.file;
    return read_output();
}

TEST(WaveOutput, SoundToTheCamerasRightIsLouderOnTheRight) {
    ASSERT_TRUE(backend_chosen);
    // The camera looks along -x (forward points back out of the screen); its right is -z.
    vec3 forward(1, 0, 0);
    vec3 right = vec3::crossproduct(vec3(0, 1, 0), forward);
    ASSERT_EQ(right, vec3(0, 0, -1));
    Heard r = play_beside_camera(forward, right * 60.0f);
    ASSERT_GE(r.first, 0);
    EXPECT_GT(r.rms_right, 2.0 * r.rms_left) << "left " << r.rms_left << " right " << r.rms_right;
    Heard l = play_beside_camera(forward, right * -60.0f);
    ASSERT_GE(l.first, 0);
    EXPECT_GT(l.rms_left, 2.0 * l.rms_right) << "left " << l.rms_left << " right " << l.rms_right;
    // Straight ahead is centred.
    Heard ahead = play_beside_camera(forward, forward * -60.0f);
    ASSERT_GE(ahead.first, 0);
    EXPECT_NEAR(ahead.rms_left, ahead.rms_right, 0.05 * ahead.rms_left);
}

TEST(WaveOutput, DoomTeleportLumpPlaysAtItsOwnRate) {
    ASSERT_TRUE(backend_chosen);
    std::string wad = ScratchMedia::source_media() + "/doom1.wad";
    if (!std::filesystem::exists(wad)) GTEST_SKIP() << "no Freedoom IWAD in media/";
    char* file = nullptr;
    int size = 0;
    char* lump = get_wadfile(wad.c_str(), "DSTELEPT", &size, &file);
    ASSERT_NE(lump, nullptr);
    ASSERT_GE(size, 24);
    const unsigned char* u = (const unsigned char*)lump;
    const int rate = u[2] | u[3] << 8;
    wave_format_t f;
    wave_t w;
    memset(&w, 0, sizeof(w));
    w.fmt = &f;
    ASSERT_TRUE(lump_to_wave(lump, size, &w));
    // The frames between the first and last sample that are not silence, at the lump's rate.
    int first = -1, last = -1;
    for (int i = 0; i < w.length; i++) {
        if (std::abs((int)(unsigned char)w.data[i] - 128) > 4) {
            if (first < 0) first = i;
            last = i;
        }
    }
    ASSERT_GE(first, 0);
    const double expected = (double)(last - first + 1) * kRate / rate;

    Audio audio;
    audio.init();
    int buffer = 0;
    audio.load_doom(w, buffer);
    ASSERT_GT(buffer, 0);
    ALint freq = 0;
    alGetBufferi((ALuint)buffer, AL_FREQUENCY, &freq);
    EXPECT_EQ(freq, rate);
    int s = audio.create_source(false, true);
    audio.select_buffer(s, buffer);
    audio.play(s);
    play_out(s);
    audio.destroy();
    delete[] file;

    // 4 of 128 in 8 bits is about 1000 of 32768 in 16 bits, less the centre panning.
    Heard h = read_output(700);
    ASSERT_GE(h.first, 0);
    EXPECT_NEAR(h.last - h.first + 1, expected, 0.03 * expected + 64) << "lump rate " << rate;
}

}  // namespace
