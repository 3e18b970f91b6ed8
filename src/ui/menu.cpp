// Menus: reading the menu descriptions, moving through their states, and drawing their text.
// The console, chat and notification lines are in the second half of this file.
#include "ui/menu.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sound/audio.h"
#include "engine/common.h"
#include "engine/settings.h"
#include "files/files.h"
#include "render/graphics.h"
#include "files/text.h"
#include "files/utility.h"

text_ring_t<256> chatmsg;
text_ring_t<7> notifmsg;

namespace {

const int line_max = 1024;   // a description line, with its terminator
const int field_max = 512;   // a text, event word or command, with its terminator

// Reads one line of at most line_max - 1 characters; the rest of a longer line is dropped, so it
// never reads as a line of its own. False at the end of the file.
bool read_line(FILE* f, char* line, int& number) {
    if (!fgets(line, line_max, f)) return false;
    number++;
    size_t n = strlen(line);
    if (n == (size_t)line_max - 1 && line[n - 1] != '\n') {
        int c;
        while ((c = fgetc(f)) != EOF && c != '\n') {
        }
    }
    return true;
}

// A decimal int at p (after blanks); false when there is none.
bool read_int(const char*& p, int& out) {
    p = skip_while(p, is_blank);
    char* end = nullptr;
    long v = strtol(p, &end, 10);
    if (end == p || v < -2147483647L - 1 || v > 2147483647L) return false;
    out = (int)v;
    p = end;
    return true;
}

// One word at p (after blanks), cut to field_max - 1 characters; false when there is none.
bool read_word(const char*& p, char* out) {
    size_t n = 0;
    p = next_word(p, n, is_blank);
    if (n == 0) return false;
    copy_cut(out, field_max, p, n);
    p += n;
    return true;
}

// The text after an opening double quote, up to the next one or the end of the line (its line
// break included), cut to field_max - 1 characters; false without the quote or with no text.
bool read_quoted(const char*& p, char* out) {
    p = skip_while(p, is_blank);
    size_t n = 0;
    const char* text = quoted_text(p, n);
    if (!text || n == 0) return false;
    copy_cut(out, field_max, text, n);
    return true;
}

// A menu line with all eleven fields.
bool parse_menu_line(const char* line, menu_t& m) {
    int fields = sscanf(line, "menu %d %f %f %f %f %f %f %f %d %d \"%511[^\"]", &m.state, &m.x, &m.y, &m.z,
                        &m.size, &m.r, &m.g, &m.b, &m.flags, &m.target, m.text);
    return fields == 11;
}

// A state line with all four fields.
bool parse_state_line(const char* line, state_t& s) {
    if (strncmp(line, "state", 5) != 0 || !is_blank(line[5])) return false;
    const char* p = line + 5;
    return read_int(p, s.state) && read_word(p, s.event) && read_int(p, s.next) && read_quoted(p, s.command);
}

bool finite_item(const menu_t& m) {
    const float v[8] = {m.x, m.y, m.z, m.size, m.r, m.g, m.b, 0.0f};
    for (float f : v)
        if (!std::isfinite(f)) return false;
    return true;
}

// Bounded appends into the 512-byte item text.
void append(char* out, size_t& n, const char* text) {
    while (*text && n < (size_t)field_max - 1) out[n++] = *text++;
    out[n] = '\0';
}

const char* on_off(bool v) { return v ? "On" : "Off"; }

const char* multiple(int v) {
    switch (v) {
        case 0: return "Off";
        case 2: return "2x";
        case 4: return "4x";
        case 8: return "8x";
        case 16: return "16x";
        default: return "";
    }
}

// A slider and its number, " %3.1f" of the shown value.
void slider(char* out, size_t size, float v, double shown) {
    out[0] = '\0';
    Menu::handle_slider(out, v);
    size_t n = strlen(out);
    snprintf(out + n, size - n, " %3.1f", shown);
}

// The glyph atlas, uploaded bottom row first: the font program takes row 0 of the atlas (codes 0
// to 15) from the top of the texture, where an image decoded top row first would put row 15.
int load_font(Graphics& gfx, const Archives& archives) {
    char path[] = "media/gfx/2d/bigchars.tga";
    texture_data_t found;
    decoded_texture_t image;
    if (!find_texture_data(path, archives, found) || !decode_texture(found.data, found.size, image)) {
        debugf("Unable to load font %s\n", path);
        delete[] found.data;
        return 0;
    }
    delete[] found.data;
    size_t row = (size_t)image.width * (size_t)image.channels;
    std::vector<unsigned char> swap(row);
    for (int top = 0, bottom = image.height - 1; top < bottom; top++, bottom--) {
        unsigned char* a = image.pixels + row * (size_t)top;
        unsigned char* b = image.pixels + row * (size_t)bottom;
        memcpy(swap.data(), a, row);
        memcpy(a, b, row);
        memcpy(b, swap.data(), row);
    }
    int id = gfx.LoadTexture(image.width, image.height, image.internal_format, image.format, image.pixels, false, 0);
    bool alpha = image.channels == 4;
    free_decoded_texture(image);
    return alpha ? id : -id;
}

}  // namespace

