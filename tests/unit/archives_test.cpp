// The archives object: which listed archive answers for a name, the disk rules beside the
// archives, the member listing, and the digest verdicts kept per archive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/archives.h"
#include "engine/common.h"
#include "fixtures/zip_writer.h"
#include "files/md5sum.h"
#include "support/scratch.h"

namespace {

// A list line is the digest, two spaces and then the path. With a 32-character digest the path
// starts at offset 34, which is why a line like "0123" has no path to give.
std::string line_for(const std::string& digest, const std::string& path) { return digest + "  " + path; }

// Two archives holding some names both, a disk file of a name they hold too, and the list lines.
class ArchivesLookup : public ::testing::Test {
protected:
    ScratchMedia scratch;
    // These strings must stay in place while archives is in use. It keeps the char pointers passed
    // to add, not copies of the text, so growing this vector or changing a string after SetUp
    // would leave it with stale pointers.
    std::vector<std::string> lines;
    Archives archives;

    // Each member's content names the store it came from, so the text that comes back tells which
    // archive, or the disk, answered. The list indexes are 0 for first.pk3, 1 for the line without
    // a path and 2 for second.pk3.
    void SetUp() override {
        ZipWriter first, second;
        first.add("maps/shared.bsp", "first-shared");
        first.add("scripts/a.shader", "first-a");
        second.add("maps/shared.bsp", "second-shared");
        second.add("maps/only.bsp", "second-only");
        second.add("scripts/a.shader", "second-a");
        second.add("scripts/b.shader.txt", "second-b");
        second.add("media/sound/both.wav", "archive-both");
        ASSERT_TRUE(first.write("media/first.pk3"));
        ASSERT_TRUE(second.write("media/second.pk3"));
        ASSERT_TRUE(scratch.write("maps/shared.bsp", "disk-shared"));
        ASSERT_TRUE(scratch.write("maps/disk.bsp", "disk-only"));
        ASSERT_TRUE(scratch.write("media/sound/both.wav", "disk-both"));
        // A line too short for a path stands between the two and answers nothing.
        lines = {line_for(std::string(32, '0'), "media/first.pk3"), "0123",
                 line_for(std::string(32, '1'), "media/second.pk3")};
        // The loop variable has to be a reference. A copy would hand add a pointer into a string
        // that dies at the end of each pass.
        for (std::string& l : lines) ASSERT_TRUE(archives.add(&l[0]));
    }

