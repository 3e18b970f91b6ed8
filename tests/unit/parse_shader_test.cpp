// The .shader script reader: records and names, line ends, comments, body and stage keywords,
// and the bounds of every copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "map/parse.h"

namespace {

using F = blend_factor_t;

// Holds what one run of the reader leaves behind, so a test can check records, rewritten text and
// printed messages together. parse() fills all three members from one script, and most tests here
// go through it; the blend cases and the null checks call the handlers directly. The destructor
// deletes the records in the list, so a Parsed owns them and is passed by reference: a copy would
// hold the same pointers and delete them again.
struct Parsed {
    std::vector<surface_t*> list;
    std::string text;  // the script after parsing (lower-cased in place)
    std::string out;   // what the reader printed
    ~Parsed() {
        for (surface_t* s : list) delete s;
    }
    size_t size() const { return list.size(); }
    // at() throws on a bad index, so a missing record fails the test instead of reading past the
    // list.
    surface_t& operator[](size_t i) { return *list.at(i); }
};

// Runs the reader on a private copy of the script. The file name has a default because only the
// test of the exact record cares which name is stored.
void parse(Parsed& p, const std::string& script, const char* file = "scripts/test.shader") {
    // The reader changes its input in place, so it gets a writable buffer and the caller's string
    // stays as it was.
    std::vector<char> buffer(script.begin(), script.end());
    // A vector built from string iterators has no terminator, and the reader is given no length,
    // so the zero is added by hand.
    buffer.push_back('\0');
    // gtest allows one stdout capture at a time, so this must be closed before another parse()
    // starts. Messages are kept for the tests to search.
    testing::internal::CaptureStdout();
    parse_shader(buffer.data(), p.list, file);
    p.out = testing::internal::GetCapturedStdout();
    // Copied before the buffer goes out of scope. The copy stops at the first zero byte.
    p.text = buffer.data();
}

// Replaces each newline with the given ending and copies all other characters. The input should
// hold bare newlines only: a carriage return already there is kept, so "a\r\n" with the ending
// "\r\n" would become "a\r\r\n".
std::string with_line_ends(const std::string& lf_script, const char* end) {
    std::string s;
    for (char c : lf_script) {
        if (c == '\n')
            s += end;
        else
            s += c;
    }
    return s;
}

// The blend line is in mixed case on purpose, so that the first test can see the text being
// lower-cased.
const char* const example =
    "// a comment line\n"
    "textures/a/b\n"
    "{\n"
    "\tsurfaceparm nolightmap\n"
    "\t{\n"
    "\t\tmap textures/a/b.tga\n"
    "\t\tblendFunc GL_ONE GL_ONE\n"
    "\t}\n"
    "}\n";

TEST(ParseShader, ExampleGivesItsExactRecord) {
    Parsed p;
    parse(p, with_line_ends(example, "\r\n"), "scripts/a.shader");
    ASSERT_EQ(p.size(), 1u);

    // Starts from zero because the whole record is compared below. Unused stages, unset flags and
    // the bytes behind each string's terminator all have to match as well.
    surface_t want{};
    strcpy(want.file, "scripts/a.shader");
    strcpy(want.name, "textures/a/b");
    want.nolightmap = true;
    want.num_stage = 1;
    want.stage[0].map = true;
    strcpy(want.stage[0].map_file, "textures/a/b.tga");
    want.stage[0].blend = BLEND_ADD;
    // Catches any field the reader sets beyond those named above. The single checks after it add
    // nothing to the coverage but show which field differs when this one fails.
    EXPECT_EQ(memcmp(&p[0], &want, sizeof(want)), 0);
    EXPECT_STREQ(p[0].name, "textures/a/b");
    EXPECT_STREQ(p[0].stage[0].map_file, "textures/a/b.tga");
    EXPECT_EQ(p[0].stage[0].blend, BLEND_ADD);
    EXPECT_EQ(p[0].num_stage, 1u);
    // The text is lower-cased in place.
    EXPECT_NE(p.text.find("blendfunc gl_one gl_one"), std::string::npos);
}

TEST(ParseShader, EveryLineEndGivesTheSameRecords) {
    Parsed crlf, lf, cr, mixed;
    // All four runs use the default file name. The name is stored in the record, so a different
    // one would break the byte comparison.
    parse(crlf, with_line_ends(example, "\r\n"));
    parse(lf, example);
    parse(cr, with_line_ends(example, "\r"));
    // Mixes all three line ends within one script and leaves the last brace without any, so the
    // end of the text has to close the record too.
    parse(mixed, "// a comment line\r\ntextures/a/b\r{\n\tsurfaceparm nolightmap\r\n\t{\n\t\tmap textures/a/b.tga\r"
                 "\t\tblendFunc GL_ONE GL_ONE\n\t}\r\n}");
    for (Parsed* p : {&lf, &cr, &mixed}) {
        ASSERT_EQ(p->size(), 1u);
        EXPECT_EQ(memcmp(&(*p)[0], &crlf[0], sizeof(surface_t)), 0) << (*p)[0].name;
    }
}

TEST(ParseShader, NamesComeFromEveryTopLevelBlock) {
    Parsed p;
    parse(p,
          "\n\n   textures/first\n{\n}\n"  // blank lines before the first name
          "textures/second{\n{\nmap x.tga\n}\n}\n"
          "}\n"                                  // a stray brace
          "/* a block comment with textures/fake\n{ braces }\n*/\n"
          "textures/third // named here\n"
          "{ cull none }\n"
          "{\n}\n"                              // a block without a name
          "models/fourth\n{\n\t{\n\t\tmap $lightmap\n\t}\n}");
    // Four names give four records. The name inside the block comment gives none, and neither does
    // the nameless block, which must not take over the name of the third one before it.
    ASSERT_EQ(p.size(), 4u);
    EXPECT_STREQ(p[0].name, "textures/first");
    EXPECT_STREQ(p[1].name, "textures/second");
    EXPECT_STREQ(p[2].name, "textures/third");
    EXPECT_STREQ(p[3].name, "models/fourth");
    EXPECT_EQ(p[1].num_stage, 1u);
    EXPECT_STREQ(p[1].stage[0].map_file, "x.tga");
    EXPECT_EQ(p[2].cull, CULL_NONE);
    EXPECT_TRUE(p[3].stage[0].lightmap);
    EXPECT_NE(p.out.find("Shader block without a name"), std::string::npos);
}

TEST(ParseShader, CommentsAndStrayWhiteSpaceAreSkipped) {
    Parsed p;
    parse(p,
          "textures/c\t \n"
          "{   // body\n"
          "   surfaceparm   nodraw  // why\n"
          "\tqer_editorimage textures/c.tga /* inline */ \n"
          "\t{ /* stage */\n"
          "\t\tmap textures/x.tga // comment\n"
          "\t\tblendfunc /* odd */ add\n"
          "\t}\n"
          "}\n");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_STREQ(p[0].name, "textures/c");
    EXPECT_TRUE(p[0].nodraw);
    ASSERT_EQ(p[0].num_stage, 1u);
    EXPECT_TRUE(p[0].stage[0].map);
    EXPECT_STREQ(p[0].stage[0].map_file, "textures/x.tga");
    // The comment stands between the keyword and its argument, so the two must still join up as
    // "blendfunc add".
    EXPECT_EQ(p[0].stage[0].blend, BLEND_ADD);
}

TEST(ParseShader, SeveralStageCommandsMayShareALine) {
    Parsed p;
    // Commands here are split by keywords and braces and not only by line ends. The second stage
    // closes and the third opens on the same line, as "} {".
    parse(p,
          "textures/one\n{\n"
          "\t{\t\tmap $lightmap \t\tblendfunc filter\t\trgbGen identity\t}\n"
          "\t{ clampmap textures/sfx/jc2.jpg tcMod stretch sin 1.2 .8 0 1.5\n"
          "\t\trgbgen identity } { map $lightmap blendfunc gl_dst_color gl_one_minus_dst_alpha rgbgen identity tcgen "
          "lightmap }\n"
          "}\n");
    ASSERT_EQ(p.size(), 1u);
    ASSERT_EQ(p[0].num_stage, 3u);
    const stage_t* s = p[0].stage;
    EXPECT_TRUE(s[0].lightmap && s[0].rgbgen_identity);
    EXPECT_EQ(s[0].blend, BLEND_FILTER);
    // "map $lightmap" sets the lightmap flag alone, so it is not mistaken for a texture file.
    EXPECT_FALSE(s[0].map);
    EXPECT_TRUE(s[1].clampmap);
    EXPECT_STREQ(s[1].clampmap_file, "textures/sfx/jc2.jpg");
    EXPECT_EQ(s[1].stretch.func, WAVE_SIN);
    // The numbers after the wave name are base, amplitude, phase and frequency: "sin 1.2 .8 0 1.5"
    // gives base 1.2 and frequency 1.5.
    EXPECT_FLOAT_EQ(s[1].stretch.base, 1.2f);
    EXPECT_FLOAT_EQ(s[1].stretch.frequency, 1.5f);
    EXPECT_TRUE(s[1].rgbgen_identity);
    EXPECT_TRUE(s[2].lightmap && s[2].rgbgen_identity);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(s[2].blend, (blend_t{F::DST_COLOR, F::ONE_MINUS_DST_ALPHA, true}));
}

// One stage line and its expected result. Lines are in lower case because handle_stage is called
// directly here, without the lower-casing done by parse_shader. In refused rows the blend member
// is not read.
struct BlendCase {
    const char* line;
    bool supported;  // false: refused with a message, the stage keeps no blend
    blend_t blend;
};

class ParseShaderBlend : public testing::TestWithParam<BlendCase> {};

TEST_P(ParseShaderBlend, FactorsMatchAsWholeWords) {
    const BlendCase& c = GetParam();
    stage_t st{};
    testing::internal::CaptureStdout();
    handle_stage(c.line, &st);
    std::string out = testing::internal::GetCapturedStdout();

    stage_t want{};
    if (c.supported) {
        want.blend = c.blend;
        EXPECT_EQ(out.find("Unsupported blendfunc"), std::string::npos) << out;
    } else {
        EXPECT_NE(out.find(std::string("Unsupported blendfunc ") + c.line), std::string::npos) << out;
    }
    EXPECT_EQ(st.blend, want.blend) << c.line;
    // Compares the whole stage, so a blend line that sets any other field fails, and a refused
    // line must leave the stage all zero.
    EXPECT_EQ(memcmp(&st, &want, sizeof(st)), 0) << c.line;
}

// The refused rows include near misses of accepted ones. "gl_zero gl_one" is the beginning of
// "gl_zero gl_one_minus_src_color", and "gl_src_alpha gl_one" is the beginning of an accepted
// pair, so comparing only prefixes would get both wrong.
const BlendCase blend_cases[] = {
    {"blendfunc add", true, BLEND_ADD},
    {"blendfunc filter", true, BLEND_FILTER},
    {"blendfunc blend", true, BLEND_ALPHA},
    {"blendfunc gl_src_alpha gl_one_minus_src_alpha", true, BLEND_ALPHA},
    {"blendfunc gl_zero gl_one", true, {F::ZERO, F::ONE, true}},
    {"blendfunc gl_one gl_zero", true, {F::ONE, F::ZERO, true}},
    {"blendfunc gl_one gl_one", true, BLEND_ADD},
    {"blendfunc gl_one gl_src_color", true, {F::ONE, F::SRC_COLOR, true}},
    {"blendfunc gl_dst_color gl_zero", true, BLEND_FILTER},
    {"blendfunc gl_dst_color gl_one_minus_dst_alpha", true, {F::DST_COLOR, F::ONE_MINUS_DST_ALPHA, true}},
    {"blendfunc gl_dst_color gl_one", true, {F::DST_COLOR, F::ONE, true}},
    {"blendfunc gl_dst_color gl_src_alpha", true, {F::DST_COLOR, F::SRC_ALPHA, true}},
    {"blendfunc gl_one_minus_src_alpha gl_src_alpha", true, {F::ONE_MINUS_SRC_ALPHA, F::SRC_ALPHA, true}},
    {"blendfunc gl_one gl_src_alpha", true, {F::ONE, F::SRC_ALPHA, true}},
    {"blendfunc gl_one_minus_dst_color gl_zero", true, {F::ONE_MINUS_DST_COLOR, F::ZERO, true}},
    {"blendfunc gl_zero gl_src_color", true, {F::ZERO, F::SRC_COLOR, true}},
    {"blendfunc gl_dst_color gl_src_color", true, {F::DST_COLOR, F::SRC_COLOR, true}},
    {"blendfunc gl_zero gl_src_alpha", true, {F::ZERO, F::SRC_ALPHA, true}},
    // Longer factor names are other factors, not these pairs; known factors in another pair are refused.
    {"blendfunc gl_zero gl_one_minus_src_color", false, {}},
    {"blendfunc gl_one gl_one_minus_src_alpha", false, {}},
    {"blendfunc gl_dst_color gl_one_minus_src_alpha", false, {}},
    {"blendfunc gl_src_alpha gl_one", false, {}},
    {"blendfunc gl_dst_colour gl_zero", false, {}},
    {"blendfunc gl_on", false, {}},
    {"blendfunc", false, {}},
};

// Cases are numbered by their position in the table, from 0, so a row added in the middle shifts
// the names of the tests after it.
INSTANTIATE_TEST_SUITE_P(Pairs, ParseShaderBlend, testing::ValuesIn(blend_cases));

TEST(ParseShader, BodyKeywords) {
    Parsed p;
    parse(p,
          "textures/k\n{\n"
          "nomipmaps\nnopicmip\npolygonOffset\n"
          "surfaceparm areaportal\nsurfaceparm origin\nsurfaceparm trans\nsurfaceparm water\n"
          "surfaceparm hint\n"
          "fogparms ( 0.5 0.25 1 ) 300\n"
          "q3map_sun 1 .5 .25 100 45 60\n"
          "q3map_sunext 1 1 1 1 1 1 1 1\n"
          "q3map_surfacelight 1000\n"
          "cull twosided\n"
          "deformVertexes move 1 2 3 4 5 6\n"
          "sort additive\n"
          "}\n"
          "textures/portal\n{\nportal\ncull disable\ndeformvertexes wave 100 sin 3 0 0 0\n}\n"
          "textures/sky\n{\nsurfaceparm sky\nsurfaceparm nodrop\ncull backside\nq3map_sun 1 1 1\n}\n");
    ASSERT_EQ(p.size(), 3u);
    const surface_t& k = p[0];
    EXPECT_TRUE(k.nomipmaps && k.nopicmip && k.polygon_offset);
    EXPECT_TRUE(k.areaportal);
    // "areaportal" contains the word "portal", which is a keyword of its own, so a substring match
    // would set this flag.
    EXPECT_FALSE(k.portal);
    EXPECT_TRUE(k.clusterportal);  // surfaceparm origin
    EXPECT_TRUE(k.trans && k.water);
    EXPECT_NE(p.out.find("Unknown surfaceparm [surfaceparm hint]\n"), std::string::npos) << p.out;
    EXPECT_TRUE(k.fogparms);
    // The parentheses are skipped: "( 0.5 0.25 1 ) 300" gives three colour values and then the
    // distance.
    EXPECT_EQ(k.fog_color, vec3(0.5f, 0.25f, 1));
    EXPECT_EQ(k.fog_distance, 300);
    EXPECT_TRUE(k.sun);
    // The q3map_sunext line comes later in the script with nothing but ones. If it were matched as
    // q3map_sun, it would overwrite this colour and the parameters with 1, 1, 1.
    EXPECT_EQ(k.sun_color, vec3(1, .5f, .25f));
    EXPECT_EQ(k.sun_params, vec3(100, 45, 60));
    EXPECT_TRUE(k.surfacelight);
    EXPECT_EQ(k.surfacelight_value, 1000);
    EXPECT_EQ(k.cull, CULL_NONE) << "twosided";
    EXPECT_TRUE(k.deform);
    EXPECT_STREQ(k.deform_type, "move");
    // Index 5 is the sixth number after the type word, the last one on the line.
    EXPECT_FLOAT_EQ(k.deform_params[5], 6);

    const surface_t& portal = p[1];
    EXPECT_TRUE(portal.portal);
    EXPECT_EQ(portal.cull, CULL_NONE) << "disable";
    EXPECT_FALSE(portal.deform);  // a word among the numbers
    const surface_t& sky = p[2];
    EXPECT_TRUE(sky.sky && sky.nodrop);
    EXPECT_EQ(sky.cull, CULL_BACK);
    EXPECT_FALSE(sky.sun);  // three numbers are not enough
}

TEST(ParseShader, StageKeywords) {
    Parsed p;
    parse(p,
          "textures/s\n{\n"
          "{\nmap textures/a.tga\nrgbGen identityLighting\nalphaFunc GE128\ntcMod scroll 0.5 0\ntcGen environment\n}\n"
          "{\nanimmap 8 textures/f1.tga  textures/f2.tga\nalphaFunc GT0\ntcmod scroll 0.5\ntcmod rotate 30\n"
          "depthWrite\n}\n"
          "{\nclampmap textures/c.tga\nalphafunc LT128\ntcmod scale 2 3\ntcmod turb 0 .1 0 1\n"
          "rgbgen wave sawtooth 0 1 0 2\n}\n"
          "{\nmap textures/d.tga\nalphafunc ge64\nrgbgen wave noise 0 1 0 2\ntcmod stretch square 1 2\n"
          "tcmod stretch inversesawtooth 1 2 3 4\nanimmap fast a.tga\n}\n"
          "}\n");
    ASSERT_EQ(p.size(), 1u);
    ASSERT_EQ(p[0].num_stage, 4u);
    const stage_t* s = p[0].stage;

    // identityLighting sets the same flag as identity.
    EXPECT_TRUE(s[0].map && s[0].rgbgen_identity && s[0].tcgen_environment);
    EXPECT_EQ(s[0].alpha_func, ALPHA_GE128);
    EXPECT_TRUE(s[0].tcmod_scroll);
    EXPECT_FLOAT_EQ(s[0].scroll.x, 0.5f);
    EXPECT_FLOAT_EQ(s[0].scroll.y, 0);

    EXPECT_TRUE(s[1].animmap);
    EXPECT_FLOAT_EQ(s[1].animmap_freq, 8);
    // The text after the keyword is kept as one string, frequency included, with the double space
    // in the script reduced to one.
    EXPECT_STREQ(s[1].animmap_text, "8 textures/f1.tga textures/f2.tga");
    EXPECT_EQ(s[1].alpha_func, ALPHA_GT0);
    EXPECT_FALSE(s[1].tcmod_scroll);  // one number is not enough
    EXPECT_TRUE(s[1].tcmod_rotate);
    EXPECT_FLOAT_EQ(s[1].rotate_speed, 30);
    EXPECT_TRUE(s[1].depthwrite);
    EXPECT_FALSE(s[1].map);

    EXPECT_TRUE(s[2].clampmap && s[2].tcmod_scale);
    EXPECT_EQ(s[2].alpha_func, ALPHA_LT128);
    // turb names no wave in the script, yet its function is stored as a sine. Its numbers follow
    // the same order as the other waves, so "0 .1 0 1" has amplitude .1.
    EXPECT_EQ(s[2].turb.func, WAVE_SIN);
    EXPECT_EQ(s[2].rgbgen_wave.func, WAVE_SAWTOOTH);
    EXPECT_STREQ(s[2].clampmap_file, "textures/c.tga");
    EXPECT_FLOAT_EQ(s[2].scale.y, 3);
    EXPECT_FLOAT_EQ(s[2].turb.amplitude, .1f);
    EXPECT_FLOAT_EQ(s[2].rgbgen_wave.frequency, 2);

    EXPECT_EQ(s[3].alpha_func, ALPHA_NONE);
    EXPECT_NE(p.out.find("Unsupported alpha func alphafunc ge64"), std::string::npos) << p.out;
    EXPECT_EQ(s[3].rgbgen_wave.func, WAVE_NONE) << "noise is not read";
    // The incomplete square line is dropped and the complete line after it takes effect. The name
    // also ends in "sawtooth", so it has to be matched whole.
    EXPECT_EQ(s[3].stretch.func, WAVE_INVERSE_SAWTOOTH) << "the square lacks its numbers";
    EXPECT_FLOAT_EQ(s[3].stretch.phase, 3);
    // "fast" is not a number, so the command has no frequency and is refused.
    EXPECT_FALSE(s[3].animmap);
}

TEST(ParseShader, StageCountsAreBounded) {
    std::string six, ten;
    for (int i = 0; i < 6; i++) six += "{\nmap six" + std::to_string(i) + ".tga\n}\n";
    for (int i = 0; i < 10; i++) ten += "{\nmap ten" + std::to_string(i) + ".tga\n}\n";
    Parsed p;
    // The overfull shader stands between two ordinary ones, so anything it left behind would show
    // in the last record.
    parse(p, "textures/six\n{\n" + six + "}\ntextures/ten\n{\n" + ten + "}\ntextures/last\n{\n" + six + "}\n");
    ASSERT_EQ(p.size(), 3u);
    // At most four are drawn, for every record alike; eight are kept.
    for (size_t i = 0; i < 3; i++) EXPECT_EQ(p[i].num_stage, 4u) << p[i].name;
    // The stage count stops at four, but the sixth stage is still stored at index 5.
    EXPECT_STREQ(p[0].stage[5].map_file, "six5.tga");
    // Index 7 is the last slot kept. ten8 and ten9 are dropped with the message checked below.
    EXPECT_STREQ(p[1].stage[7].map_file, "ten7.tga");
    EXPECT_STREQ(p[2].stage[0].map_file, "six0.tga");
    EXPECT_NE(p.out.find("Shader textures/ten has more than 8 stages"), std::string::npos);
}

TEST(ParseShader, LongLinesAndNamesAreRefusedNotCut) {
    const std::string long_name = "textures/" + std::string(130, 'n');
    const std::string long_map = "textures/" + std::string(125, 'm') + ".tga";  // 138 characters
    // 616 characters, starting with a valid command. A reader that cut the line instead of
    // refusing it would set the sky flag.
    const std::string long_line = "surfaceparm sky " + std::string(600, 'x');
    // 9 + 25 * 19 = 484 characters. This line must be accepted, so the line limit lies between it
    // and the 616 above.
    const std::string long_anim = "animmap 1" + [] {
        std::string s;
        for (int i = 0; i < 25; i++) s += " textures/frame.tga";
        return s;
    }();
    Parsed p;
    parse(p, long_name + "\n{\nsurfaceparm nodraw\n}\n" +
                 "textures/ok\n{\n" + long_line + "\n{\nmap " + long_map + "\n}\n{\n" + long_anim + "\n}\n}\n");
    // The block under the refused name gives no record, though its body is well formed.
    ASSERT_EQ(p.size(), 1u);
    EXPECT_STREQ(p[0].name, "textures/ok");
    EXPECT_FALSE(p[0].sky);
    // The stage whose texture name is refused still counts as a stage; it just has no map.
    ASSERT_EQ(p[0].num_stage, 2u);
    EXPECT_FALSE(p[0].stage[0].map);
    EXPECT_STREQ(p[0].stage[0].map_file, "");
    EXPECT_TRUE(p[0].stage[1].animmap);
    // substr(8) drops "animmap " and leaves 476 characters, all of which must survive.
    EXPECT_EQ(std::string(p[0].stage[1].animmap_text), long_anim.substr(8));
    EXPECT_NE(p.out.find("Shader name too long"), std::string::npos);
    EXPECT_NE(p.out.find("Line too long"), std::string::npos);
    EXPECT_NE(p.out.find("Texture name too long"), std::string::npos);

    // The longest that fit are kept whole.
    const std::string name127 = "textures/" + std::string(118, 'n');
    // 9 + 114 + 4 = 127 characters, or 128 bytes with the terminator. The shader name has the same
    // length, as 9 + 118.
    const std::string map127 = "textures/" + std::string(114, 'm') + ".tga";
    Parsed q;
    parse(q, name127 + "\n{\n{\nmap " + map127 + "\n}\n}\n");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(std::string(q[0].name), name127);
    EXPECT_EQ(std::string(q[0].stage[0].map_file), map127);
}

TEST(ParseShader, UnfinishedScriptsKeepWhatWasRead) {
    Parsed p;
    // The text ends inside a stage, with two braces open and no line end after the map command,
    // which must still be carried out.
    parse(p, "textures/open\n{\nsurfaceparm sky\n{\nmap textures/o.tga");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_TRUE(p[0].sky);
    EXPECT_STREQ(p[0].stage[0].map_file, "textures/o.tga");

    Parsed q;
    // The open comment swallows the rest of the text, braces included. The record was already
    // begun and is kept.
    parse(q, "textures/comment\n{\n/* never closed { }");
    ASSERT_EQ(q.size(), 1u);

    Parsed e;
    parse(e, "");
    EXPECT_EQ(e.size(), 0u);
    parse_shader(nullptr, e.list, "none");
    // The handlers are called with a null text, a null target or both. They have to return without
    // writing, and the list must still be empty afterwards.
    handle_command("surfaceparm sky", nullptr);
    handle_command(nullptr, nullptr);
    handle_stage(nullptr, nullptr);
    handle_stage("map x.tga", nullptr);
    EXPECT_EQ(e.size(), 0u);
}

}  // namespace