Menu::~Menu() { destroy(); }

void Menu::init(Graphics* g, Audio* a, const Archives& archives) {
    screen = matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    gfx = g;
    audio = a;
    show_console = show_menu = chat_mode = string_mode = bind_mode = false;
    state = 0;
    if (gfx) {
        tex_menu = load_texture(*gfx, "media/menu.tga", false, 0);
        char console_path[] = "media/gfx/misc/console01.tga";
        tex_console = load_texture_pk3(*gfx, console_path, archives, false, 0);
        tex_font = load_font(*gfx, archives);
        if (font.init(gfx) != 0) debugf("Failed to load font shader\n");
    }
    if (audio) {
        music_source = audio->create_source(false, true);
        audio->source_param(music_source, SOURCE_GAIN, 0.125f);
        wave_format_t format = {};
        wave_t music = {};
        music.fmt = &format;
        music_buffer = audio->load_ogg("media/sound/menumusic.ogg", music);
        if (music_buffer) {
            audio->select_buffer(music_source, (int)music_buffer);
            audio->play(music_source);
        }
        click = wave_t();
        snprintf(click.name, sizeof(click.name), "%s", "sound/misc/menu1.wav");
        audio->load(click, archives);
        click_source = audio->create_source(false, true);
        if (click.buffer) audio->select_buffer(click_source, (int)click.buffer);
    }
}

bool Menu::load(const char* menu_file, const char* state_file) {
    FILE* f = menu_file ? fopen(menu_file, "r") : nullptr;
    if (!f) {
        debugf("Unable to open %s\n", menu_file ? menu_file : "(null)");
        return false;
    }
    char line[line_max];
    int number = 0;
    while (read_line(f, line, number)) {
        menu_t m = {};
        if (!parse_menu_line(line, m)) continue;
        if (!finite_item(m)) {
            debugf("%s line %d: a number is not finite, item skipped\n", menu_file, number);
            continue;
        }
        if (items.size() >= max_entries) {
            debugf("%s: more than %d items, the rest skipped\n", menu_file, (int)max_entries);
            break;
        }
        items.push_back(new menu_t(m));
    }
    fclose(f);

    f = state_file ? fopen(state_file, "r") : nullptr;
    if (!f) {
        debugf("Unable to open %s\n", state_file ? state_file : "(null)");
        return false;
    }
    number = 0;
    while (read_line(f, line, number)) {
        state_t s = {};
        if (!parse_state_line(line, s)) continue;
        if (transitions.size() >= max_entries) {
            debugf("%s: more than %d transitions, the rest skipped\n", state_file, (int)max_entries);
            break;
        }
        transitions.push_back(new state_t(s));
    }
    fclose(f);
    return true;
}

void Menu::destroy() {
    for (menu_t* m : items) delete m;
    items.clear();
    for (state_t* s : transitions) delete s;
    transitions.clear();
    font.destroy();
    if (audio) {
        audio->stop(music_source);
        audio->stop(click_source);
        audio->delete_source(music_source);
        audio->delete_source(click_source);
        audio->delete_buffer((int)music_buffer);
        audio->delete_buffer((int)click.buffer);
    }
    music_source = click_source = -1;
    music_buffer = 0;
    delete[] click.file;
    click = wave_t();
}

void Menu::play() {
    if (audio) audio->play(music_source);
}

void Menu::stop() {
    if (audio) audio->stop(music_source);
}

void Menu::click_sound() {
    if (audio && click.buffer) audio->play(click_source);
}

