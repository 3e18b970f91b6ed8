// The client's renderer: thin forwarding to OpenGL 4.4 core through Mesa's libGL (prototypes from
// the system headers, GL_GLEXT_PROTOTYPES), the buffer swap through GLX.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cstdint>
#include <cstdio>

#include "engine/common.h"
#include "render/graphics.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY
// Fallback for headers that lack the name, which LoadTexture needs.
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif

namespace {

// The six vertex_t attributes: slot, component count, type, byte offset.
void set_vertex_attributes() {
    // Each pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment in the bound
    // vertex array object, so both must be bound first. The offsets add up the field sizes: 12,
    // 20, 28, 40 and 44, with the last four floats ending at byte 60. A change to vertex_t has to
    // be repeated here and in the shaders' inputs.
    const GLsizei stride = sizeof(vertex_t);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)(uintptr_t)0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)(uintptr_t)12);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)(uintptr_t)20);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, (void*)(uintptr_t)28);
    // The colour is one integer handed over as a float value, not normalised.
    glVertexAttribPointer(4, 1, GL_INT, GL_FALSE, stride, (void*)(uintptr_t)40);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, (void*)(uintptr_t)44);
}

// GL wants a byte offset into the bound index buffer, so start_index is multiplied by the 4 bytes
// of an index: 6 becomes 24. start_vertex is added to each index read, which lets several meshes
// share one vertex buffer while their indices start at 0.
void draw_elements(GLenum mode, int start_index, int start_vertex, unsigned num_index) {
    glDrawElementsBaseVertex(mode, (GLsizei)num_index, GL_UNSIGNED_INT,
                             (void*)((uintptr_t)(unsigned)start_index * 4), start_vertex);
}

// Texture ids carry a sign (negative: no alpha channel); GL sees the magnitude.
GLuint texture_name(int id) { return id < 0 ? (GLuint)(-(int64_t)id) : (GLuint)id; }

// A value outside the listed factors leaves the switch and becomes GL_ONE.
GLenum gl_factor(blend_factor_t f) {
    switch (f) {
    case blend_factor_t::ZERO: return GL_ZERO;
    case blend_factor_t::ONE: return GL_ONE;
    case blend_factor_t::SRC_COLOR: return GL_SRC_COLOR;
    case blend_factor_t::ONE_MINUS_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case blend_factor_t::DST_COLOR: return GL_DST_COLOR;
    case blend_factor_t::ONE_MINUS_DST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case blend_factor_t::SRC_ALPHA: return GL_SRC_ALPHA;
    case blend_factor_t::ONE_MINUS_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case blend_factor_t::DST_ALPHA: return GL_DST_ALPHA;
    case blend_factor_t::ONE_MINUS_DST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

// The culling mode last applied; GL_BACK until the first change.
int cull_mode = GL_BACK;

}  // namespace

// Needs a current GL context, since it sets the starting state right away. window_pointer points
// at the window id, which is copied here; a null pointer gives 0, and swap then presents nothing.
void Graphics::init(void* display_in, void* window_pointer) {
    display = display_in;
    window = window_pointer ? *(unsigned long*)window_pointer : 0;
    drawcalls = 0;
    triangles = 0;
    buffer_bytes = 0;
    texture_bytes = 0;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearStencil(0);
    // While this is enabled the vertex shader's gl_PointSize decides the size of a point; the
    // fixed size below applies only when it is disabled.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glPointSize(10.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The culled face is GL's default, GL_BACK, which is also the starting value of cull_mode. The
    // two have to agree or CullFace would skip a needed change.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    // Only the factors are set; blending itself stays off until Blend(true).
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
}

void Graphics::resize(int w, int h) {
    width = w;
    height = h;
    // A zero height gives a viewport one pixel high, while the height field keeps the 0.
    glViewport(0, 0, w, h == 0 ? 1 : h);
}

void Graphics::swap() {
    // The counters cover one frame, so they have to be read before the swap. They restart, and
    // frames advances, even when there is no window.
    drawcalls = 0;
    triangles = 0;
    frames++;
    if (display && window) glXSwapBuffers((Display*)display, (GLXDrawable)window);
}

// GL's write masks apply to clears as well: after Depth(false) or Color(false) that part of the
// buffer keeps its contents.
void Graphics::clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); }
void Graphics::cleardepth() { glClear(GL_DEPTH_BUFFER_BIT); }
void Graphics::clearstencil() { glClear(GL_STENCIL_BUFFER_BIT); }
void Graphics::clear_multi() {
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The 1 is a draw buffer index, so this reaches the second colour target only after
    // bindFramebuffer with n of 2 or more. The colour set by clear_color is neither used nor
    // changed.
    glClearBufferfv(GL_COLOR, 1, zero);
}
void Graphics::clear_color(vec3& c) { glClearColor(c.x, c.y, c.z, 1.0f); }

