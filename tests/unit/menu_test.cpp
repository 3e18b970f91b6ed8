// The menu: reading menu and state lines, moving through states by key, mouse and engine event,
// the key repeat guard and the substituted setting values; and the console, chat, notification and
// value-entry lines with their rings, history, scrolling and tab completion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/console_fixture.h"
#include "support/scratch.h"

namespace {

// Rows are joined with "|" and keep their own line ends, so a test can compare the whole console
// view with one string. Any row printed earlier would break that comparison, hence the
// console_clear_view calls before the action under test.
std::string rows_joined() {
    std::string joined;
    for (const std::string& row : ConsoleEngine::rows()) joined += (joined.empty() ? "" : "|") + row;
    return joined;
}

// A menu read from the two texts, in a scratch directory of its own.
struct Loaded {
    ScratchMedia scratch;
    ConsoleEngine e;
    // Bound to the menu inside e, so it must be declared after e: members are initialised in the
    // order of their declaration.
    Menu& menu = e->menu;
    bool ok = false;

    Loaded(const std::string& menu_text, const std::string& state_text) {
        scratch.write("media/m.txt", menu_text);
        scratch.write("media/s.txt", state_text);
        // A constructor cannot use fatal assertions, so the result is kept for the test body to
        // check.
        ok = menu.load("media/m.txt", "media/s.txt");
    }
};

// ---- Menu and state lines ----

struct LineCase {
    // Becomes the last part of the test's name, so it must be unique within its suite and hold
    // only letters, digits or underscores.
    const char* name;
    std::string line;
    bool taken;
    std::string text;  // the item text or the transition's command
};

class MenuLines : public ::testing::TestWithParam<LineCase> {};

// The eleven fields follow the word menu: state, x, y, z, size, three colour parts, flags, target
// and the quoted text. A rejected line is skipped without making load fail, which is why ok is
// true in every case.
TEST_P(MenuLines, ElevenFieldsMakeAnItem) {
    const LineCase& c = GetParam();
    Loaded l(c.line, "");
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.menu.items.size(), c.taken ? 1u : 0u);
    if (c.taken) {
        EXPECT_EQ(l.menu.items[0]->text, c.text);
    }
}

