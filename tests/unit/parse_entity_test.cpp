// The entity text of a map: the scanner, every key, the classname table and the faults mended in
// it (bounded copies, empty values, float origins, white space between blocks, key order).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "render/light.h"
#include "map/parse.h"
#include "game/portal_camera.h"
#include "physics/rigidbody.h"
#include "sound/speaker.h"
#include "game/trigger.h"

namespace {

// A trigger's typed action as its one-line text.
std::string action_of(const Trigger* t) {
    // The buffer's size goes along with it, and the longest action checked here, "push " with a
    // 63-letter target, takes 68 of the 128 bytes. Returning a std::string copies the text before
    // the array goes out of scope.
    char text[128];
    action_text(t->action, text, sizeof(text));
    return text;
}

// The fixture owns the parsed entities through raw pointers in `list`. Each parse deletes the ones
// before, so a reference from one() is dead as soon as parse() or one() runs again; a test that
// needs an old result has to copy it first.
class EntityText : public ::testing::Test {
protected:
    // One engine serves all the parses of a test, so sounds loaded by an earlier parse still stand
    // in engine.sound.waves when a later one runs. The next test gets a new fixture and with it a
    // new engine.
    Engine engine;
    std::vector<Entity*> list;
    bool ok = false;
    std::string log;

    // gtest calls this after a failed ASSERT too, so the last list is freed even when a test stops
    // early. It also runs before the members are destroyed, so the engine is still there while its
    // entities are deleted.
    void TearDown() override { clear(); }
    void clear() {
        for (Entity* e : list) delete e;
        list.clear();
    }
    // Parses the text into a fresh list; the log of the parse goes to `log`.
    const std::vector<Entity*>& parse(const std::string& text) {
        // The old entities go first, so that the list holds just this text's entities and the
        // counts in the tests are exact.
        clear();
        // gtest allows one capture of the standard output at a time, so this call and
        // GetCapturedStdout() below must stay a pair, with no return between them.
        testing::internal::CaptureStdout();
        entity_setup_t setup = engine.entity_setup();
        ok = parse_entity(setup, text.c_str(), list);
        log = testing::internal::GetCapturedStdout();
        return list;
    }
    // For texts of exactly one block. The count is checked with EXPECT, since ASSERT needs a
    // function that returns void; a wrong count is reported and the test goes on with the first
    // entity.
    Entity& one(const std::string& text) {
        parse(text);
        EXPECT_EQ(list.size(), 1u) << text;
        // Stands in when nothing was parsed, so that the caller's reference is valid. It is static
        // because it must outlive this call, and is therefore shared by all calls.
        static Entity empty;
        return list.empty() ? empty : *list[0];
    }
    // Finds a sound by name and gives its index. An absent sound gives -2, not the -1 that
    // components hold for "no sound", so comparing a failed load with an absent name cannot pass
    // by accident.
    int wave(const char* name) {
        for (size_t i = 0; i < engine.sound.waves.size(); i++)
            if (strcmp(engine.sound.waves[i].name, name) == 0) return (int)i;
        return -2;
    }
};

// A block from key and value pairs, one pair a line.
std::string block(const std::vector<std::pair<std::string, std::string>>& pairs) {
    // Keys and values go in as they are, without escapes, so a quote inside one would end it
    // early.
    std::string s = "{\n";
    for (auto& p : pairs) s += "\"" + p.first + "\" \"" + p.second + "\"\n";
    return s + "}\n";
}

// EXPECT_FLOAT_EQ allows a few units in the last place and takes -0 as equal to 0, which matters
// for origins whose second number is 0 and gets negated.
void expect_position(const Entity& e, float x, float y, float z) {
    EXPECT_FLOAT_EQ(e.position.x, x);
    EXPECT_FLOAT_EQ(e.position.y, y);
    EXPECT_FLOAT_EQ(e.position.z, z);
}

// The map's up axis is its third number, the engine's is y. An origin "a b c" becomes (a, c, -b),
// so "100 200 30" ends as (100, 30, -200).
TEST_F(EntityText, SpawnPointBlockGivesTypeAndTurnedPosition) {
    Entity& e = one("{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"100 200 30\"\n}\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(e.ent_type, 61);
    expect_position(e, 100, 30, -200);
    ASSERT_NE(e.keys, nullptr);
    EXPECT_STREQ(e.keys->classname, "info_player_deathmatch");
    // Every map entity gets a body that is also its model.
    ASSERT_NE(e.rigid, nullptr);
    EXPECT_EQ(e.model, &e.rigid->model);
}

TEST_F(EntityText, OriginsAreReadAsFloats) {
    expect_position(one(block({{"origin", "100.5 20 30"}})), 100.5f, 30, -20);
    // The exponent form is read as well: 2.5e1 is 25, and as the second number it lands negated in
    // z.
    expect_position(one(block({{"origin", "-1.25 2.5e1 3"}})), -1.25f, 3, -25);
    // Missing or unreadable numbers count as 0; nothing non-finite gets through.
    expect_position(one(block({{"origin", "7"}})), 7, 0, -0);
    // The first unreadable number ends the reading. Were each number judged alone, "x 1 2" would
    // give (0, 2, -1) and not three zeros.
    expect_position(one(block({{"origin", "x 1 2"}})), 0, 0, 0);
    // 1e999 is beyond the range of a float and of a double, so it would become infinity if it were
    // taken over unchecked.
    expect_position(one(block({{"origin", "nan inf 1e999"}})), 0, 0, 0);
}

// A navpoint is exempt from the turn of axes: "1 2 3" stays (1, 2, 3), where another class would
// get (1, 3, -2). With the origin first, the class is not yet known when the origin is read, so
// the turn must not be settled before the whole block is in.
TEST_F(EntityText, NavpointsKeepTheirAxesWhateverTheKeyOrder) {
    expect_position(one(block({{"classname", "navpoint"}, {"origin", "1 2 3"}})), 1, 2, 3);
    expect_position(one(block({{"origin", "1 2 3"}, {"classname", "navpoint"}})), 1, 2, 3);
    EXPECT_EQ(list[0]->ent_type, 95);
    EXPECT_TRUE(list[0]->flags & ENT_LOGIC);
}

TEST_F(EntityText, AnyWhiteSpaceMaySeparateBlocks) {
    // The empty separator at the end makes "}{" with nothing between the blocks, which must work
    // too. The text below also puts a tab between a key and its value, and a whole block on one
    // line.
    const char* separators[] = {"\n", " ", "\t", "\r\n", "\r\n\r\n  \t", ""};
    for (const char* sep : separators) {
        std::string text = std::string(sep) + "{\r\n\"classname\" \"worldspawn\"\r\n}" + sep +
                           "{ \"classname\"\t\"light\" \"light\" \"300\" }" + sep;
        parse(text);
        EXPECT_TRUE(ok) << "separator of " << strlen(sep) << " characters";
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0]->ent_type, 93);
        EXPECT_EQ(list[1]->ent_type, 92);
    }
}

