// Fuzzes the Quake PACK reader: header, directory and member bounds. A member that comes back has
// exactly the size reported.
#include <cstdint>
#include <string>

#include "fixtures/sound_writer.h"
#include "fuzz_input.h"
#include "files/pak.h"

namespace {

// The second member has a NUL inside, hence its explicit length of 9: a reader that measured it as
// a string would report 4. The third name takes all 56 bytes, leaving no room for a terminator.
std::string base_pak() {
    return pak_archive({{"sound/misc/menu1.wav", wav_file(1, 11025, 8, std::string(64, '\x80'))},
                        {"sound/Weapons/fire.wav", std::string("bang\0bang", 9)},
                        {std::string(56, 'n'), "a name filling the whole field"}});
}

// The last name differs from the second only in case. Startup demands just the first two.
const char* const base_names[] = {"sound/misc/menu1.wav", "sound/Weapons/fire.wav", "sound/weapons/fire.wav"};

bool read_checked(const std::string& path, const char* name) {
    // Starts at -1 so that the check for 0 after a failed lookup proves the reader wrote the size
    // itself.
    int size = -1;
    char* data = get_pakfile(path.c_str(), name, &size);
    if (!data) {
        if (size != 0) __builtin_trap();
        return false;
    }
    if (size < 0) __builtin_trap();
    // Volatile keeps the compiler from dropping the read; an empty member has no last byte to
    // touch.
    volatile char last = size ? data[size - 1] : 0;  // the whole reported size is there
    (void)last;
    delete[] data;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string path = fuzz_file("base.pak", base_pak());
    if (!read_checked(path, base_names[0]) || !read_checked(path, base_names[1])) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = base_pak();
    std::string path = fuzz_file("PAK0.PAK", patched(base, data, size));
    for (const char* name : base_names) read_checked(path, name);
    std::string full(56, 'n');
    read_checked(path, full.c_str());
    return 0;
}
