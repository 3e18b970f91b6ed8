// Mesh hierarchy: building, freeing and the walks of the queries.
#include "physlib/mesh.h"

#include <cmath>
#include <vector>

#include "physlib/overlap.h"
#include "physlib/raycast.h"

namespace {

// Counts splits below the root, so the hierarchy ends in at most 8 * 8 * 8 = 512 leaves. A branch
// ends sooner where no triangle overlaps a child.
const int BVH_DEPTH = 3;

// Octants in the order (-, +, -), (+, +, -), (-, +, +), (+, +, +), (-, -, -), (+, -, -),
// (-, -, +), (+, -, +) of (x, y, z).
const int OCTANT_SIGNS[8][3] = {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1},
                                {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};

// Depth-first in child order 0..7; the first triangle that passes ends the walk.
template <class TriangleTest, class ChildTest>
bool walk_any(const mesh_t& mesh, TriangleTest triangle_test, ChildTest child_test) {
    if (!mesh.accelerator) {
        for (int i = 0; i < mesh.numTriangles; i++)
            if (triangle_test(mesh.triangles[i])) return true;
        return false;
    }
    // The root's own bounds are not tested. An empty root, whose bounds AccelerateMesh leaves
    // unset, therefore just gives no triangles and no children.
    std::vector<const bvh_node_s*> stack{mesh.accelerator};
    while (!stack.empty()) {
        const bvh_node_s* node = stack.back();
        stack.pop_back();
        for (int i = 0; i < node->numTriangles; i++)
            if (triangle_test(mesh.triangles[node->triangles[i]])) return true;
        // Pushed from 7 down to 0 so that child 0 is popped first and its whole subtree is
        // finished before child 1. A triangle listed in several leaves may be tested again, which
        // cannot change a yes or no answer.
        if (node->children)
            for (int c = 7; c >= 0; c--)
                if (child_test(node->children[c].bounds)) stack.push_back(&node->children[c]);
    }
    return false;
}

// Folds a miss into -1, so the caller needs only d >= 0 to recognise a hit.
float ray_triangle_t(const triangle_t& t, const ray_t& r) {
    raycast_result_t res;
    Raycast(t, r, res);
    return res.hit && res.t >= 0 ? res.t : -1;
}

}  // namespace

// A sign of 1 takes the upper half of that axis, 0 the lower. For the box (0, 0, 0) to (4, 4, 4),
// octant 1 has signs (1, 1, 0) and spans (2, 2, 0) to (4, 4, 2). Neighbours share a face, so the
// eight leave no gap.
aabb_t octant(const aabb_t& b, int i) {
    vec3 c = aabb_center_word(b);
    const int* s = OCTANT_SIGNS[i];
    return aabb_t{vec3(s[0] ? c.x : b.min.x, s[1] ? c.y : b.min.y, s[2] ? c.z : b.min.z),
                  vec3(s[0] ? b.max.x : c.x, s[1] ? b.max.y : c.y, s[2] ? b.max.z : c.z)};
}