// Between blocks a line may be a comment, "//" to the end of the line: the side file's first line
// is one.
TEST_F(EntityText, CommentLinesBetweenBlocksAreSkipped) {
    // The middle comment holds quotes and braces that would open a block if they were scanned. The
    // one after it is empty, and the last has no newline, so the end of the text has to close it.
    parse("// entity lump md5 0123456789abcdef0123456789abcdef\n" + block({{"classname", "worldspawn"}}) +
          "  // \"classname\" \"light\" { }\r\n\t//\n" + block({{"classname", "light"}}) + "// the end");
    EXPECT_TRUE(ok) << log;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->ent_type, 93);
    EXPECT_EQ(list[1]->ent_type, 92);

    // One slash is no comment, and a comment inside a block is not allowed.
    parse(block({{"classname", "worldspawn"}}) + "/ x\n" + block({{"classname", "light"}}));
    // The lone slash stops the parse after the first block: worldspawn is kept and the light is
    // never read.
    EXPECT_FALSE(ok);
    EXPECT_EQ(list.size(), 1u);
    parse("{\n// note\n\"classname\" \"light\"\n}\n");
    EXPECT_FALSE(ok);
    ASSERT_EQ(list.size(), 1u);
    // The block was open when the fault came, so its entity is kept, but the classname had not
    // been read and the type stays 0.
    EXPECT_EQ(list[0]->ent_type, 0);
}

// The side file's mark: a comment line before the first block, with exactly this digest.
TEST(SideFileMark, MatchesOnlyItsOwnDigestBeforeTheFirstBlock) {
    const std::string d = "0123456789abcdef0123456789abcdef";
    // side_file_mark brings its own two slashes; the row NotAComment cuts them off with substr(2)
    // to make the same text without a comment.
    const std::string mark = std::string(side_file_mark) + d;
    const std::string body = "{\n\"classname\" \"worldspawn\"\n}\n";
    // The near misses matter most. LongerDigest starts with the right 32 digits, so comparing a
    // prefix is not enough; OtherDigest differs in its first digit only; AfterTheFirstBlock has
    // the right line in the wrong place.
    struct Row {
        const char* name;
        std::string text;
        bool matches;
    } rows[] = {
        {"FirstLine", mark + "\n" + body, true},
        {"CarriageReturn", mark + "\r\n" + body, true},
        {"AfterANoteAndBlankLines", "// edited by hand\n\n  " + mark + "\n" + body, true},
        {"AloneWithoutNewline", mark, true},
        {"OtherDigest", std::string(side_file_mark) + "f123456789abcdef0123456789abcdef\n" + body, false},
        {"LongerDigest", mark + "0\n" + body, false},
        {"ShorterDigest", mark.substr(0, mark.size() - 1) + "\n" + body, false},
        {"AfterTheFirstBlock", body + mark + "\n", false},
        {"NotAComment", mark.substr(2) + "\n" + body, false},
        {"NoMark", body, false},
        {"Empty", "", false},
    };
    for (const Row& r : rows) EXPECT_EQ(side_file_matches(r.text.c_str(), d.c_str()), r.matches) << r.name;
    // The short digest is a true prefix of the one in the text, and must still be refused.
    EXPECT_FALSE(side_file_matches((mark + "\n").c_str(), "0123")) << "a digest has 32 digits";
    EXPECT_FALSE(side_file_matches(nullptr, d.c_str()));
}

