// Key bindings and the routing of keys, typed text and pointer motion.
#include <cstdio>
#include <cstring>

#include "engine/common.h"
#include "engine/engine.h"
#include "files/files.h"
#include "files/text.h"
#include "game/player.h"

namespace {

// The built-in bindings, used only when media/config.cfg is missing.
const char* const default_bindings[][2] = {
    {"enter", "jump"},           {"space", "jump"},
    {"Z", "pickup"},             {"leftbutton", "attack"},
    {"middlebutton", "use"},     {"rightbutton", "zoom"},
    {"mousewheelup", "weapon_up"}, {"mousewheeldown", "weapon_down"},
    {"]", "weapon_up"},          {"[", "weapon_down"},
    {"shift", "duck"},           {"escape", "escape"},
    {"control", "control"},      {"up", "moveup"},
    {"down", "movedown"},        {"left", "moveleft"},
    {"right", "moveright"},      {"~", "console"},
    {"`", "console"},            {"T", "talk"},
    {"t", "talk"},               {"-", "talkteam"},
    {"=", "talkteam"},           {"W", "moveup"},
    {"A", "moveleft"},           {"S", "movedown"},
    {"D", "moveright"},          {"tab", "scores"},
    {"pgup", "pgup"},            {"pgdown", "pgdown"},
    {"R", "centerview"},         {"F1", "voteyes"},
    {"F2", "voteno"},            {"F3", "godmode"},
    {"F4", "give all"},          {"F5", "respawn"},
    {"F6", "r_reload_shaders"},  {"F7", "g_collision 0"},
    {"F8", "shadowmaps"},        {"F9", "showdebug"},
    {"F10", "fullscreen"},       {"F11", "screenshot"},
    {"numpad0", "walk"},         {"numpad1", "numpad1"},
    {"numpad2", "lookforward"},  {"numpad3", "lookdown"},
    {"numpad4", "lookleft"},     {"numpad5", "numpad5"},
    {"numpad6", "lookright"},    {"numpad7", "numpad7"},
    {"numpad8", "lookback"},     {"numpad9", "lookup"},
    {"num1", "weapon 1"},        {"num2", "weapon 2"},
    {"num3", "weapon 3"},        {"num4", "weapon 4"},
    {"num5", "weapon 5"},        {"num6", "weapon 6"},
    {"num7", "weapon 7"},        {"num8", "weapon 8"},
    {"k", "kill"},
};
static_assert(sizeof(default_bindings) / sizeof(default_bindings[0]) == 61, "61 built-in bindings");

const int max_key = 64;
const int max_command = 512;

// One line of the binding file: bind KEY "COMMAND". False for any other form and for an empty
// command, a key of 64 or more characters or a command of 512 or more.
bool parse_binding(const char* line, char* key, char* command) {
    if (strncmp(line, "bind ", 5) != 0) return false;
    const char* p = line + 5;
    size_t key_length = strcspn(p, " \t");
    if (key_length == 0 || key_length >= (size_t)max_key || p[key_length] != ' ') return false;
    memcpy(key, p, key_length);
    key[key_length] = '\0';
    size_t n = 0;
    const char* text = quoted_text(p + key_length + 1, n);
    if (!text || text[n] != '"' || n == 0 || n >= (size_t)max_command) return false;
    copy_cut(command, max_command, text, n);
    return true;
}

}  // namespace

void read_bindings(char* file, int size, HashTable& table) {
    // Lines end at any run of CR and LF characters.
    char* p = file;
    char* end = file + size;
    int line_number = 0;
    while (p < end) {
        size_t length = strcspn(p, "\r\n");
        p[length] = '\0';
        line_number++;
        char key[max_key], command[max_command];
        if (parse_binding(p, key, command))
            table.insert(key, command);
        else if (strncmp(p, "bind", 4) == 0)
            debugf("media/config.cfg line %d is not bind KEY \"COMMAND\": skipped\n", line_number);
        p += length + 1;
        while (p < end && (*p == '\r' || *p == '\n')) p++;
    }
}

void Engine::bind_keys() {
    int size = 0;
    char* file = get_file("media/config.cfg", &size);
    if (!file) {
        for (auto& binding : default_bindings) bindings.insert(binding[0], binding[1]);
        return;
    }
    read_bindings(file, size, bindings);
    delete[] file;
}

