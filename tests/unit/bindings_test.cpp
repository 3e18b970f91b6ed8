// Key bindings and input routing: the binding file, key presses into the action state and bound
// commands, typed codes to the menu, console, chat, value entry, key capture or the game, and
// pointer motion into camera turns.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/console_fixture.h"
#include "support/scratch.h"
#include "x11/xkeys.h"

namespace {

// The built-in set, as the binding rules list it.
const std::vector<std::pair<std::string, std::string>> built_in = {
    {"enter", "jump"}, {"space", "jump"}, {"Z", "pickup"}, {"leftbutton", "attack"}, {"middlebutton", "use"},
    {"rightbutton", "zoom"}, {"mousewheelup", "weapon_up"}, {"mousewheeldown", "weapon_down"}, {"]", "weapon_up"},
    {"[", "weapon_down"}, {"shift", "duck"}, {"escape", "escape"}, {"control", "control"}, {"up", "moveup"},
    {"down", "movedown"}, {"left", "moveleft"}, {"right", "moveright"}, {"~", "console"}, {"`", "console"},
    {"T", "talk"}, {"t", "talk"}, {"-", "talkteam"}, {"=", "talkteam"}, {"W", "moveup"}, {"A", "moveleft"},
    {"S", "movedown"}, {"D", "moveright"}, {"tab", "scores"}, {"pgup", "pgup"}, {"pgdown", "pgdown"},
    {"R", "centerview"}, {"F1", "voteyes"}, {"F2", "voteno"}, {"F3", "godmode"}, {"F4", "give all"},
    {"F5", "respawn"}, {"F6", "r_reload_shaders"}, {"F7", "g_collision 0"}, {"F8", "shadowmaps"},
    {"F9", "showdebug"}, {"F10", "fullscreen"}, {"F11", "screenshot"}, {"numpad0", "walk"},
    {"numpad1", "numpad1"}, {"numpad2", "lookforward"}, {"numpad3", "lookdown"}, {"numpad4", "lookleft"},
    {"numpad5", "numpad5"}, {"numpad6", "lookright"}, {"numpad7", "numpad7"}, {"numpad8", "lookback"},
    {"numpad9", "lookup"}, {"num1", "weapon 1"}, {"num2", "weapon 2"}, {"num3", "weapon 3"}, {"num4", "weapon 4"},
    {"num5", "weapon 5"}, {"num6", "weapon 6"}, {"num7", "weapon 7"}, {"num8", "weapon 8"}, {"k", "kill"},
};

// Turns an unbound key's null into a word: a std::string can't be built from null, and failures
// read better.
std::string bound(Engine& e, const char* key) {
    const char* v = e.bindings.find(key);
    return v ? v : "(none)";
}

// The table check and the slot count work together. Every listed binding is found, and exactly 61
// slots are filled, so there can be no extra binding that the table doesn't name.
TEST(BindKeys, MissingFileGivesTheBuiltInSet) {
    ScratchMedia scratch;
    ASSERT_EQ(built_in.size(), 61u);
    ConsoleEngine e;
    e->bind_keys();
    for (auto& b : built_in) EXPECT_EQ(bound(*e, b.first.c_str()), b.second) << b.first;
    int used = 0;
    for (auto* slot : e->bindings.slot) used += slot != nullptr;
    EXPECT_EQ(used, 61);
    // The movement letters are upper case: the Linux shell's lower-case ones stay unbound.
    for (const char* key : {"w", "a", "s", "d"}) EXPECT_EQ(bound(*e, key), "(none)") << key;
}

// Several things are mixed in one file on purpose: line ends of "\r", "\n", "\r\n" and longer
// runs, a comment, and three lines that must give no binding, namely an empty command, two spaces
// after bind and a quote that isn't closed. None of them may disturb the lines after it.
TEST(BindKeys, FileLinesEndWithAnyRunOfCrAndLf) {
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("media/config.cfg",
                              "bind enter \"jump\"\r\n"
                              "bind F4 \"give all\"\n"
                              "bind k \"kill\"\r\r\n\n"
                              "bind x \"\"\n"
                              "# a comment\n"
                              "bind  y \"two spaces\"\n"
                              "bind z \"unclosed\n"
                              "bind a \"one\"\r"
                              "bind a \"two\"\n\r"
                              "bind w \"moveup\""));
    ConsoleEngine e;
    e->bind_keys();
    EXPECT_EQ(bound(*e, "enter"), "jump");
    EXPECT_EQ(bound(*e, "F4"), "give all") << "the whole quoted text";
    EXPECT_EQ(bound(*e, "k"), "kill");
    EXPECT_EQ(bound(*e, "x"), "(none)") << "an empty command is skipped";
    EXPECT_EQ(bound(*e, "y"), "(none)");
    EXPECT_EQ(bound(*e, "z"), "(none)");
    EXPECT_EQ(bound(*e, "a"), "one") << "a key bound twice keeps its first binding";
    EXPECT_EQ(bound(*e, "w"), "moveup") << "the last line needs no line end";
    int used = 0;
    for (auto* slot : e->bindings.slot) used += slot != nullptr;
    // The second line for a still fills a slot of its own although find returns the first one, so
    // a repeated key costs room in the table.
    EXPECT_EQ(used, 6) << "enter, F4, k, both a lines, w";
}

