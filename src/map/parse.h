// Reader of the Quake III .shader scripts: one surface_t per shader, each with up to eight stages.
#pragma once

#include <vector>

#include "math/vector.h"
#include "render/render_state.h"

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
    blend_t blend;  // enabled: the stage draws in the blend pass
    alpha_func_t alpha_func;
    bool depthwrite;
    bool spare;
    bool rgbgen_identity;
    bool tcmod_rotate;
    float rotate_speed;
    bool tcmod_scale;
    vec2 scale;
    wave_form_t stretch;  // tcmod stretch
    bool tcmod_scroll;
    vec2 scroll;
    wave_form_t turb;  // tcmod turb: a sine of base, amplitude, phase and frequency
    bool tcgen_environment;
    wave_form_t rgbgen_wave;  // rgbgen wave
};

const int MAX_STAGE = 8;        // stages kept per shader
const int MAX_DRAWN_STAGE = 4;  // stages drawn per shader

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
    cull_t cull;
    bool deform;
    bool fogparms;
    vec3 fog_color;
    int fog_distance;
    char deform_type[64];
    float deform_params[6];
};

// Reads a whole NUL-terminated script and appends one record per shader block: the text is
// lower-cased in place. Line ends may be LF, CR LF or CR; // and /* */ comments are skipped.
// A record keeps up to MAX_STAGE stages, and num_stage counts at most MAX_DRAWN_STAGE of them.
void parse_shader(char* text, std::vector<surface_t*>& list, const char* file);
// One line of a shader body; nothing when either argument is null.
void handle_command(const char* line, surface_t* surface);
// One line of a stage; a line may hold several stage commands.
void handle_stage(const char* line, stage_t* stage);

// entity text
// The map's entities as text: blocks in braces of quoted key and value pairs, one entity each.
class Archives;
class Entity;
class Graphics;
class Sound;

// What the entity text makes its entities with: the renderer of their lights and portal cameras,
// the sound subsystem their sounds load into (from these archives), the view a portal camera
// draws with, and the count of lights made for the map so far (each light's number).
struct entity_setup_t {
    Graphics& graphics;
    Sound& sound;
    const Archives& archives;
    int& lights_created;
    float res_scale;
    float znear, zfar;
    bool infinite_far;
};

// A map name that may reach a path: relative, only [A-Za-z0-9_./-], no "..", shorter than 64
// characters, ending ".bsp".
bool safe_map_name(const char* name);

// The scanner states: between entities, before a key, in a key, between key and value, in a
// value, a value ended, finished; 'E' is the error state. Between entities a line may be a
// comment: "//" to the end of the line (a first slash, then the comment).
enum entity_state_t { ES_BETWEEN = 'S', ES_KEY_NEXT = 'A', ES_KEY = 'K', ES_VALUE_NEXT = 'B', ES_VALUE = 'V',
                      ES_PAIR = 'R', ES_FINISHED = 'F', ES_ERROR = 'E', ES_SLASH = 'L', ES_COMMENT = 'C' };
const int entity_stack_size = 4;  // the grammar nests two deep
char machine_entity(char state, char c, char* stack, int& depth);
void push(char c, char* stack, int& depth);  // refused when the stack is full
void pop(char c, char* stack, int& depth);   // only when c is on top

// A map's side file begins with this mark and the 32-digit digest of the entity lump it was made
// from, on a comment line of its own: the file belongs to that copy of the map however its blocks
// are edited.
extern const char side_file_mark[];
// True when a comment line before the first block of the text is the mark with this digest.
bool side_file_matches(const char* text, const char* digest);

// Appends one entity (a RigidBody, drawn with its own model) per block of the NUL-terminated text.
// Each block's target and targetname are applied first, then its classname, then its other keys
// in order, its noise, and last the class rules that read what those keys made (a speaker's
// timing), so the order of keys in a block does not change the result. Malformed text stops the
// scan with a message giving its offset; what was read before stays. True when the whole text
// was read.
bool parse_entity(entity_setup_t& setup, const char* text, std::vector<Entity*>& list);
// Applies one key to the entity; index is its place in the entity list. Unknown keys are ignored.
void add_key(entity_setup_t& setup, Entity& entity, char* key, char* value, int index);