TEST_F(EntityText, MalformedTextStopsWithItsOffsetAndKeepsWhatCameBefore) {
    std::string good = block({{"classname", "info_player_start"}, {"origin", "1 2 3"}});
    parse(good + "x" + block({{"classname", "worldspawn"}}));
    EXPECT_FALSE(ok);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->ent_type, 60);
    // The offset counts from 0, so the stray "x" right after the good block stands at good.size().
    EXPECT_NE(log.find("offset " + std::to_string(good.size())), std::string::npos) << log;

    // A block cut off by the end of the text keeps the pairs it had.
    parse("{\n\"classname\" \"item_health\"\n\"origin\" \"8 0 0\"\n\"tar");
    EXPECT_FALSE(ok);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->ent_type, 5);
    expect_position(*list[0], 8, 0, 0);

    // A key without its value, and a stray closing brace.
    parse("{\n\"classname\" }\n");
    EXPECT_FALSE(ok);
    parse("}");
    EXPECT_FALSE(ok);
    // A stray closing brace makes no entity, unlike a block that was opened and then went wrong.
    EXPECT_TRUE(list.empty());
    parse("");
    // An empty text is a success with no entities, not a fault.
    EXPECT_TRUE(ok);
    EXPECT_TRUE(list.empty());
}

// Steps the scanner one character at a time, without any entities. By the rows, S is between
// blocks, A inside a block, K in a key, B between key and value, V in a value, L after one slash
// and C in a comment; F and E are the end and the fault.
TEST_F(EntityText, ScannerTransitions) {
    struct Row {
        char state, c, next;
    };
    // Inside quotes a brace is plain text, so K stays K on "}" and V stays V on "{". F and E keep
    // their state on a further character, so a fault cannot be undone by what follows. A slash
    // starts a comment from S but is a fault from A.
    const Row rows[] = {
        {'S', '\0', 'F'}, {'S', '\n', 'S'}, {'S', ' ', 'S'}, {'S', '{', 'A'}, {'S', 'x', 'E'}, {'S', '"', 'E'},
        {'A', ' ', 'A'},  {'A', '"', 'K'},  {'A', '}', 'S'}, {'A', 'x', 'E'}, {'K', 'x', 'K'}, {'K', '}', 'K'},
        {'K', '"', 'B'},  {'B', '\t', 'B'}, {'B', '"', 'V'}, {'B', 'x', 'E'}, {'V', '{', 'V'}, {'V', '"', 'R'},
        {'R', '"', 'A'},  {'F', 'x', 'F'},  {'E', 'x', 'E'}, {'S', '/', 'L'}, {'L', '/', 'C'}, {'L', 'x', 'E'},
        {'L', '\n', 'E'}, {'C', 'x', 'C'},  {'C', '"', 'C'}, {'C', '{', 'C'}, {'C', '\n', 'S'}, {'C', '\0', 'F'},
        {'A', '/', 'E'},
    };
    for (const Row& r : rows) {
        // Stack and depth are made anew for each row, so that a push or pop in one transition
        // cannot affect the next. They stand for an open quote inside an open block, with the
        // quote on top.
        char stack[entity_stack_size] = {'}', '"', 0, 0};
        int depth = 2;
        EXPECT_EQ(machine_entity(r.state, r.c, stack, depth), r.next) << r.state << " '" << r.c << "'";
    }
    // The stack never grows past its size, and pops only what is on top.
    char stack[entity_stack_size];
    // The array needs no initial values, because a depth of 0 says that nothing in it counts yet.
    int depth = 0;
    for (int i = 0; i < 10; i++) push('x', stack, depth);
    EXPECT_EQ(depth, entity_stack_size);
    // The top is "x", so popping "y" must leave the depth alone.
    pop('y', stack, depth);
    EXPECT_EQ(depth, entity_stack_size);
    // More pops than entries: the depth must stop at 0 and not turn negative.
    for (int i = 0; i < 10; i++) pop('x', stack, depth);
    EXPECT_EQ(depth, 0);
}

TEST_F(EntityText, LightStrengthIsBroughtIntoRange) {
    // Small values are doubled and large ones halved until they fit: 100 goes 200, 400, 800; 300
    // goes 600, 1200; 5000 goes 2500, 1250. 1750 is the last value left alone, and 1751 halves as
    // an integer to 875. Zero, negative and unreadable values act like 300. A number too large for
    // an int ends like 2147483647, which halves down to 1023.
    struct Row {
        const char* value;
        float intensity;
    } rows[] = {{"300", 1200}, {"5000", 1250}, {"750", 750},        {"1750", 1750}, {"1751", 875},
                {"100", 800},  {"0", 1200},    {"-40", 1200},       {"x", 1200},    {"2147483647", 1023},
                {"99999999999999999999", 1023}};
    for (const Row& r : rows) {
        Entity& e = one(block({{"classname", "light"}, {"light", r.value}}));
        ASSERT_NE(e.light, nullptr) << r.value;
        EXPECT_FLOAT_EQ(e.light->intensity, r.intensity) << r.value;
        EXPECT_EQ(e.light->owner, &e);
    }
    // Colour is normalised; each light made has the next number.
    parse(block({{"_color", "2 0 0"}}) + block({{"light", "300"}, {"_color", "0 3 4"}}));
    // A _color key makes a light by itself; the first block has no light key.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NEAR(list[0]->light->color.x, 1.0f, 2e-3f);
    // (0, 3, 4) has length 5, so it becomes (0, 0.6, 0.8). The tolerance of 2e-3 means the
    // normalising need not be exact.
    EXPECT_NEAR(list[1]->light->color.y, 0.6f, 2e-3f);
    EXPECT_NEAR(list[1]->light->color.z, 0.8f, 2e-3f);
    EXPECT_EQ(list[1]->light->type, list[0]->light->type + 1);
    // The colour key comes after the strength and must leave it as it was: 300 brought up to 1200.
    EXPECT_FLOAT_EQ(list[1]->light->intensity, 1200);
}

