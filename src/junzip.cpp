/*
 * Reads zip archives through a small set of file callbacks, either extracting one named member
 * into memory or appending the member names to a text buffer. Both jobs open the archive, find the
 * end record near its tail and walk the central directory, handing each entry to a callback that
 * returns zero to stop. Extraction goes from that callback to the member's local header, checks
 * the sizes, reads or inflates the data and compares its CRC. Names pass through one static
 * buffer, so a callback's filename lasts only until the next entry is read.
 */
#include "junzip.h"

#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common.h"

// Shared by the end-record search and the name reads, so one archive walk at a time.
static unsigned char jzBuffer[65536];

static size_t stdio_read(JZFile* f, void* buf, size_t len) { return fread(buf, 1, len, f->fp); }
static long stdio_tell(JZFile* f) { return ftell(f->fp); }
static int stdio_seek(JZFile* f, long offset, int whence) { return fseek(f->fp, offset, whence); }
static int stdio_error(JZFile* f) { return ferror(f->fp); }
// Frees the JZFile along with the stream, so the pointer is dead after close.
static void stdio_close(JZFile* f) {
    fclose(f->fp);
    delete f;
}

// The returned object takes over fp; its close callback releases both.
JZFile* jzfile_from_stdio_file(FILE* fp) {
    JZFile* f = new JZFile;
    f->read = stdio_read;
    f->tell = stdio_tell;
    f->seek = stdio_seek;
    f->error = stdio_error;
    f->close = stdio_close;
    f->fp = fp;
    return f;
}

int jzReadEndRecord(JZFile* zip, JZEndRecord* endRecord) {
    if (zip->seek(zip, 0, SEEK_END)) {
        debugf("Couldn't go to end of zip file!");
        return 1;
    }
    long fileSize = zip->tell(zip);
    if (fileSize <= (long)sizeof(JZEndRecord)) {
        debugf("Too small file to be a zip!");
        return 1;
    }
    // Only the tail is searched: a 100000-byte file is read from offset 34464, a file under 65536
    // bytes from its start.
    long readBytes = fileSize < (long)sizeof(jzBuffer) ? fileSize : (long)sizeof(jzBuffer);
    if (zip->seek(zip, fileSize - readBytes, SEEK_SET)) {
        debugf("Cannot seek in zip file!");
        return 1;
    }
    if ((long)zip->read(zip, jzBuffer, readBytes) < readBytes) {
        debugf("Couldn't read end of zip file!");
        return 1;
    }
    long i = readBytes - (long)sizeof(JZEndRecord);
    // The search runs backwards because an archive comment of unknown length may follow the
    // record; the signature nearest the end wins. memcpy is used since i can be at any alignment.
    for (; i >= 0; i--) {
        uint32_t sig;
        memcpy(&sig, jzBuffer + i, 4);
        if (sig == 0x06054B50) break;
    }
    if (i < 0) {
        debugf("End record signature not found in zip!");
        return 1;
    }
    memcpy(endRecord, jzBuffer + i, sizeof(JZEndRecord));
    if (endRecord->diskNumber || endRecord->centralDirectoryDiskNumber ||
        endRecord->numEntries != endRecord->numEntriesThisDisk) {
        debugf("Multifile zips not supported!");
        return 1;
    }
    return 0;
}

// Entries are read one after another from the current position, so a callback that moves the file
// must put it back before asking for more. A callback that stops the walk still gives 0, the same
// as reaching the end; callers that care must keep their own flag.
int jzReadCentralDirectory(JZFile* zip, JZEndRecord* endRecord, JZRecordCallback callback,
                           void* userData) {
    if (endRecord->centralDirectoryOffset > (uint32_t)LONG_MAX ||
        zip->seek(zip, (long)endRecord->centralDirectoryOffset, SEEK_SET)) {
        debugf("Cannot seek in zip file!");
        return 1;
    }
    for (int i = 0; i < endRecord->numEntries; i++) {
        JZGlobalFileHeader g;
        if (zip->read(zip, &g, sizeof(g)) < sizeof(g)) {
            debugf("Couldn't read file header %d!", i);
            return 1;
        }
        if (g.signature != 0x02014B50) {
            debugf("Invalid file header signature %d!", i);
            return 1;
        }
        // A name of 65534 bytes is the longest accepted, its terminator landing at index 65534.
        // The name is stored without one in the archive, and the callbacks treat it as a C string.
        if (g.fileNameLength >= sizeof(jzBuffer) - 1) {
            debugf("Too long file name %d!", i);
            return 1;
        }
        if (zip->read(zip, jzBuffer, g.fileNameLength) < g.fileNameLength) {
            debugf("Couldn't read filename %d!", i);
            return 1;
        }
        jzBuffer[g.fileNameLength] = '\0';
        // A seek costs a system call even when it goes nowhere; most entries have nothing to skip.
        long skip = (long)g.extraFieldLength + g.fileCommentLength;
        if (skip && zip->seek(zip, skip, SEEK_CUR)) {
            debugf("Couldn't skip extra field or file comment %d", i);
            return 1;
        }
        JZFileHeader h;
        h.compressionMethod = g.compressionMethod;
        h.lastModFileTime = g.lastModFileTime;
        h.lastModFileDate = g.lastModFileDate;
        h.crc32 = g.crc32;
        h.compressedSize = g.compressedSize;
        h.uncompressedSize = g.uncompressedSize;
        h.offset = g.relativeOffsetOflocalHeader;
        // Encrypted members cannot be read; pass them on as an unknown method.
        if (g.generalPurposeBitFlag & 1) h.compressionMethod = 0xFFFF;
        if (!callback(zip, i, &h, (char*)jzBuffer, userData)) break;
    }
    return 0;
}

