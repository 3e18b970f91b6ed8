// Quake PACK members, Doom WAD lumps and the Doom sound description, on hand-made files.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/zip_writer.h"
#include "files/pak.h"
#include "support/scratch.h"
#include "sound/wave.h"

namespace {

void put32(std::string& s, int64_t v) {
    // Writes the low four bytes, lowest first. The 64-bit parameter lets a test pass negative
    // numbers, which come out in two's complement: -64 becomes c0 ff ff ff.
    for (int i = 0; i < 4; i++) s += (char)((uint64_t)v >> (8 * i));
}

struct entry_t {
    std::string name, data;
    int64_t offset = -1, size = -1;  // damage: -1 keeps the real value
};

// Builds the archive in memory as a 12-byte header, the member data and then the directory. The
// fields left at -1 are computed from the entries, so a test overrides only the value it wants to
// damage.
struct Pak {
    std::vector<entry_t> entries;
    std::string magic = "PACK";
    int64_t dir_offset = -1, dir_length = -1;

    std::string bytes() const {
        std::string body, dir;
        for (const entry_t& e : entries) {
            // Offsets count from the start of the file, so the 12 bytes of header are added to
            // what the body holds before this member's data goes in.
            int64_t offset = 12 + (int64_t)body.size();
            body += e.data;
            // The name field is 56 bytes, padded with NULs. A name of exactly 56 characters fills
            // it and leaves no terminator, so a reader has to stop at the field's end.
            std::string name = e.name.substr(0, 56);
            name.resize(56, '\0');
            dir += name;
            put32(dir, e.offset >= 0 ? e.offset : offset);
            // Only -1 means the real size here, so another negative such as -5 is written as it
            // stands. For the offset above, each negative value falls back to the real one.
            put32(dir, e.size != -1 ? e.size : (int64_t)e.data.size());
        }
        std::string out = magic;
        put32(out, dir_offset != -1 ? dir_offset : 12 + (int64_t)body.size());
        put32(out, dir_length != -1 ? dir_length : (int64_t)dir.size());
        return out + body + dir;
    }
};

// The size starts at -1, so a 0 after a refusal shows that get_pakfile wrote it.
struct pak_result_t {
    std::string data;
    bool found = false;
    int size = -1;
    std::string log;
};

pak_result_t pak_member(const char* archive, const char* name) {
    pak_result_t r;
    testing::internal::CaptureStdout();
    char* data = get_pakfile(archive, name, &r.size);
    r.log = testing::internal::GetCapturedStdout();
    if (data) {
        r.found = true;
        // The data is copied by its reported size, not up to a NUL, and the copy has to be made
        // before the buffer goes. The caller of get_pakfile owns that buffer and frees it with
        // delete[].
        r.data.assign(data, (size_t)r.size);
        delete[] data;
    }
    return r;
}

Pak two_members() {
    Pak p;
    p.entries.push_back({"sound/misc/menu1.wav", "RIFFmenu"});
    // The explicit length of 9 keeps the NUL in the middle. Built from the bare literal, the
    // string would end after "bang".
    p.entries.push_back({"sound/Weapons/fire.wav", std::string("bang\0bang", 9)});
    return p;
}

TEST(PakFile, ReadsMembersByExactName) {
    ScratchMedia scratch;
    ASSERT_TRUE(ZipWriter::write_bytes("media/PAK0.PAK", two_members().bytes()));
    pak_result_t r = pak_member("media/PAK0.PAK", "sound/Weapons/fire.wav");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.data, std::string("bang\0bang", 9));
    EXPECT_EQ(r.size, 9);
    EXPECT_TRUE(pak_member("media/PAK0.PAK", "sound/misc/menu1.wav").found);
    EXPECT_FALSE(pak_member("media/PAK0.PAK", "sound/weapons/fire.wav").found) << "names are case-sensitive";
    // One character less and one more than the stored name must both miss, so neither a prefix of
    // the stored name nor a name that merely starts with it will do.
    EXPECT_FALSE(pak_member("media/PAK0.PAK", "sound/misc/menu1").found);
    EXPECT_FALSE(pak_member("media/PAK0.PAK", "sound/misc/menu1.wav2").found);
    // Without a size pointer the member still comes back.
    char* data = get_pakfile("media/PAK0.PAK", "sound/misc/menu1.wav");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, 8), "RIFFmenu");
    delete[] data;
}

