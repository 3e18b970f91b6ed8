/*
 * Stands in for the GPU by writing what callers ask for into the one global record, gpu, which
 * tests reset and then read. Creating a buffer or texture takes a name from a shared counter,
 * selecting one stores it as the current binding, and a triangle draw takes a snapshot of the
 * bindings of that moment. Framebuffers take names from a second counter and keep their present
 * attachments in a map, so a test can compare what a draw samples with what it draws into. Calls
 * with no field in the record do nothing.
 */
#include "recording_graphics.h"

#include <cstring>

GraphicsRecord gpu;

void Graphics::init(void*, void*) {}
// The size given here is also the recorded viewport, so each later clear or triangle draw reports
// the size of the last resize before it.
void Graphics::resize(int w, int h) {
    width = w;
    height = h;
    gpu.viewport_width = w;
    gpu.viewport_height = h;
}
void Graphics::swap() {
    drawcalls = 0;
    triangles = 0;
    frames++;
}
void Graphics::clear() { gpu.clears.push_back({gpu.bound_framebuffer, gpu.viewport_width, gpu.viewport_height}); }
void Graphics::cleardepth() {}
void Graphics::clearstencil() {}
void Graphics::clear_multi() {}
void Graphics::clear_color(vec3&) {}
bool Graphics::error_check() { return false; }
void Graphics::destroy() {}
void Graphics::GetDebugLog() {}

void Graphics::Depth(bool) {}
void Graphics::DepthTest(bool) {}
void Graphics::Blend(bool) {}
void Graphics::Color(bool on) { gpu.color_writes = on; }
void Graphics::Stencil(bool) {}
void Graphics::DepthFunc(int) {}
void Graphics::StencilFunc(int, int, unsigned) {}
void Graphics::StencilOp(int, int, int) {}
void Graphics::TwoSidedStencilOp(int, int, int, int) {}
void Graphics::CullFace(int) {}
void Graphics::SelectShader(int) {}
void Graphics::BlendFunc(blend_t) {}

// Of the draw calls, only this one adds to gpu.draws; the strip, line and point variants just
// raise drawcalls.
void Graphics::DrawArrayTri(int, int, unsigned num_index, int num_verts) {
    drawcalls++;
    triangles += num_index / 3;
    // The initialiser follows the member order of recorded_draw_t and stops at viewport_height, so
    // unit_texture starts as zeros until the loop below fills it.
    gpu.draws.push_back({gpu.bound_vertex, gpu.bound_index, gpu.bound_texture0, num_index, num_verts,
                         gpu.bound_framebuffer, gpu.viewport_width, gpu.viewport_height});
    for (int u = 0; u < 16; u++) gpu.draws.back().unit_texture[u] = gpu.unit_texture[u];
}
void Graphics::DrawArrayTriStrip(int, int, unsigned, int) { drawcalls++; }
void Graphics::DrawArrayLineStrip(int, int, unsigned, int) { drawcalls++; }
void Graphics::DrawArrayLine(int, int, unsigned, int) { drawcalls++; }
void Graphics::DrawArrayPoint(int, int, unsigned, int) { drawcalls++; }
void Graphics::DrawArray(primitive_t, int, int, unsigned, int) {}

void Graphics::CreateVertexArrayObject(unsigned& vao) { vao = 1; }
void Graphics::SelectVertexArrayObject(unsigned) {}
void Graphics::DeleteVertexArrayObject(unsigned) {}
// The vertices are copied, so a test can read them after the caller has changed or freed its
// array. A count of zero or less still makes a live, empty buffer with a name of its own.
int Graphics::CreateVertexBuffer(void* vertices, int count, bool) {
    const int name = gpu.next_name++;
    const vertex_t* v = (const vertex_t*)vertices;
    gpu.vertex_buffers[name] = std::vector<vertex_t>(v, v + (count > 0 ? count : 0));
    gpu.created_vertex++;
    return name;
}
void Graphics::UpdateVertexBuffer(int vbo, void* vertices, int count) {
    auto it = gpu.vertex_buffers.find(vbo);
    // An unknown name is ignored without being counted; bad_deletes covers deletions only.
    if (it == gpu.vertex_buffers.end()) return;
    const vertex_t* v = (const vertex_t*)vertices;
    it->second.assign(v, v + (count > 0 ? count : 0));
}
void Graphics::SelectVertexBuffer(int vbo) { gpu.bound_vertex = vbo; }
void Graphics::DeleteVertexBuffer(int vbo) {
    // Erasing finds nothing for a name never made or already deleted, which raises bad_deletes;
    // deleted_vertex rises in both cases.
    if (gpu.vertex_buffers.erase(vbo) == 0) gpu.bad_deletes++;
    gpu.deleted_vertex++;
}
int Graphics::CreateIndexBuffer(void* indices, int count) {
    const int name = gpu.next_name++;
    const unsigned* p = (const unsigned*)indices;
    gpu.index_buffers[name] = std::vector<unsigned>(p, p + (count > 0 ? count : 0));
    gpu.created_index++;
    return name;
}
void Graphics::UpdateIndexBuffer(int ibo, void* indices, int count) {
    auto it = gpu.index_buffers.find(ibo);
    if (it == gpu.index_buffers.end()) return;
    const unsigned* p = (const unsigned*)indices;
    it->second.assign(p, p + (count > 0 ? count : 0));
}
void Graphics::SelectIndexBuffer(int ibo) { gpu.bound_index = ibo; }
void Graphics::DeleteIndexBuffer(int ibo) {
    if (gpu.index_buffers.erase(ibo) == 0) gpu.bad_deletes++;
    gpu.deleted_index++;
}

