/*
 * Finds members of ZIP archives through the central directory and reads them into memory, or lists
 * or checks the directory without touching member data. The public calls open the archive, locate
 * the end record, then walk the directory with a callback that looks up a name, gathers names or
 * just counts on. A lookup that matches moves the same stream to the member, checks its sizes,
 * reads or inflates it and verifies its CRC-32 before handing the buffer over. The end record must
 * be read before the walk, since it supplies the directory's offset, size and entry count. Name
 * reads reuse one static buffer, so walks must not overlap or nest.
 */
#include "files/junzip.h"

#include <zlib.h>

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/common.h"
#include "files/files.h"

// Shared by the end-record search and the name reads, so one archive walk at a time. It holds
// the end record with the longest comment a ZIP file can carry.
static unsigned char jzBuffer[sizeof(JZEndRecord) + 65535];

// Compared through read_le32, because the search looks at arbitrary byte positions. The central
// signature is compared as a struct field instead, as headers are read straight into the packed
// structs, which takes a little-endian host.
static const uint32_t end_signature = 0x06054B50;
static const uint32_t central_signature = 0x02014B50;

// An element size of 1 makes fread return a byte count, so callers detect a short read by
// comparing the result with the length they asked for.
static size_t stdio_read(JZFile* f, void* buf, size_t len) { return fread(buf, 1, len, f->fp); }
static long stdio_tell(JZFile* f) { return ftell(f->fp); }
static int stdio_seek(JZFile* f, long offset, int whence) { return fseek(f->fp, offset, whence); }
static int stdio_error(JZFile* f) { return ferror(f->fp); }
// Frees the handle as well as the stream, so the handle must not be used afterwards. The name is
// not freed, as the handle merely borrows it.
static void stdio_close(JZFile* f) {
    fclose(f->fp);
    delete f;
}

JZFile* jzfile_from_stdio_file(FILE* fp, const char* name) {
    JZFile* f = new JZFile;
    f->read = stdio_read;
    f->tell = stdio_tell;
    f->seek = stdio_seek;
    f->error = stdio_error;
    f->close = stdio_close;
    f->fp = fp;
    f->name = name;
    return f;
}

static const char* archive_name(const JZFile* zip) { return zip && zip->name ? zip->name : "zip file"; }

