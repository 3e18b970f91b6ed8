// Whole-file reads, text lists, the path rule and the texture search and decode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/archives.h"
#include "files/files.h"
#include "fixtures/png_writer.h"
#include "fixtures/zip_writer.h"
#include "render/graphics.h"
#include "support/scratch.h"

namespace {

// Exercises file reads and writes, list parsing, name filtering, and texture search and decoding
// through real files. Tests that touch the disk construct a ScratchMedia first, write their inputs
// through it or a ZipWriter, then pass the same relative "media/..." paths to the functions under
// test. Buffers handed back by those functions belong to the test, which releases them with
// delete[] or free_decoded_texture. Expected console messages are collected between CaptureStdout
// and the helper here; gtest allows one stdout capture at a time, so each start must be paired
// with a read before the next one begins.
std::string capture_end() { return testing::internal::GetCapturedStdout(); }

TEST(GetFile, EmptyFileIsOneNulByte) {
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("media/empty", ""));
    int size = -1;
    char* data = get_file("media/empty", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(data[0], '\0');
    delete[] data;
}

TEST(GetFile, ReadsBytesAndTerminates) {
    ScratchMedia scratch;
    // The explicit length of 7 is needed because the bytes hold a NUL; built from the literal
    // alone, the string would end after "ab".
    std::string bytes("ab\0cd\r\n", 7);
    ASSERT_TRUE(scratch.write("media/x.bin", bytes));
    int size = -1;
    char* data = get_file("media/x.bin", &size);
    ASSERT_NE(data, nullptr);
    // Compares by the reported size rather than as a C string, so the bytes after the embedded NUL
    // and the untouched "\r\n" are checked too.
    EXPECT_EQ(std::string(data, (size_t)size), bytes);
    EXPECT_EQ(data[size], '\0');
    delete[] data;
    data = get_file("media/x.bin", nullptr);  // no size wanted
    ASSERT_NE(data, nullptr);
    delete[] data;
}

TEST(GetFile, MissingFileAndDirectoryAreNull) {
    ScratchMedia scratch;
    // Seeded with a value no call here should produce, so any write to it on a failed read shows
    // up.
    int size = 5;
    EXPECT_EQ(get_file("media/none", &size), nullptr);
    EXPECT_EQ(size, 5) << "the size is only written for a file that was read";
    // The capture only keeps the test log quiet: what is printed for a directory is thrown away,
    // not checked.
    testing::internal::CaptureStdout();
    EXPECT_EQ(get_file("media", &size), nullptr) << "a directory has no length to read";
    capture_end();
    EXPECT_EQ(get_file(nullptr, &size), nullptr);
}

TEST(WriteFile, WritesAndReportsFailures) {
    ScratchMedia scratch;
    EXPECT_EQ(write_file("media/out.txt", "hello", 5), 0);
    int size = 0;
    char* data = get_file("media/out.txt", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data, "hello");
    delete[] data;
    // Truncates an existing file.
    EXPECT_EQ(write_file("media/out.txt", "hi", 2), 0);
    // Without truncation the file would still hold five bytes, "hillo", so a size of 2 proves the
    // old tail is gone.
    data = get_file("media/out.txt", &size);
    EXPECT_EQ(size, 2);
    delete[] data;

    testing::internal::CaptureStdout();
    // Missing parent directories are not created; the open fails, and the caller gets both -1 and
    // a message.
    EXPECT_EQ(write_file("media/no/such/dir/out.txt", "x", 1), -1);
    EXPECT_NE(capture_end().find("Unable to open file for writing"), std::string::npos);
}

struct ListCase {
    // Also becomes the test name suffix, so it must be unique in the suite and use only letters,
    // digits and underscores.
    const char* what;
    std::string text;
    std::vector<std::string> lines;
};

class NewlineList : public ::testing::TestWithParam<ListCase> {};

TEST_P(NewlineList, KeepsTheRightLines) {
    const ListCase& c = GetParam();
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("media/list.txt", c.text));
    char* lines[16];
    // Starts at a wrong value so that the empty_file case proves the count is set to 0, not merely
    // left alone.
    unsigned count = 99;
    char* file = nullptr;
    newlinelist("media/list.txt", lines, 16, count, &file);
    // Holds for the empty file as well: its buffer is the single NUL byte, not null, and must
    // still be freed.
    ASSERT_NE(file, nullptr);
    // Must be an ASSERT, since the loop below indexes c.lines by count and would run past its end
    // on a mismatch.
    ASSERT_EQ(count, c.lines.size());
    for (unsigned i = 0; i < count; i++) {
        EXPECT_EQ(lines[i], c.lines[i]) << "line " << i;
        EXPECT_TRUE(lines[i] >= file && lines[i] < file + c.text.size()) << "lines point into the file buffer";
    }
    // Frees the storage of every entry in lines at once, so it has to come after the last look at
    // them.
    delete[] file;
}