void Menu::delta(const char* event, MenuHost& host) {
    if (event) {
        for (const state_t* s : transitions) {
            if (s->state != state || strcmp(s->event, event) != 0) continue;
            state = s->next;
            click_sound();
            if (strcmp(s->command, "null") != 0) {
                // The command may load a map, which moves the menu again: run a copy.
                char command[field_max];
                snprintf(command, sizeof(command), "%s", s->command);
                host.run_command(command);
            }
            break;
        }
    }
    // With the menu open over a game, state 0 closes it; it opens again at state 10.
    if (state == 0 && show_menu) {
        show_menu = false;
        state = 10;
    }
}

bool Menu::delta(float x, float y) {
    const menu_t* nearest = nullptr;
    float best = 2.0f;
    for (const menu_t* m : items) {
        if (m->state != state) continue;
        float dx = m->x - x, dy = m->y - y;
        float d = std::sqrt(dx * dx + dy * dy);
        if (d < best) {
            best = d;
            nearest = m;
        }
    }
    if (!nearest || nearest->target == state) return false;
    state = nearest->target;
    click_sound();
    return true;
}

void Menu::handle(char code, MenuHost* host) {
    if (!host) return;
    double now = key_clock ? key_clock() : ping_clock_ms();
    // Each key says on standard output what became of it, so whoever drives the menu (a script, a
    // test) can wait for the effect of one key before sending the next. Not in the console's rows:
    // those stay the player's.
    if (now >= last_key_ms && now < last_key_ms + key_repeat_ms) {
        printf("Menu key %d ignored: %.0f ms after the last one\n", (int)code, now - last_key_ms);
        return;
    }
    last_key_ms = now;

    switch (code) {
        case 3: delta("up", *host); break;
        case 4: delta("left", *host); break;
        case 5: delta("down", *host); break;
        case 6: delta("right", *host); break;
        case 13:
        case 14: delta("enter", *host); break;
        case 15: delta("select", *host); break;
        case 96:
        case 126: show_console = !show_console; break;
        case 27: {
            if (!host->map_loaded()) delta("unload", *host);
            if (show_menu && host->menu_countdown_left() == 0) {
                show_menu = false;
                host->start_menu_countdown(escape_countdown);
            }
            break;
        }
        default: break;
    }
    printf("Menu key %d: state %d, menu %s, console %s\n", (int)code, state, show_menu ? "shown" : "hidden",
           show_console ? "open" : "closed");
}

void Menu::handle_slider(char* out, float v) {
    if (!(v >= 0.0f) || v > 1.01f) return;  // also refuses NaN
    int filled = 0;
    if (v >= 0.01f) {
        // The first range holding v wins: (0.01, 0.101] one cell, (0.1, 0.201] two, ...
        for (filled = 1; filled < 10; filled++)
            if (v <= 0.1f * (float)filled + 0.001f) break;
    }
    char* p = out + strlen(out);
    *p++ = '[';
    for (int i = 0; i < 10; i++) *p++ = i < filled ? '=' : ' ';
    *p++ = ']';
    *p = '\0';
}

