// The viewing volume of a Camera as six planes, and tests of points, spheres and boxes against
// it.
//
// Two plane conventions meet here. The frustum's planes are math/plane.h's Plane: p lies on
// one when normal * p + d == 0, and its inside is normal * p + d >= 0. The shapes' plane_t
// (shapes.h, the map code) has p on it when normal * p == d. The same plane therefore carries
// opposite d in the two; to_plane_record and to_frustum_plane carry one into the other, and the
// types keep the two from being mixed by accident.
#pragma once

#include "math/matrix.h"
#include "math/plane.h"
#include "physlib/shapes.h"

enum frustum_side_t { FRUSTUM_TOP, FRUSTUM_BOTTOM, FRUSTUM_LEFT, FRUSTUM_RIGHT, FRUSTUM_NEAR, FRUSTUM_FAR };

struct Frustum {
    Plane planes[6];  // indexed by frustum_side_t, unit normals pointing inwards
};

// normal * p + d == 0  <->  normal * p == -d.
plane_t to_plane_record(const Plane& p);
Plane to_frustum_plane(const plane_t& p);

// The planes of a view * projection whose depth runs over [0, w] from near to far (the
// camera's own projections): near is z >= 0, far z <= w. Normalised.
Frustum FrustumOf(const matrix4& view_projection);

// The point where three planes meet, or (0, 0, 0) when they do not meet in one point.
vec3 Intersection(const Plane& a, const Plane& b, const Plane& c);
// corners[0..3] on the near plane, [4..7] on the far: top left, top right, bottom left, bottom
// right.
void GetCorners(const Frustum& f, vec3* corners);

// Points on a plane count as inside; a sphere or box partly inside intersects.
bool Intersects(const Frustum& f, const vec3& point);
bool Intersects(const Frustum& f, const sphere_t& s);
bool Intersects(const Frustum& f, const aabb_t& b);
bool Intersects(const Frustum& f, const obb_t& b);

// 0 when the box straddles the plane, else the signed distance of its nearest point (positive
// in front).
float Classify(const aabb_t& b, const Plane& p);
float Classify(const obb_t& b, const Plane& p);