// The built-in set is only for a missing file. One valid line is enough to leave the other
// built-in keys unbound; nothing is merged.
TEST(BindKeys, AFileReplacesTheWholeBuiltInSet) {
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("media/config.cfg", "bind enter \"jump\"\n"));
    ConsoleEngine e;
    e->bind_keys();
    EXPECT_EQ(bound(*e, "enter"), "jump");
    for (auto& b : built_in)
        if (b.first != "enter") {
            EXPECT_EQ(bound(*e, b.first.c_str()), "(none)") << b.first;
        }
}

// The Linux shell names keys as the Windows shell does, so the same bindings fire in both.
struct XKeyCase {
    unsigned long sym;
    const char* name;  // null: no name
};

// A keypad key sends one of two symbols depending on Num Lock, such as XK_KP_1 or XK_KP_End. Both
// must give the same name, or a binding would stop firing when the lock changes.
TEST(XKeyNames, TheWindowsNamesWithBothKeypadForms) {
    const XKeyCase cases[] = {
        {XK_Tab, "tab"},          {XK_ISO_Left_Tab, "tab"},     {XK_Return, "enter"},      {XK_KP_Enter, "enter"},
        {XK_space, "space"},      {XK_Shift_L, "shift"},        {XK_Shift_R, "shift"},     {XK_Control_L, "control"},
        {XK_Control_R, "control"}, {XK_Alt_L, "alt"},           {XK_Alt_R, "alt"},         {XK_Pause, "pause"},
        {XK_Caps_Lock, "capslock"}, {XK_Escape, "escape"},      {XK_Page_Up, "pgup"},      {XK_Page_Down, "pgdown"},
        {XK_End, "end"},          {XK_Home, "home"},            {XK_Left, "left"},         {XK_Up, "up"},
        {XK_Right, "right"},      {XK_Down, "down"},            {XK_Insert, "insert"},     {XK_Delete, "delete"},
        {XK_KP_0, "numpad0"},     {XK_KP_Insert, "numpad0"},    {XK_KP_1, "numpad1"},      {XK_KP_End, "numpad1"},
        {XK_KP_5, "numpad5"},     {XK_KP_Begin, "numpad5"},     {XK_KP_9, "numpad9"},      {XK_KP_Page_Up, "numpad9"},
        {XK_KP_Multiply, "numpad*"}, {XK_KP_Add, "numpad+"},    {XK_KP_Subtract, "numpad-"}, {XK_KP_Decimal, "numpad."},
        {XK_KP_Delete, "numpad."}, {XK_KP_Divide, "numpad/"},   {XK_F1, "F1"},             {XK_F10, "F10"},
        {XK_F11, "F11"},          {XK_F12, "F12"},              {XK_0, "0"},               {XK_9, "9"},
        {XK_a, "a"},              {XK_d, "d"},                  {XK_s, "s"},               {XK_w, "w"},
        // Other letters reach the game as typed characters; a shifted symbol has no name.
        {XK_k, nullptr},          {XK_A, nullptr},              {XK_exclam, nullptr},      {XK_F13, nullptr},
        {XK_Menu, nullptr},       {XK_bracketleft, nullptr},    {0, nullptr},
    };
    for (const XKeyCase& c : cases) {
        // Null stands for no name on both sides, so both are turned into a word before they are
        // compared and printed.
        const char* name = x_key_name(c.sym);
        EXPECT_STREQ(name ? name : "(none)", c.name ? c.name : "(none)") << "keysym 0x" << std::hex << c.sym;
    }
}

// Every name the shell gives, over all key symbols of the Latin, keyboard and keypad sets.
std::set<std::string> x_names() {
    // Collected in a set because several symbols share one name, such as the left and right shift
    // keys.
    std::set<std::string> named;
    for (unsigned long sym = 0; sym <= 0xffff; sym++)
        if (const char* name = x_key_name(sym)) named.insert(name);
    return named;
}

