// Mesh hierarchy: where triangles land, freeing, and queries against brute force.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "physlib/mesh.h"
#include "physlib/overlap.h"
#include "physlib/raycast.h"
#include "random_shapes.h"

namespace {

// Owns the triangles and frees the hierarchy with the mesh.
struct TestMesh {
    // The mesh keeps a raw pointer into this vector's buffer, so the vector must not grow or be
    // replaced while the mesh is in use.
    std::vector<triangle_t> tris;
    mesh_t mesh;
    explicit TestMesh(std::vector<triangle_t> t) : tris(std::move(t)) {
        mesh.numTriangles = (int)tris.size();
        mesh.triangles = tris.data();
    }
    // Runs for meshes that were never accelerated too, such as the plain one in the brute-force
    // test, so freeing must accept a mesh without a hierarchy.
    ~TestMesh() { FreeMeshAccelerator(mesh); }
};

// Walks depth first and hands over each childless node, empty ones included. The node must not be
// null, so the mesh has to be accelerated first.
void each_leaf(const bvh_node_s* node, const std::function<void(const bvh_node_s&)>& f) {
    if (!node->children) {
        f(*node);
        return;
    }
    EXPECT_EQ(node->numTriangles, 0);  // interior nodes keep no list
    for (int i = 0; i < 8; i++) each_leaf(&node->children[i], f);
}

// Leaves store indices into the mesh's triangle array, not copies. An empty leaf answers false
// without reading its list pointer, which may be null.
bool lists(const bvh_node_s& leaf, int index) {
    for (int i = 0; i < leaf.numTriangles; i++)
        if (leaf.triangles[i] == index) return true;
    return false;
}

TEST(PhyslibMesh, SpanningTriangleIsInEveryLeafItOverlaps) {
    // A box of eight units by two small corner triangles; one big triangle across it.
    TestMesh m({triangle_t{vec3(0, 0, 0), vec3(0.1f, 0, 0), vec3(0, 0.1f, 0)},
                triangle_t{vec3(8, 8, 8), vec3(7.9f, 8, 8), vec3(8, 7.9f, 8)},
                triangle_t{vec3(0, 0, 4), vec3(8, 0, 4.5f), vec3(4, 8, 3.5f)}});
    AccelerateMesh(m.mesh);
    ASSERT_NE(m.mesh.accelerator, nullptr);
    bvh_node_s* root = m.mesh.accelerator;
    // The root box is the plain minimum and maximum over the vertices, which involves no rounding,
    // so the tolerance is zero. The big triangle spans z from 3.5 to 4.5 and stretches nothing.
    expect_vec(root->bounds.min, vec3(0, 0, 0), 0);
    expect_vec(root->bounds.max, vec3(8, 8, 8), 0);
    int leaves_with_it = 0;
    each_leaf(root, [&](const bvh_node_s& leaf) {
        // The direct triangle-box test on the leaf's bounds is the reference. The comparison works
        // both ways: a triangle missing from a leaf it overlaps fails, and so does one listed
        // where it does not belong.
        bool overlaps = TriangleAABB(m.tris[2], leaf.bounds);
        EXPECT_EQ(lists(leaf, 2), overlaps);
        leaves_with_it += overlaps;
        EXPECT_EQ(lists(leaf, 0), TriangleAABB(m.tris[0], leaf.bounds) && leaf.numTriangles > 0);
    });
    // One split gives just eight leaves, so more than eight holding the triangle proves that it
    // was passed down through at least two levels.
    EXPECT_GT(leaves_with_it, 8);
    // Accelerating again changes nothing.
    AccelerateMesh(m.mesh);
    EXPECT_EQ(m.mesh.accelerator, root);
}

TEST(PhyslibMesh, TrianglesInOneOctantLeaveTheOthersUnsplit) {
    // Three triangles near the minimum corner, one at the maximum corner to stretch the box.
    TestMesh m({triangle_t{vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)},
                triangle_t{vec3(0, 0, 0), vec3(0, 0, 1), vec3(0.1f, 0.1f, 0.1f)},
                triangle_t{vec3(0.5f, 0.5f, 0.5f), vec3(0.6f, 0.5f, 0.5f), vec3(0.5f, 0.6f, 0.5f)},
                triangle_t{vec3(8, 8, 8), vec3(7.9f, 8, 8), vec3(8, 7.9f, 8)}});
    // The root box runs from 0 to 8 with its middle at 4. The first three triangles stay within 0
    // to 1 on each axis and the last within 7.9 to 8, so none of them reaches a neighbouring
    // octant.
    AccelerateMesh(m.mesh);
    bvh_node_s* root = m.mesh.accelerator;
    ASSERT_NE(root->children, nullptr);
    // Child 4 is (-, -, -), child 3 (+, +, +); the other six got nothing.
    for (int i = 0; i < 8; i++) {
        // Both occupied octants are skipped here; only child 4 is looked at further, below.
        if (i == 4 || i == 3) continue;
        EXPECT_EQ(root->children[i].children, nullptr) << i;
        EXPECT_EQ(root->children[i].numTriangles, 0) << i;
    }
    EXPECT_NE(root->children[4].children, nullptr);
}

