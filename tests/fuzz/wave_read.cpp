// Fuzzes the RIFF WAVE reader on a file image of exactly the input's size: what it accepts has its
// format block and its samples inside the image, in whole sample frames.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/sound_writer.h"
#include "fuzz_input.h"
#include "sound/wave.h"

namespace {

std::string base_wave() {
    return riff_wave({riff_chunk("LIST", "INFOISFT\5\0\0\0fuzz"), riff_chunk("fmt ", fmt_body(1, 2, 22050, 16)),
                      riff_chunk("odd ", "abc"), riff_chunk("data", square16(40, 2, 8, 1000))});
}

bool read_checked(const std::vector<char>& image) {
    char* begin = const_cast<char*>(image.data());
    char* end = begin + image.size();
    int chunk = 0;
    if (image.size() >= 12) find_chunk(begin + 12, "data", &chunk, end);
    wave_t w = {};
    if (!parse_wave("fuzz.wav", begin, (int)image.size(), w)) return false;
    const char* fmt = reinterpret_cast<const char*>(w.fmt);
    if (fmt < begin || fmt + sizeof(wave_format_t) > end) __builtin_trap();
    if (w.data < begin || w.length < 0 || w.length > end - w.data) __builtin_trap();
    int frame = w.fmt->channels * w.fmt->bits_per_sample / 8;
    if (frame <= 0 || w.length % frame != 0 || w.duration < 0) __builtin_trap();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string base = base_wave();
    if (!read_checked(std::vector<char>(base.begin(), base.end()))) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = base_wave();
    std::string image = patched(base, data, size);
    read_checked(std::vector<char>(image.begin(), image.end()));  // no slack: reads past it are caught
    return 0;
}