// Together the cases pin which lines survive. A line is dropped if it has fewer than two
// characters before its '\n', and a '\r' counts as one: "a\n" goes, while "b\r\n" stays as "b". It
// is also dropped if its first or second character is a slash, which removes "/abs/path", "//c",
// "a/b" and "./x" but keeps "cd/". The '\r' is cut from kept lines, and a last line without a
// newline still counts.
INSTANTIATE_TEST_SUITE_P(
    Files, NewlineList,
    ::testing::Values(
        ListCase{"mixed", "media/pak0.pk3\n// a comment\nx\n\na\r\n", {"media/pak0.pk3", "a"}},
        ListCase{"crlf", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
        ListCase{"lf_without_final_newline", "one\ntwo", {"one", "two"}},
        ListCase{"slashes", "/abs/path\na/b\n//c\nab\n./x\ncd/\n", {"ab", "cd/"}},
        ListCase{"runs_of_newlines", "\n\n\nab\n\n\ncd\n\n", {"ab", "cd"}},
        ListCase{"short_lines", "a\nb\r\n\r\nbc\n", {"b", "bc"}},
        ListCase{"empty_file", "", {}}),
    [](const testing::TestParamInfo<ListCase>& i) { return std::string(i.param.what); });

TEST(NewlineListLimits, StopsAtTheCallersCapacity) {
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("media/list.txt", "l1\nl2\nl3\nl4\nl5\n"));
    // The fourth slot lies just past the capacity of 3 passed below; if the parser wrote one entry
    // too many, "guard" would be replaced.
    char* lines[4] = {nullptr, nullptr, nullptr, (char*)"guard"};
    unsigned count = 0;
    char* file = nullptr;
    testing::internal::CaptureStdout();
    newlinelist("media/list.txt", lines, 3, count, &file);
    // Dropping lines for lack of room must be reported, but the wording is left open.
    EXPECT_NE(capture_end(), "");
    EXPECT_EQ(count, 3u);
    EXPECT_STREQ(lines[2], "l3");
    EXPECT_STREQ(lines[3], "guard");
    delete[] file;
}

TEST(NewlineListLimits, MissingFileEmptiesTheList) {
    ScratchMedia scratch;
    char* lines[4];
    unsigned count = 7;
    // A non-null marker that is never dereferenced or freed; it shows that a missing file resets
    // the pointer to null, so a caller can delete[] it without a special case.
    char* file = (char*)1;
    testing::internal::CaptureStdout();
    newlinelist("media/none.txt", lines, 4, count, &file);
    EXPECT_EQ(capture_end(), "Unable to open media/none.txt\n");
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(file, nullptr);
}

// Unlike a missing file, which clears both outputs, a null path or null line array returns before
// touching them. The markers 7 and 1 must therefore survive both calls.
TEST(NewlineListLimits, NullArgumentsChangeNothing) {
    unsigned count = 7;
    char* file = (char*)1;
    char* lines[2];
    testing::internal::CaptureStdout();
    newlinelist(nullptr, lines, 2, count, &file);
    newlinelist("media/x", nullptr, 2, count, &file);
    EXPECT_EQ(capture_end(), "newlinelist given null values\nnewlinelist given null values\n");
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(file, (char*)1);
}

TEST(SafeRelativePath, OnlyPlainRelativeNames) {
    struct {
        const char* path;
        bool ok;
    } cases[] = {
        {"media/textures/base_wall/c_met5_2.tga", true},
        {"media/maps/q3dm1.bsp", true},
        {"sound/feet-step_1.wav", true},
        {"", false},
        {"/etc/passwd", false},
        {"media/../secret", false},
        {"..", false},
        {"media/a..b", false},
        {"media\\win", false},
        {"media/a b", false},
        {"media/a:b", false},
        {"media/\xc3\xa9", false},
    };
    // The limit of 256 is well above the length of every name in the table, so each refusal comes
    // from the characters. Two dots in a row are refused even inside a name, as in "media/a..b",
    // not only as a whole path component.
    for (auto& c : cases) EXPECT_EQ(safe_relative_path(c.path, 256), c.ok) << c.path;
    EXPECT_FALSE(safe_relative_path(nullptr, 256));
    // The limit counts the terminating NUL: "abcd" needs 5 bytes and fits, "abcde" needs 6 and
    // does not.
    EXPECT_TRUE(safe_relative_path("abcd", 5));
    EXPECT_FALSE(safe_relative_path("abcde", 5)) << "the name and its NUL must fit";
}