TEST(PakFile, NamesFillingAllFiftySixBytes) {
    ScratchMedia scratch;
    // 56 characters leave no NUL in the directory entry, and the bytes right after it are the
    // member's offset. The 57-character request below must not match just because its first 56 do.
    std::string full(56, 'n');
    Pak p;
    p.entries.push_back({full, "exact"});
    ASSERT_TRUE(ZipWriter::write_bytes("media/PAK0.PAK", p.bytes()));
    EXPECT_EQ(pak_member("media/PAK0.PAK", full.c_str()).data, "exact");
    EXPECT_FALSE(pak_member("media/PAK0.PAK", (full + "x").c_str()).found) << "a longer name is another name";
}

// A refusal is one line that names the file and holds the message.
void expect_fault_line(const std::string& log, const std::string& file, const std::string& message) {
    EXPECT_EQ(log.compare(0, file.size() + 2, file + ": "), 0) << log;
    EXPECT_NE(log.find(message), std::string::npos) << log;
    // The first newline has to be the last character of the log, which means one line and no more.
    EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
}

struct BadPakCase {
    const char* what;
    // The file is described by a function, so it is built while the test runs and not when the
    // cases are registered.
    std::function<std::string()> bytes;
    const char* message;  // "" for a silent refusal
};

class PakRefuses : public ::testing::TestWithParam<BadPakCase> {};

// The member asked for is the second of the two, the one that the damaged entries below change. A
// refusal must return no data and set the size to 0, and the log must hold one fault line or, for
// an empty message, nothing.
TEST_P(PakRefuses, WithoutCrashing) {
    const BadPakCase& c = GetParam();
    ScratchMedia scratch;
    ASSERT_TRUE(ZipWriter::write_bytes("media/PAK0.PAK", c.bytes()));
    pak_result_t r = pak_member("media/PAK0.PAK", "sound/Weapons/fire.wav");
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.size, 0);
    if (*c.message)
        expect_fault_line(r.log, "media/PAK0.PAK", c.message);
    else
        EXPECT_EQ(r.log, "");
}

// Applies one change to a fresh, valid archive, so each case differs from a readable file in a
// single field.
Pak with(std::function<void(Pak&)> damage) {
    Pak p = two_members();
    damage(p);
    return p;
}

// A directory entry is 56 + 4 + 4 = 64 bytes. A length of 100 is no multiple of that and gets its
// own message, while -64 and 64000 are multiples and must be caught by the directory's bounds
// instead. The short header ends at the first NUL of its literal, so that file is 5 bytes long.
INSTANTIATE_TEST_SUITE_P(
    Faults, PakRefuses,
    ::testing::Values(
        BadPakCase{"short_header", [] { return std::string("PACK\1\0"); }, ""},
        BadPakCase{"magic", [] { return with([](Pak& p) { p.magic = "KCAP"; }).bytes(); }, "invalid header id\n"},
        BadPakCase{"dir_length_100", [] { return with([](Pak& p) { p.dir_length = 100; }).bytes(); },
                   "invalid dir length\n"},
        BadPakCase{"negative_dir_length", [] { return with([](Pak& p) { p.dir_length = -64; }).bytes(); },
                   "invalid directory"},
        BadPakCase{"dir_beyond_file", [] { return with([](Pak& p) { p.dir_offset = 1 << 20; }).bytes(); },
                   "invalid directory"},
        BadPakCase{"dir_longer_than_file", [] { return with([](Pak& p) { p.dir_length = 64 * 1000; }).bytes(); },
                   "invalid directory"},
        BadPakCase{"negative_dir_offset", [] { return with([](Pak& p) { p.dir_offset = -12; }).bytes(); },
                   "invalid directory"},
        BadPakCase{"member_beyond_file", [] { return with([](Pak& p) { p.entries[1].offset = 1 << 20; }).bytes(); },
                   "outside"},
        BadPakCase{"member_longer_than_file",
                   [] { return with([](Pak& p) { p.entries[1].size = 1 << 20; }).bytes(); }, "outside"},
        BadPakCase{"negative_member_size", [] { return with([](Pak& p) { p.entries[1].size = -5; }).bytes(); },
                   "outside"}),
    [](const testing::TestParamInfo<BadPakCase>& i) { return std::string(i.param.what); });

