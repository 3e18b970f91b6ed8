// The pk3 reader on hand-made archives: members read back exactly, damaged members and damaged
// directories are refused with a message and never crash.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <string>

#include "fixtures/zip_writer.h"
#include "files/files.h"
#include "files/junzip.h"
#include "support/scratch.h"

namespace {

// Everything one get_zipfile call hands back, plus what it printed. The size starts at -1, so a
// test that expects 0 also proves that the call wrote it.
struct read_result_t {
    int result = 0;
    std::string data;
    bool has_data = false;
    int size = -1;
    std::string log;
};

// Returns the member as a string and frees the reader's buffer, so callers own nothing. Stdout is
// captured around the call alone, which lets a test compare the log with the reader's exact words,
// or with silence.
read_result_t read_member(const std::string& archive, const std::string& member) {
    read_result_t r;
    // A non-null junk pointer: has_data can only end up false if get_zipfile itself stores null.
    // Were the pointer left untouched, the block below would read from address 1.
    unsigned char* data = (unsigned char*)1;
    testing::internal::CaptureStdout();
    r.result = get_zipfile(archive.c_str(), member.c_str(), &data, &r.size);
    r.log = testing::internal::GetCapturedStdout();
    if (data) {
        r.has_data = true;
        // A negative size cast to size_t would become a huge length, so it counts as zero here.
        r.data.assign((const char*)data, (size_t)(r.size > 0 ? r.size : 0));
        EXPECT_EQ(data[r.size], 0) << "the member is followed by a NUL";
        // The caller owns the member's buffer, and it is released with delete[], not free.
        delete[] data;
    }
    return r;
}

// Compressible text whose bytes still differ from row to row. The literal is 19 characters long
// and each repeat is shifted by 0, 1 or 2: byte 0 is 't', byte 19 is 'u', byte 38 is 'v' and byte
// 57 is 't' again, so the whole repeats after 57 bytes.
std::string pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s += (char)("textures/base_wall "[i % 19] + (i / 19) % 3);
    return s;
}

// Bytes no compressor can shrink: deflated at level 0 they grow by the block headers.
std::string noise(size_t n) {
    std::string s;
    // The fixed seed makes two calls of one length return equal bytes. The noise case depends on
    // that, since it builds the member with one call and the expected data with another.
    uint32_t x = 12345;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods, which a compressor could exploit. The multiplication above wraps modulo 2^32,
        // as unsigned arithmetic defines.
        s += (char)(x >> 24);
    }
    return s;
}

// A fault is one whole line, and it names the archive.
void expect_one_line_naming(const std::string& log, const std::string& archive) {
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    // Together with the count of one newline, a newline at the end means there is no second,
    // unfinished line. The empty check comes first because back() on an empty string is undefined.
    EXPECT_TRUE(!log.empty() && log.back() == '\n') << log;
    EXPECT_NE(log.find(archive), std::string::npos) << log;
}

// One archive that must read well: build fills the writer, ask is the name looked up and expect
// the bytes wanted back. The name asked for may differ in case from the one stored.
struct GoodCase {
    const char* what;
    std::function<void(ZipWriter&)> build;
    const char* ask;
    std::string expect;
};

class ZipReadsGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(ZipReadsGood, MemberComesBackExactly) {
    const GoodCase& c = GetParam();
    ScratchMedia scratch;
    ZipWriter zip;
    c.build(zip);
    // The assertions stop the test at once where the later checks would mean nothing: without an
    // archive on disk, or without data, the comparisons below would only add noise.
    ASSERT_TRUE(zip.write("media/a.pk3"));
    read_result_t r = read_member("media/a.pk3", c.ask);
    EXPECT_EQ(r.result, 0) << r.log;
    ASSERT_TRUE(r.has_data) << r.log;
    EXPECT_EQ(r.size, (int)c.expect.size());
    EXPECT_EQ(r.data, c.expect);
    // Success is silent: a warning printed beside correct data fails the case too.
    EXPECT_EQ(r.log, "");
}

