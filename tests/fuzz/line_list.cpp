// Fuzzes the reader of the text lists start-up reads (media/pk3list.txt, cmdlist.txt,
// sv_master.txt, hacklist.txt): every kept line lies in the file buffer, is terminated there and
// holds no newline, and no more lines are kept than there is room for.
#include <cstdint>
#include <cstring>
#include <string>

#include "files/files.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string path = fuzz_file("list.txt", text);
    const unsigned capacity = 16;
    char* lines[capacity + 1];
    lines[capacity] = nullptr;
    unsigned count = 0;
    char* file = nullptr;
    newlinelist(path.c_str(), lines, capacity, count, &file);
    if (!file || count > capacity || lines[capacity]) __builtin_trap();
    for (unsigned i = 0; i < count; i++) {
        if (lines[i] < file || lines[i] > file + size) __builtin_trap();
        size_t n = strnlen(lines[i], (size_t)(file + size - lines[i]) + 1);
        if (lines[i] + n > file + size || strchr(lines[i], '\n')) __builtin_trap();
    }
    delete[] file;
    return 0;
}
