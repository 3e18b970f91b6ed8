// The GLSL programs of media/glsl/ver440: each builds with no error in infolog.txt, its attributes
// sit at the slots of the vertex layout and its uniforms are there; failed builds bind nothing.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/entity.h"
#include "render/light.h"
#include "render/shader.h"
#include "support/gl_fixture.h"

namespace {

// Builds the GLSL programs through their C++ wrappers in a live context and inspects the result
// from outside, through GL queries and the text of infolog.txt. A table of cases drives the
// general check of attributes and uniforms; the other tests look closely at one program's buffers,
// parameters or failure path. Log and shader paths are relative, so the tests depend on the
// working directory, and builds append to the log, so some tests remove it to see a single block.
// A file that cannot be opened reads as an empty string.
std::string read_text(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The active attributes of a linked program by name, with their locations.
std::map<std::string, int> active_attributes(GLuint program) {
    std::map<std::string, int> out;
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; i++) {
        char name[128];
        GLint size = 0;
        GLenum type = 0;
        // The index i only enumerates; it is not the slot, so the location has to be asked for by
        // name. Built-in inputs such as gl_VertexID can be listed too, with location -1.
        glGetActiveAttrib(program, (GLuint)i, sizeof(name), nullptr, &size, &type, name);
        out[name] = glGetAttribLocation(program, name);
    }
    return out;
}

// One row of the build table. make creates the wrapper and init casts the Shader reference back to
// its concrete type, so both must name the same class. Going through a lambda lets init calls with
// different arguments share one signature, as the extra bool of mLight2 shows.
struct ProgramCase {
    const char* name;
    std::function<int(Shader&, Graphics&)> init;
    std::function<Shader*()> make;
    std::map<std::string, int> slots;           // every attribute the program binds
    std::vector<std::string> required_attributes;  // those its sources must use
    std::vector<std::string> uniforms;
};

const std::map<std::string, int> flat_slots = {{"attr_position", 0}, {"attr_TexCoord", 1}, {"attr_color", 4}};
const std::map<std::string, int> particle_slots = {{"attr_position", 0}, {"attr_TexCoord", 1},
                                                   {"attr_LightCoord", 2}, {"attr_velocity", 3},
                                                   {"attr_color", 4}, {"attr_tangent", 5}};
// Slot 3 carries attr_normal here and attr_velocity in particle_slots; the other five names and
// slots agree.
const std::map<std::string, int> lighting_slots = {{"attr_position", 0}, {"attr_TexCoord", 1},
                                                   {"attr_LightCoord", 2}, {"attr_normal", 3},
                                                   {"attr_color", 4}, {"attr_tangent", 5}};

std::vector<std::string> elements(const char* name, int n) {
    std::vector<std::string> out;
    for (int k = 0; k < n; k++) out.push_back(std::string(name) + "[" + std::to_string(k) + "]");
    return out;
}

// Builds 164 names: 28 written out, 9 arrays of 4, 2 arrays of 18 and the 64 elements of
// u_position. Asking for the last element of an array also shows that the linked program keeps the
// array at least that long. The bare name u_position and u_position[0] share one location.
std::vector<std::string> lighting_uniforms() {
    std::vector<std::string> u = {"mvp", "texture_lightmap", "texture_normalmap", "u_alpha", "u_portal",
                                  "u_normalmap", "u_time", "u_ambient", "u_lightmap", "u_brightness",
                                  "u_exposure", "u_contrast", "u_shadowmap", "u_lightmap_stage", "u_depth",
                                  "u_num_lights", "u_num_shadowmap", "u_position", "u_color", "u_tone", "u_fog",
                                  "u_fog_start", "u_fog_end", "u_fog_color", "u_clip0", "u_clip1", "u_clip2",
                                  "u_clip3"};
    for (const char* a : {"tex", "u_tcmod_scroll", "u_tcmod_scale", "u_tcmod_sin", "u_tcmod_cos", "u_env",
                          "u_water", "u_rgbgen_scale", "u_alphatest"})
        for (auto& e : elements(a, 4)) u.push_back(e);
    for (const char* a : {"shadow_matrix", "depth"})
        for (auto& e : elements(a, 18)) u.push_back(e);
    for (auto& e : elements("u_position", 64)) u.push_back(e);
    return u;
}

// mLight2 appears twice: built with true it must use six attributes and the whole uniform list,
// built with false only two attributes and four uniforms are demanded, while the slot table stays
// the same.
std::vector<ProgramCase> program_cases() {
    return {
        {"font", [](Shader& s, Graphics& g) { return ((mFont&)s).init(&g); }, [] { return (Shader*)new mFont(); },
         flat_slots, {"attr_position", "attr_TexCoord", "attr_color"},
         {"u_scale", "u_row", "u_col", "u_xpos", "u_ypos", "u_color", "texture0"}},
        {"global", [](Shader& s, Graphics& g) { return ((Global&)s).init(&g); },
         [] { return (Shader*)new Global(); }, flat_slots, {"attr_position", "attr_TexCoord"},
         {"mvp", "texture0", "u_depth"}},
        {"post", [](Shader& s, Graphics& g) { return ((Post&)s).init(&g); }, [] { return (Shader*)new Post(); },
         {{"attr_position", 0}, {"attr_TexCoord", 1}}, {"attr_position", "attr_TexCoord"},
         {"texture0", "texture1", "texture2", "tc_offset", "u_type", "u_time", "u_dir", "u_xres", "u_yres",
          "u_amount", "u_strength", "u_scale"}},
        {"screen_space", [](Shader& s, Graphics& g) { return ((ScreenSpace&)s).init(&g); },
         [] { return (Shader*)new ScreenSpace(); }, particle_slots, {"attr_position", "attr_TexCoord"},
         {"ssao_radius", "object_level", "ssao_level", "randomize_points", "point_count", "u_width", "u_height"}},
        {"mlighting3", [](Shader& s, Graphics& g) { return ((mLight2&)s).init(&g, true); },
         [] { return (Shader*)new mLight2(); }, lighting_slots,
         {"attr_position", "attr_TexCoord", "attr_LightCoord", "attr_normal", "attr_color", "attr_tangent"},
         lighting_uniforms()},
        {"mlighting3_nothing", [](Shader& s, Graphics& g) { return ((mLight2&)s).init(&g, false); },
         [] { return (Shader*)new mLight2(); }, lighting_slots, {"attr_position", "attr_TexCoord"},
         {"mvp", "u_alpha", "u_lightmap", "u_ambient"}},
        {"particle_update", [](Shader& s, Graphics& g) { return ((ParticleUpdate&)s).init(&g); },
         [] { return (Shader*)new ParticleUpdate(); }, particle_slots,
         {"attr_position", "attr_TexCoord", "attr_LightCoord", "attr_velocity", "attr_color", "attr_tangent"},
         {"u_emit_position", "u_emit_vel_min", "u_emit_vel_range", "u_gravity", "u_seed", "u_emit_size",
          "u_emit_life_min", "u_emit_life_range", "u_delta_time", "u_emit_color", "u_emit_num",
          "u_emit_births"}},
        {"particle_render", [](Shader& s, Graphics& g) { return ((ParticleRender&)s).init(&g); },
         [] { return (Shader*)new ParticleRender(); }, particle_slots,
         {"attr_position", "attr_LightCoord", "attr_color", "attr_tangent"},
         {"u_mvp", "u_quad1", "u_quad2", "u_texture0", "u_xshift", "u_yshift", "u_zshift"}},
    };
}

using ShaderGL = GLFixture;

// slots is the upper limit and required_attributes the lower one: an active attribute outside
// slots fails, and one in slots that is not active is accepted unless it is required. The linker
// drops unused inputs, so global may lack attr_color, while font must keep all three.
TEST_F(ShaderGL, EveryProgramBuildsWithItsSlotsAndUniforms) {
    for (const ProgramCase& c : program_cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Shader> shader(c.make());
        ASSERT_EQ(c.init(*shader, gfx), 0) << read_text("infolog.txt");
        ASSERT_GT(shader->program, 0);
        GLuint program = (GLuint)shader->program;
        std::map<std::string, int> active = active_attributes(program);
        for (auto& a : active) {
            auto slot = c.slots.find(a.first);
            ASSERT_NE(slot, c.slots.end()) << "unbound attribute " << a.first;
            EXPECT_EQ(a.second, slot->second) << a.first;
        }
        for (const std::string& a : c.required_attributes) EXPECT_EQ(active.count(a), 1u) << a << " is unused";
        for (const std::string& u : c.uniforms) EXPECT_NE(glGetUniformLocation(program, u.c_str()), -1) << u;
    }
    // Builds append, so this one read covers the blocks of all cases above; "Error" matches both
    // compile and link messages, "Unable" a source that did not load.
    std::string log = read_text("infolog.txt");
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unable"), std::string::npos) << log;
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(ShaderGL, LogBlockOfASuccessfulBuild) {
    Global global;
    ASSERT_EQ(global.init(&gfx), 0);
    std::string log = read_text("infolog.txt");
    GLint attribs = 0, size = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribs);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // The comparison is with the whole file, so it also demands that nothing was logged before
    // this build. Version, renderer and limits come from the live context, which keeps the
    // expected text independent of the driver.
    std::string expected = std::string("OpenGL Version ") + (const char*)glGetString(GL_VERSION) +
                           "\nOpenGL Renderer " + (const char*)glGetString(GL_RENDERER) + "\nMax vertex attribs " +
                           std::to_string(attribs) + "\nMax texture size " + std::to_string(size) + "x" +
                           std::to_string(size) +
                           "\nLoaded vertex shader media/glsl/ver440/global.vs\n"
                           "Loaded fragment shader media/glsl/ver440/global.fs\nLink successful\n";
    EXPECT_EQ(log, expected);
    ASSERT_EQ(global.init(&gfx), 0);
    EXPECT_EQ(read_text("infolog.txt"), expected + expected) << "every build appends its block";
}

TEST_F(ShaderGL, ScreenSpaceSampleBuffer) {
    ScreenSpace ssao;
    ASSERT_EQ(ssao.init(&gfx), 0);
    GLuint program = (GLuint)ssao.program;
    GLuint block = glGetUniformBlockIndex(program, "ssao_kernel");
    ASSERT_NE(block, GL_INVALID_INDEX);
    GLint size = 0, binding = -1;
    glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_BINDING, &binding);
    // 8192 bytes are 2048 floats, or 512 vectors of four: 256 sample directions, then 256 vectors
    // with components in [0, 1) that start at float 1024.
    EXPECT_EQ(size, 8192);
    EXPECT_EQ(binding, 0);
    std::vector<float> data(2048);
    glBindBuffer(GL_UNIFORM_BUFFER, ssao.sample_buffer);
    glGetBufferSubData(GL_UNIFORM_BUFFER, 0, 8192, data.data());
    for (int k = 0; k < 256; k++) {
        const float* v = &data[(size_t)k * 4];
        float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        EXPECT_NEAR(length, 1.0f, 0.01f) << "sample " << k;
        EXPECT_GE(v[2], 0.0f) << "sample " << k << " lies in the upper hemisphere";
        EXPECT_EQ(v[3], 0.0f);
        const float* r = &data[(size_t)(256 + k) * 4];
        for (int i = 0; i < 4; i++) EXPECT_TRUE(r[i] >= 0.0f && r[i] < 1.0f);
    }
    unsigned buffer = ssao.sample_buffer;
    ASSERT_EQ(ssao.init(&gfx), 0);
    EXPECT_EQ(ssao.sample_buffer, buffer) << "a rebuild refills the one buffer";

