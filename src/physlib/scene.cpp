// Scene of placed meshes: placement, linear queries and the octree.
#include "physlib/scene.h"

#include <algorithm>
#include <cmath>

#include "physlib/overlap.h"
#include "physlib/raycast.h"
#include "physlib/rotation.h"

namespace {

const int OCTREE_DEPTH = 5;

vec3 transform_direction(const matrix4& m, const vec3& d) { return vec3(m * vec4(d.x, d.y, d.z, 0)); }

}  // namespace

void CModel::SetContent(mesh_t* mesh) {
    content = mesh;
    bounds = aabb_t{};
    if (!mesh || mesh->numTriangles <= 0 || !mesh->triangles) return;
    bounds = mesh_bounds(*mesh);
}

matrix4 CModel::GetWorldMatrix() const {
    matrix4 local = Rotation(rotation.x, rotation.y, rotation.z) * Translation(position);
    if (!parent) return local;
    return local * parent->GetWorldMatrix();
}

obb_t CModel::GetOBB() const {
    matrix4 w = GetWorldMatrix();
    obb_t box;
    box.position = transform_point(w, aabb_center_word(bounds));
    vec3 half = aabb_center_model(bounds);
    float h[3] = {half.x, half.y, half.z}, size[3];
    for (int i = 0; i < 3; i++) {
        // The table rotations are a little off unit length: the axes are normalised, and the
        // extents scaled by what the normalisation took out.
        vec3 axis(w.m[4 * i], w.m[4 * i + 1], w.m[4 * i + 2]);
        float len = std::sqrt(axis * axis);
        if (len > 0) axis = axis / len;
        size[i] = h[i] * len;
        box.orientation.m[3 * i] = axis.x;
        box.orientation.m[3 * i + 1] = axis.y;
        box.orientation.m[3 * i + 2] = axis.z;
    }
    box.size = vec3(size[0], size[1], size[2]);
    return box;
}

float ModelRay(const CModel& model, const ray_t& r) {
    if (!model.content) return -1;
    matrix4 inv = model.GetWorldMatrix().inverse();
    // The direction is carried over but not normalised: the casts find the same points for
    // any length of it, so t stays the world distance along the caller's unit ray. (The table
    // rotations are not quite rigid; a normalised local ray would measure in model units and
    // make models of different placements incomparable in FindClosest.)
    ray_t local{transform_point(inv, r.origin), transform_direction(inv, r.direction)};
    return MeshRay(*model.content, local);
}

namespace {

// The nearest model met so far and its distance; -1 while there is none.
struct model_hit_t {
    CModel* model = nullptr;
    float t = -1;
};

// A model met at t replaces the best only when nearer: of equal distances the first one stays.
void keep_nearer(model_hit_t& best, CModel* model, float t) {
    if (t >= 0 && (best.t < 0 || t < best.t)) best = model_hit_t{model, t};
}

// The leaves the ray meets, in child order, each model cast once per leaf it is listed in
// (its distance kept with it, not cast again at every level on the way up).
void octree_hit(const OctreeNode* node, const ray_t& r, model_hit_t& best) {
    raycast_result_t res;
    if (!::Raycast(node->bounds, r, &res) || res.t < 0) return;
    if (!node->children) {
        for (CModel* m : node->models) keep_nearer(best, m, ModelRay(*m, r));
        return;
    }
    for (int i = 0; i < 8; i++) octree_hit(&node->children[i], r, best);
}

// The models of the leaves whose bounds the shape meets, in child order, that the shape meets
// too: a model listed in several such leaves is appended once for each.
template <class MeetsBounds, class MeetsModel>
void octree_query(const OctreeNode* node, const MeetsBounds& meets_bounds, const MeetsModel& meets_model,
                  std::vector<CModel*>& out) {
    if (!meets_bounds(node->bounds)) return;
    if (node->children) {
        for (int i = 0; i < 8; i++) octree_query(&node->children[i], meets_bounds, meets_model, out);
        return;
    }
    for (CModel* m : node->models)
        if (meets_model(m->GetOBB())) out.push_back(m);
}

}  // namespace

