// Fuzzes the Doom WAD reader and the description of the sound lump it finds: the lump and the
// samples described lie inside the file buffer.
#include <cstdint>
#include <string>

#include "fixtures/sound_writer.h"
#include "fuzz_input.h"
#include "files/pak.h"
#include "sound/wave.h"

namespace {

std::string base_wad() {
    return wad_file({{"", "nameless"},
                     {"DSTELE", dmx_lump(11025, std::string(40, '\x90'))},
                     {"DSTELEPT", dmx_lump(11025, std::string(100, '\x70'))},
                     {"DSPISTOL", dmx_lump(22050, std::string(10, '\x80'), 1000)}});
}

// Finds the lump and describes it; true when a sound came out.
bool read_checked(const std::string& path, const char* lump_name, int file_size) {
    char* buffer = nullptr;
    int size = -1;
    char* lump = get_wadfile(path.c_str(), lump_name, &size, &buffer);
    bool sound = false;
    if (lump) {
        if (!buffer || lump < buffer || size < 0 || lump - buffer > file_size - size) __builtin_trap();
        wave_format_t format = {};
        wave_t wave = {};
        wave.fmt = &format;
        if (lump_to_wave(lump, size, &wave)) {
            if (wave.length < 0 || wave.data < lump || wave.data + wave.length > lump + size) __builtin_trap();
            // Every sample described is read once, so one outside the buffer is caught.
            unsigned sum = 0;
            for (int i = 0; i < wave.length; i++) sum += (unsigned char)wave.data[i];
            volatile unsigned kept = sum;
            (void)kept;
            sound = true;
        }
    }
    delete[] buffer;
    return sound;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string base = base_wad();
    std::string path = fuzz_file("base.wad", base);
    if (!read_checked(path, "DSTELEPT", (int)base.size())) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = base_wad();
    std::string image = patched(base, data, size);
    std::string path = fuzz_file("doom1.wad", image);
    for (const char* name : {"DSTELEPT", "DSPISTOL", "DSTELE"}) read_checked(path, name, (int)image.size());
    return 0;
}
