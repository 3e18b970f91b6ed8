/*
 * Turns virtual-key codes into binding names, using a fixed table for the named keys and building
 * the names of letters and digits on demand in static storage. Callers get pointers that stay
 * valid for the whole run and must not be freed.
 */
#include "win32/win_keys.h"

namespace {

struct KeyName {
    unsigned code;
    const char* name;
};

const KeyName NAMED_KEYS[] = {
    {9, "tab"},        {13, "enter"},      {16, "shift"},      {17, "control"},   {18, "alt"},
    {19, "pause"},     {20, "capslock"},   {27, "escape"},     {32, "space"},     {33, "pgup"},
    {34, "pgdown"},    {35, "end"},        {36, "home"},       {37, "left"},      {38, "up"},
    {39, "right"},     {40, "down"},       {45, "insert"},     {46, "delete"},    {96, "numpad0"},
    {97, "numpad1"},   {98, "numpad2"},    {99, "numpad3"},    {100, "numpad4"},  {101, "numpad5"},
    {102, "numpad6"},  {103, "numpad7"},   {104, "numpad8"},   {105, "numpad9"},  {106, "numpad*"},
    {107, "numpad+"},  {109, "numpad-"},   {110, "numpad."},   {111, "numpad/"},  {112, "F1"},
    {113, "F2"},       {114, "F3"},        {115, "F4"},        {116, "F5"},       {117, "F6"},
    {118, "F7"},       {119, "F8"},        {120, "F9"},        {121, "F10"},      {122, "F11"},
    {123, "F12"},
};

// One-character names of '0'..'9' and 'A'..'Z', indexed by code - '0'.
char CHARACTER_NAMES['Z' - '0' + 1][2];

}  // namespace

const char* virtual_key_name(unsigned code) {
    for (const KeyName& k : NAMED_KEYS)
        if (k.code == code) return k.name;
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) {
        // Each code has its own row, so a name returned earlier is not overwritten by another key:
        // '0' uses row 0 and 'A' row 17 (65 - 48). The rows for the seven codes between '9' and
        // 'A' stay unused.
        char* name = CHARACTER_NAMES[code - '0'];
        name[0] = (char)code;
        name[1] = '\0';
        return name;
    }
    return nullptr;
}