// On success the file stands at the first byte of the member's data, which processFile relies on.
// With len of 0 or less the name is skipped and filename is not touched; otherwise filename must
// hold len bytes.
int jzReadLocalFileHeader(JZFile* zip, JZFileHeader* header, char* filename, int len) {
    JZLocalFileHeader l;
    if (zip->read(zip, &l, sizeof(l)) < sizeof(l)) return 1;
    if (l.signature != 0x04034B50) return 1;
    if (len > 0) {
        // Leaves room for the terminator: a 1024-byte buffer takes names of up to 1023 bytes.
        if (l.fileNameLength >= len) return 1;
        if (zip->read(zip, filename, l.fileNameLength) < l.fileNameLength) return 1;
        filename[l.fileNameLength] = '\0';
    } else if (l.fileNameLength && zip->seek(zip, l.fileNameLength, SEEK_CUR)) {
        return 1;
    }
    if (l.extraFieldLength && zip->seek(zip, l.extraFieldLength, SEEK_CUR)) return 1;
    // Stored data is a plain copy, so its two sizes must agree. Two zeros pass, as when a writer
    // records the sizes after the data.
    if (l.compressionMethod == 0 && l.compressedSize != l.uncompressedSize) return 1;
    header->compressionMethod = l.compressionMethod;
    header->lastModFileTime = l.lastModFileTime;
    header->lastModFileDate = l.lastModFileDate;
    header->crc32 = l.crc32;
    header->compressedSize = l.compressedSize;
    header->uncompressedSize = l.uncompressedSize;
    header->offset = 0;
    return 0;
}

// Inflates a raw deflate stream into exactly `size` bytes; anything else is refused.
static bool inflate_exact(const unsigned char* in, uint32_t in_size, unsigned char* out, uint32_t size) {
    z_stream z;
    memset(&z, 0, sizeof(z));
    // Negative window bits select raw deflate: zip members carry no zlib header or checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        debugf("Couldn't start inflating zip member\n");
        return false;
    }
    z.next_in = const_cast<unsigned char*>(in);
    z.avail_in = in_size;
    z.next_out = out;
    z.avail_out = size;
    // Input and output are both complete, so one Z_FINISH call is expected to reach the end of the
    // stream.
    int r = inflate(&z, Z_FINISH);
    if (r == Z_STREAM_END && z.total_out == size) {
        inflateEnd(&z);
        return true;
    }
    if (r == Z_BUF_ERROR && z.avail_out == 0) {
        // Full: one more byte tells a longer stream from a cut one.
        unsigned char extra;
        // Output can fill up before the end marker has been read. With size 5, a 5-byte stream now
        // ends with total_out still 5, while a longer one writes into extra and makes it 6.
        z.next_out = &extra;
        z.avail_out = 1;
        r = inflate(&z, Z_FINISH);
        if (r == Z_STREAM_END && z.total_out == size) {
            inflateEnd(&z);
            return true;
        }
    }
    // Tested first, because an overlong stream also returns Z_OK or Z_BUF_ERROR here and would
    // otherwise be reported as truncated.
    if (z.total_out > size)
        debugf("Zip member inflates to more than its recorded %u bytes\n", (unsigned)size);
    else if (r == Z_BUF_ERROR || r == Z_OK || r == Z_STREAM_END)
        debugf("Zip member's deflate stream is truncated (%lu of %u bytes)\n", z.total_out, (unsigned)size);
    else
        debugf("Zip member's deflate stream is corrupt (%s)\n", z.msg ? z.msg : "error");
    inflateEnd(&z);
    return false;
}

