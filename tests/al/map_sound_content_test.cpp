// A shipped map is heard while it runs: am_lavaarena is loaded through the "map" command with
// OpenAL-soft's wave-file backend, run for a few hundred steps at the pace of what has been
// played, and the file the device wrote must hold the map's music and nothing silent while the
// map ran; its ambient speakers loop where they stand.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "files/files.h"
#include "sound/speaker.h"
#include "support/recording_game.h"
#include "support/scratch.h"
#include "support/wave_output.h"
#include "game/trigger.h"
#include "sound/wave.h"

namespace {

const int kRate = 22050;

WaveOutputFile* const output =
    (WaveOutputFile*)::testing::AddGlobalTestEnvironment(new WaveOutputFile("al_map_output", kRate));

// The loudest sample of either channel in each 50 ms window of the device's output.
std::vector<int> window_peaks() {
    std::vector<int> peaks;
    std::vector<int16_t> samples = output->samples();
    const size_t window = 2 * (kRate / 20);
    for (size_t i = 0; i < samples.size(); i++) {
        if (i % window == 0) peaks.push_back(0);
        peaks.back() = std::max(peaks.back(), std::abs((int)samples[i]));
    }
    return peaks;
}

TEST(MapSound, ArenaIsHeardWhileItRuns) {
    ASSERT_TRUE(output->chosen);
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "OpenArena content is not in media/";
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.link_content());
    auto owned = std::make_unique<Engine>();
    Engine& engine = *owned;
    RecordingGame game;
    game.init(&engine);
    engine.game = &game;
    engine.projection.perspective(50.0f, 1.0f, 1.0f, 2001.0f, true);
    engine.archives.load_list("media/pk3list.txt");
    ASSERT_GT(engine.archives.count, 0u);
    engine.sound.audio.init();
    ASSERT_NE(engine.sound.audio.context, nullptr);
    engine.create_source_pools();

    char command[] = "map maps/am_lavaarena.bsp";
    testing::internal::CaptureStdout();
    engine.console(command);
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(engine.bsp.loaded) << log;
    EXPECT_EQ(log.find("not a wave file"), std::string::npos) << log;

    // The world's music plays at the listener; every ambient speaker loops where it stands.
    Speaker* music = nullptr;
    int ambient = 0;
    for (size_t i = engine.max_dynamic; i < engine.entity_list.size(); i++) {
        Entity* e = engine.entity_list[i];
        if (!e || !e->keys) continue;
        if (strcmp(e->keys->classname, "worldspawn") == 0) music = e->speaker;
        if (strcmp(e->keys->classname, "target_speaker") != 0 || !e->trigger || e->trigger->respawn_sound < 0)
            continue;
        ASSERT_NE(e->speaker, nullptr) << "target_speaker " << i;
        ALint state = 0, relative = -1;
        alGetSourcei((ALuint)e->speaker->loop_source, AL_SOURCE_STATE, &state);
        alGetSourcei((ALuint)e->speaker->loop_source, AL_SOURCE_RELATIVE, &relative);
        EXPECT_EQ(state, AL_PLAYING) << "target_speaker " << i;
        EXPECT_EQ(relative, AL_FALSE) << "target_speaker " << i;
        ALfloat at[3];
        alGetSourcefv((ALuint)e->speaker->loop_source, AL_POSITION, at);
        EXPECT_EQ(vec3(at[0], at[1], at[2]), e->position) << "target_speaker " << i;
        ambient++;
    }
    EXPECT_GE(ambient, 10);
    ASSERT_NE(music, nullptr);
    ASSERT_GE(music->wave, 0);
    const wave_t& track = engine.sound.waves[music->wave];
    EXPECT_STREQ(track.name, "music/OA02.ogg");
    ASSERT_NE(track.buffer, 0u) << log;
    ASSERT_NE(track.fmt, nullptr);
    const int track_rate = (int)track.fmt->sample_rate;

    // 300 steps of 8 ms, each taken once the music has played up to it.
    const int steps = 300;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int t = 0; t < steps; t++) {
        engine.step(t);
        ALint played = 0, state = AL_PLAYING;
        while (std::chrono::steady_clock::now() < until) {
            alGetSourcei((ALuint)music->loop_source, AL_SAMPLE_OFFSET, &played);
            alGetSourcei((ALuint)music->loop_source, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING || (long long)played * 1000 >= (long long)(t + 1) * 8 * track_rate) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(state, AL_PLAYING) << "step " << t;
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the music stopped advancing at step " << t;
    }
    testing::internal::CaptureStdout();
    engine.unload();
    engine.sound.audio.destroy();
    testing::internal::GetCapturedStdout();
    engine.game = nullptr;
    for (wave_t& w : engine.sound.waves) delete[] w.file;

    // The device started with the map; from the first sound on, no window of the 2.4 s the map
    // ran is silent.
    std::vector<int> peaks = window_peaks();
    size_t first = 0;
    while (first < peaks.size() && peaks[first] < 300) first++;
    ASSERT_LT(first, peaks.size()) << "digital silence while the map ran";
    const size_t ran = steps * 8 / 50;  // windows
    ASSERT_GE(peaks.size(), first + ran);
    int silent = 0;
    for (size_t i = first; i < first + ran; i++)
        if (peaks[i] < 100) silent++;
    EXPECT_EQ(silent, 0) << "of " << ran << " windows after the first sound";
}

}  // namespace