TEST_F(EntityText, EmptyKeysAndValuesAreEmpty) {
    // The empty value follows a filled one on purpose: a value buffer that is not cleared between
    // pairs would hand "t1" to targetname.
    Entity& e = one(block({{"target", "t1"}, {"targetname", ""}}));
    ASSERT_NE(e.keys, nullptr);
    EXPECT_STREQ(e.keys->target, "t1");
    EXPECT_STREQ(e.keys->targetname, "");
    // An empty key is no key: it does not repeat the one before.
    Entity& f = one(block({{"targetname", "a"}, {"", "b"}}));
    EXPECT_STREQ(f.keys->targetname, "a");
}

TEST_F(EntityText, LongKeysAndValuesAreCutToTheirFields) {
    std::string long_name(2000, 'c');
    std::string long_text(5000, 'm');
    // The last pair has a key of 5000 characters, so the limit on keys is tried as well as the one
    // on values.
    Entity& e = one(block({{"classname", long_name},
                           {"target", long_name},
                           {"targetname", long_name},
                           {"message", long_text},
                           {"noise", long_text},
                           {long_text, long_text}}));
    EXPECT_TRUE(ok);
    // The name fields keep 63 characters and the terminating zero. Cutting the text is no fault,
    // so the parse still succeeds.
    EXPECT_EQ(strlen(e.keys->classname), 63u);
    EXPECT_EQ(strlen(e.keys->target), 63u);
    EXPECT_EQ(strlen(e.keys->targetname), 63u);
    ASSERT_NE(e.trigger, nullptr);
    EXPECT_EQ(strlen(e.trigger->message), 511u);
    EXPECT_EQ(strlen(e.trigger->noise), 130u);
    // What is left of the long classname matches no class, so the type stays 0.
    EXPECT_EQ(e.ent_type, 0);

    // Actions built from long names stay inside their buffer.
    Entity& push = one(block({{"classname", "trigger_push"}, {"target", long_name}}));
    EXPECT_EQ(action_of(push.trigger), "push " + std::string(63, 'c'));
}

TEST_F(EntityText, KeyOrderDoesNotChangeTheResult) {
    // The blocks pair keys that touch the same fields: an item's class and the map's wait both set
    // the wait, a navpoint's class changes how its origin is read, and a speaker's timing hangs on
    // class, noise, name and wait together.
    const std::vector<std::vector<std::pair<std::string, std::string>>> blocks = {
        {{"classname", "trigger_teleport"}, {"target", "dest1"}, {"model", "*3"}, {"wait", "4"}},
        {{"classname", "navpoint"}, {"origin", "1 2 3"}, {"targetname", "n1"}},
        {{"classname", "item_health"}, {"wait", "20"}, {"origin", "5 6 7"}, {"message", "hi"}},
        {{"classname", "target_speaker"}, {"noise", "sound/world/x.wav"}, {"targetname", "sp"}, {"wait", "0"}},
        {{"classname", "func_door"}, {"angle", "90"}, {"height", "64"}, {"dmg", "4"}, {"model", "*1"}},
    };
    // Flattens an entity to one line, so that a single string comparison covers its fields and a
    // failure shows both versions. Absent components print as "-" or -1, which makes a missing
    // trigger differ from an empty one.
    auto describe = [](const Entity& e) {
        char s[2048];
        const Trigger* t = e.trigger;
        // The strings from action_of() are temporaries, but they live until the end of this whole
        // statement, so their c_str() pointers hold while snprintf reads them.
        snprintf(s, sizeof(s), "type %d pos %g %g %g bm %d flags %d body %d | %s %s %s | %s %s %g %g %d %d %d | %d %g",
                 e.ent_type, e.position.x, e.position.y, e.position.z, e.brush_model, e.flags,
                 e.rigid ? e.rigid->body_flags : -1, e.keys ? e.keys->classname : "", e.keys ? e.keys->target : "",
                 e.keys ? e.keys->targetname : "", t ? action_of(t).c_str() : "-", t ? t->message : "-", t ? t->wait : -1,
                 t ? t->countdown : -1, t ? t->noise_on : -1, t ? t->hidden : -1, t ? t->health_capped : -1,
                 e.mover ? e.mover->angle : -1, e.mover ? e.mover->height : -1);
        return std::string(s);
    };
    // The seed is fixed, so a failing order comes up again on the next run.
    std::mt19937 rng(7);
    // Taken by value, because the shuffle below reorders the pairs in place and `blocks` is const.
    for (auto pairs : blocks) {
        // The expected text is a copy, so it outlives the entity, which the next one() deletes.
        std::string expected = describe(one(block(pairs)));
        // Twelve shuffles are a sample, not a proof: the five keys of the door alone have 120
        // orders.
        for (int k = 0; k < 12; k++) {
            std::shuffle(pairs.begin(), pairs.end(), rng);
            EXPECT_EQ(describe(one(block(pairs))), expected) << block(pairs);
        }
    }
    // The teleporter's action carries its target wherever the target key stands.
    parse("\n" + block({{"target", "dest1"}, {"classname", "trigger_teleport"}}) +
          block({{"classname", "trigger_teleport"}, {"target", "dest1"}}));
    // The number at the end tells the two teleporters of one text apart, 0 for the first and 1 for
    // the second, whichever key comes first in the block.
    EXPECT_STREQ(action_of(list[0]->trigger).c_str(), "teleport dest1 0");
    EXPECT_STREQ(action_of(list[1]->trigger).c_str(), "teleport dest1 1");
}

