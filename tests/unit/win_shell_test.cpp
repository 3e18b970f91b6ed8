// The Windows shell's parts that need no system call: its virtual-key table, the display-mode
// list, the capture's bitmap file and brightness, render pacing, the cursor's show count and the
// bounded text copy. These run in the Linux unit tests and, cross-built, under Wine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win32/win_helpers.h"
#include "win32/win_keys.h"

// The Windows shell's virtual-key table (its file uses no Windows header).
TEST(VirtualKeyName, NamesTheBoundKeysOnly) {
    struct Case {
        unsigned code;
        const char* name;  // null: the key sends no name
    };
    const Case cases[] = {
        {'A', "A"},       {'Z', "Z"},     {'0', "0"},     {'9', "9"},    {97, "numpad1"},
        {116, "F5"},      {123, "F12"},   {13, "enter"},  {27, "escape"}, {111, "numpad/"},
        {108, nullptr},   {186, nullptr}, {188, nullptr}, {190, nullptr}, {0, nullptr},
        {124, nullptr},   {222, nullptr},
    };
    for (const Case& c : cases) {
        const char* got = virtual_key_name(c.code);
        if (!c.name)
            EXPECT_EQ(got, nullptr) << c.code;
        else {
            ASSERT_NE(got, nullptr) << c.code;
            EXPECT_STREQ(got, c.name) << c.code;
        }
    }
}

TEST(DisplayModes, ListedOncePerTextAndOnlyThoseAPlayerMayPick) {
    const display_mode_t only_59[] = {{1280, 1024, 32, 59}};
    const display_mode_t mixed[] = {
        {800, 600, 32, 60},    {1024, 768, 16, 60},  {1024, 768, 32, 60},   {1920, 1080, 32, 60},
        {1920, 1080, 32, 60},  {1920, 1080, 64, 60}, {1920, 1080, 32, 144}, {1920, 1080, 32, 60},
    };
    char out[32][DISPLAY_MODE_TEXT];
    EXPECT_EQ(list_display_modes(only_59, 1, out, 32), 0);
    ASSERT_EQ(list_display_modes(mixed, 8, out, 32), 4);
    const char* want[] = {"1024x768 60Hz", "1920x1080 60Hz", "1920x1080 144Hz", "1920x1080 60Hz"};
    for (int i = 0; i < 4; i++) EXPECT_STREQ(out[i], want[i]) << i;
    // The list stops at its room.
    std::vector<display_mode_t> many;
    for (int i = 0; i < 40; i++) many.push_back({1024 + 8 * i, 768, 32, 60});
    EXPECT_EQ(list_display_modes(many.data(), (int)many.size(), out, 32), 32);
}

TEST(DisplayModes, TheModeTextGivesItsSize) {
    int w = 0, h = 0;
    ASSERT_TRUE(parse_display_mode("1920x1080 60Hz", w, h));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    for (const char* bad : {"", "Unknown", "x1080", "1920x", "1920 1080", "-5x10", "99999x10"})
        EXPECT_FALSE(parse_display_mode(bad, w, h)) << bad;
}

TEST(Capture, BitmapFileAndLuminance) {
    const uint8_t red[2 * 2 * 4] = {0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0};
    const std::vector<uint8_t> f = bmp_file(2, 2, red);
    ASSERT_EQ(f.size(), 70u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    auto u32 = [&](size_t at) { return (uint32_t)f[at] | f[at + 1] << 8 | f[at + 2] << 16 | (uint32_t)f[at + 3] << 24; };
    auto u16 = [&](size_t at) { return (uint32_t)f[at] | f[at + 1] << 8; };
    EXPECT_EQ(u32(2), 70u);   // file size
    EXPECT_EQ(u32(6), 0u);    // reserved
    EXPECT_EQ(u32(10), 54u);  // pixel offset
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 2u);
    EXPECT_EQ(u32(22), 2u);
    EXPECT_EQ(u16(26), 1u);
    EXPECT_EQ(u16(28), 32u);
    for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(u32(at), 0u) << at;
    EXPECT_EQ(memcmp(&f[54], red, sizeof(red)), 0);
    EXPECT_EQ(capture_luminance(2, 2, red), 63u);
    const uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
    EXPECT_EQ(capture_luminance(1, 1, white), 191u);
    EXPECT_EQ(capture_luminance(1, 1, black), 0u);
    EXPECT_TRUE(bmp_file(0, 2, red).empty());
    EXPECT_TRUE(bmp_file(2, 2, nullptr).empty());
}

TEST(RenderPacing, AtMostOncePerIntervalWhileTheStepRunsEvery8ms) {
    // com_maxfps 50: an interval of 20 ms; idle passes every millisecond over a second.
    RenderPacing p;
    p.interval_ms = 1000.0 / 50;
    std::vector<double> starts;
    double previous = -1;
    for (int ms = 1; ms <= 1000; ms++) {
        if (p.due(ms, previous)) {
            starts.push_back(ms);
            p.finish(ms + 2.0);  // each render takes 2 ms
            EXPECT_EQ(previous, starts.size() > 1 ? 2.0 : 0.0) << "the engine gets the last render's time";
        }
    }
    ASSERT_GE(starts.size(), 40u);
    EXPECT_LE(starts.size(), 50u);
    for (size_t i = 1; i < starts.size(); i++) EXPECT_GE(starts[i] - starts[i - 1], 20.0) << i;
}

TEST(Cursor, ShowCountStaysBalanced) {
    CursorFlag c;
    int count = 0;  // the system's show count: 0 shown
    for (bool show : {false, false, true, true, false, true, false, false, true}) count += c.want(show);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(c.shown);
}

TEST(CopyBounded, KeepsSizeLessOneAndTerminates) {
    std::string thousand(1000, 'q');
    char buffer[512];
    EXPECT_EQ(copy_bounded(thousand.c_str(), buffer, sizeof(buffer)), 511u);
    EXPECT_EQ(strlen(buffer), 511u);
    EXPECT_EQ(copy_bounded(nullptr, buffer, sizeof(buffer)), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(copy_bounded("abc", buffer, 1), 0u);
    EXPECT_STREQ(buffer, "");
}
