#include "menu.h"

#include "common.h"

void Menu::init(Graphics*, Audio*, char**, int) {}
bool Menu::load(const char* menu_file, const char*) {
    debugf("Menu descriptions are not read yet: %s\n", menu_file);
    return false;
}
void Menu::render(Global&, bool) {}
void Menu::destroy() {}
