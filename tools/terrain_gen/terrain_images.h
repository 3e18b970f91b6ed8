// The images the terrain and the planet are drawn from, made in code: no free content has them.
// Each is a deterministic function of its size, so every set-up writes the same bytes.
#pragma once

#include <string>
#include <vector>

struct generated_image_t {
    std::string path;  // under the tree's top, e.g. "media/terrain/blue.png"
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;  // rows from the top, channels bytes a pixel
};

// The terrain height image: two volcanic cones with craters on rolling ground, and a wide flat
// basin in the middle that stays well below the maps the terrain lies under.
generated_image_t terrain_heights(int side);
// The ground's colour: grass and rock by a smooth noise.
generated_image_t terrain_ground(int side);
// The water: plain blue.
generated_image_t water_colour(int side);
// The planet: a cratered height image and its grey colour texture (darker crater floors).
generated_image_t moon_heights(int side);
generated_image_t moon_colour(int side);

// Every image the content set-up writes, in that order, at its shipped size.
std::vector<generated_image_t> all_images();