bool Graphics::error_check() {
    // Reading the error also clears it. One call reports one error, in decimal: GL_INVALID_ENUM
    // prints as 1280.
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return false;
    debugf("GL_ERROR %d\n", (int)error);
    return true;
}

void Graphics::destroy() {}
void Graphics::GetDebugLog() {}

// This switches depth writes only; the comparison is switched by DepthTest.
void Graphics::Depth(bool on) { glDepthMask(on ? GL_TRUE : GL_FALSE); }
// With the test off GL writes no depth either, whatever Depth was last given. Writing depth
// regardless of what is there needs the test on with a function that lets everything pass.
void Graphics::DepthTest(bool on) {
    if (on)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}
void Graphics::Blend(bool on) {
    if (on)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}
void Graphics::Color(bool on) {
    // One value masks all four channels. Depth and stencil are still written, as a depth-only or
    // stencil-only pass needs.
    GLboolean b = on ? GL_TRUE : GL_FALSE;
    glColorMask(b, b, b, b);
}
void Graphics::Stencil(bool on) {
    if (on)
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
}

void Graphics::DepthFunc(int f) {
    // Any other function is ignored and the previous one stays in force.
    if (f == GL_LESS || f == GL_LEQUAL) glDepthFunc((GLenum)f);
}

void Graphics::StencilFunc(int func, int ref, unsigned mask) {
    // Only the functions listed reach GL; any other value leaves the earlier function, reference
    // and mask in place.
    switch (func) {
    case GL_NEVER:
    case GL_LESS:
    case GL_EQUAL:
    case GL_LEQUAL:
    case GL_GREATER:
    case GL_GEQUAL:
    case GL_ALWAYS:
        glStencilFunc((GLenum)func, ref, mask);
        break;
    default:
        break;
    }
}

void Graphics::StencilOp(int sfail, int dpfail, int dppass) {
    // The arguments are GL enum values in GL's own order: stencil fails, depth fails, both pass.
    glStencilOp((GLenum)sfail, (GLenum)dpfail, (GLenum)dppass);
}

void Graphics::TwoSidedStencilOp(int face, int sfail, int dpfail, int dppass) {
    // Separate operations per face let one draw treat front and back faces differently, for
    // example counting up on one and down on the other. Both faces are rasterised only while
    // culling is off, which is CullFace(2).
    glStencilOpSeparate((GLenum)face, (GLenum)sfail, (GLenum)dpfail, (GLenum)dppass);
}

void Graphics::CullFace(int mode) {
    // Repeated modes cost no GL call. Culling state must therefore be changed only through this
    // method, or cull_mode no longer tells what GL has.
    if (mode == cull_mode) return;
    cull_mode = mode;
    // Mode 2 switches culling off, GL_FRONT and GL_BACK choose the face, and any other value
    // switches culling on with the face chosen last.
    if (mode == 2)
        glDisable(GL_CULL_FACE);
    else if (mode == GL_FRONT || mode == GL_BACK)
        glCullFace((GLenum)mode);
    else
        glEnable(GL_CULL_FACE);
}

// A program that failed to build is -1: bind none rather than keep the previous one.
void Graphics::SelectShader(int program) { glUseProgram(program < 0 ? 0 : (GLuint)program); }

// The same pair of factors serves colour and alpha, and it has an effect only while Blend is on.
void Graphics::BlendFunc(blend_t b) { glBlendFunc(gl_factor(b.src), gl_factor(b.dst)); }

