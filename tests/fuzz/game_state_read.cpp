// Fuzzes the game-state record as a client applies it from the bytes left in a datagram: short or
// damaged records change nothing, and a record taken reads back to the same fields.
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/net_state.h"
#include "game/quake3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Quake3 game;
    std::vector<uint8_t> in(data, data + size);
    const int clock = game.clock;
    bool taken = game.set_state(in.data(), in.size());
    serverdata_t s;
    if (taken != read_serverdata(in.data(), in.size(), s)) __builtin_trap();
    if (!taken) {
        if (game.clock != clock) __builtin_trap();
        return 0;
    }
    if (game.clock != s.clock || game.fraglimit != s.fraglimit || game.blue_score != s.blue_score) __builtin_trap();
    uint8_t out[serverdata_size];
    write_serverdata(s, out);
    // All but the reserved byte and the end tag's NUL, which are written as zero.
    for (size_t i = 0; i < serverdata_size; i++)
        if (i != 7 && i != 27 && out[i] != in[i]) __builtin_trap();
    return 0;
}