// The third argument of add is false for a stored member; when it is left out the member is
// deflated. Where add's result is used, the case changes a setting of that one member before the
// archive is written.
INSTANTIATE_TEST_SUITE_P(
    Members, ZipReadsGood,
    ::testing::Values(
        GoodCase{"stored", [](ZipWriter& z) { z.add("scripts/a.shader", "stored text", false); }, "scripts/a.shader",
                 "stored text"},
        GoodCase{"deflated", [](ZipWriter& z) { z.add("maps/x.bsp", pattern(70000)); }, "maps/x.bsp", pattern(70000)},
        GoodCase{"deflated with a data descriptor",
                 [](ZipWriter& z) { z.add("a.txt", pattern(5000)).data_descriptor = true; }, "a.txt", pattern(5000)},
        GoodCase{"stored with a data descriptor",
                 [](ZipWriter& z) { z.add("a.txt", "plain", false).data_descriptor = true; }, "a.txt", "plain"},
        GoodCase{"empty stored", [](ZipWriter& z) { z.add("empty", "", false); }, "empty", ""},
        GoodCase{"empty deflated", [](ZipWriter& z) { z.add("empty", ""); }, "empty", ""},
        // The compressed bytes are more than the member: they get their own buffer.
        GoodCase{"deflated larger than its data",
                 [](ZipWriter& z) { z.add("noise.wav", noise(3000)).level = 0; }, "noise.wav", noise(3000)},
        GoodCase{"case-insensitive path", [](ZipWriter& z) { z.add("Scripts/Base.shader", "base", false); },
                 "scripts/base.shader", "base"},
        GoodCase{"first of two entries of one name",
                 [](ZipWriter& z) {
                     // With case folded the two names are equal, so both entries match the request
                     // and the one earlier in the directory has to win.
                     z.add("x/dup.txt", "first");
                     z.add("X/DUP.txt", "second");
                 },
                 "x/dup.txt", "first"},
        GoodCase{"behind an archive comment",
                 [](ZipWriter& z) {
                     z.add("b", "bee", false);
                     // The end record is 22 bytes, so this comment moves its signature to 322
                     // bytes before the end of the file. A reader that looked only at the last 22
                     // bytes would miss it.
                     z.comment = std::string(300, 'c');
                 },
                 "b", "bee"},
        GoodCase{"behind other members",
                 [](ZipWriter& z) {
                     // The wanted entry is the third, so the walk has to step over two entries,
                     // one deflated and one stored, by their recorded lengths.
                     z.add("one", pattern(100));
                     z.add("two", "second member", false);
                     z.add("three", pattern(300));
                 },
                 "three", pattern(300)}),
    [](const testing::TestParamInfo<GoodCase>& i) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "empty
        // stored" becomes "empty_stored". The names must also stay distinct after the replacement.
        std::string n = i.param.what;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return n;
    });

// A lookup that finds nothing still returns 0, so a caller has to test the pointer and not the
// result to know whether it got data.
TEST(ZipReads, MissingMemberIsNoError) {
    ScratchMedia scratch;
    ZipWriter zip;
    zip.add("a", "a");
    ASSERT_TRUE(zip.write("media/a.pk3"));
    read_result_t r = read_member("media/a.pk3", "b");
    EXPECT_EQ(r.result, 0);
    EXPECT_FALSE(r.has_data);
    EXPECT_EQ(r.size, 0);
    // A name that is only a prefix or an extension of the stored one does not match either.
    EXPECT_FALSE(read_member("media/a.pk3", "").has_data);
    EXPECT_FALSE(read_member("media/a.pk3", "ab").has_data);
}

// An archive that cannot be opened differs from a missing member in its result, -1 against 0, and
// from a damaged archive in printing nothing.
TEST(ZipReads, MissingArchiveIsMinusOneSilently) {
    ScratchMedia scratch;
    read_result_t r = read_member("media/none.pk3", "a");
    EXPECT_EQ(r.result, -1);
    EXPECT_FALSE(r.has_data);
    EXPECT_EQ(r.size, 0);
    EXPECT_EQ(r.log, "");
}

// Damaged members: the archive opens (0), the member is refused (no data, size 0) with a message.
struct BadMemberCase {
    const char* what;
    // Receives the member add has just made and falsifies its fields; the bytes are produced
    // later, when the archive is written.
    std::function<void(ZipMember&)> damage;
    const char* message;  // a part of what is printed
};