    // The size is read after the lookup has written it.
    static std::string text(char* data, const int& size) {
        // A null result is a miss. It becomes a visible word so that hits and misses can be
        // compared in the same way.
        if (!data) return "(none)";
        std::string s(data, (size_t)size);
        // The lookups return a new[] buffer that the caller owns. This helper frees it, so a
        // pointer passed here must not be used again.
        delete[] data;
        return s;
    }
};

// The archive number reported is the position in the list, with lines that have no path counted
// too. That is why members found in second.pk3 report 2 and not 1.
TEST_F(ArchivesLookup, ReadTakesTheFirstArchiveThatHoldsTheMember) {
    struct Case {
        const char* member;
        const char* found;
        int archive;
    };
    const Case cases[] = {
        {"maps/shared.bsp", "first-shared", 0},
        {"maps/only.bsp", "second-only", 2},
        {"MAPS/Only.BSP", "second-only", 2},  // member names match without regard to case
        {"maps/disk.bsp", "(none)", -1},       // the disk is not an archive
        {"maps/nowhere.bsp", "(none)", -1},
    };
    for (const Case& c : cases) {
        // Both start at -1, so on a miss the archive check passes whether read writes -1 or leaves
        // the variable alone.
        int size = -1, archive = -1;
        unsigned char* data = archives.read(c.member, &size, &archive);
        EXPECT_EQ(text(reinterpret_cast<char*>(data), size), c.found) << c.member;
        EXPECT_EQ(archive, c.archive) << c.member;
        // The size is compared for hits only; the test makes no claim about what a miss leaves in
        // it.
        if (c.archive >= 0) {
            EXPECT_EQ(size, (int)strlen(c.found)) << c.member;
        }
    }
    int size = 0;
    unsigned char* data = archives.read("maps/only.bsp", &size);
    ASSERT_NE(data, nullptr);
    // The terminator is not part of the reported size: "second-only" is 11 bytes, and data[11] is
    // the zero after them.
    EXPECT_EQ(data[size], '\0') << "a terminator follows the member";
    delete[] data;
}

// The archives come first: maps/shared.bsp is also on disk as "disk-shared", yet the copy in
// first.pk3 wins. The disk answers only when no archive has the name.
TEST_F(ArchivesLookup, ReadOrDiskFallsBackToTheDiskFileOfTheSameName) {
    int size = 0;
    EXPECT_EQ(text(archives.read_or_disk("maps/shared.bsp", &size), size), "first-shared");
    EXPECT_EQ(text(archives.read_or_disk("maps/disk.bsp", &size), size), "disk-only");
    EXPECT_EQ(text(archives.read_or_disk("maps/nowhere.bsp", &size), size), "(none)");
    // With an empty list the same name goes straight to the disk file.
    const Archives none;
    EXPECT_EQ(text(none.read_or_disk("maps/shared.bsp", &size), size), "disk-shared");
}

// The second argument is a byte cap on the disk file. "disk-both" is 9 bytes, so a cap of 100 lets
// it through and a cap of 8 is one byte too small.
TEST_F(ArchivesLookup, ReadMediaTakesMediaNamesFromDiskAndOthersFromTheArchives) {
    int size = 0;
    EXPECT_EQ(text(archives.read_media("media/sound/both.wav", 100, &size), size), "disk-both");
    EXPECT_EQ(text(archives.read_media("maps/shared.bsp", 100, &size), size), "first-shared");
    EXPECT_EQ(text(archives.read_media("maps/disk.bsp", 100, &size), size), "(none)")
        << "other names never come from disk";
    EXPECT_EQ(text(archives.read_media("media/sound/both.wav", 8, &size), size), "(none)")
        << "a disk file over the cap is not read, nor looked up in the archives";
    // The directory exists because SetUp wrote both.wav into it, so this covers a name that is
    // present on disk but is not a file.
    EXPECT_EQ(text(archives.read_media("media/sound", 100, &size), size), "(none)") << "a directory";
}

// The filter matches anywhere in the name, not only at its end: ".shader" also finds
// scripts/b.shader.txt. A name held by both archives is listed twice, first.pk3's members coming
// before second.pk3's.
TEST_F(ArchivesLookup, MembersListsEveryArchiveInOrderWithRepeats) {
    EXPECT_EQ(archives.members(".bsp"),
              (std::vector<std::string>{"maps/shared.bsp", "maps/shared.bsp", "maps/only.bsp"}));
    EXPECT_EQ(archives.members(".shader"),
              (std::vector<std::string>{"scripts/a.shader", "scripts/a.shader", "scripts/b.shader.txt"}));
    EXPECT_TRUE(archives.members(".md3").empty());
    EXPECT_TRUE(Archives().members(".bsp").empty());
}

// A line without a path still takes a slot and counts, so the indexes agree with the order of the
// add calls. Index 3 is the first one past the list.
TEST_F(ArchivesLookup, PathsAreTheListedOnesAndNothingPastTheEnd) {
    ASSERT_EQ(archives.count, 3u);
    EXPECT_STREQ(archives.path(0), "media/first.pk3");
    EXPECT_EQ(archives.path(1), nullptr) << "a line too short for a path";
    EXPECT_STREQ(archives.path(2), "media/second.pk3");
    EXPECT_EQ(archives.path(3), nullptr);
    EXPECT_EQ(archives.path(1000), nullptr);
}

TEST(ArchivesList, AddRefusesNullAndAFullList) {
    Archives archives;
    EXPECT_FALSE(archives.add(nullptr));
    EXPECT_EQ(archives.count, 0u);
    // There is one line more than the list can hold, so the last one is the line that must be
    // refused. They are all identical, which also shows that add takes duplicates.
    std::vector<std::string> lines(Archives::max_archives + 1, line_for(std::string(32, '0'), "media/x.pk3"));
    for (int i = 0; i < Archives::max_archives; i++) ASSERT_TRUE(archives.add(&lines[i][0]));
    console_clear_view();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(archives.add(&lines.back()[0]));
    std::string out = testing::internal::GetCapturedStdout();
    // The refused line leaves the count at the limit.
    EXPECT_EQ(archives.count, (unsigned)Archives::max_archives);
    EXPECT_NE(out.find("More than 64 archives listed"), std::string::npos) << out;
    archives.clear();
    EXPECT_EQ(archives.count, 0u);
    EXPECT_EQ(archives.path(0), nullptr);
}

// The comment line takes no slot, and both "\n" and "\r\n" are cut from the paths; a leftover "\r"
// would make the comparison with media/b.pk3 fail.
TEST(ArchivesList, LoadListReadsTheLinesAndReplacesAnEarlierList) {
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("media/one.txt", line_for(std::string(32, 'a'), "media/a.pk3") + "\n// note\n" +
                                                   line_for(std::string(32, 'b'), "media/b.pk3") + "\r\n"));
    ASSERT_TRUE(scratch.write("media/two.txt", line_for(std::string(32, 'c'), "media/c.pk3") + "\n"));
    Archives archives;
    archives.load_list("media/one.txt");
    ASSERT_EQ(archives.count, 2u);
    EXPECT_STREQ(archives.path(0), "media/a.pk3");
    EXPECT_STREQ(archives.path(1), "media/b.pk3");
    EXPECT_NE(archives.file, nullptr);
    archives.load_list("media/two.txt");
    ASSERT_EQ(archives.count, 1u);
    EXPECT_STREQ(archives.path(0), "media/c.pk3");
    testing::internal::CaptureStdout();
    // A list that can't be opened still drops the earlier one: count falls from 1 to 0 and file
    // becomes null.
    archives.load_list("media/none.txt");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to open media/none.txt\n");
    EXPECT_EQ(archives.count, 0u);
    EXPECT_EQ(archives.file, nullptr);
}

