// The camera frame: position and orientation of a viewer, its view matrices and free flight.
#pragma once

#include "math/matrix.h"
#include "math/vector.h"

// Key state, one byte per action.
struct input_t {
    unsigned char attack, use, zoom, jump, escape, duck, control, pickup, moveup, moveleft, movedown,
        moveright, walk, weapon_up, weapon_down, scores;
};
static_assert(sizeof(input_t) == 16, "input_t is 16 bytes of key state");

class Frame {
public:
    vec3 pos;
    vec3 up;
    vec3 forward;  // points back out of the screen: the viewer looks along -forward

    void reset() {
        pos = vec3(0.0f, 0.0f, 0.0f);
        up = vec3(0.0f, 1.0f, 0.0f);
        forward = vec3(0.0f, 0.0f, -1.0f);
    }
    void set(matrix4& m);
    void set(matrix3& m);
    void update(input_t& input);
    void update(vec2 const& delta, float sensitivity, bool clamp);
};

void rotate_vector(float angle, vec3& v, vec3 const& axis);