class ZipRefusesMember : public ::testing::TestWithParam<BadMemberCase> {};

// The bad member sits between two good ones, so the test can show that a fault in one member
// leaves the directory walk and the other members usable.
TEST_P(ZipRefusesMember, WithAMessage) {
    const BadMemberCase& c = GetParam();
    ScratchMedia scratch;
    ZipWriter zip;
    zip.add("before", "fine", false);
    // The member holds 20000 bytes, the number the size cases are built around: a recorded 20010
    // leaves the stream ten bytes short, and 19990 leaves it ten bytes over.
    c.damage(zip.add("bad", pattern(20000)));
    zip.add("after", "also fine", false);
    ASSERT_TRUE(zip.write("media/a.pk3"));
    read_result_t r = read_member("media/a.pk3", "bad");
    EXPECT_EQ(r.result, 0);
    EXPECT_FALSE(r.has_data);
    EXPECT_EQ(r.size, 0);
    EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
    expect_one_line_naming(r.log, "media/a.pk3");
    // The rest of the archive still reads.
    EXPECT_EQ(read_member("media/a.pk3", "after").data, "also fine");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ZipRefusesMember,
    ::testing::Values(
        BadMemberCase{"crc", [](ZipMember& m) { m.crc = 0x12345678; }, "CRC-32 mismatch"},
        BadMemberCase{"truncated_stream", [](ZipMember& m) { m.cut_stream = 40; }, "truncated"},
        BadMemberCase{"corrupt_stream",
                      [](ZipMember& m) {
                          m.deflate = false;  // stored bytes of 0xFF claimed as deflate: an invalid block type
                          // Deflate reads bits from the lowest up: in 0xFF the first bit marks the
                          // last block and the next two, both set, give block type 3, which is
                          // reserved.
                          m.data = std::string(64, '\xff');
                          // Method 8 is deflate in the zip format. It is set apart from the
                          // deflate flag, so the header can claim a compression that the bytes do
                          // not have.
                          m.method = 8;
                      },
                      "corrupt"},
        BadMemberCase{"recorded_size_larger", [](ZipMember& m) { m.central_uncompressed = 20010; }, "truncated"},
        BadMemberCase{"recorded_size_smaller", [](ZipMember& m) { m.central_uncompressed = 19990; }, "more than"},
        BadMemberCase{"compressed_size_beyond_file", [](ZipMember& m) { m.central_compressed = 1000000; },
                      "beyond the archive"},
        BadMemberCase{"impossible_uncompressed_size", [](ZipMember& m) { m.central_uncompressed = 0xFFFFFF00u; },
                      "beyond the archive"},
        BadMemberCase{"data_descriptor_with_wrong_central_size",
                      [](ZipMember& m) {
                          m.data_descriptor = true;
                          // The stream still inflates to 20000 bytes, so output passes the
                          // recorded 100 and the reader must stop there.
                          m.central_uncompressed = 100;
                      },
                      "more than"},
        BadMemberCase{"local_header_beyond_file", [](ZipMember& m) { m.local_offset = 5000000; }, "Cannot seek"},
        BadMemberCase{"local_header_not_there", [](ZipMember& m) { m.local_offset = 3; },
                      "Couldn't read local file header!"},
        BadMemberCase{"bad_local_signature", [](ZipMember& m) { m.bad_local_signature = true; },
                      "Couldn't read local file header!"},
        BadMemberCase{"unknown_method", [](ZipMember& m) { m.method = 12; }, "Unsupported"},
        BadMemberCase{"encrypted", [](ZipMember& m) { m.flags = 1; }, "Unsupported"},
        BadMemberCase{"stored_size_beyond_file",
                      [](ZipMember& m) {
                          m.deflate = false;
                          // The compressed size is still 20000, so the two sizes differ as well.
                          // The expected message is about the archive's end, which means the range
                          // check has to run before the comparison of sizes.
                          m.central_uncompressed = 0x7FFFFF00;
                      },
                      "beyond the archive"},
        BadMemberCase{"unknown_method_with_huge_size",
                      [](ZipMember& m) {
                          m.method = 14;
                          // The method is unsupported too, yet the size is what must be reported:
                          // the range check comes ahead of the method check.
                          m.central_uncompressed = 0x7FFFFF00;
                      },
                      "beyond the archive"},
        BadMemberCase{"stored_sizes_differ",
                      [](ZipMember& m) {
                          m.deflate = false;
                          // One byte less than the 20000 recorded as uncompressed. It still lies
                          // inside the archive, so the range check passes and the comparison of
                          // the two sizes is what refuses it.
                          m.central_compressed = 19999;
                      },
                      "differing sizes"}),
    [](const testing::TestParamInfo<BadMemberCase>& i) { return std::string(i.param.what); });

