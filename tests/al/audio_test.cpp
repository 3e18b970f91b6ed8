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
#include "map/parse.h"
#include "physics/rigidbody.h"
#include "sound/speaker.h"
#include "support/openal_backend.h"
#include "support/scratch.h"
#include "game/trigger.h"
#include "sound/wave.h"

namespace {

// Evaluated before the fixtures run, so that audio.init() in SetUp already finds the null backend
// selected.
const bool backend_chosen = use_openal_null_backend();

// The helpers start from -1, so a query that fails and writes nothing returns a value that differs
// from the ids, flags and sizes expected here.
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

// Gives each test a freshly opened device and context. TearDown also runs after a test that has
// called destroy itself, so destroy has to accept a second call.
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

// Goes through capture twice, first with voice off and then with voice on, and ends by making a
// source to show that playback does not depend on the microphone.
TEST_F(AudioTest, StartsWithoutMicrophoneAndOpensItOnlyForVoice) {
    // Start-up leaves the microphone closed, also when the engine asks for capture.
    EXPECT_EQ(audio.capture_device, nullptr);
    // voice_enabled has not been set yet, so this request must leave the device closed.
    audio.capture_start();
    EXPECT_EQ(audio.capture_device, nullptr);
    unsigned short block[capture_block];
    // Starting at -1 shows that capture_sample writes a zero count itself when there is no device.
    int n = -1;
    audio.capture_sample(block, n);
    EXPECT_EQ(n, 0);

    // This machine has no capture device: voice asking for it gets a message, playback goes on.
    audio.voice_enabled = true;
    testing::internal::CaptureStdout();
    audio.capture_start();
    std::string out = testing::internal::GetCapturedStdout();
    // The checks depend on what was opened, so the test also holds on a machine where a capture
    // device does exist.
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

// Calls into Audio after destroy must do nothing and print nothing, because code that plays sounds
// may run without a context.
TEST_F(AudioTest, DestroyZeroesTheHandles) {
    audio.destroy();
    EXPECT_EQ(audio.device, nullptr);
    EXPECT_EQ(audio.context, nullptr);
    EXPECT_EQ(audio.capture_device, nullptr);
    // Without a context every call returns quietly.
    testing::internal::CaptureStdout();
    // -1 is the same id that the positioning calls treat as no source, so the result can be passed
    // on to them.
    EXPECT_EQ(audio.create_source(true, true), -1);
    EXPECT_FALSE(audio.select_buffer(1, 0));
    audio.play(1);
    float v[6] = {0};
    audio.listener_orientation(v);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A plain TEST without the fixture: the names come from the code alone, and no device has to be
// open.
TEST(AudioErrors, NamesTheFiveErrors) {
    EXPECT_STREQ(get_al_error_string(AL_NO_ERROR), "AL_NO_ERROR");
    EXPECT_STREQ(get_al_error_string(AL_INVALID_NAME), "AL_INVALID_NAME");
    EXPECT_STREQ(get_al_error_string(AL_INVALID_ENUM), "AL_INVALID_ENUM");
    EXPECT_STREQ(get_al_error_string(AL_INVALID_VALUE), "AL_INVALID_VALUE");
    EXPECT_STREQ(get_al_error_string(AL_INVALID_OPERATION), "AL_INVALID_OPERATION");
    EXPECT_STREQ(get_al_error_string(AL_OUT_OF_MEMORY), "AL_OUT_OF_MEMORY");
    // An unknown code still gives a printable string, so a message can be built from whatever code
    // comes in.
    EXPECT_STREQ(get_al_error_string(0x1234), "?");
}

// Covers the four combinations of the two flags, looping first and listener-relative second, then
// the exact text printed for a source id that does not exist.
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
    // The test has made only a handful of sources, so this id is not among them and OpenAL answers
    // with an invalid name.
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
    // Read before a model is set, so these two lines check what init leaves behind.
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
    EXPECT_EQ(alGetFloat(AL_DOPPLER_FACTOR), 1.0f);
    const ALenum models[6] = {AL_INVERSE_DISTANCE, AL_INVERSE_DISTANCE_CLAMPED, AL_LINEAR_DISTANCE,
                              AL_LINEAR_DISTANCE_CLAMPED, AL_EXPONENT_DISTANCE, AL_EXPONENT_DISTANCE_CLAMPED};
    for (int m = 0; m < 6; m++) {
        audio.set_audio_model(m);
        EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), models[m]);
    }
    // One past each end of the range 0 to 5. Both must be ignored, so the model set last, number
    // 5, is still active.
    audio.set_audio_model(6);
    audio.set_audio_model(-1);
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_EXPONENT_DISTANCE_CLAMPED);
}

