// libFuzzer target for the entity text reader and the side file's mark check: any bytes, read as
// a map's entity text, must leave well-formed entities behind and nothing else (no crash, no
// overflow, no leak).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/entity.h"
#include "files/archives.h"
#include "map/parse.h"
#include "render/graphics.h"
#include "sound/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Graphics* graphics = new Graphics();
    static Sound* sound = new Sound();
    static const Archives* archives = new Archives();  // none: every sound name is refused or missing
    int lights_created = 0;
    entity_setup_t setup{*graphics, *sound, *archives, lights_created, 1.0f, 1.0f, 2001.0f, true};
    std::string text(reinterpret_cast<const char*>(data), size);  // a NUL ends the text early, as in a file
    std::vector<Entity*> list;
    parse_entity(setup, text.c_str(), list);
    // The same text as a side file, against a digest and against its own last 32 bytes.
    side_file_matches(text.c_str(), "0123456789abcdef0123456789abcdef");
    if (text.size() >= 32) side_file_matches(text.c_str(), text.substr(text.size() - 32).c_str());
    for (Entity* e : list) delete e;
    // Every distinct sound name the input makes up would otherwise stay loaded.
    sound->waves.clear();
    return 0;
}