// Damaged archives: -1 from both calls, with the reader's message.
struct BadArchiveCase {
    const char* what;
    // Yields the whole file as raw bytes, so a case can be something the writer would never
    // produce, such as 23 letters.
    std::function<std::string()> bytes;
    const char* message;
};

class ZipRefusesArchive : public ::testing::TestWithParam<BadArchiveCase> {};

// Both entry points must refuse the same archive with the same words, so a fault found in only one
// of them fails the case.
TEST_P(ZipRefusesArchive, WithAMessage) {
    const BadArchiveCase& c = GetParam();
    ScratchMedia scratch;
    ASSERT_TRUE(ZipWriter::write_bytes("media/a.pk3", c.bytes()));
    // A name no entry has, so the lookup walks the whole directory.
    read_result_t r = read_member("media/a.pk3", "zz");
    EXPECT_EQ(r.result, -1);
    EXPECT_FALSE(r.has_data);
    EXPECT_EQ(r.size, 0);
    EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
    expect_one_line_naming(r.log, "media/a.pk3");

    char names[64] = "";
    testing::internal::CaptureStdout();
    EXPECT_EQ(list_zipfile("media/a.pk3", names, sizeof(names)), -1);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    expect_one_line_naming(log, "media/a.pk3");
}

// Builds a sound archive of two members and lets the case falsify the writer's fields before the
// bytes are made. The damage has to come before bytes(), which is where the fields take effect.
std::string two_members(std::function<void(ZipWriter&)> damage) {
    ZipWriter z;
    z.add("a", "first");
    z.add("b", "second");
    damage(z);
    return z.bytes();
}

// An empty writer gives a bare end record of 22 bytes, and even that is refused as too small; from
// 23 bytes on, the reader searches for the signature. Entry numbers in the messages count from
// zero.
INSTANTIATE_TEST_SUITE_P(
    Faults, ZipRefusesArchive,
    ::testing::Values(
        BadArchiveCase{"empty_file", [] { return std::string(); }, "Too small file to be a zip!"},
        BadArchiveCase{"exactly_22_bytes", [] { return ZipWriter().bytes(); }, "Too small file to be a zip!"},
        BadArchiveCase{"23_bytes_without_signature", [] { return std::string(23, 'x'); },
                       "End record signature not found in zip!"},
        BadArchiveCase{"multi_file", [] { return two_members([](ZipWriter& z) {
                                              // Unequal counts say that some entries are on
                                              // another disk, which is what the reader refuses
                                              // here.
                                              z.entries_this_disk = 3;
                                              z.total_entries = 5;
                                          }); },
                       "Multifile zips not supported!"},
        BadArchiveCase{"second_disk", [] { return two_members([](ZipWriter& z) { z.disk_number = 1; }); },
                       "Multifile zips not supported!"},
        BadArchiveCase{"directory_beyond_file",
                       [] { return two_members([](ZipWriter& z) { z.directory_offset = 9000000; }); },
                       "does not end at the end record"},
        BadArchiveCase{"bad_central_signature",
                       [] { return two_members([](ZipWriter& z) { z.bad_central_signature = true; }); },
                       "Invalid file header signature 0!"},
        BadArchiveCase{"more_entries_than_written",
                       [] { return two_members([](ZipWriter& z) {
                           // The two counts agree, so the multi-disk check passes. The directory
                           // holds entries 0 and 1 only, and the walk fails on reaching for entry
                           // 2.
                           z.entries_this_disk = 3;
                           z.total_entries = 3;
                       }); },
                       "Couldn't read file header 2!"}),
    [](const testing::TestParamInfo<BadArchiveCase>& i) { return std::string(i.param.what); });

