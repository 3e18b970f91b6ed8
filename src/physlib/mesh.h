// A triangle mesh with an optional bounding-volume hierarchy: an octree over the mesh's box,
// three levels deep, whose leaves list the triangles that overlap them. The queries walk the
// hierarchy when there is one and test every triangle when there is not.
#pragma once

#include "physlib/shapes.h"

struct bvh_node_s {
    aabb_t bounds;
    bvh_node_s* children = nullptr;  // 8, allocated as one array; null for a leaf
    int numTriangles = 0;
    int* triangles = nullptr;  // indices into the mesh's triangles
};

struct mesh_t {
    int numTriangles = 0;
    triangle_t* triangles = nullptr;  // not owned
    bvh_node_s* accelerator = nullptr;
};

// Octant i of a box (the octree's child order, shared by the mesh hierarchy and the scene's
// octree): its corners are the box's and its centre's.
aabb_t octant(const aabb_t& b, int i);
// The box around every corner of a mesh with at least one triangle.
aabb_t mesh_bounds(const mesh_t& mesh);

// Builds the hierarchy once; a mesh with an accelerator keeps it. A mesh with no triangles gets
// an empty root.
void AccelerateMesh(mesh_t& mesh);
// Splits node into octants and hands its triangles down (a triangle to every child it
// overlaps), depth levels further; a depth of 0 or less does nothing.
void SplitBVHNode(bvh_node_s* node, const mesh_t& mesh, int depth);
// Frees node's children and index array (node itself is the caller's); a second call does
// nothing.
void FreeBVHNode(bvh_node_s* node);
// Frees the whole hierarchy, root included, so that AccelerateMesh can build it again.
void FreeMeshAccelerator(mesh_t& mesh);

// Some triangle of the mesh meets the shape.
bool MeshSphere(const mesh_t& mesh, const sphere_t& s);
bool MeshAABB(const mesh_t& mesh, const aabb_t& b);
bool MeshOBB(const mesh_t& mesh, const obb_t& b);
bool MeshPlane(const mesh_t& mesh, const plane_t& p);
bool MeshTriangle(const mesh_t& mesh, const triangle_t& t);
bool Linetest(const mesh_t& mesh, const line3_t& l);
// The distance of the nearest triangle the ray hits (front faces, t >= 0), -1 when none. In
// units of the direction's length: any length finds the same points.
float MeshRay(const mesh_t& mesh, const ray_t& r);
float Raycast(const mesh_t& mesh, const ray_t& r);
