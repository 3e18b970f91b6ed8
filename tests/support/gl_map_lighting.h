// The lighting a map load sets (contrast 2, lightmap level 1, exposure 1, no tone curve), with no
// ambient level: the faces are lit by their lightmap or vertex light alone, so a test can tell
// what each face's light gives. The setters that upload need the program in use.
#pragma once

#include "render/shader.h"

inline void set_map_lighting(mLight2& light) {
    light.set_ambient(0.0f);
    light.set_lightmap(1.0f);
    light.set_contrast(2.0f);
    light.set_brightness(0.0f);
    light.set_exposure(1.0f);
    light.set_tone(0);
}
