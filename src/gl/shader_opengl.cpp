// The client's GLSL programs: build from media/glsl/ver440/, bind the attribute slots, look up the
// uniforms and upload them.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/entity.h"
#include "files/files.h"
#include "physics/geometry.h"
#include "render/graphics.h"
#include "render/light.h"
#include "render/shader.h"
#include "render/shader_wave.h"
#include "gl/shader_gl.h"

namespace {

// Builds GLSL programs from source files, binds their attribute slots before linking, looks up
// uniform locations and uploads values to them. Shader::init does the build for every class here:
// it compiles the stages given, calls prelink, links, and leaves program positive on success or -1
// on failure. The derived init then fetches locations, which a relink may change, so they are
// fetched after each build. glUniform calls act on the program in use, so Select has to come
// before Params and the uploading setters. mLight2 also keeps some values in fields, which its
// Select uploads again.
const char* stage_names[3] = {"vertex", "geometry", "fragment"};
const GLenum stage_types[3] = {GL_VERTEX_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER};

// Appends an info log, always terminated, after its heading.
void write_info_log(FILE* log, const char* heading, GLuint object, bool is_program) {
    // Stays 0 if the query fails or the object has no log, and the caller then gets its heading
    // followed by an empty text.
    GLint length = 0;
    if (is_program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length < 0) length = 0;
    // One byte more than the reported length, so text[length] below is inside the buffer even at
    // length 0.
    char* text = new char[(size_t)length + 1];
    text[0] = '\0';
    if (length > 0) {
        if (is_program)
            glGetProgramInfoLog(object, length + 1, nullptr, text);
        else
            glGetShaderInfoLog(object, length + 1, nullptr, text);
    }
    text[length] = '\0';
    // The log text goes through %s and not as the format itself, since a driver's message may
    // contain percent signs.
    if (log) fprintf(log, "%s%s", heading, text);
    delete[] text;
}

// Differs from particle_attributes only in slot 3, which is the normal here and the velocity
// there.
const char* const vertex_attributes[6] = {"attr_position", "attr_TexCoord", "attr_LightCoord",
                                          "attr_normal",   "attr_color",    "attr_tangent"};

// The font, global and post programs take position, texture coordinate and colour.
void bind_flat_attributes(GLuint program) {
    static const char* const names[3] = {"attr_position", "attr_TexCoord", "attr_color"};
    // Colour stays in slot 4, as in the six-attribute lists, so slots 2 and 3 are simply left
    // unbound by these programs.
    static const int slots[3] = {0, 1, 4};
    bind_attributes(program, names, slots, 3);
}

// "name[0]" to "name[count - 1]", one location each.
void locations(int program, const char* name, int* out, int count) {
    // Room for 95 characters and the terminator; snprintf cuts a longer name short, and the
    // look-up would then miss. For "depth" and k = 3 the element is "depth[3]".
    char element[96];
    for (int k = 0; k < count; k++) {
        snprintf(element, sizeof(element), "%s[%d]", name, k);
        out[k] = location(program, element);
    }
}

// Guards the per-stage setters: an index outside 0 to max_stage - 1 makes them do nothing instead
// of reading past the location arrays.
bool stage_ok(int i) { return i >= 0 && i < mLight2::max_stage; }

}  // namespace

// Takes effect only at the next link of the program, which is why the callers are prelink methods.
// Both arrays must hold at least count entries.
void bind_attributes(GLuint program, const char* const* names, const int* slots, int count) {
    for (int k = 0; k < count; k++) glBindAttribLocation(program, (GLuint)slots[k], names[k]);
}

// A const at namespace scope is private to its source file unless declared extern first, so this
// file must keep including gl/shader_gl.h for other files to link to these two arrays.
const char* const particle_attributes[6] = {"attr_position", "attr_TexCoord", "attr_LightCoord",
                                            "attr_velocity", "attr_color",    "attr_tangent"};
const int all_slots[6] = {0, 1, 2, 3, 4, 5};

int location(int program, const char* name) {
    // Both 0 (nothing built) and -1 (build failed) stop here, as GL would raise an error for them.
    // GL ignores uploads to location -1, so a caller may store the result unchecked.
    if (program <= 0) return -1;
    return glGetUniformLocation((GLuint)program, name);
}

// Base program.

void Shader::Select() { glUseProgram(program > 0 ? (GLuint)program : 0); }

