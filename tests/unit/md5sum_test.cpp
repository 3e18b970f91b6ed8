// MD5 against the RFC 1321 test suite, block boundaries, and the archive-hashing thread body.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "files/md5sum.h"
#include "support/scratch.h"

namespace {

// Filling the buffer with '#' first makes both ends of the write visible: index 32 must become the
// terminator and index 33 must stay '#'. The checks are EXPECT_ ones because a fatal ASSERT_ needs
// a function returning void.
std::string digest_of(const std::string& s) {
    char out[40];
    memset(out, '#', sizeof(out));
    md5sum(s.data(), (int)s.size(), out);
    EXPECT_EQ(out[32], '\0');
    EXPECT_EQ(out[33], '#') << "33 bytes written, no more";
    return out;
}

TEST(Md5, Rfc1321TestSuite) {
    struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (auto& c : cases) EXPECT_EQ(digest_of(c.message), c.digest) << c.message.substr(0, 20);
}

// Lengths around the 56-byte padding limit and the 64-byte block, fed in pieces of every size.
TEST(Md5, PiecesGiveTheSameDigest) {
    std::string data;
    // The factor 7 is odd, so the byte values repeat only after 256 steps, and the cast lets them
    // run through the whole range of a byte. Swapped or repeated 64-byte blocks would therefore
    // change the digest.
    for (int i = 0; i < 300; i++) data += (char)(i * 7 + 3);
    // Padding adds one marker byte and an 8-byte length. A message of 55 bytes fills one block
    // exactly (55 + 1 + 8 = 64), while 56 needs a second block; 119 and 120 are the same edge one
    // block later.
    for (int length : {55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 300}) {
        std::string whole = digest_of(data.substr(0, (size_t)length));
        for (int piece : {1, 3, 55, 63, 64, 65}) {
            md5_state_t st;
            md5_init(&st);
            // The last piece is shortened to what is left: length 56 in pieces of 55 appends 55
            // bytes, then 1.
            for (int at = 0; at < length; at += piece)
                md5_append(&st, (const uint8_t*)data.data() + at, std::min(piece, length - at));
            uint8_t digest[16];
            md5_finish(&st, digest);
            char hex[33];
            // Each call writes two digits and a terminator that the next call overwrites. The last
            // one starts at index 30 and ends at 32, so 33 bytes are enough.
            for (int i = 0; i < 16; i++) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
            EXPECT_EQ(hex, whole) << "length " << length << " in pieces of " << piece;
        }
    }
}

TEST(CalcHash, DigestOrMissingFile) {
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("media/abc.pk3", "abc"));
    ASSERT_TRUE(scratch.write("media/empty.pk3", ""));
    char slot[34];
    memset(slot, '#', sizeof(slot));
    calc_hash("media/abc.pk3", slot);
    EXPECT_STREQ(slot, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(slot[33], '#');
    calc_hash("media/empty.pk3", slot);
    EXPECT_STREQ(slot, "d41d8cd98f00b204e9800998ecf8427e");
    // The slot still holds the digest of the empty file here, so the message has to replace old
    // text, not just fill a blank slot.
    calc_hash("media/none.pk3", slot);
    EXPECT_STREQ(slot, "missing file");
    calc_hash("media", slot);
    EXPECT_STREQ(slot, "missing file") << "a directory is no archive";
}

// One thread a file, as start-up runs them: the large first file finishes last, and every slot
// still holds its own file's digest.
TEST(CalcHash, ThreadsKeepToTheirSlots) {
    ScratchMedia scratch;
    std::vector<std::string> contents = {std::string(20 << 20, 'x'), "abc", "", "message digest", "a"};
    std::vector<std::string> paths;
    for (size_t i = 0; i < contents.size(); i++) {
        paths.push_back("media/p" + std::to_string(i) + ".pk3");
        // A failed ASSERT_ returns from the test, which is harmless here because no thread has
        // started; destroying a joinable std::thread would end the program.
        ASSERT_TRUE(scratch.write(paths.back(), contents[i]));
    }
    paths.push_back("media/none.pk3");
    std::vector<std::array<char, 33>> slots(paths.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < paths.size(); i++) {
        slots[i][0] = '\0';
        // The threads keep raw pointers into paths and slots, so neither vector may grow or go
        // away between this loop and the joins. Both have their full size before the first thread
        // starts.
        threads.emplace_back(calc_hash, paths[i].c_str(), slots[i].data());
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < contents.size(); i++) EXPECT_EQ(std::string(slots[i].data()), digest_of(contents[i])) << i;
    EXPECT_STREQ(slots.back().data(), "missing file");
}

}  // namespace