// Without the archive the log must be exactly this line, compared as a whole rather than searched
// for a fragment.
TEST(PakFile, MissingArchive) {
    ScratchMedia scratch;
    pak_result_t r = pak_member("media/PAK0.PAK", "x");
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.log, "error opening media/PAK0.PAK\n");
}

// Like the PACK builder, but the header holds the number of lumps instead of the directory's
// length in bytes. An entry is 16 bytes, with the offset and size first and the name last.
struct Wad {
    std::vector<entry_t> lumps;
    std::string magic = "IWAD";
    int64_t count = -1, dir_offset = -1;

    std::string bytes() const {
        std::string body, dir;
        for (const entry_t& e : lumps) {
            int64_t offset = 12 + (int64_t)body.size();
            body += e.data;
            put32(dir, e.offset >= 0 ? e.offset : offset);
            put32(dir, e.size != -1 ? e.size : (int64_t)e.data.size());
            // Names are cut or padded to 8 bytes, so an eight-character name such as DSTELEPT is
            // stored without a NUL.
            std::string name = e.name.substr(0, 8);
            name.resize(8, '\0');
            dir += name;
        }
        std::string out = magic;
        put32(out, count != -1 ? count : (int64_t)lumps.size());
        put32(out, dir_offset != -1 ? dir_offset : 12 + (int64_t)body.size());
        return out + body + dir;
    }
};

// The lump and the file buffer are recorded separately, because the buffer can come back even when
// the lump is not found.
struct wad_result_t {
    std::string data;
    bool found = false;
    bool buffer = false;
    std::string log;
};

wad_result_t wad_lump(const char* file, const char* lump) {
    wad_result_t r;
    int size = -1;
    // The value 1 marks a buffer pointer that the call has not written. A null afterwards
    // therefore comes from get_wadfile, as the test for an absent file expects.
    char* buffer = (char*)1;
    testing::internal::CaptureStdout();
    char* data = get_wadfile(file, lump, &size, &buffer);
    r.log = testing::internal::GetCapturedStdout();
    r.buffer = buffer != nullptr;
    if (data) {
        r.found = true;
        EXPECT_TRUE(buffer != nullptr && data >= buffer) << "the lump lies inside the file buffer";
        r.data.assign(data, (size_t)size);
    }
    // The lump points into the buffer, so one delete[] frees both, and only after the data has
    // been copied out. The marker value must not be freed, while a null pointer is harmless to
    // delete.
    if (buffer != (char*)1) delete[] buffer;
    return r;
}

Wad sounds() {
    Wad w;
    // A lump with an empty name is present on purpose: asking for "" must still find nothing.
    w.lumps.push_back({"", "nameless"});
    // The short name comes before DSTELEPT, so a search that compared only the stored name's
    // length would return this lump for the longer request.
    w.lumps.push_back({"DSTELE", "short name"});
    w.lumps.push_back({"DSTELEPT", "eight characters"});
    w.lumps.push_back({"DSPISTOL", "pistol"});
    return w;
}

