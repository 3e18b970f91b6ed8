// Small codecs and helpers shared by both programs.
#include "files/utility.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/common.h"

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define HAVE_RCP_ESTIMATE 1
#endif

// ---- CRC-32 ----

namespace {

// The reflected CRC-32 table entry of one byte, polynomial 0xEDB88320.
unsigned plain_crc_entry(unsigned i) {
    unsigned c = i & 0xFF;
    for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    return c;
}

struct crc_table_t {
    unsigned entry[256];
    crc_table_t() {
        for (unsigned i = 0; i < 256; i++) entry[i] = crc32_byte(i);
    }
};

}  // namespace

// Folding the initial and final inversions into the table lets the running value start at 0 and
// be the finished CRC after every piece.
unsigned crc32_byte(unsigned index) { return plain_crc_entry((index ^ 0xFF) & 0xFF) ^ 0xFF000000u; }

void crc32(const void* data, unsigned length, unsigned* crc) {
    static const crc_table_t table;  // built once, on the first call (thread-safe)
    const unsigned char* p = (const unsigned char*)data;
    unsigned c = *crc;
    for (unsigned i = 0; i < length; i++) c = (c >> 8) ^ table.entry[(p[i] ^ c) & 0xFF];
    *crc = c;
}

// ---- Text and byte coders ----

int trim(char* buf, int length) {
    int n = 0;
    for (int i = 0; i < length; i++) {
        char c = buf[i];
        if (c != '\n' && c != '\r' && c != ' ') buf[n++] = c;
    }
    return n;
}

void delta_compress(char* out, char* a, char* b, int length) {
    for (int i = 0; i < length; i++) out[i] = (char)((unsigned char)a[i] - (unsigned char)b[i]);
}

void delta_uncompress(char* out, char* a, char* b, int length) {
    for (int i = 0; i < length; i++) out[i] = (char)((unsigned char)a[i] + (unsigned char)b[i]);
}

void runlength_encode(unsigned char* out, rletable_t* table, int* entries, unsigned char* in,
                      unsigned* length) {
    unsigned n = *length, written = 0;
    int runs = 0;
    for (unsigned s = 0; s < n;) {
        unsigned m = 0;
        while (s + m + 1 < n && in[s + m + 1] == in[s]) m++;
        if (m > 0) {
            table[runs].count = (int)m;
            table[runs].position = (int)s;
            runs++;
        }
        out[written++] = in[s];
        s += m + 1;
    }
    *entries = runs;
    *length = written;
}

void runlength_decode(unsigned char* out, rletable_t* table, unsigned char* in, unsigned* length) {
    unsigned n = *length, written = 0;
    for (unsigned i = 0; i < n; i++) {
        for (rletable_t* t = table; t->count != 0; t++) {
            if (t->position == (int)written) {
                for (int k = 0; k < t->count; k++) out[written++] = in[i];
                break;
            }
        }
        out[written++] = in[i];
    }
    *length = written;
}

// ---- Round-trip timer ----

ping_entry_t hist[64] = {
#define UNUSED4 {0, -1}, {0, -1}, {0, -1}, {0, -1}
    UNUSED4, UNUSED4, UNUSED4, UNUSED4, UNUSED4, UNUSED4, UNUSED4, UNUSED4,
    UNUSED4, UNUSED4, UNUSED4, UNUSED4, UNUSED4, UNUSED4, UNUSED4, UNUSED4,
#undef UNUSED4
};
int hist_index = 0;

double ping_clock_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void ping_time_start(int sequence) {
    if (hist_index < 0 || hist_index >= 64) hist_index = 0;
    hist[hist_index].sequence = sequence;
    hist[hist_index].start = ping_clock_ms();
    hist_index = (hist_index + 1) % 64;
}

int ping_time_end(int sequence) {
    // Entries never written are skipped, or sequence 0 would match the empty history.
    for (int i = 0; i < 64; i++)
        if (hist[i].start >= 0 && hist[i].sequence == sequence)
            return (int)(ping_clock_ms() - hist[i].start);
    return -1;
}

// ---- Console completion ----

int auto_complete(const char* a, const char* b) {
    size_t la = std::strlen(a), lb = std::strlen(b);
    size_t n = la < lb ? la : lb;
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i]) return (int)i;
    return (int)la;
}

// ---- Hardware report ----

int get_cpu_info(cpuinfo* info) {
    unsigned s = info->signature;
    info->stepping = (int)(s & 0xF);
    info->model = (int)((s >> 4) & 0xF);
    info->family = (int)((s >> 8) & 0xF);
    info->type = (int)((s >> 12) & 0x3);
    info->extmodel = (int)((s >> 16) & 0xF);
    info->extfamily = (int)((s >> 20) & 0xFF);
    return info->extfamily;
}

void show_cpu_block() {
    cpuinfo info = {};
    printf("Vendor:\t\t%s\nStepping:\t%i\nModel:\t\t%i\nFamily:\t\t%i\nType:\t\t%i\nExtModel:\t%i\n"
           "ExtFamily:\t%i\n",
           info.vendor, info.stepping, info.model, info.family, info.type, info.extmodel,
           info.extfamily);
}

void show_server_hw_info(double ticks_per_ms, double installed_kb) {
#ifdef HAVE_RCP_ESTIMATE
    // The processor's reciprocal estimate is not specified exactly and differs between families:
    // bits 8-11 of the estimate of 1 / -997 tell a few of them apart.
    float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(-997.0f)));
    unsigned bits;
    std::memcpy(&bits, &r, sizeof bits);
    switch ((bits >> 8) & 0xF) {
    case 0: debugf("CPU:             Intel\n"); break;
    case 7: debugf("CPU:             AMD Bulldozer\n"); break;
    case 8: debugf("CPU:             AMD K8\n"); break;
    default: break;
    }
#endif
    // Ticks per millisecond over a million are ticks per nanosecond: the unit the line names.
    debugf("Frequency:     %.1f ghz\n", ticks_per_ms / 1e6);
    show_cpu_block();
    // Kilobytes to gigabytes as a real quotient: a whole-number one showed 15.9 GB as 15.00.
    debugf("RAM:             %.2f GB\n", installed_kb / 1048576.0);
}

void show_gpu_info(const char* version, const char* glsl, const char* vendor,
                   const char* renderer, int total_kb) {
    debugf("GL Version:    %s\n", version ? version : "");
    debugf("GLSL Version: %s\n", glsl ? glsl : "");
    if (!vendor) {
        debugf("Vendor is NULL, does you GPU support OpenGL 4.4?\n");
        return;
    }
    debugf("Vendor:         %s\n", vendor);
    debugf("GPU:             %s\n", renderer ? renderer : "");
    if (std::strstr(vendor, "nvidia") || std::strstr(vendor, "NVIDIA")) {
        // A real quotient, as for the system memory.
        debugf("GPU RAM:        %.2f GB\n", total_kb / 1048576.0);
    } else if (std::strstr(vendor, "Intel")) {
        debugf("GPU RAM:      Using system ram\n");
    }
}

void print_entity_meminfo(std::vector<Entity*>& entities) { (void)entities; }
