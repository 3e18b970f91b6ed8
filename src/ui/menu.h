// Menus, the console, chat and notifications.
//
// A menu is a numbered state machine read from two text files: the menu file lists the text items
// shown in each state, the state file the transitions (state, event, next state, console command).
// Item texts may hold $d_... tokens that show the current value of a setting.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "files/text.h"
#include "math/matrix.h"
#include "render/shader.h"
#include "sound/wave.h"

class Archives;
class Graphics;
class Audio;
class Global;
class Settings;

// What the menu starts or reads outside itself; the engine gives the bodies.
class MenuHost {
public:
    // A console command: a transition's, or a line typed into the console.
    virtual void run_command(char* command) = 0;
    // A chat line the local player typed.
    virtual void send_chat(char* text) = 0;
    virtual bool map_loaded() = 0;
    // Ticks before escape may close the in-game menu again, and the hold escape sets.
    virtual int menu_countdown_left() = 0;
    virtual void start_menu_countdown(int ticks) = 0;
    // The console command names the console line completes from (a null name is skipped).
    virtual unsigned command_count() = 0;
    virtual const char* command_name(unsigned index) = 0;

protected:
    ~MenuHost() = default;
};

// One text item of a menu file line:
//   menu STATE X Y Z SIZE R G B FLAGS TARGET "TEXT"
struct menu_t {
    int state;          // shown in this state
    float x, y;         // top left of the text as screen fractions (0,0 top left); mouse selection measures here
    float z;            // read and not used
    float size;         // glyph size as a screen fraction
    float r, g, b;
    int flags;          // bit 0: the state has a full-screen background (first item only); bits 1, 2: hidden
    int target;         // the state mouse selection of this item moves to
    char text[512];     // at most 511 characters
};

// One transition of a state file line:
//   state STATE EVENT NEXT "COMMAND"
struct state_t {
    int state;           // the state it leaves
    char event[512];     // "up", "down", "left", "right", "enter", "select", the loading events, ...
    int next;            // the state it enters
    char command[512];   // console command, "null" for none
};

// Received chat lines and the game's notifications (kills, pickups).
extern text_ring_t<256> chatmsg;
extern text_ring_t<7> notifmsg;

class Menu {
public:
    bool show_console = false;
    bool show_menu = false;
    bool chat_mode = false;
    bool string_mode = false;
    bool bind_mode = false;
    int state = 0;
    int quad_vbo = -1;
    int quad_ibo = -1;

    Menu() = default;
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
    ~Menu();

    void init(Graphics* gfx, Audio* audio, const Archives& archives);
    // Appends the items of the menu file and the transitions of the state file. False after
    // "Unable to open %s\n" when either cannot be read (a missing menu file leaves the state file unread).
    bool load(const char* menu_file, const char* state_file);
    void render(Global& global, bool ingame);
    // Frees the items, transitions, font program and sounds.
    void destroy();

    // The settings the $d_ tokens show (the engine's table); null shows none of them.
    const Settings* settings = nullptr;
    // The menu's own texts: the chosen display mode and its apply label, the player's name,
    // model and team as the settings menu names them.
    char d_resolution[64] = "Unknown", d_window[64] = "Unknown";
    char d_apply[64] = "";
    char d_name[128] = "UnnamedPlayer", d_model[128] = "Visor", d_skin[128] = "Default";
    char d_team[64] = "None";
    // The key names shown beside the bindable actions.
    char d_attack[64] = "Mouse1", d_jump[64] = "Enter + Space", d_duck[64] = "Shift", d_zoom[64] = "Mouse2",
         d_use[64] = "Mouse3", d_weapnext[64] = "mwheelup", d_weapprev[64] = "mwheeldown",
         d_forward[64] = "W + Up", d_backward[64] = "S + Down", d_left[64] = "A + Left",
         d_right[64] = "D + Right", d_walk[64] = "KP_INS", d_spectate[64] = "Control",
         d_console[64] = "Tilde", d_menu[64] = "Escape", d_scores[64] = "Tab";
    // Bind mode: the label that shows the captured key and the command it will be bound to.
    char* bind_label = nullptr;
    char bind_command[64] = "";
    // Value entry: the setting text being typed, the bytes it holds (the entered value is cut to
    // fit, and to 127 characters) and its command name. Set together by open_value_entry.
    char* string_target = nullptr;
    size_t string_target_size = 0;
    char string_command[64] = "";
    // Starts value entry for the target text of that many bytes and its setting's command.
    void open_value_entry(char* target, size_t size, const char* command);
    template <size_t N>
    void open_value_entry(char (&target)[N], const char* command) {
        open_value_entry(target, N, command);
    }
    char edit_line[1024] = "";

