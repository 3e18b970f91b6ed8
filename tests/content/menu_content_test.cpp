// The menus we ship, read as the client reads them: every description line parses, every state the
// menus can reach shows something, the map entries start maps the content archives hold, the
// commands the menus run are known to the console's command list, and the texts fit the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "files/junzip.h"
#include "ui/menu.h"
#include "support/content_archives.h"
#include "support/scratch.h"

namespace {

// A file that can't be opened gives an empty vector, just like an empty file, so callers check
// counts or contents. A carriage return before the newline stays in the line.
std::vector<std::string> file_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// rfind with position 0 tests only the start of the line: for "menu", the line "menu 0" counts,
// while "menus 0" or an indented "menu 0" does not.
int count_starting(const std::vector<std::string>& lines, const std::string& word) {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(word + " ", 0) == 0;
    return n;
}

// Every member name ending in ".bsp" in the archives of media/pk3list.txt.
std::set<std::string> content_maps() {
    std::set<std::string> maps;
    for (const std::string& line : file_lines(ScratchMedia::source_media() + "/pk3list.txt")) {
        if (line.size() <= 34) continue;
        // The archive's path starts at column 40 of the line and is relative to the media
        // directory.
        std::string archive = ScratchMedia::source_media() + "/" + line.substr(34 + 6);
        std::vector<std::string> names;
        // An archive whose members can't be listed adds nothing. A map held by several archives
        // appears once in the set.
        if (!archive_members(archive, 1 << 20, names)) continue;
        for (const std::string& name : names)
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bsp") == 0) maps.insert(name);
    }
    return maps;
}

// A menu description and the state file that goes with it, both named relative to the media
// directory.
struct Set {
    const char* menu_file;
    const char* state_file;
};

class ShippedMenus : public ::testing::TestWithParam<Set> {};

TEST_P(ShippedMenus, ParseReachAndFit) {
    const Set& set = GetParam();
    const std::string media = ScratchMedia::source_media();
    const std::string menu_path = media + "/" + set.menu_file, state_path = media + "/" + set.state_file;
    // The engine's menu: its items show the engine's settings.
    Engine engine;
    Menu& menu = engine.menu;
    ASSERT_TRUE(menu.load(menu_path.c_str(), state_path.c_str()));
    // load() succeeding is not taken as proof that each line was accepted, so the parsed items are
    // counted against the raw lines of the file.
    EXPECT_EQ((int)menu.items.size(), count_starting(file_lines(menu_path), "menu")) << "a menu line did not parse";
    EXPECT_EQ((int)menu.transitions.size(), count_starting(file_lines(state_path), "state"))
        << "a state line did not parse";

    // Groups the items by state in load order. A state with no key here shows nothing, which is
    // how the checks below recognise a dead end. The pointers belong to the menu.
    std::map<int, std::vector<const menu_t*>> screens;
    for (const menu_t* m : menu.items) screens[m->state].push_back(m);
    ASSERT_TRUE(screens.count(0)) << "the start-up state shows the menu";
    ASSERT_TRUE(screens.count(10)) << "the in-game menu opens at state 10";

    for (auto& [state, items] : screens) {
        EXPECT_TRUE(items.front()->flags & 1) << "state " << state << " clears the screen behind it";
        for (const menu_t* m : items) {
            EXPECT_TRUE(screens.count(m->target)) << "state " << state << " item " << m->text << " targets "
                                                  << m->target << ", which shows nothing";
            // Tokens are replaced first, because the width depends on the text as shown with the
            // current settings. A '$' left over means a token was not replaced.
            char text[512];
            menu.sub_value(m->text, text);
            EXPECT_EQ(strchr(text, '$'), nullptr) << "unknown token in " << m->text;
            float width = m->size;  // the last glyph is a whole cell wide
            for (const char* c = text; *c; c++) width += Menu::advance(*c, m->size);
            // The screen runs from 0 to 1 both ways. An item at x 0.1 with size 0.05 and advances
            // adding up to 0.6 ends at 0.1 + 0.05 + 0.6 = 0.75 and fits.
            EXPECT_LE(m->x + width, 1.0f) << "too wide: " << text;
            EXPECT_LE(m->y + m->size, 1.0f) << "too low: " << text;
            EXPECT_GE(m->x, 0.0f);
            EXPECT_GE(m->y, 0.0f);
        }
    }

    std::set<std::string> commands;
    for (const std::string& line : file_lines(media + "/cmdlist.txt"))
        if (line.size() >= 2 && line[0] != '/' && line[1] != '/') commands.insert(line);
    const std::set<std::string> maps = content_maps();
    ASSERT_FALSE(maps.empty());

    std::set<std::pair<int, std::string>> seen;
    int deathmatch = 0, ctf = 0;
    for (const state_t* s : menu.transitions) {
        // insert() reports false when the same state and event were already seen.
        EXPECT_TRUE(seen.insert({s->state, s->event}).second)
            << "a second transition for state " << s->state << " " << s->event << " is never used";
        EXPECT_TRUE(screens.count(s->next)) << "state " << s->state << " " << s->event << " enters " << s->next
                                            << ", which shows nothing";
        // A "null" command has nothing to look up, so such a transition is checked only for its
        // uniqueness and the state it enters.
        std::string command = s->command;
        if (command == "null") continue;
        // Without a space find() gives npos, and the whole command is the word.
        std::string word = command.substr(0, command.find(' '));
        EXPECT_TRUE(commands.count(word)) << "media/cmdlist.txt lacks " << word;
        if (word == "map") {
            // Drops "map " and leaves the member name: "map maps/oa_dm1.bsp" becomes
            // "maps/oa_dm1.bsp". The lookup is case-sensitive.
            std::string map = command.substr(4);
            EXPECT_TRUE(maps.count(map)) << "no archive holds " << map;
            (map.find("ctf") != std::string::npos ? ctf : deathmatch)++;
        }
    }
    EXPECT_GE(deathmatch, 2);
    EXPECT_GE(ctf, 1);

    // Every screen entry is reached from state 0 by the menu's own events.
    std::set<int> reached = {0}, todo = {0};
    while (!todo.empty()) {
        int state = *todo.begin();
        todo.erase(todo.begin());
        for (const state_t* s : menu.transitions)
            if (s->state == state && reached.insert(s->next).second) todo.insert(s->next);
        // Indexing adds an empty entry for a state that has no items. That can't upset the final
        // check, because such a state is already in reached.
        for (const menu_t* m : screens[state])
            if (reached.insert(m->target).second) todo.insert(m->target);
    }
    for (auto& [state, items] : screens) EXPECT_TRUE(reached.count(state)) << "state " << state << " is never reached";
}

INSTANTIATE_TEST_SUITE_P(Media, ShippedMenus,
                         ::testing::Values(Set{"fullmenu.txt", "fullstate.txt"}, Set{"newmenu.txt", "newstate.txt"}),
                         [](const ::testing::TestParamInfo<Set>& info) {
                             // Test names must be unique within the suite: "fullmenu.txt" gives
                             // Full and anything not starting with "ful" gives Demo, so a further
                             // pair needs its own name here.
                             return std::string(info.param.menu_file).substr(0, 3) == "ful" ? "Full" : "Demo";
                         });

TEST(ShippedCommandList, SortedAndUnique) {
    std::vector<std::string> names;
    for (const std::string& line : file_lines(ScratchMedia::source_media() + "/cmdlist.txt"))
        if (line.size() >= 2 && line[0] != '/' && line[1] != '/') names.push_back(line);
    ASSERT_GT(names.size(), 100u);
    // The strict comparison rejects equal neighbours as well as wrong order, so one pass proves
    // both. The order is by character code, and the binary search below depends on it too.
    for (size_t i = 1; i < names.size(); i++) EXPECT_LT(names[i - 1], names[i]) << "completion relies on the order";
    for (const char* needed : {"map", "bind", "connect", "sensitivity", "togglemenu", "toggle", "disconnect", "say"})
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string(needed))) << needed;
}

}  // namespace