void Menu::sub_value(const char* text, char* out) {
    enum kind_t { TEXT, ON_OFF, MULTIPLE, SLIDER, VSYNC, MOUSEMODE, CROSSHAIR, WHOLE, NUMBER };
    // A token shows a settings row in the look of its item, or one of the menu's own texts.
    struct token_t {
        const char* name;
        const char* row;           // the settings row; null for the menu's own text
        kind_t kind;
        float scale, offset;       // the number shown beside a slider: (value x fill) x scale + offset
        const char* own = nullptr;  // the menu's own text
        float fill = 1.0f;          // the slider's cells: value x fill
    };
    // The token names the shipped menus use; any other $d_NAME shows row NAME by its kind.
    const token_t tokens[] = {
        {"d_fullscreen", "r_fullscreen", ON_OFF, 0, 0},      {"d_antialias", "r_multisample", MULTIPLE, 0, 0},
        {"d_anisotropic", "r_anisotropic", MULTIPLE, 0, 0},  {"d_vsync", "r_vsync", VSYNC, 0, 0},
        {"d_ssao", "r_ssao", ON_OFF, 0, 0},                  {"d_bloom", "r_bloom", ON_OFF, 0, 0},
        {"d_shadowvol", "r_stencil", ON_OFF, 0, 0},          {"d_shadowmaps", "r_shadowmaps", ON_OFF, 0, 0},
        {"d_portal", "r_portal", ON_OFF, 0, 0},              {"d_skyray", "r_skyray", ON_OFF, 0, 0},
        {"d_invert", "in_invert", ON_OFF, 0, 0},             {"d_brightness", "menu_brightness", SLIDER, 2, 0},
        {"d_contrast", "menu_contrast", SLIDER, 2, 0},       {"d_volume", "s_volume", SLIDER, 1, 0},
        {"d_musicvol", "s_musicvol", SLIDER, 1, 0},          {"d_sfxvol", "s_sfxvol", SLIDER, 1, 0},
        {"d_fov", "menu_fov", SLIDER, 100, 90},              {"d_sensitivity", "menu_sensitivity", SLIDER, 2.5f, 0},
        {"d_rscale", "res_scale", SLIDER, 2, 0, nullptr, 0.5f},
        {"d_mousemode", "in_mouse", MOUSEMODE, 0, 0},        {"d_crosshair", "cg_crosshair", CROSSHAIR, 0, 0},
        {"d_resolution", nullptr, TEXT, 0, 0, d_resolution}, {"d_window", nullptr, TEXT, 0, 0, d_window},
        {"d_apply", nullptr, TEXT, 0, 0, d_apply},           {"d_name", nullptr, TEXT, 0, 0, d_name},
        {"d_model", nullptr, TEXT, 0, 0, d_model},           {"d_skin", nullptr, TEXT, 0, 0, d_skin},
        {"d_team", nullptr, TEXT, 0, 0, d_team},             {"d_attack", nullptr, TEXT, 0, 0, d_attack},
        {"d_jump", nullptr, TEXT, 0, 0, d_jump},             {"d_duck", nullptr, TEXT, 0, 0, d_duck},
        {"d_zoom", nullptr, TEXT, 0, 0, d_zoom},             {"d_use", nullptr, TEXT, 0, 0, d_use},
        {"d_weapnext", nullptr, TEXT, 0, 0, d_weapnext},     {"d_weapprev", nullptr, TEXT, 0, 0, d_weapprev},
        {"d_forward", nullptr, TEXT, 0, 0, d_forward},       {"d_backward", nullptr, TEXT, 0, 0, d_backward},
        {"d_left", nullptr, TEXT, 0, 0, d_left},             {"d_right", nullptr, TEXT, 0, 0, d_right},
        {"d_walk", nullptr, TEXT, 0, 0, d_walk},             {"d_spectate", nullptr, TEXT, 0, 0, d_spectate},
        {"d_console", nullptr, TEXT, 0, 0, d_console},       {"d_menu", nullptr, TEXT, 0, 0, d_menu},
        {"d_scores", nullptr, TEXT, 0, 0, d_scores},
    };

    size_t n = 0;
    out[0] = '\0';
    const char* p = text ? text : "";
    while (*p && n < (size_t)field_max - 1) {
        const token_t* found = nullptr;
        const setting_t* row = nullptr;
        token_t by_row = {};
        size_t word = 0;
        if (*p == '$') {
            word = word_length(p + 1, is_blank);
            for (const token_t& t : tokens)
                if (strlen(t.name) == word && strncmp(p + 1, t.name, word) == 0) found = &t;
            if (found && found->row) {
                row = settings ? settings->find(found->row) : nullptr;
                if (!row) found = nullptr;
            } else if (!found && settings && word > 2 && strncmp(p + 1, "d_", 2) == 0) {
                row = settings->find(p + 3, word - 2);
                if (row) {
                    static const kind_t look[] = {ON_OFF, WHOLE, NUMBER, TEXT};
                    by_row.kind = look[(int)row->kind];
                    found = &by_row;
                }
            }
        }
        if (!found) {
            // Plain text, or a "$" that starts no token: it stays and copying goes on behind it.
            out[n++] = *p++;
            out[n] = '\0';
            continue;
        }
        char value[160] = "";
        int i = row ? row->as_int() : 0;
        switch (found->kind) {
            case TEXT: snprintf(value, sizeof(value), "%.127s", found->own ? found->own : row->as_text()); break;
            case ON_OFF: snprintf(value, sizeof(value), "%s", on_off(row->as_bool())); break;
            case MULTIPLE: snprintf(value, sizeof(value), "%s", multiple(i)); break;
            case VSYNC: snprintf(value, sizeof(value), "%s", i == 1 ? "On" : i == 2 ? "Adaptive" : "Off"); break;
            case MOUSEMODE:
                snprintf(value, sizeof(value), "%s",
                         i == -1 ? "Default" : i == 0 ? "WM_MOUSEMOVE" : i == 1 ? "WM_INPUT (raw)" : "");
                break;
            case CROSSHAIR:
                if (i == -1)
                    snprintf(value, sizeof(value), "Off");
                else if (i >= 0 && i <= 10)
                    snprintf(value, sizeof(value), "%d", i);
                break;
            case SLIDER: {
                float v = row->as_float() * found->fill;
                slider(value, sizeof(value), v, (double)v * found->scale + found->offset);
                break;
            }
            case WHOLE: snprintf(value, sizeof(value), "%d", i); break;
            case NUMBER: snprintf(value, sizeof(value), "%g", (double)row->as_float()); break;
        }
        append(out, n, value);
        p += 1 + word;
    }
}