// Map and game sound names as the shipped content writes them, and the ones that stay refused.
TEST(SoundName, TakesNamesAsTheContentMeansThem) {
    struct {
        const char* value;
        // When set, the value may list several names separated by blanks and only the first is
        // taken. It is judged alone: "../x.wav music/loop.wav" is refused rather than falling back
        // to the second name.
        bool first_only;  // map music
        const char* want;  // null: refused
    } cases[] = {
        {"sound/world/wind1.wav", false, "sound/world/wind1.wav"},
        {"/sound/world/wind1.wav", false, "sound/world/wind1.wav"},
        {"//sound/world/wind1.wav", false, "sound/world/wind1.wav"},
        {"sound/items/cl_ ammoregen.wav", false, "sound/items/cl_ ammoregen.wav"},
        {"music/sonic3    ", true, "music/sonic3"},
        {"music/sonic3 \t", false, "music/sonic3"},
        {" music/OA02.ogg", true, "music/OA02.ogg"},
        {"music/fla22k_04_intro music/fla22k_04_loop", true, "music/fla22k_04_intro"},
        {"music/fla22k_04_intro.ogg music/fla22k_04_loop.ogg", true, "music/fla22k_04_intro.ogg"},
        {"/music/OA06.ogg   music/OA07.ogg  ", true, "music/OA06.ogg"},
        {"media/sound/disk.wav", false, "media/sound/disk.wav"},
        {"", false, nullptr},
        {"   ", true, nullptr},
        {"/", false, nullptr},
        {"*falling1.wav", false, nullptr},
        {"../sound/x.wav", false, nullptr},
        {"/../sound/x.wav", false, nullptr},
        {"sound/../../x.wav", false, nullptr},
        {"media/../../etc/passwd", false, nullptr},
        {"../x.wav music/loop.wav", true, nullptr},
        {"sound\\world\\x.wav", false, nullptr},
        {"sound/a\tb.wav", false, nullptr},
        {"sound/\x01.wav", false, nullptr},
        {"sound/\x7f.wav", false, nullptr},
        {"sound/a\nb.wav", false, nullptr},
        {"sound/a:b.wav", false, nullptr},
        {"sound/\xc3\xa9.wav", false, nullptr},
    };
    for (auto& c : cases) {
        char out[256];
        // Fills the buffer with non-NUL bytes, so a missing terminator or an output left unwritten
        // cannot pass as a correct result.
        memset(out, 'x', sizeof(out));
        bool ok = sound_name(c.value, c.first_only, out, sizeof(out));
        EXPECT_EQ(ok, c.want != nullptr) << c.value;
        // A refusal must also leave an empty string, so a caller that ignores the return value
        // does not see a stale or partial name.
        EXPECT_STREQ(out, c.want ? c.want : "") << c.value;
    }
    // Twelve bytes hold exactly "sound/a.wav", 11 characters and the NUL. The 15-character input
    // below fits only because slashes and blanks are stripped before the length is checked, while
    // "sound/ab.wav" needs 13.
    char out[12];
    EXPECT_FALSE(sound_name(nullptr, false, out, sizeof(out)));
    EXPECT_TRUE(sound_name("//sound/a.wav  ", false, out, sizeof(out))) << "fits once trimmed";
    EXPECT_STREQ(out, "sound/a.wav");
    EXPECT_FALSE(sound_name("sound/ab.wav", false, out, sizeof(out))) << "the name and its NUL must fit";
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(sound_name(std::string(300, 'a').c_str(), false, out, sizeof(out)));
}

// This check judges the name as given and trims nothing, so the leading slash and outer blanks
// that sound_name strips are refused here.
TEST(SafeSoundName, BlanksOnlyInsideTheName) {
    EXPECT_TRUE(safe_sound_name("sound/items/cl_ ammoregen.wav", 256));
    EXPECT_TRUE(safe_sound_name("a  b", 256));
    EXPECT_FALSE(safe_sound_name(" a", 256));
    EXPECT_FALSE(safe_sound_name("a ", 256));
    EXPECT_FALSE(safe_sound_name("/a b", 256));
    EXPECT_FALSE(safe_sound_name("a b/../c", 256));
    EXPECT_FALSE(safe_sound_name("", 256));
    EXPECT_FALSE(safe_sound_name(nullptr, 256));
    EXPECT_TRUE(safe_sound_name("ab c", 5));
    EXPECT_FALSE(safe_sound_name("ab cd", 5)) << "the name and its NUL must fit";
}

