// A scene of placed meshes with linear queries and an optional octree that the octree queries
// descend. Ray queries carry the ray into each model's own space and cast it against the
// model's mesh.
#pragma once

#include <vector>

#include "math/matrix.h"
#include "physlib/mesh.h"

// A mesh placed by a position, Euler angles in degrees (as Rotation takes them) and an optional
// parent. The placement is rigid: no scale.
class CModel {
public:
    mesh_t* content = nullptr;  // not owned; null for a model without geometry
    aabb_t bounds;              // the content's box in model space, kept by SetContent
    vec3 position;
    vec3 rotation;
    CModel* parent = nullptr;

    // Takes the mesh and its box; call again when the mesh's vertices move.
    void SetContent(mesh_t* mesh);
    // Rotation, then translation, then the parent's placement.
    matrix4 GetWorldMatrix() const;
    // The content's box placed in the world (a point box at the origin without content).
    obb_t GetOBB() const;
};

// The world distance along r of the model's nearest mesh hit, -1 when none or without
// content.
float ModelRay(const CModel& model, const ray_t& r);

struct OctreeNode {
    aabb_t bounds;
    OctreeNode* children = nullptr;  // 8, or null for a leaf
    std::vector<CModel*> models;

    OctreeNode() = default;
    OctreeNode(const OctreeNode&) = delete;
    OctreeNode& operator=(const OctreeNode&) = delete;
    ~OctreeNode() { delete[] children; }
};

// Splits node into octants (whether or not it holds models) and hands its models down, depth
// levels further.
void SplitTree(OctreeNode* node, int depth);

class Scene {
public:
    std::vector<CModel*> objects;  // not owned, in insertion order
    OctreeNode* octree = nullptr;  // owned

    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene() { delete octree; }

    // Once per model; a model added after Accelerate enters the octree as well.
    void AddModel(CModel* model);
    // Out of the list and every octree leaf.
    void RemoveModel(CModel* model);
    // A model that moved: out of the octree's leaves and into those its new box meets.
    void UpdateModel(CModel* model);
    std::vector<CModel*> FindChildren(const CModel* model) const;

    // Linear over the objects, in order.
    std::vector<CModel*> Query(const sphere_t& s) const;
    std::vector<CModel*> Query(const aabb_t& b) const;
    CModel* Raycast(const ray_t& r) const;

    // Builds the octree of the present objects around position, size to each side; false when
    // there is one already.
    bool Accelerate(const vec3& position, float size);
    void Insert(OctreeNode* node, CModel* model);
    void Remove(OctreeNode* node, CModel* model);
    void Update(OctreeNode* node, CModel* model);
    CModel* FindClosest(const std::vector<CModel*>& set, const ray_t& r) const;
    // The octree versions; a model in several leaves is returned once per leaf by the queries.
    CModel* Raycast(OctreeNode* node, const ray_t& r) const;
    std::vector<CModel*> Query(OctreeNode* node, const sphere_t& s) const;
    std::vector<CModel*> Query(OctreeNode* node, const aabb_t& b) const;
};