// The vertex array object, its buffers and the program must already be selected. The unnamed last
// argument is not used. 36 indices count as 12 triangles.
void Graphics::DrawArrayTri(int start_index, int start_vertex, unsigned num_index, int) {
    draw_elements(GL_TRIANGLES, start_index, start_vertex, num_index);
    drawcalls++;
    triangles += num_index / 3;
}

// A strip of n indices makes n - 2 triangles.
void Graphics::DrawArrayTriStrip(int start_index, int start_vertex, unsigned num_index, int) {
    draw_elements(GL_TRIANGLE_STRIP, start_index, start_vertex, num_index);
    drawcalls++;
    // The test keeps the unsigned subtraction from wrapping: one index would otherwise add
    // 4294967295 triangles.
    triangles += num_index >= 2 ? num_index - 2 : 0;
}

void Graphics::DrawArrayLineStrip(int start_index, int start_vertex, unsigned num_index, int) {
    draw_elements(GL_LINE_STRIP, start_index, start_vertex, num_index);
    // Lines and points add a draw call but no triangles.
    drawcalls++;
}

void Graphics::DrawArrayLine(int start_index, int start_vertex, unsigned num_index, int) {
    draw_elements(GL_LINES, start_index, start_vertex, num_index);
    drawcalls++;
}

void Graphics::DrawArrayPoint(int start_index, int start_vertex, unsigned num_index, int) {
    draw_elements(GL_POINTS, start_index, start_vertex, num_index);
    drawcalls++;
}

void Graphics::DrawArray(primitive_t p, int start_index, int start_vertex, unsigned num_index, int) {
    // The table is indexed by the value of primitive_t, so its order must follow the enum. A value
    // outside 0 to 4 draws nothing.
    static const GLenum modes[5] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_LINE_STRIP, GL_LINES, GL_POINTS};
    if ((int)p < 0 || (int)p > 4) return;
    draw_elements(modes[(int)p], start_index, start_vertex, num_index);
}

void Graphics::CreateVertexArrayObject(unsigned& vao) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    // The enabled slots are stored in the new object, which stays bound so that buffers created
    // next attach to it. The six slots are those set_vertex_attributes describes.
    for (GLuint slot = 0; slot < 6; slot++) glEnableVertexAttribArray(slot);
}

void Graphics::SelectVertexArrayObject(unsigned vao) { glBindVertexArray(vao); }
void Graphics::DeleteVertexArrayObject(unsigned vao) { glDeleteVertexArrays(1, &vao); }

int Graphics::CreateVertexBuffer(void* vertices, int count, bool dynamic) {
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    buffers_created++;
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Pointers may be set before any data exists, because they record the buffer and not its
    // contents. The buffer and its layout thus end up in the vertex array object bound at the
    // time.
    set_vertex_attributes();
    // The product is taken in 64 bits so that a large count cannot overflow an int. A count of
    // zero or less makes an empty buffer, and null vertices reserve storage with undefined
    // contents.
    int64_t bytes = count > 0 ? (int64_t)count * (int64_t)sizeof(vertex_t) : 0;
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)bytes, vertices, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    buffer_bytes += bytes;
    return (int)vbo;
}

void Graphics::SelectVertexBuffer(int vbo) {
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)vbo);
    // Binding alone would not change what is drawn: the vertex array object keeps the buffer its
    // pointers were set with. Setting them again moves it to this one.
    set_vertex_attributes();
}

void Graphics::DeleteVertexBuffer(int vbo) {
    GLuint name = (GLuint)vbo;
    glDeleteBuffers(1, &name);
}

void Graphics::UpdateVertexBuffer(int vbo, void* vertices, int count) {
    if (vbo <= 0 || count <= 0 || !vertices) return;
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)vbo);
    // This overwrites the start of the existing storage and cannot enlarge it. A count above the
    // one the buffer was created with makes GL raise an error and write nothing.
    glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)((int64_t)count * (int64_t)sizeof(vertex_t)), vertices);
}