    // Copies the text (cut to 1023 characters) into the next console row; returns 0.
    int print(const char* text);
    void clear_console();
    void copy(char* out, unsigned size);
    void handle(char code, MenuHost* host);
    void handle_console(char code, MenuHost* host);
    void handle_chatmode(char code, MenuHost* host);
    void handle_stringmode(char code);
    bool delta(float x, float y);
    void render_console(Global& global);
    void render_stringmode();

    // The menu's items and transitions, in file order.
    std::vector<menu_t*> items;
    std::vector<state_t*> transitions;
    // At most this many of each are kept, however long the files.
    static constexpr size_t max_entries = 16384;

    // The screen matrix (identity) the backgrounds are drawn with.
    matrix4 screen = matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Graphics* gfx = nullptr;
    Audio* audio = nullptr;
    mFont font;
    int tex_menu = 0, tex_console = 0, tex_font = 0;
    int music_source = -1;
    unsigned music_buffer = 0;
    wave_t click = {};
    int click_source = -1;

    // Key repeat: a menu key within 120 ms of the last one taken is ignored. Measured on a
    // monotonic clock in milliseconds (replaceable for tests): the engine's ticks merge while a
    // frame takes long, so counting them would hold keys back for seconds on a slow renderer.
    static constexpr double key_repeat_ms = 120.0;
    double (*key_clock)() = nullptr;  // null: the steady clock
    double last_key_ms = -1.0e300;
    // The engine's menu countdown after escape closes the in-game menu.
    static constexpr int escape_countdown = 31;

    // The console: the commands typed (copies, newest last, at most max_history), how far Up has
    // gone back in them, and how many rows the view is scrolled up.
    std::vector<std::string> history;
    static constexpr size_t max_history = 256;
    int history_index = 0;
    int scroll = 0;
    // How far Up has gone back in the chat lines while typing chat.
    int chat_index = 0;

    void play();
    void stop();
    // One transition: the first whose state is the current state and whose event is the name.
    void delta(const char* event, MenuHost& host);

    int print_chat(const char* text);
    int print_notif(const char* text);
    void clear_chat();
    void clear_notif();

    void render_chatmode();
    void render_chat();
    void render_notif();

    // The chat text that leaves the client: the line without '<' and '>', which would end or open
    // the markup chat travels in. At most size - 1 characters and a terminator.
    static void chat_text(const char* line, char* out, size_t size);

    // The item text with its $d_ tokens replaced by their values; out holds 512 bytes. A token
    // names a settings row ($d_NAME) or, by the older names the shipped menus use, a row or one of
    // the menu's own texts.
    void sub_value(const char* text, char* out);
    // Appends "[", ten cells ("=" filled first, then blanks) and "]" for v in 0..1.01; nothing
    // outside it. out needs 13 free bytes.
    static void handle_slider(char* out, float value);
    void draw_text(const char* text, float x, float y, float size, vec3& color, bool begin, bool end);
    // The pen advance of draw_text for one character: tab and newline do not move it there.
    static float advance(char c, float size);
    // The pen movement of one character as a text layout sees it: a tab advances 3 x size / 1.5,
    // a newline moves y down by size and x back to 0.
    static void movepos(char c, float& x, float& y, float size);

    // Where the console draws view row k (0 the oldest) of count rows with the scroll offset: its y,
    // or false when the row lies outside the screen.
    static bool console_row_y(int k, int count, int scroll, float& y);

private:
    void click_sound();
    void tab_complete(MenuHost* host);
    void append_edit(char code);
    void remove_last();
    // The edit line and its cursor glyph at (x, y), leaving the text batch open for a label.
    void draw_edit_line(float x, float y, bool begin);
    // Draws the newest rows of a view upwards from y_newest, as far as the top of the screen.
    template <class Ring>
    void render_ring(const Ring& ring, float y_newest, int max_rows);
};