// Compares the whole set, so a name that shouldn't exist fails the test just as a missing one
// does.
TEST(XKeyNames, TheWindowsTableWithTheLinuxLetters) {
    std::set<std::string> expected = {"tab",    "enter", "shift",  "control", "alt",   "pause",   "capslock",
                                      "escape", "space", "pgup",   "pgdown",  "end",   "home",    "left",
                                      "up",     "right", "down",   "insert",  "delete", "numpad*", "numpad+",
                                      "numpad-", "numpad.", "numpad/", "a",   "d",     "s",       "w"};
    // Digits appear twice, as keypad names and as plain characters. The function keys stop at F12,
    // so F13 must stay without a name.
    for (int i = 0; i <= 9; i++) {
        expected.insert("numpad" + std::to_string(i));
        expected.insert(std::to_string(i));
    }
    for (int i = 1; i <= 12; i++) expected.insert("F" + std::to_string(i));
    EXPECT_EQ(x_names(), expected);
}

TEST(XKeyNames, EveryBuiltInBindingOnANamedKeyCanFire) {
    const std::set<std::string> named = x_names();
    // Mouse buttons and the wheel are no key symbols, so x_key_name can't be expected to know
    // them.
    const std::set<std::string> buttons = {"leftbutton", "middlebutton", "rightbutton", "mousewheelup",
                                           "mousewheeldown"};
    for (auto& b : built_in) {
        const std::string& key = b.first;
        // One-character names are looked up for typed characters, "numN" for typed digits.
        bool typed = key.size() == 1 || (key.size() == 4 && key.compare(0, 3, "num") == 0);
        // "num1" has four characters and is left out as a typed digit, while "numpad1" has seven
        // and must have an X key.
        if (typed || buttons.count(key)) continue;
        EXPECT_TRUE(named.count(key)) << key << " (" << b.second << ") has no X key";
    }
}

// A running game with no menu open; the one-character names of the menu codes are bound to
// echo their number, so the code a key hands on can be read from the console.
struct Running : ConsoleEngine {
    Running() {
        running_map();
        // Uses the built-in table directly, so these tests don't depend on a binding file.
        for (auto& b : built_in) engine->bindings.insert(b.first.c_str(), b.second.c_str());
        // Each code becomes a one-character key name. A key that hands on code 3, for instance,
        // runs "echo code3" and leaves "code3\n" on the console.
        for (int code : {1, 2, 3, 4, 5, 6, 10, 11, 14, 15}) {
            char key[2] = {(char)code, 0};
            std::string command = "echo code" + std::to_string(code);
            engine->bindings.insert(key, command.c_str());
        }
        for (auto& b : std::vector<std::pair<const char*, const char*>>{
                 {"w", "moveup"}, {"a", "moveleft"}, {"s", "movedown"}, {"d", "moveright"}})
            engine->bindings.insert(b.first, b.second);
    }
    // Sends one press or release and returns what it printed. The view is cleared first, so
    // earlier output can't leak in. Rows are joined with "|" and keep their own line ends, which
    // is why some expected texts end in "\n" and others, such as "binding key", don't.
    std::string press(const char* key, bool down = true) {
        console_clear_view();
        engine->keypress(key, down);
        std::string joined;
        for (const std::string& row : rows()) joined += (joined.empty() ? "" : "|") + row;
        return joined;
    }
};

// The console's bind command reads its command as the binding file does: one surrounding pair of
// quotes is not part of it.
struct BindLineCase {
    const char* name;
    const char* line;
    const char* key;
    // What find returns for the key after the line has run.
    const char* bound;  // "(none)": refused
    const char* reply;
};

// Google Test finds this overload by itself and uses it to name the parameter in failure messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const BindLineCase& c, std::ostream* os) { *os << c.line; }

class BindLines : public ::testing::TestWithParam<BindLineCase> {};

// The line has to run first, since the second check reads the binding it made.
TEST_P(BindLines, BindTheCommandWithoutItsQuotes) {
    const BindLineCase& c = GetParam();
    ConsoleEngine e;
    EXPECT_EQ(e.said(c.line), c.reply);
    EXPECT_EQ(bound(*e, c.key), c.bound);
}