// Changes channels and bits in one shared format record and looks only at the chosen enum. The
// last case, 3 channels of 24 bits, has no matching format and falls back to 8-bit mono.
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
        EXPECT_EQ(audio.al_format(&w), c.format) << c.channels << " " << c.bits;
    }
    std::string riff = wav_file(1, 8000, 8, "ab");
    // Zero means that the form type matches, as with strcmp, so the wave image gives 0 for "WAVE"
    // and something else for "AVI ".
    EXPECT_EQ(audio.check_format(&riff[0], "WAVE"), 0);
    EXPECT_NE(audio.check_format(&riff[0], "AVI "), 0);
}

// Adds an archive list with one entry to the open audio system. The entry is registered before the
// archive exists; a test that needs members writes media/a.pk3 itself before it loads.
class AudioLoad : public AudioTest {
protected:
    ScratchMedia scratch;
    // Has the shape of a list line: 32 checksum characters, two spaces and the path at offset 34.
    // The list gets a pointer into this string, so it is declared first and outlives the list.
    std::string line = std::string(32, '0') + "  media/a.pk3";
    Archives list;
    void SetUp() override {
        AudioTest::SetUp();
        list.add(&line[0]);
    }
};

TEST_F(AudioLoad, WaveFromAnArchiveBecomesABufferAtItsOwnFormat) {
    ZipWriter zip;
    // 1000 frames of 2 channels at 2 bytes each make the 4000 bytes expected below.
    zip.add("sound/misc/beep.wav", wav_file(2, 11025, 16, square16(1000, 2, 20, 5000)));
    zip.add("sound/misc/bad.wav", "RIFF\x04\0\0\0WAVE");
    ASSERT_TRUE(zip.write("media/a.pk3"));
    // This one is in no archive, so it can only be found as a file under media/.
    ASSERT_TRUE(write_sound_fixture("media/sound/disk.wav", wav_file(1, 8000, 8, std::string(800, '\x80'))));

    wave_t w;
    // The record starts as garbage, so the test shows that load itself clears the other fields.
    // The name is written afterwards because load reads it and must keep it.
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
    // The record keeps the whole file image and load leaves its release to the caller.
    delete[] w.file;

    wave_t d;
    memset(&d, 0, sizeof(d));
    snprintf(d.name, sizeof(d.name), "media/sound/disk.wav");
    audio.load(d, list);
    ASSERT_NE(d.buffer, 0u);
    EXPECT_EQ(buffer_int(d.buffer, AL_FREQUENCY), 8000);
    // 800 samples at 8000 per second last a tenth of a second, which whole seconds round down to
    // 0.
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

// Follows a lump from the WAD through lump_to_wave into load_doom, checking that the rate comes
// from the lump's own header.
TEST_F(AudioLoad, DoomLumpPlaysAtItsOwnRate) {
    std::string samples(300, '\x90');
    // The first lump has another rate and other contents, so picking the wrong one would show in
    // the frequency and size below.
    ASSERT_TRUE(write_sound_fixture("media/doom.wad", wad_file({{"DSPISTOL", dmx_lump(22050, "xx")},
                                                                {"DSTELEPT", dmx_lump(11025, samples, 500)}})));
    char* file = nullptr;
    int size = 0;
    char* lump = get_wadfile("media/doom.wad", "DSTELEPT", &size, &file);
    ASSERT_NE(lump, nullptr);
    wave_t w;
    memset(&w, 0, sizeof(w));
    wave_format_t f;
    // lump_to_wave fills the format through this pointer, so it needs storage before the call.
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
    // Only the file image is freed. It is kept until the buffer has been filled, because the lump
    // was obtained together with it.
    delete[] file;

    // An empty record makes no buffer.
    wave_t empty;
    memset(&empty, 0, sizeof(empty));
    // A recognisable start value shows that load_doom does not write its output at all for an
    // empty record, not even a zero.
    int untouched = 77;
    audio.load_doom(empty, untouched);
    EXPECT_EQ(untouched, 77);
}

// Three ways to fail: contents that do not decode, a missing file and an absolute path outside
// media/. Each returns 0, and the record ends without pointers that a caller might free.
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

// An archive member that starts as an Ogg stream goes to the Ogg decoder, never to the wave
// reader; one that does not decode leaves the record empty but for its name, whatever lengths its
// comment header claims.
TEST_F(AudioLoad, OggMembersThatDoNotDecodeLeaveTheRecordEmpty) {
    // A valid first page, with header type 2 for the start of a stream and sequence number 0. The
    // broken rows build on it, so decoding gets past the identification header before it fails.
    const std::string id = ogg_page({vorbis_id_header(2, 44100)}, 2, 0);
    // Appends a comment header as page 1 of the same stream, with no flags set.
    auto with_comments = [&](const std::string& header) { return id + ogg_page({header}, 0, 1); };
    const std::vector<std::string> tags = {"TITLE=intro", "ARTIST=someone"};
    struct {
        const char* name;
        std::string bytes;
    } members[] = {
        {"music/magic.ogg", "OggS"},
        {"music/noise.ogg", "OggS not really an Ogg page at all"},
        {"music/id_only.ogg", id},
        {"music/cut_page.ogg", id + ogg_page({vorbis_comment_header("v", tags)}, 0, 1).substr(0, 40)},
        // Valid comments: the decoder itself finds the setup header missing.
        {"music/no_setup.ogg", with_comments(vorbis_comment_header("Xiph.Org libVorbis", tags))},
        {"music/many_comments.ogg", with_comments(vorbis_comment_header("v", tags, -1, 0x7fffffff))},
        {"music/million_comments.ogg", with_comments(vorbis_comment_header("v", tags, -1, 1000000))},
        {"music/long_vendor.ogg", with_comments(vorbis_comment_header("v", tags, 0xfffffff0))},
        {"music/long_comment.ogg", with_comments(vorbis_comment_header("v", tags, -1, -1, 5000))},
        {"music/huge_comment.ogg", with_comments(vorbis_comment_header("v", tags, -1, -1, 0x7fffffff))},
    };
    ZipWriter zip;
    for (auto& m : members) zip.add(m.name, m.bytes);
    ASSERT_TRUE(zip.write("media/a.pk3"));
    for (auto& m : members) {
        wave_t w;
        // Filled with garbage so that the zero checks below prove that the failed load cleared the
        // record.
        memset(&w, 0xab, sizeof(w));
        snprintf(w.name, sizeof(w.name), "%s", m.name);
        testing::internal::CaptureStdout();
        audio.load(w, list);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string("Unable to decode ogg ") + m.name), std::string::npos) << out;
        // The wave reader's message must be absent; that tells a member sent to the Ogg decoder
        // from one that merely failed to load.
        EXPECT_EQ(out.find("not a wave file"), std::string::npos) << out;
        EXPECT_STREQ(w.name, m.name);
        EXPECT_EQ(w.buffer, 0u);
        EXPECT_EQ(w.file, nullptr);
        EXPECT_EQ(w.fmt, nullptr);
        EXPECT_EQ(w.length, 0);
    }
}

