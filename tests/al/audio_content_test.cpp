// Every sound of the OpenArena archives through the real loaders, on OpenAL-soft's null backend:
// each ".wav" becomes a buffer at its own format or is refused with its reason, each ".ogg"
// decodes into a buffer of all its samples, read from disk or by its name in the archives.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "files/archives.h"
#include "sound/audio.h"
#include "files/files.h"
#include "fixtures/sound_writer.h"
#include "files/junzip.h"
#include "support/content_archives.h"
#include "support/openal_backend.h"
#include "support/scratch.h"
#include "sound/wave.h"

namespace {

// Initialised at namespace scope, before a test body runs, so the backend is selected before a
// device is opened. SetUp asserts the result, since nothing can be asserted out here.
const bool backend_chosen = use_openal_null_backend();

// Only the characters of s are lowered, so tail must be given in lower case: "A.WAV" matches
// ".wav", but a tail of ".WAV" could not match at all. The cast keeps bytes above 127 from
// reaching tolower as negative values.
bool ends_with(const std::string& s, const char* tail) {
    size_t n = strlen(tail);
    // Without this test the unsigned s.size() - n would wrap for a name shorter than the tail.
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (tolower((unsigned char)s[s.size() - n + i]) != tail[i]) return false;
    return true;
}

// Links the real content into a scratch tree, registers each archive of the list and indexes the
// members by name. Both tests walk that index, so each name is tested once, from the archive that
// comes first.
class ContentSounds : public ::testing::Test {
protected:
    ScratchMedia scratch;
    // list is handed pointers into these strings. The vector is therefore filled before the first
    // add and left alone afterwards, because growth could move the characters. Declared before
    // list, it is also destroyed after it.
    std::vector<std::string> lines;
    Archives list;
    // Member name -> the first archive of the list that holds it.
    std::map<std::string, std::string> members;

