// Reader of the Quake III .shader scripts: one surface_t per shader, each with up to eight stages.
#pragma once

#include <vector>

#include "vector.h"

struct stage_t {
    bool map;
    char map_file[128];
    bool clampmap;
    char clampmap_file[128];
    bool animmap;
    char animmap_text[513];
    float animmap_freq;
    bool lightmap;
    bool alpha;  // never set by the reader; the hack list sets it
    bool blend_add;
    bool blend_filter;
    bool blend_blend;
    bool blend_zero_one;
    bool blend_one_zero;
    bool blend_one_one;
    bool blend_one_src_color;
    bool blend_dst_color_one;
    bool blend_dst_color_zero;
    bool blend_dst_color_one_minus_dst_alpha;
    bool blend_spare;  // never set by the reader
    bool blend_dst_color_src_alpha;
    bool blend_one_minus_src_alpha_src_alpha;
    bool blend_src_alpha_one_minus_src_alpha;
    bool blend_one_src_alpha;
    bool blend_one_minus_dst_color_zero;
    bool blend_zero_src_color;
    bool blend_dst_color_src_color;
    bool blend_zero_src_alpha;
    bool alpha_gt0;
    bool alpha_ge128;
    bool alpha_lt128;
    bool depthwrite;
    bool spare;
    bool rgbgen_identity;
    bool tcmod_rotate;
    float rotate_speed;
    bool tcmod_scale;
    vec2 scale;
    bool stretch_sin;
    bool stretch_sawtooth;
    bool stretch_inversesawtooth;
    bool stretch_square;
    bool stretch_triangle;
    vec4 stretch;
    bool tcmod_scroll;
    vec2 scroll;
    bool tcmod_turb;
    vec4 turb;
    bool tcgen_environment;
    bool rgbgen_sin;
    bool rgbgen_sawtooth;
    bool rgbgen_inversesawtooth;
    bool rgbgen_square;
    bool rgbgen_triangle;
    vec4 rgbgen_wave;
};

const int MAX_STAGE = 8;

struct surface_t {
    char file[128];
    char name[128];
    stage_t stage[MAX_STAGE];
    unsigned int num_stage;
    bool nomipmaps, nopicmip, polygon_offset, portal, trans, nonsolid, spare1, nodraw, nodrop, nodlight,
        areaportal, clusterportal, donotenter, spare2, detail, playerclip, water, slime, lava, slick,
        structural, fog, sky, nolightmap, nodamage, noimpact, nomarks, metalsteps, alphashadow,
        surfacelight;
    int surfacelight_value;
    bool sun;
    vec3 sun_color;
    vec3 sun_params;
    bool cull_disable, cull_none, cull_backside, twosided;
    bool deform;
    bool fogparms;
    vec3 fog_color;
    int fog_distance;
    char deform_type[64];
    float deform_params[6];
};

// Reads a whole NUL-terminated script (changing the text in place) and appends its records.
void parse_shader(char* text, std::vector<surface_t*>& list, const char* file);