// Archives whose recorded sizes or comment length lie. Each is either refused with one line that
// names the archive (and the fault), or gives back exactly the member's bytes without a word.
struct LieCase {
    const char* what;
    std::function<void(ZipWriter&)> lie;  // on an archive of "before", "m" (stored or deflated), "after"
    bool stored;                         // "m" stored rather than deflated
    const char* ask;
    const char* refused;  // null: "m"'s bytes come back exactly; else a part of the message
    int result;           // get_zipfile's answer when refused: -1 for the archive, 0 for the member
};

// The directory size the writer records for an honest archive.
int64_t honest_directory_size(ZipWriter z) {
    z.comment.clear();
    z.trailing.clear();
    std::string b = z.bytes();
    // With nothing behind it, the end record is the last 22 bytes of the file, and its directory
    // size is the little-endian 32-bit field at offset 12.
    return (int64_t)read_le32(b.data() + b.size() - 22 + 12);
}

// Finds a member by its name in the writer, not by the name length or sizes a case has falsified.
// An unknown name gives the first member, so a misspelt one would change "before" instead; the
// writer needs at least one member.
ZipMember& member(ZipWriter& z, const char* name) {
    for (ZipMember& m : z.members)
        if (m.name == name) return m;
    return z.members.front();
}

class ZipLies : public ::testing::TestWithParam<LieCase> {};

TEST_P(ZipLies, RefusedWithItsMessageOrReadExactly) {
    const LieCase& c = GetParam();
    ScratchMedia scratch;
    ZipWriter zip;
    zip.add("before", "fine", false);
    // Whether "m" is stored decides which check meets a lie. With a local name length of 5 instead
    // of 1, a stored member's data is read four bytes late, and nothing but the CRC-32 can tell.
    zip.add("m", pattern(5000), !c.stored);
    zip.add("after", "also fine", false);
    // The lie runs once all three members exist, so it can reach any of them by name as well as
    // the fields of the end record.
    c.lie(zip);
    ASSERT_TRUE(zip.write("media/a.pk3"));
    read_result_t r = read_member("media/a.pk3", c.ask);
    if (!c.refused) {
        EXPECT_EQ(r.result, 0) << r.log;
        // The expected bytes come from the writer's own member. The cases that land here change
        // lengths, sizes or the archive comment and leave the data alone.
        EXPECT_EQ(r.data, member(zip, c.ask).data) << r.log;
        EXPECT_EQ(r.log, "");
        return;
    }
    EXPECT_EQ(r.result, c.result) << r.log;
    EXPECT_FALSE(r.has_data);
    EXPECT_EQ(r.size, 0);
    EXPECT_NE(r.log.find(c.refused), std::string::npos) << r.log;
    expect_one_line_naming(r.log, "media/a.pk3");
}

