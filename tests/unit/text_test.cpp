// The text scanners every reader shares: white space classes, words, trimming, quoted text,
// bounded copies, numbers, and the ring of text rows.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "files/text.h"

namespace {

// The three classes nest: is_plain_space takes only ' ', is_space adds tab, carriage return and
// line feed, and is_blank adds vertical tab and form feed to those. The terminator belongs to none
// of them, so a scan that skips a class stops at the end of the text by itself.
TEST(TextClasses, SpaceBlankAndPlainSpaceDifferOnTheSameCharacters) {
    struct Case {
        char c;
        bool space, blank, plain;
    };
    const Case cases[] = {
        {' ', true, true, true},    {'\t', true, true, false},  {'\r', true, true, false},
        {'\n', true, true, false},  {'\v', false, true, false}, {'\f', false, true, false},
        {'a', false, false, false}, {'\0', false, false, false}, {'"', false, false, false},
        {(char)0xA0, false, false, false},
    };
    // The character goes into the failure message as its unsigned code, since most of these would
    // be unreadable if printed as they are.
    for (const Case& c : cases) {
        EXPECT_EQ(is_space(c.c), c.space) << (int)(unsigned char)c.c;
        EXPECT_EQ(is_blank(c.c), c.blank) << (int)(unsigned char)c.c;
        EXPECT_EQ(is_plain_space(c.c), c.plain) << (int)(unsigned char)c.c;
    }
}

// Every word of the text in order, by next_word.
std::vector<std::string> words_of(const char* text, bool (*separator)(char)) {
    std::vector<std::string> out;
    size_t n = 0;
    // The length comes back through n, and a length of 0 is the only end signal. Resuming at p + n
    // lands on the separator or terminator right after the word, so no character is skipped or
    // read past the end.
    for (const char* p = next_word(text, n, separator); n > 0; p = next_word(p + n, n, separator))
        out.emplace_back(p, n);
    return out;
}

TEST(TextWords, NextWordSkipsSeparatorsAndStopsAtTheTerminator) {
    EXPECT_EQ(words_of("  map \t q3dm1\r\n", is_space), (std::vector<std::string>{"map", "q3dm1"}));
    EXPECT_EQ(words_of("a\tb  c", is_plain_space), (std::vector<std::string>{"a\tb", "c"}));
    // Vertical tab is a separator for is_blank but not for is_space, so the same text gives one
    // word here and two on the next check.
    EXPECT_EQ(words_of("x\vy", is_space), (std::vector<std::string>{"x\vy"}));
    EXPECT_EQ(words_of("x\vy", is_blank), (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(words_of("", is_space).empty());
    EXPECT_TRUE(words_of(" \t\r\n", is_space).empty());

    // Starting from 99 shows that next_word itself sets n to 0 when it finds no word.
    size_t n = 99;
    const char* text = "   ";
    EXPECT_EQ(next_word(text, n, is_space), text + 3) << "at the terminator when there is no word";
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(word_length("$d_fov rest", is_blank), 6u);
}

TEST(TextWords, SplitWordsCutsInPlaceAndKeepsTheRestOnTheLastWord) {
    struct Case {
        const char* text;
        int max;
        std::vector<std::string> words;
    };
    // With a maximum of 2, "one two three four" is cut once, after "one"; the second word then
    // keeps its inner spaces. Text without words gives a count of 0.
    const Case cases[] = {
        {"  one two  three ", 8, {"one", "two", "three"}},
        {"one two three four", 2, {"one", "two three four"}},
        {"", 4, {}},
        {"   ", 4, {}},
        {"single", 1, {"single"}},
    };
    for (const Case& c : cases) {
        // The split writes into the text, so each case works on its own copy instead of the
        // literal. The words are pointers into this buffer and are valid only as long as it is.
        std::string buffer(c.text);
        std::unique_ptr<char*[]> words(new char*[c.max]);
        int count = split_words(&buffer[0], words.get(), c.max, is_plain_space);
        ASSERT_EQ(count, (int)c.words.size()) << c.text;
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(std::string(words[i]), c.words[i]) << c.text;
            EXPECT_GE(words[i], &buffer[0]) << "the words point into the text itself";
            EXPECT_LT(words[i], &buffer[0] + buffer.size());
        }
    }
}

TEST(TextTrim, TrimmedLeavesOutBothEndsOfTheClass) {
    struct Case {
        const char* text;
        bool (*trim)(char);
        const char* kept;
    };
    // Only the ends are trimmed, and only of the given class: "\tcmd\t " loses its last space
    // under is_plain_space, but the tabs stay because they are not in that class.
    const Case cases[] = {
        {"  \t\"cmd arg\" \r\n", is_space, "\"cmd arg\""},
        {"\tcmd\t ", is_plain_space, "\tcmd\t"},
        {"   ", is_space, ""},
        {"", is_space, ""},
        {"a", is_space, "a"},
    };
    for (const Case& c : cases) {
        size_t n = 99;
        const char* p = trimmed(c.text, n, c.trim);
        EXPECT_EQ(std::string(p, n), c.kept) << c.text;
    }
}

TEST(TextQuoted, QuotedTextRunsToTheNextQuoteOrTheEnd) {
    size_t n = 0;
    const char* p = quoted_text("\"say hi\" tail", n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, n), "say hi");
    p = quoted_text("\"unterminated", n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, n), "unterminated");
    // An empty quoted text is a valid pointer with length 0, which keeps it distinct from the null
    // returned when the text does not begin with a quote.
    p = quoted_text("\"\"", n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(quoted_text(" \"late\"", n), nullptr) << "the quote must come first";
    const std::string empty;
    EXPECT_EQ(quoted_text(empty.c_str(), n), nullptr);
}

TEST(TextCopy, CopyCutKeepsAtMostSizeLessOne) {
    char out[6];
    EXPECT_EQ(copy_cut(out, sizeof(out), "abc", 3), 3u);
    EXPECT_STREQ(out, "abc");
    // Six bytes hold five characters and the terminator, and the result is the count copied, 5,
    // not the source length of 8.
    EXPECT_EQ(copy_cut(out, sizeof(out), "abcdefgh", 8), 5u);
    EXPECT_STREQ(out, "abcde");
    EXPECT_EQ(copy_cut(out, sizeof(out), "abcdefgh", 2), 2u) << "only n characters are read";
    EXPECT_STREQ(out, "ab");
    // A size of 1 has room for the terminator alone.
    EXPECT_EQ(copy_cut(out, 1, "abc", 3), 0u);
    EXPECT_STREQ(out, "");
}

TEST(TextNumbers, ToIntReadsTheLeadingNumberBoundedToInt) {
    struct Case {
        const char* text;
        int value;
    };
    // Leading blanks and a sign are accepted, trailing text is ignored, and text with no number
    // gives 0. Values beyond int stop at its limits instead of wrapping.
    const Case cases[] = {
        {"42", 42},           {"  -7 rest", -7},          {"abc", 0},
        {"", 0},              {"99999999999", INT_MAX},   {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX}, {"12abc", 12},
    };
    for (const Case& c : cases) EXPECT_EQ(to_int(c.text), c.value) << c.text;
}

TEST(TextNames, AlphanumericSpaceTakesAsciiLettersDigitsAndBlanksOnly) {
    struct Case {
        const char* text;
        bool ok;
    };
    // Empty text passes while null is refused. Of the white space only ' ' is shown to pass, as
    // the tab case fails, and a byte above ASCII such as 0xE9 is refused whatever the sign of
    // char.
    const Case cases[] = {
        {"Arena 51", true}, {"", true},      {"a/b", false},       {"tab\there", false},
        {"a;quit", false},  {"caf\xe9", false}, {"quote\"", false}, {nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(alphanumeric_space(c.text), c.ok) << (c.text ? c.text : "(null)");
}

TEST(TextEnds, EndsWithComparesTheTail) {
    EXPECT_TRUE(ends_with("maps/q3dm1.bsp", ".bsp"));
    EXPECT_FALSE(ends_with("maps/q3dm1.bsp.txt", ".bsp"));
    // A text shorter than the ending must fail without comparing from before its start.
    EXPECT_FALSE(ends_with("bsp", ".bsp"));
    EXPECT_TRUE(ends_with(".bsp", ".bsp"));
    EXPECT_TRUE(ends_with("anything", ""));
}

TEST(TextRing, ViewHoldsTheNewestRowsOldestFirstAndClearKeepsTheText) {
    static text_ring_t<3> ring;  // zero-filled, as the engine's rings are
    EXPECT_EQ(ring.size(), 0);
    EXPECT_STREQ(ring.row(0), "");
    // Five rows go through three slots in the order 0, 1, 2, 0, 1, so "row 3" and "row 4" replace
    // the two oldest. Slot 2 still holds "row 2", now the oldest, and index ends at 2, the slot
    // after the newest row.
    for (int i = 0; i < 5; i++) snprintf(ring.take(), ring.row_size, "row %d", i);
    ASSERT_EQ(ring.size(), 3);
    EXPECT_STREQ(ring.row(0), "row 2");
    EXPECT_STREQ(ring.row(1), "row 3");
    EXPECT_STREQ(ring.row(2), "row 4");
    EXPECT_STREQ(ring.row(3), "") << "outside the view";
    EXPECT_STREQ(ring.row(-1), "");
    EXPECT_EQ(ring.index, 2);
    ring.clear();
    EXPECT_EQ(ring.size(), 0);
    EXPECT_STREQ(ring.text[1], "row 4") << "clearing the view keeps the ring's text";
    snprintf(ring.take(), ring.row_size, "after");
    ASSERT_EQ(ring.size(), 1);
    EXPECT_STREQ(ring.row(0), "after") << "a reused row is listed once, with its new text";
}

}  // namespace