float Menu::advance(char c, float size) {
    switch (c) {
        case ' ':
        case ':': return size / 2.25f;
        case '.':
        case 'i':
        case 'l':
        case 't': return size / 1.85f;
        case 'a':
        case 'd':
        case 'e':
        case 'g':
        case 'h':
        case 'o':
        case 'p':
        case 'r':
        case 's':
        case 'u':
        case 'x':
        case 'y': return size / 1.625f;
        default: return size / 1.5f;
    }
}

void Menu::movepos(char c, float& x, float& y, float size) {
    if (c == '\t') {
        x += 3.0f * size / 1.5f;
    } else if (c == '\n') {
        y += size;
        x = 0.0f;
    } else {
        x += advance(c, size);
    }
}

void Menu::draw_text(const char* text, float x, float y, float size, vec3& color, bool begin, bool end) {
    if (!gfx) return;
    if (begin) {
        gfx->Blend(true);
        gfx->BlendFunc(BLEND_ALPHA);
        gfx->Depth(false);
        gfx->SelectTexture(0, tex_font);
        gfx->SelectVertexBuffer(quad_vbo);
        gfx->SelectIndexBuffer(quad_ibo);
        font.Select();
    }
    float pen = 0.0f;
    for (const char* p = text; p && *p; p++) {
        char c = *p;
        if (c == '\t' || c == '\n') continue;
        // Past the right edge nothing more shows.
        if (x + pen > 1.0f) break;
        font.Params(c, x + pen, y, size, color);
        gfx->DrawArrayTri(0, 0, 6, 4);
        pen += advance(c, size);
    }
    if (end) {
        gfx->Depth(true);
        gfx->Blend(false);
    }
}

void Menu::render(Global& global, bool in_game) {
    if (!gfx || quad_vbo < 0 || quad_ibo < 0) return;
    gfx->SelectTexture(0, tex_menu);
    gfx->SelectVertexBuffer(quad_vbo);
    gfx->SelectIndexBuffer(quad_ibo);
    const menu_t* first = nullptr;
    for (const menu_t* m : items)
        if (m->state == state) {
            first = m;
            break;
        }
    if (!first) return;
    if ((first->flags & 1) && !in_game) {
        gfx->clear();
        global.Select();
        global.Params(screen, 0);
        gfx->DrawArrayTri(0, 0, 6, 4);
        gfx->cleardepth();
    }
    char text[field_max];
    for (const menu_t* m : items) {
        if (m->state != state || (m->flags & 6)) continue;
        sub_value(m->text, text);
        vec3 color(m->r, m->g, m->b);
        draw_text(text, m->x, m->y, m->size, color, true, true);
    }
}

// ---- The console, chat and notification lines ----

int Menu::print(const char* text) {
    char* row = console_take_row();
    snprintf(row, console_ring_t::row_size, "%s", text ? text : "");
    return 0;
}

int Menu::print_chat(const char* text) {
    snprintf(chatmsg.take(), chatmsg.row_size, "%s", text ? text : "");
    return 0;
}

int Menu::print_notif(const char* text) {
    snprintf(notifmsg.take(), notifmsg.row_size, "%s", text ? text : "");
    return 0;
}

void Menu::clear_console() {
    console_clear_view();
    scroll = 0;
}
void Menu::clear_chat() { chatmsg.clear(); }
void Menu::clear_notif() { notifmsg.clear(); }