    program = (GLuint)ssao.program;
    ssao.Select();
    // The radius is scaled by width over height: 0.5 * 2000 / 1000 = 1.0, and 0.5 * 500 / 1000 =
    // 0.25 below, where an integer division would give 0.
    ssao.Params(0.5f, 2.0f, 0.75f, true, 8, 2000, 1000);
    GLfloat radius = 0;
    glGetUniformfv(program, ssao.loc_radius, &radius);
    EXPECT_FLOAT_EQ(radius, 1.0f);
    ssao.Params(0.5f, 2.0f, 0.75f, true, 8, 500, 1000);
    glGetUniformfv(program, ssao.loc_radius, &radius);
    EXPECT_FLOAT_EQ(radius, 0.25f) << "the width scale is a float division";
    GLuint count = 0;
    glGetUniformuiv(program, ssao.loc_point_count, &count);
    EXPECT_EQ(count, 8u);
    GLint bound = 0;
    // Asks for the indexed binding point 0, the one the block uses; the glBindBuffer above set
    // only the general target and could not satisfy this.
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &bound);
    EXPECT_EQ((GLuint)bound, ssao.sample_buffer);
}

// Transform feedback writes the six outputs back to back into one buffer, so their order and sizes
// are checked one by one and their sum against vertex_t: 12 + 8 + 8 + 12 + 4 + 16 = 60 bytes. With
// another total, the captured records would no longer have the stride of a vertex.
TEST_F(ShaderGL, ParticleUpdateCapturesOneVertexRecord) {
    ParticleUpdate update;
    ASSERT_EQ(update.init(&gfx), 0) << read_text("infolog.txt");
    GLuint program = (GLuint)update.program;
    GLint count = 0, mode = 0;
    glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_VARYINGS, &count);
    glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_BUFFER_MODE, &mode);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(mode, GL_INTERLEAVED_ATTRIBS);
    const char* names[6] = {"vary_position", "vary_TexCoord", "vary_LightCoord",
                            "vary_velocity", "vary_color",    "vary_tangent"};
    const int bytes[6] = {12, 8, 8, 12, 4, 16};
    int total = 0;
    for (int i = 0; i < 6; i++) {
        char name[64];
        GLsizei size = 0;
        GLenum type = 0;
        glGetTransformFeedbackVarying(program, (GLuint)i, sizeof(name), nullptr, &size, &type, name);
        EXPECT_STREQ(name, names[i]);
        int component = type == GL_FLOAT_VEC3 ? 12 : type == GL_FLOAT_VEC2 ? 8 : type == GL_FLOAT_VEC4 ? 16 : 4;
        EXPECT_EQ(component, bytes[i]) << names[i];
        total += component * size;
    }
    EXPECT_EQ(total, (int)sizeof(vertex_t));
}

