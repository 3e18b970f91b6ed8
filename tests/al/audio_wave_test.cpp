// What the listener hears: OpenAL-soft's wave-file backend writes everything mixed into a file,
// which these tests read back after closing the device.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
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
#include "sound/speaker.h"
#include "fixtures/sound_writer.h"
#include "fixtures/zip_writer.h"
#include "files/files.h"
#include "files/pak.h"
#include "map/parse.h"
#include "support/scratch.h"
#include "support/wave_output.h"
#include "sound/wave.h"

namespace {

const int kRate = 22050;

WaveOutputFile* const output =
    (WaveOutputFile*)::testing::AddGlobalTestEnvironment(new WaveOutputFile("al_wave_output", kRate));

struct Heard {
    std::vector<int16_t> left, right;
    // First and last frame louder than the threshold in either channel; -1 when none.
    int first = -1, last = -1;
    double rms_left = 0, rms_right = 0;
    int peak = 0;  // the loudest sample of either channel
};

// Reads back what the device wrote.
Heard read_output(int threshold = 300) {
    Heard h;
    std::vector<int16_t> samples = output->samples();
    int frames = (int)samples.size() / 2;
    for (int i = 0; i < frames; i++) {
        int16_t l = samples[2 * i], r = samples[2 * i + 1];
        h.left.push_back(l);
        h.right.push_back(r);
        if (std::abs(l) > threshold || std::abs(r) > threshold) {
            if (h.first < 0) h.first = i;
            h.last = i;
        }
        h.peak = std::max(h.peak, std::max(std::abs((int)l), std::abs((int)r)));
        h.rms_left += (double)l * l;
        h.rms_right += (double)r * r;
    }
    if (frames) {
        h.rms_left = std::sqrt(h.rms_left / frames);
        h.rms_right = std::sqrt(h.rms_right / frames);
    }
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
    ASSERT_TRUE(output->chosen);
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
    ASSERT_GE(h.first, 0) << "nothing but silence in " << output->path;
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
    e.sound.audio.init();
    EXPECT_NE(e.sound.audio.context, nullptr);
    e.create_source_pools();
    int w = e.get_load_wave("media/sound/beep.wav");
    e.camera.reset();
    e.camera.pos = vec3(300, 40, -200);
    e.camera.forward = forward;
    e.update_audio();
    vec3 at = e.camera.pos + offset;
    int s = e.play_wave(at, w);
    play_out(s);
    e.sound.audio.destroy();
    for (wave_t& r : e.sound.waves) delete[] r.file;
    return read_output();
}

TEST(WaveOutput, SoundToTheCamerasRightIsLouderOnTheRight) {
    ASSERT_TRUE(output->chosen);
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
    ASSERT_TRUE(output->chosen);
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

// Waits until the looping source has played `frames` frames of its buffer (the buffer being
// longer than that), so that much of it has been mixed into the output.
void play_for(int source, int frames) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    ALint offset = 0, state = AL_PLAYING;
    while (offset < frames && state == AL_PLAYING && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        alGetSourcei((ALuint)source, AL_SAMPLE_OFFSET, &offset);
        alGetSourcei((ALuint)source, AL_SOURCE_STATE, &state);
    }
    EXPECT_GE(offset, frames);
}

// A map of the given entity text starts its speakers, with the camera `distance` in front of
// `at`, looking at it; what is heard while its speaker has played 0.4 s.
Heard run_speaker_map(const std::string& text, const vec3& at, float distance) {
    ScratchMedia scratch;
    const std::string hum = wav_file(1, kRate, 16, square16(kRate, 1, 50, 8000));  // 1 s
    ZipWriter zip;
    zip.add("sound/world/hum.wav", hum);
    zip.add("music/theme.wav", hum);
    EXPECT_TRUE(zip.write("media/a.pk3"));
    std::string line = std::string(32, '0') + "  media/a.pk3";
    auto engine = std::make_unique<Engine>();
    Engine& e = *engine;
    e.archives.add(&line[0]);
    e.sound.audio.init();
    EXPECT_NE(e.sound.audio.context, nullptr);
    while (e.entity_list.size() < 100) e.entity_list.push_back(new Entity());
    entity_setup_t setup = e.entity_setup();
    parse_entity(setup, text.c_str(), e.entity_list);
    e.camera.reset();
    e.camera.forward = vec3(1, 0, 0);  // looking along -x
    e.camera.pos = at + e.camera.forward * distance;
    e.create_sources();
    int loop = -1;
    for (Entity* ent : e.entity_list)
        if (ent->speaker) loop = ent->speaker->loop_source;
    EXPECT_GE(loop, 0) << "the map started no speaker";
    if (loop >= 0) play_for(loop, 2 * kRate / 5);
    for (Entity* ent : e.entity_list) {
        if (ent->speaker) ent->speaker->destroy(e.sound.audio);
        delete ent;
    }
    e.entity_list.clear();
    e.sound.audio.destroy();
    for (wave_t& r : e.sound.waves) delete[] r.file;
    e.archives.clear();
    return read_output();
}

// A looping ambient speaker near the listener is heard, and fades as the listener moves away;
// the map's music is heard alike however far the listener stands from its entity.
TEST(WaveOutput, LoopingMapSpeakerIsHeardAndFadesWithDistance) {
    ASSERT_TRUE(output->chosen);
    const std::string ambient =
        "{\n\"classname\" \"worldspawn\"\n}\n"
        "{\n\"classname\" \"target_speaker\"\n\"spawnflags\" \"1\"\n\"noise\" \"sound/world/hum.wav\"\n"
        "\"origin\" \"300 200 40\"\n}\n";
    const vec3 speaker(300, 40, -200);  // the origin turned to y-up
    const float distances[] = {50, 400, 1600};
    int peaks[3];
    for (int i = 0; i < 3; i++) {
        Heard h = run_speaker_map(ambient, speaker, distances[i]);
        peaks[i] = h.peak;
        printf("ambient speaker %.0f units away: peak %d\n", distances[i], h.peak);
        // Straight ahead: as loud on both sides.
        if (i == 0) {
            EXPECT_NEAR(h.rms_left, h.rms_right, 0.05 * h.rms_left);
        }
    }
    EXPECT_GT(peaks[0], 1000) << "the speaker beside the listener is not heard";
    EXPECT_LT(peaks[1], peaks[0] / 2);
    EXPECT_LT(peaks[2], peaks[1] / 2);
    EXPECT_GT(peaks[2], 20) << "far away is quieter, not cut off";

    const std::string music = "{\n\"classname\" \"worldspawn\"\n\"music\" \"music/theme.wav\"\n}\n";
    Heard far = run_speaker_map(music, vec3(), 1600);
    printf("music 1600 units from the world's origin: peak %d\n", far.peak);
    EXPECT_NEAR(far.peak, peaks[0], 0.1 * peaks[0]);
}

}  // namespace