aabb_t mesh_bounds(const mesh_t& mesh) {
    vec3 lo = mesh.triangles[0].a, hi = lo;
    for (int i = 0; i < mesh.numTriangles; i++)
        for (int k = 0; k < 3; k++) {
            const vec3& v = mesh.triangles[i].corner(k);
            lo = vec3(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
            hi = vec3(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
        }
    return aabb_t{lo, hi};
}

void AccelerateMesh(mesh_t& mesh) {
    if (mesh.accelerator) return;
    bvh_node_s* root = new bvh_node_s();
    // Attached before the early return, so an empty mesh counts as built too. If the triangles
    // change afterwards, call FreeMeshAccelerator first, or the old hierarchy stays in use.
    mesh.accelerator = root;
    if (mesh.numTriangles <= 0 || !mesh.triangles) return;  // nothing to bound: an empty root
    root->bounds = mesh_bounds(mesh);
    root->numTriangles = mesh.numTriangles;
    root->triangles = new int[mesh.numTriangles];
    // The root starts as a leaf listing every triangle; SplitBVHNode reads this list and then
    // frees it.
    for (int i = 0; i < mesh.numTriangles; i++) root->triangles[i] = i;
    SplitBVHNode(root, mesh, BVH_DEPTH);
}

void SplitBVHNode(bvh_node_s* node, const mesh_t& mesh, int depth) {
    // A node that stops here at depth 0 keeps its index array and so remains a leaf.
    if (depth <= 0 || node->numTriangles == 0) return;
    if (!node->children) {
        node->children = new bvh_node_s[8];
        for (int i = 0; i < 8; i++) node->children[i].bounds = octant(node->bounds, i);
    }
    for (int c = 0; c < 8; c++) {
        bvh_node_s& child = node->children[c];
        std::vector<int> inside;
        // Touching counts as overlap, so a triangle that straddles or lies on a shared face goes
        // to each child it meets. The stored values stay indices into the mesh, not positions in
        // the parent's list.
        for (int i = 0; i < node->numTriangles; i++)
            if (TriangleAABB(mesh.triangles[node->triangles[i]], child.bounds)) inside.push_back(node->triangles[i]);
        if (inside.empty()) continue;
        child.numTriangles = (int)inside.size();
        child.triangles = new int[inside.size()];
        for (size_t i = 0; i < inside.size(); i++) child.triangles[i] = inside[i];
    }
    // Only after all eight children have read the list may it go. Left in place, it would make the
    // walks test the same triangles at this node and again below it.
    node->numTriangles = 0;
    delete[] node->triangles;
    node->triangles = nullptr;
    for (int c = 0; c < 8; c++) SplitBVHNode(&node->children[c], mesh, depth - 1);
}

void FreeBVHNode(bvh_node_s* node) {
    if (!node) return;
    if (node->children) {
        // The recursion releases what each child holds, but not the child itself: the eight are
        // one array, freed as a whole below.
        for (int i = 0; i < 8; i++) FreeBVHNode(&node->children[i]);
        delete[] node->children;
        node->children = nullptr;
    }
    delete[] node->triangles;
    node->triangles = nullptr;
    node->numTriangles = 0;
}

void FreeMeshAccelerator(mesh_t& mesh) {
    FreeBVHNode(mesh.accelerator);
    // FreeBVHNode leaves the root itself allocated. Without an accelerator both calls get null and
    // do nothing.
    delete mesh.accelerator;
    mesh.accelerator = nullptr;
}

bool MeshSphere(const mesh_t& mesh, const sphere_t& s) {
    return walk_any(mesh, [&](const triangle_t& t) { return TriangleSphere(t, s); },
                    [&](const aabb_t& b) { return SphereAABB(s, b); });
}

bool MeshAABB(const mesh_t& mesh, const aabb_t& box) {
    return walk_any(mesh, [&](const triangle_t& t) { return TriangleAABB(t, box); },
                    [&](const aabb_t& b) { return AABB_AABB(b, box); });
}

bool MeshOBB(const mesh_t& mesh, const obb_t& box) {
    return walk_any(mesh, [&](const triangle_t& t) { return TriangleOBB(t, box); },
                    [&](const aabb_t& b) { return AABB_OBB(b, box); });
}

bool MeshPlane(const mesh_t& mesh, const plane_t& p) {
    return walk_any(mesh, [&](const triangle_t& t) { return TrianglePlane(t, p); },
                    [&](const aabb_t& b) { return AABBPlane(b, p); });
}

bool MeshTriangle(const mesh_t& mesh, const triangle_t& tri) {
    return walk_any(mesh, [&](const triangle_t& t) { return TriangleTriangle(t, tri); },
                    [&](const aabb_t& b) { return TriangleAABB(tri, b); });
}

// The box test also accepts a segment lying wholly inside, so a node is not skipped just because
// the segment crosses none of its faces.
bool Linetest(const mesh_t& mesh, const line3_t& l) {
    return walk_any(mesh, [&](const triangle_t& t) { return Linetest(t, l); },
                    [&](const aabb_t& b) { return Linetest(b, l); });
}

float MeshRay(const mesh_t& mesh, const ray_t& r) {
    // Every node the ray reaches is visited: the first hit in walk order need not be the
    // nearest. A box the ray enters beyond the best hit so far holds nothing nearer.
    float best = -1;
    auto consider = [&](const triangle_t& t) {
        float d = ray_triangle_t(t, r);
        // A negative best means no hit yet. Hits at 5, 3 and 4 in that order leave best at 5, 3
        // and 3.
        if (d >= 0 && (best < 0 || d < best)) best = d;
    };
    if (!mesh.accelerator) {
        for (int i = 0; i < mesh.numTriangles; i++) consider(mesh.triangles[i]);
        return best;
    }
    std::vector<const bvh_node_s*> stack{mesh.accelerator};
    while (!stack.empty()) {
        const bvh_node_s* node = stack.back();
        stack.pop_back();
        for (int i = 0; i < node->numTriangles; i++) consider(mesh.triangles[node->triangles[i]]);
        if (!node->children) continue;
        for (int c = 7; c >= 0; c--) {
            const aabb_t& b = node->children[c].bounds;
            raycast_result_t res;
            if (!Raycast(b, r, &res) || res.t < 0) continue;
            // From inside a box, res.t is the exit, which says nothing about how near its
            // triangles are. With best at 3 and an exit at 5, the box may still hold a triangle at
            // 1, so it must be visited.
            if (best >= 0 && res.t > best && !PointInAABB(r.origin, b)) continue;
            stack.push_back(&node->children[c]);
        }
    }
    return best;
}

float Raycast(const mesh_t& mesh, const ray_t& r) { return MeshRay(mesh, r); }
