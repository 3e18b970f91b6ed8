// Meshes made in code: the particle paths, the UV sphere and the sky, and the colour helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/graphics.h"
#include "render/procedural.h"

namespace {

// Runs the mesh builders and colour helpers on small inputs and compares points, indices and bytes
// with values worked out by hand. The spiral and lightning builders fill a buffer owned by the
// caller and return how many points they made, so the buffer has to be large enough beforehand.
// The sphere builder instead hands back new[] arrays through its reference arguments, and the test
// deletes them. The upload test at the end sees only buffer names and counts.
TEST(Spiral, PointsAlongTheCurve) {
    std::vector<vec3> out(512);
    vec3 scale(5, 5, 20);
    // A length of 100 in steps of 0.25 makes 400 points, which fit the 512 allocated. The
    // assertion is fatal because the checks below read up to out[399].
    ASSERT_EQ(spiral(100.0f, scale, 0.25f, out.data()), 400);
    EXPECT_EQ(spiral(0.0f, scale, 0.25f, out.data()), 0);
    EXPECT_EQ(spiral(1.0f, scale, 0.25f, out.data()), 4);
    // t = 0: (cos 0 - sin 0, -(sin 0 + cos 0)) scaled, height 0.
    spiral(100.0f, scale, 0.25f, out.data());
    EXPECT_FLOAT_EQ(out[0].x, 5.0f);
    EXPECT_FLOAT_EQ(out[0].y, -5.0f);
    EXPECT_FLOAT_EQ(out[0].z, 0.0f);
    EXPECT_FLOAT_EQ(out[399].z, 399 * 20 * 0.25f);
    for (int k = 0; k < 400; k++) {
        // (cos t - sin t)^2 + (sin t + cos t)^2 = 2: every point lies on a circle of radius 5 sqrt 2.
        float r = std::sqrt(out[k].x * out[k].x + out[k].y * out[k].y);
        EXPECT_NEAR(r, 5.0f * std::sqrt(2.0f), 0.1f) << k;
    }
}

TEST(Spiral, NonPositiveStepsGiveNoPoints) {
    // There is room for four points only, so a call that went on to write 10 points or more would
    // run past the array.
    vec3 out[4];
    vec3 scale(1, 1, 1);
    EXPECT_EQ(spiral(10.0f, scale, 0.0f, out), 0);
    EXPECT_EQ(spiral(10.0f, scale, -1.0f, out), 0);
    // NaN compares false with everything, so a plain "step <= 0" test would let it through.
    EXPECT_EQ(lightning(10.0f, scale, NAN, out), 0);
    EXPECT_EQ(lightning(INFINITY, scale, 1.0f, out), 0);
}

TEST(Lightning, ZigzagWithinOneUnit) {
    std::vector<vec3> out(512);
    vec3 scale(29, 20, 5);
    ASSERT_EQ(lightning(100.0f, scale, 0.25f, out.data()), 400);
    // g = 0 at t = 0: sign(0) is -1, so w = 1 - 2 |-1| = -1.
    EXPECT_FLOAT_EQ(out[0].x, -1.0f);
    for (int k = 0; k < 400; k++) {
        EXPECT_EQ(out[k].x, out[k].y);
        EXPECT_GE(out[k].x, -1.0f);
        EXPECT_LE(out[k].x, 1.0f);
        EXPECT_FLOAT_EQ(out[k].z, k * 5 * 0.25f);
    }
}

TEST(Sphere, CountsIndicesAndShape) {
    vertex_t* verts = nullptr;
    unsigned* indices = nullptr;
    unsigned nv = 0, ni = 0;
    vec3 centre(0, -500, 0);
    create_sphere(36, 1000.0f, verts, indices, nv, ni, false, centre);
    // 1332 is 36 * 37. Taken in pairs that is 666, with 665 steps between them, and six indices a
    // step give 3990.
    EXPECT_EQ(nv, 1332u);
    EXPECT_EQ(ni, 3990u);
    for (unsigned i = 0; i < ni; i++) ASSERT_LT(indices[i], nv);
    // The first step: (2, 1, 0) and (1, 2, 3).
    EXPECT_EQ(indices[0], 2u);
    EXPECT_EQ(indices[1], 1u);
    EXPECT_EQ(indices[2], 0u);
    EXPECT_EQ(indices[3], 1u);
    EXPECT_EQ(indices[5], 3u);
    for (unsigned v = 0; v < nv; v++) {
        vec3 d = verts[v].position - centre;
        EXPECT_NEAR(std::sqrt(d * d), 1000.0f, 15.0f) << v;  // table sines are 0.01 rad steps
        EXPECT_GE(verts[v].texcoord.x, 0.0f);
        EXPECT_LE(verts[v].texcoord.x, 1.0f);
        EXPECT_LE(verts[v].texcoord.y, 1.0f);
    }
    // The first vertex sits at the south pole: latitude -pi/2.
    EXPECT_NEAR(verts[0].normal.x, -1.0f, 0.01f);
    EXPECT_FLOAT_EQ(verts[1].texcoord.y, 2.0f / 36.0f);
    delete[] verts;
    delete[] indices;

    // The call overwrites both pointers, so the first arrays had to be deleted before it. With the
    // flag set each triangle runs the other way: (2, 1, 0) becomes (0, 1, 2).
    create_sphere(36, 1.0f, verts, indices, nv, ni, true, centre);
    EXPECT_EQ(indices[0], 0u) << "flipped winding";
    EXPECT_EQ(indices[2], 2u);
    EXPECT_EQ(indices[3], 3u);
    delete[] verts;
    delete[] indices;
}

TEST(Sphere, DegenerateBandCountsAreEmpty) {
    vec3 centre(0, 0, 0);
    for (int n : {0, -3, 1}) {
        vertex_t* verts = nullptr;
        unsigned* indices = nullptr;
        // The counts start at 99 so that the checks fail unless the call writes them even for an
        // empty mesh.
        unsigned nv = 99, ni = 99;
        create_sphere(n, 1.0f, verts, indices, nv, ni, false, centre);
        EXPECT_EQ(ni, 0u) << n;
        EXPECT_LE(nv, 2u) << n;
        delete[] verts;
        delete[] indices;
    }
}

TEST(Colour, Helpers) {
    vec3 c(1.0f, 0.5f, 0.0f);
    // Red lands in the high byte, and 0.5 * 255 = 127.5 is truncated to 0x7F.
    EXPECT_EQ(vector_to_color(c), 0xFF7F00);
    vec3 out_of_range(2.0f, -1.0f, NAN);
    EXPECT_EQ(vector_to_color(out_of_range), 0xFF0000) << "components are clamped to a byte";
    vec3 l(0.3f, 0.6f, 0.9f);
    EXPECT_FLOAT_EQ(get_luminance(l), 0.6f);
    // The bytes are stored blue, green, red, so c[2] = 255 becomes x = 1.
    pixel_t p = {{10, 20, 255}};
    vec3 v = color_to_vector(p);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 20 / 255.0f);
    EXPECT_FLOAT_EQ(v.z, 10 / 255.0f);
}

