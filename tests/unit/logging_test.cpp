// The log: what one debugf call prints and how it is cut into the console ring's rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common.h"

namespace {

// Rows the last call added, oldest first.
std::vector<std::string> last_rows(int view_before) {
    // A start of 0 returns the whole view, which equals one call's rows only when the view was
    // cleared just before that call.
    std::vector<std::string> rows;
    for (int k = view_before; k < console_view_size(); k++) rows.push_back(console_view_row(k));
    return rows;
}

// A row is closed as soon as it holds 60 characters, so an exact multiple ends with an empty row:
// 60 gives {60, 0} and 120 gives {60, 60, 0}, while 59 stays in one row.
struct RowCase {
    size_t length;
    std::vector<size_t> row_lengths;
};

class DebugfRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(DebugfRows, CutsTheMessageIntoSixtyCharacterRows) {
    const RowCase& c = GetParam();
    console_clear_view();
    std::string message;
    // The alphabet repeats every 26 letters, which does not divide 60, so neighbouring full rows
    // differ and a swapped or repeated row shows up in the joined text.
    for (size_t i = 0; i < c.length; i++) message += (char)('a' + i % 26);

    testing::internal::CaptureStdout();
    EXPECT_EQ(debugf("%s", message.c_str()), 0);
    std::string printed = testing::internal::GetCapturedStdout();

    // For the 700-character case 510 characters remain: eight rows of 60 make 480, and the ninth
    // takes the last 30.
    std::string kept = message.substr(0, 510);
    EXPECT_EQ(printed, kept) << "printed as formatted, cut to 510 characters";
    std::vector<std::string> rows = last_rows(0);
    // This must stop the test on a mismatch, because the loop below indexes row_lengths by the row
    // count.
    ASSERT_EQ(rows.size(), c.row_lengths.size());
    std::string joined;
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_EQ(rows[i].size(), c.row_lengths[i]) << "row " << i;
        joined += rows[i];
    }
    EXPECT_EQ(joined, kept);
}

INSTANTIATE_TEST_SUITE_P(Lengths, DebugfRows,
                         ::testing::Values(RowCase{0, {0}}, RowCase{59, {59}}, RowCase{60, {60, 0}},
                                           RowCase{120, {60, 60, 0}}, RowCase{61, {60, 1}},
                                           RowCase{700, {60, 60, 60, 60, 60, 60, 60, 60, 30}}));

TEST(DebugfRing, KeepsNewlinesAndTabsInsideRows) {
    console_clear_view();
    testing::internal::CaptureStdout();
    debugf("one\ttwo\nthree %d\n", 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "one\ttwo\nthree 3\n");
    ASSERT_EQ(console_view_size(), 1);
    EXPECT_STREQ(console_view_row(0), "one\ttwo\nthree 3\n");
}

TEST(DebugfRing, WrapsAfterTheLastRow) {
    console_clear_view();
    // Starting at the ring's last row makes 130 characters cross the end: 60 go to row 2047, 60 to
    // row 0 and 10 to row 1, leaving index at 2, the next row to write.
    dmesg.index = 2047;
    std::string message(130, 'x');
    testing::internal::CaptureStdout();
    debugf("%s", message.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dmesg.index, 2);
    EXPECT_EQ(std::string(dmesg.text[2047]), std::string(60, 'x'));
    EXPECT_EQ(std::string(dmesg.text[0]), std::string(60, 'x'));
    EXPECT_EQ(std::string(dmesg.text[1]), std::string(10, 'x'));
    ASSERT_EQ(console_view_size(), 3);
    // Both sides are character pointers, so this compares addresses: a view row is the ring's own
    // storage and not a copy.
    EXPECT_EQ(console_view_row(0), dmesg.text[2047]);
    EXPECT_EQ(console_view_row(2), dmesg.text[1]);
}

TEST(DebugfRing, ViewNeverGrowsBeyondTheRing) {
    console_clear_view();
    testing::internal::CaptureStdout();
    // Each line is shorter than 60 characters and takes one row, so after 5000 calls the oldest
    // row kept is 5000 - 2048 = 2952.
    for (int i = 0; i < 5000; i++) debugf("line %d", i);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(console_view_size(), console_ring_t::rows);
    // Oldest first: the view holds the newest 2048 rows, the last one written last.
    EXPECT_STREQ(console_view_row(console_ring_t::rows - 1), "line 4999");
    EXPECT_STREQ(console_view_row(0), "line 2952");
    console_clear_view();
    EXPECT_EQ(console_view_size(), 0);
    // The newest row lies one before index; adding the row count before the modulo keeps the
    // result in range when index is 0.
    EXPECT_STREQ(dmesg.text[(dmesg.index + console_ring_t::rows - 1) % console_ring_t::rows], "line 4999")
        << "clearing the view keeps the ring's text";
}

}  // namespace
