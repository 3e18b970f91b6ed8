// Fuzzes the reading of a master's answer: it never reads past its input, every line it prints is
// printable text, and it lists at most one entry per whole record.
#include <cstdint>
#include <string>
#include <vector>

#include "net/master.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> in(data, data + size);  // exactly sized, so an over-read is caught
    std::string lines;
    int entries = 0;
    const master_reply_t r = read_master_reply(in.data(), in.size(), lines, entries);
    if (entries < 0 || (size_t)entries > size / MASTER_RECORD_SIZE) __builtin_trap();
    if (r == MASTER_REPLY_IGNORED && (entries != 0 || !lines.empty())) __builtin_trap();
    for (char c : lines)
        if (c != '\n' && (c < 0x20 || c > 0x7e)) __builtin_trap();
    return 0;
}
