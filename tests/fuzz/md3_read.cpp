// Fuzzes the MD3 reader: header, frame, tag and surface bounds. A model that comes back has every
// index within its surface and a normal, texture coordinate and position for every vertex; a
// refusal leaves a message and nothing else.
#include <cstdint>
#include <string>

#include "fixtures/md3_writer.h"
#include "fuzz_input.h"
#include "render/md3.h"

namespace {

void read_checked(const std::string& image, int frame) {
    md3_model_t m;
    bool ok = read_md3((const unsigned char*)image.data(), image.size(), "fuzz.md3", m, frame);
    if (!ok) {
        if (m.error.empty() || !m.surfaces.empty() || !m.tags.empty()) __builtin_trap();
        return;
    }
    if (frame >= m.num_frames) __builtin_trap();
    for (const md3_surface_t& s : m.surfaces) {
        if (s.normals.size() != s.positions.size() || s.st.size() != s.positions.size()) __builtin_trap();
        if (s.indices.size() % 3 != 0) __builtin_trap();
        for (int i : s.indices)
            if (i < 0 || (size_t)i >= s.positions.size()) __builtin_trap();
    }
}

std::string base_md3() {
    Md3Fixture fixture = md3_two_surfaces();
    fixture.frames = 2;
    return md3_file(fixture);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    md3_model_t m;
    std::string base = base_md3();
    if (!read_md3((const unsigned char*)base.data(), base.size(), "base", m, 1)) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = base_md3();
    std::string image = patched(base, data, size);
    read_checked(image, 0);
    read_checked(image, 1);
    return 0;
}
