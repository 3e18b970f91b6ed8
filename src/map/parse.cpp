// The .shader script reader. The text is read once, lower-cased in place; comments are dropped,
// braces and line ends cut it into lines, and each line is handed to the body or the stage
// handler by its brace depth. Keywords and their arguments are matched as whole words.
#include "map/parse.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/common.h"
#include "files/text.h"

namespace {

const int line_capacity = 512;  // 511 characters and the terminator
const int max_words = 64;

// The words of one line, copied out of it.
struct words_t {
    char buffer[line_capacity];
    char* word[max_words];
    int count = 0;

    explicit words_t(const char* line) {
        snprintf(buffer, sizeof(buffer), "%s", line);
        count = split_words(buffer, word, max_words, is_blank);
    }
    const char* operator[](int i) const { return i < count ? word[i] : ""; }
};

bool eq(const char* a, const char* b) { return strcmp(a, b) == 0; }

// A number at the start of the word, as scanf reads one.
bool number(const char* s, float& out) {
    char* end = nullptr;
    out = strtof(s, &end);
    return end != s;
}

// Reads n numbers from words first .. first + n - 1; all must be there.
bool numbers(const words_t& w, int first, int n, float* out) {
    for (int i = 0; i < n; i++)
        if (!number(w[first + i], out[i])) return false;
    return true;
}

// Joins words first .. last - 1 with single blanks into out; false when they do not fit.
bool join(const words_t& w, int first, int last, char* out, size_t capacity) {
    size_t n = 0;
    for (int i = first; i < last; i++) {
        size_t len = strlen(w[i]) + (i > first ? 1 : 0);
        if (n + len >= capacity) return false;
        n += snprintf(out + n, capacity - n, "%s%s", i > first ? " " : "", w[i]);
    }
    if (n == 0 && capacity) out[0] = 0;
    return true;
}

// ---- stages

const char* const stage_keywords[] = {"map",      "clampmap", "animmap", "videomap", "blendfunc",
                                      "alphafunc", "alphagen", "rgbgen",  "tcmod",    "tcgen",
                                      "depthfunc", "depthwrite", "detail", "skyparms"};

bool stage_keyword(const char* w) {
    for (const char* k : stage_keywords)
        if (eq(w, k)) return true;
    return false;
}

// A script word and the value it stands for.
template <class T>
struct named_t {
    const char* name;
    T value;
};

// The value of the word in the table; out is kept and false returned when the word is not there.
template <class T, size_t N>
bool named(const named_t<T> (&table)[N], const char* word, T& out) {
    for (const named_t<T>& n : table) {
        if (eq(word, n.name)) {
            out = n.value;
            return true;
        }
    }
    return false;
}

using F = blend_factor_t;

const named_t<blend_factor_t> factor_names[] = {
    {"gl_zero", F::ZERO},
    {"gl_one", F::ONE},
    {"gl_src_color", F::SRC_COLOR},
    {"gl_one_minus_src_color", F::ONE_MINUS_SRC_COLOR},
    {"gl_dst_color", F::DST_COLOR},
    {"gl_one_minus_dst_color", F::ONE_MINUS_DST_COLOR},
    {"gl_src_alpha", F::SRC_ALPHA},
    {"gl_one_minus_src_alpha", F::ONE_MINUS_SRC_ALPHA},
    {"gl_dst_alpha", F::DST_ALPHA},
    {"gl_one_minus_dst_alpha", F::ONE_MINUS_DST_ALPHA},
};

const named_t<blend_t> blend_words[] = {{"add", BLEND_ADD}, {"filter", BLEND_FILTER}, {"blend", BLEND_ALPHA}};

// The factor pairs a stage may name; any other pair is refused.
const blend_t blend_pairs[] = {
    BLEND_ALPHA,
    {F::ZERO, F::ONE, true},
    {F::ONE, F::ZERO, true},
    BLEND_ADD,
    {F::ONE, F::SRC_COLOR, true},
    BLEND_FILTER,
    {F::DST_COLOR, F::ONE_MINUS_DST_ALPHA, true},
    {F::DST_COLOR, F::ONE, true},
    {F::DST_COLOR, F::SRC_ALPHA, true},
    {F::ONE_MINUS_SRC_ALPHA, F::SRC_ALPHA, true},
    {F::ONE, F::SRC_ALPHA, true},
    {F::ONE_MINUS_DST_COLOR, F::ZERO, true},
    {F::ZERO, F::SRC_COLOR, true},
    {F::DST_COLOR, F::SRC_COLOR, true},
    {F::ZERO, F::SRC_ALPHA, true},
};

// "blendfunc" and its words: a blend word or a factor pair. False when the stage may not name it.
bool blend_function(const words_t& w, blend_t& out) {
    if (named(blend_words, w[1], out)) return true;
    blend_factor_t src, dst;
    if (!named(factor_names, w[1], src) || !named(factor_names, w[2], dst)) return false;
    for (const blend_t& p : blend_pairs) {
        if (p.src == src && p.dst == dst) {
            out = p;
            return true;
        }
    }
    return false;
}

const named_t<alpha_func_t> alpha_funcs[] = {{"gt0", ALPHA_GT0}, {"ge128", ALPHA_GE128}, {"lt128", ALPHA_LT128}};

const named_t<wave_func_t> wave_names[] = {
    {"sin", WAVE_SIN},           {"square", WAVE_SQUARE},
    {"triangle", WAVE_TRIANGLE}, {"sawtooth", WAVE_SAWTOOTH},
    {"inversesawtooth", WAVE_INVERSE_SAWTOOTH},
};

// A function word and four numbers from word first on; out is kept when either is missing or
// the function is not known.
void wave_form(const words_t& w, int first, wave_form_t& out) {
    float v[4];
    wave_func_t func;
    if (numbers(w, first + 1, 4, v) && named(wave_names, w[first], func))
        out = wave_form_t{func, v[0], v[1], v[2], v[3]};
}

// A texture name after "map" or "clampmap"; false (after a message) when it does not fit.
bool texture_name(const words_t& w, int last, char* out, size_t capacity, const char* text) {
    if (join(w, 1, last, out, capacity)) return true;
    out[0] = 0;
    debugf("Texture name too long, ignored: %.60s...\n", text);
    return false;
}

// One command of a stage: words first .. last - 1 of the line.
void stage_command(const words_t& line, int first, int last, stage_t* st) {
    // The command on its own, for the handling below and its messages.
    char text[line_capacity];
    join(line, first, last, text, sizeof(text));
    const words_t w(text);
    const char* k = w[0];
    const int n = w.count;

    if ((eq(k, "map") || eq(k, "clampmap")) && eq(w[1], "$lightmap")) {
        st->lightmap = true;
    } else if (eq(k, "animmap")) {
        float freq;
        if (n >= 3 && number(w[1], freq)) {
            if (join(w, 1, n, st->animmap_text, sizeof(st->animmap_text))) {
                st->animmap = true;
                st->animmap_freq = freq;
            } else {
                st->animmap_text[0] = 0;
                debugf("Animation line too long, ignored: %.60s...\n", text);
            }
        }
    } else if (eq(k, "clampmap")) {
        if (n >= 2 && texture_name(w, n, st->clampmap_file, sizeof(st->clampmap_file), text)) st->clampmap = true;
    } else if (eq(k, "map")) {
        if (n >= 2 && texture_name(w, n, st->map_file, sizeof(st->map_file), text)) st->map = true;
    } else if (eq(k, "blendfunc")) {
        if (!blend_function(w, st->blend)) debugf("Unsupported blendfunc %s\n", text);
    } else if (eq(k, "alphafunc")) {
        if (!named(alpha_funcs, w[1], st->alpha_func)) debugf("Unsupported alpha func %s\n", text);
    } else if (eq(k, "depthwrite")) {
        st->depthwrite = true;
    } else if (eq(k, "tcmod")) {
        float v[4];
        const char* form = w[1];
        if (eq(form, "rotate") && numbers(w, 2, 1, v)) {
            st->tcmod_rotate = true;
            st->rotate_speed = v[0];
        } else if (eq(form, "scale") && numbers(w, 2, 2, v)) {
            st->tcmod_scale = true;
            st->scale = vec2(v[0], v[1]);
        } else if (eq(form, "scroll") && numbers(w, 2, 2, v)) {
            st->tcmod_scroll = true;
            st->scroll = vec2(v[0], v[1]);
        } else if (eq(form, "turb") && numbers(w, 2, 4, v)) {
            st->turb = wave_form_t{WAVE_SIN, v[0], v[1], v[2], v[3]};
        } else if (eq(form, "stretch")) {
            wave_form(w, 2, st->stretch);
        }
    } else if (eq(k, "tcgen")) {
        if (eq(w[1], "environment")) st->tcgen_environment = true;
    } else if (eq(k, "rgbgen")) {
        if (strncmp(w[1], "identity", 8) == 0) {
            st->rgbgen_identity = true;
        } else if (eq(w[1], "wave")) {
            wave_form(w, 2, st->rgbgen_wave);
        }
    }
    // skyparms, alphagen, depthfunc, detail, videomap and anything unknown: nothing.
}

// ---- body

// The sides of "cull": none, disable and twosided all draw both.
const named_t<cull_t> cull_sides[] = {
    {"none", CULL_NONE}, {"disable", CULL_NONE}, {"twosided", CULL_NONE}, {"backside", CULL_BACK}};

struct surface_flag_t {
    const char* name;
    bool surface_t::*flag;
};

const surface_flag_t surface_params[] = {
    {"trans", &surface_t::trans},
    {"nonsolid", &surface_t::nonsolid},
    {"water", &surface_t::water},
    {"slime", &surface_t::slime},
    {"lava", &surface_t::lava},
    {"slick", &surface_t::slick},
    {"structural", &surface_t::structural},
    {"fog", &surface_t::fog},
    {"sky", &surface_t::sky},
    {"nolightmap", &surface_t::nolightmap},
    {"nodamage", &surface_t::nodamage},
    {"noimpact", &surface_t::noimpact},
    {"nomarks", &surface_t::nomarks},
    {"nodraw", &surface_t::nodraw},
    {"nodrop", &surface_t::nodrop},
    {"nodlight", &surface_t::nodlight},
    {"clusterportal", &surface_t::clusterportal},
    {"donotenter", &surface_t::donotenter},
    {"origin", &surface_t::clusterportal},
    {"areaportal", &surface_t::areaportal},
    {"detail", &surface_t::detail},
    {"playerclip", &surface_t::playerclip},
    {"metalsteps", &surface_t::metalsteps},
    {"alphashadow", &surface_t::alphashadow},
};

}  // namespace

