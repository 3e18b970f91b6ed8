// Fuzzes the terrain and planet readers of height images: any bytes either build a grid whose
// every index names a vertex and whose height query answers inside it, or are refused with
// nothing built; the planet's sampling stays inside the decoded image.
#include <cmath>
#include <cstdint>
#include <string>

#include "files/files.h"
#include "fixtures/png_writer.h"
#include "fuzz_input.h"
#include "render/heightmap_sphere.h"
#include "render/terrain.h"

namespace {

std::string base_png() {
    return grey_png(7, 5, [](int r, int c) { return r * 40 + c * 3; });
}

void check_terrain(const std::string& image) {
    Terrain t;
    if (!t.build((const unsigned char*)image.data(), (int)image.size(), "fuzz.png", 4.0f, vec3(1, 2, 3))) {
        if (!t.vertices.empty() || !t.indices.empty()) __builtin_trap();
        return;
    }
    if (t.cols < 3 || t.rows < 3 || t.vertices.size() != (size_t)t.cols * (size_t)t.rows) __builtin_trap();
    for (unsigned i : t.indices)
        if (i >= t.vertices.size()) __builtin_trap();
    t.loaded = true;
    vec3 n;
    const vec3 first = t.vertices.front().position, last = t.vertices.back().position;
    for (float f : {0.0f, 0.37f, 0.5f, 1.0f}) {
        vec3 p = first + (last - first) * f;
        float h = t.GetHeight(p, n);
        if (h == NO_TERRAIN || !std::isfinite(h)) __builtin_trap();
    }
}

void check_planet(const std::string& image) {
    decoded_texture_t d;
    if (!decode_height_image((const unsigned char*)image.data(), (int)image.size(), "fuzz.png", d)) return;
    // Only small images: the sampling is what is fuzzed, not the decoder's appetite.
    if ((int64_t)d.width * d.height <= 1 << 16) {
        IsoSphere s;
        s.generate(1, 1.0f, heights_of(d), vec3());
        if (s.num_verts != 240) __builtin_trap();
    }
    free_decoded_texture(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = base_png();
    std::string image = patched(base, data, size);
    check_terrain(image);
    check_planet(image);
    return 0;
}
