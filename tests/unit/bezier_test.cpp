// Bezier curves, surfaces and the patch tessellation.
#include <gtest/gtest.h>

#include <vector>

#include "physics/bezier.h"

namespace {

// Compares each component on its own, within a few units of float rounding, so a failure shows
// which axis is off.
void expect_vec(const vec3& got, const vec3& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

// At t = 0.5 the weights are 1/4, 1/2 and 1/4, so x = 0.5 * 1 + 0.25 * 2 = 1 and y = 0.5 * 2 = 1.
// The curve doesn't pass through p1 itself.
TEST(Bezier, QuadraticCurveEndsAndMiddle) {
    vec3 p0(0, 0, 0), p1(1, 2, 0), p2(2, 0, 0), out;
    quadratic_bezier_curve(p0, p1, p2, 0.0f, out);
    expect_vec(out, p0);
    quadratic_bezier_curve(p0, p1, p2, 1.0f, out);
    expect_vec(out, p2);
    quadratic_bezier_curve(p0, p1, p2, 0.5f, out);
    expect_vec(out, vec3(1, 1, 0));
}

// The two functions reach the same point by different arithmetic and so round differently, hence
// the tolerance. Their argument order differs too: bezier_curve takes t and the output first.
TEST(Bezier, CubicDeCasteljauMatchesBernsteinForm) {
    vec3 p0(0, 0, 0), p1(1, 3, 0), p2(3, -1, 2), p3(4, 0, 1), a, b;
    for (float t : {0.0f, 0.25f, 0.6f, 1.0f}) {
        cubic_bezier_curve(p0, p1, p2, p3, t, a);
        bezier_curve(t, b, p0, p1, p2, p3);
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    }
    // Bernstein at t = 0.5: (p0 + 3 p1 + 3 p2 + p3) / 8.
    bezier_curve(0.5f, b, p0, p1, p2, p3);
    expect_vec(b, vec3(16.0f / 8, 6.0f / 8, 7.0f / 8));
    // Parameters outside 0 to 1 are held to the nearer end point, not extrapolated.
    bezier_curve(-0.5f, b, p0, p1, p2, p3);
    expect_vec(b, p0);
    bezier_curve(1.5f, b, p0, p1, p2, p3);
    expect_vec(b, p3);
}

// A flat 3x3 patch on the x/z plane from (0,0,0) to (2,0,2).
std::vector<vec3> flat_patch() {
    // Points are stored row by row: column c of row r is at index r * 3 + c, with x following the
    // column and z the row.
    std::vector<vec3> ctrl;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) ctrl.push_back(vec3((float)c, 0, (float)r));
    return ctrl;
}

TEST(Bezier, SurfacesEvaluateRowsThenColumns) {
    std::vector<vec3> ctrl = flat_patch();
    vec3 out;
    // The first parameter runs along a row and the second across the rows. For z the value 0.25
    // gives 2 * 0.25 * 0.75 * 1 + 0.0625 * 2 = 0.5.
    quadratic_bezier_surface(ctrl.data(), 0.5f, 0.25f, out);
    expect_vec(out, vec3(1.0f, 0.0f, 0.5f));
    std::vector<vec3> cubic;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) cubic.push_back(vec3((float)c, (float)(r * c), (float)r));
    bicubic_bezier_surface(cubic.data(), 1.0f, 1.0f, out);
    expect_vec(out, vec3(3, 9, 3));
    // This corner is cubic[12]. With the parameters swapped the result would be (3, 0, 0), so the
    // case pins their order.
    bicubic_bezier_surface(cubic.data(), 0.0f, 1.0f, out);
    expect_vec(out, vec3(0, 0, 3));
}

TEST(Bezier, TessellationLevelOneIsTheCorners) {
    // Level n needs room for (n + 1) * (n + 1) vertices and 6 * n * n indices, 4 and 6 here. The
    // caller provides both arrays.
    std::vector<vec3> ctrl = flat_patch();
    std::vector<vertex_t> vertices(4);
    std::vector<int> indices(6);
    vertex_t* v = vertices.data();
    int* idx = indices.data();
    int nv = -1, ni = -1;
    tessellate_quadratic_bezier_surface(ctrl.data(), v, idx, nv, ni, 1);
    ASSERT_EQ(nv, 4);
    ASSERT_EQ(ni, 6);
    // One quad makes two triangles that share the edge between vertices 1 and 2. Vertices are
    // numbered along x first, then z.
    EXPECT_EQ(indices, (std::vector<int>{0, 2, 1, 2, 3, 1}));
    expect_vec(vertices[0].position, vec3(0, 0, 0));
    expect_vec(vertices[1].position, vec3(2, 0, 0));
    expect_vec(vertices[2].position, vec3(0, 0, 2));
    expect_vec(vertices[3].position, vec3(2, 0, 2));
    // (v2 - v0) x (v1 - v0) = (0,0,2) x (2,0,0) = (0, 4, 0): the normal points up, unnormalised.
    for (auto& vx : vertices) expect_vec(vx.normal, vec3(0, 4, 0));
}

TEST(Bezier, TessellationCountsAndDegenerateLevels) {
    std::vector<vec3> ctrl = flat_patch();
    std::vector<vertex_t> vertices(81);
    // Filled with -1 so that an index the tessellation fails to write is caught by the range check
    // below.
    std::vector<int> indices(384, -1);
    vertex_t* v = vertices.data();
    int* idx = indices.data();
    int nv = 0, ni = 0;
    // Level 8 gives 9 * 9 = 81 vertices and 8 * 8 * 6 = 384 indices, filling both arrays exactly.
    tessellate_quadratic_bezier_surface(ctrl.data(), v, idx, nv, ni, 8);
    EXPECT_EQ(nv, 81);
    EXPECT_EQ(ni, 384);
    for (int i : indices) {
        EXPECT_GE(i, 0);
        EXPECT_LT(i, 81);
    }
    // The counts still hold 81 and 384 from the call before, so the zeros show that they are
    // written even when nothing is built.
    tessellate_quadratic_bezier_surface(ctrl.data(), v, idx, nv, ni, -1);
    EXPECT_EQ(nv, 0);
    EXPECT_EQ(ni, 0);
    tessellate_quadratic_bezier_surface(ctrl.data(), v, idx, nv, ni, 0);
    EXPECT_EQ(nv, 1);
    EXPECT_EQ(ni, 0);
    expect_vec(vertices[0].position, ctrl[0]);  // not NaN from 0/0
}

TEST(Bezier, PolylineSegmentsAndEnds) {
    std::vector<vec3> pts;
    // Squares on y make every point distinct, so a wrong index can't pass for the right one.
    for (int i = 0; i < 8; i++) pts.push_back(vec3((float)i, (float)(i * i), 0));
    vec3 out;
    polyline(pts.data(), 8, 0.7f, out);  // f = 5.6, i limited to 4, f - i = 1.6 > 1: points[7]
    expect_vec(out, pts[7]);
    polyline(pts.data(), 8, -0.1f, out);
    expect_vec(out, pts[0]);
    polyline(pts.data(), 8, 1.1f, out);
    expect_vec(out, pts[7]);
    polyline(pts.data(), 8, 0.25f, out);  // f = 2, i = 2, t = 0: points[2]
    expect_vec(out, pts[2]);
    // A list this short must still give one of its own points near the end.
    vec3 few[2] = {vec3(1, 0, 0), vec3(2, 0, 0)};
    polyline(few, 2, 0.9f, out);
    expect_vec(out, few[1]);
}

}  // namespace
