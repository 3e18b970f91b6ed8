// A loaded mesh with an orientation and a bounding box; the drawn model of an entity.
#pragma once

#include "graphics.h"
#include "matrix.h"
#include "vector.h"

class Frame;

class Model {
public:
    vec3 aabb[8];  // model-space box corners: 0 the minimum, 7 the maximum
    vec3 center;   // average of the vertices
    matrix3 morientation;
    int model_vbo = -1;
    int model_ibo = -1;
    int num_vertex = 0;
    int num_index = 0;
    int model_tex = 0;
    unsigned char flags = 0;

    Model();
    virtual ~Model();
    bool load(Graphics& gfx, const char* path);
    virtual void get_matrix(matrix4& m, vec3& position);
    virtual void get_frame(Frame& frame);
};
