// Menus, the console, chat and notifications.
#pragma once

// Keeps the on-screen mode flags, of which only show_menu starts set, along with a state number
// and two handles that start at -1.
class Graphics;
class Audio;
class Global;

class Menu {
public:
    bool show_console = false;
    bool show_menu = true;
    bool chat_mode = false;
    bool string_mode = false;
    bool bind_mode = false;
    int state = 0;
    int quad_vbo = -1;
    int quad_ibo = -1;

    void init(Graphics* gfx, Audio* audio, char** pk3_list, int pk3_count);
    bool load(const char* menu_file, const char* state_file);
    void render(Global& global, bool ingame);
    void destroy();
};
