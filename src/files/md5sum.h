// MD5 message digest (RFC 1321) and the archive check of the start-up list.
#pragma once

#include <cstdint>

struct md5_state_t {
    uint32_t count[2];  // message length in bits, low word first
    uint32_t abcd[4];   // chaining words
    uint8_t buf[64];    // the block being filled
};

void md5_init(md5_state_t* state);
void md5_append(md5_state_t* state, const uint8_t* data, int length);
void md5_finish(md5_state_t* state, uint8_t digest[16]);
// One 64-byte block through the compression function.
void md5_process(md5_state_t* state, const uint8_t* block);

// The digest of `length` bytes as 32 lowercase hexadecimal digits and a NUL (33 bytes at out).
void md5sum(const char* data, int length, char* out);

// Thread body of the start-up archive check: writes the digest of the file at path to its own
// 33-byte slot, or "missing file" when the file cannot be read. The file is streamed through the
// digest in blocks, so memory stays bounded whatever the archive's size. Logs nothing.
void calc_hash(const char* path, char* slot);