    void SetUp() override {
        ASSERT_TRUE(backend_chosen);
        // The skip leaves SetUp and keeps the test body from running, so a checkout without the
        // content reports a skip and not a failure.
        if (!ScratchMedia::content_available()) GTEST_SKIP() << "no OpenArena content in media/";
        ASSERT_TRUE(scratch.link_content());
        unsigned count = 0;
        char* file = nullptr;
        char* raw[64];
        newlinelist("media/pk3list.txt", raw, 64, count, &file);
        ASSERT_GT(count, 0u);
        // Each line is copied into a string here, so nothing refers to the loaded list once file
        // is deleted.
        for (unsigned i = 0; i < count; i++) lines.push_back(raw[i]);
        delete[] file;
        for (std::string& l : lines) list.add(&l[0]);
        std::vector<std::string> names;
        for (std::string& l : lines) {
            // A line is a 32-character checksum, two spaces and the path, so the path starts at
            // offset 34.
            ASSERT_TRUE(archive_members(l.c_str() + 34, 8 << 20, names)) << l;
            // emplace leaves an existing key alone, which is what makes the earliest archive win
            // for a name found in several.
            for (const std::string& name : names) members.emplace(name, l.substr(34));
        }
    }
};

// Runs each wave member through Audio::load and sorts it by the buffer id. A loaded one is
// compared with its own header, a refused one must have printed why, and at the end the share of
// loaded sounds must stay high.
TEST_F(ContentSounds, EveryWaveLoadsOrIsRefusedForItsFormat) {
    Audio audio;
    audio.init();
    ASSERT_NE(audio.context, nullptr);
    int loaded = 0;
    std::map<std::string, int> refused;  // first line of the message -> count
    for (auto& m : members) {
        if (!ends_with(m.first, ".wav")) continue;
        wave_t w;
        memset(&w, 0, sizeof(w));
        snprintf(w.name, sizeof(w.name), "%s", m.first.c_str());
        // The loader gives its reason only as printed text, so the output is captured around this
        // one call.
        testing::internal::CaptureStdout();
        audio.load(w, list);
        std::string out = testing::internal::GetCapturedStdout();
        if (w.buffer) {
            loaded++;
            ALint freq = 0, bits = 0, channels = 0, size = 0;
            alGetBufferi(w.buffer, AL_FREQUENCY, &freq);
            alGetBufferi(w.buffer, AL_BITS, &bits);
            alGetBufferi(w.buffer, AL_CHANNELS, &channels);
            alGetBufferi(w.buffer, AL_SIZE, &size);
            EXPECT_EQ((uint32_t)freq, w.fmt->sample_rate) << m.first;
            EXPECT_EQ(bits, w.fmt->bits_per_sample) << m.first;
            EXPECT_EQ(channels, w.fmt->channels) << m.first;
            EXPECT_EQ(size, w.length) << m.first;
            // The buffer goes back at once, so hundreds of sounds do not pile up. The file image
            // is freed last, after the checks that read w.fmt.
            audio.delete_buffer((int)w.buffer);
            delete[] w.file;
        } else {
            // Refused with a reason naming the sound; never silently.
            size_t at = out.find(m.first);
            // The position is needed to cut the reason out below, so a message without the name
            // ends the test here.
            ASSERT_NE(at, std::string::npos) << m.first << ": " << out;
            std::string reason = out.substr(at + m.first.size());
            // Details from the first bracket on are dropped, so refusals that differ only there
            // share one counter. With no bracket, find gives npos and the whole text stays.
            reason = reason.substr(0, reason.find('('));
            // Only names outside the sound-name rule and formats that do not play are refused.
            if (safe_sound_name(m.first.c_str(), wave_name_cap)) {
                EXPECT_NE(reason.find("PCM"), std::string::npos) << m.first << ": " << out;
            } else {
                EXPECT_NE(reason.find("not a safe relative name"), std::string::npos) << m.first << ": " << out;
            }
            refused[reason]++;
            printf("refused %s (%s): %s", m.first.c_str(), m.second.c_str(), out.c_str());
        }
    }
    audio.destroy();
    int total = loaded;
    for (auto& r : refused) {
        printf("refused %d:%s", r.second, r.first.c_str());
        total += r.second;
    }
    printf("%d of %d .wav members loaded\n", loaded, total);
    // The fixed floor catches an index that came out nearly empty, where a ratio alone could still
    // pass. The ratio then allows few refusals: of 1000 members at least 981 must load.
    EXPECT_GT(loaded, 400);
    EXPECT_GT(loaded, 0.98 * total);
}

// Opens each member with stb_vorbis directly to learn its length, rate and channels, then holds
// both load_ogg and load to those figures.
TEST_F(ContentSounds, EveryOggDecodesIntoABufferOfAllItsSamples) {
    Audio audio;
    audio.init();
    ASSERT_NE(audio.context, nullptr);
    int decoded = 0, total = 0;
    for (auto& m : members) {
        if (!ends_with(m.first, ".ogg")) continue;
        total++;
        unsigned char* data = nullptr;
        int size = 0;
        ASSERT_EQ(get_zipfile(m.second.c_str(), m.first.c_str(), &data, &size), 0);
        ASSERT_NE(data, nullptr) << m.first;
        // The same scratch file is overwritten for each member. The size is passed along because
        // the data holds zero bytes.
        ASSERT_TRUE(write_sound_fixture("media/sound/member.ogg", std::string((char*)data, size)));
        int error = 0;
        // stb_vorbis reads from the caller's memory without copying it, so data may be deleted
        // only after the stream is closed.
        stb_vorbis* v = stb_vorbis_open_memory(data, size, &error, nullptr);
        ASSERT_NE(v, nullptr) << m.first;
        stb_vorbis_info info = stb_vorbis_get_info(v);
        long long frames = stb_vorbis_stream_length_in_samples(v);
        stb_vorbis_close(v);
        delete[] data;

        wave_format_t f = {};
        wave_t w;
        memset(&w, 0, sizeof(w));
        // load_ogg writes the format through this pointer, so the caller has to supply the
        // storage.
        w.fmt = &f;
        unsigned buffer = audio.load_ogg("media/sound/member.ogg", w);
        ASSERT_NE(buffer, 0u) << m.first;
        ALint bytes = 0, freq = 0;
        alGetBufferi(buffer, AL_SIZE, &bytes);
        alGetBufferi(buffer, AL_FREQUENCY, &freq);
        // The stream length counts samples per channel, and each is stored as 16 bits: 1000 frames
        // of stereo make 1000 * 2 * 2 = 4000 bytes.
        EXPECT_EQ(bytes, frames * info.channels * 2) << m.first;
        EXPECT_EQ((unsigned)freq, info.sample_rate) << m.first;
        EXPECT_EQ(f.channels, info.channels);
        EXPECT_EQ(f.bits_per_sample, 16);
        EXPECT_EQ(f.block_align, info.channels * 2);
        EXPECT_EQ(w.data, nullptr);
        audio.delete_buffer((int)buffer);

        // Map music names the member itself: the sound loader decodes it as it loads a wave.
        wave_t named;
        // Here fmt stays null, unlike above: load provides the format itself, as the check on
        // named.fmt below shows.
        memset(&named, 0, sizeof(named));
        snprintf(named.name, sizeof(named.name), "%s", m.first.c_str());
        testing::internal::CaptureStdout();
        audio.load(named, list);
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(named.buffer, 0u) << m.first << ": " << out;
        ALint channels = 0, bits = 0;
        alGetBufferi(named.buffer, AL_SIZE, &bytes);
        alGetBufferi(named.buffer, AL_FREQUENCY, &freq);
        alGetBufferi(named.buffer, AL_CHANNELS, &channels);
        alGetBufferi(named.buffer, AL_BITS, &bits);
        EXPECT_EQ(bytes, frames * info.channels * 2) << m.first;
        EXPECT_EQ((unsigned)freq, info.sample_rate) << m.first;
        EXPECT_EQ(channels, info.channels) << m.first;
        EXPECT_EQ(bits, 16) << m.first;
        ASSERT_NE(named.fmt, nullptr);
        EXPECT_EQ(memcmp(named.fmt, &f, sizeof(f)), 0) << "both loaders describe the samples alike";
        EXPECT_EQ(named.length, bytes);
        // The duration is in whole seconds, rounded down: 110250 frames at 44100 Hz give 2.
        EXPECT_EQ(named.duration, (int)(frames / info.sample_rate)) << m.first;
        EXPECT_STREQ(named.name, m.first.c_str());
        audio.delete_buffer((int)named.buffer);
        delete[] named.file;
        decoded++;
    }
    audio.destroy();
    printf("%d of %d .ogg members decoded, from disk and by their names\n", decoded, total);
    EXPECT_GE(total, 7) << "the seven music tracks at least";
}

}  // namespace
