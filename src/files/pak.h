// Readers of the older archives the sound loader takes sounds from: Quake "PACK" files and Doom
// WAD files, plus the description of a Doom sound lump as a wave_t.
#pragma once

struct wave_t;

// One member of a PACK archive, by its exact (case-sensitive) name, in a new[] buffer of exactly
// its bytes (no terminator); *size gets the byte count when size is not null. Null when the
// archive cannot be read, is malformed or has no such member.
char* get_pakfile(const char* archive, const char* name, int* size = nullptr);

// The lump of the given name (exactly, up to 8 characters) inside the WAD file, or null. The
// whole file is read into a new[] buffer handed back through *buffer, also when the lump is not
// found; the caller keeps it while it uses the lump and deletes it. *size gets the lump size.
char* get_wadfile(const char* file, const char* lump, int* size, char** buffer);

// Describes a Doom DMX sound lump (16-bit format 3, 16-bit rate, 32-bit sample count, samples
// from byte 24, unsigned 8-bit mono) in `wave` without copying its samples: data points into the
// lump and wave->fmt, a block the caller supplies, gets the 8-bit mono format at the lump's rate.
// False after a message for a lump under 24 bytes, another format, rate 0 or no format block.
bool lump_to_wave(char* lump, int size, wave_t* wave);
