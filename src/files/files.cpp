/*
 * Reads and writes whole files, splits list files into lines, checks names against a strict
 * character set and turns image files into textures. File data comes back in new[] buffers that
 * the caller deletes, whereas decoded pixels belong to stb_image and are released through
 * free_decoded_texture. Texture loading runs in stages: find the bytes in the archives or on disk,
 * decode them, upload them, free them. The texture id carries a sign, positive for images with an
 * alpha channel and negative for the rest, and 0 means nothing was loaded.
 */
#include "files/files.h"

#include <stb_image.h>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/common.h"
#include "files/archives.h"
#include "render/graphics.h"

// Returns the file with a NUL after its last byte, so text can be used as a string directly. An
// empty file gives a valid buffer and size 0, unlike the null of a failure. On failure *size is
// left untouched, so callers set it beforehand.
char* get_file(const char* path, int* size) {
    if (!path) return nullptr;
    FILE* fp = fopen(path, "rb");
    if (!fp) return nullptr;
    long length = -1;
    if (fseek(fp, 0, SEEK_END) == 0) length = ftell(fp);
    // Stopping below INT_MAX lets both the length and the extra byte for the NUL fit an int.
    if (length < 0 || length >= INT_MAX || fseek(fp, 0, SEEK_SET) != 0) {
        debugf("Unable to measure %s\n", path);
        fclose(fp);
        return nullptr;
    }
    char* buffer = new (std::nothrow) char[(size_t)length + 1];
    if (!buffer) {
        debugf("Out of memory reading %s\n", path);
        fclose(fp);
        return nullptr;
    }
    size_t got = fread(buffer, 1, (size_t)length, fp);
    fclose(fp);
    // A short read counts as a failure, so no caller sees a partly filled buffer.
    if (got != (size_t)length) {
        delete[] buffer;
        return nullptr;
    }
    buffer[length] = '\0';
    if (size) *size = (int)length;
    return buffer;
}

char* read_regular_file(const char* path, int cap, int* size) {
    if (size) *size = 0;
    if (!path) return nullptr;
    // Checked before opening: opening a FIFO for reading would already block.
    struct stat st;
    if (stat(path, &st) != 0 || (st.st_mode & S_IFMT) != S_IFREG || st.st_size > cap) return nullptr;
    int n = 0;
    char* data = get_file(path, &n);
    // Tested again because the file may have grown between the stat and the read.
    if (data && n > cap) {
        delete[] data;
        return nullptr;
    }
    if (size) *size = n;
    return data;
}

int write_file(const char* path, const char* data, int length) {
    // Null data is accepted with length 0, which creates or empties the file.
    if (!path || length < 0 || (!data && length > 0)) return -1;
    FILE* fp = fopen(path, "wb");
    if (!fp) {
        debugf("Unable to open file for writing: %s\n", strerror(errno));
        return -1;
    }
    bool ok = fwrite(data, 1, (size_t)length, fp) == (size_t)length;
    if (!ok) debugf("fwrite didnt write all data\n");
    // Buffered data may reach the disk only at fclose, so its result counts as well. Testing ok
    // here avoids a second message for the same failure.
    if (fclose(fp) != 0 && ok) {
        debugf("fwrite didnt write all data\n");
        ok = false;
    }
    return ok ? 0 : -1;
}

void newlinelist(const char* path, char** lines, unsigned capacity, unsigned& count, char** file) {
    if (!path || !lines) {
        debugf("newlinelist given null values\n");
        return;
    }
    // Reset before the read, so a missing file leaves an empty list and not the old count.
    count = 0;
    char* buffer = get_file(path, nullptr);
    // The listed lines are pointers into this buffer, cut apart in place. The caller must keep it
    // as long as the lines and then delete[] it.
    if (file) *file = buffer;
    if (!buffer) {
        debugf("Unable to open %s\n", path);
        return;
    }
    bool dropped = false;
    char* p = buffer;
    while (*p) {
        char* line = p;
        char* end = strchr(p, '\n');
        if (end) {
            *end = '\0';
            p = end + 1;
        } else {
            p = line + strlen(line);
        }
        // Blank and one-character lines are left out, and so are lines with a slash in first or
        // second place: "x", "//note" and "a/b" all go. Two characters are also the least that the
        // tests on line[1] need.
        size_t n = strlen(line);
        // The length test counts a trailing CR, so "a\r" survives as "a".
        if (n < 2 || line[0] == '/' || line[1] == '/') continue;
        if (line[n - 1] == '\r') line[n - 1] = '\0';
        if (count >= capacity) {
            // Scanning goes on past the limit, but only usable lines get this far, so trailing
            // comments alone cause no warning.
            dropped = true;
            continue;
        }
        lines[count++] = line;
    }
    if (dropped) debugf("%s has more than %u lines; the rest are ignored\n", path, capacity);
    // Without the caller keeping the buffer the lines would dangle: nothing is listed then.
    if (!file) {
        count = 0;
        delete[] buffer;
    }
}