// The engine's pools, made as start-up makes them.
class EnginePools : public AudioTest {
protected:
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();

    void SetUp() override {
        AudioTest::SetUp();
        // The engine gets a copy of the opened audio system, so both use the same device and
        // context. This comes before the pools, whose sources need that context.
        engine->sound.audio = audio;
        engine->create_source_pools();
    }
    void TearDown() override {
        // The entities are deleted here and the list emptied, so no pointer to them is left when
        // the engine goes.
        for (Entity* ent : engine->entity_list) delete ent;
        engine->entity_list.clear();
        // The records own their file images for the life of the program; copies share one.
        std::set<char*> files;
        // The set frees each image once, even when several records point to it, as after the
        // copies made in the teleport test. A null entry does no harm to delete[].
        for (wave_t& w : engine->sound.waves) files.insert(w.file);
        for (char* f : files) delete[] f;
        AudioTest::TearDown();
    }
    // A one-shot wave in the list, from a fixture archive.
    int fixture_wave(ScratchMedia&, const char* name, const std::string& image) {
        ZipWriter zip;
        zip.add(name, image);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns int.
        EXPECT_TRUE(zip.write("media/a.pk3"));
        // Static because the archive list gets a pointer into the string and goes on being used
        // after this function returns.
        static std::string line = std::string(32, '0') + "  media/a.pk3";
        engine->archives.clear();
        engine->archives.add(&line[0]);
        // The result is the index of the record in engine->sound.waves, which the play functions
        // take as their wave id.
        return engine->get_load_wave(name);
    }
};