// In the case with a signature inside the comment, the false record starts 34 bytes before the
// end. Its comment length field reads 0x0101, or 257, but only 12 bytes follow its 22, so it
// cannot be the record that ends the file.
INSTANTIATE_TEST_SUITE_P(
    Faults, ZipLies,
    ::testing::Values(
        // The end record's directory size.
        LieCase{"directory_size_smaller", [](ZipWriter& z) { z.directory_size = honest_directory_size(z) - 1; },
                false, "m", "does not end at the end record", -1},
        LieCase{"directory_size_larger", [](ZipWriter& z) { z.directory_size = honest_directory_size(z) + 46; },
                false, "m", "does not end at the end record", -1},
        LieCase{"directory_size_zero", [](ZipWriter& z) { z.directory_size = 0; }, false, "m",
                "does not end at the end record", -1},
        // The end record's comment length.
        LieCase{"comment_length_longer",
                [](ZipWriter& z) {
                    z.comment = "abc";
                    // Three bytes follow the record where ten are claimed, so the comment would
                    // run seven bytes past the end of the file.
                    z.comment_length = 10;
                },
                false, "m", "comment length", -1},
        LieCase{"comment_length_shorter",
                [](ZipWriter& z) {
                    z.comment = std::string(300, 'c');
                    // Here 200 bytes are left over behind the claimed comment, so the record does
                    // not account for the whole file.
                    z.comment_length = 100;
                },
                false, "m", "comment length", -1},
        LieCase{"bytes_after_the_comment", [](ZipWriter& z) { z.trailing = "junk"; }, false, "m", "comment length",
                -1},
        // A comment that holds an end record's signature of its own: the real record is the one
        // whose comment reaches the end of the file.
        LieCase{"end_record_signature_in_comment",
                [](ZipWriter& z) { z.comment = std::string("PK\x05\x06") + std::string(30, '\x01'); }, false, "m",
                nullptr, 0},
        // Lengths of a central directory entry.
        LieCase{"file_comment_length_longer", [](ZipWriter& z) { member(z, "m").central_comment_length = 10; },
                false, "after", "Invalid file header signature 2!", -1},
        LieCase{"file_comment_length_shorter",
                [](ZipWriter& z) {
                    member(z, "m").central_comment = "a note";
                    // The walk steps six bytes too few past "m" and looks for the header of entry
                    // 2 at the start of "a note", where there is no signature.
                    member(z, "m").central_comment_length = 0;
                },
                false, "after", "Invalid file header signature 2!", -1},
        LieCase{"last_entry_runs_past_the_directory", [](ZipWriter& z) { member(z, "after").central_extra_length = 9; },
                false, "zz", "runs past the central directory", -1},
        LieCase{"name_length_longer", [](ZipWriter& z) { member(z, "m").central_name_length = 4; }, false, "m",
                "Invalid file header signature 2!", -1},
        // Sizes in the central directory.
        LieCase{"compressed_size_larger_inside_the_data",
                [](ZipWriter& z) {
                    ZipMember& m = member(z, "m");
                    // The ten extra bytes belong to the local header of "after", still ahead of
                    // the directory. Inflating stops at the stream's own end, so the surplus is
                    // harmless and the member reads exactly.
                    m.central_compressed = (int64_t)ZipWriter::deflate_raw(m.data).size() + 10;
                },
                false, "m", nullptr, 0},
        LieCase{"compressed_size_into_the_directory",
                [](ZipWriter& z) {
                    ZipMember& m = member(z, "m");
                    // Behind the stream lie only the local header (30 bytes), name (5) and data
                    // (9) of "after", 44 bytes in all, so 100 more reach into the central
                    // directory.
                    m.central_compressed = (int64_t)ZipWriter::deflate_raw(m.data).size() + 100;
                },
                false, "m", "beyond the archive", 0},
        LieCase{"stored_size_into_the_directory",
                [](ZipWriter& z) {
                    // Both sizes are raised alike, so the check for differing stored sizes passes
                    // and only the range check can refuse the member.
                    member(z, "m").central_compressed = 5100;
                    member(z, "m").central_uncompressed = 5100;
                },
                true, "m", "beyond the archive", 0},
        // Sizes in the local header: the central directory's are the ones read, and the CRC
        // shows whether the bytes are the member's.
        LieCase{"local_compressed_size_larger", [](ZipWriter& z) { member(z, "m").local_compressed = 99999; }, false,
                "m", nullptr, 0},
        LieCase{"local_uncompressed_size_smaller", [](ZipWriter& z) { member(z, "m").local_uncompressed = 7; }, false,
                "m", nullptr, 0},
        LieCase{"local_sizes_zero_without_descriptor",
                [](ZipWriter& z) {
                    // Zeros in the local header with no data descriptor to explain them are still
                    // no fault for a deflated member, because the directory's sizes are the ones
                    // used.
                    member(z, "m").local_compressed = 0;
                    member(z, "m").local_uncompressed = 0;
                },
                false, "m", nullptr, 0},
        LieCase{"local_stored_sizes_differ", [](ZipWriter& z) { member(z, "m").local_compressed = 4999; }, true, "m",
                "local file header", 0},
        LieCase{"local_name_length_longer", [](ZipWriter& z) { member(z, "m").local_name_length = 5; }, true, "m",
                "CRC-32 mismatch", 0},
        LieCase{"local_extra_length_longer", [](ZipWriter& z) { member(z, "m").local_extra_length = 8; }, true, "m",
                "CRC-32 mismatch", 0},
        LieCase{"local_extra_length_past_the_data", [](ZipWriter& z) { member(z, "m").local_extra_length = 0xFFFF; },
                true, "m", "beyond the archive", 0}),
    [](const testing::TestParamInfo<LieCase>& i) { return std::string(i.param.what); });

