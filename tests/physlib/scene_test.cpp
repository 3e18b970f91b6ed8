// Scene of placed meshes: placement, the linear queries, and the octree against them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "physlib/raycast.h"
#include "physlib/scene.h"
#include "random_shapes.h"

namespace {

// A unit cube of twelve triangles around the origin, wound to face outwards.
std::vector<triangle_t> cube_triangles(float h) {
    vec3 v[8];
    for (int i = 0; i < 8; i++) v[i] = vec3(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
    int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<triangle_t> out;
    for (auto& q : quads) {
        out.push_back(triangle_t{v[q[0]], v[q[1]], v[q[2]]});
        out.push_back(triangle_t{v[q[0]], v[q[2]], v[q[3]]});
    }
    return out;
}

struct CubeMesh {
    std::vector<triangle_t> tris;
    mesh_t mesh;
    explicit CubeMesh(float h) : tris(cube_triangles(h)) {
        mesh.numTriangles = (int)tris.size();
        mesh.triangles = tris.data();
        AccelerateMesh(mesh);
    }
    ~CubeMesh() { FreeMeshAccelerator(mesh); }
};

std::vector<CModel*> unique_sorted(std::vector<CModel*> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

TEST(PhyslibScene, AddFindChildrenAndNearestRay) {
    CubeMesh cube(1);
    CModel near_one, far_one, missed, child1, child2;
    for (CModel* m : {&near_one, &far_one, &missed, &child1, &child2}) m->SetContent(&cube.mesh);
    near_one.position = vec3(6, 0, 0);   // hit at 5
    far_one.position = vec3(12, 0, 0);   // hit at 11
    missed.position = vec3(0, 10, 0);
    child1.parent = child2.parent = &far_one;
    far_one.parent = &far_one;  // its own parent: still not its own child
    Scene scene;
    scene.AddModel(&far_one);
    scene.AddModel(&missed);
    scene.AddModel(&near_one);
    scene.AddModel(&near_one);  // once only
    scene.AddModel(&child1);
    scene.AddModel(&child2);
    EXPECT_EQ(scene.objects.size(), 5u);
    EXPECT_EQ(scene.FindChildren(&far_one), (std::vector<CModel*>{&child1, &child2}));

    far_one.parent = nullptr;
    child1.position = child2.position = vec3(0, -10, 0);  // below their parent, out of the ray
    ray_t along_x{vec3(0, 0, 0), vec3(1, 0, 0)};
    EXPECT_NEAR(ModelRay(near_one, along_x), 5, 1e-3f);
    EXPECT_EQ(scene.Raycast(along_x), &near_one);
    EXPECT_EQ(scene.Raycast(ray_t{vec3(0, 0, 0), vec3(-1, 0, 0)}), nullptr);
    CModel empty;
    EXPECT_EQ(ModelRay(empty, along_x), -1);
}

TEST(PhyslibScene, TranslatedModelSeesTheRayInItsOwnSpace) {
    CubeMesh cube(1);
    CModel m;
    m.SetContent(&cube.mesh);
    m.position = vec3(10, 0, 0);
    matrix4 inv = m.GetWorldMatrix().inverse();
    vec4 o = inv * vec4(0, 0, 0, 1);
    EXPECT_NEAR(o.x, -10, 1e-3f);
    EXPECT_NEAR(o.y, 0, 1e-3f);
    EXPECT_NEAR(ModelRay(m, ray_t{vec3(0, 0, 0), vec3(1, 0, 0)}), 9, 1e-3f);
    // A parent's placement comes after the child's own.
    CModel parent;
    parent.position = vec3(0, 5, 0);
    m.parent = &parent;
    obb_t box = m.GetOBB();
    expect_vec(box.position, vec3(10, 5, 0), 1e-3f);
    expect_vec(box.size, vec3(1, 1, 1), 1e-5f);
    // Turned: the box turns with the model.
    m.parent = nullptr;
    m.rotation = vec3(0, 45, 0);
    box = m.GetOBB();
    EXPECT_NEAR(std::fabs(box.orientation.m[0]), 0.7071f, 0.01f);
    // The mesh is its own box: the cast against the placed box is an independent answer.
    for (float x : {9.6f, 10.3f, 10.9f}) {
        ray_t r{vec3(x, 0.2f, -10), vec3(0, 0, 1)};
        raycast_result_t want;
        ASSERT_TRUE(Raycast(box, r, &want));
        EXPECT_NEAR(ModelRay(m, r), want.t, 0.02f) << x;
    }
}

TEST(PhyslibScene, OctreeAndLinearQueriesAgree) {
    CubeMesh cube(0.5f);
    Rng rng(124);
    std::vector<std::unique_ptr<CModel>> models;
    Scene scene;
    for (int i = 0; i < 60; i++) {
        models.emplace_back(new CModel());
        CModel& m = *models.back();
        m.SetContent(&cube.mesh);
        m.position = rng.point(-18, 18);
        m.rotation = rng.point(-180, 180);
        scene.AddModel(&m);
    }
    EXPECT_TRUE(scene.Accelerate(vec3(0, 0, 0), 20));
    OctreeNode* first = scene.octree;
    EXPECT_FALSE(scene.Accelerate(vec3(0, 0, 0), 20));
    EXPECT_EQ(scene.octree, first);
    auto check = [&](const char* when) {
        for (int q = 0; q < 100; q++) {
            sphere_t s{rng.point(-18, 18), rng.uniform(0.5f, 4)};
            aabb_t b = AABB(rng.point(-18, 18), rng.point(-18, 18));
            ray_t r{rng.point(-18, 18), rng.direction()};
            EXPECT_EQ(unique_sorted(scene.Query(scene.octree, s)), unique_sorted(scene.Query(s))) << when;
            EXPECT_EQ(unique_sorted(scene.Query(scene.octree, b)), unique_sorted(scene.Query(b))) << when;
            CModel* fast = scene.Raycast(scene.octree, r);
            CModel* slow = scene.Raycast(r);
            if (fast != slow) {
                ASSERT_NE(fast, nullptr) << when;
                ASSERT_NE(slow, nullptr) << when;
                EXPECT_EQ(ModelRay(*fast, r), ModelRay(*slow, r)) << when;  // a tie between two
            }
        }
    };
    check("built");
    // Move some, remove some (and free them: a stale pointer in a leaf would be read after its
    // free under the address checks).
    for (int i = 0; i < 20; i++) {
        models[i]->position = rng.point(-18, 18);
        scene.UpdateModel(models[i].get());
    }
    for (int i = 20; i < 35; i++) {
        scene.RemoveModel(models[i].get());
        models[i].reset();
    }
    EXPECT_EQ(scene.objects.size(), 45u);
    check("after moving and removing");
    // A model added after the octree exists enters it.
    models.emplace_back(new CModel());
    models.back()->SetContent(&cube.mesh);
    scene.AddModel(models.back().get());
    EXPECT_EQ(unique_sorted(scene.Query(scene.octree, sphere_t{vec3(0, 0, 0), 0.2f})),
              unique_sorted(scene.Query(sphere_t{vec3(0, 0, 0), 0.2f})));
}

TEST(PhyslibScene, SplittingAnEmptyRootAndLeafCounts) {
    OctreeNode root;
    root.bounds = aabb_t{vec3(-1, -1, -1), vec3(1, 1, 1)};
    SplitTree(&root, 3);
    ASSERT_NE(root.children, nullptr);
    for (int i = 0; i < 8; i++) EXPECT_EQ(root.children[i].children, nullptr);

    // Leaves of 0.5 (16 / 2^5): a box from -0.19 to 0.21 on each axis meets two a side.
    CubeMesh cube(0.2f);
    CModel m;
    m.SetContent(&cube.mesh);
    m.position = vec3(0.01f, 0.01f, 0.01f);
    Scene scene;
    scene.AddModel(&m);
    scene.Accelerate(vec3(0, 0, 0), 8);
    EXPECT_EQ(scene.Query(scene.octree, aabb_t{vec3(-1, -1, -1), vec3(1, 1, 1)}).size(), 8u);
    EXPECT_EQ(scene.Query(aabb_t{vec3(-1, -1, -1), vec3(1, 1, 1)}).size(), 1u);
}

}  // namespace