void Engine::keypress(const char* key, bool down) {
    if (!key) return;
    const char* bound = bindings.find(key);
    if (!bound) return;
    // The command may rebind this very key, which frees the table's text: run a copy.
    char command[max_command];
    snprintf(command, sizeof(command), "%s", bound);
    const unsigned char pressed = down ? 1 : 0;
    char code = 0;
    bool action = false;
    bool fly = hlbsp.loaded;
    vec3 right = vec3::crossproduct(camera.up, camera.forward);

    if (strcmp(command, "moveup") == 0) {
        input.moveup = pressed;
        action = true;
        if (key[0] != 'w' && key[0] != 'W') code = 3;
        if (fly) camera.pos += camera.forward * -10.0f;
    } else if (strcmp(command, "moveleft") == 0) {
        input.moveleft = pressed;
        action = true;
        if (key[0] != 'a' && key[0] != 'A') code = 4;
        if (fly) camera.pos -= right;
    } else if (strcmp(command, "moveright") == 0) {
        input.moveright = pressed;
        action = true;
        if (key[0] != 'd' && key[0] != 'D') code = 6;
        if (fly) camera.pos += right;
    } else if (strcmp(command, "movedown") == 0) {
        input.movedown = pressed;
        action = true;
        if (key[0] != 's' && key[0] != 'S') code = 5;
        if (fly) camera.pos += camera.forward;
    } else if (strcmp(command, "jump") == 0) {
        input.jump = pressed;
        action = true;
    } else if (strcmp(command, "voice_talk") == 0) {
        // Push-to-talk: the microphone is open while the key is held (and voice is on).
        voice.talking = down;
    }

    struct byte_action_t {
        const char* name;
        unsigned char input_t::*byte;
        char code;
    };
    static const byte_action_t byte_actions[] = {
        {"attack", &input_t::attack, 14}, {"weapon_up", &input_t::weapon_up, 2},
        {"weapon_down", &input_t::weapon_down, 1}, {"use", &input_t::use, 0},
        {"zoom", &input_t::zoom, 15},     {"duck", &input_t::duck, 0},
        {"pickup", &input_t::pickup, 0},  {"walk", &input_t::walk, 0},
        {"control", &input_t::control, 0}, {"scores", &input_t::scores, 0},
        {"escape", &input_t::escape, 27},
    };
    for (const byte_action_t& a : byte_actions) {
        if (strcmp(command, a.name) != 0) continue;
        input.*a.byte = pressed;
        action = true;
        code = a.code;
        // A network client changes weapon at once; a local game acts on the input byte.
        if (down && netcode.client && (a.code == 1 || a.code == 2)) {
            int local = find_type(ENT_LOCAL_PLAYER, 0);
            Player* player = local >= 0 ? entity_list[local]->player : nullptr;
            if (player) {
                if (a.code == 2)
                    player->change_weapon_up();
                else
                    player->change_weapon_down();
            }
        }
        break;
    }
    if (strcmp(command, "pgup") == 0) {
        action = true;
        code = 11;
    } else if (strcmp(command, "pgdown") == 0) {
        action = true;
        code = 10;
    }

    if (down) keystroke(code, key);
    // Other commands run once, on press: run on release too, every toggle would undo itself.
    if (!action && down && !menu.show_console && !menu.show_menu && !menu.string_mode) console(command);
}

// Binds the captured key to the command the settings menu waits for and shows its name.
static void finish_bind(Engine& engine, const char* key) {
    engine.menu.bind_mode = false;
    if (!key) return;
    char line[2 * max_command];
    snprintf(line, sizeof(line), "bind %s %s", key, engine.menu.bind_command);
    engine.console(line);
    if (engine.menu.bind_label) snprintf(engine.menu.bind_label, 64, "%s", key);
}

// Value entry that has just ended applies the setting with the typed text.
static void finish_string(Engine& engine) {
    char line[2 * max_command];
    snprintf(line, sizeof(line), "%s \"%s\"", engine.menu.string_command,
             engine.menu.string_target ? engine.menu.string_target : "");
    engine.console(line);
}

Engine::key_route_t Engine::key_route() const {
    if (!bsp.loaded && !hlbsp.loaded) {
        if (menu.show_console) return {false, KEY_CONSOLE};
        if (menu.string_mode) return {false, KEY_MENU_VALUE};
        if (menu.bind_mode) return {true, KEY_NONE};
        return {false, KEY_MENU};
    }
    if (menu.show_console) return {false, KEY_CONSOLE};
    if (menu.show_menu) return {menu.bind_mode, menu.string_mode ? KEY_MENU_VALUE : KEY_MENU};
    if (menu.chat_mode) return {false, KEY_CHAT};
    if (menu.string_mode) return {false, KEY_VALUE};
    return {false, KEY_GAME};
}

