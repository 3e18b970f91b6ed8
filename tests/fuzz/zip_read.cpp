// Fuzzes the pk3 reader: the end record search, the central directory walk, the local headers and
// the member data (stored and deflated), through the calls the engine makes: the member list,
// the directory check and member lookups. Every member that comes back is followed by a NUL.
#include <cstdint>
#include <cstring>
#include <string>

#include "fixtures/zip_writer.h"
#include "fuzz_input.h"
#include "files/junzip.h"

namespace {

std::string base_archive() {
    ZipWriter z;
    z.add("scripts/a.shader", "textures/a\n{\n}\n", false);
    std::string map;
    for (int i = 0; i < 400; i++) map += char("IBSP map data "[i % 14] + i / 14 % 5);
    z.add("maps/b.bsp", map);
    z.add("Sound/C.wav", "RIFF and then a wave", true).data_descriptor = true;
    z.add("empty", "", false);
    z.comment = "pk3";
    return z.bytes();
}

const char* const base_names[] = {"scripts/a.shader", "maps/b.bsp", "sound/c.wav", "empty"};

// Reads a member and checks what a caller relies on: a buffer of size + 1 bytes ending in a NUL.
bool read_checked(const std::string& path, const char* member) {
    unsigned char* data = nullptr;
    int size = -1;
    int result = get_zipfile(path.c_str(), member, &data, &size);
    if (result != 0 && (data || size != 0)) __builtin_trap();
    if (!data) {
        if (size != 0) __builtin_trap();
        return false;
    }
    if (size < 0 || data[size] != '\0') __builtin_trap();
    delete[] data;
    return true;
}

}  // namespace

// The patched archive must start out readable, or the patches test nothing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string path = fuzz_file("base.pk3", base_archive());
    for (const char* name : base_names)
        if (!read_checked(path, name)) __builtin_trap();
    if (check_zipfile(path.c_str()) != 0) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = base_archive();
    std::string path = fuzz_file("a.pk3", patched(base, data, size));

    check_zipfile(path.c_str());
    static char names[2048];
    names[0] = '\0';
    list_zipfile(path.c_str(), names, (int)sizeof(names));
    if (!memchr(names, '\0', sizeof(names))) __builtin_trap();
    // The listed names (a few) and the base archive's names.
    int asked = 0;
    for (char* line = strtok(names, "\n"); line && asked < 8; line = strtok(nullptr, "\n"), asked++)
        read_checked(path, line);
    for (const char* name : base_names) read_checked(path, name);
    return 0;
}
