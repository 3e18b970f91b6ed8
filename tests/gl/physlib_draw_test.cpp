// The physics library's debug drawing: fixed-function calls in a compatibility-profile context,
// read back from the framebuffer.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "physlib/cloth.h"
#include "physlib/system.h"
#include "support/gl_context.h"

namespace {

const int SIZE = 64;

struct Pixel {
    unsigned char r, g, b;
};

Pixel at(const std::vector<unsigned char>& rgba, int x, int y) {
    const unsigned char* p = &rgba[(size_t)(y * SIZE + x) * 4];
    return {p[0], p[1], p[2]};
}

class PhyslibDrawGL : public testing::Test {
protected:
    GLTestWindow window;
    void SetUp() override {
        ASSERT_TRUE(start_private_display());
        ASSERT_TRUE(window.open(SIZE, SIZE, true));
        glViewport(0, 0, SIZE, SIZE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

TEST_F(PhyslibDrawGL, ClothCoversItsGridAndAJointDrawsItsLine) {
    Cloth cloth;
    cloth.Initialize(3, 0.5f, vec3(0, 0, 0));  // x and z from -0.5 to 0.5, y 0
    glPushMatrix();
    glRotatef(90, 1, 0, 0);  // the cloth's plane onto the screen: (x, 0, z) to (x, -z)
    glColor3f(1, 1, 1);
    cloth.Render();
    glPopMatrix();

    Particle a, b;
    a.position = vec3(-0.9f, 0.8f, 0);
    b.position = vec3(0.9f, 0.8f, 0);
    DistanceJoint joint;
    joint.Initialize(&a, &b, 1.8f);
    glColor3f(1, 0, 0);
    joint.Render();

    std::vector<unsigned char> rgba = GLTestWindow::read_rgba(0, 0, SIZE, SIZE);
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // The grid covers the middle half of the view, and nothing outside it.
    for (int y : {20, 32, 44})
        for (int x : {20, 32, 44}) {
            Pixel p = at(rgba, x, y);
            EXPECT_EQ(p.r + p.g + p.b, 3 * 255) << x << "," << y;
        }
    Pixel corner = at(rgba, 4, 4);
    EXPECT_EQ(corner.r + corner.g + corner.b, 0);
    // The rod: a red line at y = 0.8 (row 57 of 64), from x = -0.9 to 0.9.
    int row = (int)((0.8f + 1) * 0.5f * SIZE);
    Pixel on = at(rgba, 32, row), off = at(rgba, 32, row - 4);
    EXPECT_EQ(on.r, 255);
    EXPECT_EQ(on.g, 0);
    EXPECT_EQ(off.r, 0);
}

TEST_F(PhyslibDrawGL, SystemRenderLeavesTheConstraintColours) {
    PhysicsSystem sys;
    RigidbodyVolume body;
    body.position = vec3(1, 2, 3);
    sys.AddRigidbody(&body);
    sys.Render();
    EXPECT_EQ(body.sphere.position.y, 2);  // the body's own Render synchronised it
    float color[4], ambient[4], diffuse[4], specular[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glGetLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    EXPECT_FLOAT_EQ(color[0], 0);
    EXPECT_NEAR(color[1], 200 / 255.0f, 1e-6f);
    EXPECT_NEAR(ambient[0], 50 / 255.0f, 1e-6f);
    EXPECT_NEAR(ambient[1], 200 / 255.0f, 1e-6f);
    EXPECT_NEAR(diffuse[1], 200 / 255.0f, 1e-6f);
    EXPECT_EQ(diffuse[0], 0);
    EXPECT_EQ(specular[0] + specular[1] + specular[2] + specular[3], 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
