// The server build's renderer: no GPU object is made. Creators hand back the dummy name 1 so
// every caller takes its success path; only the draw counters the HUD shows still count.
#include "render/graphics.h"

void Graphics::init(void*, void*) {}
void Graphics::resize(int, int) {}
// The draw and triangle counts cover one frame and restart here, while frames keeps growing.
void Graphics::swap() {
    drawcalls = 0;
    triangles = 0;
    frames++;
}
void Graphics::clear() {}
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
void Graphics::Color(bool) {}
void Graphics::Stencil(bool) {}
void Graphics::DepthFunc(int) {}
void Graphics::StencilFunc(int, int, unsigned) {}
void Graphics::StencilOp(int, int, int) {}
void Graphics::TwoSidedStencilOp(int, int, int, int) {}
void Graphics::CullFace(int) {}
void Graphics::SelectShader(int) {}

void Graphics::BlendFunc(blend_t) {}

void Graphics::DrawArrayTri(int, int, unsigned num_index, int) {
    drawcalls++;
    // Three indices make one triangle, and the division drops an incomplete one: 36 indices add
    // 12, 38 also add 12.
    triangles += num_index / 3;
}
void Graphics::DrawArrayTriStrip(int, int, unsigned num_index, int) {
    drawcalls++;
    // Each index after the first two adds a triangle to a strip, so 6 indices add 4. The test is
    // needed because num_index is unsigned: 1 - 2 would wrap to 4294967295.
    triangles += num_index >= 2 ? num_index - 2 : 0;
}
// Lines and points count as draws but add no triangles.
void Graphics::DrawArrayLineStrip(int, int, unsigned, int) { drawcalls++; }
void Graphics::DrawArrayLine(int, int, unsigned, int) { drawcalls++; }
void Graphics::DrawArrayPoint(int, int, unsigned, int) { drawcalls++; }
// This generic form leaves both counters alone, unlike the five typed draws above.
void Graphics::DrawArray(primitive_t, int, int, unsigned, int) {}

// The reference is not written, so the caller's variable keeps the value it had.
void Graphics::CreateVertexArrayObject(unsigned&) {}
void Graphics::SelectVertexArrayObject(unsigned) {}
void Graphics::DeleteVertexArrayObject(unsigned) {}
int Graphics::CreateVertexBuffer(void*, int, bool) {
    // Vertex and index buffers share this count. It rises with each creation and the delete calls
    // do not lower it, so it is a total, not the number in use. The returned name is 1 each time
    // and cannot tell two buffers apart.
    buffers_created++;
    return 1;
}
void Graphics::SelectVertexBuffer(int) {}
void Graphics::DeleteVertexBuffer(int) {}
void Graphics::UpdateVertexBuffer(int, void*, int) {}
int Graphics::CreateIndexBuffer(void*, int) {
    buffers_created++;
    return 1;
}
void Graphics::SelectIndexBuffer(int) {}
void Graphics::UpdateIndexBuffer(int, void*, int) {}
void Graphics::DeleteIndexBuffer(int) {}

// Both texture loaders return 1 without looking at the pixel pointers, so distinct images share
// one name.
int Graphics::LoadTexture(int, int, int, int, void*, bool, int) { return 1; }
int Graphics::LoadTextureArray(int, int, int, void**, int) { return 1; }
// Cube maps get 0 instead of the dummy name 1.
int Graphics::CreateCubeMap() { return 0; }
void Graphics::SelectTexture(int, int) {}
void Graphics::SelectTextureArray(int, int) {}
void Graphics::DeselectTexture(int) {}
void Graphics::SelectCubemap(int) {}
void Graphics::DeleteTexture(int) {}

// This returns 0 as well, and the four reference outputs stay as the caller left them.
int Graphics::CreateFramebuffer(int, int, unsigned&, unsigned&, unsigned&, unsigned&, int, bool) { return 0; }
void Graphics::DeleteFrameBuffer(int, int, int) {}
void Graphics::bindFramebuffer(int, int) {}
int Graphics::checkFramebuffer() { return 0; }
void Graphics::fbAttachTexture(int) {}
void Graphics::fbAttachTextureOne(int) {}
void Graphics::fbAttachDepth(int) {}

// used by the console
void Graphics::Multisample(bool) {}
void Graphics::PolygonMode(int) {}
void Graphics::FrontFace(bool) {}

// used by map drawing: nothing is drawn, so nothing can be read back.
void Graphics::BlitFramebuffer(int, int, int, int, bool) {}
// The destination is not filled, so after false the caller must not treat its bytes as pixels.
bool Graphics::ReadPixels(int, int, int, unsigned char*) { return false; }
void Graphics::BlitSecondColor(int, int, int, int) {}
void Graphics::CopyToTexture(int, int, int) {}
