// Logging into standard output and the console ring shared by the log and the in-game console.
#pragma once

#include <cstddef>

// printf-style; the text is cut to 510 characters, printed as formatted, and stored in the ring in
// rows of at most 60 characters. Always returns 0.
int debugf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The ring of console rows. Log text and console replies take rows in one order, so they
// interleave as they were produced. The console draws the "view": the rows taken since it was
// last cleared, oldest first, at most the ring's size - a view of the ring that never grows.
struct console_ring_t {
    static constexpr int rows = 2048;
    static constexpr int row_size = 1024;
    char text[rows][row_size];
    int index;  // next row to take
    int count;  // rows in the view, at most `rows`
};

extern console_ring_t dmesg;

// Takes the next row of the ring (wrapping after the last) and adds it to the view.
char* console_take_row();
// Rows in the view and the k-th of them, oldest first (k from 0 to console_view_size() - 1).
int console_view_size();
const char* console_view_row(int k);
// Empties the view; the ring's text stays.
void console_clear_view();
