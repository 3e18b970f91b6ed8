// Start-up pieces of the engine that need no display: the archive check, the hack list, the
// server's command line and the full-screen debounce.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/archives.h"
#include "engine/common.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fixtures/ibsp_writer.h"
#include "fixtures/zip_writer.h"
#include "files/md5sum.h"
#include "support/recording_game.h"
#include "support/scratch.h"

namespace {

// Runs Engine objects through their start-up work and checks both the text they print and the
// state they are left in. Archive lists, hack lists and command lines are parameter tables: one
// TEST_P body takes a row, builds its input, makes the engine call and compares the outcome with
// the row's expectations. Input files are written before the engine looks for them, and stdout is
// captured around the calls because the printed text is part of the result. The damaged-archive
// and full-screen tests stand alone, as each follows one engine through several calls in order.
const char* kAbc = "900150983cd24fb0d6963f7d28e17f72";    // md5 of "abc"
const char* kDemo = "3d78ce78958cbbb38dd5b45e3c773d79";   // md5 of "demo data"

// The list text and the files on disk are independent, so a row can list a file that is never
// written, as MissingFile does. The output is compared whole, so one extra character fails the
// row.
struct ArchiveCase {
    const char* name;
    std::string list;                          // media/pk3list.txt
    std::vector<std::pair<std::string, std::string>> files;
    std::string expected_output;
    bool demo;
};

class ArchiveCheck : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(ArchiveCheck, PrintsOneVerdictPerListedArchive) {
    const ArchiveCase& c = GetParam();
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.write("media/pk3list.txt", c.list));
    for (auto& f : c.files) ASSERT_TRUE(scratch.write(f.first, f.second));

    Engine engine;
    // Puts the digest of a nine-byte text where the engine keeps the demo archive's digest. The
    // DemoPak0 row lists kAbc while its file hashes to kDemo, and that mismatch gives the demo
    // verdict and sets demo_content.
    snprintf(engine.demo_pak0_digest, sizeof(engine.demo_pak0_digest), "%s", kDemo);
    engine.archives.load_list("media/pk3list.txt");
    // Capture starts after load_list, so the compared text is that of check_archives alone,
    // including its messages about malformed lines.
    testing::internal::CaptureStdout();
    engine.check_archives();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.expected_output);
    EXPECT_EQ(engine.demo_content, c.demo);
}

// Builds a list row of digest, two spaces, path and newline; with 32 digits the path starts at
// offset 34.
std::string line(const char* digest, const char* path) { return std::string(digest) + "  " + path + "\n"; }

// DemoPak0 and ListCarriesDemoDigest use the same file and differ only in the listed digest: a
// match with the list comes first, so the latter prints Good and leaves demo_content false. In the
// malformed row a bad line costs only itself, as the third line is still checked. Its second
// message shows 40 characters of the line, 32 of digest, two spaces and "media/", so the path
// appears cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveCheck,
    ::testing::Values(
        ArchiveCase{"Good", line(kAbc, "media/a.pk3"), {{"media/a.pk3", "abc"}},
                    "Checking hash for media/a.pk3...Good!\n", false},
        ArchiveCase{"WrongDigest", line("00000000000000000000000000000000", "media/a.pk3"),
                    {{"media/a.pk3", "abc"}},
                    std::string("Checking hash for media/a.pk3...\nmedia/a.pk3 failed hash check:\n\t[") + kAbc +
                        "] expected [00000000000000000000000000000000]\n",
                    false},
        ArchiveCase{"MissingFile", line(kAbc, "media/gone.pk3"), {},
                    std::string("Checking hash for media/gone.pk3...\nmedia/gone.pk3 failed hash check:\n\t"
                                "[missing file] expected [") + kAbc + "]\n",
                    false},
        ArchiveCase{"DemoPak0", line(kAbc, "media/pak0.pk3"), {{"media/pak0.pk3", "demo data"}},
                    "Checking hash for media/pak0.pk3...pak0.pk3 is from Q3A Demo\n", true},
        ArchiveCase{"ListCarriesDemoDigest", line(kDemo, "media/pak0.pk3"), {{"media/pak0.pk3", "demo data"}},
                    "Checking hash for media/pak0.pk3...Good!\n", false},
        ArchiveCase{"EmptyList", "", {}, "", false},
        ArchiveCase{"ShortAndMalformedLinesSkipped",
                    "abc\n" + std::string("zz") + std::string(30, '0') + "  media/a.pk3\n" + line(kAbc, "media/a.pk3"),
                    {{"media/a.pk3", "abc"}},
                    "Skipping malformed line 1 of media/pk3list.txt: abc\n"
                    "Skipping malformed line 2 of media/pk3list.txt: zz000000000000000000000000000000  media/\n"
                    "Checking hash for media/a.pk3...Good!\n",
                    false}),
    [](const ::testing::TestParamInfo<ArchiveCase>& info) { return std::string(info.param.name); });