// The text runs from the first quote to the next one or to the end of the line, so an unclosed
// quote takes the newline with it. A text of 600 characters keeps 511, which leaves room for the
// terminator in 512 bytes. A number that is not finite drops the whole line.
INSTANTIATE_TEST_SUITE_P(
    Parse, MenuLines,
    ::testing::Values(
        LineCase{"Valid", "menu 3 0.1 0.2 0 0.04 1 0.5 0 1 4 \"Play\"\n", true, "Play"},
        LineCase{"TooFewFields", "menu 3 0.1 0.2 0 0.04 1 0.5 0 1 \"Play\"\n", false, ""},
        LineCase{"NoQuote", "menu 3 0.1 0.2 0 0.04 1 0.5 0 1 4 Play\n", false, ""},
        LineCase{"EmptyText", "menu 3 0.1 0.2 0 0.04 1 0.5 0 1 4 \"\"\n", false, ""},
        LineCase{"OtherWord", "item 3 0.1 0.2 0 0.04 1 0.5 0 1 4 \"Play\"\n", false, ""},
        LineCase{"UnclosedQuoteRunsToTheLineEnd", "menu 3 0.1 0.2 0 0.04 1 0.5 0 1 4 \"Play on\n", true,
                 "Play on\n"},
        LineCase{"TextStopsAtTheNextQuote", "menu 3 0.1 0.2 0 0.04 1 0.5 0 1 4 \"Pl\"ay\"\n", true, "Pl"},
        LineCase{"OverLongTextCut", "menu 3 0.1 0.2 0 0.04 1 0.5 0 1 4 \"" + std::string(600, 'x') + "\"\n",
                 true, std::string(511, 'x')},
        LineCase{"NotFinite", "menu 3 nan 0.2 0 0.04 1 0.5 0 1 4 \"Play\"\n", false, ""}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

class StateLines : public ::testing::TestWithParam<LineCase> {};

// The four fields after the word state are the state, the event, the next state and the quoted
// command. As with menu lines, a bad line adds nothing and load still succeeds. The size is
// asserted first, so that index 0 is read only when an entry exists.
TEST_P(StateLines, FourFieldsMakeATransition) {
    const LineCase& c = GetParam();
    Loaded l("", c.line);
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.menu.transitions.size(), c.taken ? 1u : 0u);
    if (c.taken) {
        EXPECT_EQ(l.menu.transitions[0]->command, c.text);
    }
}

// "statement" begins with "state", so this case fails if the keyword is compared only by its first
// letters. The command follows the same quote and length rules as an item's text: 700 characters
// are cut to 511.
INSTANTIATE_TEST_SUITE_P(
    Parse, StateLines,
    ::testing::Values(
        LineCase{"Valid", "state 1 enter 20 \"map maps/oa_dm1.bsp\"\n", true, "map maps/oa_dm1.bsp"},
        LineCase{"TooFewFields", "state 1 enter \"null\"\n", false, ""},
        LineCase{"NoNumber", "state x enter 2 \"null\"\n", false, ""},
        LineCase{"NoQuote", "state 1 enter 2 null\n", false, ""},
        LineCase{"UnclosedQuote", "state 1 enter 2 \"echo hi\n", true, "echo hi\n"},
        LineCase{"OverLongCommandCut", "state 1 enter 2 \"" + std::string(700, 'c') + "\"\n", true,
                 std::string(511, 'c')},
        LineCase{"GluedWord", "statement 1 enter 2 \"null\"\n", false, ""}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(MenuLoad, FieldsLandWhereTheyBelong) {
    Loaded l("# a comment line is skipped\n"
             "menu 7 0.25 0.5 9 0.04 1 0.5 0.25 6 8 \"Settings $d_volume\"\r\n",
             "state 7 left 8 \"toggle s_volume down\"\r\n");
    ASSERT_EQ(l.menu.items.size(), 1u);
    // Neighbouring fields hold different values, such as x 0.25 beside y 0.5 and flags 6 beside
    // target 8, so a parser that swaps two of them fails here. The carriage return after the
    // closing quote must not reach the text.
    const menu_t& m = *l.menu.items[0];
    EXPECT_EQ(m.state, 7);
    EXPECT_FLOAT_EQ(m.x, 0.25f);
    EXPECT_FLOAT_EQ(m.y, 0.5f);
    EXPECT_FLOAT_EQ(m.z, 9.0f);
    EXPECT_FLOAT_EQ(m.size, 0.04f);
    EXPECT_FLOAT_EQ(m.g, 0.5f);
    EXPECT_FLOAT_EQ(m.b, 0.25f);
    EXPECT_EQ(m.flags, 6);
    EXPECT_EQ(m.target, 8);
    EXPECT_STREQ(m.text, "Settings $d_volume");
    ASSERT_EQ(l.menu.transitions.size(), 1u);
    const state_t& s = *l.menu.transitions[0];
    EXPECT_EQ(s.state, 7);
    EXPECT_STREQ(s.event, "left");
    EXPECT_EQ(s.next, 8);
    EXPECT_STREQ(s.command, "toggle s_volume down");
}

TEST(MenuLoad, OverLongWordsAreCutAndOverLongLinesEndThere) {
    // The rest of a line past 1023 characters is dropped; it never reads as a line of its own.
    std::string tail = "menu 1 0.1 0.1 0 0.04 1 1 1 0 1 \"tail\"";
    // "# " and 1021 dashes make exactly 1023 characters, so the tail starts at the first dropped
    // one. The tail is a valid menu line: if the reader handed it on as a new line, there would be
    // two items instead of one.
    std::string long_line = "# " + std::string(1021, '-') + tail + "\n";
    Loaded l(long_line + "menu 2 0.1 0.1 0 0.04 1 1 1 0 2 \"kept\"\n",
             "state 1 " + std::string(600, 'e') + " 2 \"null\"\n");
    ASSERT_EQ(l.menu.items.size(), 1u);
    EXPECT_STREQ(l.menu.items[0]->text, "kept");
    ASSERT_EQ(l.menu.transitions.size(), 1u);
    EXPECT_EQ(std::string(l.menu.transitions[0]->event), std::string(511, 'e'));
    // The number after the cut word is still found, so the parser must skip all 600 characters of
    // the event and not resume after the 511 it stored.
    EXPECT_EQ(l.menu.transitions[0]->next, 2);
}

TEST(MenuLoad, MissingFilesAreReportedAndLeaveTheLists) {
    ScratchMedia scratch;
    scratch.write("media/m.txt", "menu 0 0.1 0.1 0 0.04 1 1 1 1 0 \"Play\"\n");
    scratch.write("media/s.txt", "state 0 down 1 \"null\"\n");
    ConsoleEngine e;
    console_clear_view();
    EXPECT_FALSE(e->menu.load("media/none.txt", "media/s.txt"));
    EXPECT_EQ(rows_joined(), "Unable to open media/none.txt\n");
    EXPECT_TRUE(e->menu.transitions.empty()) << "the state file is not read without the menu file";

    console_clear_view();
    EXPECT_FALSE(e->menu.load("media/m.txt", "media/none.txt"));
    EXPECT_EQ(rows_joined(), "Unable to open media/none.txt\n");
    // The load before this one stopped at its menu file and added nothing. This one read the menu
    // file first and keeps its item although the state file failed, so the successful load below
    // brings the count to 2.
    EXPECT_EQ(e->menu.items.size(), 1u);

    EXPECT_TRUE(e->menu.load("media/m.txt", "media/s.txt"));
    EXPECT_EQ(e->menu.items.size(), 2u) << "loading again appends";
    EXPECT_EQ(e->menu.transitions.size(), 1u);
}

// ---- Transitions ----

const char* const two_screens =
    "menu 0 0.1 0.3 0 0.04 1 1 1 1 0 \"Play\"\n"
    "menu 0 0.1 0.4 0 0.04 1 1 1 0 1 \"Quit\"\n"
    "menu 1 0.1 0.3 0 0.04 1 1 1 1 0 \"Play\"\n"
    "menu 1 0.1 0.4 0 0.04 1 1 1 0 1 \"Quit\"\n"
    "menu 1 0.9 0.9 0 0.04 1 1 1 6 5 \"hidden\"\n"
    "menu 10 0.1 0.3 0 0.04 1 1 1 1 0 \"Resume\"\n";

// Two lines share state 0 and the event down, so their order in the file decides between states 1
// and 5. The chain 0 to 1 to 10 and back to 0 lets a test walk through every screen that has a
// visible item, except by way of state 5.
const char* const moves =
    "state 0 down 1 \"echo first\"\n"
    "state 0 down 5 \"echo second\"\n"
    "state 1 up 0 \"null\"\n"
    "state 1 enter 10 \"echo chosen\"\n"
    "state 10 enter 0 \"null\"\n";

TEST(MenuDelta, FirstMatchingTransitionMovesAndRunsItsCommand) {
    Loaded l(two_screens, moves);
    console_clear_view();
    l.menu.delta("down", *l.e);
    EXPECT_EQ(l.menu.state, 1);
    EXPECT_EQ(rows_joined(), "first\n") << "only the first of two transitions for one state and event";

    console_clear_view();
    l.menu.delta("Down", *l.e);
    l.menu.delta("dow", *l.e);
    EXPECT_EQ(l.menu.state, 1) << "events compare exactly";
    l.menu.delta("up", *l.e);
    EXPECT_EQ(l.menu.state, 0);
    EXPECT_EQ(rows_joined(), "") << "\"null\" runs nothing";
}

TEST(MenuDelta, StateZeroClosesTheInGameMenuWhichReopensAtTen) {
    Loaded l(two_screens, moves);
    l.menu.state = 10;
    l.menu.show_menu = true;
    // The transition leads from 10 to 0. With show_menu set, arriving at 0 means closing the menu,
    // and the state is put back to 10 so that the next opening starts on the Resume screen.
    l.menu.delta("enter", *l.e);
    EXPECT_FALSE(l.menu.show_menu);
    EXPECT_EQ(l.menu.state, 10);

    // Without the menu open over a game, state 0 is just the first screen.
    l.menu.delta("enter", *l.e);
    EXPECT_EQ(l.menu.state, 0);
    // The rule holds whether or not a transition matched.
    l.menu.show_menu = true;
    // The state is already 0 and no line matches this event, yet the menu closes. The check for
    // state 0 therefore has to come after the search for a transition and not inside its matching
    // branch.
    l.menu.delta("nothing", *l.e);
    EXPECT_FALSE(l.menu.show_menu);
    EXPECT_EQ(l.menu.state, 10);
}

TEST(MenuDelta, EmptyListsMoveNothing) {
    ConsoleEngine e;
    e->menu.state = 3;
    e->menu.delta("down", *e);
    EXPECT_EQ(e->menu.state, 3);
    EXPECT_FALSE(e->menu.delta(0.1f, 0.3f));
}

TEST(MenuMouse, NearestItemOfTheStateSelectsItsTarget) {
    Loaded l(two_screens, moves);
    // The pointer is about 0.02 from Quit at (0.1, 0.4) and about 0.11 from Play at (0.1, 0.3), so
    // Quit's target 1 becomes the state. This overload returns true only when the state changes.
    EXPECT_TRUE(l.menu.delta(0.12f, 0.41f));
    EXPECT_EQ(l.menu.state, 1);
    EXPECT_FALSE(l.menu.delta(0.15f, 0.42f)) << "the nearest item targets the state the menu is in";
    EXPECT_TRUE(l.menu.delta(0.85f, 0.85f)) << "hidden items are measured too";
    EXPECT_EQ(l.menu.state, 5);
    EXPECT_FALSE(l.menu.delta(0.2f, 0.2f)) << "state 5 has no items";

    l.menu.state = 0;
    EXPECT_FALSE(l.menu.delta(0.1f, 0.35f)) << "equally far from both: the first item, whose target is 0";
    // Now Quit is 0.0499 away and Play 0.0501, which is enough to tip the choice.
    EXPECT_TRUE(l.menu.delta(0.1f, 0.3501f));
    EXPECT_EQ(l.menu.state, 1);
    l.menu.state = 0;
    // Quit is still the nearest item, but it lies 1.9 across and 1.6 down, about 2.48 in all.
    // Without the limit its target 1 would differ from state 0 and the call would return true.
    EXPECT_FALSE(l.menu.delta(2.0f, 2.0f)) << "no item closer than 2";
}

// ---- Menu keys ----

// The menu's key clock, in milliseconds, set by the tests.
double fake_ms = 0;
// Time stands still unless a test assigns fake_ms. The value carries over from one test to the
// next, so a test that installs this clock sets the time before its first key.
double fake_clock() { return fake_ms; }

struct KeyCase {
    char code;
    const char* event;
};

TEST(MenuHandle, CodesFireTheirEvents) {
    const KeyCase cases[] = {{3, "up"}, {4, "left"}, {5, "down"}, {6, "right"}, {13, "enter"},
                             {14, "enter"}, {15, "select"}};
    for (const KeyCase& c : cases) {
        // Each code gets a fresh engine in state 0 with no earlier key. Sharing one menu would let
        // the repeat guard swallow the keys after the first, since the loop takes far less than
        // 120 ms.
        Loaded l("", std::string("state 0 ") + c.event + " 7 \"null\"\n");
        l.menu.handle(c.code, &*l.e);
        EXPECT_EQ(l.menu.state, 7) << (int)c.code;
    }
    Loaded l("", "state 0 a 7 \"null\"\n");
    l.menu.handle('a', &*l.e);
    EXPECT_EQ(l.menu.state, 0) << "a typed character fires nothing";
}

TEST(MenuHandle, KeysWithin120msOfTheLastAreIgnored) {
    Loaded l("", "state 0 down 1 \"null\"\nstate 1 down 2 \"null\"\nstate 2 down 3 \"null\"\n");
    l.menu.key_clock = fake_clock;
    fake_ms = 5000;
    l.menu.handle(5, &*l.e);
    EXPECT_EQ(l.menu.state, 1) << "the first key at start-up";
    fake_ms = 5100;
    l.menu.handle(5, &*l.e);
    EXPECT_EQ(l.menu.state, 1) << "100 ms later";
    fake_ms = 5119;
    l.menu.handle(5, &*l.e);
    EXPECT_EQ(l.menu.state, 1) << "an ignored key does not restart the wait";
    // The last key taken was at 5000, so 130 ms have passed. Had the ignored key at 5119 restarted
    // the wait, only 11 ms would count and this key would be dropped as well.
    fake_ms = 5130;
    l.menu.handle(5, &*l.e);
    EXPECT_EQ(l.menu.state, 2) << "130 ms after the last key taken";
    fake_ms = 5250;
    // 5250 - 5130 is 120, so the limit itself is accepted: only a gap below 120 holds a key back.
    l.menu.handle(5, &*l.e);
    EXPECT_EQ(l.menu.state, 3) << "exactly 120 ms";
    // A clock that went back (another session) holds nothing back.
    l.menu.state = 0;
    // The difference is now 10 - 5250, a negative number. A plain test for "less than 120" would
    // block the menu until the clock caught up again.
    fake_ms = 10;
    l.menu.handle(5, &*l.e);
    EXPECT_EQ(l.menu.state, 1);
    // The engine's ticks do not count: they merge while a frame takes long.
    l.e->tick = 1000000;
    fake_ms = 20;
    // The guard sees 20 - 10 = 10 ms and ignores the key, however far the engine's tick has
    // jumped.
    l.menu.handle(5, &*l.e);
    EXPECT_EQ(l.menu.state, 1);
}

// Each key reports on standard output what became of it (whoever drives the menu from outside
// waits on that), and nothing of it reaches the console's rows.
TEST(MenuHandle, EveryKeySaysWhatBecameOfIt) {
    Loaded l("", "state 0 down 1 \"null\"\n");
    l.menu.key_clock = fake_clock;
    struct Step {
        double ms;
        char code;
        const char* said;
    };
    // The line is written after the key has taken effect: the first step already reports state 1
    // and the third an open console. An ignored key reports the gap instead, here 7100 - 7000 =
    // 100 ms, and a character that fires no event is reported all the same.
    const Step steps[] = {
        {7000, 5, "Menu key 5: state 1, menu hidden, console closed\n"},
        {7100, 96, "Menu key 96 ignored: 100 ms after the last one\n"},
        {7130, 96, "Menu key 96: state 1, menu hidden, console open\n"},
        {7300, 'a', "Menu key 97: state 1, menu hidden, console open\n"},
    };
    const size_t rows = console_view_size();
    for (const Step& s : steps) {
        fake_ms = s.ms;
        // Capturing starts anew for each step and must be ended by GetCapturedStdout before the
        // next one, so each comparison covers the output of one key only.
        testing::internal::CaptureStdout();
        l.menu.handle(s.code, &*l.e);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), s.said) << s.ms;
    }
    EXPECT_EQ(console_view_size(), rows) << "the console shows none of it";
}

TEST(MenuHandle, ConsoleKeysToggleTheConsole) {
    ConsoleEngine e;
    e->menu.key_clock = fake_clock;
    fake_ms = 100;
    e->menu.handle(96, &*e);
    EXPECT_TRUE(e->menu.show_console);
    // The two codes are the characters ` and ~, which share a key on many keyboards, and either
    // one toggles the console. The 200 ms between them keeps the repeat guard out of the test.
    fake_ms = 300;
    e->menu.handle(126, &*e);
    EXPECT_FALSE(e->menu.show_console);
}

TEST(MenuHandle, EscapeGoesBackWithoutAMapAndClosesTheMenuOverOne) {
    Loaded l("", "state 21 unload 20 \"null\"\nstate 10 unload 0 \"null\"\n");
    l.menu.key_clock = fake_clock;
    fake_ms = 100;
    l.menu.state = 21;
    l.menu.handle(27, &*l.e);
    EXPECT_EQ(l.menu.state, 20) << "escape fires unload while no map is loaded";

    l.e.running_map();
    l.menu.state = 10;
    l.menu.show_menu = true;
    // With a map running, escape closes the menu only once this countdown has reached 0. Closing
    // then sets it to escape_countdown, so a further escape is held back until it has run down
    // again.
    l.e->menu_countdown = 3;
    fake_ms = 300;
    l.menu.handle(27, &*l.e);
    EXPECT_TRUE(l.menu.show_menu) << "the menu countdown still runs";
    // State 10 does have an unload line leading to 0, so this check would fail if escape still
    // fired the event while a map is loaded.
    EXPECT_EQ(l.menu.state, 10) << "no unload with a map";
    l.e->menu_countdown = 0;
    fake_ms = 500;
    l.menu.handle(27, &*l.e);
    EXPECT_FALSE(l.menu.show_menu);
    EXPECT_EQ(l.e->menu_countdown, Menu::escape_countdown);
    EXPECT_EQ(Menu::escape_countdown, 31);
}

// Real keys through the engine's routing: with no map the menu takes arrows and Return.
TEST(MenuHandle, EngineKeysReachTheMenuWithoutAMap) {
    Loaded l(two_screens, moves);
    l.e->bind_keys();  // no config file: the built-in bindings
    l.menu.key_clock = fake_clock;
    fake_ms = 100;
    char down[] = "down";
    l.e->keypress(down, true);
    EXPECT_EQ(l.menu.state, 1);
    fake_ms = 300;
    console_clear_view();
    char ret[] = "\r";
    l.e->keystroke(13, ret);
    char enter[] = "enter";
    // The state file also has an enter line for state 10 that leads to 0. If the second report of
    // the same Return got through, the menu would end in state 0 instead of 10; both arrive at 300
    // ms, so the guard drops it.
    l.e->keypress(enter, true);  // the same Return as a bound key: within the guard
    EXPECT_EQ(l.menu.state, 10);
    EXPECT_EQ(rows_joined(), "chosen\n");
}

// ---- Substituted values ----

struct ValueCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. Null leaves
    // the engine's settings at their defaults.
    void (*set)(Engine&);
    const char* text;
    const char* shown;
};

