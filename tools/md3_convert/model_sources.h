// Where every model the game loads comes from: an OpenArena MD3 model in the content archives, a
// player made of its three parts, or a generated shape where the content has no counterpart.
#pragma once

#include <cstddef>

enum model_origin_t {
    ORIGIN_MD3 = 0,  // `source` is an MD3 member
    ORIGIN_PLAYER,   // `source` is a player folder: its lower, upper and head parts joined at their tags
    ORIGIN_SHAPE,    // `source` names a generated shape (make_shape)
};

struct model_source_t {
    const char* base;  // what Model::load is given, e.g. "media/models/gibs/arm"
    model_origin_t origin;
    const char* source;
    unsigned char color[3];  // of the generated plain texture, when nothing better is found
    // The shader the game draws the model with, tried before the model's own names (effect
    // models carry placeholder names and are skinned by the game); null for none.
    const char* shader = nullptr;
};

extern const model_source_t model_sources[];
extern const size_t num_model_sources;

// Bump when the output of the converter changes for the same content.
extern const char* const md3_convert_version;