// Loads the tail of the file in one read and scans it backwards for the record. endRecord is
// filled before the last two checks, so its contents count only when 0 is returned.
int jzReadEndRecord(JZFile* zip, JZEndRecord* endRecord) {
    const char* name = archive_name(zip);
    long fileSize = zip->seek(zip, 0, SEEK_END) ? -1 : zip->tell(zip);
    if (fileSize < 0) {
        debugf("%s: Couldn't go to end of zip file!\n", name);
        return 1;
    }
    // The comparison also refuses a file of exactly 22 bytes, which could hold nothing but an end
    // record without entries or comment.
    if (fileSize <= (long)sizeof(JZEndRecord)) {
        debugf("%s: Too small file to be a zip!\n", name);
        return 1;
    }
    // The comment length is a 16-bit field, so the record starts within the last 22 + 65535 =
    // 65557 bytes. For a file of 100000 bytes the read begins at offset 34443.
    long readBytes = fileSize < (long)sizeof(jzBuffer) ? fileSize : (long)sizeof(jzBuffer);
    if (zip->seek(zip, fileSize - readBytes, SEEK_SET)) {
        debugf("%s: Cannot seek in zip file!\n", name);
        return 1;
    }
    if ((long)zip->read(zip, jzBuffer, readBytes) < readBytes) {
        debugf("%s: Couldn't read end of zip file!\n", name);
        return 1;
    }
    // The record is the one whose comment ends with the file; a signature nearer the end that
    // fails that test is part of a comment (or of damage).
    long nearest = -1, found = -1;
    // Starting one whole record before the end of the data keeps the reads at i and i + 20 inside
    // the bytes just loaded.
    for (long i = readBytes - (long)sizeof(JZEndRecord); i >= 0 && found < 0; i--) {
        if (read_le32(jzBuffer + i) != end_signature) continue;
        // Remembered for the messages: it separates a file with no signature at all from one whose
        // comment length does not fit.
        if (nearest < 0) nearest = i;
        // Offset 20 is the comment length field. With 1000 bytes loaded and a signature at 970, a
        // length of 8 is accepted, since 970 + 22 + 8 = 1000.
        if (i + (long)sizeof(JZEndRecord) + read_le16(jzBuffer + i + 20) == readBytes) found = i;
    }
    if (nearest < 0) {
        debugf("%s: End record signature not found in zip!\n", name);
        return 1;
    }
    if (found < 0) {
        debugf("%s: ZIP comment length %u does not match the %ld bytes after the end record\n", name,
               (unsigned)read_le16(jzBuffer + nearest + 20), readBytes - nearest - (long)sizeof(JZEndRecord));
        return 1;
    }
    memcpy(endRecord, jzBuffer + found, sizeof(JZEndRecord));
    if (endRecord->diskNumber || endRecord->centralDirectoryDiskNumber ||
        endRecord->numEntries != endRecord->numEntriesThisDisk) {
        debugf("%s: Multifile zips not supported!\n", name);
        return 1;
    }
    // Turns the buffer index into a file offset: with 100000 bytes in the file, 65557 loaded and
    // the record at index 65535, it lies at 99978.
    long at = fileSize - readBytes + found;
    // Added in 64 bits so that two large 32-bit fields cannot wrap round to a matching value.
    // Equality also refuses an archive with bytes put in front of it whose offsets were not
    // adjusted.
    if ((uint64_t)endRecord->centralDirectoryOffset + endRecord->centralDirectorySize != (uint64_t)at) {
        debugf("%s: Central directory of %u bytes at %u does not end at the end record (at %ld)\n", name,
               (unsigned)endRecord->centralDirectorySize, (unsigned)endRecord->centralDirectoryOffset, at);
        return 1;
    }
    return 0;
}

// Keeps two positions in step: the stream's own, and `at`, computed from the recorded lengths and
// checked against the directory's end. The header and name given to the callback live in reused
// storage, so a callback must copy what it wants to keep.
int jzReadCentralDirectory(JZFile* zip, JZEndRecord* endRecord, JZRecordCallback callback,
                           void* userData) {
    const char* name = archive_name(zip);
    // Where long has 32 bits, an offset above LONG_MAX would turn negative in the cast, so it is
    // refused before the seek.
    if (endRecord->centralDirectoryOffset > (uint32_t)LONG_MAX ||
        zip->seek(zip, (long)endRecord->centralDirectoryOffset, SEEK_SET)) {
        debugf("%s: Cannot seek in zip file!\n", name);
        return 1;
    }
    const uint64_t end = (uint64_t)endRecord->centralDirectoryOffset + endRecord->centralDirectorySize;
    uint64_t at = endRecord->centralDirectoryOffset;
    for (int i = 0; i < endRecord->numEntries; i++) {
        JZGlobalFileHeader g;
        if (zip->read(zip, &g, sizeof(g)) < sizeof(g)) {
            debugf("%s: Couldn't read file header %d!\n", name, i);
            return 1;
        }
        if (g.signature != central_signature) {
            debugf("%s: Invalid file header signature %d!\n", name, i);
            return 1;
        }
        // The lengths are summed before the name is read, so an entry that overruns the directory
        // is refused first. A 10-byte name with no extra field or comment advances `at` by 46 + 10
        // = 56.
        uint64_t next = at + sizeof(g) + g.fileNameLength + g.extraFieldLength + g.fileCommentLength;
        if (next > end) {
            debugf("%s: File header %d runs past the central directory's %u bytes\n", name, i,
                   (unsigned)endRecord->centralDirectorySize);
            return 1;
        }
        if (g.fileNameLength == 0xFFFF) {
            debugf("%s: Too long file name %d!\n", name, i);
            return 1;
        }
        if (zip->read(zip, jzBuffer, g.fileNameLength) < g.fileNameLength) {
            debugf("%s: Couldn't read filename %d!\n", name, i);
            return 1;
        }
        // The buffer has 65557 bytes, so the longest accepted name, 65534 bytes, still leaves room
        // for the terminator.
        jzBuffer[g.fileNameLength] = '\0';
        // A seek costs a system call even when it goes nowhere; most entries have nothing to skip.
        long skip = (long)g.extraFieldLength + g.fileCommentLength;
        if (skip && zip->seek(zip, skip, SEEK_CUR)) {
            debugf("%s: Couldn't skip extra field or file comment %d\n", name, i);
            return 1;
        }
        at = next;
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
        // Ending here skips the size check after the loop. A callback that moves the stream, as
        // recordCallback does through processFile, has to return 0, because the next header is
        // read from wherever the stream stands.
        if (!callback(zip, i, &h, (char*)jzBuffer, userData)) return 0;
    }
    // Catches an entry count that is too low for the recorded size, including a count of 0 with a
    // directory that is not empty.
    if (at != end) {
        debugf("%s: Central directory is recorded as %u bytes, its %u entries take %llu\n", name,
               (unsigned)endRecord->centralDirectorySize, (unsigned)endRecord->numEntries,
               (unsigned long long)(at - endRecord->centralDirectoryOffset));
        return 1;
    }
    return 0;
}

