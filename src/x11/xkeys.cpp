// The Linux shell's key names (see xkeys.h). Only the key symbol constants of X are used, so the
// table is checked without a display.
#include "x11/xkeys.h"

#include <X11/keysym.h>

namespace {

struct key_name_t {
    unsigned long sym;
    const char* name;
};

const key_name_t key_names[] = {
    {XK_Tab, "tab"},           {XK_ISO_Left_Tab, "tab"},   {XK_Return, "enter"},       {XK_KP_Enter, "enter"},
    {XK_Shift_L, "shift"},     {XK_Shift_R, "shift"},      {XK_Control_L, "control"},  {XK_Control_R, "control"},
    {XK_Alt_L, "alt"},         {XK_Alt_R, "alt"},          {XK_Meta_L, "alt"},         {XK_Meta_R, "alt"},
    {XK_Pause, "pause"},       {XK_Caps_Lock, "capslock"}, {XK_Escape, "escape"},      {XK_space, "space"},
    {XK_Page_Up, "pgup"},      {XK_Page_Down, "pgdown"},   {XK_End, "end"},            {XK_Home, "home"},
    {XK_Left, "left"},         {XK_Up, "up"},              {XK_Right, "right"},        {XK_Down, "down"},
    {XK_Insert, "insert"},     {XK_Delete, "delete"},
    // A keypad key's release is read without modifiers (Num Lock off), its press with them: both
    // symbols of each key carry the keypad name.
    {XK_KP_0, "numpad0"},      {XK_KP_Insert, "numpad0"},  {XK_KP_1, "numpad1"},       {XK_KP_End, "numpad1"},
    {XK_KP_2, "numpad2"},      {XK_KP_Down, "numpad2"},    {XK_KP_3, "numpad3"},       {XK_KP_Page_Down, "numpad3"},
    {XK_KP_4, "numpad4"},      {XK_KP_Left, "numpad4"},    {XK_KP_5, "numpad5"},       {XK_KP_Begin, "numpad5"},
    {XK_KP_6, "numpad6"},      {XK_KP_Right, "numpad6"},   {XK_KP_7, "numpad7"},       {XK_KP_Home, "numpad7"},
    {XK_KP_8, "numpad8"},      {XK_KP_Up, "numpad8"},      {XK_KP_9, "numpad9"},       {XK_KP_Page_Up, "numpad9"},
    {XK_KP_Multiply, "numpad*"}, {XK_KP_Add, "numpad+"},   {XK_KP_Subtract, "numpad-"}, {XK_KP_Decimal, "numpad."},
    {XK_KP_Delete, "numpad."}, {XK_KP_Divide, "numpad/"},
    {XK_F1, "F1"},   {XK_F2, "F2"},   {XK_F3, "F3"},   {XK_F4, "F4"},   {XK_F5, "F5"},   {XK_F6, "F6"},
    {XK_F7, "F7"},   {XK_F8, "F8"},   {XK_F9, "F9"},   {XK_F10, "F10"}, {XK_F11, "F11"}, {XK_F12, "F12"},
    {XK_0, "0"}, {XK_1, "1"}, {XK_2, "2"}, {XK_3, "3"}, {XK_4, "4"},
    {XK_5, "5"}, {XK_6, "6"}, {XK_7, "7"}, {XK_8, "8"}, {XK_9, "9"},
    {XK_a, "a"}, {XK_d, "d"}, {XK_s, "s"}, {XK_w, "w"},
};

}  // namespace

const char* x_key_name(unsigned long keysym) {
    for (const key_name_t& k : key_names)
        if (k.sym == keysym) return k.name;
    return nullptr;
}