int Graphics::CreateIndexBuffer(void* indices, int count) {
    GLuint ibo = 0;
    glGenBuffers(1, &ibo);
    buffers_created++;
    // The index buffer binding belongs to the bound vertex array object, so that object must be
    // the intended one here and in the other index buffer methods that bind.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    // Indices are 4 bytes wide, matching GL_UNSIGNED_INT in draw_elements: 300 indices take 1200
    // bytes.
    int64_t bytes = count > 0 ? (int64_t)count * 4 : 0;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)bytes, indices, GL_STATIC_DRAW);
    buffer_bytes += bytes;
    return (int)ibo;
}

void Graphics::SelectIndexBuffer(int ibo) { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, (GLuint)ibo); }

void Graphics::UpdateIndexBuffer(int ibo, void* indices, int count) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, (GLuint)ibo);
    int64_t bytes = count > 0 ? (int64_t)count * 4 : 0;
    // The whole storage is replaced, so unlike UpdateVertexBuffer this may grow or shrink the
    // buffer. The old contents are gone, and the full index list must be passed.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)bytes, indices, GL_DYNAMIC_DRAW);
    buffer_bytes += bytes;
}

void Graphics::DeleteIndexBuffer(int ibo) {
    GLuint name = (GLuint)ibo;
    glDeleteBuffers(1, &name);
}

int Graphics::LoadTexture(int w, int h, int internal_format, int format, void* pixels, bool clamp,
                          int anisotropy) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // This filter reads mipmaps, so the texture is unusable for sampling until glGenerateMipmap
    // below has built them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Without clamp GL's default applies and the texture repeats.
    if (clamp) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (anisotropy != 0) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, (float)anisotropy);
    // Rows of 1- and 3-byte pixels are packed tight, not padded to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, w, h, 0, (GLenum)format, GL_UNSIGNED_BYTE, pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
    // An estimate: 4 bytes a pixel whatever the format, mipmaps left out. A 256 by 128 image adds
    // 131072.
    if (w > 0 && h > 0) texture_bytes += (int64_t)w * (int64_t)h * 4;
    return (int)tex;
}

int Graphics::LoadTextureArray(int w, int h, int format, void** layers, int count) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D_ARRAY, tex);
    // The storage is immutable: one level of 32-bit depth, whose size and layer count cannot
    // change later. A different size needs a new texture.
    glTexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_DEPTH_COMPONENT32, w, h, count);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (layers) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int k = 0; k < count; k++) {
            // A null entry leaves its layer allocated but with undefined contents, as does a null
            // layers for the whole array.
            if (!layers[k]) continue;
            glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, k, w, h, 1, (GLenum)format, GL_UNSIGNED_BYTE, layers[k]);
        }
    }
    return (int)tex;
}

// Only the parameters are set; the six faces get no storage here and must be given some before the
// map can be used. Limiting the levels to 0 makes it complete without mipmaps.
int Graphics::CreateCubeMap() {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_CUBE_MAP, tex);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
    return (int)tex;
}

void Graphics::SelectTexture(int unit, int id) {
    // The unit stays active afterwards, so later binds, including those in LoadTexture and
    // SelectCubemap, land on it.
    glActiveTexture(GL_TEXTURE0 + (GLenum)unit);
    glBindTexture(GL_TEXTURE_2D, texture_name(id));
}

void Graphics::SelectTextureArray(int unit, int id) {
    glActiveTexture(GL_TEXTURE0 + (GLenum)unit);
    glBindTexture(GL_TEXTURE_2D_ARRAY, texture_name(id));
}

void Graphics::DeselectTexture(int unit) {
    glActiveTexture(GL_TEXTURE0 + (GLenum)unit);
    // Only the 2D binding is dropped; a texture array or cube map on the same unit stays bound.
    glBindTexture(GL_TEXTURE_2D, 0);
}

// There is no unit argument: the cube map goes to the unit made active last.
void Graphics::SelectCubemap(int id) { glBindTexture(GL_TEXTURE_CUBE_MAP, texture_name(id)); }

void Graphics::DeleteTexture(int id) {
    GLuint name = texture_name(id);
    glDeleteTextures(1, &name);
}

// Render targets.

