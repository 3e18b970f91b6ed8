/*
 * Formats log text, prints it and stores it in the ring that the console view reads.
 */
#include "engine/common.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

console_ring_t dmesg;

char* console_take_row() { return dmesg.take(); }

int console_view_size() { return dmesg.size(); }

const char* console_view_row(int k) { return dmesg.row(k); }

void console_clear_view() { dmesg.clear(); }

int debugf(const char* format, ...) {
    char buffer[512];
    memset(buffer, 0, sizeof(buffer));
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, 511, format, args);
    va_end(args);
    fputs(buffer, stdout);

    const int row_chars = 60;
    const char* text = buffer;
    size_t left = strlen(buffer);
    char* row = console_take_row();
    // 130 characters give rows of 60, 60 and 10. Exactly 60 give a full row and an empty one,
    // since the last copy always brings the terminator.
    while (left >= (size_t)row_chars) {
        memcpy(row, text, row_chars);
        row[row_chars] = '\0';
        text += row_chars;
        left -= row_chars;
        row = console_take_row();
    }
    memcpy(row, text, left + 1);
    return 0;
}