// Spaces after the closing quote are dropped, and quotes inside the outer pair stay. A quote that
// isn't closed is kept as part of the command here, whereas the binding file gives no binding for
// such a line. An empty command is refused in both.
INSTANTIATE_TEST_SUITE_P(
    Lines, BindLines,
    ::testing::Values(BindLineCase{"Quoted", "bind y \"screenshot\"", "y", "screenshot", "binding key"},
                      BindLineCase{"QuotedWithSpaces", "bind F4 \"give all\"  ", "F4", "give all", "binding key"},
                      BindLineCase{"Unquoted", "bind k kill me", "k", "kill me", "binding key"},
                      BindLineCase{"OnlyTheOuterPair", "bind q \"say \"hi\"\"", "q", "say \"hi\"", "binding key"},
                      BindLineCase{"UnclosedKeepsItsQuote", "bind u \"unclosed", "u", "\"unclosed", "binding key"},
                      BindLineCase{"EmptyQuotesRefused", "bind x \"\"", "x", "(none)", "Invalid input"}),
    [](const ::testing::TestParamInfo<BindLineCase>& info) { return std::string(info.param.name); });

// The same kind of binding is reached in three ways: a press of a one-character key, a press of a
// named key, and a typed character without a key name. If the quotes had stayed in the command, it
// would not be recognised.
TEST(BindCommand, AQuotedBindingFiresWhenItsKeyIsPressedOrTyped) {
    Running e;
    e.run("bind y \"screenshot\"");
    EXPECT_EQ(e.press("y"), "screenshot refused: nothing is shown to capture\n");
    e.run("bind F12 \"echo pressed\"");
    EXPECT_EQ(e.press("F12"), "pressed\n");
    console_clear_view();
    e->keystroke('y', nullptr);
    EXPECT_EQ(e.rows(), (std::vector<std::string>{"screenshot refused: nothing is shown to capture\n"}))
        << "typed in the game, the one-character binding runs";
    // The streamed text is evaluated only if the check fails, so calls[0] is not read while the
    // list is empty.
    EXPECT_TRUE(e.game->calls.empty()) << "nothing reached the game as an unknown command: " << e.game->calls[0].line;
}

struct ActionCase {
    const char* key;
    // A pointer to member picks the byte of input_t that the key should drive, so one test body
    // serves all the actions.
    unsigned char input_t::*byte;  // null: no byte
    const char* code;              // the echo of the code handed on, "" for none
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.key; }

class Actions : public ::testing::TestWithParam<ActionCase> {};

// An action byte follows the key: 1 after the press, 0 after the release. The code is handed on
// once, at the press.
TEST_P(Actions, SetTheirByteWhileHeldAndHandOnTheirCode) {
    const ActionCase& c = GetParam();
    Running e;
    EXPECT_EQ(e.press(c.key), c.code);
    if (c.byte) {
        EXPECT_EQ(e->input.*c.byte, 1) << c.key;
    }
    EXPECT_EQ(e.press(c.key, false), "") << "a release hands on no code";
    input_t zero = {};
    // Compares the whole struct and not just the expected byte, so a press that also set some
    // other byte and left it there is caught.
    EXPECT_EQ(memcmp(&e->input, &zero, sizeof(zero)), 0) << "released: every byte is clear";
    EXPECT_TRUE(e.game->calls.empty()) << e.game->calls[0].line;
}

// Keys that share an action needn't share a code: "up" sets moveup and hands on code 3, while "W"
// sets the same byte and hands on nothing. "pgup" and "pgdown" are the reverse, with a code but no
// byte.
INSTANTIATE_TEST_SUITE_P(
    Keys, Actions,
    ::testing::Values(ActionCase{"up", &input_t::moveup, "code3\n"}, ActionCase{"W", &input_t::moveup, ""},
                      ActionCase{"w", &input_t::moveup, ""}, ActionCase{"left", &input_t::moveleft, "code4\n"},
                      ActionCase{"a", &input_t::moveleft, ""}, ActionCase{"down", &input_t::movedown, "code5\n"},
                      ActionCase{"S", &input_t::movedown, ""}, ActionCase{"right", &input_t::moveright, "code6\n"},
                      ActionCase{"d", &input_t::moveright, ""}, ActionCase{"enter", &input_t::jump, ""},
                      ActionCase{"leftbutton", &input_t::attack, "code14\n"},
                      ActionCase{"mousewheelup", &input_t::weapon_up, "code2\n"},
                      ActionCase{"mousewheeldown", &input_t::weapon_down, "code1\n"},
                      ActionCase{"middlebutton", &input_t::use, ""}, ActionCase{"rightbutton", &input_t::zoom, "code15\n"},
                      ActionCase{"shift", &input_t::duck, ""}, ActionCase{"Z", &input_t::pickup, ""},
                      ActionCase{"numpad0", &input_t::walk, ""}, ActionCase{"control", &input_t::control, ""},
                      ActionCase{"tab", &input_t::scores, ""}, ActionCase{"pgup", nullptr, "code11\n"},
                      ActionCase{"pgdown", nullptr, "code10\n"}),
    [](const ::testing::TestParamInfo<ActionCase>& info) {
        // Both "W" and "w" are in the table, so the capital gets a name that differs by more than
        // its case.
        std::string name = info.param.key;
        return name == "W" ? std::string("UpperW") : name == "S" ? std::string("UpperS") : name;
    });