TEST(ZipList, AppendsNamesInDirectoryOrder) {
    ScratchMedia scratch;
    ZipWriter zip;
    zip.add("a", "1");
    zip.add("b/c", "2", false);
    ASSERT_TRUE(zip.write("media/a.pk3"));
    // The listing is appended to the string already in the buffer, so the buffer must hold a
    // terminated string before each call. Each name is followed by a newline.
    char names[64] = "x\n";
    EXPECT_EQ(list_zipfile("media/a.pk3", names, sizeof(names)), 0);
    EXPECT_STREQ(names, "x\na\nb/c\n");
}

TEST(ZipList, HonoursTheCapacity) {
    ScratchMedia scratch;
    ZipWriter zip;
    zip.add("aaaa", "1");
    zip.add("bbbb", "2");
    zip.add("cccc", "3");
    ASSERT_TRUE(zip.write("media/a.pk3"));
    // Room for two names with their newlines and the terminator, not for the third.
    char names[16];
    // The filler makes a write beyond the capacity visible, since the array is larger than the
    // size passed in the first call.
    memset(names, '#', sizeof(names));
    names[0] = '\0';
    testing::internal::CaptureStdout();
    // Two names take 2 * 5 bytes and the terminator one, which makes 11. The third name does not
    // fit, so the call fails but leaves the whole names before it, terminated.
    EXPECT_EQ(list_zipfile("media/a.pk3", names, 11), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(names, "aaaa\nbbbb\n");
    for (int i = 11; i < 16; i++) EXPECT_EQ(names[i], '#') << "byte " << i << " is past the capacity";
    // Exactly enough room.
    names[0] = '\0';
    // Three names need 3 * 5 + 1 = 16 bytes, so a capacity met exactly is enough. The buffer was
    // emptied first because the call appends.
    EXPECT_EQ(list_zipfile("media/a.pk3", names, 16), 0);
    EXPECT_STREQ(names, "aaaa\nbbbb\ncccc\n");
}

TEST(ZipList, MissingArchive) {
    ScratchMedia scratch;
    char names[8] = "";
    EXPECT_EQ(list_zipfile("media/none.pk3", names, sizeof(names)), -1);
    // A failed open leaves the caller's string as it was.
    EXPECT_STREQ(names, "");
}

// The walk's callback can stop it early; the walk still ends successfully.
TEST(ZipWalk, CallbackStopsTheWalk) {
    ScratchMedia scratch;
    ZipWriter zip;
    zip.add("a", "1");
    zip.add("b", "2");
    zip.add("c", "3");
    ASSERT_TRUE(zip.write("media/a.pk3"));
    FILE* fp = fopen("media/a.pk3", "rb");
    ASSERT_NE(fp, nullptr);
    JZFile* z = jzfile_from_stdio_file(fp);
    JZEndRecord end;
    // The end record has to be read before the walk, which takes it as input to find the
    // directory.
    ASSERT_EQ(jzReadEndRecord(z, &end), 0);
    EXPECT_EQ(end.numEntries, 3);
    std::string seen;
    // The lambda captures nothing, so it can serve as a plain function pointer; its state travels
    // through the user argument instead.
    auto cb = [](JZFile*, int index, JZFileHeader* h, char* name, void* user) -> int {
        std::string& s = *(std::string*)user;
        s += std::to_string(index) + name + std::to_string(h->uncompressedSize) + ";";
        // Nonzero asks for the next entry and zero stops, so the walk ends after "b" has been
        // recorded.
        return name[0] != 'b';
    };
    EXPECT_EQ(jzReadCentralDirectory(z, &end, cb, &seen), 0);
    // Each entry adds its index, name and size: "0a1;" is entry 0, "a", one byte. Entry "c" is
    // never visited.
    EXPECT_EQ(seen, "0a1;1b1;");
    z->close(z);
}

}  // namespace
