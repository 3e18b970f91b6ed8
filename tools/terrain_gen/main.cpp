// Writes the terrain and planet images under media/ (run from the top of the tree by the content
// set-up). Exit status 1 when any file could not be written.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "terrain_images.h"

int main() {
    int failed = 0;
    for (const generated_image_t& g : all_images()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(g.path).parent_path(), ec);
        if (!stbi_write_png(g.path.c_str(), g.width, g.height, g.channels, g.pixels.data(), g.width * g.channels)) {
            std::fprintf(stderr, "Unable to write %s\n", g.path.c_str());
            failed = 1;
            continue;
        }
        std::printf("%s %dx%d\n", g.path.c_str(), g.width, g.height);
    }
    return failed;
}