void Menu::copy(char* out, unsigned size) {
    if (!out || size == 0) return;
    snprintf(out, size, "%s", edit_line);
}

void Menu::append_edit(char code) {
    if (code == 0) return;  // a bound key that carries no character
    size_t n = strlen(edit_line);
    if (n >= sizeof(edit_line) - 1) return;
    edit_line[n] = code;
    edit_line[n + 1] = '\0';
}

void Menu::remove_last() {
    size_t n = strlen(edit_line);
    if (n > 0) edit_line[n - 1] = '\0';
}

// Every command name that starts with the edit line is printed; the line becomes the longest
// start all of them share (the name itself when there is one).
void Menu::tab_complete(MenuHost* host) {
    size_t n = strlen(edit_line);
    const char* first = nullptr;
    size_t common = 0;
    for (unsigned i = 0, count = host->command_count(); i < count; i++) {
        const char* name = host->command_name(i);
        if (!name || strncmp(name, edit_line, n) != 0) continue;
        print(name);
        if (!first) {
            first = name;
            common = strlen(name);
        } else {
            size_t k = 0;
            while (k < common && first[k] == name[k]) k++;
            common = k;
        }
    }
    if (!first) return;
    if (common > sizeof(edit_line) - 1) common = sizeof(edit_line) - 1;
    memcpy(edit_line, first, common);
    edit_line[common] = '\0';
}

void Menu::handle_console(char code, MenuHost* host) {
    if (!host) return;
    int count = (int)history.size();
    switch (code) {
        case 1:
            if (scroll > 0) scroll--;
            break;
        case 2:
            if (scroll < console_view_size() - 1) scroll++;
            break;
        case 10:
            if (scroll >= 10) scroll -= 10;
            break;
        case 11:
            scroll += 10;
            if (scroll > console_view_size() - 1) scroll = console_view_size() > 0 ? console_view_size() - 1 : 0;
            break;
        case 3:
            if (history_index < count) {
                snprintf(edit_line, sizeof(edit_line), "%s", history[(size_t)(count - history_index - 1)].c_str());
                history_index++;
            }
            break;
        case 5:
            // Back towards the newest entry; past it, an empty line.
            if (history_index > 1) {
                history_index--;
                snprintf(edit_line, sizeof(edit_line), "%s", history[(size_t)(count - history_index)].c_str());
            } else {
                history_index = 0;
                edit_line[0] = '\0';
            }
            break;
        case 4:
        case 9: tab_complete(host); break;
        case 8: remove_last(); break;
        case 13: {
            // The history keeps its own copy: a log row may be overwritten by the time Up recalls it.
            char line[sizeof(edit_line)];
            memcpy(line, edit_line, sizeof(line));
            if (line[0]) {
                if (history.size() >= max_history) history.erase(history.begin());
                history.push_back(line);
            }
            edit_line[0] = '\0';
            history_index = 0;
            host->run_command(line);
            break;
        }
        case 96:
        case 126:
            show_console = false;
            edit_line[0] = '\0';
            break;
        default: append_edit(code); break;
    }
}

void Menu::chat_text(const char* line, char* out, size_t size) {
    if (!out || size == 0) return;
    size_t n = 0;
    for (const char* p = line ? line : ""; *p && n < size - 1; p++)
        if (*p != '<' && *p != '>') out[n++] = *p;
    out[n] = '\0';
}

void Menu::handle_chatmode(char code, MenuHost* host) {
    if (!host) return;
    int count = chatmsg.size();
    if (chat_index > count) chat_index = count;
    switch (code) {
        case 3:
            if (chat_index < count) {
                snprintf(edit_line, sizeof(edit_line), "%s", chatmsg.row(count - chat_index - 1));
                chat_index++;
            }
            break;
        case 5:
            if (chat_index > 1) {
                chat_index--;
                snprintf(edit_line, sizeof(edit_line), "%s", chatmsg.row(count - chat_index));
            } else if (chat_index == 1) {
                chat_index = 0;
                edit_line[0] = '\0';
            }
            break;
        case 4:
        case 8: remove_last(); break;
        case 13: {
            char text[sizeof(edit_line)];
            chat_text(edit_line, text, sizeof(text));
            edit_line[0] = '\0';
            chat_index = 0;
            chat_mode = false;
            host->send_chat(text);
            break;
        }
        case 27: chat_mode = false; break;
        default: append_edit(code); break;
    }
}