// Each 3-byte pixel becomes 4 bytes with a fourth byte of 0. The flag exchanges the first and
// third bytes, so {1, 2, 3} turns into {3, 2, 1, 0}.
TEST(Tga24To32, WidensAndSwaps) {
    const unsigned char px[6] = {1, 2, 3, 4, 5, 6};
    unsigned char* same = tga_24to32(2, 1, px, false);
    unsigned char* swapped = tga_24to32(2, 1, px, true);
    ASSERT_NE(same, nullptr);
    ASSERT_NE(swapped, nullptr);
    const unsigned char want_same[8] = {1, 2, 3, 0, 4, 5, 6, 0}, want_swapped[8] = {3, 2, 1, 0, 6, 5, 4, 0};
    EXPECT_EQ(memcmp(same, want_same, 8), 0);
    EXPECT_EQ(memcmp(swapped, want_swapped, 8), 0);
    delete[] same;
    delete[] swapped;
    EXPECT_EQ(tga_24to32(0, 1, px, false), nullptr);
    // 65536 x 65536 is 2^32 pixels, which wraps to 0 in 32-bit arithmetic; the size must be
    // refused before anything is allocated or read from the 6-byte input.
    EXPECT_EQ(tga_24to32(1 << 16, 1 << 16, px, false), nullptr);
}

// A 3 x 2 PNG with the given channel count.
std::string png(int channels) {
    std::vector<unsigned char> pixels(size_t(3 * 2 * channels));
    // Multiplying by the odd number 37 modulo 256 gives every byte of these small images a
    // different value, so shifted or swapped channels are noticed. Byte 7, for example, is 259 -
    // 256 = 3.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (unsigned char)(i * 37);
    return png_bytes(3, 2, channels, pixels);
}

TEST(TextureDecode, FormatsByChannelCount) {
    struct {
        int channels;
        bool ok;
        int internal_format, format;
    } cases[] = {{1, true, GL_RED, GL_RED}, {2, false, 0, 0}, {3, true, GL_RGB8, GL_RGB}, {4, true, GL_RGBA8, GL_RGBA}};
    for (auto& c : cases) {
        std::string image = png(c.channels);
        decoded_texture_t t;
        // Two channels is the one count refused here; it leaves both formats at 0 and the pixels
        // null.
        EXPECT_EQ(decode_texture((const unsigned char*)image.data(), (int)image.size(), t), c.ok) << c.channels;
        EXPECT_EQ(t.internal_format, c.internal_format);
        EXPECT_EQ(t.format, c.format);
        if (c.ok) {
            EXPECT_EQ(t.width, 3);
            EXPECT_EQ(t.height, 2);
            EXPECT_EQ(t.channels, c.channels);
            ASSERT_NE(t.pixels, nullptr);
            // Index 5 exists for every accepted count, since even the one-channel image has 6
            // bytes; the expected value is 185.
            EXPECT_EQ(t.pixels[5], (unsigned char)(5 * 37)) << "pixels as stored, 8 bits a channel";
        } else {
            EXPECT_EQ(t.pixels, nullptr);
        }
        // Also runs after the refused image, so freeing has to accept a result with null pixels.
        free_decoded_texture(t);
    }
    decoded_texture_t t;
    const unsigned char garbage[] = "not an image at all";
    EXPECT_FALSE(decode_texture(garbage, sizeof(garbage), t));
    EXPECT_FALSE(decode_texture(nullptr, 0, t));
}

// The null renderer names every texture 1, so the sign is all that is left to see.
TEST(TextureDecode, IdSignTellsAlpha) {
    Graphics gfx;
    // Positive means the image has alpha, negative means it loaded without alpha, and 0 means
    // nothing was uploaded because decoding failed.
    struct {
        int channels, id;
    } cases[] = {{4, 1}, {3, -1}, {1, -1}, {2, 0}};
    for (auto& c : cases) {
        std::string image = png(c.channels);
        EXPECT_EQ(decode_and_upload(gfx, (const unsigned char*)image.data(), (int)image.size(), false, 0), c.id)
            << c.channels << " channels";
    }
    const unsigned char garbage[] = "garbage";
    EXPECT_EQ(decode_and_upload(gfx, garbage, sizeof(garbage), true, 4), 0);
}