int Graphics::LoadTexture(int w, int, int, int, void*, bool, int) {
    const int name = gpu.next_name++;
    // Just the width is kept. The counter is shared with the buffers, so no texture has the name
    // of a buffer.
    gpu.textures[name] = w;
    gpu.created_textures++;
    return name;
}
int Graphics::LoadTextureArray(int, int, int, void**, int) { return 0; }
int Graphics::CreateCubeMap() { return 0; }
void Graphics::SelectTexture(int unit, int id) {
    if (unit == 0) gpu.bound_texture0 = id;
    // The unit keeps the magnitude of the id, while bound_texture0 keeps its sign: -7 on unit 0
    // leaves 7 here and -7 there. Units outside 0 to 15 are not recorded.
    if (unit >= 0 && unit < 16) gpu.unit_texture[unit] = id < 0 ? -id : id;
}
void Graphics::SelectTextureArray(int, int) {}
void Graphics::DeselectTexture(int) {}
void Graphics::SelectCubemap(int) {}
void Graphics::DeleteTexture(int id) {
    if (gpu.textures.erase(id) == 0) gpu.bad_deletes++;
    gpu.deleted_textures++;
}

int Graphics::CreateFramebuffer(int w, int h, unsigned& fbo, unsigned& color, unsigned& depth, unsigned& color2,
                                int, bool two_colors) {
    // After a reset, a target with two colors gets 10000 for the framebuffer, 10001 for color,
    // 10002 for depth and 10003 for color2. Without two_colors the caller's color2 is left
    // untouched.
    recorded_target_t t;
    t.width = w;
    t.height = h;
    fbo = (unsigned)gpu.next_target_name++;
    color = (unsigned)(t.color = gpu.next_target_name++);
    depth = (unsigned)(t.depth = gpu.next_target_name++);
    if (two_colors) color2 = (unsigned)(t.color2 = gpu.next_target_name++);
    // The map holds live targets and loses them on deletion; the framebuffers list keeps every one
    // made.
    gpu.targets[(int)fbo] = t;
    gpu.framebuffers.push_back({w, h, fbo, color, depth});
    return 0;
}
void Graphics::DeleteFrameBuffer(int fbo, int, int) {
    // A positive name counts even if it is not live, and bad_deletes is not touched.
    if (fbo > 0) gpu.deleted_framebuffers++;
    gpu.targets.erase(fbo);
}
void Graphics::bindFramebuffer(int fbo, int) {
    gpu.bound_framebuffer = fbo;
    if (fbo != 0) gpu.framebuffer_binds.push_back(fbo);
}
int Graphics::checkFramebuffer() { return 0; }
void Graphics::fbAttachTexture(int tex) {
    // Attaching changes the target bound now. With the window bound the lookup finds nothing and
    // the call has no effect.
    auto it = gpu.targets.find(gpu.bound_framebuffer);
    if (it != gpu.targets.end()) it->second.color = tex;
}
void Graphics::fbAttachTextureOne(int tex) {
    auto it = gpu.targets.find(gpu.bound_framebuffer);
    if (it != gpu.targets.end()) it->second.color2 = tex;
}
void Graphics::fbAttachDepth(int tex) {
    auto it = gpu.targets.find(gpu.bound_framebuffer);
    if (it != gpu.targets.end()) it->second.depth = tex;
}
void Graphics::Multisample(bool) {}
void Graphics::PolygonMode(int) {}
void Graphics::FrontFace(bool) {}
void Graphics::BlitFramebuffer(int, int, int, int, bool) {}
bool Graphics::ReadPixels(int, int, int, unsigned char*) { return false; }
void Graphics::BlitSecondColor(int, int, int, int) {}
void Graphics::CopyToTexture(int, int w, int h) {
    gpu.copies_to_texture++;
    gpu.copy_width = w;
    gpu.copy_height = h;
}