TEST(WadFile, LumpNamesMatchExactly) {
    ScratchMedia scratch;
    ASSERT_TRUE(ZipWriter::write_bytes("media/doom1.wad", sounds().bytes()));
    struct {
        const char* ask;
        bool found;
        const char* data;
    } cases[] = {{"DSTELEPT", true, "eight characters"},
                 {"DSTELE", true, "short name"},
                 {"DSPISTOL", true, "pistol"},
                 {"DSTEL", false, ""},
                 {"dstelept", false, ""},
                 {"DSTELEPTX", false, ""},
                 {"", false, ""},
                 {"XDSTELE", false, ""}};
    // A nine-character request must not be cut to eight and matched to DSTELEPT, and case matters
    // as it does in a PACK file.
    for (auto& c : cases) {
        wad_result_t r = wad_lump("media/doom1.wad", c.ask);
        EXPECT_EQ(r.found, c.found) << c.ask;
        EXPECT_EQ(r.data, c.data) << c.ask;
        EXPECT_TRUE(r.buffer) << "the file buffer comes back also without a lump";
    }
    // The same directory under the other accepted magic gives the same lump.
    Wad pwad = sounds();
    pwad.magic = "PWAD";
    ASSERT_TRUE(ZipWriter::write_bytes("media/p.wad", pwad.bytes()));
    EXPECT_TRUE(wad_lump("media/p.wad", "DSTELEPT").found);
}

struct BadWadCase {
    const char* what;
    std::function<std::string()> bytes;
    const char* message;
};

class WadRefuses : public ::testing::TestWithParam<BadWadCase> {};

// Asks for DSTELEPT, which is the third lump and therefore the one damaged by the cases that
// change lumps[2].
TEST_P(WadRefuses, WithoutCrashing) {
    const BadWadCase& c = GetParam();
    ScratchMedia scratch;
    ASSERT_TRUE(ZipWriter::write_bytes("media/doom1.wad", c.bytes()));
    wad_result_t r = wad_lump("media/doom1.wad", "DSTELEPT");
    EXPECT_FALSE(r.found);
    if (*c.message)
        expect_fault_line(r.log, "media/doom1.wad", c.message);
    else
        EXPECT_EQ(r.log, "");
}

Wad wad_with(std::function<void(Wad&)> damage) {
    Wad w = sounds();
    damage(w);
    return w;
}

// A count of 0 or -3 means no lumps to look through, so the lookup fails without a message. A
// count of 1000 needs 16000 bytes of directory, far more than the file holds. The size -7 reaches
// the file unchanged, since the builder replaces only -1.
INSTANTIATE_TEST_SUITE_P(
    Faults, WadRefuses,
    ::testing::Values(
        BadWadCase{"pack_file", [] { return two_members().bytes(); }, "Invalid WAD file\n"},
        BadWadCase{"short_file", [] { return std::string("IWAD"); }, "Invalid WAD file\n"},
        BadWadCase{"no_lumps", [] { return wad_with([](Wad& w) { w.count = 0; }).bytes(); }, ""},
        BadWadCase{"negative_count", [] { return wad_with([](Wad& w) { w.count = -3; }).bytes(); }, ""},
        BadWadCase{"directory_past_the_end", [] { return wad_with([](Wad& w) { w.dir_offset = 1 << 20; }).bytes(); },
                   "outside"},
        BadWadCase{"more_lumps_than_the_directory",
                   [] { return wad_with([](Wad& w) { w.count = 1000; }).bytes(); }, "outside"},
        BadWadCase{"lump_past_the_end",
                   [] { return wad_with([](Wad& w) { w.lumps[2].offset = 1 << 20; }).bytes(); }, "outside"},
        BadWadCase{"lump_longer_than_the_file",
                   [] { return wad_with([](Wad& w) { w.lumps[2].size = 1 << 20; }).bytes(); }, "outside"},
        BadWadCase{"negative_lump_size", [] { return wad_with([](Wad& w) { w.lumps[2].size = -7; }).bytes(); },
                   "outside"}),
    [](const testing::TestParamInfo<BadWadCase>& i) { return std::string(i.param.what); });

