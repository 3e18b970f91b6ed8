// Scanners of the engine's text (console lines, menu and state files, shader scripts, entity text)
// and the ring of text rows behind the console, chat and notification displays. One copy of each,
// so every reader agrees on what white space is and where a word ends.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

// The white space of commands and entity text: blank, tab and the line ends.
inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// is_space with the vertical tab and the form feed: the C library's white space, which the menu
// files and shader scripts are written against.
inline bool is_blank(char c) { return is_space(c) || c == '\v' || c == '\f'; }
// The blank character alone: where a tab belongs to the text.
inline bool is_plain_space(char c) { return c == ' '; }

// p moved past the characters `skip` accepts (never past the terminator).
template <class C, class Skip>
C* skip_while(C* p, Skip skip) {
    while (*p && skip(*p)) p++;
    return p;
}

// Characters of the word at p: up to the terminator or the first one `separator` accepts.
template <class Separator>
size_t word_length(const char* p, Separator separator) {
    size_t n = 0;
    while (p[n] && !separator(p[n])) n++;
    return n;
}

// The next word at or after p: its start, past the separators (the terminator when there is no
// word), and its length in n.
template <class C, class Separator>
C* next_word(C* p, size_t& n, Separator separator) {
    p = skip_while(p, separator);
    n = word_length(p, separator);
    return p;
}

// Cuts text into its words in place: each separator before a word becomes a terminator, and
// words receives the starts of at most `max` words. Once `max` words are taken the rest of the
// text stays joined to the last one.
template <class Separator>
int split_words(char* text, char** words, int max, Separator separator) {
    int count = 0;
    char* p = text;
    while (*p && count < max) {
        while (separator(*p)) *p++ = '\0';
        if (!*p) break;
        words[count++] = p;
        while (*p && !separator(*p)) p++;
    }
    return count;
}

// True when s ends with tail.
inline bool ends_with(const char* s, const char* tail) {
    size_t a = strlen(s), b = strlen(tail);
    return a >= b && strcmp(s + a - b, tail) == 0;
}

// True when s holds only ASCII letters, digits and blanks: the rule of player and host names and
// of the message of the day. False for a null.
inline bool alphanumeric_space(const char* s) {
    if (!s) return false;
    for (; *s; s++) {
        const char ch = *s;
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' '))
            return false;
    }
    return true;
}

// The text at p without the leading and trailing characters `trim` accepts: its start, and its
// length in n.
template <class C, class Trim>
C* trimmed(C* p, size_t& n, Trim trim) {
    p = skip_while(p, trim);
    n = strlen(p);
    while (n > 0 && trim(p[n - 1])) n--;
    return p;
}

// The text after an opening double quote at p, up to the next double quote or the terminator:
// its start, and its length in n. Null when p does not open with a quote.
inline const char* quoted_text(const char* p, size_t& n) {
    if (*p != '"') return nullptr;
    p++;
    n = strcspn(p, "\"");
    return p;
}

// Copies n characters of text into out, cut to size - 1, and terminates it (size above 0): the
// number of characters kept.
inline size_t copy_cut(char* out, size_t size, const char* text, size_t n) {
    size_t kept = n < size - 1 ? n : size - 1;
    memcpy(out, text, kept);
    out[kept] = '\0';
    return kept;
}

// The decimal number at the start of s (after white space) as strtol reads it, bounded to the
// range of int; 0 when there is none.
inline int to_int(const char* s) {
    long v = strtol(s, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int)v;
}

// A fixed ring of text rows and the view a display draws: the rows taken since the view was last
// cleared, oldest first, at most the ring's size. A reused row leaves the view with its old text,
// so the view never grows past the ring and never lists a row twice.
template <int Rows>
struct text_ring_t {
    static constexpr int rows = Rows;
    static constexpr int row_size = 1024;
    char text[Rows][row_size];
    int index;  // next row to take
    int count;  // rows in the view, at most Rows

    // The next row (wrapping after the last), added to the view.
    char* take() {
        char* row = text[index];
        index = (index + 1) % Rows;
        if (count < Rows) count++;
        return row;
    }
    int size() const { return count; }
    // The k-th row of the view, oldest first; "" outside the view.
    const char* row(int k) const {
        if (k < 0 || k >= count) return "";
        int first = (index - count + Rows) % Rows;
        return text[(first + k) % Rows];
    }
    // Empties the view; the ring's text stays.
    void clear() { count = 0; }
};
