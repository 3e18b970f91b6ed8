/*
 * Writes text into rows of the console ring, clears the console view and copies out the line being
 * edited; load reports false for any file.
 */
#include "menu.h"

#include "common.h"

void Menu::init(Graphics*, Audio*, char**, int) {}
bool Menu::load(const char* menu_file, const char*) {
    debugf("Menu descriptions are not read yet: %s\n", menu_file);
    return false;
}
void Menu::render(Global&, bool) {}
void Menu::destroy() {}

// used by the console
#include <cstdio>

int Menu::print(const char* text) {
    char* row = console_take_row();
    // Printed through %s, so a percent sign in the text is not read as a format; null gives an
    // empty row.
    snprintf(row, console_ring_t::row_size, "%s", text ? text : "");
    return 0;
}
void Menu::clear_console() { console_clear_view(); }
void Menu::copy(char* out, unsigned size) {
    if (!out || size == 0) return;
    snprintf(out, size, "%s", edit_line);
}
void Menu::handle(char, Engine*) {}
void Menu::handle_console(char, Engine*) {}
void Menu::handle_chatmode(char, Engine*) {}
void Menu::handle_stringmode(char, Engine*) {}
bool Menu::delta(float, float) { return false; }
void Menu::render_console(Global&) {}
void Menu::render_stringmode(Global&) {}