TEST(Colour, NormalMapPassIsTheLuminance) {
    const pixel_t src[6] = {{{0, 0, 0}}, {{255, 255, 255}}, {{30, 60, 90}},
                            {{255, 0, 0}}, {{3, 3, 3}}, {{100, 200, 0}}};
    pixel_t dst[6];
    gen_normalmap(src, dst, 3, 2);
    // Each value is the mean of the three channels: (30 + 60 + 90) / 3 = 60 and 255 / 3 = 85.
    const unsigned char expected[6] = {0, 255, 60, 85, 3, 100};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(dst[i].c[0], expected[i]) << i;
        EXPECT_EQ(dst[i].c[1], expected[i]) << i;
        EXPECT_EQ(dst[i].c[2], expected[i]) << i;
    }
}

// With the server build's bodies the meshes upload as the dummy name 1.
TEST(ProceduralUpload, NamesFromTheNullRenderer) {
    Graphics gfx;
    unsigned ibo = 0, vbo = 0;
    gen_spiral(gfx, ibo, vbo);
    EXPECT_EQ(ibo, 1u);
    EXPECT_EQ(vbo, 1u);
    gen_lightning(gfx, ibo, vbo);
    EXPECT_EQ(vbo, 1u);
    unsigned nv = 0, ni = 0;
    int sky_vbo = 0, sky_ibo = 0;
    make_skybox(gfx, nv, ni, sky_vbo, sky_ibo);
    EXPECT_EQ(nv, 1332u);
    EXPECT_EQ(ni, 3990u);
    EXPECT_EQ(sky_vbo, 1);
    EXPECT_EQ(sky_ibo, 1);
}

}  // namespace
