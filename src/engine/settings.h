// The settings table: one row for each plain setting, a value that a console line sets or shows
// ("NAME VALUE", "NAME"), the settings menu steps ("toggle NAME up|down") or a menu item shows
// ($d_NAME). Commands that do more than set a value are rows of the command table (console.h).
//
// A row names its value and says what kind it is, where it lives, the range it keeps to and what
// runs after it changes; then how the console reads and answers "NAME ..." and how the menu's
// stepper moves it. The engine's rows are listed in engine_settings.cpp; the console reads them in
// engine_console.cpp and the menu shows them in ui/menu.cpp.
#pragma once

#include <cstddef>
#include <vector>

class Engine;

enum class setting_kind_t { BOOL, INT, FLOAT, TEXT };

// How a console line "NAME ..." sets the row.
enum class console_form_t {
    NONE,    // no console line sets it: the menu steps or shows it, or a command of its own sets it
    SWITCH,  // "NAME N": on when N is not 0, then the row's on or off reply
    FLIP,    // "NAME", whatever follows: flips it, then the on or off reply
    VALUE,   // "NAME V": sets it, then the set reply; "NAME" alone: the show reply, when it has one
    VALUE_ELSE_SHOW,  // as VALUE, but any "NAME ..." line that does not set it shows it
    QUOTED,  // NAME "TEXT": the text between the quotes, when the row's rule takes it
};

// What a number set from the console outside the row's range does.
enum class range_t {
    NONE,    // any number is taken
    REFUSE,  // refused with the row's refusal, the value kept
    CLAMP,   // held at the nearer end
};

// How "toggle NAME ..." moves the row, for a line with "up" or "down" in it ("up" wins when
// both are there).
enum class step_t {
    NONE,      // not stepped
    FLIP,      // flips
    FLIP_ANY,  // flips, with or without a direction
    TENTHS,    // by 0.1, landing on the tenth; past one end of the range, to the other end
    CYCLE,     // to the next or previous value of the row's cycle; a value not in it counts as the first
    DOUBLING,  // up: 0 to 2, doubling, the top or more to 0; down: 0 or less to the top, else halving
    BY_ONE,    // by 1, held at the ends of the range
    ENDS,      // up: the top of the range; down: the bottom
};

// A reply: its text and where it goes. The text holds at most one conversion: %s takes the word
// typed (the stored text of a text row), %d the stored whole number, %f (with any width and
// precision) the stored number.
struct reply_t {
    const char* text = nullptr;
    bool logged = false;  // through the log (standard output and the console rows), else the console rows only
};

inline reply_t to_console(const char* text) { return {text, false}; }
inline reply_t to_log(const char* text) { return {text, true}; }

struct setting_t {
    const char* name = "";
    setting_kind_t kind = setting_kind_t::BOOL;
    void* value = nullptr;  // a bool, an int, a float, or a text of `size` bytes
    size_t size = 0;
    range_t range = range_t::NONE;
    double min = 0, max = 0;                // the range of a number; the stepper keeps to it too
    void (*on_change)(Engine&) = nullptr;   // after every set, from the console or the menu, changed or not

    console_form_t console = console_form_t::NONE;
    reply_t on, off;   // a switch set from the console
    reply_t set;       // a number or text set from the console
    reply_t show;      // "NAME" alone
    reply_t refused;   // a number outside the range, a text the rule does not take
    bool (*takes)(const char* text) = nullptr;  // the rule of a text row

    const char* stepper = nullptr;  // the name "toggle NAME" steps it by, when not its own
    step_t step = step_t::NONE;
    const int* cycle = nullptr;
    int cycle_size = 0;

    // The stored value. A row of another kind reads as false, 0 or "".
    bool as_bool() const;
    int as_int() const;
    float as_float() const;
    const char* as_text() const;
    // The number as a double (false 0, true 1); 0 for a text.
    double as_number() const;
    // Stores v (a whole number for an int row, 0 or not for a bool); nothing for a text row.
    void store(double v) const;
    // Stores the text cut to the row's size; nothing for a row of another kind.
    void store_text(const char* text) const;
    // True when every reply of the row holds a conversion its kind can fill.
    bool replies_fit() const;
    // The reply's text with its conversion filled from the row (and the word typed, for %s);
    // false and nothing written for a text that does not fit the row.
    bool format(const reply_t& reply, const char* word, char* out, size_t size) const;
    // The name "toggle NAME" steps it by.
    const char* stepped_by() const { return stepper ? stepper : name; }

    // Row builders, for tables that read as one line a row.
    setting_t& switched(const char* on_text, const char* off_text);
    setting_t& flipped(const char* on_text, const char* off_text);
    setting_t& sets(reply_t said = {});
    setting_t& shows(reply_t shown);
    setting_t& shows_unless_set(reply_t shown);
    setting_t& refuses(double low, double high, reply_t refusal);
    setting_t& clamps(double low, double high);
    setting_t& quoted(bool (*rule)(const char*), reply_t refusal, reply_t said);
    setting_t& keeps(double low, double high);
    setting_t& steps(step_t how, const char* by = nullptr);
    template <int N>
    setting_t& cycles(const int (&values)[N], const char* by = nullptr) {
        cycle = values;
        cycle_size = N;
        return steps(step_t::CYCLE, by);
    }
    setting_t& changes(void (*then)(Engine&));
};

setting_t flag(const char* name, bool& value);
setting_t number(const char* name, int& value);
setting_t number(const char* name, float& value);
setting_t text(const char* name, char* value, size_t size);

class Settings {
public:
    std::vector<setting_t> rows;

    // The row of that name (the first length characters of name), or null.
    const setting_t* find(const char* name) const;
    const setting_t* find(const char* name, size_t length) const;
    // The row "toggle NAME" steps, or null.
    const setting_t* stepped(const char* name) const;
};
