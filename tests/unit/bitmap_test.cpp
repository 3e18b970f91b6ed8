// BMP screenshots read back by an independent decoder, never overwriting a file, failed writes
// reported; the OBJ export text.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/bitmap.h"
#include "render/graphics.h"
#include "support/scratch.h"

namespace {

// Reads in binary mode so that sizes and offsets count the bytes on disk. A file that can't be
// opened comes back as an empty string, so check the size before indexing into the result.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Least significant byte first, whatever the host's byte order. The uint8_t casts stop bytes of
// 0x80 and above from sign-extending over the others, and the last byte is widened before its
// shift because shifting it by 24 could overflow an int. Bytes 4E 00 00 00 give 78. The caller
// must make sure that at + 3 lies inside the string.
uint32_t u32(const std::string& s, size_t at) {
    return (uint8_t)s[at] | (uint8_t)s[at + 1] << 8 | (uint8_t)s[at + 2] << 16 | (uint32_t)(uint8_t)s[at + 3] << 24;
}
uint16_t u16(const std::string& s, size_t at) { return (uint16_t)((uint8_t)s[at] | (uint8_t)s[at + 1] << 8); }

// Pixels as the screenshot path supplies them: blue, green, red, zero.
int bgr0(uint8_t r, uint8_t g, uint8_t b) {
    int p;
    uint8_t bytes[4] = {b, g, r, 0};
    // Copying bytes instead of shifting fixes the order in memory: bgr0(10, 20, 30) is stored as
    // 1E 14 0A 00 on any host, which is what the byte comparison of the file relies on.
    memcpy(&p, bytes, 4);
    return p;
}

TEST(WriteBitmap, HeaderAndPixelsAsAnotherReaderSeesThem) {
    ScratchMedia scratch;
    // 3 x 2, supplied bottom row first.
    const int pixels[6] = {bgr0(255, 0, 0), bgr0(0, 255, 0), bgr0(0, 0, 255),
                           bgr0(10, 20, 30), bgr0(40, 50, 60), bgr0(70, 80, 90)};
    ASSERT_TRUE(write_bitmap("shot.bmp", 3, 2, pixels));
    std::string f = slurp("shot.bmp");
    // 14 bytes of file header and 40 of info header, then 3 * 2 pixels of 4 bytes. At 32 bits a
    // pixel, rows are already multiples of four bytes, so no padding is added. This has to be an
    // ASSERT, since the reads below index up to byte 77.
    ASSERT_EQ(f.size(), 54u + 24u);
    EXPECT_EQ(f.substr(0, 2), "BM");
    EXPECT_EQ(u32(f, 2), 78u);
    EXPECT_EQ(u16(f, 6), 0);
    EXPECT_EQ(u16(f, 8), 0);
    EXPECT_EQ(u32(f, 10), 54u);
    EXPECT_EQ(u32(f, 14), 40u);
    EXPECT_EQ(u32(f, 18), 3u);
    // A positive height means that rows are stored bottom first, which is why the decoder below
    // returns them in the opposite order.
    EXPECT_EQ(u32(f, 22), 2u);
    EXPECT_EQ(u16(f, 26), 1);
    EXPECT_EQ(u16(f, 28), 32);
    EXPECT_EQ(u32(f, 30), 0u);
    EXPECT_EQ(u32(f, 34), 24u);
    for (int i = 38; i < 54; i++) EXPECT_EQ(f[i], 0) << "byte " << i;
    EXPECT_EQ(memcmp(f.data() + 54, pixels, 24), 0) << "pixels in the order supplied";

    int w = 0, h = 0, n = 0;
    // Asking for 3 channels drops the fourth byte and yields red, green, blue, so this also proves
    // the channel order. The buffer belongs to the decoder and is released with stbi_image_free.
    unsigned char* rgb = stbi_load("shot.bmp", &w, &h, &n, 3);
    ASSERT_NE(rgb, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // The decoder's first row is the top one: the second row supplied.
    const unsigned char top_left[3] = {10, 20, 30}, bottom_right[3] = {0, 0, 255};
    EXPECT_EQ(memcmp(rgb, top_left, 3), 0);
    // Pixel 5 is column 2 of the decoder's second row, which is pixels[2], the blue one.
    EXPECT_EQ(memcmp(rgb + 5 * 3, bottom_right, 3), 0);
    stbi_image_free(rgb);
}

TEST(WriteBitmap, TwoByOneIs62Bytes) {
    ScratchMedia scratch;
    const int pixels[2] = {1, 2};
    ASSERT_TRUE(write_bitmap("a.bmp", 2, 1, pixels));
    std::string f = slurp("a.bmp");
    EXPECT_EQ(f.size(), 62u);
    EXPECT_EQ(u32(f, 10), 54u);
}

TEST(WriteBitmap, NeverReplacesAFile) {
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("a.bmp", "precious"));
    const int pixels[1] = {7};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(write_bitmap("a.bmp", 1, 1, pixels));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Unable to write file"), std::string::npos);
    // A false result alone would not show that the file had not been truncated on opening.
    EXPECT_EQ(slurp("a.bmp"), "precious");
}

TEST(WriteBitmap, RefusesWhatCannotBeWritten) {
    ScratchMedia scratch;
    const int pixels[1] = {7};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(write_bitmap("no/such/dir/a.bmp", 1, 1, pixels));
    EXPECT_FALSE(write_bitmap("b.bmp", 0, 1, pixels));
    EXPECT_FALSE(write_bitmap("b.bmp", 1, -1, pixels));
    EXPECT_FALSE(write_bitmap("b.bmp", 1, 1, nullptr));
    // 40000 * 40000 * 4 is 6,400,000,000 bytes, beyond a 32-bit size field. The array holds a
    // single pixel, so the refusal has to come before any pixel is read.
    EXPECT_FALSE(write_bitmap("b.bmp", 40000, 40000, pixels)) << "too large for the header's sizes";
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Unable to write file"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("b.bmp"));
}

// A file-size limit makes the writes themselves fail part-way.
struct FileSizeLimit {
    rlimit old;
    explicit FileSizeLimit(rlim_t bytes) {
        // By default this signal ends the process when a write passes the limit; ignored, the
        // write returns an error instead.
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit r = old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without privileges.
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

TEST(WriteBitmap, FailedWriteIsReportedAndRemoved) {
    ScratchMedia scratch;
    // 64 * 64 * 4 + 54 is 16438 bytes, far over the 1000 allowed below, so the file can be created
    // but not completed.
    std::vector<int> pixels(64 * 64, 5);
    testing::internal::CaptureStdout();
    bool ok, shot_ok;
    // Filled beforehand so that an empty name afterwards proves the call cleared it.
    char name[64] = "unchanged";
    {
        // The limit applies to the whole process, so the results are kept in variables and checked
        // after this block has lifted it.
        FileSizeLimit limit(1000);
        ok = write_bitmap("big.bmp", 64, 64, pixels.data());
        shot_ok = write_screenshot("Screenshot", 64, 64, pixels.data(), name, sizeof(name));
    }
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(shot_ok);
    EXPECT_STREQ(name, "") << "no file name for a failed screenshot";
    EXPECT_NE(log.find("Unable to write file"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists("big.bmp"));
    EXPECT_FALSE(std::filesystem::exists("Screenshot0.bmp"));
}

TEST(WriteScreenshot, TakesTheFirstUnusedNumber) {
    ScratchMedia scratch;
    // Leaves a gap at 0: the first shot takes 0, and the second must step over both 0 and 1 to
    // reach 2.
    ASSERT_TRUE(scratch.write("Screenshot1.bmp", "earlier"));
    const int pixels[4] = {1, 2, 3, 4};
    char name[64];
    ASSERT_TRUE(write_screenshot("Screenshot", 2, 2, pixels, name, sizeof(name)));
    EXPECT_STREQ(name, "Screenshot0.bmp");
    ASSERT_TRUE(write_screenshot("Screenshot", 2, 2, pixels, name, sizeof(name)));
    EXPECT_STREQ(name, "Screenshot2.bmp");
    EXPECT_EQ(slurp("Screenshot1.bmp"), "earlier");
    EXPECT_EQ(slurp("Screenshot2.bmp").size(), 70u);
    // Differs from the existing Screenshot0.bmp only in case, so this expects a case-sensitive
    // file system.
    ASSERT_TRUE(write_screenshot("screenshot", 2, 2, pixels, name, sizeof(name)));
    EXPECT_STREQ(name, "screenshot0.bmp") << "the server capture counts on its own";

    testing::internal::CaptureStdout();
    EXPECT_FALSE(write_screenshot("no/such/dir/Screenshot", 2, 2, pixels, name, sizeof(name)));
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    // The buffer still held the previous shot's name before this call.
    EXPECT_STREQ(name, "");
}

vertex_t vertex(float x, float y, float z, float u, float v) {
    vertex_t p{};
    p.position = vec3(x, y, z);
    p.texcoord = vec2(u, v);
    p.normal = vec3(0, 0, 1);
    return p;
}

TEST(WriteObj, OneTriangle) {
    ScratchMedia scratch;
    vertex_t v[3] = {vertex(0, 0, 0, 0, 0), vertex(1, 0, 0, 1, 0), vertex(0, 2.5f, 0, 0, 1)};
    unsigned idx[3] = {0, 1, 2};
    ASSERT_TRUE(write_obj("m.obj", v, 3, idx, 3));
    // OBJ counts from 1, so indices 0, 1, 2 become 1, 2, 3, and each is repeated for position,
    // texture coordinate and normal.
    EXPECT_EQ(slurp("m.obj"),
              "# model exported by Varnok\n\nmtllib export.mtl\n\n"
              "v 0.000000 0.000000 0.000000\nv 1.000000 0.000000 0.000000\nv 0.000000 2.500000 0.000000\n\n"
              "vt 0.000000 0.000000 0.000000\nvt 1.000000 0.000000 0.000000\nvt 0.000000 1.000000 0.000000\n\n"
              "vn 0.000000 0.000000 1.000000\nvn 0.000000 0.000000 1.000000\nvn 0.000000 0.000000 1.000000\n\n"
              "f 1/1/1 2/2/2 3/3/3\n\n# 1 triangles in total\n\n");
}

TEST(WriteObj, NoIndicesAndBadInput) {
    ScratchMedia scratch;
    vertex_t v[1] = {vertex(1, 2, 3, 0.5f, 0.25f)};
    // Null indices are accepted with a count of 0: the vertices are still written and the face
    // section is empty, leaving only its blank line.
    ASSERT_TRUE(write_obj("e.obj", v, 1, nullptr, 0));
    EXPECT_EQ(slurp("e.obj"),
              "# model exported by Varnok\n\nmtllib export.mtl\n\nv 1.000000 2.000000 3.000000\n\n"
              "vt 0.500000 0.250000 0.000000\n\nvn 0.000000 0.000000 1.000000\n\n\n# 0 triangles in total\n\n");
    // With one vertex only index 0 is valid, so the final 1 must make the export fail without
    // leaving a file.
    unsigned bad[3] = {0, 0, 1};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(write_obj("bad.obj", v, 1, bad, 3));
    EXPECT_FALSE(write_obj("no/such/dir/x.obj", v, 1, nullptr, 0));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Unable to export no/such/dir/x.obj\n"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists("bad.obj"));
}

}  // namespace