// Escape does two things at once: the press sets its byte like any held action and also opens the
// menu. The release, which arrives with the menu already open, must still clear the byte.
TEST(KeyPress, EscapeOpensTheMenu) {
    Running e;
    e.press("escape");
    EXPECT_EQ(e->input.escape, 1);
    EXPECT_TRUE(e->menu.show_menu);
    e.press("escape", false);
    EXPECT_EQ(e->input.escape, 0);
}

// The menu may open while a movement key is held. If it swallowed the release, moveup would stay 1
// and the player would go on walking after the menu closed.
TEST(KeyPress, ReleaseWithTheMenuOpenStillClearsTheByte) {
    Running e;
    e.press("up");
    e->menu.show_menu = true;
    e.press("up", false);
    EXPECT_EQ(e->input.moveup, 0);
}

// A command runs on the press only. If the release ran it too, fullscreen would flip straight back
// and "kill" would reach the game twice.
TEST(KeyPress, BoundCommandsRunOnceAPress) {
    Running e;
    EXPECT_EQ(e.press("F11"), "screenshot refused: nothing is shown to capture\n");
    EXPECT_EQ(e.press("F11", false), "");
    e.press("F10");
    e.press("F10", false);
    EXPECT_TRUE(e->is_fullscreen) << "a toggle bound to a key stays toggled";
    e.press("F7");
    EXPECT_FALSE(e->g_collision);
    e.press("k");
    e.press("k", false);
    ASSERT_EQ(e.game->calls.size(), 1u);
    EXPECT_EQ(e.game->calls[0].line, "kill");
    EXPECT_EQ(e.press("unbound"), "");
}

// While the console, the menu or a value entry is open, a key belongs to that mode and its command
// must not run. The flags are set one at a time, so each is shown to be enough alone.
TEST(KeyPress, OpenConsoleMenuOrValueEntryHoldBackBoundCommands) {
    Running e;
    e->menu.show_console = true;
    EXPECT_EQ(e.press("F11"), "");
    e->menu.show_console = false;
    e->menu.show_menu = true;
    EXPECT_EQ(e.press("F11"), "");
    e->menu.show_menu = false;
    e->menu.string_mode = true;
    EXPECT_EQ(e.press("F11"), "");
    // Without a map a key closes the in-game menu first, so the command runs.
    e->menu.string_mode = false;
    e->bsp.loaded = false;
    e->menu.show_menu = true;
    EXPECT_EQ(e.press("F11"), "screenshot refused: nothing is shown to capture\n");
    e->bsp.loaded = true;
}

// The command replaces the very binding it was read from. The first press must finish with the old
// text and the second must use the new one, so keypress can't rely on the stored text after the
// command has run.
TEST(KeyPress, ACommandMayRebindItsOwnKey) {
    Running e;
    e->bindings.insert("b", "bind b echo rebound");
    EXPECT_EQ(e.press("b"), "binding key");
    EXPECT_EQ(e.press("b"), "rebound\n");
}

TEST(KeyPress, MovementFliesTheCameraOverASourceMap) {
    Running e;
    // Clearing one flag and setting the other is what switches the movement keys from the player
    // to the camera.
    e->bsp.loaded = false;
    e->hlbsp.loaded = true;
    e.press("up");
    // Forward adds 10 to z on the press and again on the release, giving 10 and then 20. Back
    // takes off 1 a press. Left adds 1 to x and right takes 1 off, so one left and two rights end
    // at -1.
    EXPECT_EQ(e->camera.pos, vec3(0, 0, 10));
    e.press("up", false);
    EXPECT_EQ(e->camera.pos, vec3(0, 0, 20)) << "on release too";
    e.press("down");
    EXPECT_EQ(e->camera.pos, vec3(0, 0, 19));
    e.press("left");
    EXPECT_EQ(e->camera.pos, vec3(1, 0, 19));
    e.press("right");
    e.press("right");
    EXPECT_EQ(e->camera.pos, vec3(-1, 0, 19));
    e->hlbsp.loaded = false;
    e->bsp.loaded = true;
}

