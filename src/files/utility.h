// Small codecs and helpers: CRC-32, whitespace trimming, delta and run-length coding, the
// round-trip timer of the network client, console completion and the hardware report.
#pragma once

#include <vector>

class Entity;

// Running CRC-32 (the ZIP/PNG one): start *crc at 0 and feed the message in any number of pieces;
// the value after the last piece is the CRC of the whole message.
void crc32(const void* data, unsigned length, unsigned* crc);
// The table entry crc32 uses for one byte value (the usual table with the inversions folded in).
unsigned crc32_byte(unsigned index);

// Removes every newline, carriage return and space in place; returns the new length (no
// terminator is written).
int trim(char* buf, int length);

// out[i] = a[i] - b[i] and out[i] = a[i] + b[i], byte-wise with wrap-around.
void delta_compress(char* out, char* a, char* b, int length);
void delta_uncompress(char* out, char* a, char* b, int length);

// A run of `count` extra copies of the encoded byte that stands for input position `position`.
struct rletable_t {
    int count;
    int position;
};

// One output byte per run; runs longer than one byte get a table entry. *length is the input
// length on entry and the output length on return; out and table need room for *length entries.
void runlength_encode(unsigned char* out, rletable_t* table, int* entries, unsigned char* in,
                      unsigned* length);
// The table must end with an entry of count 0. *length is the encoded length on entry and the
// decoded length on return; out needs room for the whole decoded message.
void runlength_decode(unsigned char* out, rletable_t* table, unsigned char* in, unsigned* length);

// Round-trip timer: the send time of each of the last 64 packet sequences.
struct ping_entry_t {
    int sequence;
    double start;  // milliseconds of ping_clock_ms; negative for an entry never written
};
extern ping_entry_t hist[64];
extern int hist_index;  // next entry to write

// Monotonic milliseconds (arbitrary origin).
double ping_clock_ms();
void ping_time_start(int sequence);
// Milliseconds since that sequence was started (the first entry holding it), -1 when none does.
int ping_time_end(int sequence);

// Index of the first character in which a and b differ within the shorter length; the length
// of a when they agree there.
int auto_complete(const char* a, const char* b);

struct cpuinfo {
    char vendor[16];
    unsigned signature;  // laid out as the CPUID signature word
    int stepping, model, family, type, extmodel, extfamily;
};
// Decodes info->signature into its fields; returns the extended family.
int get_cpu_info(cpuinfo* info);

// The hardware report. Its facts come from the operating system (Varnok2: the performance
// counter rate and the installed memory) or from the graphics driver (Varnok2X, where nothing
// calls it), so the platform layer gives the body of show_hw_info: the Windows one is in
// utility_win32.cpp, built from the pieces below.
void show_hw_info();
// Varnok2's report: the processor line, the counter frequency, the processor block and the
// installed memory.
void show_server_hw_info(double ticks_per_ms, double installed_kb);
// The processor block on standard output (an empty vendor and zeros: nothing fills the record).
void show_cpu_block();
// The graphics part of Varnok2X's report, from the driver's strings (any may be null) and the
// total video memory in kilobytes (0 when the driver does not tell).
void show_gpu_info(const char* version, const char* glsl, const char* vendor,
                   const char* renderer, int total_kb);

// Entity memory report: nothing to report in either build.
void print_entity_meminfo(std::vector<Entity*>& entities);