void handle_command(const char* line, surface_t* s) {
    if (!line || !s) return;
    const words_t w(line);
    const char* k = w[0];
    float v[6];

    if (eq(k, "nomipmaps")) {
        s->nomipmaps = true;
    } else if (eq(k, "nopicmip")) {
        s->nopicmip = true;
    } else if (eq(k, "polygonoffset")) {
        s->polygon_offset = true;
    } else if (eq(k, "portal")) {
        s->portal = true;
    } else if (eq(k, "fogparms")) {
        float r = 0, g = 0, b = 0;
        int distance = 0;
        const char* rest = skip_while(line, is_blank) + strlen(k);
        sscanf(rest, " ( %f %f %f ) %d", &r, &g, &b, &distance);
        s->fog_color = vec3(r, g, b);
        s->fog_distance = distance;
        s->fogparms = true;
    } else if (eq(k, "q3map_surfacelight")) {
        s->surfacelight = true;
        s->surfacelight_value = atoi(w[1]);
    } else if (eq(k, "q3map_sun")) {
        if (numbers(w, 1, 6, v)) {
            s->sun = true;
            s->sun_color = vec3(v[0], v[1], v[2]);
            s->sun_params = vec3(v[3], v[4], v[5]);
        }
    } else if (eq(k, "cull")) {
        named(cull_sides, w[1], s->cull);
    } else if (eq(k, "deformvertexes")) {
        if (w.count >= 2 && strlen(w[1]) < 32 && numbers(w, 2, 6, v)) {
            s->deform = true;
            snprintf(s->deform_type, sizeof(s->deform_type), "%s", w[1]);
            memcpy(s->deform_params, v, sizeof(s->deform_params));
        }
    } else if (eq(k, "surfaceparm")) {
        for (const surface_flag_t& f : surface_params) {
            if (eq(w[1], f.name)) {
                s->*f.flag = true;
                return;
            }
        }
        printf("Unknown surfaceparm [%s]\n", line);
    }
    // Every other body line (sort, skyparms, q3map_lightimage, ...) is not ours to keep.
}