// Who takes a typed code, by the open modes: the route the router reports, and the handlers that
// a Return with a key name then runs. Each handler leaves its own mark: the key capture binds the
// key, the console runs its edit line, the menu moves along its "enter" transition, chat leaves
// chat mode, value entry stores the edit line (and "apply" runs the setting's command with it),
// and the game runs the binding of the typed character.
struct RouteCase {
    const char* name;
    // The state of the engine before the key: whether a map is loaded, then the five modes that
    // can be open, several of them together in some rows.
    bool map, console, menu, chat, string, bind;
    // Whether the route should report a key capture. This is separate from target, because a
    // capture can go along with another handler.
    bool captures;
    Engine::key_target_t target;
    // The marks expected after the key, joined with "+" in the order the test collects them.
    const char* ran;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class Routes : public ::testing::TestWithParam<RouteCase> {};

// Checks the route twice, first as key_route reports it and then by what keystroke really does.
// The two must agree, or a key would be announced for one handler and taken by another.
TEST_P(Routes, ModesDecideWhoTakesTheCode) {
    const RouteCase& c = GetParam();
    ConsoleEngine e;
    Menu& m = e->menu;
    e->bsp.loaded = c.map;
    m.show_console = c.console;
    m.show_menu = c.menu;
    m.chat_mode = c.chat;
    m.string_mode = c.string;
    m.bind_mode = c.bind;
    Engine::key_route_t r = e->key_route();
    EXPECT_EQ(r.bind, c.captures);
    EXPECT_EQ(r.target, c.target);

    char value[16] = "";
    char label[64] = "";
    m.string_target = value;
    m.string_target_size = sizeof(value);
    // When a value is applied, this command is run with the value in quotes after it. The edit
    // line is "echo typed", so the mark left on the console is the first word with its opening
    // quote.
    snprintf(m.string_command, sizeof(m.string_command), "echo");
    m.bind_label = label;
    snprintf(m.bind_command, sizeof(m.bind_command), "echo bound");
    snprintf(m.edit_line, sizeof(m.edit_line), "echo typed");
    // The menu mark needs a state that "enter" can leave: the transition below goes from 5 to 6,
    // and 6 is what the test looks for.
    m.state = 5;
    m.transitions.push_back(new state_t{5, "enter", 6, "null"});
    // The typed code 13 is "\r", so this is the one-character name under which the game looks it
    // up.
    e->bindings.insert("\r", "echo game");

    console_clear_view();
    char key[] = "F9";
    // The code and the key name are passed together: a capture binds the name F9, while the other
    // handlers act on the Return code.
    e->keystroke(13, key);
    std::vector<std::string> rows = ConsoleEngine::rows();
    auto printed = [&](const char* row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
    std::vector<std::string> marks;
    // The marks are gathered in a fixed order whatever order the handlers ran in, so
    // "bind+value+apply" says which of them ran, not when.
    if (e->bindings.find("F9")) marks.push_back("bind");
    if (printed("typed\n")) marks.push_back("console");
    if (m.state == 6) marks.push_back("menu");
    // Chat counts only if it was on before and is off now. In the ConsoleFirst row it is on and
    // must stay on, since the console took the key.
    if (c.chat && !m.chat_mode) marks.push_back("chat");
    if (strcmp(value, "echo typed") == 0) marks.push_back("value");
    if (printed("\"echo\n")) marks.push_back("apply");
    if (printed("game\n")) marks.push_back("game");
    std::string ran;
    for (const std::string& mark : marks) ran += (ran.empty() ? "" : "+") + mark;
    std::string joined;
    for (const std::string& row : rows) joined += "[" + row + "]";
    EXPECT_EQ(ran, c.ran) << joined;
    e->bsp.loaded = false;
}

using K = Engine;
// The rows fix the order of precedence. The console comes first and blocks even a capture. With a
// map, the menu comes next, then chat, then value entry, then the game. Without a map, a value
// entry goes ahead of the menu and chat is ignored. A capture needs show_menu; without a map it
// then takes the key alone, while with one the menu or value entry handles the key too. The
// value's command is run only for KEY_MENU_VALUE, so ValueOverGame stores the text and applies
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Modes, Routes,
    ::testing::Values(
        //        name                      map  cons  menu  chat  str   bind  captures target       ran
        RouteCase{"Game",                   true, false, false, false, false, false, false, K::KEY_GAME, "game"},
        RouteCase{"ConsoleFirst",           true, true, true, true, true, true, false, K::KEY_CONSOLE, "console"},
        RouteCase{"Menu",                   true, false, true, true, false, false, false, K::KEY_MENU, "menu"},
        RouteCase{"MenuCapturesKey",        true, false, true, false, false, true, true, K::KEY_MENU, "bind+menu"},
        RouteCase{"MenuValueEntry",         true, false, true, false, true, false, false, K::KEY_MENU_VALUE,
                  "value+apply"},
        RouteCase{"MenuCaptureAndValue",    true, false, true, false, true, true, true, K::KEY_MENU_VALUE,
                  "bind+value+apply"},
        RouteCase{"ChatOverValue",          true, false, false, true, true, false, false, K::KEY_CHAT, "chat"},
        RouteCase{"ValueOverGame",          true, false, false, false, true, false, false, K::KEY_VALUE, "value"},
        RouteCase{"CaptureNeedsTheMenu",    true, false, false, false, false, true, false, K::KEY_GAME, "game"},
        RouteCase{"NoMapMenu",              false, false, false, false, false, false, false, K::KEY_MENU, "menu"},
        RouteCase{"NoMapConsole",           false, true, false, false, true, true, false, K::KEY_CONSOLE, "console"},
        RouteCase{"NoMapValueBeforeCapture", false, false, false, false, true, true, false, K::KEY_MENU_VALUE,
                  "value+apply"},
        RouteCase{"NoMapCapture",           false, false, true, false, false, true, true, K::KEY_NONE, "bind"},
        RouteCase{"NoMapChatIsMenu",        false, false, false, true, false, false, false, K::KEY_MENU, "menu"}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

// The capture must work with and without a map, because the route differs: with a map the menu
// gets the key as well, and without one the capture is all there is.
TEST(KeyStroke, CapturedKeyIsBoundAndShown) {
    for (bool map : {true, false}) {
        ConsoleEngine e;
        if (map) e.running_map();
        e->menu.show_menu = true;
        e.run("toggle bind moveforward");
        ASSERT_TRUE(e->menu.bind_mode);
        console_clear_view();
        char key[] = "F9";
        // Code 0 stands for a key that types no character, so the binding can come only from the
        // name.
        e->keystroke(0, key);
        EXPECT_FALSE(e->menu.bind_mode);
        EXPECT_STREQ(e->bindings.find("F9"), "moveup") << map;
        EXPECT_STREQ(e->menu.d_forward, "F9") << map;
        // A single row shows that the key was bound once and that nothing else answered it.
        ASSERT_EQ(console_view_size(), 1);
        EXPECT_STREQ(console_view_row(0), "binding key");
        EXPECT_EQ(e->menu.show_menu, map) << "without a map a key closes the in-game menu";
    }
}

TEST(KeyStroke, CaptureWithoutAKeyNameBindsNothing) {
    ConsoleEngine e;
    e.running_map();
    e->menu.show_menu = true;
    e.run("toggle bind attack");
    e->keystroke('x', nullptr);
    EXPECT_FALSE(e->menu.bind_mode);
    EXPECT_STREQ(e->menu.d_attack, "???");
    EXPECT_EQ(e->bindings.find("x"), nullptr);
}

// Typed characters in a running game.
struct Typed : Running {
    // Returns only the commands that this character sent to the game. The count is taken before
    // the keystroke, so calls from earlier characters in the same test don't show up.
    std::vector<std::string> type(char code) {
        size_t before = game->calls.size();
        engine->keystroke(code, nullptr);
        std::vector<std::string> lines;
        for (size_t i = before; i < game->calls.size(); i++) lines.push_back(game->calls[i].line);
        return lines;
    }
};

// A typed digit is looked up under "num" and the digit, so '3' finds num3 and sends "weapon 3".
TEST(HandleGame, DigitsRunTheWeaponBindings) {
    Typed e;
    EXPECT_EQ(e.type('3'), (std::vector<std::string>{"weapon 3"}));
    EXPECT_EQ(e.type('7'), (std::vector<std::string>{"weapon 7"}));
    // Making the first entity a spectator takes the player away: 3 sends nothing from here on,
    // while 7 still does.
    e->entity_list[0]->ent_type = ENT_LOCAL_SPECTATOR;
    EXPECT_TRUE(e.type('3').empty()) << "a spectator holds no weapon 3";
    EXPECT_EQ(e.type('7'), (std::vector<std::string>{"weapon 7"})) << "7 to 9 need no player";
    EXPECT_TRUE(e.type('9').empty()) << "num9 is unbound";
}

TEST(HandleGame, LettersRunTheirOneCharacterBinding) {
    Typed e;
    EXPECT_EQ(e.type('k'), (std::vector<std::string>{"kill"}));
    // Both characters are bound to "talkteam", yet typing them in the game neither sends a command
    // nor opens chat.
    EXPECT_TRUE(e.type('-').empty());
    EXPECT_TRUE(e.type('=').empty());
    EXPECT_FALSE(e->menu.chat_mode) << "- and = do nothing in the game";
    e.type('t');
    EXPECT_TRUE(e->menu.chat_mode);
    // Chat has to be closed again, or it would take the escape character that comes next.
    e->menu.chat_mode = false;
    e.type(27);
    EXPECT_TRUE(e->menu.show_menu) << "escape toggles the menu";
    e->menu.show_menu = false;
    e->menu.show_console = true;
    EXPECT_TRUE(e.type('k').empty()) << "the console takes typed letters";
}

// The first motion after the pointer is captured is used up without turning, and the next equal
// motion turns. The return value says whether the game has the pointer: it is false while the menu
// or chat is open. Losing the pointer starts this over, so the first motion after the menu closes
// is dropped again; otherwise the view would jump.
TEST(MousePos, FirstCapturedMotionIsTheRecentring) {
    Running e;
    vec3 forward = e->camera.forward;
    EXPECT_TRUE(e->mousepos(10, 10, 30, 0));
    EXPECT_EQ(e->camera.forward, forward) << "the first motion does not turn";
    EXPECT_TRUE(e->mousepos(10, 10, 30, 0));
    EXPECT_FALSE(e->camera.forward == forward);

    e->menu.show_menu = true;
    vec3 turned = e->camera.forward;
    EXPECT_FALSE(e->mousepos(10, 10, 30, 0)) << "the menu has the pointer";
    EXPECT_EQ(e->camera.forward, turned);
    e->menu.show_menu = false;
    EXPECT_TRUE(e->mousepos(10, 10, 30, 0));
    EXPECT_EQ(e->camera.forward, turned) << "taken back: again the first motion";
    e->menu.chat_mode = true;
    EXPECT_FALSE(e->mousepos(10, 10, 30, 0));
}

TEST(MousePos, InvertFlipsThePitch) {
    float pitch[2];
    for (int invert = 0; invert < 2; invert++) {
        Running e;
        e->in_invert = invert != 0;
        // Uses up the first motion, which never turns; without this call the 40 below would be
        // dropped and the pitch would stay 0.
        e->mousepos(0, 0, 0, 0);
        e->mousepos(0, 0, 0, 40);
        pitch[invert] = e->camera.forward.y;
    }
    // Needed for the next check to mean anything: two pitches of 0 would also count as opposites.
    EXPECT_NE(pitch[0], 0.0f);
    EXPECT_FLOAT_EQ(pitch[0], -pitch[1]);
}

TEST(MousePos, RawInputTurnsOnlyThroughTheRawCall) {
    Running e;
    e->raw_mouse = true;
    vec3 forward = e->camera.forward;
    // Two calls are needed, as the first would not turn the camera in any case. Only the second
    // shows that raw input keeps mousepos from turning.
    e->mousepos(0, 0, 30, 0);
    e->mousepos(0, 0, 30, 0);
    EXPECT_EQ(e->camera.forward, forward);
    EXPECT_TRUE(e->mousepos_raw(30, 0));
    EXPECT_FALSE(e->camera.forward == forward);
    e->menu.show_console = true;
    EXPECT_FALSE(e->mousepos_raw(30, 0));
    // With raw input off the roles are reversed: mousepos_raw still returns true for a game that
    // has the pointer but leaves the turning to mousepos, so a motion reported through both calls
    // isn't counted twice.
    e->raw_mouse = false;
    e->menu.show_console = false;
    forward = e->camera.forward;
    EXPECT_TRUE(e->mousepos_raw(30, 0));
    EXPECT_EQ(e->camera.forward, forward) << "without raw input the raw call only reports";
}

// Both characters are bound to commands that reach the game, "kill" and "weapon 7", so pasted text
// handled as typing would show up in the calls.
TEST(Paste, WithNoTextLineOpenTypesNothing) {
    Typed e;
    char text[] = "k7";
    e->paste(text, 2);
    EXPECT_TRUE(e.game->calls.empty());
}

TEST(Copy, TakesTheEditLineCutToTheBuffer) {
    ConsoleEngine e;
    snprintf(e->menu.edit_line, sizeof(e->menu.edit_line), "map maps/q3dm1.bsp");
    // Nine bytes hold eight characters and the terminator, so the line is cut after "map maps" and
    // the copy is still a proper string.
    char out[9];
    e->copy(out, sizeof(out));
    EXPECT_STREQ(out, "map maps");
}

}  // namespace