// Decodes in memory without touching Graphics. The result is emptied first, so after a failure it
// holds no pixels.
bool decode_texture(const unsigned char* data, int size, decoded_texture_t& out) {
    out = decoded_texture_t();
    if (!data || size <= 0) return false;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 0);
    if (!pixels) return false;
    // The final 0 in the stb call keeps the file's own channel count. Two channels, grey with
    // alpha, have no case here and are refused.
    switch (channels) {
        case 1: out.internal_format = GL_RED, out.format = GL_RED; break;
        case 3: out.internal_format = GL_RGB8, out.format = GL_RGB; break;
        case 4: out.internal_format = GL_RGBA8, out.format = GL_RGBA; break;
        default:
            stbi_image_free(pixels);
            return false;
    }
    out.pixels = pixels;
    out.width = w;
    out.height = h;
    out.channels = channels;
    return true;
}

void free_decoded_texture(decoded_texture_t& t) {
    if (t.pixels) stbi_image_free(t.pixels);
    // Cleared so that a second call does nothing and upload_decoded sees there is nothing left to
    // upload.
    t.pixels = nullptr;
}

int upload_decoded(Graphics& gfx, decoded_texture_t& t, bool clamp, int anisotropy) {
    if (!t.pixels) return 0;
    int id = gfx.LoadTexture(t.width, t.height, t.internal_format, t.format, t.pixels, clamp, anisotropy);
    free_decoded_texture(t);
    // The format survives the free, which clears only the pixel pointer. Id 7 comes back as 7 for
    // RGBA and as -7 for RGB or single-channel images.
    return t.format == GL_RGBA ? id : -id;
}

int decode_and_upload(Graphics& gfx, const unsigned char* data, int size, bool clamp, int anisotropy) {
    decoded_texture_t t;
    if (!decode_texture(data, size, t)) return 0;
    return upload_decoded(gfx, t, clamp, anisotropy);
}

int load_texture(Graphics& gfx, const char* path, bool clamp, int anisotropy) {
    if (!safe_relative_path(path, texture_path_max)) {
        debugf("Refused texture path %.200s\n", path ? path : "(null)");
        return 0;
    }
    int size = 0;
    char* data = get_file(path, &size);
    if (!data) return 0;
    int id = upload_texture(gfx, (unsigned char*)data, size, clamp, anisotropy);
    delete[] data;
    return id;
}

bool safe_relative_path(const char* path, int max_length) {
    if (!path || !*path || path[0] == '/') return false;
    int n = 0;
    for (const char* c = path; *c; c++, n++) {
        // max_length counts the NUL, as a buffer size would: with 64, a path of 63 characters
        // passes and one of 64 does not.
        if (n >= max_length - 1) return false;
        bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                  *c == '_' || *c == '.' || *c == '/' || *c == '-';
        if (!ok) return false;
    }
    // Two dots in a row are refused anywhere, so "a..b" fails along with "../a".
    return strstr(path, "..") == nullptr;
}

bool safe_sound_name(const char* name, int max_length) {
    if (!name || *name == ' ') return false;
    // A zero or negative limit scans nothing and is then refused by the length test. Blanks may
    // stand inside a name but not at either end.
    size_t n = strnlen(name, (size_t)(max_length > 0 ? max_length : 0));
    if ((int)n >= max_length || n == 0 || name[n - 1] == ' ') return false;
    // The one character added to the path rule is the blank; it is checked here, the rest there.
    std::string plain(name, n);
    // The underscore stands in for the blank only in this copy, because the path rule accepts it.
    // The name itself is unchanged.
    for (char& c : plain)
        if (c == ' ') c = '_';
    return safe_relative_path(plain.c_str(), max_length);
}