// One row per kind of effect the classname table has.
struct ClassCase {
    // Becomes part of the gtest name of the case, so it must be unique and made of letters and
    // digits only.
    const char* name;
    std::vector<std::pair<std::string, std::string>> pairs;
    int code;
    const char* action;  // null: no trigger
    // This and the two caps are compared only when an action is given; in rows without a trigger
    // they are fillers.
    float wait;
    bool health_capped, armor_capped;
    const char* motion;  // "fixed", "floating" or "" for the body's default
    bool logic;
};

// EntityText is already a gtest fixture, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class ClassTable : public EntityText, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(ClassTable, GivesCodeTriggerAndBody) {
    const ClassCase& c = GetParam();
    Entity& e = one(block(c.pairs));
    EXPECT_EQ(e.ent_type, c.code);
    if (c.action) {
        ASSERT_NE(e.trigger, nullptr);
        EXPECT_STREQ(action_of(e.trigger).c_str(), c.action);
        EXPECT_FLOAT_EQ(e.trigger->wait, c.wait);
        EXPECT_EQ(e.trigger->health_capped, c.health_capped);
        EXPECT_EQ(e.trigger->armor_capped, c.armor_capped);
    } else {
        EXPECT_EQ(e.trigger, nullptr);
    }
    ASSERT_NE(e.rigid, nullptr);
    // Only the three bits that decide the motion are compared below, so other flags of the body
    // may change freely. A fixed body has noclip and flight, a floating one flight alone, and the
    // default is gravity alone.
    unsigned short f = e.rigid->body_flags;
    // Made a std::string so that == compares the characters and not two pointers.
    std::string motion = c.motion;
    if (motion == "fixed") {
        EXPECT_EQ(f & (BODY_GRAVITY | BODY_NOCLIP | BODY_FLIGHT), BODY_NOCLIP | BODY_FLIGHT);
    } else if (motion == "floating") {
        EXPECT_EQ(f & (BODY_GRAVITY | BODY_NOCLIP | BODY_FLIGHT), BODY_FLIGHT);
    } else {
        EXPECT_EQ(f & (BODY_GRAVITY | BODY_NOCLIP | BODY_FLIGHT), BODY_GRAVITY);
    }
    EXPECT_EQ((e.flags & ENT_LOGIC) != 0, c.logic);
}

// Rows with an extra key show the map winning over the class: dmg "5" replaces the 666 of a hurt
// zone, and wait "25" the shard's own. weapon_railgun_x gets the railgun's action because the
// known name is found inside it. A new class effect needs a row here, with a name not yet taken.
INSTANTIATE_TEST_SUITE_P(
    Rows, ClassTable,
    ::testing::Values(
        ClassCase{"CappedHealth", {{"classname", "item_health"}}, 5, "health 25", 10, true, false, "", false},
        ClassCase{"MegaHealthIsFixedAndUncapped", {{"classname", "item_health_mega"}}, 8, "health 100", 30, false,
                  false, "fixed", false},
        ClassCase{"CappedArmour", {{"classname", "item_armor_body"}}, 3, "armor 100", 30, false, true, "", false},
        ClassCase{"Ammo", {{"classname", "ammo_cells"}}, 22, "ammo_plasma 50", 10, false, false, "", false},
        ClassCase{"WeaponBySubstring", {{"classname", "weapon_grenadelauncher"}}, 35, "weapon_grenadelauncher", 5,
                  false, false, "", false},
        ClassCase{"WeaponVariantName", {{"classname", "weapon_railgun_x"}}, 33, "weapon_railgun", 5, false, false, "",
                  false},
        ClassCase{"MapWaitOverridesTheItemWait", {{"classname", "item_armor_shard"}, {"wait", "25"}}, 4, "armor 5",
                  25, false, false, "", false},
        ClassCase{"Hurt", {{"classname", "trigger_hurt"}}, 83, "damage 666", 1, false, false, "floating", true},
        ClassCase{"HurtWithItsOwnDamage", {{"classname", "trigger_hurt"}, {"dmg", "5"}}, 83, "damage 5", 1, false,
                  false, "floating", true},
        ClassCase{"Push", {{"classname", "trigger_push"}, {"target", "pad"}}, 85, "push pad", 1, false, false, "fixed",
                  true},
        ClassCase{"ChangeLevel", {{"classname", "trigger_changelevel"}, {"map", "q3dm1"}}, 88, "map maps/q3dm1.bsp", 1,
                  false, false, "floating", true},
        ClassCase{"Door", {{"classname", "func_door"}}, 42, nullptr, 0, false, false, "floating", false},
        ClassCase{"Quake3TrainEndsFixed", {{"classname", "func_train"}}, 46, nullptr, 0, false, false, "fixed", true},
        ClassCase{"SpawnIsCodeOnly", {{"classname", "team_CTF_redspawn"}}, 71, nullptr, 0, false, false, "", false},
        ClassCase{"Relay", {{"classname", "target_relay"}}, 78, nullptr, 0, false, false, "fixed", false},
        ClassCase{"Quake1Item", {{"classname", "weapon_supershotgun"}}, 125, "weapon_shotgun", 5, false, false,
                  "fixed", false},
        ClassCase{"Quake1Armour", {{"classname", "item_armor1"}}, 138, "armor 50", 30, false, true, "fixed", true},
        ClassCase{"Quake1PathCornerIsDynamic", {{"classname", "path_corner"}}, 74, nullptr, 0, false, false,
                  "floating", false},
        ClassCase{"Quake1Monster", {{"classname", "monster_tarbaby"}}, 109, nullptr, 0, false, false, "fixed", true},
        ClassCase{"UnknownChangesNothing", {{"classname", "func_nothing_here"}}, 0, nullptr, 0, false, false, "",
                  false}),
    [](const ::testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.name); });