// Expects the file at the first data byte and a buffer of uncompressedSize + 1 bytes, the last for
// the terminator. On failure the buffer may be partly written, and the caller still owns it.
int jzReadData(JZFile* zip, JZFileHeader* header, void* buffer) {
    unsigned char* out = (unsigned char*)buffer;
    uint32_t size = header->uncompressedSize;
    if (header->compressionMethod == 0) {
        if (header->compressedSize != size) {
            debugf("Stored zip member with differing sizes\n");
            return 1;
        }
        if (zip->read(zip, out, size) < size || zip->error(zip)) {
            debugf("Zip member data is short\n");
            return 1;
        }
    } else if (header->compressionMethod == 8) {
        // The length comes from the archive, so a failed allocation is turned into a refusal
        // instead of an exception.
        unsigned char* in = new (std::nothrow) unsigned char[header->compressedSize ? header->compressedSize : 1];
        if (!in) {
            debugf("Out of memory for a zip member\n");
            return 1;
        }
        if (zip->read(zip, in, header->compressedSize) < header->compressedSize || zip->error(zip)) {
            debugf("Zip member data is short\n");
            delete[] in;
            return 1;
        }
        bool ok = inflate_exact(in, header->compressedSize, out, size);
        delete[] in;
        if (!ok) return 1;
    } else {
        // Encrypted members end up here too, since the directory walk gave them method 0xFFFF.
        debugf("Unsupported zip compression method %u\n", (unsigned)header->compressionMethod);
        return 1;
    }
    // The checksum covers the uncompressed bytes, so it is taken after inflating.
    if ((uint32_t)crc32(0L, out, size) != header->crc32) {
        debugf("Zip member CRC-32 mismatch\n");
        return 1;
    }
    // Lets a text member be used as a C string; the reported size does not count this byte.
    out[size] = '\0';
    return 0;
}

// Sizes the archive cannot hold are refused before anything is allocated for them: stored data
// lies in the file, and a deflate stream grows its input by at most about 1032 times.
static bool plausible_sizes(const JZFileHeader& h, long data_start, long file_size) {
    // The size is later handed out as an int, and the buffer needs one byte more for the
    // terminator.
    if (h.uncompressedSize >= (uint32_t)INT_MAX) return false;
    if (data_start < 0 || data_start > file_size) return false;
    uint64_t left = (uint64_t)(file_size - data_start);
    if (h.compressedSize > left) return false;
    if (h.compressionMethod == 0) return h.uncompressedSize <= left;
    // Ten compressed bytes may claim up to 10 * 1032 + 64 = 10384 bytes. The 64-bit arithmetic
    // keeps the product from wrapping.
    return (uint64_t)h.uncompressedSize <= (uint64_t)h.compressedSize * 1032u + 64u;
}

// Reads the member whose central header is `h` into a new buffer. The local header only tells
// where the data begins; method, sizes and CRC are the central directory's.
static bool processFile(JZFile* zip, const JZFileHeader& central, long file_size, userdata_t* ud) {
    if ((uint64_t)central.offset > (uint64_t)file_size || zip->seek(zip, (long)central.offset, SEEK_SET)) {
        debugf("Cannot seek in zip file!");
        return false;
    }
    JZFileHeader local;
    char name[1024];
    // Must run before the size check: the local name and extra field can differ in length from the
    // central ones, so the data's start is known only once they have been passed.
    if (jzReadLocalFileHeader(zip, &local, name, (int)sizeof(name))) {
        debugf("Couldn't read local file header!");
        return false;
    }
    JZFileHeader h = central;
    if (!plausible_sizes(h, zip->tell(zip), file_size)) {
        debugf("Zip member %s has sizes beyond the archive\n", ud->name);
        return false;
    }
    char* data = new (std::nothrow) char[(size_t)h.uncompressedSize + 1];
    if (!data) {
        debugf("Out of memory for zip member %s\n", ud->name);
        return false;
    }
    if (jzReadData(zip, &h, data)) {
        debugf("Couldn't read file data!");
        delete[] data;
        return false;
    }
    ud->buffer = data;
    ud->size = (int)h.uncompressedSize;
    return true;
}

// What recordCallback needs, carried through the walk's untyped user pointer.
struct lookup_t {
    userdata_t* ud;
    long file_size;
};

