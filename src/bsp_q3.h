// The Quake III map: loading, visibility, render lists, brush collision and traces.
#pragma once

class Graphics;

class Bsp {
public:
    bool loaded = false;
    char map_name[64] = {0};
    // The sky sphere and the unit quad the map draws with.
    unsigned sky_num_verts = 0;
    unsigned sky_num_indices = 0;
    int sky_vbo = -1;
    int sky_ibo = -1;
    int quad_vbo = -1;
    int quad_ibo = -1;

    void unload(Graphics& gfx);
};