namespace {

// Returns with the new texture still bound, and CreateFramebuffer relies on that when it allocates
// the storage next. The level range of 0 to 0 lets a texture without mipmaps be sampled.
GLuint make_texture_2d(GLenum min_mag, GLenum wrap) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLint)min_mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLint)min_mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (GLint)wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (GLint)wrap);
    return tex;
}

GLuint make_multisample(int samples, GLenum format, int w, int h) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, tex);
    // Multisample textures take no filter or wrap settings. The final GL_TRUE asks for fixed
    // sample locations, which all attachments of one target must agree on.
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, format, w, h, GL_TRUE);
    return tex;
}

}  // namespace

// Both variants carry a depth-stencil attachment (the stencil shadows need it with anti-aliasing
// too) and the same float format for the second colour target.
int Graphics::CreateFramebuffer(int w, int h, unsigned& fbo, unsigned& color, unsigned& depth, unsigned& color2,
                                int samples, bool two_colors) {
    // The new names go out through the reference arguments; color2 is left untouched when
    // two_colors is false. Success returns 0 with draw framebuffer 0 bound, not the one bound
    // before. Failure returns -1 with the new target still bound and its names already handed out.
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    GLenum target = GL_TEXTURE_2D;
    if (samples <= 0) {
        color = make_texture_2d(GL_LINEAR, GL_CLAMP_TO_EDGE);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGB16F, w, h);
        if (two_colors) {
            color2 = make_texture_2d(GL_NEAREST, GL_CLAMP_TO_EDGE);
            glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, w, h);
        }
        depth = make_texture_2d(GL_NEAREST, GL_CLAMP_TO_BORDER);
        // One packed format holds both depth and stencil, so a single texture can serve the
        // combined attachment below. The null pointer allocates without uploading.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH32F_STENCIL8, w, h, 0, GL_DEPTH_STENCIL,
                     GL_FLOAT_32_UNSIGNED_INT_24_8_REV, nullptr);
    } else {
        target = GL_TEXTURE_2D_MULTISAMPLE;
        color = make_multisample(samples, GL_RGB16F, w, h);
        if (two_colors) color2 = make_multisample(samples, GL_RGBA32F, w, h);
        depth = make_multisample(samples, GL_DEPTH32F_STENCIL8, w, h);
    }
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, color, 0);
    if (two_colors) glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, target, color2, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, target, depth, 0);
    // The check looks at the bound draw framebuffer, so it has to come after the attachments and
    // before the unbind.
    if (checkFramebuffer() != 0) {
        printf("Failed to create fbo\n");
        return -1;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    return 0;
}

// The second colour texture goes with its target: callers re-create targets without naming it.
void Graphics::DeleteFrameBuffer(int fbo, int color, int depth) {
    GLuint textures[3];
    int count = 0;
    if (color != -1) textures[count++] = (GLuint)color;
    if (depth != -1) textures[count++] = (GLuint)depth;
    // The second colour texture is known only through the attachment, so it must be looked up
    // before the framebuffer is deleted. The test avoids binding a name that is not a framebuffer.
    if (fbo > 0 && glIsFramebuffer((GLuint)fbo)) {
        GLint bound = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)fbo);
        GLint type = GL_NONE, name = 0;
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT1,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type == GL_TEXTURE)
            glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT1,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        // The comparison keeps a texture already listed from being added twice. At most three
        // names are collected, which is the size of the array.
        if (name > 0 && name != color && name != depth) textures[count++] = (GLuint)name;
        // The caller's binding is put back, unless it was the target about to be deleted; then
        // framebuffer 0 is bound.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, bound == fbo ? 0 : (GLuint)bound);
    }
    GLuint f = (GLuint)fbo;
    glDeleteFramebuffers(1, &f);
    glDeleteTextures(count, textures);
}

void Graphics::bindFramebuffer(int fbo, int n) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)fbo);
    // Attachments are not valid draw buffers for the window's framebuffer, so its own setting is
    // left alone.
    if (fbo == 0) return;
    static const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // The draw buffer list is stored in the framebuffer. With n below 2 the second colour output
    // is discarded.
    glDrawBuffers(n >= 2 ? 2 : 1, buffers);
}