// Stands in front of each archive path in a list line: 32 hex digits and two spaces, so the path
// starts at offset 34.
const char* digest = "0123456789abcdef0123456789abcdef  ";

// Two archives and the disk. Each source holds a list of names.
struct SearchCase {
    const char* what;
    std::vector<std::string> first, second, disk;  // names without "media/"
    texture_source_t source;
    // Zero-based position in the archive list, or -1 when the data came from disk or was not
    // found.
    int archive;
    const char* name;  // where it was read from
    // What the caller's path buffer holds afterwards, since the search may change its extension in
    // place.
    const char* final_path;
};

class TextureSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(TextureSearch, TakesTheFirstSourceInOrder) {
    const SearchCase& c = GetParam();
    ScratchMedia scratch;
    ZipWriter a, b;
    // Member contents are tagged with the lower-case name, so the expected text can be built from
    // the reported name even when an archive stores "TEXTURES/Wall.TGA". That case shows that
    // archive lookup ignores letter case.
    auto lower = [](std::string s) {
        for (char& ch : s) ch = (char)tolower((unsigned char)ch);
        return s;
    };
    for (auto& n : c.first) a.add(n, "first:" + lower(n));
    for (auto& n : c.second) b.add(n, "second:" + lower(n), false);
    // Gives both archives at least one member, including in cases that list none for them.
    a.add("other", "x");
    b.add("other", "x");
    ASSERT_TRUE(a.write("media/a.pk3"));
    ASSERT_TRUE(b.write("media/b.pk3"));
    for (auto& n : c.disk) ASSERT_TRUE(scratch.write("media/" + n, "disk:" + n));
    std::string l1 = std::string(digest) + "media/a.pk3", l2 = std::string(digest) + "media/b.pk3";
    Archives list;
    list.add(&l1[0]);
    list.add(&l2[0]);

    // A writable array, because the search may rewrite the extension. Each case asks for the .tga
    // name; any .jpg is found by the search's own fallback.
    char path[64] = "media/textures/wall.tga";
    texture_data_t found;
    bool ok = find_texture_data(path, list, found);
    EXPECT_EQ(ok, c.source != TEXTURE_NOT_FOUND);
    EXPECT_EQ(found.source, c.source);
    EXPECT_EQ(found.archive, c.archive);
    EXPECT_STREQ(found.name, c.name);
    EXPECT_STREQ(path, c.final_path);
    if (ok) {
        std::string prefix = c.source == TEXTURE_DISK ? "disk:" : c.archive == 0 ? "first:" : "second:";
        // Disk results are named with the leading "media/" and archive results without it;
        // dropping those 6 characters gives the name used when the file was written.
        std::string name = c.source == TEXTURE_DISK ? std::string(c.name).substr(6) : c.name;
        EXPECT_EQ(std::string((char*)found.data, (size_t)found.size), prefix + name);
    }
    // Reached on a miss as well, so the search must then leave a pointer that delete[] accepts,
    // such as null.
    delete[] found.data;

    // The loader itself: in this build data that was found is -1, nothing found is 0.
    Graphics gfx;
    // A fresh copy is needed because the first search may already have turned the other buffer
    // into the .jpg path.
    char path2[64] = "media/textures/wall.tga";
    testing::internal::CaptureStdout();
    int id = load_texture_pk3(gfx, path2, list, false, 0);
    std::string log = capture_end();
    EXPECT_EQ(id, ok ? -1 : 0);
    EXPECT_STREQ(path2, c.final_path);
    // The message names the .jpg although .tga was requested, because the path has been rewritten
    // by the time the last attempt fails.
    EXPECT_EQ(log, ok ? "" : "Unable to load texture media/textures/wall.jpg from pk3\n");
}

