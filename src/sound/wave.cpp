// Reading sound files: the RIFF WAVE walk, the Ogg Vorbis decode and where a sound's file image
// comes from. No sound device is involved, so both programs share it.
#include "sound/wave.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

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
    if (!safe_sound_name(name, wave_name_cap)) {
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

bool is_ogg_image(const char* image, int size) { return image && size >= 4 && memcmp(image, "OggS", 4) == 0; }

namespace {

// The second packet of the stream (the comment header), gathered from its pages; false when the
// pages do not hold it whole or it grows past `cap` bytes.
bool ogg_second_packet(const unsigned char* p, size_t size, size_t cap, std::vector<unsigned char>& packet) {
    packet.clear();
    size_t page = 0;
    int packets_done = 0;
    while (page + 27 <= size && memcmp(p + page, "OggS", 4) == 0) {
        size_t segments = p[page + 26];
        size_t body = page + 27 + segments;
        if (body > size) return false;
        for (size_t i = 0; i < segments; i++) {
            size_t length = p[page + 27 + i];
            if (body + length > size) return false;
            if (packets_done == 1) {
                if (packet.size() + length > cap) return false;
                packet.insert(packet.end(), p + body, p + body + length);
            }
            body += length;
            if (length < 255 && ++packets_done == 2) return true;
        }
        page = body;
    }
    return false;
}

// The comment header's lengths come from the file and the decoder takes them as they are: a
// count beyond the packet makes it ask for memory it cannot have and then walk the list it did
// not get. So every length must fit in the packet, and all of it in a share of the decoder's
// memory; the decoder itself checks the rest of the stream.
bool ogg_comments_fit(const unsigned char* p, size_t size) {
    const size_t budget = ogg_decoder_memory / 4;
    std::vector<unsigned char> c;
    if (!ogg_second_packet(p, size, budget, c)) return false;
    const size_t n = c.size();
    if (n < 7 + 8 || c[0] != 3 || memcmp(&c[1], "vorbis", 6) != 0) return false;
    size_t at = 7;
    auto text = [&](size_t& used) {
        if (n - at < 4) return false;
        uint32_t length = read_le32(&c[at]);
        at += 4;
        if (length > n - at) return false;
        at += length;
        used += (length + 1 + 7) & ~(size_t)7;
        return true;
    };
    size_t used = 0;
    if (!text(used) || n - at < 4) return false;
    uint32_t count = read_le32(&c[at]);
    at += 4;
    if (count > (n - at) / 4) return false;
    used += (size_t)count * sizeof(char*);
    for (uint32_t i = 0; i < count; i++)
        if (!text(used)) return false;
    return used <= budget;
}

}  // namespace

bool decode_ogg(const char* name, const char* image, int size, wave_format_t& format, short*& samples, int& bytes) {
    samples = nullptr;
    bytes = 0;
    if (!name) name = "";
    // The decoder's own tables live in an arena of fixed size: lengths read from the stream
    // (a header's text, the codebooks) can then never ask for more memory than that.
    std::vector<char> arena(ogg_decoder_memory);
    stb_vorbis_alloc alloc = {arena.data(), (int)arena.size()};
    int error = 0;
    const unsigned char* bytes_in = (const unsigned char*)image;
    stb_vorbis* v = image && size > 0 && ogg_comments_fit(bytes_in, (size_t)size)
                        ? stb_vorbis_open_memory(bytes_in, size, &error, &alloc)
                        : nullptr;
    if (!v) {
        debugf("Unable to decode ogg %s\n", name);
        return false;
    }
    stb_vorbis_info info = stb_vorbis_get_info(v);
    if ((info.channels != 1 && info.channels != 2) || info.sample_rate == 0 || info.sample_rate > 384000) {
        debugf("Unable to play ogg %s (%d channels at %u Hz)\n", name, info.channels, info.sample_rate);
        stb_vorbis_close(v);
        return false;
    }
    // Pulled a block at a time so that a stream which decodes to more than the cap is refused
    // before it is held: a few bytes of a packet can stand for thousands of samples.
    const int channels = info.channels;
    const int block = 4096;
    long long capacity = 0, used = 0;  // in shorts
    short* out = nullptr;
    for (;;) {
        if (used + (long long)block * channels > capacity) {
            long long grown = capacity ? capacity * 2 : (long long)block * channels * 16;
            if (grown * 2 > ogg_decoded_cap) grown = ogg_decoded_cap / 2;
            if (grown < used + (long long)block * channels) {
                debugf("Unable to play ogg %s: more than %d bytes of samples\n", name, ogg_decoded_cap);
                free(out);
                stb_vorbis_close(v);
                return false;
            }
            short* bigger = (short*)realloc(out, (size_t)grown * sizeof(short));
            if (!bigger) {
                debugf("Unable to decode ogg %s: out of memory\n", name);
                free(out);
                stb_vorbis_close(v);
                return false;
            }
            out = bigger;
            capacity = grown;
        }
        int frames = stb_vorbis_get_samples_short_interleaved(v, channels, out + used, block * channels);
        if (frames <= 0) break;
        used += (long long)frames * channels;
    }
    stb_vorbis_close(v);
    if (used == 0) {
        debugf("Unable to decode ogg %s: no samples\n", name);
        free(out);
        return false;
    }
    format.format_tag = wave_format_pcm;
    format.channels = (uint16_t)channels;
    format.sample_rate = info.sample_rate;
    format.byte_rate = info.sample_rate * (uint32_t)channels * 2;
    format.block_align = (uint16_t)(channels * 2);
    format.bits_per_sample = 16;
    samples = out;
    bytes = (int)(used * 2);
    return true;
}
