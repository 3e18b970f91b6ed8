// Logging into standard output and the console ring shared by the log and the in-game console.
#pragma once

#include <cstddef>

#include "files/text.h"

// printf-style; the text is cut to 510 characters, printed as formatted, and stored in the ring in
// rows of at most 60 characters. Always returns 0.
int debugf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The ring of console rows. Log text and console replies take rows in one order, so they
// interleave as they were produced. The console draws the view of the ring.
using console_ring_t = text_ring_t<2048>;

extern console_ring_t dmesg;

// Takes the next row of the ring (wrapping after the last) and adds it to the view.
char* console_take_row();
// Rows in the view and the k-th of them, oldest first (k from 0 to console_view_size() - 1).
int console_view_size();
const char* console_view_row(int k);
// Empties the view; the ring's text stays.
void console_clear_view();
