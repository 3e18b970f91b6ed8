// The settings table: its rows are well formed, its replies fill in as the rows say, and the menu
// shows a row by its own name as well as by the older token names.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/console.h"
#include "engine/settings.h"
#include "support/console_fixture.h"

namespace {

// Whatever a row list says, a faulty row is one a later edit gets wrong: each rule here names the
// rows that break it.
TEST(SettingsTable, RowsAreWellFormed) {
    Engine e;
    ASSERT_FALSE(e.settings.rows.empty());
    // Names and stepper names are collected separately, because find looks a row up by one and
    // stepped by the other.
    std::set<std::string> names, stepped;
    for (const setting_t& s : e.settings.rows) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(names.insert(s.name).second) << "a second row of that name is never found";
        EXPECT_NE(s.value, nullptr);
        EXPECT_TRUE(s.replies_fit()) << "a reply holds a conversion the row cannot fill";
        if (s.kind == setting_kind_t::TEXT) {
            EXPECT_GT(s.size, 0u);
        }
        if (s.range != range_t::NONE) {
            EXPECT_LT(s.min, s.max);
        }
        // Rows without a step are left out, so such a row may share a stepper name with a stepped
        // one, as the mouse sensitivity row does.
        if (s.step != step_t::NONE) {
            EXPECT_TRUE(stepped.insert(s.stepped_by()).second) << "two rows stepped by one name";
        }
        // The way a row is stepped dictates what kind of value it must hold. A cycle also needs a
        // count of entries, then falls through to share the whole-number check.
        switch (s.step) {
            case step_t::TENTHS: EXPECT_EQ(s.kind, setting_kind_t::FLOAT); break;
            case step_t::FLIP:
            case step_t::FLIP_ANY: EXPECT_EQ(s.kind, setting_kind_t::BOOL); break;
            case step_t::CYCLE: EXPECT_GT(s.cycle_size, 0); [[fallthrough]];
            case step_t::DOUBLING:
            case step_t::BY_ONE:
            case step_t::ENDS: EXPECT_EQ(s.kind, setting_kind_t::INT); break;
            case step_t::NONE: break;
        }
        // Only steps that move a number within limits need min below max. Flips have two states
        // and a cycle is bounded by its size, so they are passed over.
        switch (s.step) {
            case step_t::TENTHS:
            case step_t::DOUBLING:
            case step_t::BY_ONE:
            case step_t::ENDS: EXPECT_LT(s.min, s.max) << "a stepped number needs its range"; break;
            default: break;
        }
        // Either reply may be needed, depending on the value the switch ends up with, so both
        // texts must exist.
        if (s.console == console_form_t::SWITCH || s.console == console_form_t::FLIP) {
            EXPECT_EQ(s.kind, setting_kind_t::BOOL);
            EXPECT_NE(s.on.text, nullptr);
            EXPECT_NE(s.off.text, nullptr);
        }
        if (s.console == console_form_t::QUOTED) {
            EXPECT_EQ(s.kind, setting_kind_t::TEXT);
        }
    }
}

// A word is a command or a setting, never both: the command's rows would take the line first and
// the setting could never be set from the console.
TEST(SettingsTable, NoConsoleSettingIsAlsoACommand) {
    Engine e;
    command_table_t commands = console_commands();
    // Without this the loop below would pass on an empty command table and prove nothing.
    ASSERT_GT(commands.count, 0);
    for (int i = 0; i < commands.count; i++) {
        const setting_t* s = e.settings.find(commands.rows[i].name);
        if (s) {
            // Sharing a name is allowed when the row has no console form, since the console then
            // does not offer it as a setting and nothing is hidden.
            EXPECT_EQ(s->console, console_form_t::NONE) << commands.rows[i].name;
        }
    }
}

TEST(SettingsTable, FindsByNameAndByStepper) {
    Engine e;
    const setting_t* volume = e.settings.find("s_volume");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->value, &e.s_volume);
    // The length limits the comparison to the first 8 characters, which are exactly "s_volume".
    // The match must cover the row's whole name, so the shorter "s_vol" finds nothing.
    EXPECT_EQ(e.settings.find("s_volume_x", 8), volume) << "the first characters of a longer word";
    EXPECT_EQ(e.settings.find("s_vol"), nullptr);
    EXPECT_EQ(e.settings.find(nullptr), nullptr);
    // The menu steps the multisample setting by its older name; the mouse sensitivity row is not
    // stepped, the slider row of that stepper name is.
    const setting_t* multisample = e.settings.stepped("r_antialias");
    ASSERT_NE(multisample, nullptr);
    EXPECT_STREQ(multisample->name, "r_multisample");
    ASSERT_NE(e.settings.stepped("sensitivity"), nullptr);
    // Looking up this stepper name must lead to the menu's slider value, not to the mouse
    // sensitivity the console sets.
    EXPECT_EQ(e.settings.stepped("sensitivity")->value, &e.menu_sensitivity);
    EXPECT_EQ(e.settings.stepped("r_texture"), nullptr) << "a row without a step";
}