Shader::~Shader() { destroy(); }

// Frees only what Shader::init makes. The textures, sample buffer and index buffer of derived
// classes are left alone, which lets them outlive a rebuild. It may be called repeatedly, since
// every name and pointer is cleared.
void Shader::destroy() {
    delete[] vertex_src;
    delete[] geometry_src;
    delete[] fragment_src;
    vertex_src = geometry_src = fragment_src = nullptr;
    // Names of 0 are ignored by GL; with no context current nothing was ever made.
    if (program_object) glDeleteProgram(program_object);
    // The program goes first because deleting it detaches its shaders. A shader still attached
    // would only be marked for deletion.
    if (vertex_shader) glDeleteShader(vertex_shader);
    if (geometry_shader) glDeleteShader(geometry_shader);
    if (fragment_shader) glDeleteShader(fragment_shader);
    program_object = 0;
    program = 0;
    vertex_shader = geometry_shader = fragment_shader = 0;
}

// Returns 0 on success and -1 on failure. A null path leaves that stage out, as mFont does with
// geometry. It starts with destroy, so the same object can be initialised again; after a failure
// the old program is already gone. The log is optional: if it can't be opened the build goes on
// without it.
int Shader::init(Graphics*, const char* vertex, const char* geometry, const char* fragment) {
    destroy();
    FILE* log = fopen("infolog.txt", "a");
    if (log) {
        GLint attribs = 0, max_texture = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribs);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
        const char* version = (const char*)glGetString(GL_VERSION);
        const char* renderer = (const char*)glGetString(GL_RENDERER);
        // glGetString returns null on error, and a null pointer must not reach %s.
        fprintf(log, "OpenGL Version %s\n", version ? version : "");
        fprintf(log, "OpenGL Renderer %s\n", renderer ? renderer : "");
        fprintf(log, "Max vertex attribs %d\n", attribs);
        fprintf(log, "Max texture size %dx%d\n", max_texture, max_texture);
    }
    // These three arrays share their index with stage_names and stage_types: 0 vertex, 1 geometry,
    // 2 fragment. A change of order has to be made in all five.
    const char* paths[3] = {vertex, geometry, fragment};
    char** sources[3] = {&vertex_src, &geometry_src, &fragment_src};
    unsigned* objects[3] = {&vertex_shader, &geometry_shader, &fragment_shader};
    // Failure is assumed until the link succeeds, so each goto done leaves with -1 without setting
    // anything.
    int result = -1;
    for (int s = 0; s < 3; s++) {
        if (!paths[s]) continue;
        *sources[s] = get_file(paths[s], nullptr);
        // What was loaded or compiled before a failure stays in the members, and the next destroy
        // releases it.
        if (!*sources[s]) {
            if (log) fprintf(log, "Unable to load %s shader %s\n", stage_names[s], paths[s]);
            goto done;
        }
        if (log) fprintf(log, "Loaded %s shader %s\n", stage_names[s], paths[s]);
        GLuint object = glCreateShader(stage_types[s]);
        *objects[s] = object;
        const GLchar* text = *sources[s];
        // With null lengths GL reads up to the terminating zero, so the loaded text must be
        // zero-terminated. GL takes its own copy, so the buffer can be released below.
        glShaderSource(object, 1, &text, nullptr);
        glCompileShader(object);
        GLint compiled = GL_FALSE;
        glGetShaderiv(object, GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE) {
            write_info_log(log, "Error compiling: ", object, false);
            goto done;
        }
        delete[] *sources[s];
        *sources[s] = nullptr;
    }
    program_object = glCreateProgram();
    for (int s = 0; s < 3; s++)
        if (paths[s]) glAttachShader(program_object, *objects[s]);
    // Set before prelink and the link; a failed link turns it into -1 at the end, while
    // program_object keeps the name so that destroy can still delete it.
    program = (int)program_object;
    // Attribute slots and transform feedback varyings count only if set before glLinkProgram, so
    // this call can't move below it.
    prelink();
    {
        // The enclosing braces are needed: C++ forbids the goto done jumps above to pass the
        // initialisation of linked if it were still in scope at the label.
        glLinkProgram(program_object);
        GLint linked = GL_FALSE;
        glGetProgramiv(program_object, GL_LINK_STATUS, &linked);
        if (linked == GL_TRUE) {
            if (log) fprintf(log, "Link successful\n");
            result = 0;
        } else {
            write_info_log(log, "Error linking: ", program_object, true);
        }
    }
