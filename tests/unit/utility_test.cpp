// The small codecs and helpers: the running CRC-32 (checked against zlib), trimming, delta and
// run-length coding, the round-trip timer's real clock, console completion and the report lines.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/utility.h"

namespace {

// Starts the running value at 0, so one call gives the whole CRC. The project's function updates
// the value through the pointer and adds no separate start or finish step.
unsigned crc_of(const void* data, unsigned length) {
    unsigned c = 0;
    crc32(data, length, &c);
    return c;
}

// 0xCBF43926 is the published CRC-32 check value for "123456789". Feeding "ab" and then "c" must
// end at the value of "abc", so the running value can be carried between calls as it stands.
TEST(Utility, Crc32KnownValuesAndPieces) {
    EXPECT_EQ(crc_of("abc", 3), 0x352441C2u);
    EXPECT_EQ(crc_of("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc_of("", 0), 0u);
    unsigned c = 0;
    crc32("ab", 2, &c);
    crc32("c", 1, &c);
    EXPECT_EQ(c, 0x352441C2u);
    // The inversions are folded into the table: entry i is the usual entry of i ^ 0xFF with
    // the top byte flipped (the usual entry of 0xFF is 0x2D02EF8D, of 0 is 0).
    EXPECT_EQ(crc32_byte(0), 0x2D02EF8Du ^ 0xFF000000u);
    EXPECT_EQ(crc32_byte(0xFF), 0xFF000000u);
    EXPECT_EQ(crc32_byte(0x7F), 0xEDB88320u ^ 0xFF000000u);  // the usual entry of 0x80
}

TEST(Utility, Crc32AgreesWithZlibWholeAndSplit) {
    // The fixed seed gives the same buffers and cuts on each run, so a failure can be repeated.
    std::mt19937 rng(1);
    for (int n = 0; n < 50; n++) {
        std::vector<unsigned char> buf(rng() % 5000);
        for (auto& b : buf) b = (unsigned char)rng();
        // This picks zlib's function, which takes the running value first and returns the new one.
        // The argument types keep it apart from the project's function of the same name.
        unsigned want = (unsigned)::crc32(0L, buf.data(), (uInt)buf.size());
        EXPECT_EQ(crc_of(buf.data(), (unsigned)buf.size()), want);
        unsigned c = 0;
        size_t at = 0;
        while (at < buf.size()) {
            // A piece may be 0 bytes long. Such a call must leave the running value alone, and the
            // loop goes on with the next draw. The minimum keeps the last piece inside the buffer.
            size_t piece = std::min(buf.size() - at, (size_t)(rng() % 300));
            crc32(buf.data() + at, (unsigned)piece, &c);
            at += piece;
        }
        EXPECT_EQ(c, want) << "size " << buf.size();
    }
}

TEST(Utility, TrimRemovesNewlinesReturnsAndSpaces) {
    char buf[] = {'a', ' ', 'b', '\r', '\n', ' ', 'c', '!'};
    // Of the 7 bytes, two spaces, a return and a newline go, and a, b, c close up at the front.
    // The new length is the result; the check reads 3 bytes because the buffer has no terminator.
    EXPECT_EQ(trim(buf, 7), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(buf[7], '!') << "nothing beyond the length is touched";
    char tabs[] = "\tx\ty";
    EXPECT_EQ(trim(tabs, 4), 4) << "tabs stay";
    EXPECT_EQ(trim(tabs, 0), 0);
}

TEST(Utility, DeltaCodingWrapsBytewise) {
    char a[] = {10, 0, (char)200, 5}, b[] = {20, 1, 100, 5}, d[4], back[4];
    // Each byte is a minus b modulo 256: 10 - 20 gives 246, 0 - 1 gives 255, 200 - 100 gives 100.
    // Adding b back wraps the same way, so the round trip loses nothing. The casts below are
    // needed because plain char may be signed.
    delta_compress(d, a, b, 4);
    EXPECT_EQ((unsigned char)d[0], 246);
    EXPECT_EQ((unsigned char)d[1], 255);
    EXPECT_EQ((unsigned char)d[2], 100);
    EXPECT_EQ((unsigned char)d[3], 0);
    delta_uncompress(back, d, b, 4);
    EXPECT_EQ(std::string(back, 4), std::string(a, 4));
}

TEST(Utility, RunLengthExample) {
    unsigned char in[] = {7, 7, 7, 8, 9, 9}, out[6];
    rletable_t table[7] = {};
    // Starting at -1 shows that the encoder sets the count itself and does not add to what was
    // there.
    int entries = -1;
    unsigned length = 6;
    // The length goes both ways: the input size goes in and the coded size, here 3, comes out. The
    // decoder takes that 3 and turns it back into 6.
    runlength_encode(out, table, &entries, in, &length);
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(out[2], 9);
    ASSERT_EQ(entries, 2);
    // The count is the repeats after the first byte, so three 7s give 2. The position is where the
    // run starts in the uncoded bytes: the 9s start at 4 there, though their coded byte is at 2.
    // The single 8 gets no entry.
    EXPECT_EQ(table[0].count, 2);
    EXPECT_EQ(table[0].position, 0);
    EXPECT_EQ(table[1].count, 1);
    EXPECT_EQ(table[1].position, 4);
    unsigned char decoded[6];
    runlength_decode(decoded, table, out, &length);  // table[2] is the zero terminator
    ASSERT_EQ(length, 6u);
    EXPECT_EQ(std::string((char*)decoded, 6), std::string((char*)in, 6));
}

TEST(Utility, RunLengthRoundTrips) {
    std::mt19937 rng(2);
    for (int n = 0; n < 30; n++) {
        // Neighbouring draws can pick the same value and merge, so a run may be longer than 6. The
        // input ends between 400 and 405 bytes.
        std::vector<unsigned char> in;
        while (in.size() < 400) in.insert(in.end(), 1 + rng() % 6, (unsigned char)(rng() % 3));
        std::vector<unsigned char> out(in.size()), back(in.size());
        // The extra zeroed entry leaves a terminator for the decoder even if the table fills up.
        std::vector<rletable_t> table(in.size() + 1, rletable_t{0, 0});
        int entries = 0;
        unsigned length = (unsigned)in.size();
        runlength_encode(out.data(), table.data(), &entries, in.data(), &length);
        for (unsigned i = 1; i < length; i++) EXPECT_NE(out[i], out[i - 1]) << "one byte per run";
        runlength_decode(back.data(), table.data(), out.data(), &length);
        ASSERT_EQ(length, in.size());
        EXPECT_EQ(back, in);
    }
    // No runs at all, and nothing to code.
    unsigned char plain[] = {1, 2, 3}, o[3];
    rletable_t t[4] = {};
    int entries = -1;
    unsigned length = 3;
    runlength_encode(o, t, &entries, plain, &length);
    // Without runs the count must still be written, as 0, and the length stays 3.
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(length, 3u);
    length = 0;
    runlength_encode(o, t, &entries, plain, &length);
    EXPECT_EQ(length, 0u);
}

// A zeroed slot would hold sequence 0, which makes 0 the telling query. By default gtest runs the
// tests of a suite in the order they are defined, so this one comes before those that fill the
// history.
TEST(Utility, PingOfAnUnknownSequenceIsMinusOne) {
    EXPECT_EQ(ping_time_end(0), -1) << "an empty history holds no sequence, not even 0";
    EXPECT_EQ(ping_time_end(-12345), -1);
}

// The round trip is real time: a client whose clock stands still never learns its ping.
TEST(Utility, PingMeasuresRealMilliseconds) {
    ping_time_start(4242);
    // The sleep lasts at least 25 ms but may run over on a busy machine, so the checks set no
    // upper limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    int ms = ping_time_end(4242);
    EXPECT_GE(ms, 25);
    EXPECT_GE(ping_time_end(4242), ms) << "the entry stays until overwritten";
}

TEST(Utility, PingHistoryHolds64Entries) {
    // The history is shared by the whole program and the test above has moved the index, so it is
    // put back first. Sequences 1000 to 1063 then fill slots 0 to 63, and 2000 lands in slot 0
    // over 1000.
    hist_index = 0;
    for (int i = 0; i < 64; i++) ping_time_start(1000 + i);
    EXPECT_EQ(hist_index, 0);
    ping_time_start(2000);
    EXPECT_EQ(hist_index, 1);
    EXPECT_EQ(hist[0].sequence, 2000);
    EXPECT_EQ(ping_time_end(1000), -1) << "overwritten";
    EXPECT_GE(ping_time_end(1001), 0);
    EXPECT_GE(ping_time_end(2000), 0);
}

TEST(Utility, AutoComplete) {
    EXPECT_EQ(auto_complete("map", "maps"), 3);
    // The order of the arguments matters: "maps" against "map" gives 4, while "map" against "maps"
    // gives 3.
    EXPECT_EQ(auto_complete("maps", "map"), 4);
    EXPECT_EQ(auto_complete("bind", "bot"), 1);
    EXPECT_EQ(auto_complete("abc", "abc"), 3);
    EXPECT_EQ(auto_complete("", "map"), 0);
    EXPECT_EQ(auto_complete("xy", "ab"), 0);
}

TEST(Utility, CpuSignatureFields) {
    cpuinfo info = {};
    // From the lowest hex digit up: stepping A, model E, family 6, type 0, extended model 9. The
    // fields stay raw; the model is not joined with its extension to 0x9E.
    info.signature = 0x000906EA;
    EXPECT_EQ(get_cpu_info(&info), 0);
    EXPECT_EQ(info.stepping, 0xA);
    EXPECT_EQ(info.model, 0xE);
    EXPECT_EQ(info.family, 6);
    EXPECT_EQ(info.type, 0);
    EXPECT_EQ(info.extmodel, 9);
    EXPECT_EQ(info.extfamily, 0);
    info.signature = 0xFFA23F10;  // type bits 12-13 = 3; bits 28-31 lie outside every field
    // The return value is the extended family, bits 20 to 27.
    EXPECT_EQ(get_cpu_info(&info), 0xFA);
    EXPECT_EQ(info.stepping, 0);
    EXPECT_EQ(info.model, 1);
    EXPECT_EQ(info.family, 0xF);
    EXPECT_EQ(info.type, 3);
    EXPECT_EQ(info.extmodel, 2);
}

// Takes a plain function pointer, so a lambda passed here cannot capture anything; the callers
// write their values inside it.
std::string printed(void (*fn)()) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

const char* cpu_block =
    "Vendor:\t\t\nStepping:\t0\nModel:\t\t0\nFamily:\t\t0\nType:\t\t0\nExtModel:\t0\nExtFamily:\t0\n";

TEST(Utility, GpuReportDividesTheMemoryAsARealNumber) {
    std::string out = printed([] {
        // 1572864 kB / 1048576 is 1.5; a whole-number division would print 1.00.
        show_gpu_info("4.6.0 NVIDIA 535", "4.60 NVIDIA", "NVIDIA Corporation", "GeForce", 1572864);
    });
    EXPECT_EQ(out,
              "GL Version:    4.6.0 NVIDIA 535\nGLSL Version: 4.60 NVIDIA\n"
              "Vendor:         NVIDIA Corporation\nGPU:             GeForce\n"
              "GPU RAM:        1.50 GB\n");
    out = printed([] { show_gpu_info("4.6", "4.60", "Intel", "Iris", 0); });
    EXPECT_NE(out.find("GPU RAM:      Using system ram\n"), std::string::npos);
    // With this vendor no memory line is printed, although an amount is given.
    out = printed([] { show_gpu_info("4.6", "4.60", "AMD", "Radeon", 1048576); });
    EXPECT_EQ(out.find("GPU RAM"), std::string::npos);
    out = printed([] { show_gpu_info(nullptr, nullptr, nullptr, nullptr, 0); });
    EXPECT_NE(out.find("Vendor is NULL, does you GPU support OpenGL 4.4?\n"), std::string::npos);
}

TEST(Utility, ServerReport) {
    EXPECT_EQ(printed(show_cpu_block), cpu_block);
    // A 3.4 GHz counter ticks 3,400,000 times a millisecond; 16.5 GB in kilobytes.
    std::string out = printed([] { show_server_hw_info(3400000.0, 16.5 * 1048576); });
    // The processor line depends on the machine; the rest does not.
    size_t freq = out.find("Frequency:     3.4 ghz\n");
    // This must stop the test: substr throws when it is given npos.
    ASSERT_NE(freq, std::string::npos) << out;
    std::string rest = out.substr(freq);
    EXPECT_EQ(rest, std::string("Frequency:     3.4 ghz\n") + cpu_block + "RAM:             16.50 GB\n");
    std::string before = out.substr(0, freq);
    EXPECT_TRUE(before.empty() || before == "CPU:             Intel\n" ||
                before == "CPU:             AMD Bulldozer\n" || before == "CPU:             AMD K8\n")
        << before;
}

}  // namespace
