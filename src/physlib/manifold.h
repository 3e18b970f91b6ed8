// Contact generation: for two spheres, a box and a sphere, or two boxes, whether they
// interpenetrate and the normal, depth and contact points the impulse solver works on. Also
// the box geometry it needs: vertices, edges, face planes, segment clipping and the overlap
// depth on an axis.
#pragma once

#include <vector>

#include "physlib/shapes.h"

struct CollisionManifold {
    bool colliding = false;
    vec3 normal = vec3(0, 0, 1);  // unit when colliding, from the first shape towards the second
    float depth = 3.4028235e38f;
    std::vector<vec3> contacts;  // world space
};

// Spheres that just touch collide (depth 0); spheres with one centre have no normal to part
// them along and give the empty manifold.
CollisionManifold FindCollisionFeatures(const sphere_t& a, const sphere_t& b);
// The normal points from the box towards the sphere. A sphere centred on the box centre gives
// the reset manifold.
CollisionManifold FindCollisionFeatures(const obb_t& a, const sphere_t& b);
// Contacts lie on one plane across the overlap, no two closer than 0.01. Boxes meeting on a
// face axis give the face of one clipped to the face of the other; on an edge axis, the
// points where the edges of each cross the faces of the other.
CollisionManifold FindCollisionFeatures(const obb_t& a, const obb_t& b);

// The 8 corners, the 12 edges and the 6 outward face planes (normal * p == d) of a box.
std::vector<vec3> GetVertices(const obb_t& b);
std::vector<line3_t> GetEdges(const obb_t& b);
std::vector<plane_t> GetPlanes(const obb_t& b);
// The segment crosses the plane (a segment lying in it does not); the crossing is written to
// out when out is given.
bool ClipToPlane(const plane_t& p, const line3_t& l, vec3* out);
// The points where the edges cross b's face planes and that lie in b; as many as there are.
std::vector<vec3> ClipEdgesToOBB(const std::vector<line3_t>& edges, const obb_t& b);
// How far the boxes' intervals on the axis overlap, 0 when apart. should_flip, when given, is
// set when b's centre lies towards the axis's negative side of a's.
float PenetrationDepth(const obb_t& a, const obb_t& b, const vec3& axis, bool* should_flip);