done:
    if (log) fclose(log);
    // With -1 here Shader::Select binds program 0 and location answers -1, so a failed program is
    // inert.
    if (result != 0) program = -1;
    return result;
}

// Font.

int mFont::init(Graphics* gfx) {
    if (Shader::init(gfx, "media/glsl/ver440/font.vs", nullptr, "media/glsl/ver440/font.fs") != 0)
        return -1;
    loc_scale = location(program, "u_scale");
    loc_row = location(program, "u_row");
    loc_col = location(program, "u_col");
    loc_xpos = location(program, "u_xpos");
    loc_ypos = location(program, "u_ypos");
    loc_color = location(program, "u_color");
    loc_texture0 = location(program, "texture0");
    return 0;
}

void mFont::prelink() { bind_flat_attributes(program_object); }

// Characters index the atlas as unsigned bytes, so codes above 127 stay inside it.
void mFont::Params(char c, float x, float y, float scale, vec3& color) {
    // Through unsigned char a negative char can't give a negative cell. 'A' is 65: column 65 % 16
    // = 1 gives 0.0625, and row 15 - 65 / 16 = 11 gives 0.6875. Rows are counted from the opposite
    // end to the codes, hence the 15 minus.
    unsigned code = (unsigned char)c;
    glUniform1f(loc_scale, scale);
    glUniform1f(loc_col, (float)(code % 16) * 0.0625f);
    glUniform1f(loc_row, (float)(15 - code / 16) * 0.0625f);
    // Maps 0..1 screen coordinates to clip space with y turned over: (0, 0) becomes (-1, 1), the
    // top left corner, and (1, 1) becomes (1, -1).
    glUniform1f(loc_xpos, 2.0f * x - 1.0f);
    glUniform1f(loc_ypos, 2.0f * (1.0f - y) - 1.0f);
    glUniform3f(loc_color, color.x, color.y, color.z);
    glUniform1i(loc_texture0, 0);
}

// Global.

int Global::init(Graphics* gfx) {
    if (Shader::init(gfx, "media/glsl/ver440/global.vs", nullptr, "media/glsl/ver440/global.fs") != 0)
        return -1;
    loc_mvp = location(program, "mvp");
    loc_texture0 = location(program, "texture0");
    loc_depth = location(program, "u_depth");
    return 0;
}

void Global::prelink() { bind_flat_attributes(program_object); }

void Global::Params(matrix4& mvp, int depth) {
    // GL_FALSE means no transpose, so the matrix must already be stored column by column.
    glUniformMatrix4fv(loc_mvp, 1, GL_FALSE, mvp.m);
    glUniform1i(loc_texture0, 0);
    glUniform1i(loc_depth, depth);
}

// Post-processing.

