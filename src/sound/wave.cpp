// Reading sound files: the RIFF WAVE walk and where a sound's file image comes from. No sound
// device is involved, so both programs share it.
#include "sound/wave.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/common.h"
#include "files/files.h"
#include "files/archives.h"
#include "files/pak.h"

char* find_chunk(char* p, const char* tag, int* size, const char* end) {
    int dummy = 0;
    if (!size) size = &dummy;
    if (!p || !end || !tag) return nullptr;
    while (end - p >= 8) {
        int32_t n = (int32_t)read_le32(p + 4);
        *size = n;
        char* body = p + 8;
        if (n < 0 || n > end - body) {
            // The one chunk allowed to run past the end is the one asked for: its caller clamps.
            if (n >= 0 && memcmp(p, tag, 4) == 0) return body;
            return nullptr;
        }
        if (memcmp(p, tag, 4) == 0) return body;
        long long next = (long long)n + (n & 1);
        if (next >= end - body) break;
        p = body + next;
    }
    return nullptr;
}

bool parse_wave(const char* name, char* image, int size, wave_t& w) {
    if (!name) name = "";
    if (!image || size < 12 || memcmp(image, "RIFF", 4) != 0 || memcmp(image + 8, "WAVE", 4) != 0) {
        debugf("%s is not a wave file.\n", name);
        return false;
    }
    // The chunks end where the RIFF header says, but never past the image.
    int32_t riff_size = (int32_t)read_le32(image + 4);
    const char* end = image + size;
    if (riff_size >= 4 && (long long)riff_size + 8 < size) end = image + 8 + riff_size;

    int fmt_size = 0, data_size = 0;
    char* fmt = find_chunk(image + 12, "fmt ", &fmt_size, end);
    char* data = find_chunk(image + 12, "data", &data_size, end);
    if (!fmt || !data) {
        debugf("%s is not a wave file.\n", name);
        return false;
    }
    if (fmt_size < (int)sizeof(wave_format_t) || end - fmt < (ptrdiff_t)sizeof(wave_format_t)) {
        debugf("%s has a format chunk of %d bytes, not at least %d.\n", name, fmt_size, (int)sizeof(wave_format_t));
        return false;
    }
    wave_format_t* f = (wave_format_t*)fmt;
    if (f->format_tag != wave_format_pcm || (f->bits_per_sample != 8 && f->bits_per_sample != 16) ||
        (f->channels != 1 && f->channels != 2)) {
        debugf("%s is not 8- or 16-bit PCM in one or two channels (format %u, %u bits, %u channels).\n", name,
               (unsigned)f->format_tag, (unsigned)f->bits_per_sample, (unsigned)f->channels);
        return false;
    }
    int frame = f->channels * f->bits_per_sample / 8;
    long long bytes_per_second = (long long)frame * f->sample_rate;
    if (bytes_per_second == 0) {
        debugf("%s is not a wave file.\n", name);
        return false;
    }
    long long length = data_size;
    if (length > end - data) length = end - data;
    length -= length % frame;
    w.fmt = f;
    w.data = data;
    w.length = (int)length;
    w.duration = (int)(length / bytes_per_second);
    return true;
}

bool wave_disk_name(const char* name) {
    return name && strncmp(name, "media/", 6) == 0 && safe_relative_path(name, wave_name_cap);
}

char* find_wave_image(const char* name, const Archives& archives, int* size) {
    if (size) *size = 0;
    if (!name) return nullptr;
    if (!safe_relative_path(name, wave_name_cap)) {
        debugf("Unable to load wave %.64s: not a safe relative name\n", name);
        return nullptr;
    }
    int n = 0;
    char* image = archives.read_media(name, wave_file_cap, &n);
    if (!image) image = get_pakfile("media/PAK0.PAK", name, &n);
    if (!image) {
        debugf("Unable to load wave %s\n", name);
        return nullptr;
    }
    if (size) *size = n;
    return image;
}