// A damaged archive is reported once at start-up, in one line that names it, and is left out of
// the list, so neither the shader pass nor later lookups report it again; a sound archive listed
// beside it still serves.
TEST(DamagedArchive, IsReportedOnceAndLeftOut) {
    ScratchMedia scratch;
    ZipWriter good;
    good.add("scripts/good.shader", "textures/good\n{\n}\n");
    ASSERT_TRUE(good.write("media/good.pk3"));
    ZipWriter bad;
    bad.add("scripts/bad.shader", "textures/bad\n{\n}\n");
    // The offset lies far beyond the end of this tiny archive, so no central directory can be read
    // there.
    bad.directory_offset = 9000000;
    ASSERT_TRUE(bad.write("media/bad.pk3"));
    ZipWriter cut;  // a directory whose second header lies
    cut.add("scripts/cut.shader", "textures/cut\n{\n}\n");
    // Entry x has index 1. Its stated comment length of 3 makes the reader look for the next
    // header in the wrong place, so the fault expected below carries index 2, that of entry z.
    cut.add("x", "y").central_comment_length = 3;
    cut.add("z", "w");
    ASSERT_TRUE(cut.write("media/cut.pk3"));
    std::string list;
    for (const char* name : {"media/bad.pk3", "media/good.pk3", "media/cut.pk3"}) {
        char digest[33];
        // The digest is taken from the file as written, damage included, so all three archives
        // pass the hash check and only reading their directories can tell them apart. The buffer
        // holds 32 digits and the terminator.
        calc_hash(name, digest);
        list += std::string(digest) + "  " + name + "\n";
    }
    ASSERT_TRUE(scratch.write("media/pk3list.txt", list));

    Engine engine;
    unsigned long window = 0;
    char cmdline[] = "Varnok2 ";
    testing::internal::CaptureStdout();
    engine.init(nullptr, &window, cmdline);
    char map[] = "map maps/none.bsp";  // a lookup in every listed archive
    // Runs in the same capture as init, so a fault reported again by this lookup would raise the
    // count above one.
    engine.console(map);
    std::string log = testing::internal::GetCapturedStdout();

    for (const char* name : {"media/bad.pk3", "media/cut.pk3"}) {
        std::vector<std::string> faults;
        size_t at = 0;
        // Name, colon and space mark a fault line. The hash check prints the name followed by
        // dots, so it is not counted.
        const std::string mark = std::string(name) + ": ";
        while ((at = log.find(mark, at)) != std::string::npos) {
            size_t end = log.find('\n', at);
            faults.push_back(log.substr(at, end - at));
            // Searching on from the line's end counts a line once even if it repeats the name. If
            // the last line has no newline, at becomes npos and the next find ends the loop.
            at = end;
        }
        EXPECT_EQ(faults.size(), 1u) << name << ":\n" << log;
        EXPECT_NE(log.find(std::string("Checking hash for ") + name + "...Good!\n"), std::string::npos) << log;
    }
    EXPECT_NE(log.find("media/bad.pk3: Central directory"), std::string::npos) << log;
    EXPECT_NE(log.find("media/cut.pk3: Invalid file header signature 2!\n"), std::string::npos) << log;
    // Three archives were listed and one remains. The good one stood second in the list and is now
    // index 0, so indexes close up when an archive is dropped.
    ASSERT_EQ(engine.archives.count, 1u);
    EXPECT_STREQ(engine.archives.path(0), "media/good.pk3");
    EXPECT_NE(log.find("Parsing scripts/good.shader...\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("scripts/bad.shader"), std::string::npos) << log;
    EXPECT_EQ(log.find("scripts/cut.shader"), std::string::npos) << log;
    engine.shell_quit = [] {};
    testing::internal::CaptureStdout();
    engine.destroy();
    testing::internal::GetCapturedStdout();
}

// The hack list patches shader records by exact name, first match only.
struct HackCase {
    const char* name;
    // Lines come in pairs, a shader name and then a number as text. Zero or more sets the stage
    // count, -1 turns stage 0 to alpha, -2 deletes the record and -3 changes nothing.
    std::vector<const char*> lines;
    // Expected per record after the patch: name, stage count, or "deleted".
    std::vector<std::pair<const char*, int>> after;
    // Read from record 0 after the patch, which in the Delete row is the former second record,
    // textures/b.
    bool stage0_alpha;
};

class HackList : public ::testing::TestWithParam<HackCase> {};

// Gives each used stage a lightmap and additive blending, the very settings the alpha patch must
// remove, so a patch that misses one shows. The count must fit the stage array, and the caller has
// to delete the record.
surface_t* make_surface(const char* name, unsigned stages) {
    surface_t* s = new surface_t();
    snprintf(s->name, sizeof(s->name), "%s", name);
    s->num_stage = stages;
    for (unsigned i = 0; i < stages; i++) {
        s->stage[i].lightmap = true;
        s->stage[i].blend = BLEND_ADD;
    }
    return s;
}

TEST_P(HackList, PatchesTheFirstMatchingShader) {
    const HackCase& c = GetParam();
    Engine engine;
    engine.surface_list.push_back(make_surface("textures/a", 2));
    engine.surface_list.push_back(make_surface("textures/b", 3));
    engine.surface_list.push_back(make_surface("textures/a", 2));  // a duplicate name: never patched
    // The call takes char pointers, so the literals are copied into writable strings. All copies
    // exist before the first pointer is taken, and they must outlive the call.
    std::vector<std::string> storage(c.lines.begin(), c.lines.end());
    std::vector<char*> lines;
    for (auto& l : storage) lines.push_back(&l[0]);
    engine.apply_hacklist(lines.data(), (int)lines.size());

    // Must stop the test on a mismatch, because the loop below indexes surface_list by the
    // expected size.
    ASSERT_EQ(engine.surface_list.size(), c.after.size());
    for (size_t i = 0; i < c.after.size(); i++) {
        EXPECT_STREQ(engine.surface_list[i]->name, c.after[i].first) << i;
        EXPECT_EQ((int)engine.surface_list[i]->num_stage, c.after[i].second) << i;
    }
    const stage_t& st = engine.surface_list[0]->stage[0];
    EXPECT_EQ(st.alpha, c.stage0_alpha);
    if (c.stage0_alpha) {
        EXPECT_FALSE(st.lightmap);
        EXPECT_EQ(st.blend, blend_t{}) << "no blend function left";
    }
    for (surface_t* s : engine.surface_list) delete s;
}

// In StageCount the records start with 2, 3 and 2 stages and end with 1, 3 and 2, since the second
// textures/a is left alone. Delete closes the gap, so textures/b moves to index 0.
// TrailingNameIgnored has three lines: the first two set textures/b to 0 stages, and the last name
// has no number to go with it, so it changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, HackList,
    ::testing::Values(
        HackCase{"StageCount", {"textures/a", "1"}, {{"textures/a", 1}, {"textures/b", 3}, {"textures/a", 2}}, false},
        HackCase{"StageCountClampedToArray", {"textures/a", "99"},
                 {{"textures/a", MAX_STAGE}, {"textures/b", 3}, {"textures/a", 2}}, false},
        HackCase{"AlphaOnly", {"textures/a", "-1"}, {{"textures/a", 2}, {"textures/b", 3}, {"textures/a", 2}}, true},
        HackCase{"Delete", {"textures/a", "-2"}, {{"textures/b", 3}, {"textures/a", 2}}, false},
        HackCase{"BelowMinusTwoDoesNothing", {"textures/a", "-3"},
                 {{"textures/a", 2}, {"textures/b", 3}, {"textures/a", 2}}, false},
        HackCase{"NoMatch", {"textures/zz", "0"}, {{"textures/a", 2}, {"textures/b", 3}, {"textures/a", 2}}, false},
        HackCase{"TrailingNameIgnored", {"textures/b", "0", "textures/a"},
                 {{"textures/a", 2}, {"textures/b", 0}, {"textures/a", 2}}, false}),
    [](const ::testing::TestParamInfo<HackCase>& info) { return std::string(info.param.name); });

// The server's command line: the first ";" field is the program path, the rest run in order
// through the console. Each case names the commands it prints and what running them did.
struct CmdlineCase {
    const char* name;
    const char* cmdline;
    // Must match in full, whereas the replies need only occur in order among other console rows.
    std::vector<std::string> commands;
    std::vector<std::string> replies;  // console replies of the commands, in this order
    const char* map;                   // the map loaded afterwards, "" for none
    unsigned short port;               // the server port afterwards
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the struct's raw bytes.
void PrintTo(const CmdlineCase& c, std::ostream* os) { *os << c.name; }

class ServerCmdline : public ::testing::TestWithParam<CmdlineCase> {};

// Whether every expected row occurs in rows, in order.
bool in_order(const std::vector<std::string>& rows, const std::vector<std::string>& expected) {
    // Index of the first expected row not yet seen. With rows A, B, C and expected A, C it goes 1,
    // 1, 2 and the result is true; with expected C, A it ends at 1 and the result is false. An
    // empty expectation holds for any rows.
    size_t next = 0;
    for (const std::string& row : rows)
        if (next < expected.size() && row == expected[next]) next++;
    return next == expected.size();
}

TEST_P(ServerCmdline, RunsEveryFieldAfterThePath) {
    const CmdlineCase& c = GetParam();
    ScratchMedia scratch;
    // The maps the command lines name exist, so a "map" command shows in what is loaded.
    for (const char* path : {"media/maps/q3tourney2.bsp", "maps/x.bsp"})
        ASSERT_TRUE(scratch.write(path, box_map().bytes()));
    Engine engine;
    RecordingGame game;
    game.init(&engine);
    // The game is attached before the commands run, so a map load inside run_cmdline is recorded
    // in game.loads.
    engine.game = &game;

    // The console view is reached through free functions and not through the engine, so it is
    // emptied here to keep an earlier case's rows out of this one.
    console_clear_view();
    testing::internal::CaptureStdout();
    engine.run_cmdline(c.cmdline);
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> rows;
    for (int k = 0; k < console_view_size(); k++) rows.push_back(console_view_row(k));

    std::vector<std::string> ran;
    size_t at = 0;
    const std::string mark = "Command string: ";
    while ((at = out.find(mark, at)) != std::string::npos) {
        // Steps over the mark, so that "Command string: echo hi" yields "echo hi".
        at += mark.size();
        size_t end = out.find('\n', at);
        ran.push_back(out.substr(at, end - at));
    }
    EXPECT_EQ(ran, c.commands) << out;
    EXPECT_NE(out.find("Finished processing cmdline\n"), std::string::npos);

    std::string joined;
    for (const std::string& row : rows) joined += "[" + row + "]";
    EXPECT_TRUE(in_order(rows, c.replies)) << joined;
    EXPECT_EQ(engine.bsp.loaded, c.map[0] != '\0') << joined;
    EXPECT_STREQ(engine.bsp.loaded ? engine.bsp.map_name : "", c.map);
    EXPECT_EQ(game.loads.size(), c.map[0] ? 1u : 0u) << "the game was told of the map once";
    EXPECT_EQ(engine.netcode.port, c.port);
    engine.unload();
    // game is declared after engine and so is destroyed first; detaching it keeps the engine from
    // holding a pointer to a dead object.
    engine.game = nullptr;
}

// An empty or one-character line runs the two default commands, while a longer one without a
// semicolon is only a path and runs nothing. SeveralWithEmptyFields splits into seven fields: the
// path, four commands and two empty fields that are skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerCmdline,
    ::testing::Values(
        CmdlineCase{"Empty", "", {"bind 65535", "map media/maps/q3tourney2.bsp"},
                    {"binding to port 65535\n", "Loading media/maps/q3tourney2.bsp\n"},
                    "media/maps/q3tourney2.bsp", 65535},
        CmdlineCase{"OneCharacter", "x", {"bind 65535", "map media/maps/q3tourney2.bsp"},
                    {"binding to port 65535\n", "Loading media/maps/q3tourney2.bsp\n"},
                    "media/maps/q3tourney2.bsp", 65535},
        CmdlineCase{"PathOnly", "C:\\games\\Varnok2.exe", {}, {}, "", 65535},
        CmdlineCase{"PathAndMap", "Varnok2.exe;map maps/x.bsp", {"map maps/x.bsp"}, {"Loading maps/x.bsp\n"},
                    "maps/x.bsp", 65535},
        // The port is set before "bind default" serves on it, and the echo runs after the load.
        CmdlineCase{"SeveralWithEmptyFields", "Varnok2.exe;net_port 27960;;bind default;map maps/x.bsp;echo hi;",
                    {"net_port 27960", "bind default", "map maps/x.bsp", "echo hi"},
                    {"binding to port 27960\n", "Loading maps/x.bsp\n", "hi\n"}, "maps/x.bsp", 27960}),
    [](const ::testing::TestParamInfo<CmdlineCase>& info) { return std::string(info.param.name); });

int fullscreen_calls = 0;
void count_fullscreen(void*, void*) { fullscreen_calls++; }

// The first toggle starts a countdown of 125 ticks. Steps 0 to 123 are 124 ticks, so one is left
// and the call is ignored; step 124 uses it up and the next call toggles back. The ignored calls
// must not restart the countdown, or that last toggle would fail.
TEST(Fullscreen, TogglesOncePerSecondOfTicks) {
    Engine engine;
    int window = 0;
    engine.window_address = &window;
    engine.shell_fullscreen = count_fullscreen;
    fullscreen_calls = 0;

    engine.fullscreen();
    EXPECT_TRUE(engine.is_fullscreen);
    EXPECT_EQ(fullscreen_calls, 1);
    engine.fullscreen();  // within the 125 ticks: ignored
    EXPECT_EQ(fullscreen_calls, 1);
    for (int t = 0; t < 124; t++) engine.step(t);
    engine.fullscreen();
    EXPECT_EQ(fullscreen_calls, 1) << "one tick of the debounce is still left";
    engine.step(124);
    engine.fullscreen();
    EXPECT_EQ(fullscreen_calls, 2);
    EXPECT_FALSE(engine.is_fullscreen);
}

}  // namespace