// With no file there is no buffer either, so the pointer must come back null.
TEST(WadFile, MissingFile) {
    ScratchMedia scratch;
    wad_result_t r = wad_lump("media/doom1.wad", "DSTELEPT");
    EXPECT_FALSE(r.found);
    EXPECT_FALSE(r.buffer);
    EXPECT_EQ(r.log, "Unable to open media/doom1.wad\n");
}

// Builds a 24-byte header, made of format, rate, sample count and 16 filler bytes, and then the
// samples. The stated count and the real number of bytes are separate parameters so that they can
// disagree.
std::string dmx(unsigned format, unsigned rate, uint32_t samples, size_t bytes) {
    std::string s;
    s += (char)format;
    s += (char)(format >> 8);
    s += (char)rate;
    s += (char)(rate >> 8);
    put32(s, samples);
    s += std::string(16, '\x80');
    for (size_t i = 0; i < bytes; i++) s += (char)i;
    return s;
}

TEST(LumpToWave, DescribesTheSamplesInPlace) {
    std::string lump = dmx(3, 11025, 300, 300);
    wave_format_t format = {};
    wave_t wave = {};
    // The caller provides the format struct: lump_to_wave fills the one that wave.fmt points to
    // and leaves the pointer itself as it was.
    wave.fmt = &format;
    ASSERT_TRUE(lump_to_wave(&lump[0], (int)lump.size(), &wave));
    // The wave refers to the samples inside the lump, right after the 24-byte header, and makes no
    // copy. The lump must therefore outlive the wave.
    EXPECT_EQ(wave.data, &lump[24]);
    EXPECT_EQ(wave.length, 300);
    EXPECT_EQ(format.format_tag, 0x1100);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.sample_rate, 11025u);
    // One channel of 8-bit samples makes each frame one byte, so the byte rate equals the sample
    // rate.
    EXPECT_EQ(format.byte_rate, 11025u);
    EXPECT_EQ(format.block_align, 1);
    EXPECT_EQ(format.bits_per_sample, 8);
    EXPECT_EQ(wave.fmt, &format);

    // A sample count beyond the lump is cut to what the lump holds.
    std::string cut = dmx(3, 22050, 5000, 100);
    ASSERT_TRUE(lump_to_wave(&cut[0], (int)cut.size(), &wave));
    EXPECT_EQ(wave.length, 100);
    EXPECT_EQ(format.sample_rate, 22050u);
}

TEST(LumpToWave, RefusesWhatIsNoSoundLump) {
    wave_format_t format = {};
    wave_t wave = {};
    wave.fmt = &format;
    std::string header_only = dmx(3, 11025, 0, 0);
    // A header with no samples is the smallest lump that passes, and gives a wave of length 0. One
    // byte less is the first refusal in the table below.
    EXPECT_TRUE(lump_to_wave(&header_only[0], 24, &wave));
    EXPECT_EQ(wave.length, 0);
    // The first two cases pass a size below the 24-byte header. The other two are complete, 24 +
    // 10 = 34 bytes, and fail only by their rate of 0 or their format of 1.
    struct {
        std::string lump;
        int size;
    } bad[] = {{header_only, 23}, {header_only, 0}, {dmx(3, 0, 10, 10), 34}, {dmx(1, 11025, 10, 10), 34}};
    for (auto& c : bad) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(lump_to_wave(&c.lump[0], c.size, &wave)) << c.size;
        EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    }
    // The lump is the one accepted above, so the null format pointer is all that can cause this
    // refusal, which must also print a message.
    wave_t no_format = {};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(lump_to_wave(&header_only[0], 24, &no_format));
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
