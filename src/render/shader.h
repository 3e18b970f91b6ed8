// The GLSL programs. Each loads its sources from media/glsl/ver440/, binds the vertex_t attribute
// slots before linking and appends a log of every build to infolog.txt. The client's bodies are in
// shader_opengl.cpp, the server build's empty ones in win32/null_shader.cpp.
#pragma once

#include <vector>

#include "math/matrix.h"
#include "math/vector.h"
#include "render/render_state.h"
#include "render/graphics.h"
#include "render/particles.h"

class Graphics;
class Light;

class Shader {
public:
    // The source text of each stage while it is compiled (owned; null otherwise).
    char* vertex_src = nullptr;
    char* geometry_src = nullptr;
    char* fragment_src = nullptr;
    // The program to use; -1 when it failed to build (then nothing is bound by Select).
    int program = 0;
    unsigned vertex_shader = 0, geometry_shader = 0, fragment_shader = 0;
    // The program object itself, kept after a failed link so destroy can still delete it.
    unsigned program_object = 0;

    Shader() {}
    virtual void Select();
    virtual ~Shader();
    // Called between attaching the stages and linking: subclasses bind their attribute slots.
    virtual void prelink() = 0;
    // Any path may be null (that stage is skipped). 0 on success, -1 on any failure. What a
    // previous init made is released first.
    int init(Graphics* gfx, const char* vertex, const char* geometry, const char* fragment);
    // Frees the sources and deletes the program and its shader objects.
    void destroy();
    bool usable() const { return program > 0; }
};

// One glyph of the 16 x 16 character atlas per screen quad.
class mFont : public Shader {
public:
    int loc_scale = -1, loc_row = -1, loc_col = -1, loc_xpos = -1, loc_ypos = -1, loc_color = -1,
        loc_texture0 = -1;

    int init(Graphics* gfx);
    void prelink() override;
    // x and y are screen fractions, y downwards.
    void Params(char c, float x, float y, float scale, vec3& color);
};

// A textured quad or mesh with a matrix.
class Global : public Shader {
public:
    int loc_mvp = -1, loc_texture0 = -1, loc_depth = -1;

    int init(Graphics* gfx);
    void prelink() override;
    void Params(matrix4& mvp, int depth);
};

// The full-screen post-processing effects and the bloom blur passes.
class Post : public Shader {
public:
    unsigned work_texture[3] = {0, 0, 0};
    int loc_texture0 = -1, loc_texture1 = -1, loc_texture2 = -1, loc_tc_offset = -1, loc_type = -1,
        loc_time = -1, loc_dir = -1, loc_xres = -1, loc_yres = -1, loc_amount = -1, loc_strength = -1,
        loc_scale = -1;
    vec2 tc_offset[9];

    int init(Graphics* gfx);
    void prelink() override;
    void Params(int type, int time);
    void BloomParams(int dir, float amount, float strength, float scale, int xres, int yres);
    void resize(int w, int h);
};

// Screen-space ambient occlusion from a fixed set of sample vectors.
class ScreenSpace : public Shader {
public:
    static constexpr int num_samples = 256;
    int loc_radius = -1, loc_object_level = -1, loc_ssao_level = -1, loc_randomize = -1, loc_point_count = -1,
        loc_width = -1, loc_height = -1;
    unsigned sample_buffer = 0;  // uniform buffer: 256 sample vectors, then 256 random vectors

    int init(Graphics* gfx);
    void prelink() override;
    void Params(float radius, float object_level, float ssao_level, bool randomize, int point_count, int width,
                int height);
};

// The scene program: map surfaces, models and terrain with up to 64 point lights, the shader
// stage effects of up to 4 stages, the lightmap, 18 shadow maps, fog, clip planes and tone mapping.
class mLight2 : public Shader {
public:
    static constexpr int max_stage = 4;
    static constexpr int max_shadowmap = 18;
    static constexpr int max_uploaded_lights = 64;

    int num_lights = 0;
    float ambient = 0, brightness = 0, exposure = 0, lightmap = 0, shadowmap = 0, contrast = 0, alpha = 0;
    int tone = 0;

    int loc_mvp = -1;
    int loc_shadow_matrix[max_shadowmap];
    int loc_shadow_light[max_shadowmap];
    int loc_tex[max_stage];
    int loc_texture_lightmap = -1, loc_texture_normalmap = -1;
    int loc_depth_map[max_shadowmap];
    int loc_tcmod_scroll[max_stage], loc_tcmod_scale[max_stage], loc_tcmod_sin[max_stage],
        loc_tcmod_cos[max_stage];
    int loc_env[max_stage], loc_water[max_stage], loc_rgbgen_scale[max_stage], loc_alphatest[max_stage];
    int loc_alpha = -1, loc_portal = -1, loc_normalmap = -1, loc_time = -1, loc_ambient = -1, loc_lightmap = -1,
        loc_brightness = -1, loc_exposure = -1, loc_contrast = -1, loc_shadowmap = -1, loc_lightmap_stage = -1,
        loc_depth = -1, loc_num_lights = -1, loc_num_shadowmap = -1, loc_position = -1, loc_color = -1,
        loc_tone = -1, loc_fog = -1, loc_fog_start = -1, loc_fog_end = -1, loc_fog_color = -1, loc_overbright = -1;
    int loc_clip[4];

