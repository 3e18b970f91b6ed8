// Fuzzes the reader of the key-binding file (media/config.cfg): any text is read without a fault,
// and every binding it keeps has a key and a command that fit the reader's limits.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/hashtable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);  // the file buffer ends with a NUL
    HashTable table;
    read_bindings(&text[0], (int)size, table);
    for (const HashTable::entry_t* e : table.slot) {
        if (!e) continue;
        size_t key = strlen(e->key), command = strlen(e->value);
        if (key == 0 || key >= 64 || command == 0 || command >= 512) __builtin_trap();
    }
    return 0;
}
