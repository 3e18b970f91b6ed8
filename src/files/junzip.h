// Reader of .pk3 content archives: ZIP files with stored and deflated members on one disk, no
// ZIP64. The walk functions work on a JZFile handle; get_zipfile and list_zipfile are the calls
// the engine uses.
#pragma once

#include <cstdint>
#include <cstdio>

// An archive handle: five operations over an open C stream.
struct JZFile {
    size_t (*read)(JZFile* file, void* buffer, size_t length);  // count read
    long (*tell)(JZFile* file);
    int (*seek)(JZFile* file, long offset, int whence);          // 0 on success
    int (*error)(JZFile* file);                                  // non-zero after a stream error
    void (*close)(JZFile* file);                                 // closes the stream, frees the handle
    FILE* fp;
    const char* name;  // the archive's path, which every message names; null for a nameless stream
};

// Wraps an open stream in a new handle (owned by the caller, released with close()). `name` must
// outlive the handle.
JZFile* jzfile_from_stdio_file(FILE* fp, const char* name = nullptr);

#pragma pack(push, 1)
// End of central directory record, 22 bytes on disk.
struct JZEndRecord {
    uint32_t signature;  // 0x06054B50
    uint16_t diskNumber;
    uint16_t centralDirectoryDiskNumber;
    uint16_t numEntriesThisDisk;
    uint16_t numEntries;
    uint32_t centralDirectorySize;
    uint32_t centralDirectoryOffset;
    uint16_t zipCommentLength;
};

// Central directory file header, 46 bytes on disk before the name.
struct JZGlobalFileHeader {
    uint32_t signature;  // 0x02014B50
    uint16_t versionMadeBy;
    uint16_t versionNeededToExtract;
    uint16_t generalPurposeBitFlag;
    uint16_t compressionMethod;
    uint16_t lastModFileTime;
    uint16_t lastModFileDate;
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint16_t fileNameLength;
    uint16_t extraFieldLength;
    uint16_t fileCommentLength;
    uint16_t diskNumberStart;
    uint16_t internalFileAttributes;
    uint32_t externalFileAttributes;
    uint32_t relativeOffsetOflocalHeader;
};

// Local file header, 30 bytes on disk before the name and the extra field.
struct JZLocalFileHeader {
    uint32_t signature;  // 0x04034B50
    uint16_t versionNeededToExtract;
    uint16_t generalPurposeBitFlag;
    uint16_t compressionMethod;
    uint16_t lastModFileTime;
    uint16_t lastModFileDate;
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint16_t fileNameLength;
    uint16_t extraFieldLength;
};

// What the directory walk hands to its callback for each entry.
struct JZFileHeader {
    uint16_t compressionMethod;
    uint16_t lastModFileTime;
    uint16_t lastModFileDate;
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint32_t offset;  // of the member's local header in the archive
};
#pragma pack(pop)
static_assert(sizeof(JZEndRecord) == 22, "ZIP end record");
static_assert(sizeof(JZGlobalFileHeader) == 46, "ZIP central header");
static_assert(sizeof(JZLocalFileHeader) == 30, "ZIP local header");

// Returns non-zero to go on with the next entry, 0 to end the walk (successfully).
typedef int (*JZRecordCallback)(JZFile* zip, int index, JZFileHeader* header, char* filename,
                                void* user_data);

// Each fault is reported as one line that names the archive: "<archive>: <what is wrong>".
//
// Finds the end record: the last one whose comment reaches exactly to the end of the file (so a
// comment that happens to hold the record's signature is passed over). Refuses multi-disk
// archives and a directory that does not end where the end record begins. 0 on success, 1 after
// a message.
int jzReadEndRecord(JZFile* zip, JZEndRecord* endRecord);
// Walks the directory entries in order; every entry must lie inside the directory's recorded
// size, and a walk that visits every entry must use up exactly that size. 0 on success (also when
// the callback ends the walk), 1 after a message.
int jzReadCentralDirectory(JZFile* zip, JZEndRecord* endRecord, JZRecordCallback callback,
                           void* userData);
// Reads the local header at the stream position and leaves the stream at the member's data.
// Copies the local header's fields into `header` (offset 0); the name goes into `filename` when
// `len` > 0 and is skipped otherwise. 0 on success, 1 on failure (silent).
int jzReadLocalFileHeader(JZFile* zip, JZFileHeader* header, char* filename, int len);
// Reads the member's data at the stream position into `buffer`, which holds
// header->uncompressedSize + 1 bytes, and stores a NUL behind it. Method and sizes come from
// `header` (take them from the central directory: members written with a data descriptor have
// zeros in their local header). The data must inflate to exactly the recorded size and match
// the recorded CRC-32. 0 on success; 1 on failure, silently, with the reason written to `fault`
// (`fault_size` bytes) when it is given.
int jzReadData(JZFile* zip, JZFileHeader* header, void* buffer, char* fault = nullptr, size_t fault_size = 0);

// The state of one get_zipfile lookup.
struct userdata_t {
    char* name;    // the wanted member
    char* buffer;  // the result, null until found
    int size;
};

// Reads one member, found by its path without regard to case, into a new[] buffer followed by a
// NUL. -1 when the archive cannot be opened or its directory cannot be read; otherwise 0 with
// *data set (and *size, when not null, to the member's size), or *data null and *size 0 when no
// member matched or the member could not be read.
int get_zipfile(const char* archive, const char* member, unsigned char** data, int* size);

// Appends every member name, each followed by "\n", to the text already in `names`, a buffer of
// `capacity` bytes. 0 on success; -1 when the archive cannot be read or the names do not fit
// (then `names` holds the names that fitted, still terminated).
int list_zipfile(const char* archive, char* names, int capacity);

// Reads the whole directory of the archive: 0 when every entry reads, -1 when the archive cannot
// be opened (silently) or its directory is damaged (one line naming the archive and the fault).
int check_zipfile(const char* archive);