// Checks the flags of the four pools, then that the three distance setters reach only the first
// two.
TEST_F(EnginePools, PoolsHaveTheirFlagsAndDistances) {
    Engine& e = *engine;
    for (int i = 0; i < 128; i++) {
        // Four pools of 32: bit 1 of the pool number means looping, bit 0 listener-relative.
        // Source 70 is in pool 70 / 32 = 2, so it loops and has a place in the world.
        int pool = i / 32;
        ASSERT_GT(e.sound.sources[i], 0);
        EXPECT_EQ(source_int(e.sound.sources[i], AL_LOOPING), pool >= 2 ? AL_TRUE : AL_FALSE) << i;
        EXPECT_EQ(source_int(e.sound.sources[i], AL_SOURCE_RELATIVE), pool % 2 ? AL_TRUE : AL_FALSE) << i;
    }
    // The looping sources' values are read before the setters run, so the loop below can tell that
    // they were left unchanged.
    const float loop_reference = source_float(e.sound.sources[64], AL_REFERENCE_DISTANCE);
    const float loop_max = source_float(e.sound.sources[64], AL_MAX_DISTANCE);
    const float loop_rolloff = source_float(e.sound.sources[64], AL_ROLLOFF_FACTOR);
    e.set_max_distance(777.0f);
    e.set_rolloff_factor(0.25f);
    e.set_reference_distance(33.0f);
    for (int i = 0; i < 128; i++) {
        bool one_shot = i < 64;
        EXPECT_EQ(source_float(e.sound.sources[i], AL_MAX_DISTANCE), one_shot ? 777.0f : loop_max) << i;
        EXPECT_EQ(source_float(e.sound.sources[i], AL_ROLLOFF_FACTOR), one_shot ? 0.25f : loop_rolloff) << i;
        EXPECT_EQ(source_float(e.sound.sources[i], AL_REFERENCE_DISTANCE), one_shot ? 33.0f : loop_reference) << i;
    }
    // Had the looping pools already stood at 33, the comparison above would have proved nothing.
    EXPECT_NE(loop_reference, 33.0f);
}