// ---- Replies ----

struct FormatCase {
    const char* name;
    setting_kind_t kind;
    const char* text;
    const char* word;
    const char* out;  // null: the text does not fit the row
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class ReplyFormat : public ::testing::TestWithParam<FormatCase> {};

// Runs one text through both format and replies_fit, which have to agree: a text that format
// refuses must also be reported by the check on the table's rows.
TEST_P(ReplyFormat, FillsTheOneConversionFromTheRow) {
    const FormatCase& c = GetParam();
    bool on = true;
    int whole = 42;
    float half = 2.5f;
    char words[16] = "stored";
    // The row refers to the local variables above, so the numbers in the expected texts, 1, 42,
    // 2.5 and "stored", come from them. Those variables must outlive the row.
    setting_t s = c.kind == setting_kind_t::BOOL    ? flag("b", on)
                  : c.kind == setting_kind_t::INT   ? number("i", whole)
                  : c.kind == setting_kind_t::FLOAT ? number("f", half)
                                                    : text("t", words, sizeof(words));
    // Starts with content so that a refused reply is seen to empty the buffer rather than leave
    // old text behind.
    char out[64] = "untouched";
    reply_t r = to_console(c.text);
    bool ok = s.format(r, c.word, out, sizeof(out));
    if (c.out) {
        EXPECT_TRUE(ok);
        EXPECT_STREQ(out, c.out);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_STREQ(out, "");
    }
    // The row has no reply attached yet, and nothing to fill counts as fitting. The same row is
    // asked again once the text is set.
    EXPECT_EQ(s.replies_fit(), true) << "a row without replies";
    s.set = r;
    EXPECT_EQ(s.replies_fit(), c.out != nullptr);
}

// A number conversion prints the stored value and ignores the typed word: "max stage %d" with "7"
// gives 42. For number rows %s prints the word as typed, so "0.70" keeps its zero, and a missing
// word prints as nothing; a text row prints its stored text instead. Refused are a conversion of
// the wrong kind, a second conversion, a lone percent sign and a length modifier.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReplyFormat,
    ::testing::Values(FormatCase{"Plain", setting_kind_t::BOOL, "fog enabled", nullptr, "fog enabled"},
                      FormatCase{"WholeNumber", setting_kind_t::INT, "max stage %d", "7", "max stage 42"},
                      FormatCase{"SwitchAsNumber", setting_kind_t::BOOL, "on %d", nullptr, "on 1"},
                      FormatCase{"Number", setting_kind_t::FLOAT, "scale %3.3f\n", "9", "scale 2.500\n"},
                      FormatCase{"WordTyped", setting_kind_t::FLOAT, "Setting x to %s\n", "0.70", "Setting x to 0.70\n"},
                      FormatCase{"NoWord", setting_kind_t::INT, "[%s]", nullptr, "[]"},
                      FormatCase{"StoredText", setting_kind_t::TEXT, "name: %s", "typed", "name: stored"},
                      FormatCase{"WholeFromAFloat", setting_kind_t::FLOAT, "%d", nullptr, nullptr},
                      FormatCase{"FloatFromAWhole", setting_kind_t::INT, "%f", nullptr, nullptr},
                      FormatCase{"NumberFromAText", setting_kind_t::TEXT, "%d", nullptr, nullptr},
                      FormatCase{"TwoConversions", setting_kind_t::FLOAT, "%s to %f", "1", nullptr},
                      FormatCase{"OtherConversion", setting_kind_t::INT, "%x", nullptr, nullptr},
                      FormatCase{"Percent", setting_kind_t::INT, "100%", nullptr, nullptr},
                      FormatCase{"LengthModifier", setting_kind_t::FLOAT, "%lf", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(ReplyFormat, CutToTheSpaceGiven) {
    int whole = 123456;
    setting_t s = number("i", whole);
    // Room for four characters and the terminator: 123456 becomes "1234", and the cut still counts
    // as success. A size of 0 leaves no room even for the terminator and fails.
    char out[5];
    EXPECT_TRUE(s.format(to_console("%d"), nullptr, out, sizeof(out)));
    EXPECT_STREQ(out, "1234");
    EXPECT_FALSE(s.format(to_console("%d"), nullptr, out, 0));
    EXPECT_FALSE(s.format(reply_t{}, nullptr, out, sizeof(out))) << "a row without that reply says nothing";
}

// ---- Values stored and read ----

TEST(SettingsValues, StoreKeepsToTheKind) {
    bool b = false;
    int i = 0;
    float f = 0;
    char t[4] = "";
    setting_t rows[] = {flag("b", b), number("i", i), number("f", f), text("t", t, sizeof(t))};
    // Every row gets both a number and a text, and takes only the one that suits its kind. The
    // number 2.75 turns the switch on, is truncated to 2 in the whole number and is kept by the
    // float, while the text row ignores it.
    for (const setting_t& s : rows) {
        s.store(2.75);
        s.store_text("abcdef");
    }
    EXPECT_TRUE(b);
    EXPECT_EQ(i, 2);
    EXPECT_FLOAT_EQ(f, 2.75f);
    // Four bytes hold three characters and the terminator.
    EXPECT_STREQ(t, "abc") << "cut to the text's size";
    // A switch can be read as a whole number, but a whole number does not convert when read as a
    // float. Only as_number reads across the numeric kinds, and it gives 0 for a text.
    EXPECT_EQ(rows[0].as_int(), 1);
    EXPECT_FLOAT_EQ(rows[1].as_float(), 0.0f) << "another kind reads as 0";
    EXPECT_STREQ(rows[2].as_text(), "");
    EXPECT_FALSE(rows[3].as_bool());
    EXPECT_DOUBLE_EQ(rows[2].as_number(), 2.75);
    EXPECT_DOUBLE_EQ(rows[3].as_number(), 0.0);
}

// ---- The console and the menu read the same rows ----

TEST(SettingsConsole, ShowRowsAnswerTheLinesTheyAlwaysAnswered) {
    // A word of 300 digits is more than either row accepts as a value. The calls recorded by the
    // game tell who handled the line: none after ssao_radius, because the console answered it, and
    // one after sensitivity, because the console let it pass.
    ConsoleEngine e;
    e.running_map();
    const std::string overlong(300, '7');
    // ssao_radius shows itself for any line it cannot set; sensitivity only for the word alone.
    EXPECT_EQ(e.said("ssao_radius " + overlong), "ssao_radius 0.000000");
    EXPECT_TRUE(e.game->calls.empty());
    EXPECT_EQ(e.said("sensitivity " + overlong), "");
    ASSERT_EQ(e.game->calls.size(), 1u);
    EXPECT_EQ(e.game->calls[0].line, "sensitivity " + overlong);
    // The refused line must leave the value as it was.
    EXPECT_FLOAT_EQ(e->mouse_sensitivity, 1.0f);
}

// These rows are in the same table, but only for the menu. Typing their names must neither change
// the values nor swallow the lines.
TEST(SettingsConsole, MenuRowsAreNotConsoleCommands) {
    ConsoleEngine e;
    e.running_map();
    e.run("s_volume 0.9");
    e.run("r_fullscreen 1");
    EXPECT_FLOAT_EQ(e->s_volume, 0.5f);
    EXPECT_FALSE(e->is_fullscreen);
    ASSERT_EQ(e.game->calls.size(), 2u) << "the lines go on to the game";
}

// The function pointer changes the engine before the text is expanded; null means the defaults are
// shown. Being a plain pointer, it takes only lambdas that capture nothing.
struct ShownCase {
    const char* name;
    void (*set)(Engine&);
    const char* text;
    const char* shown;
};

// Lets the test framework name the case in a failure instead of dumping its bytes.
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ShownByRow : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownByRow, TokenNamesARow) {
    const ShownCase& c = GetParam();
    ConsoleEngine e;
    if (c.set) c.set(*e);
    EXPECT_EQ(e.shown(c.text), c.shown);
}

// A token is $d_ followed by a row's name, and its value replaces it in the text. The older
// $d_antialias has wording of its own, so a multisample value of 8 reads "8x" there and "8"
// through the row. An unknown name, the bare prefix and a name without the prefix stay as typed.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShownByRow,
    ::testing::Values(
        ShownCase{"Switch", nullptr, "Stencil $d_r_stencil", "Stencil Off"},
        ShownCase{"SwitchSetByTheConsole", [](Engine& e) { e.bsp.fog_on = false; }, "$d_r_fog", "Off"},
        ShownCase{"WholeNumber", nullptr, "$d_r_maxstage stages", "4 stages"},
        ShownCase{"Number", nullptr, "$d_bloom_threshold", "0.9"},
        ShownCase{"Text", nullptr, "[$d_sv_hostname ]", "[Varnok2 Server ]"},
        ShownCase{"OldNameAndRowAgree", [](Engine& e) { e.renderer.multisample = 8; }, "$d_antialias $d_r_multisample",
                  "8x 8"},
        ShownCase{"NoSuchRow", nullptr, "$d_r_nothing", "$d_r_nothing"},
        ShownCase{"PrefixOnly", nullptr, "$d_", "$d_"},
        ShownCase{"RowWithoutPrefix", nullptr, "$r_stencil", "$r_stencil"}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

// A menu without the engine's settings shows its own texts and leaves the setting tokens as typed.
TEST(ShownByRow, MenuWithoutSettingsKeepsTheTokens) {
    Menu m;
    // sub_value is not told the size of its output, so the caller has to provide room for the
    // expanded text.
    char out[512];
    m.sub_value("$d_volume $d_name $d_s_volume", out);
    EXPECT_STREQ(out, "$d_volume UnnamedPlayer $d_s_volume");
}

}  // namespace
