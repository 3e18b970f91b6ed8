// Frustum planes, corners and containment; and the meeting of the two plane conventions.
#include <gtest/gtest.h>

#include <cmath>

#include "physlib/camera.h"
#include "physlib/frustum.h"
#include "physlib/overlap.h"
#include "random_shapes.h"

namespace {

// A camera at the origin looking along +z, 90 degrees wide and high, depth 1 to 10.
Camera square_camera() {
    Camera cam;
    cam.fov = 90;
    cam.z_near = 1;
    cam.z_far = 10;
    cam.Resize(100, 100);
    return cam;
}

matrix4 placement(const matrix3& r, const vec3& p) {
    return matrix4(r.m[0], r.m[1], r.m[2], 0, r.m[3], r.m[4], r.m[5], 0, r.m[6], r.m[7], r.m[8], 0, p.x, p.y, p.z, 1);
}

TEST(PhyslibFrustum, CornersOfAKnownCamera) {
    Camera cam = square_camera();
    Frustum f = cam.GetFrustum();
    vec3 c[8];
    GetCorners(f, c);
    vec3 want[8] = {vec3(-1, 1, 1),   vec3(1, 1, 1),   vec3(-1, -1, 1),   vec3(1, -1, 1),
                    vec3(-10, 10, 10), vec3(10, 10, 10), vec3(-10, -10, 10), vec3(10, -10, 10)};
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        expect_vec(c[i], want[i], 1e-4f * (i < 4 ? 1 : 10));
    }
    // The same camera moved and turned: its corners move with it.
    matrix3 r = exact_rotation(vec3(0, 1, 0), 90);
    cam.SetWorld(placement(r, vec3(5, 0, 0)));
    GetCorners(cam.GetFrustum(), c);
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        expect_vec(c[i], r * want[i] + vec3(5, 0, 0), 1e-4f * (i < 4 ? 1 : 10));
    }
}

