// One loaded sound: the record the sound system keeps per sound id, filled from a RIFF WAVE
// file, an Ogg Vorbis file or a Doom sound lump.
#pragma once

#include <cstdint>

// The 16-byte format block, laid out exactly as the RIFF "fmt " chunk body (little-endian), so a
// WAVE file's record can point straight into its file image.
#pragma pack(push, 1)
struct wave_format_t {
    uint16_t format_tag;
    uint16_t channels;
    uint32_t sample_rate;
    uint32_t byte_rate;
    uint16_t block_align;
    uint16_t bits_per_sample;
};
#pragma pack(pop)
static_assert(sizeof(wave_format_t) == 16, "the RIFF fmt chunk body is 16 bytes");

// A record whose load failed is all zero.
struct wave_t {
    char name[512];       // the file or member name asked for (at most 511 characters)
    wave_format_t* fmt;   // into `file` for a WAVE file; supplied by the caller for Ogg and Doom
    char* data;           // first sample byte
    int length;           // sample data bytes
    int duration;         // whole seconds, truncated
    char* file;           // the loaded file image, owned by the record
    unsigned buffer;      // the sound buffer holding the samples, 0 for none
};