// Each pool is used in a circle: a play takes the source at the cursor and moves on, whether or
// not that source is still busy.
TEST_F(EnginePools, ThirtyThirdPlayTakesOverTheFirstSource) {
    ScratchMedia scratch;
    Engine& e = *engine;
    // 80000 bytes of 8-bit mono at 8000 Hz last ten seconds, long enough for the first source to
    // be still playing when its turn comes again.
    int w = fixture_wave(scratch, "sound/long.wav", wav_file(1, 8000, 8, std::string(80000, '\x90')));
    ASSERT_NE(e.sound.waves[w].buffer, 0u);
    vec3 at(10, 20, 30);
    int first = e.play_wave(at, w);
    EXPECT_EQ(first, e.sound.sources[0]);
    EXPECT_EQ(source_int(first, AL_BUFFER), (int)e.sound.waves[w].buffer);
    EXPECT_EQ(source_int(first, AL_SOURCE_STATE), AL_PLAYING);
    ALfloat pos[3];
    alGetSourcefv((ALuint)first, AL_POSITION, pos);
    EXPECT_EQ(pos[0], 10.0f);
    EXPECT_EQ(pos[2], 30.0f);
    // These 31 plays use up the rest of the pool, sources 1 to 31.
    for (int i = 1; i < 32; i++) EXPECT_EQ(e.play_wave(at, w), e.sound.sources[i]);
    vec3 elsewhere(-5, 0, 0);
    // The cursor has wrapped to 0. The sound playing there is cut off and the source starts again
    // at the new place.
    EXPECT_EQ(e.play_wave(elsewhere, w), first);
    alGetSourcefv((ALuint)first, AL_POSITION, pos);
    EXPECT_EQ(pos[0], -5.0f);
    EXPECT_EQ(source_int(first, AL_SOURCE_STATE), AL_PLAYING);
    // The other pools' cursors have not moved.
    EXPECT_EQ(e.play_wave_global(w), e.sound.sources[32]);
    EXPECT_EQ(e.play_wave_loop(at, w), e.sound.sources[64]);
    EXPECT_EQ(e.play_wave_global_loop(w), e.sound.sources[96]);
    // A second play in the same pool moves on by one, so each pool keeps a cursor of its own.
    EXPECT_EQ(e.play_wave_global_loop(w), e.sound.sources[97]);
}

// The same id is played through all four pools. The positional ones must use teleport_buffer, the
// listener-relative ones the list entry with that index.
TEST_F(EnginePools, WaveThreeHundredTwoIsTheTeleportOnlyInThePositionalPools) {
    ScratchMedia scratch;
    Engine& e = *engine;
    int w = fixture_wave(scratch, "sound/a.wav", wav_file(1, 8000, 8, std::string(100, '\x90')));
    // Fill the list up to id 302 with copies of one record, so 302 is also a list entry.
    while (e.sound.waves.size() <= 302) e.sound.waves.push_back(e.sound.waves[w]);
    ALuint buffer = 0;
    // A buffer made separately has an id different from that of the copied records, so the checks
    // can tell which of the two was attached.
    alGenBuffers(1, &buffer);
    unsigned char silence[16] = {128};
    alBufferData(buffer, AL_FORMAT_MONO8, silence, sizeof(silence), 8000);
    e.sound.teleport_buffer = (int)buffer;
    vec3 at;
    int s = e.play_wave(at, 302);
    EXPECT_EQ(source_int(s, AL_BUFFER), (int)buffer);
    s = e.play_wave_loop(at, 302);
    EXPECT_EQ(source_int(s, AL_BUFFER), (int)buffer);
    s = e.play_wave_global(302);
    EXPECT_EQ(source_int(s, AL_BUFFER), (int)e.sound.waves[302].buffer);
    s = e.play_wave_global_loop(302);
    EXPECT_EQ(source_int(s, AL_BUFFER), (int)e.sound.waves[302].buffer);
}

