// Planes and the view frustum taken from a combined matrix: the six planes in their order, and
// what they keep in and leave out for a real view-projection chain.
#include <gtest/gtest.h>

#include <cstddef>

#include "math/plane.h"

namespace {

void expect_plane(const Plane& p, float x, float y, float z, float d, float tol) {
    EXPECT_NEAR(p.normal.x, x, tol);
    EXPECT_NEAR(p.normal.y, y, tol);
    EXPECT_NEAR(p.normal.z, z, tol);
    EXPECT_NEAR(p.d, d, tol);
}

bool inside(const Plane* planes, const vec3& p) {
    for (int i = 0; i < 6; i++)
        if (planes[i].normal * p + planes[i].d < 0) return false;
    return true;
}

TEST(Plane, ConstructorsAndLayout) {
    static_assert(offsetof(Plane, d) == 12, "normal first, then d");
    static_assert(offsetof(plane_t, d) == 12, "normal first, then d");
    expect_plane(Plane(), 0, 1, 0, 0, 0);
    expect_plane(Plane(vec4(1, 2, 3, 4)), 1, 2, 3, 4, 0);
    expect_plane(Plane(vec3(0, 0, 1), -5), 0, 0, 1, -5, 0);
}

TEST(Plane, FrustumOfTheIdentityIsTheUnitCube) {
    matrix4 id(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Plane f[6];
    Plane::get_frustum(id, f);
    expect_plane(f[0], 1, 0, 0, 1, 0);   // left: x + 1
    expect_plane(f[1], -1, 0, 0, 1, 0);  // right: 1 - x
    expect_plane(f[2], 0, 1, 0, 1, 0);   // bottom
    expect_plane(f[3], 0, -1, 0, 1, 0);  // top
    expect_plane(f[4], 0, 0, 1, 1, 0);   // near
    expect_plane(f[5], 0, 0, -1, 1, 0);  // far
    EXPECT_TRUE(inside(f, vec3(0.9f, -0.9f, 0.5f)));
    EXPECT_FALSE(inside(f, vec3(1.1f, 0, 0)));
}

TEST(Plane, FrustumOfAViewProjection) {
    matrix4 proj;
    proj.perspective(90, 1, 1, 2001, false);
    Plane f[6];
    Plane::get_frustum(proj, f);
    // Rows r0 = (1,0,0,0), r1 = (0,1,0,0), r2 = (0,0,-1.001,-2.001), r3 = (0,0,-1,0).
    expect_plane(f[0], 1, 0, -1, 0, 0);
    expect_plane(f[1], -1, 0, -1, 0, 0);
    expect_plane(f[2], 0, 1, -1, 0, 0);
    expect_plane(f[3], 0, -1, -1, 0, 0);
    expect_plane(f[4], 0, 0, -2.001f, -2.001f, 1e-6f);
    expect_plane(f[5], 0, 0, 0.001f, 2.001f, 1e-6f);

    // The view moves the camera from (0, 0, 5) to the origin first: view * projection.
    matrix4 view;
    matrix4::mat_forward(view, vec3(0, 0, 5));
    Plane g[6];
    Plane::get_frustum(view * proj, g);
    EXPECT_TRUE(inside(g, vec3(0, 0, -5)));      // 10 ahead of the camera
    EXPECT_TRUE(inside(g, vec3(9, -9, -5)));     // inside the 90 degree cone
    EXPECT_FALSE(inside(g, vec3(11, 0, -5)));    // beside it
    EXPECT_FALSE(inside(g, vec3(0, 0, 4.5f)));   // nearer than the near plane
    EXPECT_FALSE(inside(g, vec3(0, 0, 10)));     // behind the camera
    EXPECT_FALSE(inside(g, vec3(0, 0, -2000)));  // past the far plane
}

}  // namespace