TEST_F(EntityText, PickupsLoadTheirSounds) {
    Entity& e = one(block({{"classname", "item_quad"}}));
    ASSERT_NE(e.trigger, nullptr);
    // wave() gives -2 for a sound that was not loaded, so this fails if the file name is wrong or
    // the load was skipped.
    EXPECT_EQ(e.trigger->pickup_sound, wave("sound/items/quaddamage.wav"));
    EXPECT_EQ(e.trigger->respawn_sound, wave("sound/items/poweruprespawn.wav"));
    EXPECT_STREQ(action_of(e.trigger).c_str(), "quaddamage");
    EXPECT_EQ(e.trigger->owner, &e);
    // A pick-up replaces a trigger made by an earlier key of the block.
    Entity& f = one(block({{"message", "x"}, {"classname", "weapon_nailgun"}}));
    EXPECT_STREQ(action_of(f.trigger).c_str(), "weapon_machinegun");
    EXPECT_EQ(f.trigger->pickup_sound, wave("sound/misc/w_pkup.wav"));
    // The code still tells the nailgun apart, though its action is that of the machinegun.
    EXPECT_EQ(f.ent_type, 123);
    EXPECT_FALSE(f.flags & ENT_LOGIC);
}

TEST_F(EntityText, MoversGetTheirAngleHeightAndSpin) {
    Entity& p = one(block({{"classname", "func_pendulum"}, {"angle", "270"}, {"height", "48"}}));
    EXPECT_EQ(p.ent_type, 44);
    ASSERT_NE(p.mover, nullptr);
    EXPECT_EQ(p.mover->angle, 270);
    EXPECT_FLOAT_EQ(p.mover->height, 48);
    // The two movers turn about different axes: the pendulum about x, the rotating one about y.
    EXPECT_FLOAT_EQ(p.rigid->angular_velocity.x, 10);
    Entity& r = one(block({{"classname", "func_rotating"}}));
    EXPECT_FLOAT_EQ(r.rigid->angular_velocity.y, 1);
}

TEST_F(EntityText, BrushModelsAreNumbersAfterTheStar) {
    Entity& e = one(block({{"model", "*12"}}));
    // A brush model also switches gravity off, while the mesh at the end of the test keeps it. -1
    // means no brush model, and it is also the answer to a negative, missing or overflowing
    // number.
    EXPECT_EQ(e.brush_model, 12);
    EXPECT_FALSE(e.rigid->flag(BODY_GRAVITY));
    EXPECT_EQ(one(block({{"model", "*-3"}})).brush_model, -1);
    EXPECT_EQ(one(block({{"model", "*"}})).brush_model, -1);
    EXPECT_EQ(one(block({{"model", "*99999999999"}})).brush_model, -1);
    // The per-model tables end the range a map entity may name.
    EXPECT_EQ(one(block({{"model", "*127"}})).brush_model, Bsp::max_models - 1);
    EXPECT_EQ(one(block({{"model", "*128"}})).brush_model, -1);
    Entity& mesh = one(block({{"model", "models/mapobjects/tree.md3"}}));
    EXPECT_EQ(mesh.brush_model, -1);
    EXPECT_TRUE(mesh.rigid->flag(BODY_GRAVITY));
}

TEST_F(EntityText, PortalCamerasGetTheirTarget) {
    // Set before the block is read, since parse() asks the engine for its setup at that moment.
    engine.res_scale = 0.5f;
    Entity& e = one(block({{"classname", "misc_portal_camera"}}));
    EXPECT_EQ(e.ent_type, 90);
    ASSERT_NE(e.portal_camera, nullptr);
    EXPECT_EQ(e.portal_camera->owner, &e);
    EXPECT_TRUE(e.flags & ENT_LOGIC);
    EXPECT_FALSE(e.rigid->flag(BODY_GRAVITY));
    Entity& s = one(block({{"classname", "misc_portal_surface"}}));
    EXPECT_EQ(s.ent_type, 89);
    EXPECT_NE(s.portal_camera, nullptr);
}