// The verdict of each line stays with its archive when unreadable ones are left out.
TEST(ArchivesCheck, VerdictsAndDigestsFollowTheirArchives) {
    ScratchMedia scratch;
    ZipWriter good;
    good.add("a", "b");
    ASSERT_TRUE(good.write("media/good.pk3"));
    ASSERT_TRUE(scratch.write("media/pak0.pk3", "not an archive"));
    // A digest is 32 characters and a terminator, hence 33 bytes. Both files must be written
    // before they are hashed.
    char good_digest[33], pak0_digest[33];
    calc_hash("media/good.pk3", good_digest);
    calc_hash("media/pak0.pk3", pak0_digest);
    // The rows are, in order: no path, a wrong digest for a real archive, a digest for a file that
    // doesn't exist, a wrong digest for pak0.pk3, and a correct line.
    std::vector<std::string> lines = {
        "short line",
        line_for(std::string(32, '0'), "media/good.pk3"),
        line_for(pak0_digest, "media/missing.pk3"),
        line_for(std::string(32, '1'), "media/pak0.pk3"),
        line_for(good_digest, "media/good.pk3"),
    };
    Archives archives;
    for (std::string& l : lines) ASSERT_TRUE(archives.add(&l[0]));
    testing::internal::CaptureStdout();
    // The argument is the digest that marks the demo archive. pak0.pk3 gets ARCHIVE_DEMO because
    // its own digest equals it, although the list line gives another one.
    EXPECT_TRUE(archives.check(pak0_digest)) << "pak0.pk3 carries the demo digest";
    testing::internal::GetCapturedStdout();
    const archive_verdict_t verdicts[] = {ARCHIVE_MALFORMED, ARCHIVE_FAILED, ARCHIVE_FAILED, ARCHIVE_DEMO,
                                          ARCHIVE_GOOD};
    for (unsigned k = 0; k < 5; k++) EXPECT_EQ(archives.verdict[k], verdicts[k]) << k;
    EXPECT_STREQ(archives.digest[1], good_digest);
    EXPECT_STREQ(archives.digest[4], good_digest);
    EXPECT_STREQ(archives.digest[0], "");

    testing::internal::CaptureStdout();
    // What counts here is whether the archive can be opened, not its verdict. Old entry 1 stays
    // although it failed its digest, while pak0.pk3 goes in spite of its demo verdict. Old entries
    // 1 and 4 become 0 and 1, and verdict, digest and line must move together.
    archives.drop_unreadable();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(archives.count, 2u) << "the short line, the missing archive and the damaged pak0 are left out";
    EXPECT_EQ(archives.verdict[0], ARCHIVE_FAILED);
    EXPECT_EQ(archives.verdict[1], ARCHIVE_GOOD);
    EXPECT_STREQ(archives.digest[1], good_digest);
    EXPECT_EQ(archives.lines[1], &lines[4][0]);
    // The slots left over past the new count are reset, so no old line or verdict remains behind
    // the list.
    EXPECT_EQ(archives.lines[2], nullptr);
    EXPECT_EQ(archives.verdict[2], ARCHIVE_UNCHECKED);

    Archives fresh;
    std::string full = line_for(good_digest, "media/good.pk3");
    ASSERT_TRUE(fresh.add(&full[0]));
    testing::internal::CaptureStdout();
    // The return value tells only whether a demo archive was found, so it is false here even
    // though the single archive is good.
    EXPECT_FALSE(fresh.check(pak0_digest)) << "no demo archive listed";
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fresh.verdict[0], ARCHIVE_GOOD);
}

}  // namespace
