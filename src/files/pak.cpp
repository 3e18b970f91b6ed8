/*
 * Finds a named member in a PACK or WAD archive by walking its directory, and fills a wave_t from
 * a Doom sound lump. get_pakfile reads just the header, the directory and the wanted member, and
 * returns a separate buffer. get_wadfile loads the whole file and returns a pointer into it, so a
 * lump lives only as long as *buffer, and so does a wave that lump_to_wave builds on it.
 */
#include "files/pak.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/common.h"
#include "files/files.h"
#include "sound/wave.h"

char* get_pakfile(const char* archive, const char* name, int* size) {
    // Cleared first, so every failure below reports a size of 0.
    if (size) *size = 0;
    if (!archive || !name) return nullptr;
    FILE* fp = fopen(archive, "rb");
    if (!fp) {
        debugf("error opening %s\n", archive);
        return nullptr;
    }
    char* result = nullptr;
    unsigned char header[12];
    // Stays -1 when the seek or ftell fails, which the test for 12 bytes then rejects.
    long file_size = -1;
    if (fseek(fp, 0, SEEK_END) == 0) file_size = ftell(fp);
    if (file_size < 12 || fseek(fp, 0, SEEK_SET) != 0 || fread(header, 1, 12, fp) != 12) {
        fclose(fp);
        return nullptr;
    }
    // Stored values of 2^31 and above turn negative here and fail the sign tests; the range sums
    // are done in 64 bits so they cannot wrap.
    int32_t dir_offset = (int32_t)read_le32(header + 4);
    int32_t dir_length = (int32_t)read_le32(header + 8);
    if (memcmp(header, "PACK", 4) != 0) {
        debugf("%s: invalid header id\n", archive);
    } else if (dir_length % 64 != 0) {
        debugf("%s: invalid dir length\n", archive);
    } else if (dir_offset < 0 || dir_length < 0 || (long long)dir_offset + dir_length > file_size) {
        debugf("%s: invalid directory\n", archive);
    } else {
        unsigned char* dir = new (std::nothrow) unsigned char[dir_length ? dir_length : 1];
        if (dir && fseek(fp, dir_offset, SEEK_SET) == 0 && fread(dir, 1, dir_length, fp) == (size_t)dir_length) {
            // A name longer than the 56-byte field can match nothing.
            size_t wanted = strlen(name);
            for (int32_t e = 0; e < dir_length / 64 && wanted <= 56; e++) {
                const unsigned char* entry = dir + e * 64;
                // Comparing at most 56 characters also handles a name that fills its field with no
                // terminator. The first matching entry wins.
                if (strncmp((const char*)entry, name, 56) != 0) continue;
                int32_t offset = (int32_t)read_le32(entry + 56);
                int32_t length = (int32_t)read_le32(entry + 60);
                if (offset < 0 || length < 0 || (long long)offset + length > file_size) {
                    debugf("%s: member %.200s lies outside the file\n", archive, name);
                    break;
                }
                // An empty member still gets a one-byte buffer, so null keeps meaning failure.
                result = new (std::nothrow) char[length ? length : 1];
                if (result && (fseek(fp, offset, SEEK_SET) != 0 || fread(result, 1, length, fp) != (size_t)length)) {
                    delete[] result;
                    result = nullptr;
                }
                if (result && size) *size = length;
                break;
            }
        }
        delete[] dir;
    }
    fclose(fp);
    return result;
}

char* get_wadfile(const char* file, const char* lump, int* size, char** buffer) {
    if (buffer) *buffer = nullptr;
    if (size) *size = 0;
    if (!file || !lump || !buffer) return nullptr;
    int length = 0;
    char* data = get_file(file, &length);
    if (!data) {
        debugf("Unable to open %s\n", file);
        return nullptr;
    }
    *buffer = data;
    // The caller already owns the file data here, so it must delete *buffer even when a check
    // below returns null.
    if (length < 12 || (memcmp(data, "IWAD", 4) != 0 && memcmp(data, "PWAD", 4) != 0)) {
        debugf("%s: Invalid WAD file\n", file);
        return nullptr;
    }
    const unsigned char* u = (const unsigned char*)data;
    int32_t lumps = (int32_t)read_le32(u + 4);
    int32_t dir = (int32_t)read_le32(u + 8);
    if (lumps <= 0) return nullptr;
    // The product needs 64 bits: 0x10000000 lumps of 16 bytes would wrap to 0 in 32 bits and pass.
    if (dir < 0 || (long long)dir + (long long)lumps * 16 > length) {
        debugf("%s: WAD directory lies outside the file\n", file);
        return nullptr;
    }
    size_t wanted = strlen(lump);
    // An empty name would match an entry with a blank name field, and one over 8 characters would
    // compare beyond the field.
    if (wanted == 0 || wanted > 8) return nullptr;
    for (int32_t i = 0; i < lumps; i++) {
        const unsigned char* entry = u + dir + i * 16;
        const char* entry_name = (const char*)entry + 8;
        // Exact: the same characters, and the stored name ends where the wanted one does.
        if (memcmp(entry_name, lump, wanted) != 0 || (wanted < 8 && entry_name[wanted] != '\0')) continue;
        int32_t offset = (int32_t)read_le32(entry);
        int32_t lump_size = (int32_t)read_le32(entry + 4);
        if (offset < 0 || lump_size < 0 || (long long)offset + lump_size > length) {
            debugf("%s: WAD lump %.8s lies outside the file\n", file, lump);
            return nullptr;
        }
        if (size) *size = lump_size;
        // A lump of size 0 may sit at the very end of the data, so check the size before reading
        // through this pointer.
        return data + offset;
    }
    return nullptr;
}

bool lump_to_wave(char* lump, int size, wave_t* wave) {
    if (!lump || !wave || !wave->fmt) {
        debugf("lump_to_wave given null values\n");
        return false;
    }
    // Guarantees that the header fields can be read and that size - 24 below is not negative.
    if (size < 24) {
        debugf("Sound lump of %d bytes is too short\n", size);
        return false;
    }
    const unsigned char* u = (const unsigned char*)lump;
    unsigned format = read_le16(u);
    unsigned rate = read_le16(u + 2);
    uint32_t samples = read_le32(u + 4);
    if (format != 3 || rate == 0) {
        debugf("Not a Doom sound lump (format %u, rate %u)\n", format, rate);
        return false;
    }
    wave_format_t* f = wave->fmt;
    f->format_tag = 0x1100;
    f->channels = 1;
    f->sample_rate = rate;
    // One channel of one-byte samples makes the byte rate equal the sample rate.
    f->byte_rate = rate;
    f->block_align = 1;
    f->bits_per_sample = 8;
    wave->data = lump + 24;
    // The stored count is capped by the bytes present: a 1024-byte lump claiming 5000 samples
    // yields 1000.
    uint32_t room = (uint32_t)(size - 24);
    wave->length = (int)(samples < room ? samples : room);
    // Whole seconds, rounded down: 27000 samples at 11025 give 2, and a sound under a second gives
    // 0. The earlier rate test rules out division by zero.
    wave->duration = wave->length / (int)rate;
    return true;
}
