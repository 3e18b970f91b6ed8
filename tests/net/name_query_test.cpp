// The start-up name query against a scripted resolver on loopback: the one datagram, nothing while
// off, answers from another sender ignored, unprintable characters of the answer dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/name_query.h"
#include "net/netcode.h"
#include "support/loopback.h"

namespace {

// An answer: our identifier, then the printed piece from offset 23.
std::vector<uint8_t> answer(const std::string& piece) {
    // Room for the piece, a NUL and one byte more: "forged" sits at 23 to 28, the NUL at 29 and
    // the X at 30, so a reader that runs past the NUL shows an X.
    std::vector<uint8_t> a(23 + piece.size() + 2, 0);
    a[0] = 0xAA, a[1] = 0xAA, a[2] = 0x81, a[3] = 0x80;
    for (size_t i = 0; i < piece.size(); i++) a[23 + i] = (uint8_t)piece[i];
    a.back() = 'X';  // behind the NUL: never printed
    return a;
}

// The thread writes question, so read it only after join. A started thread must be joined before
// the Resolver goes, or the program terminates.
struct Resolver {
    Socket socket, stranger;
    std::vector<uint8_t> question;
    std::thread thread;
    void start(const std::string& piece) {
        thread = std::thread([this, piece] {
            uint8_t got[600];
            char from[64];
            int n = poll_from(socket, got, sizeof(got), from, sizeof(from), 200);
            if (n <= 0) return;
            question.assign(got, got + n);
            loopback(from);
            // Sent first and with the right identifier and layout, so only its sender sets it
            // apart: a query that took the first datagram would return "forged".
            const std::vector<uint8_t> forged = answer("forged");
            stranger.sendto((const char*)forged.data(), (int)forged.size(), from);
            const std::vector<uint8_t> real = answer(piece);
            socket.sendto((const char*)real.data(), (int)real.size(), from);
        });
    }
};

TEST(NameQuery, OneQuestionToTheResolverAndOnlyItsPrintableAnswer) {
    Resolver r;
    ASSERT_EQ(r.socket.bind("127.0.0.1", 0), 0);
    ASSERT_EQ(r.stranger.bind("127.0.0.1", 0), 0);
    Netcode n(nullptr);
    snprintf(n.resolver, sizeof(n.resolver), "%s", loopback(("127.0.0.1:" + std::to_string(r.socket.address.port)).c_str()));
    snprintf(n.name_query_host, sizeof(n.name_query_host), "%s", "ab.c");
    n.name_query_on = true;
    n.name_query_wait_ms = 1000;
    r.start(std::string("10.\x01\x7f" "0.0.1\xff"));
    testing::internal::CaptureStdout();
    const std::string printed = n.name_query();
    testing::internal::GetCapturedStdout();
    r.thread.join();
    // Twelve header bytes with the identifier, the recursion flag and a count of one question,
    // then each label behind its length, a zero to end the name, type A and class IN.
    const std::vector<uint8_t> want = {0xAA, 0xAA, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0,
                                       2,    'a',  'b',  1,    'c', 0, 0, 1, 0, 1};
    EXPECT_EQ(r.question, want);
    EXPECT_EQ(printed, "10.0.0.1");
}

TEST(NameQuery, OffByDefaultSendsNothing) {
    Socket resolver;
    ASSERT_EQ(resolver.bind("127.0.0.1", 0), 0);
    Netcode n(nullptr);
    snprintf(n.resolver, sizeof(n.resolver), "%s", loopback(("127.0.0.1:" + std::to_string(resolver.address.port)).c_str()));
    EXPECT_FALSE(n.name_query_on);
    EXPECT_EQ(n.name_query(), "");
    uint8_t got[600];
    char from[64];
    EXPECT_EQ(poll_from(resolver, got, sizeof(got), from, sizeof(from), 50), 0);
}

TEST(NameQuery, BuilderAndReaderRefuseWhatBreaksTheirRules) {
    uint8_t out[300];
    // Each has an empty label, a space or a control character.
    for (const char* bad : {"", ".", "a..b", "a b", "a.", "x\x01y"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(build_name_query(bad, out, sizeof(out)), 0u);
    }
    // One letter over the 63 that DNS allows in a label.
    EXPECT_EQ(build_name_query(std::string(64, 'a').c_str(), out, sizeof(out)), 0u);
    // "abc" takes 12 header bytes, 5 of name and 4 of type and class, 21 in all.
    EXPECT_EQ(build_name_query("abc", out, 10), 0u);
    std::string text;
    const uint8_t foreign[30] = {0xAB, 0xAA};
    EXPECT_FALSE(read_name_answer(foreign, sizeof(foreign), text));
    const uint8_t short_answer[5] = {0xAA, 0xAA, 1, 2, 3};
    EXPECT_TRUE(read_name_answer(short_answer, sizeof(short_answer), text));
    EXPECT_EQ(text, "");
    // No NUL after the offset, so the text must end with the datagram: 40 - 23 = 17 letters.
    std::vector<uint8_t> unterminated(40, 'z');
    unterminated[0] = unterminated[1] = 0xAA;
    EXPECT_TRUE(read_name_answer(unterminated.data(), unterminated.size(), text));
    EXPECT_EQ(text, std::string(40 - 23, 'z'));
}

}  // namespace
