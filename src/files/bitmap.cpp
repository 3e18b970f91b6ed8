/*
 * Writes BMP images and OBJ meshes, and reports failure as false. Both image writers check the
 * size, create the file exclusively through create_new and pass the stream to write_bitmap_to,
 * which closes it whatever happens. They remove a file that was only partly written. The mesh
 * writer instead opens its path normally and replaces what was there, after checking every index.
 */
#include "files/bitmap.h"

// open, fdopen and close: POSIX here, and the same names in mingw-w64's headers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/common.h"
#include "render/graphics.h"

#ifndef O_BINARY
// Where the flag exists it turns off newline translation, which would corrupt pixel data.
// Elsewhere zero makes it a no-op in the open call.
#define O_BINARY 0
#endif

// EXISTS is kept apart from FAILED so that write_screenshot can try the next number on the one and
// give up on the other.
enum create_result_t { CREATED, EXISTS, FAILED };

// Opens a new file for binary writing, failing when the path already exists (no race between the
// test and the creation).
static FILE* create_new(const char* path, create_result_t& result) {
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0644);
    if (fd < 0) {
        result = errno == EEXIST ? EXISTS : FAILED;
        return nullptr;
    }
    FILE* fp = fdopen(fd, "wb");
    // Without a stream nothing else owns the descriptor, so it is closed by hand and the empty
    // file just created is removed.
    if (!fp) {
        close(fd);
        remove(path);
        result = FAILED;
        return nullptr;
    }
    result = CREATED;
    return fp;
}

// BMP fields are little-endian. Writing byte by byte gives that order on any host: 0x1234 becomes
// 34 12.
static void put16(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
static void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

static bool write_bitmap_to(FILE* fp, int width, int height, const int* pixels) {
    // Four bytes a pixel keep each row a multiple of four, so BMP's row padding is not needed. A 2
    // x 2 image has 16 bytes of pixels and a file size of 70. Header bytes not set below stay
    // zero, which for the compression field means uncompressed.
    uint32_t image = (uint32_t)width * (uint32_t)height * 4;
    uint8_t h[54] = {'B', 'M'};
    put32(h + 2, 54 + image);
    put32(h + 10, 54);
    put32(h + 14, 40);
    put32(h + 18, (uint32_t)width);
    put32(h + 22, (uint32_t)height);
    put16(h + 26, 1);
    put16(h + 28, 32);
    put32(h + 34, image);
    bool ok = fwrite(h, 1, 54, fp) == 54 && fwrite(pixels, 1, image, fp) == image;
    // fclose comes first in the test so that it runs even after a failed write. It also flushes,
    // so a full disk may only show here.
    return fclose(fp) == 0 && ok;
}

static bool valid_image(int width, int height, const int* pixels) {
    // The product is taken in long long: 32768 x 16384 pixels need 2^31 bytes, which an int cannot
    // hold, and are refused. The 54 leaves room for the header.
    if (!pixels || width <= 0 || height <= 0 || (long long)width * height * 4 > INT_MAX - 54) {
        debugf("Unable to write a bitmap of %d x %d\n", width, height);
        return false;
    }
    return true;
}

bool write_bitmap(const char* path, int width, int height, const int* pixels) {
    if (!path || !valid_image(width, height, pixels)) return false;
    create_result_t r;
    FILE* fp = create_new(path, r);
    if (!fp) {
        debugf("Unable to write file %s: %s\n", path, r == EXISTS ? "it exists already" : strerror(errno));
        return false;
    }
    if (!write_bitmap_to(fp, width, height, pixels)) {
        debugf("Unable to write file %s: %s\n", path, strerror(errno));
        remove(path);
        return false;
    }
    return true;
}

bool write_screenshot(const char* prefix, int width, int height, const int* pixels, char* name, int name_size) {
    if (!prefix || !name || name_size <= 0 || !valid_image(width, height, pixels)) return false;
    name[0] = '\0';
    char path[1024];
    // With prefix "shot" and shot0.bmp and shot1.bmp present, the first two tries return EXISTS
    // and the image goes to shot2.bmp.
    for (int n = 0; n < 100000; n++) {
        // snprintf returns the length it needed, so a cut path is noticed. Higher numbers are no
        // shorter, hence the break.
        if (snprintf(path, sizeof(path), "%s%d.bmp", prefix, n) >= (int)sizeof(path)) break;
        create_result_t r;
        FILE* fp = create_new(path, r);
        // Must come before the null test, since fp is null for an existing file too.
        if (r == EXISTS) continue;
        if (!fp) {
            debugf("Unable to write file %s: %s\n", path, strerror(errno));
            return false;
        }
        if (!write_bitmap_to(fp, width, height, pixels)) {
            debugf("Unable to write file %s: %s\n", path, strerror(errno));
            remove(path);
            return false;
        }
        snprintf(name, (size_t)name_size, "%s", path);
        return true;
    }
    debugf("Unable to write a screenshot: no free name\n");
    return false;
}

bool write_obj(const char* path, const vertex_t* v, unsigned num_vertices, const unsigned* indices,
              unsigned num_indices) {
    if (!path || (num_vertices && !v) || (num_indices && !indices)) return false;
    // Checked before fopen, which would already have emptied an existing file of that name.
    for (unsigned i = 0; i < num_indices; i++)
        if (indices[i] >= num_vertices) {
            debugf("Unable to export %s: index %u out of range\n", path, indices[i]);
            return false;
        }
    FILE* fp = fopen(path, "w");
    if (!fp) {
        debugf("Unable to export %s\n", path);
        return false;
    }
    // From here the first failed write turns ok false and skips the remaining output, but the
    // stream is still closed at the end.
    bool ok = fprintf(fp, "# model exported by Varnok\n\nmtllib export.mtl\n\n") > 0;
    for (unsigned i = 0; ok && i < num_vertices; i++)
        ok = fprintf(fp, "v %f %f %f\n", v[i].position.x, v[i].position.y, v[i].position.z) > 0;
    ok = ok && fprintf(fp, "\n") > 0;
    for (unsigned i = 0; ok && i < num_vertices; i++)
        ok = fprintf(fp, "vt %f %f %f\n", v[i].texcoord.x, v[i].texcoord.y, 0.0f) > 0;
    ok = ok && fprintf(fp, "\n") > 0;
    for (unsigned i = 0; ok && i < num_vertices; i++)
        ok = fprintf(fp, "vn %f %f %f\n", v[i].normal.x, v[i].normal.y, v[i].normal.z) > 0;
    ok = ok && fprintf(fp, "\n") > 0;
    // One or two leftover indices are dropped: 7 indices give 2 faces, matching the count in the
    // closing line.
    for (unsigned i = 0; ok && i + 2 < num_indices; i += 3) {
        // OBJ counts from 1, and one index serves position, texture coordinate and normal alike.
        // Indices 0, 1, 2 become "f 1/1/1 2/2/2 3/3/3".
        unsigned a = indices[i] + 1, b = indices[i + 1] + 1, c = indices[i + 2] + 1;
        ok = fprintf(fp, "f %u/%u/%u %u/%u/%u %u/%u/%u\n", a, a, a, b, b, b, c, c, c) > 0;
    }
    ok = ok && fprintf(fp, "\n# %u triangles in total\n\n", num_indices / 3) > 0;
    if (fclose(fp) != 0) ok = false;
    if (!ok) debugf("Unable to export %s\n", path);
    return ok;
}
