// Fuzzes the Ogg Vorbis decode that map music and effects from the archives go through: whatever
// the bytes, it either refuses them or hands back a whole number of frames within the cap,
// described by a 16-bit PCM format block.
#include <cstdint>
#include <cstdlib>

#include "sound/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    wave_format_t format = {};
    short* samples = nullptr;
    int bytes = 0;
    bool ok = decode_ogg("fuzz.ogg", (const char*)data, (int)size, format, samples, bytes);
    if (ok) {
        if (!samples || bytes <= 0 || bytes > ogg_decoded_cap) __builtin_trap();
        if ((format.channels != 1 && format.channels != 2) || format.bits_per_sample != 16) __builtin_trap();
        if (bytes % format.block_align != 0 || format.sample_rate == 0) __builtin_trap();
        // Every sample is readable.
        volatile short last = samples[bytes / 2 - 1];
        (void)last;
    } else if (samples || bytes != 0) {
        __builtin_trap();
    }
    free(samples);
    return 0;
}
