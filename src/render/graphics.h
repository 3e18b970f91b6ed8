// The one object through which the client talks to OpenGL. It keeps no GPU object of its own:
// every buffer, texture, framebuffer and program is a plain name the caller keeps and deletes.
// The client's bodies are in graphics_opengl.cpp, the server build's empty ones in
// win32/null_graphics.cpp.
#pragma once

#include <cstdint>

#include "render/gl_enums.h"
#include "render/render_state.h"
#include "math/vector.h"

// The one render vertex; also the record of the .vbo model files, so its layout is fixed.
struct vertex_t {
    vec3 position;    // attribute slot 0
    vec2 texcoord;    // 1: diffuse texture coordinate
    vec2 lightcoord;  // 2: lightmap coordinate
    vec3 normal;      // 3 (a particle's velocity)
    int color;        // 4: one integer component converted to float, not normalised
    vec4 tangent;     // 5
};
static_assert(sizeof(vertex_t) == 60, "vertex_t is the 60-byte record of the model files");

enum primitive_t { PRIM_TRIANGLES = 0, PRIM_TRIANGLE_STRIP, PRIM_LINE_STRIP, PRIM_LINES, PRIM_POINTS };

class Graphics {
public:
    int width = 0, height = 0;
    int drawcalls = 0;              // since the last swap
    int triangles = 0;              // since the last swap
    unsigned frames = 0;            // swaps so far: pictures presented
    int64_t buffer_bytes = 0;       // every byte ever uploaded to vertex and index buffers
    int64_t texture_bytes = 0;      // w x h x 4 over every LoadTexture
    int buffers_created = 0;        // vertex and index buffers made so far
    void* display = nullptr;        // the X display
    unsigned long window = 0;       // the X drawable

    Graphics() {}
    ~Graphics() {}

    // Set-up and frame.
    void init(void* display, void* window_pointer);
    void resize(int w, int h);
    void swap();
    void clear();
    void cleardepth();
    void clearstencil();
    void clear_multi();
    void clear_color(vec3& c);
    bool error_check();
    void destroy();
    void GetDebugLog();

    // State.
    void Depth(bool on);
    // The depth test itself (Depth switches the depth writes): off for full-screen quads, which
    // cover whatever is in the depth buffer.
    void DepthTest(bool on);
    void Blend(bool on);
    void Color(bool on);
    void Stencil(bool on);
    void DepthFunc(int f);
    void StencilFunc(int func, int ref, unsigned mask);
    void StencilOp(int sfail, int dpfail, int dppass);
    void TwoSidedStencilOp(int face, int sfail, int dpfail, int dppass);
    void CullFace(int mode);
    void SelectShader(int program);

    // The blend factors; Blend(on) alone switches blending on and off, whatever b.enabled says.
    void BlendFunc(blend_t b);

    // Indexed draws from the bound index buffer with a base vertex.
    void DrawArrayTri(int start_index, int start_vertex, unsigned num_index, int num_verts);
    void DrawArrayTriStrip(int start_index, int start_vertex, unsigned num_index, int num_verts);
    void DrawArrayLineStrip(int start_index, int start_vertex, unsigned num_index, int num_verts);
    void DrawArrayLine(int start_index, int start_vertex, unsigned num_index, int num_verts);
    void DrawArrayPoint(int start_index, int start_vertex, unsigned num_index, int num_verts);
    void DrawArray(primitive_t p, int start_index, int start_vertex, unsigned num_index, int num_verts);

    // Buffers and vertex arrays.
    void CreateVertexArrayObject(unsigned& vao);
    void SelectVertexArrayObject(unsigned vao);
    void DeleteVertexArrayObject(unsigned vao);
    int CreateVertexBuffer(void* vertices, int count, bool dynamic = false);
    void SelectVertexBuffer(int vbo);
    void DeleteVertexBuffer(int vbo);
    // Overwrites the first count vertices of a buffer made with room for them; the buffer stays.
    void UpdateVertexBuffer(int vbo, void* vertices, int count);
    int CreateIndexBuffer(void* indices, int count);
    void SelectIndexBuffer(int ibo);
    // Replaces the whole content of an index buffer (the map's batches, once per rebuild of its
    // render lists) and leaves it bound.
    void UpdateIndexBuffer(int ibo, void* indices, int count);
    void DeleteIndexBuffer(int ibo);

    // Textures.
    int LoadTexture(int w, int h, int internal_format, int format, void* pixels, bool clamp, int anisotropy);
    int LoadTextureArray(int w, int h, int format, void** layers, int count);
    int CreateCubeMap();
    void SelectTexture(int unit, int id);
    void SelectTextureArray(int unit, int id);
    void DeselectTexture(int unit);
    void SelectCubemap(int id);
    void DeleteTexture(int id);

    // Render targets.
    int CreateFramebuffer(int w, int h, unsigned& fbo, unsigned& color, unsigned& depth, unsigned& color2,
                          int samples, bool two_colors);
    void DeleteFrameBuffer(int fbo, int color, int depth);
    void bindFramebuffer(int fbo, int n);
    int checkFramebuffer();
    void fbAttachTexture(int tex);
    void fbAttachTextureOne(int tex);
    void fbAttachDepth(int tex);

    // used by the console: rasteriser switches of the "r_multisample", "r_polygonmode" and
    // "r_frontface" commands.
    void Multisample(bool on);
    // 2 points, 1 lines, anything else filled; both faces.
    void PolygonMode(int mode);
    // Counter-clockwise front faces when ccw, else clockwise.
    void FrontFace(bool ccw);

    // used by map drawing: resolving a multisampled scene target into a plain one (colour, and
    // depth with stencil when asked), and reading back colour attachment 0 of a framebuffer (0:
    // the window's back buffer) as RGBA bytes, rows bottom-up. ReadPixels is false when nothing
    // was read.
    void BlitFramebuffer(int source_fbo, int target_fbo, int width, int height, bool depth);
    bool ReadPixels(int fbo, int width, int height, unsigned char* rgba);
    // used by the post passes: resolving the second colour attachment as well (colour attachment
    // 1 to colour attachment 1), and copying the picture of the bound draw framebuffer (0: the
    // window's back buffer) from (0, 0) into texture tex, level 0 in RGBA8, so that a pass can read
    // what it then draws over.
    void BlitSecondColor(int source_fbo, int target_fbo, int width, int height);
    void CopyToTexture(int tex, int width, int height);
};
