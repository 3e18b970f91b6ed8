// The procedural meshes as uploaded: read the spiral, lightning and sky buffers back from the GPU.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <vector>

#include "render/procedural.h"
#include "support/gl_fixture.h"

namespace {

// Checks what the mesh generators leave in GPU memory: the tests let them create their buffers,
// copy the contents back and compare counts, positions and constant fields. Reading back goes
// through one helper that binds the named buffer, asks for its byte size and returns whole
// elements of T. The helper leaves the buffer bound, and a later usage query relies on that.
template <typename T>
std::vector<T> read_buffer(GLenum target, unsigned name) {
    glBindBuffer(target, name);
    GLint64 size = 0;
    glGetBufferParameteri64v(target, GL_BUFFER_SIZE, &size);
    std::vector<T> out((size_t)size / sizeof(T));
    glGetBufferSubData(target, 0, (GLsizeiptr)size, out.data());
    return out;
}

using ProceduralGL = GLFixture;

TEST_F(ProceduralGL, SpiralAndLightningPaths) {
    unsigned ibo = 0, vbo = 0;
    gen_spiral(gfx, ibo, vbo);
    std::vector<vertex_t> v = read_buffer<vertex_t>(GL_ARRAY_BUFFER, vbo);
    std::vector<unsigned> idx = read_buffer<unsigned>(GL_ELEMENT_ARRAY_BUFFER, ibo);
    ASSERT_EQ(v.size(), 400u);
    ASSERT_EQ(idx.size(), 400u);
    for (unsigned k = 0; k < 400; k++) {
        EXPECT_EQ(idx[k], k);
        float r = std::sqrt(v[k].position.x * v[k].position.x + v[k].position.y * v[k].position.y);
        EXPECT_NEAR(r, 5.0f * std::sqrt(2.0f), 0.1f);
        // Consecutive points lie 5 units apart in z, from -12 upwards: k = 2 gives 2 * 20 * 0.25 -
        // 12 = -2.
        EXPECT_FLOAT_EQ(v[k].position.z, (float)k * 20.0f * 0.25f - 12.0f);
        EXPECT_EQ((unsigned)v[k].color, 0xff000000u);
        EXPECT_EQ(v[k].tangent.x, 3.5f);
        EXPECT_EQ(v[k].tangent.y, 5.0f);
        EXPECT_EQ(v[k].tangent.z, -1.0f);
        EXPECT_EQ(v[k].texcoord.x + v[k].normal.x + v[k].lightcoord.y, 0.0f);
    }
    gen_lightning(gfx, ibo, vbo);
    v = read_buffer<vertex_t>(GL_ARRAY_BUFFER, vbo);
    ASSERT_EQ(v.size(), 400u);
    for (unsigned k = 0; k < 400; k++) {
        EXPECT_GE(v[k].position.x, -11.0f);
        EXPECT_LE(v[k].position.x, -9.0f);
        EXPECT_EQ(v[k].position.x, v[k].position.y);
        EXPECT_FLOAT_EQ(v[k].position.z, (float)k * 5.0f * 0.25f - 12.0f);
    }
    // The query goes to the buffer bound to GL_ARRAY_BUFFER, still the lightning vbo from the last
    // read_buffer call.
    GLint usage = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(usage, GL_STATIC_DRAW);
}

TEST_F(ProceduralGL, SkySphere) {
    unsigned nv = 0, ni = 0;
    int vbo = -1, ibo = -1;
    // Taken before the call so that the difference is the sky's own share: 79920 vertex bytes plus
    // 15960 index bytes.
    int64_t bytes = gfx.buffer_bytes;
    make_skybox(gfx, nv, ni, vbo, ibo);
    EXPECT_EQ(nv, 1332u);
    EXPECT_EQ(ni, 3990u);
    EXPECT_EQ(gfx.buffer_bytes - bytes, 1332 * 60 + 3990 * 4);
    std::vector<vertex_t> v = read_buffer<vertex_t>(GL_ARRAY_BUFFER, (unsigned)vbo);
    std::vector<unsigned> idx = read_buffer<unsigned>(GL_ELEMENT_ARRAY_BUFFER, (unsigned)ibo);
    ASSERT_EQ(v.size(), 1332u);
    ASSERT_EQ(idx.size(), 3990u);
    float lowest = 0, highest = 0;
    for (const vertex_t& p : v) {
        // The sphere is centred at y = -500; d * d is the dot product, so its root is the distance
        // to the centre.
        vec3 d = p.position - vec3(0, -500, 0);
        EXPECT_NEAR(std::sqrt(d * d), 1.0e6f, 1.5e4f);
        lowest = std::min(lowest, p.position.x);
        highest = std::max(highest, p.position.x);
    }
    EXPECT_LT(lowest, -0.99e6f);
    EXPECT_GT(highest, 0.99e6f);
    for (unsigned i : idx) ASSERT_LT(i, nv);
    EXPECT_FALSE(gfx.error_check());
}

}  // namespace
