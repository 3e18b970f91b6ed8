// The reader of Quake III MD3 models (header "IDP3" version 15): one chosen frame of every surface,
// with its tags, in the model's own z-up coordinates. The content set-up turns these into the
// engine's .vbo/.ibo model files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "math/vector.h"

struct md3_tag_t {
    std::string name;
    vec3 origin;
    vec3 axis[3];  // the tag's forward, left and up vectors
};

struct md3_surface_t {
    std::string name;
    std::string shader;           // the first shader name, "" when the surface lists none
    std::vector<vec3> positions;  // in model units (the file's 1/64 steps undone)
    std::vector<vec3> normals;    // unit vectors
    std::vector<vec2> st;         // texture coordinates, t = 0 at the top of the image
    std::vector<int> indices;     // three per triangle, each below positions.size()
};

struct md3_model_t {
    int num_frames = 0;
    std::vector<md3_tag_t> tags;  // those of the frame read
    std::vector<md3_surface_t> surfaces;
    std::string error;  // why the last read failed
};

// Reads frame `frame` of an MD3 file image. Every count and offset is checked against the image
// before it is followed; false, after a message naming `name` (kept in out.error), for anything
// that does not fit, a wrong magic or version, no frames or a frame past the last.
bool read_md3(const unsigned char* data, size_t size, const char* name, md3_model_t& out, int frame = 0);

// The unit normal of the file's packed latitude and longitude bytes.
vec3 md3_normal(unsigned char latitude, unsigned char longitude);

// A point of the model's z-up space in the engine's y-up space: (x, y, z) becomes (x, z, -y), as
// the map loader turns its points.
inline vec3 md3_to_engine(const vec3& q) { return vec3(q.x, q.z, -q.y); }