TEST(PhyslibMesh, EmptyMeshAndFreeing) {
    // The node is created even with no triangles, so the queries below go through a real but empty
    // hierarchy. The sphere of radius 100 finds nothing, and the ray gives -1, the value for a
    // miss.
    TestMesh empty({});
    AccelerateMesh(empty.mesh);  // reads no vertex
    ASSERT_NE(empty.mesh.accelerator, nullptr);
    EXPECT_FALSE(MeshSphere(empty.mesh, sphere_t{vec3(), 100}));
    EXPECT_EQ(MeshRay(empty.mesh, ray_t{vec3(), vec3(1, 0, 0)}), -1);

    TestMesh m({triangle_t{vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)}, triangle_t{vec3(5, 5, 5), vec3(6, 5, 5), vec3(5, 6, 5)}});
    AccelerateMesh(m.mesh);
    // Child 4 is the minimum corner at each level, and the first triangle has a vertex exactly
    // there, so going down by child 4 must end in a leaf that lists it.
    bvh_node_s* leaf = &m.mesh.accelerator->children[4];
    while (leaf->children) leaf = &leaf->children[4];
    ASSERT_GT(leaf->numTriangles, 0);
    // Frees the leaf's list but leaves the node in its parent's array. The whole hierarchy must
    // still be freeable afterwards, with this leaf already emptied.
    FreeBVHNode(leaf);
    EXPECT_EQ(leaf->triangles, nullptr);
    EXPECT_EQ(leaf->numTriangles, 0);
    FreeBVHNode(leaf);  // nothing left to free
    FreeMeshAccelerator(m.mesh);
    EXPECT_EQ(m.mesh.accelerator, nullptr);
    // The pointer is null by now, so this call and the one in the destructor must both do nothing.
    FreeMeshAccelerator(m.mesh);
}

TEST(PhyslibMesh, RayReturnsTheNearestHit) {
    // Two parallel triangles facing -x at x = 6 and x = 2; the far one sits in an earlier child.
    TestMesh m({triangle_t{vec3(6, -1, 1), vec3(6, 1, 0), vec3(6, -1, -1)},
                triangle_t{vec3(2, -1, 1), vec3(2, 1, 0), vec3(2, -1, -1)},
                triangle_t{vec3(0, 3, 3), vec3(8, 3, 3), vec3(0, -3, -3)}});
    // The ray starts at x = -1, so the triangle at x = 2 gives 3 and the one at x = 6 gives 7.
    // Stopping at the first child with a hit would return 7. The third triangle lies in the plane
    // y = z, which also contains the ray, and must not count as a nearer hit.
    ray_t r{vec3(-1, 0, 0), vec3(1, 0, 0)};
    EXPECT_NEAR(MeshRay(m.mesh, r), 3, 1e-4f);  // no hierarchy yet
    AccelerateMesh(m.mesh);
    EXPECT_NEAR(MeshRay(m.mesh, r), 3, 1e-4f);
    EXPECT_NEAR(Raycast(m.mesh, r), 3, 1e-4f);
    EXPECT_EQ(MeshRay(m.mesh, ray_t{vec3(-1, 50, 0), vec3(1, 0, 0)}), -1);  // outside the root box
    EXPECT_FALSE(MeshSphere(m.mesh, sphere_t{vec3(50, 50, 50), 1}));
}