// Returns 1 to go on to the next entry and 0 at the first name that matches, even if reading that
// member fails; later entries of the same name are not tried.
static int recordCallback(JZFile* zip, int, JZFileHeader* header, char* filename, void* user) {
    lookup_t* l = (lookup_t*)user;
    // ASCII only: content paths are ASCII, and no locale should decide what matches.
    const char* a = filename;
    const char* b = l->ud->name;
    while (*a && *b) {
        char ca = (*a >= 'A' && *a <= 'Z') ? *a + 32 : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? *b + 32 : *b;
        if (ca != cb) return 1;
        a++, b++;
    }
    // One name ran out first, as with "map" against "maps", so they differ.
    if (*a || *b) return 1;
    long back = zip->tell(zip);
    processFile(zip, *header, l->file_size, l->ud);
    zip->seek(zip, back, SEEK_SET);
    return 0;
}

// Returns -1 when the arguments are unusable or the archive cannot be walked. A member that is
// missing or unreadable gives 0 with *data null, so callers must check the pointer as well. An
// empty member gives a non-null buffer with size 0. The buffer comes from new[] and passes to the
// caller.
int get_zipfile(const char* archive, const char* member, unsigned char** data, int* size) {
    if (size) *size = 0;
    if (!data) return -1;
    *data = nullptr;
    if (!archive || !member) return -1;
    FILE* fp = fopen(archive, "rb");
    if (!fp) return -1;
    JZFile* zip = jzfile_from_stdio_file(fp);
    long file_size = -1;
    if (zip->seek(zip, 0, SEEK_END) == 0) file_size = zip->tell(zip);
    if (file_size < 0) {
        debugf("Couldn't read ZIP file end record.");
        zip->close(zip);
        return -1;
    }
    userdata_t ud;
    ud.name = const_cast<char*>(member);
    ud.buffer = nullptr;
    ud.size = 0;
    JZEndRecord end;
    if (jzReadEndRecord(zip, &end)) {
        debugf("Couldn't read ZIP file end record.");
        zip->close(zip);
        return -1;
    }
    lookup_t l{&ud, file_size};
    if (jzReadCentralDirectory(zip, &end, recordCallback, &l)) {
        debugf("Couldn't read ZIP file central record.");
        zip->close(zip);
        return -1;
    }
    zip->close(zip);
    *data = (unsigned char*)ud.buffer;
    if (size) *size = ud.buffer ? ud.size : 0;
    return 0;
}

// used is the length of the text so far without its terminator, so names[used] is the '\0' that
// the next name overwrites.
struct list_t {
    char* names;
    size_t used, capacity;
    bool full;
};

static int listCallback(JZFile*, int, JZFileHeader*, char* filename, void* user) {
    list_t* l = (list_t*)user;
    size_t n = strlen(filename);
    // With capacity 10 and 3 used, a 5-byte name needs exactly 3 + 5 + 2 = 10 and fits, leaving
    // used at 9 and the terminator in the last byte.
    if (l->used + n + 2 > l->capacity) {  // name, "\n" and the terminator
        // Stopping the walk looks like success to its caller, so this flag is what tells
        // list_zipfile that names were left out.
        l->full = true;
        return 0;
    }
    memcpy(l->names + l->used, filename, n);
    l->names[l->used + n] = '\n';
    l->used += n + 1;
    l->names[l->used] = '\0';
    return 1;
}

// Appends to the text already in names, which must be set before the call, so several archives can
// be listed into one buffer. After a -1 the names gathered up to that point remain there.
int list_zipfile(const char* archive, char* names, int capacity) {
    if (!archive || !names || capacity <= 0) return -1;
    FILE* fp = fopen(archive, "rb");
    if (!fp) return -1;
    JZFile* zip = jzfile_from_stdio_file(fp);
    list_t l{names, strnlen(names, (size_t)capacity), (size_t)capacity, false};
    if (l.used >= l.capacity) {  // unterminated text: nothing can be appended safely
        names[capacity - 1] = '\0';
        // The buffer now counts as full: even an empty name needs two more bytes, so the first
        // entry sets the flag and the call returns -1.
        l.used = capacity - 1;
    }
    JZEndRecord end;
    int result = 0;
    if (jzReadEndRecord(zip, &end)) {
        debugf("Couldn't read ZIP file end record.");
        result = -1;
    } else if (jzReadCentralDirectory(zip, &end, listCallback, &l)) {
        debugf("Couldn't read ZIP file central record.");
        result = -1;
    } else if (l.full) {
        debugf("Names of %s do not fit into %d bytes\n", archive, capacity);
        result = -1;
    }
    zip->close(zip);
    return result;
}
