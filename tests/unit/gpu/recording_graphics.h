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
    int framebuffer = 0;  // bound for drawing at the time (0: the window)
    int viewport_width = 0, viewport_height = 0;
};

struct recorded_framebuffer_t {
    int width, height;
    unsigned fbo, color, depth;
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
    int bound_framebuffer = 0;
    std::vector<int> framebuffer_binds;  // every non-window framebuffer bound, in order
    int viewport_width = 0, viewport_height = 0;
    bool color_writes = true;
    struct clear_t {
        int framebuffer, viewport_width, viewport_height;
    };
    std::vector<clear_t> clears;  // every full clear, with what it cleared

    void reset() { *this = GraphicsRecord(); }
};

extern GraphicsRecord gpu;
