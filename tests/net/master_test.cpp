// Master servers on loopback: a scripted master receives the report and answers the query; the
// reading of a master's answer (sizes, types, fields without their NUL); answers from addresses
// not on the list.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/master.h"
#include "net/netcode.h"
#include "net/udp_socket.h"
#include "support/loopback.h"

namespace {

std::string text_address(int port) { return std::string(loopback("127.0.0.1")) + ":" + std::to_string(port); }

// A list entry as a master sends it, built byte by byte.
std::vector<uint8_t> entry(const char* address, const char* host, int players) {
    // The zero fill ends each text with a NUL, since memcpy copies only the characters, and leaves
    // the game type and the limits at 0. Text passed in must be shorter than its 32-byte field, or
    // it runs into the next one.
    std::vector<uint8_t> r(MASTER_RECORD_SIZE, 0);
    r[0] = MASTER_ENTRY;
    memcpy(&r[4], address, strlen(address));
    memcpy(&r[40], host, strlen(host));
    memcpy(&r[72], "q3dm1", 5);
    // Only the low byte of the count is written, so players must stay below 256.
    r[104] = (uint8_t)players;
    r[108] = 8;
    return r;
}

void append(std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { a.insert(a.end(), b.begin(), b.end()); }

// Holds the address texts that a Netcode's master_list points into. The Netcode gets bare
// pointers, so this object must stay alive and unchanged for as long as they are used.
struct MasterList {
    std::vector<std::string> texts;
    std::vector<char*> pointers;
    void set(Netcode& n, const std::vector<std::string>& addresses) {
        texts = addresses;
        for (auto& t : texts) loopback(t.c_str());
        // Taken only once texts has its final size, since a later growth could move the strings.
        // The pointers are appended, not replaced, so set is meant to be called once per object.
        for (auto& t : texts) pointers.push_back(&t[0]);
        n.master_count = (unsigned)pointers.size();
        for (size_t i = 0; i < pointers.size(); i++) n.master_list[i] = pointers[i];
    }
};

TEST(Master, ServerReportIsTheGoldenRecord) {
    Socket master;
    ASSERT_EQ(master.bind("127.0.0.1", 0), 0);
    Netcode n(nullptr);
    MasterList list;
    // Port 0 in the bind lets the system pick a free port, so the address can be written only
    // after the bind.
    list.set(n, {text_address(master.address.port)});
    ASSERT_EQ(n.socket.bind("127.0.0.1", 0), 0);
    n.server = true;
    // Two different bytes, so that the byte order shows in the record: 0x34 at offset 36, then
    // 0x12 at 37.
    n.qport = 0x1234;
    snprintf(n.sv_hostname, sizeof(n.sv_hostname), "%s", "A host name far longer than thirty-one characters");
    // Byte 108 of the record is compared with Netcode::max_clients, not with this setting.
    n.sv_maxclients = 16;
    n.clients.push_back(new client_t());
    n.clients.push_back(new client_t());
    testing::internal::CaptureStdout();
    EXPECT_EQ(n.report_master(), 1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("sent master report to " + list.texts[0]), std::string::npos);

    // Larger than a record, so that a report longer than 128 bytes would show as a wrong size
    // instead of being cut to fit.
    uint8_t got[300];
    char from[64];
    ASSERT_EQ(poll_from(master, got, sizeof(got), from, sizeof(from)), 128);
    // Bytes not set below are expected to be zero, which covers the type, the address and the map
    // name as well.
    uint8_t want[128] = {0};
    want[36] = 0x34, want[37] = 0x12;
    memcpy(want + 40, "A host name far longer than thi", 31);  // cut to 31, then the NUL
    want[104] = 2;                                              // the clients there now
    want[108] = Netcode::max_clients;                           // the most that may join
    EXPECT_EQ(memcmp(got, want, sizeof(want)), 0);
}

// Two separate reasons for silence: first a server with an empty master list, then a listed master
// but a Netcode that is not serving. The closing read of 0 bytes shows that no report reached the
// master in the second case.
TEST(Master, NothingIsSentWithoutMastersOrWhenNotServing) {
    Netcode n(nullptr);
    ASSERT_EQ(n.socket.bind("127.0.0.1", 0), 0);
    n.server = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(n.report_master(), 0);
    EXPECT_EQ(n.query_master(), 0);
    Socket master;
    ASSERT_EQ(master.bind("127.0.0.1", 0), 0);
    MasterList list;
    list.set(n, {text_address(master.address.port)});
    n.server = false;
    EXPECT_EQ(n.report_master(), 0);
    testing::internal::GetCapturedStdout();
    uint8_t got[200];
    char from[64];
    EXPECT_EQ(master.recvfrom((char*)got, sizeof(got), from, sizeof(from)), 0);
}

TEST(MasterReply, ReadingTable) {
    std::vector<uint8_t> two = entry("127.0.0.1:27960", "First", 3);
    append(two, entry("127.0.0.1:27961", "Second", 0));
    std::vector<uint8_t> bad_first = entry("127.0.0.1:27960", "First", 3);
    // Only the first record gets the wrong type; the second stays a good entry. The expected
    // result is still no entries at all, so a bad first record rejects the whole answer.
    bad_first[0] = MASTER_REPORT;
    append(bad_first, entry("127.0.0.1:27961", "Second", 0));
    std::vector<uint8_t> unterminated = entry("", "", 1);
    // Fills all 32 bytes of the field, leaving no room for a NUL. The reader must stop by itself
    // after 31 characters, as the 31 letters in the expected line show.
    memset(&unterminated[4], 'A', 32);
    memset(&unterminated[40], 'B', 32);
    // Two unprintable bytes inside the host name, each expected as a question mark: B, two marks
    // and 28 more B make the 31 characters.
    unterminated[41] = 0x01;
    unterminated[42] = (uint8_t)0xff;
    memset(&unterminated[72], 'C', 32);
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        master_reply_t result;
        int entries;
        std::vector<std::string> lines;
    } cases[] = {
        {"200 bytes", std::vector<uint8_t>(200, 2), MASTER_REPLY_IGNORED, 0, {}},
        {"empty", {}, MASTER_REPLY_IGNORED, 0, {}},
        {"17 records", std::vector<uint8_t>(17 * 128, 0), MASTER_REPLY_IGNORED, 0, {}},
        {"first of type 0", bad_first, MASTER_REPLY_INVALID, 0, {"Invalid response"}},
        {"two entries",
         two,
         MASTER_REPLY_LISTED,
         2,
         {"IP: 127.0.0.1:27960 Hostname: First Map: q3dm1 Players: 3/8 Gametype: 0 Fraglimit: 0 Timelimit: 0 Capturelimit: 0",
          "IP: 127.0.0.1:27961 Hostname: Second Map: q3dm1 Players: 0/8 Gametype: 0 Fraglimit: 0 Timelimit: 0 Capturelimit: 0"}},
        {"fields without NUL",
         unterminated,
         MASTER_REPLY_LISTED,
         1,
         {"IP: " + std::string(31, 'A') + " Hostname: B??" + std::string(28, 'B') + " Map: " + std::string(31, 'C') +
          " Players: 1/8 Gametype: 0 Fraglimit: 0 Timelimit: 0 Capturelimit: 0"}},
    };
    // The ignored sizes are 0, 200, which is no multiple of 128, and 17 x 128 = 2176, which is a
    // whole number of records but too many.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        // Starts at a value no case expects, so the check also proves that the reader sets the
        // count when it ignores or rejects the answer.
        int entries = -1;
        EXPECT_EQ(read_master_reply(c.bytes.data(), c.bytes.size(), text, entries), c.result);
        EXPECT_EQ(entries, c.entries);
        std::string want;
        for (auto& l : c.lines) want += l + "\n";
        EXPECT_EQ(text, want);
    }
}