// The cases fix the order: .tga in the archives, .tga on disk, .jpg in the archives, .jpg on disk.
// The path buffer changes to .jpg only for the last step, so a .jpg from an archive leaves it at
// .tga while a complete miss leaves it at .jpg. Names with another extension or none are never
// matched.
INSTANTIATE_TEST_SUITE_P(
    Order, TextureSearch,
    ::testing::Values(
        SearchCase{"archive_before_disk", {"textures/wall.tga"}, {}, {"textures/wall.tga"}, TEXTURE_ARCHIVE, 0,
                   "textures/wall.tga", "media/textures/wall.tga"},
        SearchCase{"archives_in_list_order", {"textures/wall.tga"}, {"textures/wall.tga"}, {}, TEXTURE_ARCHIVE, 0,
                   "textures/wall.tga", "media/textures/wall.tga"},
        SearchCase{"second_archive", {}, {"TEXTURES/Wall.TGA"}, {}, TEXTURE_ARCHIVE, 1, "textures/wall.tga",
                   "media/textures/wall.tga"},
        SearchCase{"disk", {}, {}, {"textures/wall.tga"}, TEXTURE_DISK, -1, "media/textures/wall.tga",
                   "media/textures/wall.tga"},
        SearchCase{"tga_anywhere_before_jpg", {"textures/wall.jpg"}, {"textures/wall.tga"}, {}, TEXTURE_ARCHIVE, 1,
                   "textures/wall.tga", "media/textures/wall.tga"},
        SearchCase{"disk_tga_before_archive_jpg", {"textures/wall.jpg"}, {}, {"textures/wall.tga"}, TEXTURE_DISK, -1,
                   "media/textures/wall.tga", "media/textures/wall.tga"},
        SearchCase{"archive_jpg_leaves_the_path", {}, {"textures/wall.jpg"}, {"textures/wall.jpg"}, TEXTURE_ARCHIVE, 1,
                   "textures/wall.jpg", "media/textures/wall.tga"},
        SearchCase{"disk_jpg_rewrites_the_path", {}, {}, {"textures/wall.jpg"}, TEXTURE_DISK, -1,
                   "media/textures/wall.jpg", "media/textures/wall.jpg"},
        SearchCase{"nothing", {"textures/wall.png"}, {}, {"textures/wall"}, TEXTURE_NOT_FOUND, -1, "",
                   "media/textures/wall.jpg"}),
    [](const testing::TestParamInfo<SearchCase>& i) { return std::string(i.param.what); });

TEST(TextureSearchPaths, RefusedPaths) {
    ScratchMedia scratch;
    // The file really exists where the path below leads, so the failure comes from the path rule
    // and not from a missing file.
    ASSERT_TRUE(scratch.write("secret.tga", "outside media"));
    Graphics gfx;
    texture_data_t found;
    const Archives none;

    char escape[] = "media/../secret.tga";
    EXPECT_FALSE(find_texture_data(escape, none, found)) << "the disk is only read at safe paths";

    // Shorter than the "media/" prefix, so no member name can be taken from it.
    char short_path[] = "media";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(find_texture_data(short_path, none, found));
    EXPECT_EQ(load_texture_pk3(gfx, short_path, none, false, 0), 0);
    EXPECT_NE(capture_end(), "");

    // A member name of 1,024 characters is one too many, as the NUL would make it 1,025 bytes. The
    // capture spans both calls, so it requires a message from at least one of them.
    std::string long_path = "media/" + std::string(1024, 'a');
    testing::internal::CaptureStdout();
    EXPECT_FALSE(find_texture_data(&long_path[0], none, found));
    EXPECT_EQ(load_texture_pk3(gfx, &long_path[0], none, false, 0), 0);
    EXPECT_NE(capture_end(), "");
    std::string longest = "media/" + std::string(1023, 'a');
    testing::internal::CaptureStdout();
    // Still false, but only because no such file exists; the search itself prints nothing for an
    // ordinary miss.
    EXPECT_FALSE(find_texture_data(&longest[0], none, found));
    EXPECT_EQ(capture_end(), "") << "a member name of 1,023 characters still fits";

    // List lines too short to hold a path are passed over.
    char bad_line[] = "0123";
    Archives list;
    list.add(bad_line);
    char path[] = "media/x.tga";
    EXPECT_FALSE(find_texture_data(path, list, found));
}

TEST(LoadTexture, FromDiskOnly) {
    ScratchMedia scratch;
    std::string image = png(4);
    ASSERT_TRUE(scratch.write("media/a.png", image));
    Graphics gfx;
    EXPECT_EQ(load_texture(gfx, "media/a.png", false, 0), -1) << "found, and this build does not decode";
    EXPECT_EQ(load_texture(gfx, "media/none.png", false, 0), 0);
    testing::internal::CaptureStdout();
    // The path would resolve to the a.png written above, so the 0 and the message show that ".."
    // is refused even when it stays inside media.
    EXPECT_EQ(load_texture(gfx, "media/../media/a.png", false, 0), 0);
    EXPECT_NE(capture_end(), "");
}

}  // namespace
