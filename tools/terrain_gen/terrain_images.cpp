// The generated terrain and planet images.
#include "terrain_images.h"

#include <cmath>
#include <cstdint>

namespace {

// A small fixed hash: the same noise on every machine.
float lattice(int x, int y, uint32_t seed) {
    // The casts make negative coordinates wrap, and unsigned overflow is defined, so the mixing
    // gives equal bits everywhere; signed arithmetic would lose that guarantee.
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Only 24 bits are kept because a float holds every integer of that size exactly; the result
    // spans 0 to 1, both ends included.
    return (float)(h & 0xFFFFFF) / (float)0xFFFFFF;
}

float smooth_noise(float x, float y, uint32_t seed) {
    // Floor, not a plain cast: -0.25 belongs to cell -1 at fraction 0.75, while a cast would put
    // it in cell 0 with a negative fraction.
    const int ix = (int)std::floor(x), iy = (int)std::floor(y);
    const float fx = x - (float)ix, fy = y - (float)iy;
    // The weights have zero slope at 0 and 1, so neighbouring cells join without a crease; a
    // fraction of 0.25 becomes 0.15625.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Four octaves in [0, 1].
float fractal(float x, float y, uint32_t seed) {
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int o = 0; o < 4; o++) {
        // Octaves use seed to seed + 3, so two noises meant to be unrelated need seeds at least
        // four apart.
        sum += smooth_noise(x, y, seed + (uint32_t)o) * amplitude;
        total += amplitude;
        x *= 2;
        y *= 2;
        amplitude *= 0.5f;
    }
    // The amplitudes add up to 0.9375; dividing by that restores the full range.
    return sum / total;
}

unsigned char to_byte(float v) {
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    // Clamping comes first because converting an out-of-range float is undefined; the half then
    // rounds to nearest, and 255.5 still truncates to 255.
    return (unsigned char)(v + 0.5f);
}

generated_image_t image(const char* path, int side, int channels) {
    generated_image_t g;
    g.path = path;
    // A side of zero or less becomes 1, so callers can divide by the width.
    g.width = g.height = side > 0 ? side : 1;
    g.channels = channels;
    g.pixels.assign((size_t)g.width * (size_t)g.height * (size_t)channels, 0);
    return g;
}

// A cone of this height with a crater at its top; 0 beyond its foot.
float volcano(float dx, float dy, float foot, float peak) {
    const float r = std::sqrt(dx * dx + dy * dy) / foot;
    if (r >= 1) return 0;
    const float cone = peak * (1 - r) * (1 - r * 0.5f);
    // The dip fades to nothing at r = 0.12, where the cone stands at about 0.83 of peak; the
    // centre sinks to 0.75. The summit therefore never reaches peak: 95 gives a rim near 79.
    const float crater = r < 0.12f ? peak * 0.25f * (1 - r / 0.12f) : 0;
    return cone - crater;
}

// Craters as rings: a bowl below the surface and a raised rim, from a fixed list made by the hash.
float craters(float u, float v, int count, uint32_t seed) {
    float h = 0;
    for (int k = 0; k < count; k++) {
        const float cx = lattice(k, 1, seed), cy = lattice(k, 2, seed);
        // Multiplying two hashes favours small craters; radii run from 0.02 to 0.12 of the image
        // side.
        const float radius = 0.02f + 0.1f * lattice(k, 3, seed) * lattice(k, 4, seed);
        const float d = std::sqrt((u - cx) * (u - cx) + (v - cy) * (v - cy)) / radius;
        if (d < 1)
            h -= (1 - d * d) * 0.6f;
        else if (d < 1.4f)
            h += (1 - (d - 1) / 0.4f) * 0.25f;
    }
    // Overlapping craters add up, so the sum can pass the -0.6 and 0.25 of a single one; callers
    // rely on to_byte to clamp.
    return h;
}

}  // namespace

generated_image_t terrain_heights(int side) {
    generated_image_t g = image("media/terrain/mt-ruapehu-and-mt-ngauruhoe.png", side, 1);
    const float n = (float)g.width;
    for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++) {
            const float u = (float)x / n, v = (float)y / n;
            float h = 150 + 40 * fractal(u * 6, v * 6, 7);
            h += volcano(u - 0.72f, v - 0.30f, 0.28f, 95);
            h += volcano(u - 0.30f, v - 0.74f, 0.22f, 70);
            // The basin in the middle: flat, so the ground under the maps is level.
            const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
            const float basin = d < 0.08f ? 1 : d < 0.16f ? (0.16f - d) / 0.08f : 0;
            // Blended after the cones, since the first one's foot reaches into the basin. At d =
            // 0.12 the weight is 0.5, so a height of 170 becomes 160.
            h = h * (1 - basin) + 150 * basin;
            g.pixels[(size_t)y * (size_t)g.width + (size_t)x] = to_byte(h);
        }
    return g;
}

generated_image_t terrain_ground(int side) {
    generated_image_t g = image("media/terrain/terrain_ground.png", side, 3);
    for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++) {
            const float u = (float)x / (float)g.width, v = (float)y / (float)g.height;
            const float rock = fractal(u * 8, v * 8, 21);
            const float grain = fractal(u * 64, v * 64, 33);
            const float grass = 1 - rock;
            unsigned char* p = &g.pixels[((size_t)y * (size_t)g.width + (size_t)x) * 3];
            p[0] = to_byte((60 * grass + 130 * rock) * (0.8f + 0.4f * grain));
            p[1] = to_byte((120 * grass + 120 * rock) * (0.8f + 0.4f * grain));
            p[2] = to_byte((40 * grass + 110 * rock) * (0.8f + 0.4f * grain));
        }
    return g;
}

generated_image_t water_colour(int side) {
    generated_image_t g = image("media/terrain/blue.png", side, 3);
    for (size_t i = 0; i < g.pixels.size(); i += 3) {
        g.pixels[i] = 30;
        g.pixels[i + 1] = 70;
        g.pixels[i + 2] = 160;
    }
    return g;
}

generated_image_t moon_heights(int side) {
    generated_image_t g = image("media/planet/moon_height.png", side, 1);
    for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++) {
            const float u = (float)x / (float)g.width, v = (float)y / (float)g.height;
            const float h = 110 + 60 * fractal(u * 5, v * 5, 51) + 90 * craters(u, v, 40, 61);
            g.pixels[(size_t)y * (size_t)g.width + (size_t)x] = to_byte(h);
        }
    return g;
}

generated_image_t moon_colour(int side) {
    generated_image_t g = image("media/planet/moon_tex.png", side, 3);
    for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++) {
            const float u = (float)x / (float)g.width, v = (float)y / (float)g.height;
            // The count and seed must match those in moon_heights, or the shading leaves the
            // relief; u and v are fractions of the side, so the two sizes may differ.
            const float shade = 150 + 50 * fractal(u * 16, v * 16, 71) + 120 * craters(u, v, 40, 61);
            unsigned char* p = &g.pixels[((size_t)y * (size_t)g.width + (size_t)x) * 3];
            p[0] = to_byte(shade);
            p[1] = to_byte(shade * 0.97f);
            p[2] = to_byte(shade * 0.92f);
        }
    return g;
}

std::vector<generated_image_t> all_images() {
    return {terrain_heights(257), terrain_ground(512), water_colour(16), moon_heights(256), moon_colour(512)};
}