void Menu::open_value_entry(char* target, size_t size, const char* command) {
    string_mode = true;
    string_target = target;
    string_target_size = target ? size : 0;
    snprintf(string_command, sizeof(string_command), "%s", command ? command : "");
}

void Menu::handle_stringmode(char code) {
    switch (code) {
        case 3:
        case 5: break;  // no history of entered values
        case 4:
        case 8: remove_last(); break;
        case 13:
            if (string_target && string_target_size > 0)
                snprintf(string_target, string_target_size, "%.127s", edit_line);
            edit_line[0] = '\0';
            string_mode = false;
            break;
        case 27:
            // Leaving keeps the old value.
            string_mode = false;
            break;
        default: append_edit(code); break;
    }
}

bool Menu::console_row_y(int k, int count, int scroll, float& y) {
    long n = (long)count - 1 - k - scroll;
    if (n < 0 || n > 16) return false;  // below the edit line, or above the top of the screen
    y = 0.4f - 0.025f * (float)n;
    return true;
}

void Menu::render_console(Global& global) {
    if (!gfx || quad_vbo < 0 || quad_ibo < 0) return;
    // The console background covers the upper half: the screen quad moved up by one unit.
    matrix4 upper = screen;
    upper.m[13] = 1.0f;
    gfx->SelectTexture(0, tex_console);
    gfx->SelectVertexBuffer(quad_vbo);
    gfx->SelectIndexBuffer(quad_ibo);
    global.Select();
    global.Params(upper, 0);
    gfx->DrawArrayTri(0, 0, 6, 4);
    gfx->cleardepth();

    vec3 white(1.0f, 1.0f, 1.0f);
    const float size = 0.025f;
    int count = console_view_size();
    // Only the rows that land on the screen are drawn: the newest one the scroll leaves at the
    // bottom and the sixteen above it.
    int newest = count - 1 - scroll;
    bool begin = true;
    for (int k = newest - 16 < 0 ? 0 : newest - 16; k <= newest && k < count; k++) {
        float y = 0.0f;
        if (!console_row_y(k, count, scroll, y)) continue;
        draw_text(console_view_row(k), 0.0125f, y, size, white, begin, false);
        begin = false;
    }
    draw_edit_line(0.0125f, 0.45f, begin);
    draw_text("Console", 0.8375f, 0.475f, size, white, false, true);
}

void Menu::draw_edit_line(float x, float y, bool begin) {
    vec3 white(1.0f, 1.0f, 1.0f);
    char line[sizeof(edit_line) + 1];
    snprintf(line, sizeof(line), "%s\x04", edit_line);
    draw_text(line, x, y, 0.025f, white, begin, false);
}

void Menu::render_chatmode() {
    if (!gfx) return;
    gfx->cleardepth();
    vec3 white(1.0f, 1.0f, 1.0f);
    draw_edit_line(0.175f, 0.45f, true);
    draw_text("Say:", 0.1f, 0.45f, 0.025f, white, false, true);
}

void Menu::render_stringmode() {
    if (!gfx) return;
    gfx->cleardepth();
    vec3 white(1.0f, 1.0f, 1.0f);
    draw_edit_line(0.3f, 0.75f, true);
    draw_text("Enter value:", 0.1f, 0.75f, 0.025f, white, false, true);
}

template <class Ring>
void Menu::render_ring(const Ring& ring, float y_newest, int max_rows) {
    vec3 white(1.0f, 1.0f, 1.0f);
    int count = ring.size();
    // Rows above the top of the screen are not drawn.
    int visible = (int)(y_newest / 0.025f + 0.001f) + 1;
    if (visible > max_rows) visible = max_rows;
    int first = count - visible < 0 ? 0 : count - visible;
    for (int k = first; k < count; k++) {
        float y = y_newest - 0.025f * (float)(count - 1 - k);
        draw_text(ring.row(k), 0.1f, y, 0.025f, white, k == first, k == count - 1);
    }
}

void Menu::render_chat() {
    if (!gfx) return;
    render_ring(chatmsg, 0.7f, chatmsg.rows);
}

void Menu::render_notif() {
    if (!gfx) return;
    render_ring(notifmsg, 0.2f, 8);
}