int Graphics::checkFramebuffer() {
    // Only the draw binding is examined. A status without a case below prints just the general
    // message and still returns -1.
    GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) return 0;
    printf("Render to texture failed\n");
    switch (status) {
    case GL_FRAMEBUFFER_UNDEFINED: printf("GL_FRAMEBUFFER_UNDEFINED\n"); break;
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: printf("GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT\n"); break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        printf("GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: printf("GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER\n"); break;
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER: printf("GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER\n"); break;
    case GL_FRAMEBUFFER_UNSUPPORTED: printf("GL_FRAMEBUFFER_UNSUPPORTED\n"); break;
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: printf("GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE\n"); break;
    case GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS: printf("GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS\n"); break;
    default: break;
    }
    return -1;
}

void Graphics::fbAttachTexture(int tex) {
    // This changes the framebuffer bound for drawing at the time. The target is GL_TEXTURE_2D, so
    // a multisample texture cannot be attached here; id 0 detaches.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_name(tex), 0);
}

void Graphics::fbAttachTextureOne(int tex) {
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, texture_name(tex), 0);
}

// The targets' depth textures carry the stencil too: re-attaching one replaces both, or the target
// would pair one texture's depth with another's stencil, which drivers refuse.
void Graphics::fbAttachDepth(int tex) {
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, texture_name(tex), 0);
}

// used by the console
void Graphics::Multisample(bool on) {
    if (on)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
}

void Graphics::PolygonMode(int mode) {
    // 2 draws points, 1 lines, and any other value filled polygons.
    glPolygonMode(GL_FRONT_AND_BACK, mode == 2 ? GL_POINT : (mode == 1 ? GL_LINE : GL_FILL));
}

// False restores the clockwise winding that init sets.
void Graphics::FrontFace(bool ccw) { glFrontFace(ccw ? GL_CCW : GL_CW); }

// used by map drawing
void Graphics::BlitFramebuffer(int source_fbo, int target_fbo, int w, int h, bool depth) {
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)source_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)target_fbo);
    // Source and target rectangles are equal, as GL requires when a multisampled source is
    // resolved. The colour goes from the source's read buffer to every draw buffer enabled on the
    // target.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Depth and stencil may only be copied with GL_NEAREST, and the two framebuffers must have
    // matching depth-stencil formats.
    if (depth) glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)draw);
}

// The read and draw buffers are switched to attachment 1 for the one blit and back after it.
void Graphics::BlitSecondColor(int source_fbo, int target_fbo, int w, int h) {
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)source_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)target_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    glDrawBuffer(GL_COLOR_ATTACHMENT1);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Read and draw buffer choices are stored per framebuffer, so they are reset while these two
    // are still bound; after the rebinding the calls would alter the caller's framebuffers. The
    // target is left drawing to attachment 0 only, so a two-colour pass must call bindFramebuffer
    // again.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)draw);
}

// The source is the bound draw framebuffer, read through the read binding for the copy.
void Graphics::CopyToTexture(int tex, int w, int h) {
    if (w <= 0 || h <= 0) return;
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)draw);
    // The window's framebuffer has no colour attachments, so its back buffer is read instead.
    glReadBuffer(draw == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glBindTexture(GL_TEXTURE_2D, texture_name(tex));
    // Level 0 is respecified at w by h as GL_RGBA8, so the texture may have had any size before.
    // GL refuses this for immutable storage, such as the colour textures CreateFramebuffer makes,
    // and for a multisampled source.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, w, h, 0);
    // The draw binding was never changed, so only the read binding is restored. The 2D texture on
    // the active unit is now tex.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read);
}

bool Graphics::ReadPixels(int fbo, int w, int h, unsigned char* rgba) {
    if (!rgba || w <= 0 || h <= 0) return false;
    // Errors left by earlier calls are drained first, so that the check after the read reports
    // only on this method's own calls.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)fbo);
    glReadBuffer(fbo == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // rgba must hold w * h * 4 bytes, 1228800 for 640 by 480. GL delivers the bottom row first.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    bool ok = glGetError() == GL_NO_ERROR;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read);
    return ok;
}
