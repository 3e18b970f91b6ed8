// The engine's console: the command table (at the end of this file) and the reading of the
// settings table's rows. A line is dispatched on its command word exactly, then the row reads its
// arguments; a row whose arguments do not fit lets the line go on to the later rows of the same
// word. Lines no row takes go to the settings table, and then to the game while a map runs.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>

#include "engine/common.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "files/files.h"
#include "files/text.h"
#include "map/parse.h"
#include "game/quake3_assets.h"

namespace {

const int model_count = player_model_count;
const char* const teams[] = {"Red", "Blue", "None"};
const int team_count = 3;

const int word_size = 256;   // an argument word of this length or more is not read
const int line_size = 1024;  // the commands the console builds and runs again

void split(char* line, command_t& c) {
    c.line = line;
    size_t n = 0;
    const char* p = next_word((const char*)line, n, is_space);
    if (n < sizeof(c.word)) {
        memcpy(c.word, p, n);
        c.word[n] = '\0';
    } else {
        c.word[0] = '\0';
    }
    p = skip_while(p + n, is_space);
    c.rest = p;
    c.bare = *p == '\0';
}

// Argument word n (0 the first) into out; false when there is none or it does not fit.
bool arg(const command_t& c, int n, char* out, size_t size) {
    size_t length = 0;
    for (const char* p = next_word(c.rest, length, is_space); length > 0; p = next_word(p + length, length, is_space)) {
        if (n-- > 0) continue;
        if (length >= size) return false;
        copy_cut(out, size, p, length);
        return true;
    }
    return false;
}

// Whether any argument word equals w.
bool has_word(const command_t& c, const char* w) {
    char word[word_size];
    for (int i = 0; arg(c, i, word, sizeof(word)); i++)
        if (strcmp(word, w) == 0) return true;
    return false;
}

// Decimal conversions of an argument (to_int and this): bad text reads as 0, out-of-range and
// non-finite values are bounded so no setting ever holds an infinity or an undefined conversion.
float to_float(const char* s) {
    double v = strtod(s, nullptr);
    if (!std::isfinite(v) || v > 1e30 || v < -1e30) return 0.0f;
    return (float)v;
}

// A "%f" argument: there must be a number.
bool arg_float(const command_t& c, int n, float& v) {
    char word[word_size];
    if (!arg(c, n, word, sizeof(word))) return false;
    char* end = nullptr;
    double d = strtod(word, &end);
    if (end == word || !std::isfinite(d) || d > 1e30 || d < -1e30) return false;
    v = (float)d;
    return true;
}

// Argument word 0 as a decimal number (bad text reads as 0); false when there is none.
bool arg_int(const command_t& c, int& n) {
    char word[word_size];
    if (!arg(c, 0, word, sizeof(word))) return false;
    n = to_int(word);
    return true;
}

bool arg_number(const command_t& c, float& v) {
    char word[word_size];
    if (!arg(c, 0, word, sizeof(word))) return false;
    v = to_float(word);
    return true;
}

// The console print: a formatted reply into the console rows.
void reply(Engine& e, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void reply(Engine& e, const char* format, ...) {
    char text[line_size];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    e.menu.print(text);
}

// The text between the double quotes of NAME "TEXT": up to the closing quote or the end of the
// line, at most 511 characters. False when the arguments do not open with a quote.
bool quoted(const command_t& c, char (&out)[512]) {
    size_t n = 0;
    const char* p = quoted_text(c.rest, n);
    if (!p) return false;
    copy_cut(out, sizeof(out), p, n);
    return true;
}

// A settings row's reply, filled from the row: into the console rows, or through the log.
void say(Engine& e, const setting_t& s, const reply_t& r, const char* word) {
    char text[line_size];
    if (!r.text || !s.format(r, word, text, sizeof(text))) return;
    if (r.logged)
        debugf("%s", text);
    else
        e.menu.print(text);
}

void changed(Engine& e, const setting_t& s) {
    if (s.on_change) s.on_change(e);
}

// "NAME ..." for the settings row of that name, as the row's console form reads it; false when
// there is no such row or the line does not fit its form, so the line goes on.
bool console_setting(Engine& e, const command_t& c) {
    const setting_t* s = e.settings.find(c.word);
    if (!s) return false;
    char word[word_size];
    bool given = arg(c, 0, word, sizeof(word));
    switch (s->console) {
        case console_form_t::NONE: return false;
        case console_form_t::SWITCH:
            if (!given) return false;
            s->store(to_int(word) != 0 ? 1 : 0);
            say(e, *s, s->as_bool() ? s->on : s->off, word);
            changed(e, *s);
            return true;
        case console_form_t::FLIP:
            s->store(s->as_bool() ? 0 : 1);
            say(e, *s, s->as_bool() ? s->on : s->off, nullptr);
            changed(e, *s);
            return true;
        case console_form_t::VALUE:
        case console_form_t::VALUE_ELSE_SHOW: {
            if (!given) {
                bool shows = c.bare || s->console == console_form_t::VALUE_ELSE_SHOW;
                if (!shows || !s->show.text) return false;
                say(e, *s, s->show, nullptr);
                return true;
            }
            double v = s->kind == setting_kind_t::FLOAT ? (double)to_float(word) : (double)to_int(word);
            if (s->range == range_t::REFUSE && (v < s->min || v > s->max)) {
                say(e, *s, s->refused, word);
                return true;
            }
            if (s->range == range_t::CLAMP) v = v < s->min ? s->min : (v > s->max ? s->max : v);
            s->store(v);
            say(e, *s, s->set, word);
            changed(e, *s);
            return true;
        }
        case console_form_t::QUOTED: {
            char text[512];
            if (!quoted(c, text)) return false;
            if (s->takes && !s->takes(text)) {
                say(e, *s, s->refused, text);
                return true;
            }
            s->store_text(text);
            say(e, *s, s->set, text);
            changed(e, *s);
            return true;
        }
    }
    return false;
}

// Settings steppers move their value by tenths. Each step lands on the tenth, so float error
// cannot carry a value past its end and skip it.
float tenth(float v) { return std::round(v * 10.0f) / 10.0f; }

// One tenth up or down; past the top to the bottom, below the bottom to the top. Values land on
// tenths, so the ends compare with a little room.
float step_tenths(float v, bool up, float bottom, float top) {
    v = tenth(up ? v + 0.1f : v - 0.1f);
    if (up && v > top + 0.001f) v = bottom;
    if (!up && v < bottom - 0.001f) v = top;
    return v;
}

// Next or previous value of a cycle; a value not in it counts as the first.
int step_cycle(int v, bool up, const int* cycle, int count) {
    int at = 0;
    for (int i = 0; i < count; i++)
        if (cycle[i] == v) at = i;
    return cycle[(at + (up ? 1 : count - 1)) % count];
}

// "toggle NAME ..." for a settings row, by the row's step; false when the line does not step it.
bool step_setting(Engine& e, const setting_t& s, bool up, bool stepped) {
    if (!stepped && s.step != step_t::FLIP_ANY) return false;
    int top = (int)s.max;
    switch (s.step) {
        case step_t::NONE: return false;
        case step_t::FLIP:
        case step_t::FLIP_ANY: s.store(s.as_bool() ? 0 : 1); break;
        case step_t::TENTHS: s.store(step_tenths(s.as_float(), up, (float)s.min, (float)s.max)); break;
        case step_t::CYCLE: s.store(step_cycle(s.as_int(), up, s.cycle, s.cycle_size)); break;
        case step_t::DOUBLING: {
            int v = s.as_int();
            if (up)
                v = v <= 0 ? 2 : (v >= top ? 0 : v * 2);
            else
                v = v <= 0 ? top : v / 2;
            s.store(v);
            break;
        }
        case step_t::BY_ONE: {
            int v = s.as_int();
            if (up && v < top) v++;
            if (!up && v > (int)s.min) v--;
            s.store(v);
            break;
        }
        case step_t::ENDS: s.store(up ? s.max : s.min); break;
    }
    changed(e, s);
    return true;
}

void copy_text(char* out, size_t size, const char* text) { snprintf(out, size, "%s", text); }

// The settings menu's bindable actions: the word in the line, the command bound, the label.
struct bindable_t {
    const char* word;
    const char* command;
    char (Menu::*label)[64];
};

// "toggle NAME ...": true when a stepper took the line.
bool stepper(Engine& e, const command_t& c) {
    char name[word_size];
    if (strcmp(c.word, "toggle") != 0 || !arg(c, 0, name, sizeof(name))) return false;
    Menu& m = e.menu;
    bool up = has_word(c, "up");
    bool stepped = up || has_word(c, "down");
    auto is = [&](const char* n) { return strcmp(name, n) == 0; };

    // The steppers that are more than a setting's step; the settings table steps the rest.
    if (is("r_ssao") && stepped) {
        console_run(e, "r_ssao");
    } else if (is("r_shadowmaps") && stepped) {
        console_run(e, "r_shadowmaps");
    } else if (is("r_fullscreen") && stepped) {
        e.fullscreen();
    } else if (is("r_rscale") && stepped) {
        // The menu steps half the scale, from 0.1 to 1.
        float v = step_tenths(e.res_scale * 0.5f, up, 0.1f, 1.0f);
        console_run(e, "res_scale %f", 2.0 * v);
    } else if (is("r_res") && stepped) {
        // Mode 0 is the current one: the choice runs over modes 1 to count - 1.
        int count = e.display_mode_count < Engine::max_display_modes ? e.display_mode_count
                                                                     : Engine::max_display_modes;
        if (count >= 2) {
            if (e.r_res < 0 || e.r_res > count - 2) e.r_res = 0;
            if (up)
                e.r_res = e.r_res + 2 < count ? e.r_res + 1 : 0;
            else
                e.r_res = e.r_res > 0 ? e.r_res - 1 : count - 2;
            copy_text(m.d_resolution, sizeof(m.d_resolution), e.display_modes[e.r_res + 1]);
            copy_text(m.d_apply, sizeof(m.d_apply), "Apply");
        }
    } else if (is("cg_model") && stepped) {
        if (e.cg_model < 0 || e.cg_model >= model_count) e.cg_model = 0;
        e.cg_model = (e.cg_model + (up ? 1 : model_count - 1)) % model_count;
        copy_text(m.d_model, sizeof(m.d_model), models[e.cg_model]);
    } else if (is("cg_team") && stepped) {
        if (e.cg_team < 0 || e.cg_team >= team_count) e.cg_team = 0;
        e.cg_team = (e.cg_team + (up ? 1 : team_count - 1)) % team_count;
        copy_text(m.d_team, sizeof(m.d_team), teams[e.cg_team]);
    } else if (is("name") && has_word(c, "string")) {
        m.open_value_entry(m.d_name, "name");
    } else if (is("bind")) {
        // The settings menu names the movement and weapon keys by their own words; bind the
        // actions the key handler knows.
        static const bindable_t bindables[] = {
            {"attack", "attack", &Menu::d_attack},         {"zoom", "zoom", &Menu::d_zoom},
            {"jump", "jump", &Menu::d_jump},               {"duck", "duck", &Menu::d_duck},
            {"use", "use", &Menu::d_use},                  {"moveleft", "moveleft", &Menu::d_left},
            {"moveright", "moveright", &Menu::d_right},    {"moveforward", "moveup", &Menu::d_forward},
            {"moveback", "movedown", &Menu::d_backward},   {"weapnext", "weapon_up", &Menu::d_weapnext},
            {"weapprev", "weapon_down", &Menu::d_weapprev}, {"walk", "walk", &Menu::d_walk},
            {"spectate", "spectate", &Menu::d_spectate},   {"console", "console", &Menu::d_console},
            {"menu", "togglemenu", &Menu::d_menu},         {"scores", "scores", &Menu::d_scores},
        };
        for (const bindable_t& b : bindables) {
            if (!has_word(c, b.word)) continue;
            m.bind_mode = true;
            copy_text(m.bind_command, sizeof(m.bind_command), b.command);
            m.bind_label = m.*b.label;
            copy_text(m.bind_label, 64, "???");
            return true;
        }
        return false;
    } else {
        const setting_t* s = e.settings.stepped(name);
        return s && step_setting(e, *s, up, stepped);
    }
    return true;
}

void stop_recording(Engine& e) {
    reply(e, "stopping playeback");
    e.close_demo();
}

// The demo header: "demo", a zero byte and the 64 bytes of the map name.
const int demo_header_size = 69;

void record(Engine& e, const char* name) {
    if (!e.bsp.loaded) {
        reply(e, "Load map first");
        return;
    }
    if (e.playback) {
        reply(e, "Unable to record while a demo plays\n");
        return;
    }
    reply(e, "recording");
    reply(e, "recording");
    if (!safe_relative_path(name, word_size)) {
        reply(e, "Invalid demo file name\n");
        return;
    }
    if (e.recording) stop_recording(e);
    FILE* f = fopen(name, "wb");
    unsigned char header[demo_header_size] = {'d', 'e', 'm', 'o', 0};
    memcpy(header + 5, e.bsp.map_name, 64);
    header[demo_header_size - 1] = 0;
    if (!f || fwrite(header, 1, sizeof(header), f) != sizeof(header)) {
        if (f) fclose(f);
        reply(e, "Unable to create demofile %s\n", name);
        return;
    }
    e.demo_file = f;
    e.recording = true;
}

void play(Engine& e, const char* name) {
    if (e.bsp.loaded) {
        reply(e, "unload map first");
        return;
    }
    reply(e, "playing");
    if (e.recording) stop_recording(e);
    // A playback whose map went another way (a connect, a failed map change) still holds its file.
    e.close_demo();
    FILE* f = safe_relative_path(name, word_size) ? fopen(name, "rb") : nullptr;
    unsigned char header[demo_header_size];
    if (!f || fread(header, 1, sizeof(header), f) != sizeof(header) || memcmp(header, "demo", 5) != 0) {
        if (f) fclose(f);
        reply(e, "Unable to open demofile");
        return;
    }
    char map[64];
    memcpy(map, header + 5, sizeof(map));
    if (!memchr(map, '\0', sizeof(map)) || !safe_map_name(map)) {
        fclose(f);
        reply(e, "Invalid map name in demofile\n");
        return;
    }
    e.demo_file = f;
    e.playback = true;
    e.load_named_by_peer(map);
    if (!e.bsp.loaded) e.close_demo();
}

// Logs "map NAME" for every map in the listed archives.
void list_maps(Engine& e) {
    for (const std::string& name : e.archives.members(".bsp")) debugf("map %s", name.c_str());
}

// ---- The commands. Each takes the line and returns true, or returns false when the line's
// arguments do not fit it, so the line goes on to the later rows of its word.

bool toggle_console(Engine& e, const command_t& c) {
    if (!c.bare) return false;
    e.menu.show_console = !e.menu.show_console;
    return true;
}

bool centerview(Engine& e, const command_t&) {
    reply(e, "centerview");
    e.camera.reset();
    return true;
}

// "rcon PASSWORD COMMAND" on a client: sends the line to its server, which runs the command when
// the password is right. The line is never echoed (it holds the password).
bool rcon(Engine& e, const command_t& c) {
    if (c.bare) return false;
    if (!e.netcode.client) {
        reply(e, "rcon: not connected to a server");
        return true;
    }
    e.netcode.own.push(std::string("rcon ") + c.rest);
    return true;
}

bool talk(Engine& e, const command_t&) {
    e.menu.chat_mode = true;
    return true;
}

bool togglemenu(Engine& e, const command_t& c) {
    if (!c.bare) return false;
    // A toggle inside the countdown of the last one is dropped and starts the countdown anew.
    // What it did goes to standard output only, like the menu's keys (Menu::handle).
    const int countdown = 7;
    if (e.menu_countdown == 0) {
        e.menu.show_menu = !e.menu.show_menu;
        printf("togglemenu: menu %s at tick %d\n", e.menu.show_menu ? "shown" : "hidden", e.tick);
    } else {
        printf("togglemenu ignored at tick %d: %d ticks to go\n", e.tick, countdown);
    }
    e.menu_countdown = countdown;
    return true;
}

// "voteyes" or "voteno": one vote a run.
bool vote(Engine& e, const command_t& c) {
    if (!e.voted) {
        e.voted = true;
        reply(e, "%s", c.word);
        if (strcmp(c.word, "voteyes") == 0)
            e.votes_yes++;
        else
            e.votes_no++;
    }
    return true;
}

bool screenshot(Engine& e, const command_t& c) {
    if (!c.bare) return false;
    unsigned average = 0;
    // A refusal or a failed file has said why; nothing was taken.
    if (!e.screenshot(average, false)) return true;
    reply(e, "screenshot taken with luminance average %d", (int)average);
    return true;
}

bool num_shadowmap(Engine& e, const command_t& c) {
    int n = 0;
    if (!arg_int(c, n)) return false;
    e.renderer.lighting.set_num_shadowmap(n < 0 ? 0 : (n > mLight2::max_shadowmap ? mLight2::max_shadowmap : n));
    return true;
}

// Read and not used.
bool shadowmap_res_scale(Engine&, const command_t& c) {
    char a0[word_size];
    return arg(c, 0, a0, sizeof(a0));
}

bool serverlist(Engine& e, const command_t&) {
    e.netcode.query_master();
    return true;
}

bool echo(Engine& e, const command_t& c) {
    char a0[word_size];
    if (!arg(c, 0, a0, sizeof(a0))) return false;
    reply(e, "%s\n", a0);
    return true;
}

bool map(Engine& e, const command_t& c) {
    char a0[word_size];
    if (!arg(c, 0, a0, sizeof(a0))) return false;
    // A refused or missing map leaves the game in progress as it was, with the map's message.
    if (!e.map_available(a0)) return true;
    // A server changing its map serves the new one on the same port; its clients join again.
    const int serving = e.netcode.server ? (int)e.netcode.socket.address.port : -1;
    e.unload();
    reply(e, "Loading %s\n", a0);
    e.load(a0);
    if (serving >= 0 && e.bsp.loaded) e.netcode.bind(serving);
    return true;
}

// "host NAME": loads the map and serves it on the server port.
bool host(Engine& e, const command_t& c) {
    char a0[word_size];
    if (!arg(c, 0, a0, sizeof(a0))) return false;
    if (!e.map_available(a0)) return true;
    e.unload();
    reply(e, "Loading %s\n", a0);
    e.load(a0);
    if (!e.bsp.loaded) return true;
    reply(e, "binding to port %d\n", (int)e.netcode.port);
    e.netcode.bind(e.netcode.port);
    return true;
}

// "rcon_password WORD": turns the remote console on (the word itself is never echoed or logged).
bool rcon_password(Engine& e, const command_t& c) {
    char a0[word_size];
    if (!arg(c, 0, a0, sizeof(a0))) return false;
    snprintf(e.netcode.rcon_password, sizeof(e.netcode.rcon_password), "%s", a0);
    memset(a0, 0, sizeof(a0));
    debugf("rcon password set\n");
    return true;
}

// "bind KEY COMMAND": the command is everything after the key word.
bool bind_key(Engine& e, const command_t& c) {
    char a0[word_size], a1[word_size];
    if (!arg(c, 0, a0, sizeof(a0)) || !arg(c, 1, a1, sizeof(a1))) return false;
    size_t n = 0;
    const char* command = trimmed(c.rest + strlen(a0), n, is_space);
    // bind KEY "COMMAND" as in the binding file: one surrounding pair of quotes is not part
    // of the command, which would otherwise never match an action or a console command.
    if (n >= 2 && command[0] == '"' && command[n - 1] == '"') {
        command++;
        n -= 2;
    }
    if (n == 0 || n >= 512) {
        reply(e, "Invalid input");
        return true;
    }
    char text[512];
    memcpy(text, command, n);
    text[n] = '\0';
    if (!e.bindings.update(a0, text)) e.bindings.insert(a0, text);
    reply(e, "binding key");
    return true;
}

bool record_demo(Engine& e, const command_t& c) {
    char a0[word_size];
    if (!arg(c, 0, a0, sizeof(a0))) return false;
    record(e, a0);
    return true;
}

bool play_demo(Engine& e, const command_t& c) {
    char a0[word_size];
    if (!arg(c, 0, a0, sizeof(a0))) return false;
    play(e, a0);
    return true;
}

bool stop(Engine& e, const command_t&) {
    if (e.recording)
        stop_recording(e);
    else
        reply(e, "not recording");
    return true;
}

bool audio_reference_distance(Engine& e, const command_t& c) {
    float f0 = 0;
    if (!arg_float(c, 0, f0)) return false;
    debugf("Setting audio reference distance to %f\n", f0);
    e.set_reference_distance(f0);
    return true;
}

bool audio_max_distance(Engine& e, const command_t& c) {
    float f0 = 0;
    if (!arg_float(c, 0, f0)) return false;
    debugf("Setting audio max distance to %f\n", f0);
    e.set_max_distance(f0);
    return true;
}

bool audio_rolloff(Engine& e, const command_t& c) {
    float f0 = 0;
    if (!arg_float(c, 0, f0)) return false;
    debugf("Setting audio rolloff factor to %f\n", f0);
    e.set_rolloff_factor(f0);
    return true;
}

bool audio_model(Engine& e, const command_t& c) {
    int n = 0;
    if (!arg_int(c, n)) return false;
    debugf("Setting audio model to %d\n", n);
    e.sound.audio.set_audio_model(n);
    return true;
}

// The server's game port, kept in the network layer's 16 bits.
bool net_port(Engine& e, const command_t& c) {
    int n = 0;
    if (!arg_int(c, n)) return false;
    if ((unsigned)n <= 65535) {
        debugf("setting port");
        e.netcode.port = (unsigned short)n;
    } else {
        debugf("Invalid input");
    }
    return true;
}

bool maps(Engine& e, const command_t&) {
    list_maps(e);
    return true;
}

bool clear(Engine& e, const command_t& c) {
    if (!c.bare) return false;
    e.menu.clear_console();
    return true;
}

bool fullscreen(Engine& e, const command_t& c) {
    if (!c.bare) return false;
    reply(e, "fullscreen");
    e.fullscreen();
    return true;
}

bool connect(Engine& e, const command_t& c) {
    char a0[word_size];
    if (!arg(c, 0, a0, sizeof(a0))) return false;
    if (e.bsp.loaded) e.unload();
    reply(e, "Connecting to %s\n", a0);
    e.netcode.connect(a0);
    return true;
}

bool apply_resolution(Engine& e, const command_t& c) {
    if (!c.bare) return false;
    debugf("Setting resolution to %s\n", e.menu.d_resolution);
    int width = 0, height = 0;
    if (e.shell_video_mode && sscanf(e.menu.d_resolution, "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
        e.shell_video_mode(width, height, 32);
    e.menu.d_apply[0] = '\0';
    return true;
}

bool show_resolution(Engine& e, const command_t& c) {
    if (!c.bare) return false;
    reply(e, "Resolution: %dx%d\n", e.renderer.graphics.width, e.renderer.graphics.height);
    return true;
}

// The lighting program's values go through its setters.
bool max_lights(Engine& e, const command_t& c) {
    int n = 0;
    if (!arg_int(c, n)) return false;
    e.renderer.lighting.set_max(n);
    reply(e, "Setting max lights to %d", n);
    return true;
}

bool ambient(Engine& e, const command_t& c) {
    float v = 0;
    if (!arg_number(c, v)) return false;
    e.renderer.lighting.set_ambient(v);
    reply(e, "Setting ambient light to %f", v);
    return true;
}

bool clear_color(Engine& e, const command_t& c) {
    float r = 0, g = 0, b = 0;
    if (!arg_float(c, 0, r) || !arg_float(c, 1, g) || !arg_float(c, 2, b)) return false;
    vec3 color(r, g, b);
    e.renderer.graphics.clear_color(color);
    reply(e, "Setting clear color to %f %f %f", r, g, b);
    return true;
}

bool brightness(Engine& e, const command_t& c) {
    float v = 0;
    if (!arg_number(c, v)) return false;
    e.renderer.lighting.set_brightness(v - 1.0f);
    reply(e, "Setting brightness to %f", v);
    e.menu_brightness = v * 0.5f;
    return true;
}

bool tone(Engine& e, const command_t& c) {
    int n = 0;
    if (!arg_int(c, n)) return false;
    e.renderer.lighting.set_tone(n);
    reply(e, "Setting tone to %d", n);
    return true;
}

bool normalmap(Engine& e, const command_t& c) {
    float v = 0;
    if (!arg_number(c, v)) return false;
    e.renderer.lighting.set_normalmap((int)v);
    reply(e, "Setting normalmap to %f", v);
    e.bsp.normal_maps_on = v > 0.0f;
    return true;
}

bool show_brightness(Engine& e, const command_t&) {
    reply(e, "brightness %f", e.renderer.lighting.brightness + 1.0f);
    return true;
}

bool exposure(Engine& e, const command_t& c) {
    float v = 0;
    if (!arg_number(c, v)) return false;
    e.renderer.lighting.set_exposure(v);
    reply(e, "Setting exposure to %f", v);
    return true;
}

bool show_exposure(Engine& e, const command_t&) {
    reply(e, "exposure %f", e.renderer.lighting.exposure);
    return true;
}

bool contrast(Engine& e, const command_t& c) {
    float v = 0;
    if (!arg_number(c, v)) return false;
    e.renderer.lighting.set_contrast(v);
    reply(e, "Setting contrast to %f", v);
    e.menu_contrast = v;
    return true;
}

bool show_contrast(Engine& e, const command_t&) {
    reply(e, "contrast %f", e.renderer.lighting.contrast);
    return true;
}

// The frame interval in milliseconds, set as frames a second.
bool max_fps(Engine& e, const command_t& c) {
    int n = 0;
    if (!arg_int(c, n)) return false;
    if (n >= 1) {
        reply(e, "Setting com_maxfps to %d", n);
        e.com_maxfps = 1000.0 / n;
    }
    return true;
}

bool show_max_fps(Engine& e, const command_t&) {
    reply(e, "com_maxfps %f", e.com_maxfps / 1000.0);
    return true;
}

bool lightmap(Engine& e, const command_t& c) {
    float v = 0;
    if (!arg_number(c, v)) return false;
    e.renderer.lighting.set_lightmap(v);
    reply(e, "Setting lightmap to %f", v);
    return true;
}

bool shadowmaps(Engine& e, const command_t& c) {
    if (!c.bare) return false;
    mLight2& light = e.renderer.lighting;
    e.r_shadowmaps = !e.r_shadowmaps;
    if (!e.r_shadowmaps) {
        reply(e, "Disabling shadowmaps");
        light.set_shadowmap(0.0f);
    } else {
        light.set_shadowmap(1.0f);
        reply(e, "Enabling shadowmaps");
        // The lights get their cube targets from the shadow-map pass, as it first draws them.
    }
    return true;
}

// The camera views: the frame's up and forward (its position stays), then the command's name.
bool look(Engine& e, const command_t& c) {
    static const struct {
        const char* word;
        vec3 up, forward;
    } views[] = {
        {"lookforward", vec3(0, 1, 0), vec3(0, 0, 1)}, {"lookdown", vec3(0, 0, 1), vec3(0, 1, 0)},
        {"lookright", vec3(0, 1, 0), vec3(1, 0, 0)},   {"lookleft", vec3(0, 1, 0), vec3(-1, 0, 0)},
        {"lookback", vec3(0, 1, 0), vec3(0, 0, -1)},   {"lookup", vec3(0, 0, -1), vec3(0, -1, 0)},
    };
    for (const auto& v : views) {
        if (strcmp(c.word, v.word) != 0) continue;
        e.camera.up = v.up;
        e.camera.forward = v.forward;
        reply(e, "%s", c.word);
        return true;
    }
    return false;
}

bool movelight(Engine& e, const command_t&) {
    int player = e.find_type(ENT_LOCAL_PLAYER, 0);
    int light = e.selected_light;
    bool valid = light >= 0 && (size_t)light < e.entity_list.size() && e.entity_list[light] &&
                 e.entity_list[light]->light;
    if (e.r_shadowmaps && player >= 0 && valid) {
        vec3& at = e.entity_list[light]->position;
        debugf("Moving shadow light to player position %3.3f %3.3f %3.3f\n", at.x, at.y, at.z);
        at = e.entity_list[player]->position;
        // Its map shadow volume was built where it stood.
        e.entity_list[light]->light->map_volume_built = false;
    }
    return true;
}

bool light_mode(Engine& e, const command_t& c) {
    // ambient, contrast (negative: unchanged), lightmap, max lights
    static const float modes[4][4] = {{1.5f, -1, 0, 0}, {2.0f, -1, 1.0f, 0}, {0, -1, 0, 64}, {1.0f, 2.0f, 0.5f, 64}};
    int n = 0;
    if (!arg_int(c, n)) return false;
    if (n >= 0 && n <= 3) {
        e.renderer.lighting.set_ambient(modes[n][0]);
        if (modes[n][1] >= 0) e.renderer.lighting.set_contrast(modes[n][1]);
        e.renderer.lighting.set_lightmap(modes[n][2]);
        e.renderer.lighting.set_max((int)modes[n][3]);
        reply(e, "setting lightmode to %d", n);
    } else {
        reply(e, "Invalid light mode [0-3]");
    }
    return true;
}

bool show_max_particles(Engine& e, const command_t& c) {
    if (!c.bare) return false;
    reply(e, "max particles is: %d\n", (int)ParticleUpdate::max_particles);
    return true;
}

bool max_particles(Engine& e, const command_t& c) {
    int n = 0;
    if (!arg_int(c, n)) return false;
    reply(e, "%s", c.line);
    // Both particle buffers are made at this size on the next map load.
    if (n >= 0 && n <= 1000000)
        ParticleUpdate::max_particles = (unsigned)n;
    else
        reply(e, "Invalid input");
    return true;
}

bool reload_shaders(Engine& e, const command_t& c) {
    if (!c.bare) return false;
    reply(e, "reloading gpu shaders");
    e.reload_shaders();
    return true;
}

bool no_pixel_shader(Engine& e, const command_t& c) {
    if (!c.bare) return false;
    reply(e, "disabling pixel shader");
    e.renderer.lighting.destroy();
    e.renderer.lighting.init(&e.renderer.graphics, false);
    return true;
}

// The field of view in degrees across, held within 1 and 179; the projection takes half of it.
bool field_of_view(Engine& e, const command_t& c) {
    int n = 0;
    if (!arg_int(c, n)) return false;
    n = n < 1 ? 1 : (n > 179 ? 179 : n);
    reply(e, "Setting fov to %d\n", n);
    e.fov = n * 0.5f;
    float aspect = e.height > 0 ? (float)e.width / (float)e.height : 1.0f;
    e.projection.perspective(e.fov, aspect, e.znear, e.zfar, e.infinite_far);
    return true;
}

bool render_mode(Engine& e, const command_t& c) {
    int n = 0;
    if (!arg_int(c, n)) return false;
    if (n == 0) {
        reply(e, "Setting rendermode to forward\n");
        e.render_mode = 0;
    } else if (n == 1) {
        reply(e, "Setting rendermode to indirect\n");
        e.render_mode = 1;
    }
    return true;
}

// "bind PORT": start serving on that port.
bool bind_port(Engine& e, const command_t& c) {
    int port = 0;
    if (sscanf(c.rest, "%d", &port) != 1) return false;
    if (port < 0 || port > 65535) {
        debugf("Invalid input");
        return true;
    }
    reply(e, "binding to port %d\n", port);
    e.netcode.bind(port);
    return true;
}

bool bind_default(Engine& e, const command_t& c) {
    char a0[word_size], a1[word_size];
    if (!arg(c, 0, a0, sizeof(a0)) || strcmp(a0, "default") != 0 || arg(c, 1, a1, sizeof(a1))) return false;
    reply(e, "binding to port %d\n", (int)e.netcode.port);
    e.netcode.bind(e.netcode.port);
    return true;
}

bool quit(Engine& e, const command_t& c) {
    if (!c.bare) return false;
    if (e.bsp.loaded) e.unload();
    e.destroy();
    return true;
}

bool exit_now(Engine&, const command_t& c) {
    if (!c.bare) return false;
    exit(0);
}

bool polygon_mode(Engine& e, const command_t& c) {
    int n = 0;
    if (!arg_int(c, n)) return false;
    reply(e, n == 2 ? "Point rendering" : (n == 1 ? "Line rendering" : "Normal rendering"));
    e.renderer.graphics.PolygonMode(n == 2 ? 2 : (n == 1 ? 1 : 0));
    return true;
}

// The winding is the engine's and the game's both: the line goes on to the game.
bool front_face(Engine& e, const command_t& c) {
    int n = 0;
    if (!arg_int(c, n)) return false;
    bool ccw = n == 1;
    reply(e, ccw ? "Counter clockwise winding" : "Clockwise winding");
    e.renderer.graphics.FrontFace(ccw);
    return false;
}

// The engine's commands, in the order a line tries them: a line goes to the rows of its command
// word, first to last, until one takes it. A line no row takes goes to the settings table, and
// then, while a map runs, to the game.
const command_row_t commands[] = {
    {"console", toggle_console, "console"},
    {"toggle", stepper, "toggle NAME up|down   (the settings menu's steppers)"},
    {"centerview", centerview, "centerview"},
    {"talk", talk, "talk"},
    {"talkteam", talk, "talkteam"},
    {"togglemenu", togglemenu, "togglemenu"},
    {"voteyes", vote, "voteyes"},
    {"voteno", vote, "voteno"},
    {"screenshot", screenshot, "screenshot"},
    {"r_num_shadowmap", num_shadowmap, "r_num_shadowmap N"},
    {"r_shadowmap_res_scale", shadowmap_res_scale, "r_shadowmap_res_scale V"},
    {"serverlist", serverlist, "serverlist"},
    {"echo", echo, "echo WORD"},
    {"map", map, "map NAME"},
    {"bind", bind_key, "bind KEY COMMAND"},
    {"record", record_demo, "record FILE"},
    {"play", play_demo, "play FILE"},
    {"stop", stop, "stop"},
    {"al_reference_dist", audio_reference_distance, "al_reference_dist V"},
    {"al_max_dist", audio_max_distance, "al_max_dist V"},
    {"al_rolloff", audio_rolloff, "al_rolloff V"},
    {"al_model", audio_model, "al_model N"},
    {"net_port", net_port, "net_port 0-65535"},
    {"maps", maps, "maps"},
    {"shadowmaps", maps, "shadowmaps"},
    {"clear", clear, "clear"},
    {"fullscreen", fullscreen, "fullscreen"},
    {"connect", connect, "connect ADDRESS"},
    {"host", host, "host NAME"},
    {"rcon_password", rcon_password, "rcon_password WORD"},
    {"rcon", rcon, "rcon PASSWORD COMMAND"},
    {"r_apply", apply_resolution, "r_apply"},
    {"r_res", show_resolution, "r_res"},
    {"r_maxlight", max_lights, "r_maxlight N"},
    {"r_ambient", ambient, "r_ambient V"},
    {"r_clearcolor", clear_color, "r_clearcolor R G B"},
    {"r_brightness", brightness, "r_brightness V"},
    {"r_brightness", show_brightness, "r_brightness"},
    {"r_tone", tone, "r_tone N"},
    {"r_normalmap", normalmap, "r_normalmap V"},
    {"r_exposure", exposure, "r_exposure V"},
    {"r_exposure", show_exposure, "r_exposure"},
    {"r_contrast", contrast, "r_contrast V"},
    {"r_contrast", show_contrast, "r_contrast"},
    {"com_maxfps", max_fps, "com_maxfps FRAMES"},
    {"com_maxfps", show_max_fps, "com_maxfps"},
    {"r_lightmap", lightmap, "r_lightmap V"},
    {"r_shadowmaps", shadowmaps, "r_shadowmaps"},
    {"lookforward", look, "lookforward"},
    {"lookdown", look, "lookdown"},
    {"lookright", look, "lookright"},
    {"lookleft", look, "lookleft"},
    {"lookback", look, "lookback"},
    {"lookup", look, "lookup"},
    {"movelight", movelight, "movelight"},
    {"r_light", light_mode, "r_light 0-3"},
    {"r_max_particles", show_max_particles, "r_max_particles"},
    {"r_max_particles", max_particles, "r_max_particles 0-1000000"},
    {"r_reload_shaders", reload_shaders, "r_reload_shaders"},
    {"r_no_pixel_shader", no_pixel_shader, "r_no_pixel_shader"},
    {"cg_fov", field_of_view, "cg_fov 1-179"},
    {"r_rendermode", render_mode, "r_rendermode 0|1"},
    {"bind", bind_port, "bind PORT"},
    {"bind", bind_default, "bind default"},
    {"quit", quit, "quit"},
    {"exit", exit_now, "exit"},
    {"r_polygonmode", polygon_mode, "r_polygonmode 0|1|2"},
    {"r_frontface", front_face, "r_frontface 0|1"},
};

}  // namespace

void console_run(Engine& e, const char* format, ...) {
    char text[line_size];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    e.console(text);
}

command_table_t console_commands() { return {commands, (int)(sizeof(commands) / sizeof(commands[0]))}; }

void Engine::console(char* cmd) {
    if (!cmd) return;
    command_t c;
    split(cmd, c);

    for (const command_row_t& row : commands)
        if (strcmp(row.name, c.word) == 0 && row.run(*this, c)) return;
    if (console_setting(*this, c)) return;

    if (!bsp.loaded || !game) return;
    int player = find_type(ENT_LOCAL_PLAYER, 0);
    if (player < 0 && find_type(ENT_LOCAL_SPECTATOR, 0) < 0) return;
    game->console(player, cmd, menu, entity_list);
}