// Accelerated and brute-force answers agree on random meshes and queries.
TEST(PhyslibMesh, AcceleratedQueriesMatchBruteForce) {
    Rng rng(123);
    for (int round = 0; round < 4; round++) {
        std::vector<triangle_t> tris;
        for (int i = 0; i < 150; i++) {
            vec3 c = rng.point(-10, 10);
            tris.push_back(triangle_t{c + rng.point(-1, 1), c + rng.point(-1, 1), c + rng.point(-1, 1)});
        }
        // Each mesh gets its own copy of the triangles. The plain one is never accelerated, so
        // both paths of every query meet the same reference answers.
        TestMesh plain(tris), fast(tris);
        AccelerateMesh(fast.mesh);
        auto any = [&](auto test) {
            for (const triangle_t& t : tris)
                if (test(t)) return true;
            return false;
        };
        for (int q = 0; q < 100; q++) {
            sphere_t s{rng.point(-12, 12), rng.uniform(0.2f, 3)};
            aabb_t a = rng.aabb();
            // Scaling both corners moves the box outwards and enlarges it threefold, to suit a
            // mesh that reaches from -11 to 11. The oriented box below is only moved.
            a.min = a.min * 3;
            a.max = a.max * 3;
            obb_t o = rng.obb();
            o.position = o.position * 3;
            plane_t p{rng.direction(), rng.uniform(-12, 12)};
            triangle_t t{rng.point(-12, 12), rng.point(-12, 12), rng.point(-12, 12)};
            line3_t l{rng.point(-12, 12), rng.point(-12, 12)};
            ray_t r{rng.point(-12, 12), rng.direction()};
            bool want_s = any([&](const triangle_t& x) { return TriangleSphere(x, s); });
            bool want_a = any([&](const triangle_t& x) { return TriangleAABB(x, a); });
            bool want_o = any([&](const triangle_t& x) { return TriangleOBB(x, o); });
            bool want_p = any([&](const triangle_t& x) { return TrianglePlane(x, p); });
            bool want_t = any([&](const triangle_t& x) { return TriangleTriangle(x, t); });
            bool want_l = any([&](const triangle_t& x) { return Linetest(x, l); });
            float want_r = -1;
            for (const triangle_t& x : tris) {
                raycast_result_t res;
                // The result is read only after a hit. A negative want_r means no hit so far, and
                // it stays -1 when the ray misses everything, as MeshRay reports it.
                if (Raycast(x, r, res) && (want_r < 0 || res.t < want_r)) want_r = res.t;
            }
            for (const TestMesh* m : {&plain, &fast}) {
                EXPECT_EQ(MeshSphere(m->mesh, s), want_s);
                EXPECT_EQ(MeshAABB(m->mesh, a), want_a);
                EXPECT_EQ(MeshOBB(m->mesh, o), want_o);
                EXPECT_EQ(MeshPlane(m->mesh, p), want_p);
                EXPECT_EQ(MeshTriangle(m->mesh, t), want_t);
                EXPECT_EQ(Linetest(m->mesh, l), want_l);
                // Compared exactly, since the nearest distance has to be one of the per-triangle
                // results and not a recomputed value.
                EXPECT_EQ(MeshRay(m->mesh, r), want_r);
            }
        }
    }
}

}  // namespace
