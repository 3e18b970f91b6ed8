// Reading RIFF WAVE images and finding a sound's file image: which files are accepted, what the
// record then says, and where a name is looked up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/archives.h"
#include "fixtures/sound_writer.h"
#include "fixtures/zip_writer.h"
#include "support/scratch.h"
#include "files/files.h"
#include "sound/wave.h"

namespace {

struct WaveCase {
    const char* name;
    std::string image;
    bool ok;
    int length;    // expected when ok
    int duration;  // expected when ok
};

std::string fmt16(uint16_t channels, uint32_t rate, uint16_t bits) {
    return riff_chunk("fmt ", fmt_body(1, channels, rate, bits));
}

std::vector<WaveCase> wave_cases() {
    std::string samples(1000, '\x11');
    std::string stereo44 = fmt16(2, 44100, 16);
    return {
        {"Canonical", wav_file(1, 22050, 16, samples), true, 1000, 0},
        {"ListBeforeFmt",
         riff_wave({riff_chunk("LIST", std::string(26, 'i')), fmt16(1, 11025, 8), riff_chunk("data", samples)}), true,
         1000, 0},
        {"ChunkBetweenFmtAndData",
         riff_wave({fmt16(1, 11025, 8), riff_chunk("fact", "abcd"), riff_chunk("data", samples)}), true, 1000, 0},
        {"MissingData", riff_wave({fmt16(1, 22050, 16), riff_chunk("LIST", "abcd")}), false, 0, 0},
        {"MissingFmt", riff_wave({riff_chunk("data", samples)}), false, 0, 0},
        {"RateZero", riff_wave({riff_chunk("fmt ", fmt_body(1, 1, 0, 16)), riff_chunk("data", samples)}), false, 0,
         0},
        {"NotWave", riff_wave({fmt16(1, 22050, 16), riff_chunk("data", samples)}, -1, "AVI "), false, 0, 0},
        {"NotRiff", "RIFX" + wav_file(1, 22050, 16, samples).substr(4), false, 0, 0},
        {"ShorterThanHeader", std::string("RIFF\4\0\0\0WAV", 11), false, 0, 0},
        // The data chunk claims more than the file holds: the samples that are there play.
        {"DataLargerThanFile", riff_wave({fmt16(1, 22050, 16), riff_chunk("data", samples, 100000)}), true, 1000, 0},
        {"RiffLargerThanFile", riff_wave({fmt16(1, 22050, 16), riff_chunk("data", samples)}, 0x7ffffff0), true, 1000,
         0},
        // A chunk before "fmt " that claims more than the file: nothing after it can be read.
        {"ChunkLargerThanFile",
         riff_wave({riff_chunk("LIST", "abcd", 0x7fffff00), fmt16(1, 22050, 16), riff_chunk("data", samples)}), false,
         0, 0},
        {"ChunkSizeMinusEight",
         riff_wave({riff_chunk("LIST", "", -8), fmt16(1, 22050, 16), riff_chunk("data", samples)}), false, 0, 0},
        {"NegativeDataSize", riff_wave({fmt16(1, 22050, 16), riff_chunk("data", samples, -2)}), false, 0, 0},
        // An odd chunk is followed by a pad byte; the next chunk starts behind it.
        {"OddChunkWithPad",
         riff_wave({riff_chunk("LIST", "abc"), fmt16(1, 22050, 8), riff_chunk("data", std::string(7, 'x'))}), true,
         7, 0},
        // 16-bit data of odd length: only whole frames are kept.
        {"OddSixteenBitData", riff_wave({fmt16(1, 22050, 16), riff_chunk("data", std::string(1001, 'x'))}), true,
         1000, 0},
        {"OneSecondExactly", riff_wave({stereo44, riff_chunk("data", std::string(176400, '\0'))}), true, 176400, 1},
        {"JustUnderOneSecond", riff_wave({stereo44, riff_chunk("data", std::string(176399, '\0'))}), true, 176396, 0},
        {"ShortFmtChunk",
         riff_wave({riff_chunk("fmt ", fmt_body(1, 1, 22050, 16).substr(0, 14)), riff_chunk("data", samples)}), false,
         0, 0},
        // A "fmt " chunk cut off by the end of the file.
        {"FmtCutByEnd", riff_wave({riff_chunk("data", samples), riff_chunk("fmt ", "", 16)}), false, 0, 0},
        {"FloatSamples", riff_wave({riff_chunk("fmt ", fmt_body(3, 1, 22050, 32)), riff_chunk("data", samples)}),
         false, 0, 0},
        {"Extensible", riff_wave({riff_chunk("fmt ", fmt_body(0xfffe, 2, 22050, 16)), riff_chunk("data", samples)}),
         false, 0, 0},
        {"AdpcmFourBit", riff_wave({riff_chunk("fmt ", fmt_body(2, 1, 22050, 4)), riff_chunk("data", samples)}),
         false, 0, 0},
        {"TwentyFourBit", riff_wave({riff_chunk("fmt ", fmt_body(1, 1, 22050, 24)), riff_chunk("data", samples)}),
         false, 0, 0},
        {"ThreeChannels", riff_wave({riff_chunk("fmt ", fmt_body(1, 3, 22050, 16)), riff_chunk("data", samples)}),
         false, 0, 0},
    };
}

class ParseWave : public ::testing::TestWithParam<WaveCase> {};

TEST_P(ParseWave, AcceptsOnlyPlayablePcm) {
    const WaveCase& c = GetParam();
    // An exact-size heap copy, so the sanitizer sees any read past the end.
    std::vector<char> image(c.image.begin(), c.image.end());
    wave_t w;
    memset(&w, 0, sizeof(w));
    bool ok = parse_wave(c.name, image.data(), (int)image.size(), w);
    ASSERT_EQ(ok, c.ok);
    if (!ok) {
        EXPECT_EQ(w.fmt, nullptr);
        EXPECT_EQ(w.data, nullptr);
        EXPECT_EQ(w.length, 0);
        return;
    }
    EXPECT_EQ(w.length, c.length);
    EXPECT_EQ(w.duration, c.duration);
    ASSERT_NE(w.fmt, nullptr);
    EXPECT_EQ(w.fmt->format_tag, 1);
    // The record points into the image, and the samples lie inside it.
    EXPECT_GE(w.data, image.data() + 12);
    EXPECT_LE(w.data + w.length, image.data() + image.size());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ParseWave, ::testing::ValuesIn(wave_cases()),
                         [](const ::testing::TestParamInfo<WaveCase>& i) { return std::string(i.param.name); });

TEST(ParseWave, RecordDescribesTheFormatAndSamples) {
    std::string image = riff_wave({riff_chunk("LIST", "abc"), riff_chunk("fmt ", fmt_body(1, 2, 44100, 16)),
                                   riff_chunk("data", square16(10, 2, 4, 1000))});
    std::vector<char> bytes(image.begin(), image.end());
    wave_t w;
    memset(&w, 0, sizeof(w));
    ASSERT_TRUE(parse_wave("t", bytes.data(), (int)bytes.size(), w));
    EXPECT_EQ(w.fmt->channels, 2);
    EXPECT_EQ(w.fmt->sample_rate, 44100u);
    EXPECT_EQ(w.fmt->bits_per_sample, 16);
    EXPECT_EQ(w.length, 40);
    // "RIFF" size "WAVE", LIST (8 + 3 + pad), fmt (8 + 16), data header.
    EXPECT_EQ(w.data - bytes.data(), 12 + 12 + 24 + 8);
    EXPECT_EQ((unsigned char)w.data[0], 1000 & 0xff);
}

TEST(FindChunk, StopsAtTheEndAndReportsSizes) {
    std::string image = riff_chunk("abcd", "12345") + riff_chunk("wxyz", "xy");
    std::vector<char> b(image.begin(), image.end());
    int size = -1;
    char* body = find_chunk(b.data(), "wxyz", &size, b.data() + b.size());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(body - b.data(), 8 + 6 + 8);
    EXPECT_EQ(find_chunk(b.data(), "none", &size, b.data() + b.size()), nullptr);
    // A header that does not fit whole is not read.
    EXPECT_EQ(find_chunk(b.data(), "abcd", &size, b.data() + 7), nullptr);
}

struct NameCase {
    const char* name;
    bool disk;
};

TEST(WaveDiskName, OnlyStrictNamesUnderMedia) {
    std::string longname = "media/" + std::string(600, 'a') + ".wav";
    const NameCase cases[] = {
        {"media/sound/x.wav", true},
        {"media/x.wav", true},
        {"sound/misc/menu1.wav", false},
        {"foo/media/x.wav", false},
        {"media/../etc/passwd", false},
        {"media/sound/..wav", false},
        {"/media/x.wav", false},
        {"media/a b.wav", false},
        {"media\\x.wav", false},
        {"", false},
        {longname.c_str(), false},
    };
    for (const NameCase& c : cases) EXPECT_EQ(wave_disk_name(c.name), c.disk) << c.name;
    EXPECT_FALSE(wave_disk_name(nullptr));
}

TEST(ReadRegularFile, RefusesEverythingButSmallRegularFiles) {
    ScratchMedia scratch;
    ASSERT_TRUE(write_sound_fixture("media/ten.wav", "0123456789"));
    ASSERT_EQ(mkfifo("media/fifo.wav", 0600), 0);
    int size = -1;
    char* data = read_regular_file("media/ten.wav", 10, &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(std::string(data, 10), "0123456789");
    delete[] data;
    EXPECT_EQ(read_regular_file("media/ten.wav", 9, &size), nullptr);
    EXPECT_EQ(size, 0);
    // Opening a FIFO would block; a device or directory is no sound either.
    EXPECT_EQ(read_regular_file("media/fifo.wav", 100, &size), nullptr);
    EXPECT_EQ(read_regular_file("/dev/zero", 100, &size), nullptr);
    EXPECT_EQ(read_regular_file("media", 100, &size), nullptr);
    EXPECT_EQ(read_regular_file("media/missing.wav", 100, &size), nullptr);
}

// The image found with the given list lines (null lines are not listed).
std::string image_of(const char* name, char** list, int count) {
    Archives archives;
    for (int i = 0; i < count; i++) archives.add(list[i]);
    int size = 0;
    char* data = find_wave_image(name, archives, &size);
    if (!data) return "(none)";
    std::string s(data, size);
    delete[] data;
    return s;
}

class FindWaveImage : public ::testing::Test {
protected:
    ScratchMedia scratch;
    std::vector<std::string> lines;
    std::vector<char*> list;

    void SetUp() override {
        ZipWriter first, second;
        first.add("sound/misc/other.wav", "first-other");
        second.add("sound/misc/menu1.wav", "second-menu");
        second.add("sound/misc/other.wav", "second-other");
        second.add("media/both.wav", "pk3-both");
        ASSERT_TRUE(first.write("media/a.pk3"));
        ASSERT_TRUE(second.write("media/b.pk3"));
        ASSERT_TRUE(write_sound_fixture(
            "media/PAK0.PAK", pak_archive({{"media/both.wav", "pak-both"}, {"sound/only.wav", "pak-only"},
                                           {"media/fifo.wav", "pak-fifo"}, {"Sound/Case.wav", "pak-case"}})));
        ASSERT_TRUE(write_sound_fixture("media/disk.wav", "disk"));
        ASSERT_EQ(mkfifo("media/fifo.wav", 0600), 0);
        lines = {std::string(32, '0') + "  media/a.pk3", std::string(32, '1') + "  media/b.pk3"};
        for (std::string& l : lines) list.push_back(&l[0]);
    }
};

TEST_F(FindWaveImage, LooksInTheRightPlacesInOrder) {
    char** l = list.data();
    // Archives in list order; the first that holds the member wins.
    EXPECT_EQ(image_of("sound/misc/other.wav", l, 2), "first-other");
    EXPECT_EQ(image_of("sound/misc/menu1.wav", l, 2), "second-menu");
    EXPECT_EQ(image_of("sound/misc/other.wav", l + 1, 1), "second-other");
    // Names under media/ come from disk, else from the Quake archive, never from the pk3s.
    EXPECT_EQ(image_of("media/disk.wav", l, 2), "disk");
    EXPECT_EQ(image_of("media/both.wav", l, 2), "pak-both");
    // What no pk3 holds comes from the Quake archive; its names are case-sensitive.
    EXPECT_EQ(image_of("sound/only.wav", l, 2), "pak-only");
    EXPECT_EQ(image_of("sound/case.wav", l, 2), "(none)");
    EXPECT_EQ(image_of("sound/nowhere.wav", l, 2), "(none)");
}

TEST_F(FindWaveImage, NeverOpensSpecialFilesOrUnsafeNames) {
    char** l = list.data();
    // A FIFO on disk is passed over (opening it would hang the program).
    EXPECT_EQ(image_of("media/fifo.wav", l, 2), "pak-fifo");
    EXPECT_EQ(image_of("media/../media/disk.wav", l, 2), "(none)");
    EXPECT_EQ(image_of("media/disk.wav\n", l, 2), "(none)");
    // Short or empty list lines are skipped.
    std::string shortline = "abc";
    char* bad[] = {nullptr, &shortline[0], list[0]};
    EXPECT_EQ(image_of("sound/misc/other.wav", bad, 3), "first-other");
}

}  // namespace