// The output header is written after all the checks, so a failure leaves it unchanged, although
// the stream has moved and `filename` may already be filled.
int jzReadLocalFileHeader(JZFile* zip, JZFileHeader* header, char* filename, int len) {
    JZLocalFileHeader l;
    if (zip->read(zip, &l, sizeof(l)) < sizeof(l)) return 1;
    if (l.signature != 0x04034B50) return 1;
    if (len > 0) {
        // Equality is refused too, to keep a byte for the terminator: a 1024-byte buffer takes
        // names of up to 1023 bytes.
        if (l.fileNameLength >= len) return 1;
        if (zip->read(zip, filename, l.fileNameLength) < l.fileNameLength) return 1;
        filename[l.fileNameLength] = '\0';
    } else if (l.fileNameLength && zip->seek(zip, l.fileNameLength, SEEK_CUR)) {
        return 1;
    }
    if (l.extraFieldLength && zip->seek(zip, l.extraFieldLength, SEEK_CUR)) return 1;
    // A stored member takes as many bytes as it yields. Zeros in both fields, as left by a writer
    // that uses a data descriptor, pass this test.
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

// Declared separately to carry the attribute, which lets GCC and Clang check the arguments from
// the fourth on against the format in the third.
static void set_fault(char* fault, size_t size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
static void set_fault(char* fault, size_t size, const char* format, ...) {
    // jzReadData lets its caller leave the fault buffer out, so having nowhere to write is a
    // normal case. Longer messages are cut to fit and still terminated.
    if (!fault || size == 0) return;
    va_list args;
    va_start(args, format);
    vsnprintf(fault, size, format, args);
    va_end(args);
}

// Inflates a raw deflate stream into exactly `size` bytes; anything else is refused.
static bool inflate_exact(const unsigned char* in, uint32_t in_size, unsigned char* out, uint32_t size, char* fault,
                          size_t fault_size) {
    // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's own
    // allocation functions, and the input fields.
    z_stream z;
    memset(&z, 0, sizeof(z));
    // Negative window bits select a raw deflate stream, which is how ZIP stores it; a positive
    // value would make zlib expect its own header and checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        set_fault(fault, fault_size, "inflating could not start");
        return false;
    }
    z.next_in = const_cast<unsigned char*>(in);
    z.avail_in = in_size;
    z.next_out = out;
    z.avail_out = size;
    // All the input and the full output space are supplied at once, so a single call with Z_FINISH
    // can complete the stream.
    int r = inflate(&z, Z_FINISH);
    if (r == Z_STREAM_END && z.total_out == size) {
        inflateEnd(&z);
        return true;
    }
    if (r == Z_BUF_ERROR && z.avail_out == 0) {
        // Full: one more byte tells a longer stream from a cut one.
        unsigned char extra;
        z.next_out = &extra;
        z.avail_out = 1;
        r = inflate(&z, Z_FINISH);
        // If the probe byte gets written, total_out becomes size + 1 and this fails: a member
        // recorded as 100 bytes that yields a 101st is refused.
        if (r == Z_STREAM_END && z.total_out == size) {
            inflateEnd(&z);
            return true;
        }
    }
    // Tested first because an overlong stream can also end in Z_BUF_ERROR and would be reported as
    // truncated. A stream that ends properly but too early gives Z_STREAM_END and does get the
    // truncated message.
    if (z.total_out > size)
        set_fault(fault, fault_size, "it inflates to more than its recorded %u bytes", (unsigned)size);
    else if (r == Z_BUF_ERROR || r == Z_OK || r == Z_STREAM_END)
        set_fault(fault, fault_size, "its deflate stream is truncated (%lu of %u bytes)", z.total_out, (unsigned)size);
    else
        set_fault(fault, fault_size, "its deflate stream is corrupt (%s)", z.msg ? z.msg : "error");
    inflateEnd(&z);
    return false;
}

// Both methods fill `buffer` and then meet in the CRC check. On failure the buffer may hold
// partial data without a terminator, so the caller has to discard it.
int jzReadData(JZFile* zip, JZFileHeader* header, void* buffer, char* fault, size_t fault_size) {
    unsigned char* out = (unsigned char*)buffer;
    uint32_t size = header->uncompressedSize;
    if (header->compressionMethod == 0) {
        if (header->compressedSize != size) {
            set_fault(fault, fault_size, "stored with differing sizes");
            return 1;
        }
        if (zip->read(zip, out, size) < size || zip->error(zip)) {
            set_fault(fault, fault_size, "its data is short");
            return 1;
        }
    } else if (header->compressionMethod == 8) {
        // A recorded size of 0 still gets one byte, and the non-throwing form turns a failed
        // allocation into a fault text.
        unsigned char* in = new (std::nothrow) unsigned char[header->compressedSize ? header->compressedSize : 1];
        if (!in) {
            set_fault(fault, fault_size, "out of memory for its compressed data");
            return 1;
        }
        if (zip->read(zip, in, header->compressedSize) < header->compressedSize || zip->error(zip)) {
            set_fault(fault, fault_size, "its data is short");
            delete[] in;
            return 1;
        }
        bool ok = inflate_exact(in, header->compressedSize, out, size, fault, fault_size);
        delete[] in;
        if (!ok) return 1;
    } else {
        // Encrypted members end up here as well, reported as method 65535, because the directory
        // walk replaced their method with 0xFFFF.
        set_fault(fault, fault_size, "Unsupported compression method %u", (unsigned)header->compressionMethod);
        return 1;
    }
    if ((uint32_t)crc32(0L, out, size) != header->crc32) {
        set_fault(fault, fault_size, "CRC-32 mismatch");
        return 1;
    }
    out[size] = '\0';
    return 0;
}

// Sizes the archive cannot hold are refused before anything is allocated for them: member data
// lies before the central directory, and a deflate stream grows its input by at most about 1032
// times.
static bool plausible_sizes(const JZFileHeader& h, long data_start, long data_end) {
    // Staying below INT_MAX lets the size plus its terminator be allocated and the size be stored
    // in the int of userdata_t.
    if (h.uncompressedSize >= (uint32_t)INT_MAX) return false;
    // A negative start is a failed tell(), whose result the caller passes on unchecked.
    if (data_start < 0 || data_start > data_end) return false;
    uint64_t left = (uint64_t)(data_end - data_start);
    if (h.compressedSize > left) return false;
    if (h.compressionMethod == 0) return h.uncompressedSize <= left;
    // For 100 compressed bytes the limit is 100 * 1032 + 64 = 103264. The 64-bit product cannot
    // overflow.
    return (uint64_t)h.uncompressedSize <= (uint64_t)h.compressedSize * 1032u + 64u;
}

// Reads the member whose central header is `central` into a new buffer. The local header only
// tells where the data begins; method, sizes and CRC are the central directory's. A fault is one
// line: the archive, the member, what is wrong.
static bool processFile(JZFile* zip, const JZFileHeader& central, long data_end, userdata_t* ud) {
    const char* name = archive_name(zip);
    // data_end is a long, so an offset that passes the first test also survives the cast to long
    // in the seek.
    if ((uint64_t)central.offset > (uint64_t)data_end || zip->seek(zip, (long)central.offset, SEEK_SET)) {
        debugf("%s: %.200s: Cannot seek in zip file!\n", name, ud->name);
        return false;
    }
    JZFileHeader local;
    char local_name[1024];
    // Called for its effect on the stream, which it leaves at the member's data. The local name is
    // not compared with the wanted one, but one longer than 1023 bytes makes the read fail.
    if (jzReadLocalFileHeader(zip, &local, local_name, (int)sizeof(local_name))) {
        debugf("%s: %.200s: Couldn't read local file header!\n", name, ud->name);
        return false;
    }
    JZFileHeader h = central;
    if (!plausible_sizes(h, zip->tell(zip), data_end)) {
        debugf("%s: %.200s: its recorded sizes reach beyond the archive's data\n", name, ud->name);
        return false;
    }
    char* data = new (std::nothrow) char[(size_t)h.uncompressedSize + 1];
    if (!data) {
        debugf("%s: %.200s: out of memory for %u bytes\n", name, ud->name, (unsigned)h.uncompressedSize);
        return false;
    }
    char fault[160] = "";
    if (jzReadData(zip, &h, data, fault, sizeof(fault))) {
        debugf("%s: %.200s: Couldn't read file data: %s\n", name, ud->name, fault);
        delete[] data;
        return false;
    }
    // Ownership passes to the lookup state here. The earlier returns leave its buffer as it was,
    // which is null in a get_zipfile lookup, and that is how a failed read shows.
    ud->buffer = data;
    ud->size = (int)h.uncompressedSize;
    return true;
}

// Carries the two things recordCallback needs through the walk's single user pointer.
struct lookup_t {
    userdata_t* ud;
    long data_end;  // where member data ends: the central directory's offset
};

// Returns 1 to go on after a mismatch and 0 after the first match, so later entries of the same
// name are not looked at, even when reading the first one failed.
static int recordCallback(JZFile* zip, int, JZFileHeader* header, char* filename, void* user) {
    lookup_t* l = (lookup_t*)user;
    // ASCII only: content paths are ASCII, and no locale should decide what matches.
    const char* a = filename;
    const char* b = l->ud->name;
    while (*a && *b) {
        // Folds A-Z alone, so "Media/X.TGA" matches "media/x.tga", while a backslash does not
        // match a slash.
        char ca = (*a >= 'A' && *a <= 'Z') ? *a + 32 : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? *b + 32 : *b;
        if (ca != cb) return 1;
        a++, b++;
    }
    // One name ended before the other, as with "a.tg" and "a.tga", so they differ.
    if (*a || *b) return 1;
    processFile(zip, *header, l->data_end, l->ud);
    return 0;
}

// Opens the archive and reads its end record; null when the file cannot be opened (silently) or
// has no usable end record (after the reader's line).
static JZFile* open_archive(const char* archive, JZEndRecord& end) {
    FILE* fp = fopen(archive, "rb");
    if (!fp) return nullptr;
    JZFile* zip = jzfile_from_stdio_file(fp, archive);
    if (jzReadEndRecord(zip, &end)) {
        zip->close(zip);
        return nullptr;
    }
    return zip;
}

// The outputs are cleared before the archive is opened, so on failure the caller finds a null
// pointer and size 0 rather than old values.
int get_zipfile(const char* archive, const char* member, unsigned char** data, int* size) {
    if (size) *size = 0;
    if (!data) return -1;
    *data = nullptr;
    if (!archive || !member) return -1;
    JZEndRecord end;
    JZFile* zip = open_archive(archive, end);
    if (!zip) return -1;
    userdata_t ud;
    ud.name = const_cast<char*>(member);
    ud.buffer = nullptr;
    ud.size = 0;
    // The directory's offset bounds the member data, since member data lies in front of the
    // directory.
    lookup_t l{&ud, (long)end.centralDirectoryOffset};
    int walk = jzReadCentralDirectory(zip, &end, recordCallback, &l);
    zip->close(zip);
    if (walk) {
        delete[] ud.buffer;
        return -1;
    }
    *data = (unsigned char*)ud.buffer;
    if (size) *size = ud.buffer ? ud.size : 0;
    return 0;
}

// State of one listing. `used` leaves out the terminator, and `full` records that a name was
// turned away.
struct list_t {
    char* names;
    size_t used, capacity;
    bool full;
};

static int listCallback(JZFile*, int, JZFileHeader*, char* filename, void* user) {
    list_t* l = (list_t*)user;
    size_t n = strlen(filename);
    // With a capacity of 16 and 10 bytes used, a 4-byte name just fits (10 + 4 + 2 = 16) and a
    // 5-byte one stops the listing.
    if (l->used + n + 2 > l->capacity) {  // name, "\n" and the terminator
        l->full = true;
        return 0;
    }
    memcpy(l->names + l->used, filename, n);
    l->names[l->used + n] = '\n';
    l->used += n + 1;
    l->names[l->used] = '\0';
    return 1;
}

int list_zipfile(const char* archive, char* names, int capacity) {
    if (!archive || !names || capacity <= 0) return -1;
    // The text already there decides where appending starts, so the caller must set up `names`
    // beforehand, with an empty string for a fresh list.
    list_t l{names, strnlen(names, (size_t)capacity), (size_t)capacity, false};
    if (l.used >= l.capacity) {  // unterminated text: nothing can be appended safely
        names[capacity - 1] = '\0';
        l.used = capacity - 1;
    }
    JZEndRecord end;
    JZFile* zip = open_archive(archive, end);
    if (!zip) return -1;
    int result = 0;
    if (jzReadCentralDirectory(zip, &end, listCallback, &l)) {
        // Names appended before the damage was met stay in the buffer.
        result = -1;
    } else if (l.full) {
        // A callback that stops the walk makes it return 0, so the flag is what tells a full
        // buffer from a complete listing.
        debugf("%s: its names do not fit into %d bytes\n", archive, capacity);
        result = -1;
    }
    zip->close(zip);
    return result;
}

// Returning 1 throughout takes the walk to its final size check, which a lookup that stops at a
// match does not reach.
static int visit_all(JZFile*, int, JZFileHeader*, char*, void*) { return 1; }

// Covers the end record and the directory entries. Member data is not read, so a result of 0 says
// nothing about whether the members inflate or match their CRC-32.
int check_zipfile(const char* archive) {
    if (!archive) return -1;
    JZEndRecord end;
    JZFile* zip = open_archive(archive, end);
    if (!zip) return -1;
    int walk = jzReadCentralDirectory(zip, &end, visit_all, nullptr);
    zip->close(zip);
    return walk ? -1 : 0;
}