void handle_stage(const char* line, stage_t* st) {
    if (!line || !st) return;
    const words_t w(line);
    // Several commands may share a line: each starts at a stage keyword.
    int first = 0;
    while (first < w.count) {
        int last = first + 1;
        while (last < w.count && !stage_keyword(w[last])) last++;
        stage_command(w, first, last, st);
        first = last;
    }
}

void parse_shader(char* text, std::vector<surface_t*>& list, const char* file) {
    if (!text) return;
    if (!file) file = "";

    int depth = 0;  // 0 between shaders, 1 in a body, 2 in a stage
    surface_t* current = nullptr;
    stage_t* stage = nullptr;
    bool stages_warned = false;
    char name[sizeof(surface_t::name)];
    bool have_name = false;
    char line[line_capacity];
    int length = 0;
    bool overflow = false;

    auto finish = [&]() {
        if (current && current->num_stage > (unsigned)MAX_DRAWN_STAGE) current->num_stage = MAX_DRAWN_STAGE;
        current = nullptr;
        stage = nullptr;
    };
    auto flush = [&]() {
        line[length] = 0;
        const bool too_long = overflow;
        length = 0;
        overflow = false;
        if (too_long) {
            debugf("Line too long in %s, ignored: %.60s...\n", file, line);
            return;
        }
        size_t n = 0;
        char* p = trimmed(line, n, is_plain_space);
        p[n] = 0;
        if (!*p) return;
        if (depth == 0) {
            const words_t w(p);
            if (strlen(w[0]) >= sizeof(name)) {
                debugf("Shader name too long in %s, ignored: %.60s...\n", file, w[0]);
                have_name = false;
            } else {
                snprintf(name, sizeof(name), "%s", w[0]);
                have_name = true;
            }
        } else if (depth == 1) {
            handle_command(p, current);
        } else if (depth == 2) {
            handle_stage(p, stage);
        }
    };

    for (char* c = text; *c; c++) {
        char ch = *c;
        if (ch == '\r') ch = *c = '\n';
        else ch = *c = (char)tolower((unsigned char)ch);

        if (ch == '/' && c[1] == '/') {
            while (c[1] && c[1] != '\n' && c[1] != '\r') c++;
            continue;
        }
        if (ch == '/' && c[1] == '*') {
            // A block comment reads as a blank, or as a line end when it spans lines.
            bool spans = false;
            c += 2;
            for (; *c && !(c[0] == '*' && c[1] == '/'); c++)
                if (*c == '\n' || *c == '\r') spans = true;
            if (spans) {
                flush();
            } else if (length < line_capacity - 1) {
                line[length++] = ' ';
            }
            if (!*c) break;
            c++;  // onto the closing '/'
            continue;
        }
        if (ch == '\n' || ch == '{' || ch == '}') {
            flush();
            if (ch == '{') {
                if (depth == 0) {
                    if (have_name) {
                        current = new surface_t();
                        snprintf(current->file, sizeof(current->file), "%s", file);
                        snprintf(current->name, sizeof(current->name), "%s", name);
                        list.push_back(current);
                        stages_warned = false;
                    } else {
                        debugf("Shader block without a name in %s, ignored\n", file);
                    }
                    have_name = false;
                } else if (depth == 1 && current) {
                    if (current->num_stage < (unsigned)MAX_STAGE) {
                        stage = &current->stage[current->num_stage++];
                    } else {
                        stage = nullptr;
                        if (!stages_warned)
                            debugf("Shader %s has more than %d stages, the rest are ignored\n", current->name,
                                   MAX_STAGE);
                        stages_warned = true;
                    }
                }
                depth++;
            } else if (ch == '}') {
                if (depth == 1) finish();
                if (depth == 2) stage = nullptr;
                if (depth > 0) depth--;
            }
            continue;
        }
        if (is_blank(ch)) ch = ' ';
        if (length < line_capacity - 1)
            line[length++] = ch;
        else
            overflow = true;
    }
    flush();
    finish();
}