TEST_F(EntityText, MapNamesPassTheMapNameRuleBeforeBecomingAnAction) {
    // The value is wrapped as "maps/" + value + ".bsp", which adds 9 characters, and the result
    // may have 63. So 54 is the longest name that fits, and the last row's 57 makes 66.
    struct Row {
        const char* value;
        const char* action;
    } rows[] = {
        {"q3dm1", "map maps/q3dm1.bsp"},
        {"oa_ctf2-x.y", "map maps/oa_ctf2-x.y.bsp"},
        {"../../etc/passwd", ""},
        {"q3dm1;quit", ""},
        {"q3dm1 quit", ""},
        {"/abs", ""},
        {"", ""},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", ""},  // 57 + 9 characters is too long
    };
    for (const Row& r : rows) {
        Entity& e = one(block({{"map", r.value}}));
        // A refused name still leaves a trigger behind, but one whose action is empty.
        ASSERT_NE(e.trigger, nullptr);
        EXPECT_STREQ(action_of(e.trigger).c_str(), r.action) << r.value;
    }
    // The damage of a hurt zone is a number, never more command text.
    EXPECT_STREQ(action_of(one(block({{"dmg", "5;quit"}})).trigger).c_str(), "damage 5");
}

TEST_F(EntityText, NoiseSpeakersAndMessages) {
    // A noise reads the block's wait and name wherever they stand.
    Entity& e = one(block({{"noise", "sound/world/hum.wav"}, {"wait", "0"}, {"targetname", "t"}}));
    ASSERT_NE(e.trigger, nullptr);
    EXPECT_STREQ(e.trigger->noise, "sound/world/hum.wav");
    EXPECT_EQ(e.trigger->respawn_sound, wave("sound/world/hum.wav"));
    // The noise sets the timing here: a wait of 0 becomes 15, or 1 for a player sound, whose name
    // begins with a star. With no wait key the values are those of a plain noise, 30 and on.
    EXPECT_TRUE(e.trigger->hidden);
    EXPECT_TRUE(e.trigger->noise_on) << "a one-character name counts as none";
    EXPECT_FLOAT_EQ(e.trigger->wait, 15);
    // Without a wait of 0 the noise keeps the trigger's timing.
    Entity& plain = one(block({{"noise", "sound/world/hum.wav"}}));
    EXPECT_FLOAT_EQ(plain.trigger->wait, 30);
    EXPECT_TRUE(plain.trigger->noise_on);

    Entity& named = one(block({{"wait", "0"}, {"targetname", "tt"}, {"noise", "sound/world/hum.wav"}}));
    // "tt" has two characters and so counts as a real name: a named noise starts switched off,
    // unlike the one named "t" above.
    EXPECT_FALSE(named.trigger->noise_on);
    EXPECT_FLOAT_EQ(named.trigger->wait, 15);
    EXPECT_FLOAT_EQ(named.trigger->countdown, 15);

    Entity& fall = one(block({{"wait", "0"}, {"noise", "*falling1.wav"}}));
    EXPECT_TRUE(fall.trigger->noise_on);
    EXPECT_FLOAT_EQ(fall.trigger->wait, 1);
    EXPECT_EQ(fall.trigger->respawn_sound, -1) << "a player sound is no file";

    Entity& m = one(block({{"message", "Capture the space"}}));
    EXPECT_STREQ(m.trigger->message, "Capture the space");

    Entity& music = one(block({{"music", "music/sonic5.wav"}}));
    ASSERT_NE(music.speaker, nullptr);
    EXPECT_EQ(music.speaker->wave, wave("music/sonic5.wav"));
    EXPECT_EQ(music.speaker->owner, &music);
    // Sound names that may not reach a path load nothing.
    size_t loaded = engine.sound.waves.size();
    // The speaker itself is still made; only its sound is missing, as -1.
    EXPECT_EQ(one(block({{"music", "../../x.wav"}})).speaker->wave, -1);
    EXPECT_EQ(one(block({{"noise", "/../etc/x.wav"}})).trigger->respawn_sound, -1);
    // The escape ends at the dot, which is no hex digit, so the name holds one control character
    // followed by ".wav".
    EXPECT_EQ(one(block({{"noise", "sound/\x01.wav"}})).trigger->respawn_sound, -1);
    EXPECT_EQ(engine.sound.waves.size(), loaded);
}

