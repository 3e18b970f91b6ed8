// Fuzzes the reader of the menu description files ("menu ..." item lines and "state ..."
// transition lines): the input up to its first NUL byte is the menu file, the rest the state
// file. What is kept has terminated texts and finite positions.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "ui/menu.h"

namespace {

std::string base_files() {
    return std::string("// the main menu\n"
                       "menu 0 0.1 0.2 0 0.05 1 1 1 1 1 \"Play $d_name\"\n"
                       "menu 0 0.1 0.3 0 0.05 1 0.5 0 0 2 \"Options\"\n"
                       "menu 1 0.2 0.2 0 0.04 1 1 1 6 0 \"hidden\"\n") +
           std::string(1, '\0') +
           "state 0 down 1 \"null\"\n"
           "state 1 enter 0 \"map maps/oa_ctf2.bsp\"\n"
           "state 0 select 2 \"bind 65535\"\n";
}

bool terminated(const char* text, size_t size) { return memchr(text, '\0', size) != nullptr; }

size_t read_checked(const std::string& files) {
    size_t split = files.find('\0');
    std::string menu_text = files.substr(0, split);
    std::string state_text = split == std::string::npos ? std::string() : files.substr(split + 1);
    std::string menu_file = fuzz_file("menu.txt", menu_text);
    std::string state_file = fuzz_file("state.txt", state_text);
    Menu menu;
    menu.load(menu_file.c_str(), state_file.c_str());
    if (menu.items.size() > Menu::max_entries || menu.transitions.size() > Menu::max_entries) __builtin_trap();
    for (const menu_t* m : menu.items)
        if (!terminated(m->text, sizeof(m->text)) || !std::isfinite(m->x) || !std::isfinite(m->size)) __builtin_trap();
    for (const state_t* s : menu.transitions)
        if (!terminated(s->event, sizeof(s->event)) || !terminated(s->command, sizeof(s->command))) __builtin_trap();
    size_t kept = menu.items.size() + menu.transitions.size();
    menu.destroy();
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (read_checked(base_files()) != 6) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = base_files();
    read_checked(patched(base, data, size));
    return 0;
}
