// One loaded sound: the record the sound system keeps per sound id, filled from a RIFF WAVE
// file, an Ogg Vorbis file or a Doom sound lump.
#pragma once

#include <cstdint>

class Archives;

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

// The format tag of plain PCM, the only one played.
const uint16_t wave_format_pcm = 1;
// The largest sound file read from disk, and the longest accepted name.
const int wave_file_cap = 64 * 1024 * 1024;
const int wave_name_cap = 512;
// The most bytes of samples an Ogg Vorbis file may decode to (about 25 minutes of 44.1 kHz stereo).
const int ogg_decoded_cap = 256 * 1024 * 1024;
// The memory the Ogg Vorbis decoder works in (the shipped files need up to about 200 KB).
const int ogg_decoder_memory = 2 * 1024 * 1024;

// Walks RIFF chunks from p while a whole chunk header fits before end. Each chunk's size goes to
// *size; returns the body of the first chunk with that tag, or null. A negative size, or a body
// that runs past end, ends the walk (*size keeps that chunk's size); odd bodies are padded to a
// whole word as RIFF writes them.
char* find_chunk(char* p, const char* tag, int* size, const char* end);

// Reads a RIFF WAVE image of `size` bytes: fills w.fmt (into the image), w.data, w.length
// (clamped to the image and to whole sample frames) and w.duration. False after a message naming
// `name` for anything that is not 8- or 16-bit PCM with one or two channels and a usable rate.
bool parse_wave(const char* name, char* image, int size, wave_t& w);

// True for a sound name that may be read from disk: it starts with "media/" and passes the strict
// relative-path rule. The file itself must also be a regular one under wave_file_cap.
bool wave_disk_name(const char* name);

// Finds the file image of a sound: a name starting with "media/" from disk; any other name from
// the first archive that holds it; last the member of that name in "media/PAK0.PAK". A new[] buffer (the caller deletes it)
// or null after "Unable to load wave %s\n".
char* find_wave_image(const char* name, const Archives& archives, int* size);

// True for an image that starts as an Ogg stream does.
bool is_ogg_image(const char* image, int size);
// Decodes a whole Ogg Vorbis image into interleaved 16-bit samples (malloc'd: the caller frees
// them), `bytes` long, and describes them in `format` (16-bit PCM at the stream's channels and
// rate). False after a message naming `name` for an image that does not decode (also within
// ogg_decoder_memory) or holds no samples, has other than one or two channels or a rate of 0 or
// above 384 kHz, or would decode to more than ogg_decoded_cap bytes.
bool decode_ogg(const char* name, const char* image, int size, wave_format_t& format, short*& samples, int& bytes);