// A speaker's trigger comes from its noise or wait key; its class then sets the timing: 1 when
// the wait is below 0.001, else 15. The block is read in its own order and in reverse, so the
// classname stands both before and after the keys that make the trigger.
TEST_F(EntityText, TargetSpeakerTimingWhereverTheClassnameStands) {
    // The speaker's rule comes last and sees what the other keys left. For PlayerSound the noise
    // first turns the wait of 0 into 1, which is not below 0.001, so the speaker makes it 15.
    // Without a noise the wait is still 0 or -1, and it becomes 1.
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> pairs;
        bool trigger;
        float wait;  // wait and countdown alike
        bool noise_on;
    } rows[] = {
        {"NoiseOnly", {{"classname", "target_speaker"}, {"noise", "sound/world/hum.wav"}}, true, 15, true},
        {"NoiseWaitZero",
         {{"classname", "target_speaker"}, {"noise", "sound/world/hum.wav"}, {"wait", "0"}},
         true,
         15,
         true},
        {"NamedNoise",
         {{"classname", "target_speaker"}, {"targetname", "sp"}, {"noise", "sound/world/hum.wav"}, {"wait", "0"}},
         true,
         15,
         false},
        {"PlayerSound", {{"classname", "target_speaker"}, {"noise", "*falling1.wav"}, {"wait", "0"}}, true, 15, true},
        {"LongWait", {{"classname", "target_speaker"}, {"noise", "sound/world/hum.wav"}, {"wait", "4"}}, true, 15,
         true},
        {"WaitZeroWithoutNoise", {{"classname", "target_speaker"}, {"wait", "0"}}, true, 1, false},
        {"NegativeWait", {{"classname", "target_speaker"}, {"wait", "-1"}}, true, 1, false},
        {"NothingMakesATrigger", {{"classname", "target_speaker"}, {"origin", "1 2 3"}}, false, 0, false},
    };
    for (const Row& r : rows) {
        for (bool reversed : {false, true}) {
            // A copy, so that reversing it leaves the row in order for the messages and the other
            // pass.
            auto pairs = r.pairs;
            if (reversed) std::reverse(pairs.begin(), pairs.end());
            // Adds the row and the order to each failure in this scope, including those reported
            // inside one().
            SCOPED_TRACE(std::string(r.name) + (reversed ? ", classname last" : ", classname first"));
            Entity& e = one(block(pairs));
            EXPECT_EQ(e.ent_type, 80);
            EXPECT_TRUE(e.flags & ENT_LOGIC);
            EXPECT_EQ(e.rigid->body_flags & (BODY_GRAVITY | BODY_NOCLIP | BODY_FLIGHT), BODY_NOCLIP | BODY_FLIGHT);
            if (!r.trigger) {
                EXPECT_EQ(e.trigger, nullptr);
                // The checks below read the trigger, so a row without one ends here, after its
                // type, flags and body were checked.
                continue;
            }
            ASSERT_NE(e.trigger, nullptr);
            EXPECT_FLOAT_EQ(e.trigger->wait, r.wait);
            EXPECT_FLOAT_EQ(e.trigger->countdown, r.wait);
            EXPECT_EQ(e.trigger->noise_on, r.noise_on);
        }
    }
    // The rule belongs to the speaker: another class with the same keys keeps the noise's timing.
    Entity& other = one(block({{"noise", "sound/world/hum.wav"}, {"classname", "target_relay"}}));
    ASSERT_NE(other.trigger, nullptr);
    // 30 and 0 are what the noise alone leaves, where a speaker with the same noise gets 15 for
    // both.
    EXPECT_FLOAT_EQ(other.trigger->wait, 30);
    EXPECT_FLOAT_EQ(other.trigger->countdown, 0);
}

TEST_F(EntityText, RepeatedKeysDoNotLeak) {
    // Each second component replaces the first; the sanitizer build checks nothing leaks.
    Entity& e = one(block({{"music", "music/a.wav"},
                           {"music", "music/b.wav"},
                           {"classname", "misc_portal_camera"},
                           {"classname", "misc_portal_camera"},
                           {"classname", "item_health"},
                           {"classname", "item_armor_body"}}));
    // The last classname wins: item_health would give 5, and item_armor_body after it gives 3
    // together with its own trigger.
    EXPECT_EQ(e.ent_type, 3);
    EXPECT_EQ(e.speaker->wave, wave("music/b.wav"));
    EXPECT_STREQ(action_of(e.trigger).c_str(), "armor 100");
}

// Single dots are allowed inside a name, but ".." is refused, as are a leading slash, a space and
// a backslash. The ending is matched with its case, and something must stand before it, so ".bsp"
// alone fails.
TEST(MapNameRule, AcceptsOnlyRelativeBspPathsOfSafeCharacters) {
    EXPECT_TRUE(safe_map_name("maps/q3dm1.bsp"));
    EXPECT_TRUE(safe_map_name("media/maps/oa-dm_1.v2.bsp"));
    EXPECT_FALSE(safe_map_name("maps/q3dm1.BSP"));
    EXPECT_FALSE(safe_map_name("maps/q3dm1"));
    EXPECT_FALSE(safe_map_name(".bsp"));
    EXPECT_FALSE(safe_map_name("/maps/q3dm1.bsp"));
    EXPECT_FALSE(safe_map_name("maps/../q3dm1.bsp"));
    EXPECT_FALSE(safe_map_name("maps/q3 dm1.bsp"));
    EXPECT_FALSE(safe_map_name("maps\\q3dm1.bsp"));
    EXPECT_FALSE(safe_map_name(nullptr));
    // The ending counts towards the limit: 59 + 4 gives 63, the longest accepted, and one letter
    // more is refused.
    EXPECT_TRUE(safe_map_name((std::string(59, 'a') + ".bsp").c_str()));   // 63 characters
    EXPECT_FALSE(safe_map_name((std::string(60, 'a') + ".bsp").c_str()));  // 64
}

}  // namespace