// Replaces the scratch media/glsl link by a directory of its own holding copies of the named
// source files, so a test can leave files out or write broken ones.
void private_glsl(ScratchMedia& scratch, const std::vector<std::string>& copies) {
    // remove takes away the link, not the directory it points to. It has to come first, or the
    // writes below would go through the link into the directory behind it.
    std::filesystem::remove("media/glsl");
    std::filesystem::create_directories("media/glsl/ver440");
    for (const std::string& name : copies)
        scratch.write("media/glsl/ver440/" + name,
                      read_text(ScratchMedia::source_media() + "/glsl/ver440/" + name));
}

// With post.fs missing: the log block stops after the missing stage and nothing stays bound.
TEST_F(ShaderGL, MissingSourceFailsAndBindsNothing) {
    private_glsl(*scratch, {"post.vs", "global.vs", "global.fs"});
    Global global;
    Post post;
    ASSERT_EQ(global.init(&gfx), 0);
    global.Select();
    // Drops the block of the successful global build, whose "Link successful" would defeat the
    // check below that no link was logged.
    remove("infolog.txt");
    EXPECT_EQ(post.init(&gfx), -1);
    EXPECT_EQ(post.program, -1);
    std::string log = read_text("infolog.txt");
    EXPECT_NE(log.find("Max texture size"), std::string::npos);
    EXPECT_NE(log.find("Loaded vertex shader media/glsl/ver440/post.vs\n"
                       "Unable to load fragment shader media/glsl/ver440/post.fs\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Link"), std::string::npos);
    post.Select();
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0) << "a failed program binds none rather than leave the last one bound";
    global.Select();
    gfx.SelectShader(post.program);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    EXPECT_FALSE(gfx.error_check());
}