bool sound_name(const char* value, bool first_only, char* out, int size) {
    if (!out || size <= 0) return false;
    out[0] = '\0';
    if (!value) return false;
    // Leading slashes and blanks are dropped. " /sound/door.wav 1" gives "sound/door.wav" with
    // first_only, and "sound/door.wav 1" without it.
    const char* start = value;
    while (*start == '/' || *start == ' ' || *start == '\t') start++;
    size_t n = strlen(start);
    if (first_only) {
        size_t blank = strcspn(start, " \t");
        if (blank < n) n = blank;
    }
    while (n > 0 && (start[n - 1] == ' ' || start[n - 1] == '\t')) n--;
    // A name that does not fit with its NUL is refused, not cut, since a cut name could match
    // another file.
    if (n == 0 || n >= (size_t)size) return false;
    memcpy(out, start, n);
    out[n] = '\0';
    if (safe_sound_name(out, size)) return true;
    // Whenever the result is false and out is usable, out holds an empty string.
    out[0] = '\0';
    return false;
}


// Hands the found bytes to out, with where they came from.
static bool found(texture_data_t& out, unsigned char* data, int size, texture_source_t source, int archive,
                  const char* name) {
    out.data = data;
    out.size = size;
    out.source = source;
    out.archive = archive;
    snprintf(out.name, sizeof(out.name), "%s", name);
    return true;
}

static bool from_archives(const char* member, const Archives& archives, texture_data_t& out) {
    int size = 0, archive = -1;
    unsigned char* data = archives.read(member, &size, &archive);
    return data && found(out, data, size, TEXTURE_ARCHIVE, archive, member);
}

static bool from_disk(const char* path, texture_data_t& out) {
    if (!safe_relative_path(path, texture_path_max)) return false;
    int size = 0;
    char* data = get_file(path, &size);
    return data && found(out, (unsigned char*)data, size, TEXTURE_DISK, -1, path);
}

// "media/" and a member name that fits the 1,024-byte name buffer.
static bool usable_pk3_path(const char* path) {
    // Null counts as length 0 and is refused with the short paths. Only the length is tested, so
    // callers must pass a path that really starts with the six characters "media/".
    size_t length = path ? strnlen(path, texture_path_max) : 0;
    if (length < 6 || length >= texture_path_max) {
        debugf("Refused texture path of length %d\n", (int)length);
        return false;
    }
    return true;
}

// Tries four places in order: the archives, the disk, then both again with ".tga" replaced by
// ".jpg". The caller's path is edited in place for the last one, so it must be writable and may
// name the .jpg afterwards.
bool find_texture_data(char* path, const Archives& archives, texture_data_t& out) {
    out = texture_data_t();
    if (!usable_pk3_path(path)) return false;
    size_t length = strlen(path);
    char member[1024];
    // The + 1 brings the NUL along: for "media/a.tga", 11 characters long, 6 bytes are copied,
    // giving "a.tga".
    memcpy(member, path + 6, length - 6 + 1);  // without "media/"
    if (from_archives(member, archives, out)) return true;
    if (from_disk(path, out)) return true;
    char* tga = strstr(member, ".tga");
    // More than four characters are required, so a bare ".tga" is not retried.
    if (strlen(member) > 4 && tga) {
        strcpy(tga, ".jpg");  // cut at the first ".tga": never longer than before
        if (from_archives(member, archives, out)) return true;
    }
    tga = strstr(path, ".tga");
    if (length > 4 && tga) {
        strcpy(tga, ".jpg");
        if (from_disk(path, out)) return true;
    }
    return false;
}

int load_texture_pk3(Graphics& gfx, char* path, const Archives& archives, bool clamp, int anisotropy) {
    texture_data_t found;
    if (find_texture_data(path, archives, found)) {
        int id = upload_texture(gfx, found.data, found.size, clamp, anisotropy);
        delete[] found.data;
        return id;
    }
    if (!usable_pk3_path(path)) return 0;
    // find_texture_data may have changed the path, so this can name the .jpg where a .tga was
    // asked for.
    debugf("Unable to load texture %s from pk3\n", path);
    return load_texture(gfx, path, clamp, anisotropy);
}

unsigned char* tga_24to32(int width, int height, const unsigned char* pixels, bool swap) {
    // The limit keeps the output size, 4 bytes a pixel, within an int.
    if (!pixels || width <= 0 || height <= 0 || (long long)width * height > INT_MAX / 4) return nullptr;
    size_t n = (size_t)width * (size_t)height;
    unsigned char* out = new (std::nothrow) unsigned char[n * 4];
    if (!out) return nullptr;
    for (size_t i = 0; i < n; i++) {
        const unsigned char* s = pixels + i * 3;
        unsigned char* d = out + i * 4;
        // swap exchanges the first and third bytes, turning BGR into RGB: 10, 20, 30 becomes 30,
        // 20, 10, 0. The added fourth byte is 0 either way.
        d[0] = swap ? s[2] : s[0];
        d[1] = s[1];
        d[2] = swap ? s[0] : s[2];
        d[3] = 0;
    }
    return out;
}