// Builds a worldspawn with a speaker and a local player by hand, then lets one call of
// create_sources start the music and set the listener from the camera and the player.
TEST_F(EnginePools, MapMusicStartsListenerRelativeAndListenerFollowsTheCamera) {
    ScratchMedia scratch;
    Engine& e = *engine;
    int w = fixture_wave(scratch, "sound/music.wav", wav_file(1, 8000, 8, std::string(800, '\x90')));
    while (e.entity_list.size() < 100) e.entity_list.push_back(new Entity());
    Entity* music = new Entity();
    music->rigid = new RigidBody(music);
    // The entity's model pointer refers to the model inside its rigid body, so the body has to
    // exist first.
    music->model = &music->rigid->model;
    music->keys = new entity_keys_t();
    snprintf(music->keys->classname, sizeof(music->keys->classname), "worldspawn");
    // Well away from the origin, so a source placed at its entity would read 400 below instead of
    // 0.
    music->position = vec3(400, 0, 0);
    // A speaker owns two sources, one looping and one not, and each has its own gain setter.
    music->speaker = new Speaker(music, e.sound.audio);
    music->speaker->gain(0.3f);
    music->speaker->loop_gain(0.3f);
    music->speaker->wave = w;
    e.entity_list.push_back(music);
    Speaker* sp = music->speaker;
    EXPECT_EQ(source_int(sp->loop_source, AL_LOOPING), AL_TRUE);
    EXPECT_EQ(source_int(sp->source, AL_LOOPING), AL_FALSE);
    EXPECT_NEAR(source_float(sp->source, AL_GAIN), 0.3f, 1e-6);
    EXPECT_NEAR(source_float(sp->loop_source, AL_GAIN), 0.3f, 1e-6);

    // One of the first 100 slots becomes the local player, whose velocity is the one the listener
    // must report.
    Entity* player = e.entity_list[3];
    player->ent_type = ENT_LOCAL_PLAYER;
    player->rigid = new RigidBody(player);
    player->model = &player->rigid->model;
    player->rigid->velocity = vec3(1, 2, 3);
    // reset comes first because it would overwrite the position and direction set next. The up
    // vector it leaves is the one checked at the end.
    e.camera.reset();
    e.camera.pos = vec3(5, 6, 7);
    e.camera.forward = vec3(1, 0, 0);  // looking along -x

    e.create_sources();
    EXPECT_EQ(source_int(sp->loop_source, AL_BUFFER), (int)e.sound.waves[w].buffer);
    EXPECT_EQ(source_int(sp->loop_source, AL_SOURCE_STATE), AL_PLAYING);
    // The music is heard alike wherever the listener stands: at the listener, not at its entity.
    EXPECT_EQ(source_int(sp->loop_source, AL_SOURCE_RELATIVE), AL_TRUE);
    ALfloat v[6];
    alGetSourcefv((ALuint)sp->loop_source, AL_POSITION, v);
    EXPECT_EQ(v[0], 0.0f);
    alGetListenerfv(AL_POSITION, v);
    EXPECT_EQ(v[0], 5.0f);
    EXPECT_EQ(v[2], 7.0f);
    alGetListenerfv(AL_VELOCITY, v);
    EXPECT_EQ(v[1], 2.0f);
    alGetListenerfv(AL_ORIENTATION, v);
    // The camera looks against its forward vector, so forward (1, 0, 0) must reach OpenAL as (-1,
    // 0, 0).
    EXPECT_EQ(v[0], -1.0f);  // "at" is where the camera looks
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[4], 1.0f);  // "up" is the camera's up

    // The ids are copied first, so they can still be tested once the speaker has given its sources
    // back.
    int loop = sp->loop_source, plain = sp->source;
    sp->destroy(e.sound.audio);
    EXPECT_FALSE(alIsSource((ALuint)loop));
    EXPECT_FALSE(alIsSource((ALuint)plain));
    testing::internal::CaptureStdout();
    sp->destroy(e.sound.audio);  // already given back: nothing to delete
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Parses map text after the 100 pool slots, as a map load does; returns the map's entities.
std::vector<Entity*> parse_map(Engine& e, const std::string& text) {
    while (e.entity_list.size() < 100) e.entity_list.push_back(new Entity());
    // Only entities from this index on are returned, so the function can be called repeatedly on a
    // growing list. They stay owned by entity_list; the caller must not delete them.
    size_t first = e.entity_list.size();
    entity_setup_t setup = e.entity_setup();
    parse_entity(setup, text.c_str(), e.entity_list);
    return std::vector<Entity*>(e.entity_list.begin() + first, e.entity_list.end());
}

