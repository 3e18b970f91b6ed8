/*
 * Reads and writes each setting through an untyped pointer, with the row's kind choosing the cast,
 * and turns reply texts into printed answers. A row starts in flag, number or text, is filled in
 * by chained builders, and is then looked up by name through Settings. Rows hold pointers, not
 * values, so the variables behind them must outlive the table. Reply texts serve as printf
 * formats, which is why format checks each one against the row's kind before printing.
 */
#include "engine/settings.h"

#include <cstdio>
#include <cstring>

bool setting_t::as_bool() const { return kind == setting_kind_t::BOOL && value && *(const bool*)value; }

int setting_t::as_int() const {
    if (!value) return 0;
    if (kind == setting_kind_t::INT) return *(const int*)value;
    if (kind == setting_kind_t::BOOL) return *(const bool*)value ? 1 : 0;
    return 0;
}

float setting_t::as_float() const { return kind == setting_kind_t::FLOAT && value ? *(const float*)value : 0.0f; }

const char* setting_t::as_text() const {
    return kind == setting_kind_t::TEXT && value && size > 0 ? (const char*)value : "";
}

// A float row needs its own branch because as_int gives 0 for it; bool, int and text rows all go
// through as_int.
double setting_t::as_number() const {
    if (kind == setting_kind_t::FLOAT) return (double)as_float();
    return (double)as_int();
}

// Const covers the row, not the variable it points to, which does change. No range is applied
// here. An int row drops the fraction, so 2.9 stores 2, while a bool row takes 0.5 as true.
void setting_t::store(double v) const {
    if (!value) return;
    switch (kind) {
        case setting_kind_t::BOOL: *(bool*)value = v != 0.0; break;
        case setting_kind_t::INT: *(int*)value = (int)v; break;
        case setting_kind_t::FLOAT: *(float*)value = (float)v; break;
        case setting_kind_t::TEXT: break;
    }
}

void setting_t::store_text(const char* text) const {
    if (kind != setting_kind_t::TEXT || !value || size == 0) return;
    snprintf((char*)value, size, "%s", text ? text : "");
}

namespace {

// The conversion of a reply text: its letter, or '\0' for a text without one; false when the text
// holds more than one, or one this table does not fill (a '%' always starts a conversion).
bool conversion(const char* text, char& letter) {
    letter = '\0';
    for (const char* p = text; *p; p++) {
        if (*p != '%') continue;
        if (letter) return false;
        p++;
        while (*p && strchr("0123456789.-+ #", *p)) p++;
        // A text ending in '%' leaves p on the terminator and fails here, before the loop could
        // step past the end. "%%" fails too, as does "%*d", which would need a second argument.
        if (*p != 's' && *p != 'd' && *p != 'f') return false;
        letter = *p;
    }
    return true;
}

bool fits(const setting_t& s, const reply_t& r) {
    char letter = '\0';
    if (!r.text) return true;
    if (!conversion(r.text, letter)) return false;
    switch (letter) {
        case 'd': return s.kind == setting_kind_t::INT || s.kind == setting_kind_t::BOOL;
        case 'f': return s.kind == setting_kind_t::FLOAT;
        // Plain text and %s fit every kind, since format passes a string for %s whatever the row
        // holds.
        default: return true;
    }
}

}  // namespace

bool setting_t::replies_fit() const {
    return fits(*this, on) && fits(*this, off) && fits(*this, set) && fits(*this, show) && fits(*this, refused);
}

bool setting_t::format(const reply_t& reply, const char* word, char* out, size_t size) const {
    if (!out || size == 0) return false;
    out[0] = '\0';
    char letter = '\0';
    // fits accepts a null text, so that is tested first; conversion runs again to get the letter
    // that picks the argument's type below.
    if (!reply.text || !fits(*this, reply) || !conversion(reply.text, letter)) return false;
    // The text is the row's own and holds the one conversion checked above.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
    switch (letter) {
        case 's':
            snprintf(out, size, reply.text, kind == setting_kind_t::TEXT ? as_text() : (word ? word : ""));
            break;
        case 'd': snprintf(out, size, reply.text, as_int()); break;
        case 'f': snprintf(out, size, reply.text, (double)as_float()); break;
        default: snprintf(out, size, "%s", reply.text); break;
    }
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return true;
}

