// The client's sound system on OpenAL-soft's null backend: device and context without a
// microphone, sources and buffers, sounds loaded from the archives, the pools and the listener.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "files/archives.h"
#include "sound/audio.h"
#include "engine/engine.h"
#include "fixtures/sound_writer.h"
#include "fixtures/zip_writer.h"
#include "files/pak.h"
#include "physics/rigidbody.h"
#include "sound/speaker.h"
#include "support/openal_backend.h"
#include "support/scratch.h"
#include "sound/wave.h"

namespace {

const bool backend_chosen = use_openal_null_backend();

int source_int(int source, ALenum param) {
    ALint v = -1;
    alGetSourcei((ALuint)source, param, &v);
    return v;
}
float source_float(int source, ALenum param) {
    ALfloat v = -1;
    alGetSourcef((ALuint)source, param, &v);
    return v;
}
int buffer_int(unsigned buffer, ALenum param) {
    ALint v = -1;
    alGetBufferi(buffer, param, &v);
    return v;
}

class AudioTest : public ::testing::Test {
protected:
    Audio audio;
    void SetUp() override {
        ASSERT_TRUE(backend_chosen);
        audio.init();
        ASSERT_NE(audio.device, nullptr);
        ASSERT_NE(audio.context, nullptr);
    }
    void TearDown() override { audio.destroy(); }
};

TEST_F(AudioTest, StartsWithoutMicrophoneAndOpensItOnlyForVoice) {
    // Start-up leaves the microphone closed, also when the engine asks for capture.
    EXPECT_EQ(audio.capture_device, nullptr);
    audio.capture_start();
    EXPECT_EQ(audio.capture_device, nullptr);
    unsigned short block[capture_block];
    int n = -1;
    audio.capture_sample(block, n);
    EXPECT_EQ(n, 0);

    // This machine has no capture device: voice asking for it gets a message, playback goes on.
    audio.voice_enabled = true;
    testing::internal::CaptureStdout();
    audio.capture_start();
    std::string out = testing::internal::GetCapturedStdout();
    if (!audio.capture_device) {
        EXPECT_NE(out.find("No microphone has been found.\n"), std::string::npos);
    }
    audio.capture_sample(block, n);
    if (!audio.capture_device) {
        EXPECT_EQ(n, 0);
    }
    audio.capture_stop();
    EXPECT_EQ(audio.capture_device, nullptr);
    int s = audio.create_source(false, false);
    EXPECT_GT(s, 0);
    EXPECT_TRUE(alIsSource((ALuint)s));
}

TEST_F(AudioTest, DestroyZeroesTheHandles) {
    audio.destroy();
    EXPECT_EQ(audio.device, nullptr);
    EXPECT_EQ(audio.context, nullptr);
    EXPECT_EQ(audio.capture_device, nullptr);
    // Without a context every call returns quietly.
    testing::internal::CaptureStdout();
    EXPECT_EQ(audio.create_source(true, true), -1);
    EXPECT_FALSE(audio.select_buffer(1, 0));
    audio.play(1);
    float v[6] = {0};
    audio.listener_orientation(v);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(AudioErrors, NamesTheFiveErrors) {
    EXPECT_STREQ(GetALErrorString(AL_NO_ERROR), "AL_NO_ERROR");
    EXPECT_STREQ(GetALErrorString(AL_INVALID_NAME), "AL_INVALID_NAME");
    EXPECT_STREQ(GetALErrorString(AL_INVALID_ENUM), "AL_INVALID_ENUM");
    EXPECT_STREQ(GetALErrorString(AL_INVALID_VALUE), "AL_INVALID_VALUE");
    EXPECT_STREQ(GetALErrorString(AL_INVALID_OPERATION), "AL_INVALID_OPERATION");
    EXPECT_STREQ(GetALErrorString(AL_OUT_OF_MEMORY), "AL_OUT_OF_MEMORY");
    EXPECT_STREQ(GetALErrorString(0x1234), "?");
}

TEST_F(AudioTest, SourcesCarryTheirFlagsAndFailuresAreReported) {
    const bool flags[4][2] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (auto& f : flags) {
        int s = audio.create_source(f[0], f[1]);
        ASSERT_GT(s, 0);
        EXPECT_EQ(source_int(s, AL_LOOPING), f[0] ? AL_TRUE : AL_FALSE);
        EXPECT_EQ(source_int(s, AL_SOURCE_RELATIVE), f[1] ? AL_TRUE : AL_FALSE);
        audio.delete_source(s);
        EXPECT_FALSE(alIsSource((ALuint)s));
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(audio.select_buffer(987654, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to add buffer to source: AL_INVALID_NAME\n");
    testing::internal::CaptureStdout();
    audio.delete_source(987654);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to delete audio source: AL_INVALID_NAME\n");
    // Source -1 is "none" and skipped quietly.
    testing::internal::CaptureStdout();
    float xyz[3] = {1, 2, 3};
    audio.source_position(-1, xyz);
    audio.source_velocity(-1, xyz);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(AudioTest, DistanceModelTakesOnlyTheSixModels) {
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
    EXPECT_EQ(alGetFloat(AL_DOPPLER_FACTOR), 1.0f);
    const ALenum models[6] = {AL_INVERSE_DISTANCE, AL_INVERSE_DISTANCE_CLAMPED, AL_LINEAR_DISTANCE,
                              AL_LINEAR_DISTANCE_CLAMPED, AL_EXPONENT_DISTANCE, AL_EXPONENT_DISTANCE_CLAMPED};
    for (int m = 0; m < 6; m++) {
        audio.set_audio_model(m);
        EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), models[m]);
    }
    audio.set_audio_model(6);
    audio.set_audio_model(-1);
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_EXPONENT_DISTANCE_CLAMPED);
}

TEST_F(AudioTest, FormatFollowsBitsAndChannels) {
    wave_format_t f = {1, 1, 22050, 0, 0, 8};
    wave_t w;
    memset(&w, 0, sizeof(w));
    w.fmt = &f;
    const struct { uint16_t channels, bits; ALenum format; } cases[] = {
        {1, 8, AL_FORMAT_MONO8}, {1, 16, AL_FORMAT_MONO16}, {2, 8, AL_FORMAT_STEREO8},
        {2, 16, AL_FORMAT_STEREO16}, {3, 24, AL_FORMAT_MONO8},
    };
    for (auto& c : cases) {
        f.channels = c.channels;
        f.bits_per_sample = c.bits;
        EXPECT_EQ(audio.alFormat(&w), c.format) << c.channels << " " << c.bits;
    }
    std::string riff = wav_file(1, 8000, 8, "ab");
    EXPECT_EQ(audio.checkFormat(&riff[0], "WAVE"), 0);
    EXPECT_NE(audio.checkFormat(&riff[0], "AVI "), 0);
}

class AudioLoad : public AudioTest {
protected:
    ScratchMedia scratch;
    std::string line = std::string(32, '0') + "  media/a.pk3";
    Archives list;
    void SetUp() override {
        AudioTest::SetUp();
        list.add(&line[0]);
    }
};

TEST_F(AudioLoad, WaveFromAnArchiveBecomesABufferAtItsOwnFormat) {
    ZipWriter zip;
    zip.add("sound/misc/beep.wav", wav_file(2, 11025, 16, square16(1000, 2, 20, 5000)));
    zip.add("sound/misc/bad.wav", "RIFF\x04\0\0\0WAVE");
    ASSERT_TRUE(zip.write("media/a.pk3"));
    ASSERT_TRUE(write_sound_fixture("media/sound/disk.wav", wav_file(1, 8000, 8, std::string(800, '\x80'))));

    wave_t w;
    memset(&w, 0xab, sizeof(w));
    snprintf(w.name, sizeof(w.name), "sound/misc/beep.wav");
    audio.load(w, list);
    ASSERT_NE(w.buffer, 0u);
    EXPECT_EQ(buffer_int(w.buffer, AL_FREQUENCY), 11025);
    EXPECT_EQ(buffer_int(w.buffer, AL_CHANNELS), 2);
    EXPECT_EQ(buffer_int(w.buffer, AL_BITS), 16);
    EXPECT_EQ(buffer_int(w.buffer, AL_SIZE), 4000);
    EXPECT_EQ(w.length, 4000);
    EXPECT_STREQ(w.name, "sound/misc/beep.wav");
    ASSERT_NE(w.file, nullptr);
    EXPECT_EQ(memcmp(w.file, "RIFF", 4), 0);
    delete[] w.file;

    wave_t d;
    memset(&d, 0, sizeof(d));
    snprintf(d.name, sizeof(d.name), "media/sound/disk.wav");
    audio.load(d, list);
    ASSERT_NE(d.buffer, 0u);
    EXPECT_EQ(buffer_int(d.buffer, AL_FREQUENCY), 8000);
    EXPECT_EQ(d.duration, 0);
    delete[] d.file;

    // A bad file and a missing one leave the record zero, named as asked.
    for (const char* name : {"sound/misc/bad.wav", "sound/misc/missing.wav"}) {
        wave_t b;
        memset(&b, 0xab, sizeof(b));
        snprintf(b.name, sizeof(b.name), "%s", name);
        audio.load(b, list);
        EXPECT_STREQ(b.name, name);
        EXPECT_EQ(b.buffer, 0u);
        EXPECT_EQ(b.file, nullptr);
        EXPECT_EQ(b.fmt, nullptr);
        EXPECT_EQ(b.data, nullptr);
        EXPECT_EQ(b.length, 0);
    }
}

TEST_F(AudioLoad, DoomLumpPlaysAtItsOwnRate) {
    std::string samples(300, '\x90');
    ASSERT_TRUE(write_sound_fixture("media/doom.wad", wad_file({{"DSPISTOL", dmx_lump(22050, "xx")},
                                                                {"DSTELEPT", dmx_lump(11025, samples, 500)}})));
    char* file = nullptr;
    int size = 0;
    char* lump = get_wadfile("media/doom.wad", "DSTELEPT", &size, &file);
    ASSERT_NE(lump, nullptr);
    wave_t w;
    memset(&w, 0, sizeof(w));
    wave_format_t f;
    w.fmt = &f;
    ASSERT_TRUE(lump_to_wave(lump, size, &w));
    int buffer = 0;
    audio.load_doom(w, buffer);
    ASSERT_GT(buffer, 0);
    EXPECT_EQ(buffer_int((unsigned)buffer, AL_FREQUENCY), 11025);
    EXPECT_EQ(buffer_int((unsigned)buffer, AL_BITS), 8);
    EXPECT_EQ(buffer_int((unsigned)buffer, AL_CHANNELS), 1);
    // The count claims 500 samples; the lump holds 300.
    EXPECT_EQ(buffer_int((unsigned)buffer, AL_SIZE), 300);
    delete[] file;

    // An empty record makes no buffer.
    wave_t empty;
    memset(&empty, 0, sizeof(empty));
    int untouched = 77;
    audio.load_doom(empty, untouched);
    EXPECT_EQ(untouched, 77);
}

TEST_F(AudioLoad, OggFailuresReturnNoBuffer) {
    ASSERT_TRUE(write_sound_fixture("media/sound/noise.ogg", "OggS not really"));
    wave_format_t f = {};
    wave_t w;
    memset(&w, 0, sizeof(w));
    w.fmt = &f;
    EXPECT_EQ(audio.load_ogg("media/sound/noise.ogg", w), 0u);
    EXPECT_EQ(audio.load_ogg("media/sound/missing.ogg", w), 0u);
    EXPECT_EQ(audio.load_ogg("/etc/passwd", w), 0u);
    EXPECT_EQ(w.data, nullptr);
    EXPECT_EQ(w.file, nullptr);
}

// The engine's pools, made as start-up makes them.
class EnginePools : public AudioTest {
protected:
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();

    void SetUp() override {
        AudioTest::SetUp();
        engine->audio = audio;
        Engine& e = *engine;
        for (int i = 0; i < e.sources_per_pool; i++) {
            e.sources[i] = e.audio.create_source(false, false);
            e.sources[32 + i] = e.audio.create_source(false, true);
            e.sources[64 + i] = e.audio.create_source(true, false);
            e.sources[96 + i] = e.audio.create_source(true, true);
        }
        e.set_reference_distance(100.0f);
    }
    void TearDown() override {
        for (Entity* ent : engine->entity_list) delete ent;
        engine->entity_list.clear();
        // The records own their file images for the life of the program; copies share one.
        std::set<char*> files;
        for (wave_t& w : engine->waves) files.insert(w.file);
        for (char* f : files) delete[] f;
        AudioTest::TearDown();
    }
    // A one-shot wave in the list, from a fixture archive.
    int fixture_wave(ScratchMedia&, const char* name, const std::string& image) {
        ZipWriter zip;
        zip.add(name, image);
        EXPECT_TRUE(zip.write("media/a.pk3"));
        static std::string line = std::string(32, '0') + "  media/a.pk3";
        engine->archives.clear();
        engine->archives.add(&line[0]);
        return engine->get_load_wave(name);
    }
};

TEST_F(EnginePools, PoolsHaveTheirFlagsAndDistances) {
    Engine& e = *engine;
    for (int i = 0; i < 128; i++) {
        int pool = i / 32;
        ASSERT_GT(e.sources[i], 0);
        EXPECT_EQ(source_int(e.sources[i], AL_LOOPING), pool >= 2 ? AL_TRUE : AL_FALSE) << i;
        EXPECT_EQ(source_int(e.sources[i], AL_SOURCE_RELATIVE), pool % 2 ? AL_TRUE : AL_FALSE) << i;
    }
    const float loop_reference = source_float(e.sources[64], AL_REFERENCE_DISTANCE);
    const float loop_max = source_float(e.sources[64], AL_MAX_DISTANCE);
    const float loop_rolloff = source_float(e.sources[64], AL_ROLLOFF_FACTOR);
    e.set_max_distance(777.0f);
    e.set_rolloff_factor(0.25f);
    e.set_reference_distance(33.0f);
    for (int i = 0; i < 128; i++) {
        bool one_shot = i < 64;
        EXPECT_EQ(source_float(e.sources[i], AL_MAX_DISTANCE), one_shot ? 777.0f : loop_max) << i;
        EXPECT_EQ(source_float(e.sources[i], AL_ROLLOFF_FACTOR), one_shot ? 0.25f : loop_rolloff) << i;
        EXPECT_EQ(source_float(e.sources[i], AL_REFERENCE_DISTANCE), one_shot ? 33.0f : loop_reference) << i;
    }
    EXPECT_NE(loop_reference, 33.0f);
}

TEST_F(EnginePools, ThirtyThirdPlayTakesOverTheFirstSource) {
    ScratchMedia scratch;
    Engine& e = *engine;
    int w = fixture_wave(scratch, "sound/long.wav", wav_file(1, 8000, 8, std::string(80000, '\x90')));
    ASSERT_NE(e.waves[w].buffer, 0u);
    vec3 at(10, 20, 30);
    int first = e.play_wave(at, w);
    EXPECT_EQ(first, e.sources[0]);
    EXPECT_EQ(source_int(first, AL_BUFFER), (int)e.waves[w].buffer);
    EXPECT_EQ(source_int(first, AL_SOURCE_STATE), AL_PLAYING);
    ALfloat pos[3];
    alGetSourcefv((ALuint)first, AL_POSITION, pos);
    EXPECT_EQ(pos[0], 10.0f);
    EXPECT_EQ(pos[2], 30.0f);
    for (int i = 1; i < 32; i++) EXPECT_EQ(e.play_wave(at, w), e.sources[i]);
    vec3 elsewhere(-5, 0, 0);
    EXPECT_EQ(e.play_wave(elsewhere, w), first);
    alGetSourcefv((ALuint)first, AL_POSITION, pos);
    EXPECT_EQ(pos[0], -5.0f);
    EXPECT_EQ(source_int(first, AL_SOURCE_STATE), AL_PLAYING);
    // The other pools' cursors have not moved.
    EXPECT_EQ(e.play_wave_global(w), e.sources[32]);
    EXPECT_EQ(e.play_wave_loop(at, w), e.sources[64]);
    EXPECT_EQ(e.play_wave_global_loop(w), e.sources[96]);
    EXPECT_EQ(e.play_wave_global_loop(w), e.sources[97]);
}

TEST_F(EnginePools, WaveThreeHundredTwoIsTheTeleportOnlyInThePositionalPools) {
    ScratchMedia scratch;
    Engine& e = *engine;
    int w = fixture_wave(scratch, "sound/a.wav", wav_file(1, 8000, 8, std::string(100, '\x90')));
    // Fill the list up to id 302 with copies of one record, so 302 is also a list entry.
    while (e.waves.size() <= 302) e.waves.push_back(e.waves[w]);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    unsigned char silence[16] = {128};
    alBufferData(buffer, AL_FORMAT_MONO8, silence, sizeof(silence), 8000);
    e.teleport_buffer = (int)buffer;
    vec3 at;
    int s = e.play_wave(at, 302);
    EXPECT_EQ(source_int(s, AL_BUFFER), (int)buffer);
    s = e.play_wave_loop(at, 302);
    EXPECT_EQ(source_int(s, AL_BUFFER), (int)buffer);
    s = e.play_wave_global(302);
    EXPECT_EQ(source_int(s, AL_BUFFER), (int)e.waves[302].buffer);
    s = e.play_wave_global_loop(302);
    EXPECT_EQ(source_int(s, AL_BUFFER), (int)e.waves[302].buffer);
}

TEST_F(EnginePools, MapMusicStartsListenerRelativeAndListenerFollowsTheCamera) {
    ScratchMedia scratch;
    Engine& e = *engine;
    int w = fixture_wave(scratch, "sound/music.wav", wav_file(1, 8000, 8, std::string(800, '\x90')));
    while (e.entity_list.size() < 100) e.entity_list.push_back(new Entity());
    Entity* music = new Entity();
    music->rigid = new RigidBody(music);
    music->model = music->rigid;
    music->speaker = new Speaker(music, e.audio);
    music->speaker->gain(0.3f);
    music->speaker->loop_gain(0.3f);
    music->speaker->wave = w;
    e.entity_list.push_back(music);
    Speaker* sp = music->speaker;
    EXPECT_EQ(source_int(sp->loop_source, AL_LOOPING), AL_TRUE);
    EXPECT_EQ(source_int(sp->loop_source, AL_SOURCE_RELATIVE), AL_TRUE);
    EXPECT_EQ(source_int(sp->source, AL_LOOPING), AL_FALSE);
    EXPECT_NEAR(source_float(sp->source, AL_GAIN), 0.3f, 1e-6);
    EXPECT_NEAR(source_float(sp->loop_source, AL_GAIN), 0.3f, 1e-6);

    Entity* player = e.entity_list[3];
    player->ent_type = ENT_LOCAL_PLAYER;
    player->rigid = new RigidBody(player);
    player->model = player->rigid;
    player->rigid->velocity = vec3(1, 2, 3);
    e.camera.reset();
    e.camera.pos = vec3(5, 6, 7);
    e.camera.forward = vec3(1, 0, 0);  // looking along -x

    e.create_sources();
    EXPECT_EQ(source_int(sp->loop_source, AL_BUFFER), (int)e.waves[w].buffer);
    EXPECT_EQ(source_int(sp->loop_source, AL_SOURCE_STATE), AL_PLAYING);
    ALfloat v[6];
    alGetListenerfv(AL_POSITION, v);
    EXPECT_EQ(v[0], 5.0f);
    EXPECT_EQ(v[2], 7.0f);
    alGetListenerfv(AL_VELOCITY, v);
    EXPECT_EQ(v[1], 2.0f);
    alGetListenerfv(AL_ORIENTATION, v);
    EXPECT_EQ(v[0], -1.0f);  // "at" is where the camera looks
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[4], 1.0f);  // "up" is the camera's up

    int loop = sp->loop_source, plain = sp->source;
    sp->destroy(e.audio);
    EXPECT_FALSE(alIsSource((ALuint)loop));
    EXPECT_FALSE(alIsSource((ALuint)plain));
    testing::internal::CaptureStdout();
    sp->destroy(e.audio);  // already given back: nothing to delete
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