    float fog = 0;
    vec3 fog_color;
    float fog_start = 0, fog_end = 0;
    float normalmap = 0;
    int num_shadowmap = 0;
    int max_lights = 0;

    mLight2() {
        for (int& l : loc_shadow_matrix) l = -1;
        for (int& l : loc_shadow_light) l = -1;
        for (int& l : loc_depth_map) l = -1;
        for (int k = 0; k < max_stage; k++) {
            loc_tex[k] = loc_tcmod_scroll[k] = loc_tcmod_scale[k] = loc_tcmod_sin[k] = loc_tcmod_cos[k] = -1;
            loc_env[k] = loc_water[k] = loc_rgbgen_scale[k] = loc_alphatest[k] = -1;
        }
        for (int& l : loc_clip) l = -1;
    }
    // full: the lit fragment stage; false: the plain one (console "r_no_pixel_shader").
    int init(Graphics* gfx, bool full = false);
    void prelink() override;
    void Select() override;

    void Params(matrix4& mvp, std::vector<Light*>& lights, unsigned long count, vec3& eye, int tick);
    void set_light(float ambient, float lightmap, int num_lights);
    void set_fog(float fog, float start, float end, vec3& color);
    void set_clip(vec4* planes);
    void set_matrix(matrix4& mvp);
    void set_shadow_matrix(int i, matrix4& m);
    // Shadow map i darkens only light k of the uploaded lights (Select sets every map to none, -1).
    void set_shadow_light(int i, int k);
    void set_alpha(float a);
    void set_lightmap(float v);
    // 0: a lit surface; 1: the stage draws the lightmap bound as its texture; 2: the stage draws
    // the vertex light of a face without a lightmap.
    void set_lightmap_stage(int v);
    // Uploaded only, Select sets it back to 1: the factor a map's baked light (lightmaps, vertex
    // colours) is brought up to its intended level by.
    void set_overbright(float v);
    void set_normalmap(int n);
    void set_num_shadowmap(int n);
    void set_tone(int t);
    void set_depth(int v);
    void portal(int v);
    // Stored only; the next Select uploads them.
    void set_ambient(float v);
    void set_brightness(float v);
    void set_exposure(float v);
    void set_contrast(float v);
    void set_shadowmap(float v);
    void set_max(int n);

    // Per-stage effects, i the stage (0 to 3).
    void tcmod_scroll(vec2& v, int i);
    void tcmod_scale(vec2& v, int i);
    void tcmod_rotate(float degrees, int i);
    void rgbgen_scale(int i, float v);
    void envmap(int i, int v);
    void turb(int i, int v);
    void alphatest(int i, int v);

    // A stage wave's value at the engine tick t (wave::value): a stretch scales both texture
    // axes, a colour wave the stage colour.
    void tcmod_stretch(const wave_form_t& w, int t, int i);
    void rgbgen_wave(const wave_form_t& w, int t, int i);
};

// The GPU particle programs: stepping by transform feedback, and drawing points as quads.
class ParticleUpdate : public Shader {
public:
    static constexpr int seed_records = 5;
    // The two particle buffers: the current particles and the next step's output, swapped by
    // every step. Both hold `capacity` records, zero-filled beyond the seed records.
    int front = 0, back = 0;
    unsigned capacity = 0;  // max_particles when init ran; a step never reads or writes past it
    unsigned query = 0;     // primitives written by a step
    unsigned written = 0;   // what the last step wrote
    vertex_t seeds[seed_records];  // the first records of front at init: record 0 is the emitter
    int loc_emit_position = -1, loc_emit_vel_min = -1, loc_emit_vel_range = -1, loc_gravity = -1, loc_seed = -1,
        loc_emit_size = -1, loc_emit_life_min = -1, loc_emit_life_range = -1, loc_delta_time = -1,
        loc_emit_color = -1, loc_emit_num = -1, loc_emit_births = -1;

    ParticleUpdate();
    // Builds the program and makes both buffers (what an earlier init made goes first). -1 when
    // the program fails; the buffers are then not made.
    int init(Graphics* gfx);
    void prelink() override;
    // Uploads the emitter's fields; the program must be selected.
    void Params(emitter_t& e);
    // One step of e.count records (cut to the capacity) from front into back; the buffers swap
    // and e.count becomes what the step wrote. Returns the buffer now holding the particles (0,
    // with nothing done, when the capacity is 0).
    int step(Graphics& gfx, emitter_t& e);

    // used by the console: the capacity of the particle buffers, taken when init runs.
    static inline unsigned max_particles = 5000;
};

class ParticleRender : public Shader {
public:
    // Index buffer 0, 1, 2, ... for the points drawn; at least min_indices long, so that the
    // HUD's icons draw whatever the particle capacity is.
    static constexpr int min_indices = 512;
    int index_buffer = 0;
    int index_count = 0;
    int loc_mvp = -1, loc_quad1 = -1, loc_quad2 = -1, loc_texture0 = -1, loc_xshift = -1, loc_yshift = -1,
        loc_zshift = -1;

    int init(Graphics* gfx);
    void prelink() override;
    // quad1 and quad2 span each point's quad; the shifts move every point. Texture unit 0.
    void Params(matrix4& mvp, vec3& quad1, vec3& quad2, float xshift, float yshift, float zshift);
    // count points of the vertex buffer from vertex start, in one draw, without depth writes.
    // Nothing past the index buffer's end is drawn.
    void render(Graphics& gfx, int start, int vbo, int count);
};