int Post::init(Graphics* gfx) {
    if (Shader::init(gfx, "media/glsl/ver440/post.vs", nullptr, "media/glsl/ver440/post.fs") != 0)
        return -1;
    // Made once: the program is rebuilt on every map load and shader reload.
    for (unsigned& tex : work_texture) {
        // glIsTexture also catches a name left from a context that is gone, for which a new
        // texture is made.
        if (tex && glIsTexture(tex)) continue;
        glGenTextures(1, &tex);
        // A generated name becomes a texture only when first bound; without this the glIsTexture
        // test would fail at the next init.
        glBindTexture(GL_TEXTURE_2D, tex);
        // The default minifying filter expects mipmaps, and a texture without them would be
        // incomplete. Nearest needs none.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    loc_texture0 = location(program, "texture0");
    loc_texture1 = location(program, "texture1");
    loc_texture2 = location(program, "texture2");
    loc_tc_offset = location(program, "tc_offset");
    loc_type = location(program, "u_type");
    loc_time = location(program, "u_time");
    loc_dir = location(program, "u_dir");
    loc_xres = location(program, "u_xres");
    loc_yres = location(program, "u_yres");
    loc_amount = location(program, "u_amount");
    loc_strength = location(program, "u_strength");
    loc_scale = location(program, "u_scale");
    return 0;
}

void Post::prelink() {
    static const char* const names[2] = {"attr_position", "attr_TexCoord"};
    static const int slots[2] = {0, 1};
    bind_attributes(program_object, names, slots, 2);
}

void Post::Params(int type, int time) {
    glUniform1i(loc_texture0, 0);
    glUniform1i(loc_texture1, 1);
    glUniform1i(loc_texture2, 2);
    // Uploads the nine offsets that resize fills in, reading them as 18 consecutive floats, so
    // vec2 must stay two packed floats.
    glUniform2fv(loc_tc_offset, 9, &tc_offset[0].x);
    glUniform1i(loc_type, type);
    glUniform1i(loc_time, time);
}

// Sends the uniforms that Params leaves out. They stay in the program until sent again, so a pass
// that needs other values has to call this anew.
void Post::BloomParams(int dir, float amount, float strength, float scale, int xres, int yres) {
    glUniform1i(loc_dir, dir);
    glUniform1f(loc_amount, amount);
    glUniform1f(loc_strength, strength);
    glUniform1f(loc_scale, scale);
    glUniform1i(loc_xres, xres);
    glUniform1i(loc_yres, yres);
}

// Column-major over the 3 x 3 texel neighbourhood.
void Post::resize(int w, int h) {
    // A zero or negative size, as from a minimised window, counts as 1 and avoids a division by
    // zero. At 800 x 600 a texel is 0.00125 by about 0.00167.
    float dx = 1.0f / (float)(w > 0 ? w : 1), dy = 1.0f / (float)(h > 0 ? h : 1);
    // The index is (i + 1) * 3 + (j + 1), so y runs fastest: entry 0 is (-dx, -dy), entry 1 is
    // (-dx, 0) and entry 4 is the centre, (0, 0).
    int k = 0;
    for (int i = -1; i <= 1; i++)
        for (int j = -1; j <= 1; j++) tc_offset[k++] = vec2((float)i * dx, (float)j * dy);
}

// Screen-space ambient occlusion.

int ScreenSpace::init(Graphics* gfx) {
    if (Shader::init(gfx, "media/glsl/ver440/screen_space.vs", nullptr, "media/glsl/ver440/screen_space.fs") !=
        0) {
        return -1;
    }
    loc_radius = location(program, "ssao_radius");
    loc_object_level = location(program, "object_level");
    loc_ssao_level = location(program, "ssao_level");
    loc_randomize = location(program, "randomize_points");
    loc_point_count = location(program, "point_count");
    loc_width = location(program, "u_width");
    loc_height = location(program, "u_height");

    // The first num_samples entries are unit directions and the second num_samples are plain
    // random values. They are uploaded as one block, so the shader's uniform block has to use the
    // same order and count.
    vec4 data[2 * num_samples];
    for (int k = 0; k < num_samples; k++) {
        vec4 v;
        do {
            // x and y are stretched by 2r - 1 but z is not: a random value of 0.25 gives -0.5 in x
            // and 0.25 in z. Points outside the unit sphere are drawn again, since normalising
            // them too would crowd directions towards the corners of the box.
            v.x = 2.0f * random_float() - 1.0f;
            v.y = 2.0f * random_float() - 1.0f;
            v.z = random_float();
            v.w = 0.0f;
        } while (v.magnitude() > 1.0f);
        v.normalize();
        data[k] = v;
    }
    for (int k = 0; k < num_samples; k++) {
        vec4& r = data[num_samples + k];
        r.x = random_float();
        r.y = random_float();
        r.z = random_float();
        r.w = random_float();
    }
    // One buffer for the life of the object, refilled by every init.
    if (!sample_buffer || !glIsBuffer(sample_buffer)) glGenBuffers(1, &sample_buffer);
    // The first bind turns the generated name into a buffer, which the glIsBuffer test of a later
    // init relies on.
    glBindBuffer(GL_UNIFORM_BUFFER, sample_buffer);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(data), data, GL_STATIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    return 0;
}

void ScreenSpace::prelink() { bind_attributes(program_object, particle_attributes, all_slots, 6); }

void ScreenSpace::Params(float radius, float object_level, float ssao_level, bool randomize, int point_count,
                         int width, int height) {
    // The radius is meant for a width of 1000 and grows with the real one: 10 at width 1920 is
    // sent as 19.2.
    glUniform1f(loc_radius, radius * ((float)width / 1000.0f));
    glUniform1f(loc_object_level, object_level);
    glUniform1f(loc_ssao_level, ssao_level);
    glUniform1i(loc_randomize, randomize ? 1 : 0);
    glUniform1ui(loc_point_count, (GLuint)point_count);
    glUniform1ui(loc_width, (GLuint)width);
    glUniform1ui(loc_height, (GLuint)height);
    // Binding point 0 belongs to the context and not to the program, so another user of the point
    // could have replaced the buffer; it is bound again on each call.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, sample_buffer);
}

// Particle programs.

// ParticleUpdate: particles_opengl.cpp.

int ParticleRender::init(Graphics* gfx) {
    if (Shader::init(gfx, "media/glsl/ver440/particle_render.vs", "media/glsl/ver440/particle_render.gs",
                     "media/glsl/ver440/particle_render.fs") != 0)
        return -1;
    loc_mvp = location(program, "u_mvp");
    loc_quad1 = location(program, "u_quad1");
    loc_quad2 = location(program, "u_quad2");
    loc_texture0 = location(program, "u_texture0");
    loc_xshift = location(program, "u_xshift");
    loc_yshift = location(program, "u_yshift");
    loc_zshift = location(program, "u_zshift");
    // The indices outlive the program (rebuilt on every map load); made again only when the
    // capacity they are for changed.
    const int wanted = (int)ParticleUpdate::max_particles > min_indices ? (int)ParticleUpdate::max_particles : min_indices;
    // Stands after the uniform look-ups on purpose, as those are needed for each new program even
    // when the indices are kept.
    if (index_buffer && glIsBuffer((GLuint)index_buffer) && index_count == wanted) return 0;
    if (index_buffer) gfx->DeleteIndexBuffer(index_buffer);
    std::vector<unsigned> indices((size_t)wanted);
    // Index i names vertex i, so a range of indices draws the same range of particles.
    for (int i = 0; i < wanted; i++) indices[(size_t)i] = (unsigned)i;
    index_buffer = gfx->CreateIndexBuffer(indices.data(), wanted);
    index_count = wanted;
    return 0;
}

void ParticleRender::prelink() { bind_attributes(program_object, particle_attributes, all_slots, 6); }

void ParticleRender::Params(matrix4& mvp, vec3& quad1, vec3& quad2, float xshift, float yshift, float zshift) {
    glUniformMatrix4fv(loc_mvp, 1, GL_FALSE, mvp.m);
    glUniform3f(loc_quad1, quad1.x, quad1.y, quad1.z);
    glUniform3f(loc_quad2, quad2.x, quad2.y, quad2.z);
    glUniform1i(loc_texture0, 0);
    glUniform1f(loc_xshift, xshift);
    glUniform1f(loc_yshift, yshift);
    glUniform1f(loc_zshift, zshift);
}

// Draws count points from start, both first fitted into the index buffer. With 1000 indices, start
// 900 and count 200 draw 100 points.
void ParticleRender::render(Graphics& gfx, int start, int vbo, int count) {
    if (start < 0) start = 0;
    if (count < 0) count = 0;
    if (start > index_count) start = index_count;
    // Compared by subtraction because start + count could overflow an int; start is already within
    // range here, so the difference isn't negative.
    if (count > index_count - start) count = index_count - start;
    // Depth is switched off for the particles and on again after the draw, whatever it was before
    // the call.
    gfx.Depth(false);
    gfx.SelectVertexBuffer(vbo);
    gfx.SelectIndexBuffer(index_buffer);
    gfx.DrawArrayPoint(start, 0, (unsigned)count, count);
    gfx.Depth(true);
}

// Lighting program.

int mLight2::init(Graphics* gfx, bool full) {
    // These defaults are set before the build, so settings made through the setters are lost at
    // each init and have to be applied again.
    num_shadowmap = max_shadowmap;
    max_lights = max_uploaded_lights;
    contrast = 1.0f;
    brightness = 0.0f;
    exposure = 1.0f;
    normalmap = -1.0f;
    // Both variants go through the same look-ups below. A uniform that the chosen one lacks gets
    // -1, and uploads to it do nothing.
    const char* fragment = full ? "media/glsl/ver440/mlighting3.fs" : "media/glsl/ver440/mlighting3_nothing.fs";
    if (Shader::init(gfx, "media/glsl/ver440/mlighting3.vs", nullptr, fragment) != 0)
        return -1;
    alpha = -1.0f;
    loc_mvp = location(program, "mvp");
    locations(program, "shadow_matrix", loc_shadow_matrix, max_shadowmap);
    locations(program, "u_shadow_light", loc_shadow_light, max_shadowmap);
    locations(program, "tex", loc_tex, max_stage);
    loc_texture_lightmap = location(program, "texture_lightmap");
    loc_texture_normalmap = location(program, "texture_normalmap");
    locations(program, "depth", loc_depth_map, max_shadowmap);
    locations(program, "u_tcmod_scroll", loc_tcmod_scroll, max_stage);
    locations(program, "u_tcmod_scale", loc_tcmod_scale, max_stage);
    locations(program, "u_tcmod_sin", loc_tcmod_sin, max_stage);
    locations(program, "u_tcmod_cos", loc_tcmod_cos, max_stage);
    locations(program, "u_env", loc_env, max_stage);
    locations(program, "u_water", loc_water, max_stage);
    locations(program, "u_rgbgen_scale", loc_rgbgen_scale, max_stage);
    locations(program, "u_alphatest", loc_alphatest, max_stage);
    loc_alpha = location(program, "u_alpha");
    loc_portal = location(program, "u_portal");
    loc_normalmap = location(program, "u_normalmap");
    loc_time = location(program, "u_time");
    loc_ambient = location(program, "u_ambient");
    loc_lightmap = location(program, "u_lightmap");
    loc_brightness = location(program, "u_brightness");
    loc_exposure = location(program, "u_exposure");
    loc_contrast = location(program, "u_contrast");
    loc_shadowmap = location(program, "u_shadowmap");
    loc_lightmap_stage = location(program, "u_lightmap_stage");
    loc_overbright = location(program, "u_overbright");
    loc_depth = location(program, "u_depth");
    loc_num_lights = location(program, "u_num_lights");
    loc_num_shadowmap = location(program, "u_num_shadowmap");
    loc_position = location(program, "u_position");
    loc_color = location(program, "u_color");
    loc_tone = location(program, "u_tone");
    loc_fog = location(program, "u_fog");
    loc_fog_start = location(program, "u_fog_start");
    loc_fog_end = location(program, "u_fog_end");
    loc_fog_color = location(program, "u_fog_color");
    // Four separate uniforms, u_clip0 to u_clip3, and not an array, so the locations helper can't
    // be used.
    char name[16];
    for (int k = 0; k < 4; k++) {
        snprintf(name, sizeof(name), "u_clip%d", k);
        loc_clip[k] = location(program, name);
    }
    return 0;
}

void mLight2::prelink() { bind_attributes(program_object, vertex_attributes, all_slots, 6); }

// A program that failed to build binds nothing and uploads nothing.
void mLight2::Select() {
    Shader::Select();
    if (!usable()) return;
    // Sampler units and stored settings are sent on each bind, and the per-stage values go back to
    // neutral. Overrides for a surface therefore have to follow Select, or they are wiped here.
    glUniform1i(loc_num_shadowmap, num_shadowmap);
    // Texture units are shared out as 0 upward for the stages, 8 for the lightmap, 9 for the
    // normal map and 10 upward for the shadow maps. More than eight stages would run into the
    // lightmap's unit.
    for (int k = 0; k < max_stage; k++) glUniform1i(loc_tex[k], k);
    // Sends -1 and not the alpha field, so a value given to set_alpha lasts only until the next
    // Select.
    glUniform1f(loc_alpha, -1.0f);
    glUniform1f(loc_normalmap, normalmap);
    for (int k = 0; k < max_shadowmap; k++) glUniform1i(loc_depth_map[k], 10 + k);
    for (int k = 0; k < max_shadowmap; k++) glUniform1i(loc_shadow_light[k], -1);
    glUniform1f(loc_fog, fog);
    glUniform1f(loc_fog_start, fog_start);
    glUniform1f(loc_fog_end, fog_end);
    glUniform3f(loc_fog_color, fog_color.x, fog_color.y, fog_color.z);
    glUniform1i(loc_texture_lightmap, 8);
    glUniform1i(loc_texture_normalmap, 9);
    glUniform1i(loc_tone, tone);
    // No scroll, scale 1, a rotation of zero (sine 0, cosine 1), colour scale 1 and no environment
    // mapping, so one surface's effects don't carry over to the next. u_water and u_alphatest are
    // not among them and keep their last values.
    for (int k = 0; k < max_stage; k++) {
        glUniform2f(loc_tcmod_scroll[k], 0.0f, 0.0f);
        glUniform2f(loc_tcmod_scale[k], 1.0f, 1.0f);
        glUniform1f(loc_rgbgen_scale[k], 1.0f);
        glUniform1f(loc_tcmod_sin[k], 0.0f);
        glUniform1f(loc_tcmod_cos[k], 1.0f);
        glUniform1i(loc_env[k], 0);
    }
    glUniform1f(loc_ambient, ambient);
    glUniform1f(loc_lightmap, lightmap);
    glUniform1f(loc_brightness, brightness);
    glUniform1f(loc_exposure, exposure);
    glUniform1f(loc_contrast, contrast);
    glUniform1f(loc_shadowmap, shadowmap);
    glUniform1i(loc_lightmap_stage, 0);
    glUniform1f(loc_overbright, 1.0f);
}

// Light positions go relative to the eye. Never more entries than the list holds.
void mLight2::Params(matrix4& mvp, std::vector<Light*>& lights, unsigned long count, vec3& eye, int tick) {
    vec4 position[max_uploaded_lights];
    vec4 color[max_uploaded_lights];
    // The limits are applied before narrowing to int, so a huge count can't turn negative. A count
    // of 50 with 12 lights in the list gives 12, then at most max_uploaded_lights, the size of the
    // two arrays.
    unsigned long n = count < lights.size() ? count : lights.size();
    int c = n < (unsigned long)max_uploaded_lights ? (int)n : max_uploaded_lights;
    for (int k = 0; k < c; k++) {
        Light* light = lights[k];
        if (!light || !light->active || !light->owner) continue;
        // With the owner at (100, 50, 0) and the eye at (90, 50, 0) the shader gets (10, 0, 0).
        vec3 p = light->owner->position - eye;
        position[k] = vec4(p.x, p.y, p.z, light->position_w);
        // The fourth colour component carries the scaled intensity: 1000 is sent as 2.0.
        color[k] = vec4(light->color.x, light->color.y, light->color.z, light->intensity / 500.0f);
    }
    glUniformMatrix4fv(loc_mvp, 1, GL_FALSE, mvp.m);
    glUniform1i(loc_time, tick);
    // max_lights limits only the number the shader is told; the arrays are still uploaded with c
    // entries. With c = 8 and max_lights = 2 it is told 2.
    glUniform1i(loc_num_lights, c < max_lights ? c : max_lights);
    if (c > 0) {
        // Reads c * 4 consecutive floats, so vec4 must stay four packed floats.
        glUniform4fv(loc_position, c, &position[0].x);
        glUniform4fv(loc_color, c, &color[0].x);
    }
    // Records the entries uploaded, before the max_lights limit.
    num_lights = c;
}

// Uploads without storing: the next Select brings back the ambient and lightmap fields, and the
// next Params the light count. set_lightmap is the one that lasts.
void mLight2::set_light(float ambient_in, float lightmap_in, int count) {
    glUniform1i(loc_num_lights, count);
    glUniform1f(loc_ambient, ambient_in);
    glUniform1f(loc_lightmap, lightmap_in);
}

void mLight2::set_fog(float fog_in, float start, float end, vec3& color) {
    if (std::fabs(fog_in - fog) < 0.0001f) return;
    // Stored as well as uploaded, so that the fog applies at once and Select sends it again on
    // later binds.
    fog = fog_in;
    fog_start = start;
    fog_end = end;
    fog_color = color;
    glUniform1f(loc_fog, fog);
    glUniform1f(loc_fog_start, fog_start);
    glUniform1f(loc_fog_end, fog_end);
    glUniform3f(loc_fog_color, color.x, color.y, color.z);
}

// Reads four planes. The clip distances are enabled in the context, not in the program, so they
// stay on for later draws with other programs until someone disables them.
void mLight2::set_clip(vec4* planes) {
    for (int k = 0; k < 4; k++) {
        glUniform4f(loc_clip[k], planes[k].x, planes[k].y, planes[k].z, planes[k].w);
        glEnable(GL_CLIP_DISTANCE0 + (GLenum)k);
    }
}

void mLight2::set_matrix(matrix4& mvp) { glUniformMatrix4fv(loc_mvp, 1, GL_FALSE, mvp.m); }

// An index outside the shadow map slots is ignored, as it would read past the location array.
void mLight2::set_shadow_matrix(int i, matrix4& m) {
    if (i < 0 || i >= max_shadowmap) return;
    glUniformMatrix4fv(loc_shadow_matrix[i], 1, GL_FALSE, m.m);
}

// Select puts every slot back to -1, so this has to be called again after each bind.
void mLight2::set_shadow_light(int i, int k) {
    if (i < 0 || i >= max_shadowmap) return;
    glUniform1i(loc_shadow_light[i], k);
}

void mLight2::set_alpha(float a) {
    alpha = a;
    glUniform1f(loc_alpha, a);
}

void mLight2::set_lightmap(float v) {
    lightmap = v;
    glUniform1f(loc_lightmap, v);
}

void mLight2::set_lightmap_stage(int v) { glUniform1i(loc_lightmap_stage, v); }
void mLight2::set_overbright(float v) { glUniform1f(loc_overbright, v); }

void mLight2::set_normalmap(int n) {
    normalmap = (float)n;
    glUniform1i(loc_normalmap, n);
}

void mLight2::set_num_shadowmap(int n) {
    num_shadowmap = n;
    glUniform1i(loc_num_shadowmap, n);
}

void mLight2::set_tone(int t) {
    tone = t;
    glUniform1i(loc_tone, t);
}

void mLight2::set_depth(int v) { glUniform1i(loc_depth, v); }
void mLight2::portal(int v) { glUniform1i(loc_portal, v); }

// This setter and the next four only store: the value reaches the shader at the next Select, so
// calling them on a program already bound changes nothing yet.
void mLight2::set_ambient(float v) { ambient = v; }
void mLight2::set_brightness(float v) { brightness = v; }
void mLight2::set_exposure(float v) { exposure = v; }
void mLight2::set_contrast(float v) { contrast = v; }
void mLight2::set_shadowmap(float v) { shadowmap = v; }
// Takes effect at the next Params, and can lower the light count there but not lift it above
// max_uploaded_lights.
void mLight2::set_max(int n) { max_lights = n; }

void mLight2::tcmod_scroll(vec2& v, int i) {
    if (stage_ok(i)) glUniform2f(loc_tcmod_scroll[i], v.x, v.y);
}

void mLight2::tcmod_scale(vec2& v, int i) {
    if (stage_ok(i)) glUniform2f(loc_tcmod_scale[i], v.x, v.y);
}

void mLight2::tcmod_rotate(float degrees, int i) {
    if (!stage_ok(i)) return;
    // Degrees to radians; 90 gives a sine of 1 and a cosine of about 0. The pair is computed once
    // here instead of in the shader.
    float angle = degrees * 3.1415927f / 180.0f;
    glUniform1f(loc_tcmod_sin[i], std::sin(angle));
    glUniform1f(loc_tcmod_cos[i], std::cos(angle));
}

void mLight2::rgbgen_scale(int i, float v) {
    if (stage_ok(i)) glUniform1f(loc_rgbgen_scale[i], v);
}

void mLight2::envmap(int i, int v) {
    if (stage_ok(i)) glUniform1i(loc_env[i], v);
}

// Select doesn't reset this uniform, nor the one alphatest sets, so a stage that used it must be
// set back to 0 by the caller.
void mLight2::turb(int i, int v) {
    if (stage_ok(i)) glUniform1i(loc_water[i], v);
}

void mLight2::alphatest(int i, int v) {
    if (stage_ok(i)) glUniform1i(loc_alphatest[i], v);
}

// Writes the same uniform as tcmod_scale, so for one stage the later call wins. The wave's value
// at t scales both axes alike.
void mLight2::tcmod_stretch(const wave_form_t& w, int t, int i) {
    if (!stage_ok(i)) return;
    const float s = wave::value(w, WAVE_STRETCH, t);
    glUniform2f(loc_tcmod_scale[i], s, s);
}

// Shares its uniform with rgbgen_scale: the wave's value replaces a fixed scale set before it on
// that stage, and the other way round.
void mLight2::rgbgen_wave(const wave_form_t& w, int t, int i) {
    if (stage_ok(i)) glUniform1f(loc_rgbgen_scale[i], wave::value(w, WAVE_COLOR, t));
}
