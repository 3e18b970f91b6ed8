// Fuzzes the Source-engine map loader and the draw of a loaded map. An input starting with a zero
// byte is a list of byte patches (two offset bytes and a value) on the fixture room; any other
// input is taken as a whole map file.
#include <cstdint>
#include <string>

#include "fixtures/vbsp_writer.h"
#include "fuzz_input.h"
#include "map/bsp_hl.h"

// The patched room must start out valid, or the patches test nothing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string base = vbsp_room().bytes();
    HLBsp map;
    Graphics gfx;
    if (!load_vbsp(map, gfx, base, "maps/base.bsp")) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = vbsp_room().bytes();
    const std::string image = patched(base, data, size);
    HLBsp map;
    Graphics gfx;
    // Never local: the fuzzer writes no side files.
    if (!load_vbsp(map, gfx, image, "maps/fuzz.bsp", false)) return 0;
    map.render(gfx, 8);
    map.unload(gfx);
    return 0;
}
