// A Graphics body for tests that look at what a component asked of the GPU: every buffer and
// texture it made (with a copy of the vertices), what it deleted, and every draw with the
// buffers and texture bound at the time. Linked in place of the server build's empty renderer.
#pragma once

#include <map>
#include <vector>

#include "render/graphics.h"

struct recorded_draw_t {
    int vertex_buffer, index_buffer, texture;
    unsigned num_index;
    int num_verts;
    // The draw framebuffer (0: the window), the viewport and the texture on each of the first units.
    int framebuffer = 0;
    int viewport_width = 0, viewport_height = 0;
    int unit_texture[16] = {};
};

struct recorded_framebuffer_t {
    int width, height;
    unsigned fbo, color, depth;
};

// A render target made by CreateFramebuffer, with what is attached to it now.
struct recorded_target_t {
    int width = 0, height = 0;
    int color = 0, color2 = 0, depth = 0;
};

struct GraphicsRecord {
    int next_name = 1;
    std::map<int, std::vector<vertex_t>> vertex_buffers;  // live ones, by name
    std::map<int, std::vector<unsigned>> index_buffers;
    std::map<int, int> textures;  // live ones: name -> width
    int created_vertex = 0, created_index = 0, created_textures = 0;
    int deleted_vertex = 0, deleted_index = 0, deleted_textures = 0;
    int bad_deletes = 0;  // names deleted that were not live
    int bound_vertex = 0, bound_index = 0, bound_texture0 = 0;
    std::vector<recorded_draw_t> draws;
    std::vector<recorded_framebuffer_t> framebuffers;  // every one made, in order
    int deleted_framebuffers = 0;
    std::vector<int> framebuffer_binds;  // every non-window framebuffer bound, in order
    int viewport_width = 0, viewport_height = 0;
    bool color_writes = true;
    struct clear_t {
        int framebuffer, viewport_width, viewport_height;
    };
    std::vector<clear_t> clears;  // every full clear, with what it cleared
    // Render targets by framebuffer name (their own names, apart from the other objects'), the
    // bound one and the texture on each unit.
    int next_target_name = 10000;
    std::map<int, recorded_target_t> targets;
    int bound_framebuffer = 0;
    int unit_texture[16] = {};
    int copies_to_texture = 0;  // CopyToTexture calls
    int copy_width = 0, copy_height = 0;  // the size of the last one

    void reset() { *this = GraphicsRecord(); }
};

extern GraphicsRecord gpu;
