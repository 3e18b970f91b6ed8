// Finding a face of a loaded map and standing in front of it, for the tests that look at how one
// kind of surface (a portal, the sky) is drawn on a real map.
#pragma once

#include <functional>

#include "engine/engine.h"

// The largest face of at least three vertices, with a texture of the map's, that `pick` takes (its
// size measured by the surface of its box), with its centre and normal: the face's index, or -1
// when it takes none.
int largest_face(const Bsp& bsp, const std::function<bool(const bspface_t&)>& pick, vec3& centre, vec3& normal);

// Puts the viewer `distance` in front of a face's centre looking at it (the viewer looks along
// -forward), and the local player's body, which the frame takes the eye from, under that eye.
void look_at_face(Engine& e, const vec3& centre, const vec3& normal, float distance);
