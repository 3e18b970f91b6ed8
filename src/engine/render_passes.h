// Decisions of the frame's passes that need no device: the dynamic resolution's steps and the way
// a portal looks. The passes themselves are Engine operations (engine_post.cpp, engine_portal.cpp).
#pragma once

#include "math/matrix.h"

class Entity;

// The lowest and highest scale the dynamic resolution steps within, and the frame rates outside
// which it steps.
constexpr float DYNAMIC_RES_MIN = 0.1f;
constexpr float DYNAMIC_RES_MAX = 2.0f;
constexpr double DYNAMIC_RES_SLOW_FPS = 60.0;
constexpr double DYNAMIC_RES_FAST_FPS = 100.0;

// The scale after a frame of ms milliseconds: three quarters of it below 60 frames a second while
// above the lowest scale, five quarters above 100 while below the highest, else unchanged. A frame
// time that is not a finite positive number (a clock that went wrong) changes nothing.
float dynamic_resolution_scale(float scale, double ms);
// The side of the square scene target at a scale: (int)(scale x 1024), at least 1.
int dynamic_resolution_side(float scale);

// The view a portal entity draws its camera's picture with, from its position and its mover
// record's angle: 0 or 360 mat_forward, 45 or 90 mat_right, 225 or 270 mat_left; any other
// angle, and an entity without a mover record, mat_backward.
void portal_view(const Entity& e, matrix4& view);