// A master on loopback: waits for the 4-byte query, then has `before` sent to the client first
// (from another socket when given), and after `delay_ms` (none unless a case asks) answers with
// `answer` itself.
struct ScriptedMaster {
    // Both sockets must be bound before start, and the answers and the delay set, because the
    // thread reads them without a lock.
    Socket socket, stranger;
    std::vector<uint8_t> answer, stranger_answer;
    int delay_ms = 0;
    // Written by the thread, so it may be read only after the join. It stays empty if no query
    // came.
    std::vector<uint8_t> query;
    // Must be joined before the object goes away: destroying a std::thread that is still joinable
    // ends the program.
    std::thread thread;
    void start() {
        thread = std::thread([this] {
            uint8_t got[64];
            char from[64];
            int n = poll_from(socket, got, sizeof(got), from, sizeof(from));
            // A failed receive may give a negative n, which is taken as 0 bytes to keep the range
            // valid.
            query.assign(got, got + (n > 0 ? n : 0));
            if (n <= 0) return;
            loopback(from);
            if (!stranger_answer.empty())
                stranger.sendto((const char*)stranger_answer.data(), (int)stranger_answer.size(), from);
            if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            socket.sendto((const char*)answer.data(), (int)answer.size(), from);
        });
    }
};

TEST(Master, QueryListsALateAnswerAndIgnoresStrangersAndMalformedAnswers) {
    struct {
        const char* name;
        std::vector<uint8_t> answer;
        bool stranger;
        int delay_ms;
        int listed;
    } cases[] = {
        {"answer after 20 ms", entry("127.0.0.1:27960", "Late", 1), false, 20, 1},
        {"stranger first", entry("127.0.0.1:27960", "Real", 1), true, 0, 1},
        {"malformed answer", std::vector<uint8_t>(200, 2), false, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMaster m;
        ASSERT_EQ(m.socket.bind("127.0.0.1", 0), 0);
        ASSERT_EQ(m.stranger.bind("127.0.0.1", 0), 0);
        m.answer = c.answer;
        m.delay_ms = c.delay_ms;
        if (c.stranger) {
            // Two well-formed entries, so that taking them by mistake would change the count from
            // the expected 1 as well as put the name in the log.
            m.stranger_answer = entry("127.0.0.1:1", "Stranger", 9);
            append(m.stranger_answer, entry("127.0.0.1:2", "Stranger", 9));
        }
        Netcode n(nullptr);
        MasterList list;
        list.set(n, {text_address(m.socket.address.port)});
        // The query below waits for its answer on this thread, so the master has to run on its
        // own. The socket is already bound, so a query sent before the thread gets going is
        // queued, not lost.
        m.start();
        testing::internal::CaptureStdout();
        const int listed = n.query_master();
        const std::string log = testing::internal::GetCapturedStdout();
        // Joined before any check, since m.query belongs to the thread until then.
        m.thread.join();
        // The query is the number 1 in four bytes, low byte first.
        EXPECT_EQ(m.query, (std::vector<uint8_t>{1, 0, 0, 0}));
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(log.find("Stranger"), std::string::npos);
        if (c.stranger) {
            EXPECT_NE(log.find("not a listed master"), std::string::npos);
        }
        if (c.listed) {
            // The first letter of the case name picks the expected host: 'a' for the late answer,
            // otherwise the real master's. A renamed or added case that lists entries has to fit
            // this.
            EXPECT_NE(log.find("Hostname: " + std::string(c.name[0] == 'a' ? "Late" : "Real")), std::string::npos);
        }
    }
}

}  // namespace