void Engine::keystroke(char code, const char* key) {
    bool map = bsp.loaded || hlbsp.loaded;
    key_route_t route = key_route();
    if (!map) {
        // No map: the menu owns the screen and is drawn again after every key.
        menu.show_menu = false;
        renderer.graphics.clear();
        if (route.target == KEY_CONSOLE) {
            menu.render(renderer.global, false);
            menu.handle_console(code, this);
            if (menu.show_console) menu.render_console(renderer.global);
            renderer.graphics.swap();
            return;
        }
    }
    if (route.bind) finish_bind(*this, key);
    switch (route.target) {
        case KEY_CONSOLE: menu.handle_console(code, this); break;
        case KEY_MENU: menu.handle(code, this); break;
        case KEY_MENU_VALUE:
            menu.handle_stringmode(code);
            if (!menu.string_mode) finish_string(*this);
            break;
        case KEY_CHAT: menu.handle_chatmode(code, this); break;
        case KEY_VALUE: menu.handle_stringmode(code); break;
        case KEY_NONE: break;
        case KEY_GAME: handle_game(code); break;
    }
    if (!map) {
        menu.render(renderer.global, false);
        if (menu.show_console) menu.render_console(renderer.global);
        if (menu.string_mode) menu.render_stringmode();
        renderer.graphics.swap();
    }
}

void Engine::handle_game(char code) {
    if (code == 0) return;  // a bound key without a menu code
    if (code == 27) {
        char toggle[] = "togglemenu";
        console(toggle);
        return;
    }
    if (code == '-' || code == '=') return;
    char name[8];
    if (code >= '0' && code <= '9') {
        // Weapon keys 0 to 5 need a player to hold the weapon.
        if (code <= '5' && find_type(ENT_LOCAL_PLAYER, 0) < 0) return;
        snprintf(name, sizeof(name), "num%c", code);
    } else {
        if (menu.show_console) return;
        name[0] = code;
        name[1] = '\0';
    }
    const char* bound = bindings.find(name);
    if (!bound) return;
    char command[max_command];
    snprintf(command, sizeof(command), "%s", bound);
    console(command);
}

// The game has the pointer while a map runs with no menu, console or chat line open.
static bool game_has_pointer(const Engine& engine) {
    return engine.bsp.loaded && !engine.menu.show_menu && !engine.menu.show_console && !engine.menu.chat_mode;
}

static void turn_camera(Engine& engine, int dx, int dy) {
    vec2 delta((float)dx, engine.in_invert ? (float)-dy : (float)dy);
    engine.camera.update(delta, engine.mouse_sensitivity, !engine.r_planet);
}

bool Engine::mousepos(int x, int y, int dx, int dy) {
    if (game_has_pointer(*this)) {
        if (mouse_latch) {
            mouse_latch = false;
            return true;
        }
        if (!raw_mouse) turn_camera(*this, dx, dy);
        return true;
    }
    if (!menu.show_console && !menu.chat_mode && renderer.graphics.width > 0 && renderer.graphics.height > 0) {
        bool changed = menu.delta((float)x / (float)renderer.graphics.width, (float)y / (float)renderer.graphics.height);
        if (!menu.show_menu && changed) {
            renderer.graphics.clear();
            menu.render(renderer.global, false);
            renderer.graphics.swap();
        }
    }
    mouse_latch = true;
    return false;
}

bool Engine::mousepos_raw(int dx, int dy) {
    if (!game_has_pointer(*this)) return false;
    if (raw_mouse) turn_camera(*this, dx, dy);
    return true;
}

void Engine::paste(char* text, unsigned length) {
    if (!text) return;
    if (!menu.show_console && !menu.chat_mode && !menu.string_mode) return;
    for (unsigned i = 0; i < length && text[i]; i++) keystroke(text[i], nullptr);
}

void Engine::copy(char* buffer, unsigned size) { menu.copy(buffer, size); }

// ---- what the menu starts and reads

void Engine::run_command(char* command) { console(command); }
void Engine::send_chat(char* text) { netcode.chat(nullptr, text); }
// The display switches the game console flips; the others of its list are not kept here yet.
int Engine::flip_switch(const char* name) {
    if (name && strcmp(name, "r_all_lights") == 0) {
        r_all_lights = !r_all_lights;
        return r_all_lights ? 1 : 0;
    }
    if (!name || strcmp(name, "showhud") != 0) return -1;
    showhud = !showhud;
    return showhud ? 1 : 0;
}

void Engine::net_chat(const char* name, const char* text) {
    // A missing name is an empty sender here, not the local player that a null means to chat.
    netcode.chat(name ? name : "", text ? text : "");
}
bool Engine::map_loaded() { return bsp.loaded || hlbsp.loaded; }
int Engine::menu_countdown_left() { return menu_countdown; }
void Engine::start_menu_countdown(int ticks) { menu_countdown = ticks; }
unsigned Engine::command_count() { return cmd_count < (unsigned)max_cmds ? cmd_count : (unsigned)max_cmds; }
const char* Engine::command_name(unsigned index) { return index < command_count() ? cmd_list[index] : nullptr; }
