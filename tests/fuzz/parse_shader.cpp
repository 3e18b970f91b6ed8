// Fuzzes the shader script reader with whole scripts, and the stage and body handlers with the
// input as one line.
#include <cstdint>
#include <cstring>
#include <vector>

#include "map/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    std::vector<char> line = text;

    std::vector<surface_t*> list;
    parse_shader(text.data(), list, "scripts/fuzz.shader");
    for (surface_t* s : list) {
        if (s->num_stage > unsigned(MAX_DRAWN_STAGE) || !memchr(s->name, 0, sizeof(s->name))) __builtin_trap();
        delete s;
    }

    surface_t surface{};
    handle_command(line.data(), &surface);
    handle_stage(line.data(), &surface.stage[0]);
    return 0;
}
