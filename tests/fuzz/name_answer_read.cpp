// Fuzzes the reading of a name-query answer: no read past the input, and only printable text out.
#include <cstdint>
#include <string>
#include <vector>

#include "net/name_query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> in(data, data + size);
    std::string text;
    read_name_answer(in.data(), in.size(), text);
    if (text.size() > NAME_ANSWER_SIZE) __builtin_trap();
    for (char c : text)
        if (c < 0x20 || c > 0x7e) __builtin_trap();
    return 0;
}