class Values : public ::testing::TestWithParam<ValueCase> {};

TEST_P(Values, TokensShowTheSetting) {
    const ValueCase& c = GetParam();
    ConsoleEngine e;
    Menu& m = e->menu;
    if (c.set) c.set(*e);
    // sub_value is given no size and may fill 512 bytes including the terminator, so a smaller
    // buffer would be overrun.
    char out[512];
    m.sub_value(c.text, out);
    EXPECT_STREQ(out, c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Sub, Values,
    ::testing::Values(
        ValueCase{"VolumeHalf", nullptr, "Volume $d_volume", "Volume [=====     ] 0.5"},
        ValueCase{"VolumeZero", [](Engine& e) { e.s_volume = 0; }, "$d_volume", "[          ] 0.0"},
        ValueCase{"FovDefault", nullptr, "$d_fov", "[=         ] 100.0"},
        ValueCase{"BrightnessShowsTwice", nullptr, "$d_brightness", "[=====     ] 1.0"},
        ValueCase{"Sensitivity", nullptr, "$d_sensitivity", "[==========] 2.5"},
        ValueCase{"ResolutionScale", [](Engine& e) { e.res_scale = 0.5f; }, "$d_rscale", "[===       ] 0.5"},
        ValueCase{"SliderOutOfRange", [](Engine& e) { e.s_musicvol = 1.5f; }, "$d_musicvol", " 1.5"},
        ValueCase{"BloomOn", nullptr, "Bloom $d_bloom ssao $d_ssao", "Bloom On ssao Off"},
        ValueCase{"Antialias", [](Engine& e) { e.renderer.multisample = 4; }, "$d_antialias", "4x"},
        ValueCase{"AntialiasOff", nullptr, "$d_antialias", "Off"},
        ValueCase{"AnisotropicOdd", [](Engine& e) { e.r_anisotropic = 3; }, "[$d_anisotropic ]", "[ ]"},
        ValueCase{"Vsync", [](Engine& e) { e.r_vsync = 2; }, "$d_vsync", "Adaptive"},
        ValueCase{"VsyncOther", [](Engine& e) { e.r_vsync = 7; }, "$d_vsync", "Off"},
        ValueCase{"MouseRaw", [](Engine& e) { e.in_mouse = 1; }, "$d_mousemode", "WM_INPUT (raw)"},
        ValueCase{"MouseDefault", [](Engine& e) { e.in_mouse = -1; }, "$d_mousemode", "Default"},
        ValueCase{"MouseOther", [](Engine& e) { e.in_mouse = 4; }, "<$d_mousemode >", "< >"},
        ValueCase{"CrosshairOff", [](Engine& e) { e.cg_crosshair = -1; }, "$d_crosshair", "Off"},
        ValueCase{"CrosshairTen", [](Engine& e) { e.cg_crosshair = 10; }, "$d_crosshair", "10"},
        ValueCase{"CrosshairEleven", [](Engine& e) { e.cg_crosshair = 11; }, "<$d_crosshair >", "< >"},
        ValueCase{"Texts", nullptr, "$d_name $d_model $d_team $d_resolution", "UnnamedPlayer Visor None Unknown"},
        ValueCase{"RightKeyDefault", nullptr, "$d_right", "D + Right"},
        ValueCase{"KeyNames", nullptr, "$d_attack|$d_jump $d_scores", "$d_attack|Enter + Space Tab"},
        ValueCase{"UnknownTokenStays", nullptr, "Cost $d_price today", "Cost $d_price today"},
        ValueCase{"TokenNeedsWhiteSpaceAfter", nullptr, "$d_name, hi", "$d_name, hi"},
        ValueCase{"LoneDollar", nullptr, "5 $ and $", "5 $ and $"},
        ValueCase{"EmptyApply", nullptr, "[$d_apply ]", "[ ]"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(Values, OutputIsCutAt511Characters) {
    Menu m;
    // 127 characters fill d_name up to its terminator. Six tokens, each with a space, would give
    // 768 characters, well past the 511 that fit.
    snprintf(m.d_name, sizeof(m.d_name), "%s", std::string(127, 'n').c_str());
    std::string text;
    for (int i = 0; i < 6; i++) text += "$d_name ";
    char out[512];
    m.sub_value(text.c_str(), out);
    EXPECT_EQ(strlen(out), 511u);
    EXPECT_EQ(std::string(out, 127), std::string(127, 'n'));
}

// A started tenth fills its cell, so 0.25 draws three. The upper edges lie slightly past the
// tenth: 0.101 still draws one cell and 0.102 draws two, and 1.01 is a full bar while 1.02 draws
// none. NaN matches no range because every ordered comparison with it is false.
TEST(Slider, RangesFillCellsFirst) {
    struct {
        float v;
        const char* slider;
    } cases[] = {
        {-0.1f, ""},          {0.0f, "[          ]"}, {0.005f, "[          ]"}, {0.01f, "[=         ]"},
        {0.101f, "[=         ]"}, {0.102f, "[==        ]"}, {0.25f, "[===       ]"}, {0.5f, "[=====     ]"},
        {0.501f, "[=====     ]"}, {0.95f, "[==========]"}, {1.0f, "[==========]"}, {1.01f, "[==========]"},
        {1.02f, ""},           {NAN, ""},
    };
    for (auto& c : cases) {
        // The "x" shows that the bar is appended to the text already in the buffer, so the buffer
        // must hold a terminated string before the call.
        char out[32] = "x";
        Menu::handle_slider(out, c.v);
        EXPECT_EQ(std::string(out), std::string("x") + c.slider) << c.v;
    }
}

// The step is the text size divided by a number that depends on the character: at size 0.03 a
// space moves the pen by about 0.0133 and an M by 0.02. Code that lays out or measures text has to
// use the same steps, or the letters drift apart from the measured width.
TEST(TextLayout, PenAdvancesByCharacter) {
    const float s = 0.03f;
    EXPECT_FLOAT_EQ(Menu::advance(' ', s), s / 2.25f);
    EXPECT_FLOAT_EQ(Menu::advance(':', s), s / 2.25f);
    EXPECT_FLOAT_EQ(Menu::advance('i', s), s / 1.85f);
    EXPECT_FLOAT_EQ(Menu::advance('.', s), s / 1.85f);
    EXPECT_FLOAT_EQ(Menu::advance('e', s), s / 1.625f);
    EXPECT_FLOAT_EQ(Menu::advance('y', s), s / 1.625f);
    EXPECT_FLOAT_EQ(Menu::advance('M', s), s / 1.5f);
    EXPECT_FLOAT_EQ(Menu::advance('b', s), s / 1.5f);

    float x = 0.5f, y = 0.25f;
    Menu::movepos('\t', x, y, s);
    EXPECT_FLOAT_EQ(x, 0.5f + 2.0f * s);
    Menu::movepos('a', x, y, s);
    EXPECT_FLOAT_EQ(x, 0.5f + 2.0f * s + s / 1.625f);
    // A newline sets x to 0 and not to the 0.5 where the text began, and moves y on by one text
    // size.
    Menu::movepos('\n', x, y, s);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 0.25f + s);
}

// ---- Rings ----

TEST(Rings, The257thChatLineTakesRowZeroAndTheViewDropsTheOldest) {
    Menu m;
    // chatmsg is shared by all menus, so lines from an earlier test could still be in it even
    // though m is new.
    m.clear_chat();
    for (int i = 1; i <= 257; i++) m.print_chat(("chat " + std::to_string(i)).c_str());
    EXPECT_EQ(chatmsg.size(), 256);
    EXPECT_STREQ(chatmsg.row(0), "chat 2") << "the oldest line still held";
    EXPECT_STREQ(chatmsg.row(255), "chat 257");
    for (int k = 0; k < 256; k++)
        ASSERT_STREQ(chatmsg.row(k), ("chat " + std::to_string(k + 2)).c_str()) << "every line listed once";
    m.clear_chat();
    EXPECT_EQ(chatmsg.size(), 0);
    m.print_chat(std::string(2000, 'c').c_str());
    EXPECT_EQ(strlen(chatmsg.row(0)), 1023u) << "cut to a row";
}

TEST(Rings, EightNotificationsLeaveTheSevenNewestOldestFirst) {
    Menu m;
    m.clear_notif();
    // The eighth line pushes out "frag 1", so the seven rows left run from "frag 2" to "frag 8".
    for (int i = 1; i <= 8; i++) m.print_notif(("frag " + std::to_string(i)).c_str());
    ASSERT_EQ(notifmsg.size(), 7);
    for (int k = 0; k < 7; k++) EXPECT_STREQ(notifmsg.row(k), ("frag " + std::to_string(k + 2)).c_str());
}

TEST(Rings, ConsoleViewNeverPassesTheRing) {
    Menu m;
    m.clear_console();
    for (int i = 0; i < 3000; i++) m.print(("row " + std::to_string(i)).c_str());
    EXPECT_EQ(console_view_size(), 2048);
    // 3000 lines in 2048 rows drop the first 952, numbered 0 to 951, so the oldest one left is
    // "row 952".
    EXPECT_STREQ(console_view_row(0), "row 952");
    EXPECT_STREQ(console_view_row(2047), "row 2999");
}

TEST(ConsoleScroll, RowsMoveUpWithTheScrollOffset) {
    float y = 0;
    const int count = 40;
    // Unscrolled: the newest row at the bottom place, 17 rows on screen.
    ASSERT_TRUE(Menu::console_row_y(count - 1, count, 0, y));
    EXPECT_FLOAT_EQ(y, 0.4f);
    ASSERT_TRUE(Menu::console_row_y(count - 17, count, 0, y));
    // Sixteen steps of 0.025 lead from the bottom place at 0.4 to the top of the screen.
    // EXPECT_NEAR is used because a rounding error beside 0 is far larger than the few units in
    // the last place that EXPECT_FLOAT_EQ allows.
    EXPECT_NEAR(y, 0.0f, 1e-6);
    EXPECT_FALSE(Menu::console_row_y(count - 18, count, 0, y)) << "above the top of the screen";
    // Scrolled by 3: the fourth-newest row takes the bottom place, the three newest lie off screen.
    ASSERT_TRUE(Menu::console_row_y(count - 4, count, 3, y));
    EXPECT_FLOAT_EQ(y, 0.4f);
    for (int k = count - 3; k < count; k++) EXPECT_FALSE(Menu::console_row_y(k, count, 3, y)) << k;
}

TEST(ConsoleScroll, WheelAndPageKeys) {
    ConsoleEngine e;
    Menu& m = e->menu;
    m.clear_console();
    for (int i = 0; i < 50; i++) m.print("x");
    // Codes 1 and 2 move the view by one row and codes 10 and 11 by ten; the offset counts rows up
    // from the newest one.
    m.handle_console(1, &*e);
    EXPECT_EQ(m.scroll, 0) << "not below 0";
    m.handle_console(2, &*e);
    m.handle_console(2, &*e);
    EXPECT_EQ(m.scroll, 2);
    m.scroll = 7;
    m.handle_console(10, &*e);
    EXPECT_EQ(m.scroll, 7) << "page down needs 10 to go";
    m.handle_console(11, &*e);
    EXPECT_EQ(m.scroll, 17);
    m.handle_console(10, &*e);
    EXPECT_EQ(m.scroll, 7);
    // The two ends behave differently. Page down is refused when fewer than 10 rows remain, while
    // page up is cut to the limit: from 7 the offset goes to 47 and then to 49, which is 50 rows
    // minus one.
    for (int i = 0; i < 20; i++) m.handle_console(11, &*e);
    EXPECT_EQ(m.scroll, 49) << "no further than the oldest row";
    m.handle_console(2, &*e);
    EXPECT_EQ(m.scroll, 49);
    m.clear_console();
    EXPECT_EQ(m.scroll, 0);
}

// ---- Console edit line and history ----

void type(Menu& m, Engine& e, const std::string& text) {
    // The characters take the same path as keys, so the text must not contain codes such as 9 or
    // 13, or ` and ~, which act as commands.
    for (char c : text) m.handle_console(c, &e);
}

TEST(ConsoleHistory, UpAndDownWalkTheCommandsTyped) {
    ConsoleEngine e;
    Menu& m = e->menu;
    for (const char* line : {"echo one", "echo two", "echo three"}) {
        type(m, *e, line);
        m.handle_console(13, &*e);
    }
    EXPECT_STREQ(m.edit_line, "");
    // Index 0 is the empty line for new input, 1 the newest command and 3 the oldest of the three.
    // Going up stops at the oldest command, and going down past the newest empties the line.
    struct {
        char code;
        const char* line;
        int index;
    } walk[] = {{3, "echo three", 1}, {3, "echo two", 2}, {3, "echo one", 3}, {3, "echo one", 3},
                {5, "echo two", 2},   {5, "echo three", 1}, {5, "", 0},     {5, "", 0},
                {3, "echo three", 1}};
    for (auto& w : walk) {
        m.handle_console(w.code, &*e);
        EXPECT_STREQ(m.edit_line, w.line) << (int)w.code << " to " << w.index;
        EXPECT_EQ(m.history_index, w.index);
    }
    console_clear_view();
    m.handle_console(13, &*e);
    EXPECT_EQ(rows_joined(), "three\n") << "a recalled line runs again";
    EXPECT_EQ(m.history_index, 0);
    // The recalled line is stored again as an entry of its own, so three commands become four and
    // repeats are not merged.
    EXPECT_EQ(m.history.size(), 4u);
}

TEST(ConsoleHistory, EntriesAreCopiesThatLogTextCannotOverwrite) {
    ConsoleEngine e;
    Menu& m = e->menu;
    console_clear_view();
    type(m, *e, "nothing_to_run");
    m.handle_console(13, &*e);
    EXPECT_EQ(console_view_size(), 0) << "the entered line is not listed in the console";
    // Log text and replies (a peer's chat reply, say) take every row of the ring.
    for (int i = 0; i < console_ring_t::rows + 10; i++) m.print(("remote text " + std::to_string(i)).c_str());
    m.handle_console(3, &*e);
    EXPECT_STREQ(m.edit_line, "nothing_to_run");
}

TEST(ConsoleHistory, KeepsTheNewestEntriesUpToItsCap) {
    ConsoleEngine e;
    Menu& m = e->menu;
    // One command more than the cap pushes out cmd0, so cmd1 is the oldest one left.
    const int typed = (int)Menu::max_history + 1;
    for (int i = 0; i < typed; i++) {
        type(m, *e, "cmd" + std::to_string(i));
        m.handle_console(13, &*e);
    }
    m.handle_console(13, &*e);  // an empty line is not kept
    ASSERT_EQ(m.history.size(), Menu::max_history);
    EXPECT_EQ(m.history.front(), "cmd1");
    EXPECT_EQ(m.history.back(), "cmd" + std::to_string(typed - 1));
    // Five presses more than there are entries must leave the walk on the oldest entry and not run
    // past the end of the history.
    for (size_t i = 0; i < Menu::max_history + 5; i++) m.handle_console(3, &*e);
    EXPECT_STREQ(m.edit_line, "cmd1");
}

TEST(ConsoleEdit, TypingBackspaceAndClosing) {
    ConsoleEngine e;
    Menu& m = e->menu;
    m.show_console = true;
    type(m, *e, "mapx");
    m.handle_console(8, &*e);
    EXPECT_STREQ(m.edit_line, "map");
    m.handle_console(0, &*e);
    EXPECT_STREQ(m.edit_line, "map") << "a key without a character types nothing";
    // The key that closes the console is not typed into the line, and whatever was being edited is
    // thrown away.
    m.handle_console(96, &*e);
    EXPECT_FALSE(m.show_console);
    EXPECT_STREQ(m.edit_line, "");
    m.show_console = true;
    type(m, *e, std::string(1100, 'z'));
    EXPECT_EQ(strlen(m.edit_line), 1023u);
    m.handle_console(126, &*e);
    EXPECT_FALSE(m.show_console);
    // Backspace on an empty line must do nothing; stepping back from length 0 would write in front
    // of the buffer.
    for (int i = 0; i < 3; i++) m.handle_console(8, &*e);
    EXPECT_STREQ(m.edit_line, "");
    char out[4];
    type(m, *e, "abcdef");
    // The size includes the terminator, so 4 bytes take three of the six characters.
    m.copy(out, sizeof(out));
    EXPECT_STREQ(out, "abc");
}

struct TabCase {
    const char* name;
    const char* typed;
    const char* completed;
    const char* printed;
};

class TabCompletion : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabCompletion, CompletesToWhatTheMatchesShare) {
    const TabCase& c = GetParam();
    ConsoleEngine e;
    static const char* names[] = {"bind", "bot", "map", "maps", "r_blend", "r_bloom", "r_ssao", "sensitivity"};
    e->cmd_count = sizeof(names) / sizeof(names[0]);
    // The list holds bare pointers to string literals, which must not be written through or freed.
    // The count goes back to 0 at the end of the test, before the engine is destroyed.
    for (unsigned i = 0; i < e->cmd_count; i++) e->cmd_list[i] = const_cast<char*>(names[i]);
    Menu& m = e->menu;
    type(m, *e, c.typed);
    console_clear_view();
    m.handle_console(9, &*e);
    EXPECT_STREQ(m.edit_line, c.completed);
    EXPECT_EQ(rows_joined(), c.printed);
    e->cmd_count = 0;
}

// A single match is completed and printed. With several, the line grows to the letters they share
// and all are listed: "r" becomes "r_". "map" is a whole name and also the start of "maps", so
// completion stops there and lists both. A line that already has an argument is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Console, TabCompletion,
    ::testing::Values(TabCase{"OneMatch", "sens", "sensitivity", "sensitivity"},
                      TabCase{"Several", "r_bl", "r_bl", "r_blend|r_bloom"},
                      TabCase{"SeveralShareMore", "r", "r_", "r_blend|r_bloom|r_ssao"},
                      TabCase{"AMatchIsAlsoAPrefix", "ma", "map", "map|maps"},
                      TabCase{"FirstLetter", "b", "b", "bind|bot"},
                      TabCase{"NoMatch", "quux", "quux", ""},
                      TabCase{"WithArguments", "map maps/", "map maps/", ""}),
    [](const ::testing::TestParamInfo<TabCase>& info) { return std::string(info.param.name); });

TEST(TabCompletion, LeftArrowCompletesToo) {
    ConsoleEngine e;
    static const char* names[] = {"togglemenu"};
    e->cmd_list[0] = const_cast<char*>(names[0]);
    e->cmd_count = 1;
    type(e->menu, *e, "toggle");
    e->menu.handle_console(4, &*e);
    EXPECT_STREQ(e->menu.edit_line, "togglemenu");
    e->cmd_count = 0;
}

// ---- Chat and value entry ----

TEST(ChatMode, EditingBrowsingSendingAndLeaving) {
    ConsoleEngine e;
    Menu& m = e->menu;
    m.clear_chat();
    m.print_chat("alice: hi");
    m.print_chat("bob: yo");
    m.chat_mode = true;
    m.handle_chatmode(5, &*e);
    EXPECT_STREQ(m.edit_line, "") << "down at the start changes nothing";
    // Going up copies received chat lines into the edit line, the newest first, and stops at the
    // oldest one.
    m.handle_chatmode(3, &*e);
    EXPECT_STREQ(m.edit_line, "bob: yo");
    m.handle_chatmode(3, &*e);
    EXPECT_STREQ(m.edit_line, "alice: hi");
    m.handle_chatmode(3, &*e);
    EXPECT_STREQ(m.edit_line, "alice: hi");
    m.handle_chatmode(5, &*e);
    EXPECT_STREQ(m.edit_line, "bob: yo");
    // Code 4 deletes a character just as code 8 does, so these two keys together remove "yo". In
    // the console the same code completes a command instead.
    m.handle_chatmode(4, &*e);
    m.handle_chatmode(8, &*e);
    EXPECT_STREQ(m.edit_line, "bob: ");
    m.handle_chatmode(27, &*e);
    EXPECT_FALSE(m.chat_mode);
    EXPECT_STREQ(m.edit_line, "bob: ") << "escape keeps the line";
    m.chat_mode = true;
    // Typing goes on from the kept line, which now reads "bob: !"; Enter then leaves the mode and
    // empties the line, unlike escape.
    m.handle_chatmode('!', &*e);
    m.handle_chatmode(13, &*e);
    EXPECT_FALSE(m.chat_mode);
    EXPECT_STREQ(m.edit_line, "");
}

TEST(ChatMode, MarkupCharactersNeverLeave) {
    char out[64];
    // Only the angle brackets are dropped, wherever they stand; letters and slashes stay, so what
    // was a tag arrives as ordinary text. The given size counts the terminator: with 3 bytes
    // "plain" becomes "pl".
    Menu::chat_text("<b>hi</chat><connect/> >x<", out, sizeof(out));
    EXPECT_STREQ(out, "bhi/chatconnect/ x");
    Menu::chat_text("plain", out, 3);
    EXPECT_STREQ(out, "pl");
}

TEST(StringMode, EnterStoresTheValueAndEscapeKeepsTheOldOne) {
    // The entry must work the same way with and without a map, but only a running map has a game
    // that receives the new name.
    for (bool map : {false, true}) {
        ConsoleEngine e;
        if (map) e.running_map();
        Menu& m = e->menu;
        m.show_menu = true;
        e.run("toggle name string");
        ASSERT_TRUE(m.string_mode);
        for (char c : std::string("Bob")) e->keystroke(c, nullptr);
        e->keystroke(5, nullptr);  // nothing to browse
        e->keystroke(13, nullptr);
        EXPECT_FALSE(m.string_mode);
        EXPECT_STREQ(m.d_name, "Bob");
        EXPECT_STREQ(m.edit_line, "");

        e.run("toggle name string");
        m.show_menu = true;
        for (char c : std::string("Eve")) e->keystroke(c, nullptr);
        e->keystroke(27, nullptr);
        EXPECT_FALSE(m.string_mode);
        EXPECT_STREQ(m.d_name, "Bob") << "escape keeps the old value";
        if (map) {
            ASSERT_EQ(e.game->calls.size(), 2u);
            // Enter passes the stored name to the game as a command line with the value in quotes.
            // Escape does the same with the unchanged name, so the second call must not contain
            // "Eve".
            EXPECT_EQ(e.game->calls[0].line, "name \"Bob\"");
            EXPECT_EQ(e.game->calls[1].line, "name \"Bob\"") << "the old name is applied again";
        }
    }
}

TEST(StringMode, ValueIsCutTo127Characters) {
    ConsoleEngine e;
    Menu& m = e->menu;
    char target[128] = "old";
    m.open_value_entry(target, "name");
    for (int i = 0; i < 200; i++) m.handle_stringmode('v');
    // One backspace after 200 characters leaves 199, and the stored value still has 127. The cut
    // is therefore made when Enter stores the value; if typing stopped at 127, the result would be
    // 126 long.
    m.handle_stringmode(8);
    m.handle_stringmode(13);
    EXPECT_EQ(std::string(target), std::string(127, 'v'));
}

// Value entry writes no more than its target holds: the typed value is cut to fit.
TEST(StringMode, AShortTargetIsNotOverrun) {
    struct Case {
        size_t size;
        std::string typed, stored;
    };
    // One byte of each target belongs to the terminator: 8 bytes hold seven characters, and a
    // target of 1 byte can only become an empty string.
    const Case cases[] = {
        {8, "abcdefghijklmnop", "abcdefg"},
        {4, "ab", "ab"},
        {1, "xyz", ""},
    };
    for (const Case& c : cases) {
        ConsoleEngine e;
        Menu& m = e->menu;
        // The target is the front of a larger block: what lies behind it must stay untouched.
        char block[64];
        memset(block, '#', sizeof(block));
        m.open_value_entry(block, c.size, "name");
        ASSERT_TRUE(m.string_mode);
        for (char ch : c.typed) m.handle_stringmode(ch);
        m.handle_stringmode(13);
        EXPECT_FALSE(m.string_mode);
        EXPECT_EQ(std::string(block), c.stored) << c.size;
        // The scan starts just behind the target and stops at the first byte that is no longer
        // '#', so it reaches the end of the block only if nothing was written there.
        size_t untouched = c.size;
        while (untouched < sizeof(block) && block[untouched] == '#') untouched++;
        EXPECT_EQ(untouched, sizeof(block)) << "a target of " << c.size << " bytes was written past its end";
    }

    // A heap target of exactly its size: the sanitized build sees any write past it.
    ConsoleEngine e;
    Menu& m = e->menu;
    std::unique_ptr<char[]> exact(new char[5]);
    // Five bytes hold four characters and the terminator, which gives "a lo". The menu writes
    // through this pointer on Enter, so the target must outlive the entry.
    m.open_value_entry(exact.get(), 5, "name");
    for (char ch : std::string("a long player name")) m.handle_stringmode(ch);
    m.handle_stringmode(13);
    EXPECT_STREQ(exact.get(), "a lo");

    // The settings menu's name entry edits the name with the name's own size.
    e.run("toggle name string");
    // The entry writes straight into d_name and not into a copy, so the size kept with the pointer
    // has to be that of the array itself.
    EXPECT_EQ(m.string_target, m.d_name);
    EXPECT_EQ(m.string_target_size, sizeof(m.d_name));
}

}  // namespace