// The ambient speakers of a map loop from where they stand; speakers a target switches, or whose
// sound is missing or the game's own, get no looping source of their own.
TEST_F(EnginePools, AmbientTargetSpeakersLoopWhereTheyStand) {
    ScratchMedia scratch;
    Engine& e = *engine;
    // Loaded before the map is parsed, so the speakers can be checked against this index: a map
    // naming the sound must reuse the record and not add a second one.
    int hum = fixture_wave(scratch, "sound/world/hum.wav", wav_file(1, 8000, 16, square16(800, 1, 20, 4000)));
    ASSERT_NE(e.sound.waves[hum].buffer, 0u);
    struct {
        const char* text;
        bool speaker;
        // The map's (x, y, z) becomes (x, z, -y): "10 20 30" turns into (10, 30, -20), and "-64
        // 128 8" into (-64, 8, -128).
        vec3 at;  // the entity's place, turned to y-up
    } rows[] = {
        {"{\n\"classname\" \"target_speaker\"\n\"noise\" \"sound/world/hum.wav\"\n\"origin\" \"10 20 30\"\n}\n", true,
         vec3(10, 30, -20)},
        {"{\n\"origin\" \"-64 128 8\"\n\"noise\" \"/sound/world/hum.wav\"\n\"classname\" \"target_speaker\"\n}\n", true,
         vec3(-64, 8, -128)},
        {"{\n\"classname\" \"target_speaker\"\n\"targetname\" \"alarm\"\n\"noise\" \"sound/world/hum.wav\"\n}\n", false,
         vec3()},
        {"{\n\"classname\" \"target_speaker\"\n\"noise\" \"sound/world/missing.wav\"\n}\n", false, vec3()},
        {"{\n\"classname\" \"target_speaker\"\n\"noise\" \"*falling1.wav\"\n}\n", false, vec3()},
        {"{\n\"classname\" \"func_door\"\n\"noise\" \"sound/world/hum.wav\"\n}\n", false, vec3()},
    };
    std::string text;
    // The rows form one map text, so entity i of the result belongs to row i.
    for (auto& r : rows) text += r.text;
    // Captured only to keep the messages about the missing sounds out of the test output; the text
    // is not checked.
    testing::internal::CaptureStdout();
    std::vector<Entity*> map = parse_map(e, text);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(map.size(), sizeof(rows) / sizeof(rows[0]));
    e.camera.reset();
    e.create_sources();
    for (size_t i = 0; i < map.size(); i++) {
        SCOPED_TRACE(rows[i].text);
        Speaker* sp = map[i]->speaker;
        ASSERT_EQ(sp != nullptr, rows[i].speaker);
        if (!sp) continue;
        EXPECT_EQ(sp->owner, map[i]);
        EXPECT_EQ(sp->wave, hum);
        EXPECT_EQ(source_int(sp->loop_source, AL_BUFFER), (int)e.sound.waves[hum].buffer);
        EXPECT_EQ(source_int(sp->loop_source, AL_SOURCE_STATE), AL_PLAYING);
        EXPECT_EQ(source_int(sp->loop_source, AL_LOOPING), AL_TRUE);
        // Unlike map music, an ambient sound must stay at its place in the world, so that it
        // changes as the listener moves.
        EXPECT_EQ(source_int(sp->loop_source, AL_SOURCE_RELATIVE), AL_FALSE);
        ALfloat p[3];
        alGetSourcefv((ALuint)sp->loop_source, AL_POSITION, p);
        EXPECT_EQ(p[0], rows[i].at.x);
        EXPECT_EQ(p[1], rows[i].at.y);
        EXPECT_EQ(p[2], rows[i].at.z);
        // Full gain within the one-shot sounds' distance, fading beyond it.
        EXPECT_EQ(source_float(sp->loop_source, AL_REFERENCE_DISTANCE), sound_reference_distance);
        EXPECT_NEAR(source_float(sp->loop_source, AL_GAIN), 0.3f, 1e-6);
    }
    // An entity that has its speaker already keeps that one.
    Speaker* first = map[0]->speaker;
    // A second call must not replace the speaker, or the first one and its sources would be lost
    // while still playing.
    e.create_sources();
    EXPECT_EQ(map[0]->speaker, first);
    // The sources are given back while the context is still open; TearDown closes it afterwards.
    for (Entity* ent : map)
        if (ent->speaker) ent->speaker->destroy(e.sound.audio);
}