setting_t& setting_t::switched(const char* on_text, const char* off_text) {
    console = console_form_t::SWITCH;
    on = to_console(on_text);
    off = to_console(off_text);
    return *this;
}

setting_t& setting_t::flipped(const char* on_text, const char* off_text) {
    console = console_form_t::FLIP;
    on = to_console(on_text);
    off = to_console(off_text);
    return *this;
}

setting_t& setting_t::sets(reply_t said) {
    // Only an unset form becomes VALUE, so one chosen earlier in the chain, such as
    // VALUE_ELSE_SHOW, survives.
    if (console == console_form_t::NONE) console = console_form_t::VALUE;
    set = said;
    return *this;
}

setting_t& setting_t::shows(reply_t shown) {
    show = shown;
    return *this;
}

setting_t& setting_t::shows_unless_set(reply_t shown) {
    console = console_form_t::VALUE_ELSE_SHOW;
    show = shown;
    return *this;
}

setting_t& setting_t::refuses(double low, double high, reply_t refusal) {
    range = range_t::REFUSE;
    min = low;
    max = high;
    refused = refusal;
    return *this;
}

setting_t& setting_t::clamps(double low, double high) {
    range = range_t::CLAMP;
    min = low;
    max = high;
    return *this;
}

setting_t& setting_t::quoted(bool (*rule)(const char*), reply_t refusal, reply_t said) {
    console = console_form_t::QUOTED;
    takes = rule;
    refused = refusal;
    set = said;
    return *this;
}

// Leaves the range rule alone: on a fresh row it stays NONE, so these limits serve the stepper
// while the console takes any number.
setting_t& setting_t::keeps(double low, double high) {
    min = low;
    max = high;
    return *this;
}

setting_t& setting_t::steps(step_t how, const char* by) {
    step = how;
    stepper = by;
    return *this;
}

setting_t& setting_t::changes(void (*then)(Engine&)) {
    on_change = then;
    return *this;
}

namespace {

setting_t row(const char* name, setting_kind_t kind, void* value, size_t size) {
    setting_t s;
    s.name = name;
    s.kind = kind;
    s.value = value;
    s.size = size;
    return s;
}

}  // namespace

setting_t flag(const char* name, bool& value) { return row(name, setting_kind_t::BOOL, &value, sizeof(value)); }
setting_t number(const char* name, int& value) { return row(name, setting_kind_t::INT, &value, sizeof(value)); }
setting_t number(const char* name, float& value) { return row(name, setting_kind_t::FLOAT, &value, sizeof(value)); }
setting_t text(const char* name, char* value, size_t size) { return row(name, setting_kind_t::TEXT, value, size); }

const setting_t* Settings::find(const char* name) const { return name ? find(name, strlen(name)) : nullptr; }

// The lengths must match as well, so "vol" does not find "volume", and name needs no terminator
// after length characters. The result points into rows and goes stale if the vector reallocates.
const setting_t* Settings::find(const char* name, size_t length) const {
    if (!name) return nullptr;
    for (const setting_t& s : rows)
        if (strlen(s.name) == length && strncmp(s.name, name, length) == 0) return &s;
    return nullptr;
}

const setting_t* Settings::stepped(const char* name) const {
    if (!name) return nullptr;
    // Rows that do not step are passed over first, because stepped_by falls back to their own name
    // and would match. The first match in table order wins.
    for (const setting_t& s : rows)
        if (s.step != step_t::NONE && strcmp(s.stepped_by(), name) == 0) return &s;
    return nullptr;
}
