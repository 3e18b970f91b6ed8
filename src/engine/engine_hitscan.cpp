// The instant-hit test of the weapons and the sentry: a ray against the boxes of the entities
// that can be hit, the nearest one reported unless the map stands in between.
#include <cmath>
#include <utility>

#include "engine/engine.h"
#include "engine/entity.h"
#include "physics/rigidbody.h"

namespace {

// Where the ray (unit direction) enters the box, 0 when it starts inside; false when it misses.
bool ray_box_entry(const vec3& origin, const vec3& dir, const vec3& lo, const vec3& hi, float& entry) {
    float t_near = 0.0f, t_far = INFINITY;
    const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {dir.x, dir.y, dir.z};
    const float a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; i++) {
        if (fabsf(d[i]) <= 1e-6f) {
            if (o[i] < a[i] || o[i] > b[i]) return false;
            continue;
        }
        float t1 = (a[i] - o[i]) / d[i], t2 = (b[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > t_near) t_near = t1;
        if (t2 < t_far) t_far = t2;
        if (t_near > t_far) return false;
    }
    entry = t_near;
    return true;
}

}  // namespace

void Engine::hitscan(vec3& origin, vec3& dir, int* hits, int& count, int self, float range) {
    count = 0;
    vec3 unit = dir;
    unit.normalize();
    if (!hits || unit.magnitude_sq() <= 0.0f) return;

    int best = -1;
    float best_entry = INFINITY;
    for (int i = 0; i < (int)entity_list.size(); i++) {
        if (i == self) continue;
        Entity* e = entity_list[i];
        if (!e || !e->rigid || !(e->player || e->constructable)) continue;
        RigidBody& b = *e->rigid;
        vec3 lo = b.model.aabb[0] + e->position - b.model.center;
        vec3 hi = b.model.aabb[7] + e->position - b.model.center;
        float entry = 0.0f;
        if (!ray_box_entry(origin, unit, lo, hi, entry)) continue;
        if (range > 0.0f && (e->position - origin).magnitude() > range) continue;
        if (entry < best_entry) {
            best_entry = entry;
            best = i;
        }
    }
    if (best < 0) return;

    // The map blocks the shot when it stands between the origin and where the ray meets the
    // box. Whatever lies behind that box along the same ray is blocked as well, or shadowed.
    vec3 hit_point = origin + unit * best_entry;
    if (bsp.trace(origin, hit_point).hit) return;
    hits[0] = best;
    count = 1;
}