void SplitTree(OctreeNode* node, int depth) {
    if (depth <= 0) return;
    if (!node->children) {
        node->children = new OctreeNode[8];
        for (int i = 0; i < 8; i++) node->children[i].bounds = octant(node->bounds, i);
    }
    if (node->models.empty()) return;
    std::vector<obb_t> boxes;
    for (CModel* m : node->models) boxes.push_back(m->GetOBB());
    for (int c = 0; c < 8; c++)
        for (size_t i = 0; i < node->models.size(); i++)
            if (AABB_OBB(node->children[c].bounds, boxes[i])) node->children[c].models.push_back(node->models[i]);
    node->models.clear();
    for (int c = 0; c < 8; c++) SplitTree(&node->children[c], depth - 1);
}

void Scene::AddModel(CModel* model) {
    if (std::find(objects.begin(), objects.end(), model) != objects.end()) return;
    objects.push_back(model);
    if (octree) Insert(octree, model);
}

void Scene::RemoveModel(CModel* model) {
    auto it = std::find(objects.begin(), objects.end(), model);
    if (it == objects.end()) return;
    objects.erase(it);
    if (octree) Remove(octree, model);
}

void Scene::UpdateModel(CModel* model) {
    if (octree && std::find(objects.begin(), objects.end(), model) != objects.end()) Update(octree, model);
}

std::vector<CModel*> Scene::FindChildren(const CModel* model) const {
    std::vector<CModel*> out;
    for (CModel* m : objects)
        if (m && m != model && m->parent == model) out.push_back(m);
    return out;
}

std::vector<CModel*> Scene::Query(const sphere_t& s) const {
    std::vector<CModel*> out;
    for (CModel* m : objects)
        if (SphereOBB(s, m->GetOBB())) out.push_back(m);
    return out;
}

std::vector<CModel*> Scene::Query(const aabb_t& b) const {
    std::vector<CModel*> out;
    for (CModel* m : objects)
        if (AABB_OBB(b, m->GetOBB())) out.push_back(m);
    return out;
}

CModel* Scene::Raycast(const ray_t& r) const { return FindClosest(objects, r); }

bool Scene::Accelerate(const vec3& position, float size) {
    if (octree) return false;
    octree = new OctreeNode();
    vec3 s(size, size, size);
    octree->bounds = aabb_t{position - s, position + s};
    octree->models = objects;
    SplitTree(octree, OCTREE_DEPTH);
    return true;
}

void Scene::Insert(OctreeNode* node, CModel* model) {
    if (!AABB_OBB(node->bounds, model->GetOBB())) return;
    if (node->children) {
        for (int i = 0; i < 8; i++) Insert(&node->children[i], model);
    } else {
        node->models.push_back(model);
    }
}

void Scene::Remove(OctreeNode* node, CModel* model) {
    if (node->children) {
        for (int i = 0; i < 8; i++) Remove(&node->children[i], model);
        return;
    }
    // Every entry: a model that was inserted twice into one leaf leaves no stale pointer.
    node->models.erase(std::remove(node->models.begin(), node->models.end(), model), node->models.end());
}

void Scene::Update(OctreeNode* node, CModel* model) {
    Remove(node, model);
    Insert(node, model);
}

CModel* Scene::FindClosest(const std::vector<CModel*>& set, const ray_t& r) const {
    model_hit_t best;
    for (CModel* m : set) keep_nearer(best, m, ModelRay(*m, r));
    return best.model;
}

CModel* Scene::Raycast(OctreeNode* node, const ray_t& r) const {
    model_hit_t best;
    octree_hit(node, r, best);
    return best.model;
}

std::vector<CModel*> Scene::Query(OctreeNode* node, const sphere_t& s) const {
    std::vector<CModel*> out;
    octree_query(node, [&](const aabb_t& bounds) { return SphereAABB(s, bounds); },
                 [&](const obb_t& box) { return SphereOBB(s, box); }, out);
    return out;
}

std::vector<CModel*> Scene::Query(OctreeNode* node, const aabb_t& b) const {
    std::vector<CModel*> out;
    octree_query(node, [&](const aabb_t& bounds) { return AABB_AABB(b, bounds); },
                 [&](const obb_t& box) { return AABB_OBB(b, box); }, out);
    return out;
}