// Sound names of shipped maps load as the content means them; names that would leave the archive
// or media tree, or hold control characters, are refused with a message.
TEST_F(EnginePools, MapSoundNamesLoadAsTheContentMeansThem) {
    // Parses one small map per row and looks at which record the entity ends up with, under which
    // name, or that it has none.
    ScratchMedia scratch;
    Engine& e = *engine;
    std::string sound = wav_file(1, 8000, 8, std::string(400, '\x90'));
    ZipWriter zip;
    for (const char* name : {"sound/world/wind1.wav", "sound/items/cl_ ammoregen.wav", "music/sonic3.wav",
                             "music/intro.wav", "music/loop.wav"})
        zip.add(name, sound);
    ASSERT_TRUE(zip.write("media/a.pk3"));
    static std::string line = std::string(32, '0') + "  media/a.pk3";
    // The list receives a pointer into the static string, which therefore stays valid until the
    // engine is gone.
    e.archives.add(&line[0]);
    struct {
        const char* key;
        const char* value;
        // The accepted rows show the rules: a leading slash is dropped, trailing blanks are cut, a
        // space inside a name stays, and of two music names the first is used.
        const char* loads;  // the record's name, null for refused
    } rows[] = {
        {"noise", "/sound/world/wind1.wav", "sound/world/wind1.wav"},
        {"noise", "sound/items/cl_ ammoregen.wav", "sound/items/cl_ ammoregen.wav"},
        {"music", "music/sonic3.wav    ", "music/sonic3.wav"},
        {"music", "music/intro.wav music/loop.wav", "music/intro.wav"},
        {"music", "/music/loop.wav", "music/loop.wav"},
        {"noise", "../sound/world/wind1.wav", nullptr},
        {"noise", "/../../etc/passwd", nullptr},
        {"noise", "sound/world/../../../wind1.wav", nullptr},
        {"music", "media/../music/intro.wav", nullptr},
        {"noise", "sound\\world\\wind1.wav", nullptr},
        {"noise", "sound/world/\x01wind1.wav", nullptr},
        {"noise", "sound/world/\twind1.wav", nullptr},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(std::string(r.key) + " \"" + r.value + "\"");
        std::string text = std::string("{\n\"") + r.key + "\" \"" + r.value + "\"\n}\n";
        // Taken before parsing, so a refused name can be shown to have added no record, not even
        // an empty one.
        size_t before = e.sound.waves.size();
        testing::internal::CaptureStdout();
        std::vector<Entity*> map = parse_map(e, text);
        std::string log = testing::internal::GetCapturedStdout();
        ASSERT_EQ(map.size(), 1u);
        Entity& ent = *map[0];
        // Music is stored in the entity's speaker, noise in its trigger. -2 stands for a missing
        // speaker or trigger, which keeps that case apart from the -1 of a refused name.
        int w = strcmp(r.key, "music") == 0 ? (ent.speaker ? ent.speaker->wave : -2)
                                            : (ent.trigger ? ent.trigger->respawn_sound : -2);
        if (!r.loads) {
            // Refusing the name does not drop the entity: its speaker or trigger is still there,
            // with -1 as the sound.
            EXPECT_EQ(w, -1);
            EXPECT_EQ(e.sound.waves.size(), before) << "nothing is looked up";
            EXPECT_NE(log.find("Refusing sound name from the map"), std::string::npos) << log;
            continue;
        }
        ASSERT_GE(w, 0) << log;
        EXPECT_STREQ(e.sound.waves[w].name, r.loads);
        EXPECT_NE(e.sound.waves[w].buffer, 0u) << log;
        EXPECT_EQ(log.find("Unable"), std::string::npos) << log;
    }
    // The whole list is walked, not just the last map, because each music row has added an entity
    // with a speaker of its own.
    for (Entity* ent : e.entity_list)
        if (ent && ent->speaker) ent->speaker->destroy(e.sound.audio);
}

}  // namespace