// Runs one wrapper through both failures, with destroy after each. After a failed compile the
// shader names and source text remain on the object, after a failed link the program name; destroy
// has to release them, and the same object is then built again.
TEST_F(ShaderGL, CompileAndLinkErrorsAreLoggedAndCleanedUp) {
    private_glsl(*scratch, {"font.vs"});
    scratch->write("media/glsl/ver440/font.fs", "#version 440 core\nvoid main() { this is not glsl; }\n");
    mFont font;
    EXPECT_EQ(font.init(&gfx), -1);
    EXPECT_EQ(font.program, -1);
    std::string log = read_text("infolog.txt");
    size_t at = log.find("Error compiling: ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_GT(log.size(), at + 20) << "the compiler's message follows";
    EXPECT_NE(font.fragment_src, nullptr) << "the failed stage's text stays until destroy";
    // The names are copied because the checks after destroy need them whatever destroy leaves in
    // the fields.
    unsigned vs = font.vertex_shader, fs = font.fragment_shader;
    EXPECT_TRUE(glIsShader(vs));
    font.destroy();
    EXPECT_FALSE(glIsShader(vs));
    EXPECT_FALSE(glIsShader(fs));
    EXPECT_EQ(font.fragment_src, nullptr);

    // A link error: the fragment stage reads an output the vertex stage does not write.
    scratch->write("media/glsl/ver440/font.vs", "#version 440 core\nvoid main() { gl_Position = vec4(0.0); }\n");
    // Both stages compile on their own; the unmatched input shows only when they are linked, and
    // it has to be used in main to count as an error.
    scratch->write("media/glsl/ver440/font.fs",
                   "#version 440 core\nin vec2 missing;\nout vec4 c;\nvoid main() { c = vec4(missing, 0.0, 1.0); }\n");
    remove("infolog.txt");
    EXPECT_EQ(font.init(&gfx), -1);
    log = read_text("infolog.txt");
    EXPECT_NE(log.find("Error linking: "), std::string::npos) << log;
    unsigned object = font.program_object;
    EXPECT_TRUE(glIsProgram(object)) << "the program's name is kept for destroy";
    font.destroy();
    EXPECT_FALSE(glIsProgram(object));
    glGetError();
}

TEST_F(ShaderGL, DestroyOfAnUnbuiltProgramIsHarmless) {
    Post post;
    post.destroy();
    post.destroy();
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(ShaderGL, FontParamsPickTheGlyphCell) {
    mFont font;
    ASSERT_EQ(font.init(&gfx), 0);
    font.Select();
    GLuint p = (GLuint)font.program;
    vec3 white(1, 1, 1);
    auto get = [&](int loc) {
        GLfloat v = 0;
        glGetUniformfv(p, loc, &v);
        return v;
    };
    // The expected values describe a grid of 16 by 16 cells: 'A' is 65 = 4 * 16 + 1, so the column
    // is 1/16 and the row, which runs the other way, (15 - 4) / 16 = 0.6875. Positions from 0 to 1
    // map to -1 to 1, with y turned over.
    font.Params('A', 0.0f, 0.0f, 0.025f, white);
    EXPECT_FLOAT_EQ(get(font.loc_col), 0.0625f);
    EXPECT_FLOAT_EQ(get(font.loc_row), 0.6875f);
    EXPECT_FLOAT_EQ(get(font.loc_xpos), -1.0f);
    EXPECT_FLOAT_EQ(get(font.loc_ypos), 1.0f);
    EXPECT_FLOAT_EQ(get(font.loc_scale), 0.025f);
    // 200 = 12 * 16 + 8 gives column 8/16 and row (15 - 12) / 16. Where char is signed the code
    // arrives as -56, so it must be converted before it is split. The position gives 2 * 0.5 - 1 =
    // 0 and 1 - 2 * 0.75 = -0.5.
    font.Params((char)200, 0.5f, 0.75f, 0.025f, white);
    EXPECT_FLOAT_EQ(get(font.loc_col), 0.5f) << "codes above 127 index as unsigned";
    EXPECT_FLOAT_EQ(get(font.loc_row), 0.1875f);
    EXPECT_FLOAT_EQ(get(font.loc_xpos), 0.0f);
    EXPECT_FLOAT_EQ(get(font.loc_ypos), -0.5f);
}

TEST_F(ShaderGL, PostOffsetsAndParams) {
    Post post;
    ASSERT_EQ(post.init(&gfx), 0);
    // glIsTexture is true only after a name has been bound once, so this shows more than that
    // names were generated.
    for (unsigned t : post.work_texture) EXPECT_TRUE(glIsTexture(t));
    unsigned first = post.work_texture[0];
    ASSERT_EQ(post.init(&gfx), 0);
    EXPECT_EQ(post.work_texture[0], first) << "the work textures are made once";
    // The offsets follow this size, while the value at loc_yres comes from the last argument of
    // BloomParams: the heights differ, 1024 and 768, so a mix-up would show.
    post.resize(1024, 1024);
    post.Select();
    post.Params(5, 77);
    post.BloomParams(1, 20.0f, 0.5f, 0.9f, 1024, 768);
    GLuint p = (GLuint)post.program;
    GLfloat offsets[18];
    for (int i = 0; i < 9; i++) {
        std::string name = "tc_offset[" + std::to_string(i) + "]";
        glGetUniformfv(p, glGetUniformLocation(p, name.c_str()), &offsets[i * 2]);
    }
    const float d = 1.0f / 1024.0f;
    // The nine pairs form a 3 by 3 block in which y changes fastest: pair i is ((i / 3 - 1) * d,
    // (i % 3 - 1) * d), so i = 5 is (0, d).
    const float expected[18] = {-d, -d, -d, 0, -d, d, 0, -d, 0, 0, 0, d, d, -d, d, 0, d, d};
    for (int i = 0; i < 18; i++) EXPECT_FLOAT_EQ(offsets[i], expected[i]) << i;
    GLint type = 0, yres = 0;
    glGetUniformiv(p, post.loc_type, &type);
    glGetUniformiv(p, post.loc_yres, &yres);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(yres, 768);
    GLfloat scale = 0;
    glGetUniformfv(p, post.loc_scale, &scale);
    EXPECT_FLOAT_EQ(scale, 0.9f);
}

}  // namespace