// Against the projection itself: a point is inside exactly when its clip coordinates lie in
// -w <= x, y <= w and 0 <= z <= w.
TEST(PhyslibFrustum, PointTestsAgreeWithClipCoordinates) {
    Rng rng(152);
    Camera cam = square_camera();
    cam.Resize(160, 100);
    cam.SetWorld(placement(exact_rotation(vec3(1, 2, 0), 35), vec3(2, -1, 3)));
    matrix4 vp = cam.GetViewMatrix() * cam.GetProjectionMatrix();
    Frustum f = cam.GetFrustum();
    int inside = 0, outside = 0;
    for (int i = 0; i < 4000; i++) {
        vec3 p = rng.point(-15, 15);
        vec4 c = vp * vec4(p.x, p.y, p.z, 1);
        float margin = 1e-3f * (std::fabs(c.w) + 1);
        bool clear_in = c.w > 0 && std::fabs(c.x) < c.w - margin && std::fabs(c.y) < c.w - margin && c.z > margin &&
                        c.z < c.w - margin;
        bool clear_out = c.w <= 0 || std::fabs(c.x) > c.w + margin || std::fabs(c.y) > c.w + margin || c.z < -margin ||
                         c.z > c.w + margin;
        if (clear_in) {
            inside++;
            EXPECT_TRUE(Intersects(f, p)) << i;
        } else if (clear_out) {
            outside++;
            EXPECT_FALSE(Intersects(f, p)) << i;
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 1000);
    // Just inside and just outside the near distance, straight ahead.
    Camera plain = square_camera();
    Frustum g = plain.GetFrustum();
    EXPECT_TRUE(Intersects(g, vec3(0, 0, 1.01f)));
    EXPECT_FALSE(Intersects(g, vec3(0, 0, 0.99f)));
    EXPECT_TRUE(Intersects(g, vec3(0, 0, 9.99f)));
    EXPECT_FALSE(Intersects(g, vec3(0, 0, 10.01f)));
}

TEST(PhyslibFrustum, ClassifyAndShapeTable) {
    aabb_t unit{vec3(0, 0, 0), vec3(1, 1, 1)};
    obb_t turned = make_obb(vec3(0, 0, 0), vec3(1, 1, 1), exact_rotation(vec3(0, 0, 1), 45));
    struct Case {
        const char* name;
        float got, want;
    } cases[] = {
        {"box 1 behind", Classify(unit, Plane(vec3(1, 0, 0), -2)), -1},
        {"box across", Classify(unit, Plane(vec3(1, 0, 0), -0.5f)), 0},
        {"box 2 in front", Classify(unit, Plane(vec3(1, 0, 0), 2)), 2},
        {"box touching from in front", Classify(unit, Plane(vec3(1, 0, 0), 0)), 0},
        {"turned box behind", Classify(turned, Plane(vec3(1, 0, 0), -3)), -3 + 1.41421356f},
        {"turned box in front", Classify(turned, Plane(exact_unit(vec3(1, 1, 0)), 2)), 1},
        {"turned box across", Classify(turned, Plane(vec3(1, 0, 0), -1.3f)), 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-5f) << c.name;

    Frustum f = square_camera().GetFrustum();
    // The left plane passes through the origin at 45 degrees: x >= -z.
    vec3 on_left(-5, 0, 5);
    vec3 in(0, 0, 5);
    vec3 left_normal = exact_unit(vec3(1, 0, 1));
    struct Bool {
        const char* name;
        bool got, want;
    } bools[] = {
        {"point on a plane is inside", Intersects(f, on_left), true},
        {"sphere centre 0.5 behind, radius 1", Intersects(f, sphere_t{on_left - left_normal * 0.5f, 1}), true},
        {"sphere centre 0.5 behind, radius 0.4", Intersects(f, sphere_t{on_left - left_normal * 0.5f, 0.4f}), false},
        {"box inside", Intersects(f, aabb_t{in - vec3(1, 1, 1), in + vec3(1, 1, 1)}), true},
        {"box across the far plane", Intersects(f, aabb_t{vec3(-1, -1, 9), vec3(1, 1, 12)}), true},
        {"box beyond the far plane", Intersects(f, aabb_t{vec3(-1, -1, 11), vec3(1, 1, 12)}), false},
        {"box behind the camera", Intersects(f, aabb_t{vec3(-1, -1, -5), vec3(1, 1, -2)}), false},
        {"obb inside", Intersects(f, make_obb(in, vec3(1, 1, 1), exact_rotation(vec3(1, 1, 1), 30))), true},
        {"obb beside", Intersects(f, make_obb(vec3(-9, 0, 5), vec3(1, 1, 1), exact_rotation(vec3(1, 1, 1), 30))), false},
    };
    for (const Bool& b : bools) EXPECT_EQ(b.got, b.want) << b.name;
}

TEST(PhyslibFrustum, IntersectionOfPlanes) {
    expect_vec(Intersection(Plane(vec3(1, 0, 0), -1), Plane(vec3(0, 1, 0), -2), Plane(vec3(0, 0, 1), -3)), vec3(1, 2, 3), 1e-6f);
    expect_vec(Intersection(Plane(vec3(1, 0, 0), -1), Plane(vec3(1, 0, 0), 4), Plane(vec3(0, 0, 1), -3)), vec3(0, 0, 0), 0);
    vec3 n = exact_unit(vec3(1, 1, 0));
    vec3 p = Intersection(Plane(n, -(n * vec3(3, 1, 2))), Plane(vec3(0, 0, 1), -2), Plane(vec3(0, 1, 0), -1));
    expect_vec(p, vec3(3, 1, 2), 1e-5f);
}

// Classify against brute force over the eight corners: the nearest corner's signed distance
// when all lie on one side, 0 when they straddle.
TEST(PhyslibFrustum, ClassifyMatchesCorners) {
    Rng rng(1520);
    for (int i = 0; i < 200; i++) {
        Plane pl(rng.direction(), rng.uniform(-4, 4));
        obb_t o = rng.obb();
        aabb_t a = rng.aabb();
        auto brute = [&](auto each) {
            float lo = 1e30f, hi = -1e30f;
            each([&](const vec3& q) {
                float s = pl.normal * q + pl.d;
                lo = std::fmin(lo, s);
                hi = std::fmax(hi, s);
            });
            return lo > 0 ? lo : hi < 0 ? hi : 0.0f;
        };
        EXPECT_NEAR(Classify(o, pl), brute([&](auto f) { each_point_of_obb(o, 1, f); }), 1e-4f) << i;
        EXPECT_NEAR(Classify(a, pl), brute([&](auto f) { each_point_of_aabb(a, 1, f); }), 1e-4f) << i;
    }
}

// The two conventions: plane_t has p on it when normal * p == d, Plane when normal * p + d == 0.
// A frustum plane carried into plane_t serves the shape tests, and back again unchanged.
TEST(PhyslibFrustum, PlaneCarriedBetweenConventions) {
    Camera cam = square_camera();
    Frustum f = cam.GetFrustum();
    vec3 corners[8];
    GetCorners(f, corners);
    const Plane& near = f.planes[FRUSTUM_NEAR];
    plane_t record = to_plane_record(near);
    // The same points lie on it and the same side is in front.
    EXPECT_TRUE(PointOnPlane(corners[0], record.normal, record.d));
    EXPECT_NEAR(near.normal * corners[0] + near.d, 0, 1e-5f);
    vec3 ahead(0, 0, 5);
    EXPECT_GT(PlaneEquation(ahead, record.normal, record.d), 0);
    EXPECT_GT(near.normal * ahead + near.d, 0);
    EXPECT_NEAR(PlaneEquation(ahead, record.normal, record.d), near.normal * ahead + near.d, 1e-5f);
    // Shape tests on the carried plane: a sphere across the near distance.
    EXPECT_TRUE(SpherePlane(sphere_t{vec3(0, 0, 1.2f), 0.5f}, record));
    EXPECT_FALSE(SpherePlane(sphere_t{vec3(0, 0, 2), 0.5f}, record));
    expect_vec(ClosestPoint(vec3(3, 4, 7), record), vec3(3, 4, 1), 1e-5f);
    // And back.
    Plane again = to_frustum_plane(record);
    expect_vec(again.normal, near.normal, 0);
    EXPECT_EQ(again.d, near.d);
    // A plane_t of the map's convention, read as a frustum plane, keeps its points.
    plane_t floor{vec3(0, 1, 0), 2};
    Plane as_frustum = to_frustum_plane(floor);
    EXPECT_EQ(as_frustum.normal * vec3(7, 2, -3) + as_frustum.d, 0);
    EXPECT_GT(Classify(aabb_t{vec3(0, 3, 0), vec3(1, 4, 1)}, as_frustum), 0);
}

}  // namespace
