/*
 * Picks a map face by size, then places the camera in front of it. The centre and normal that
 * largest_face writes are what look_at_face takes; on -1 both are left untouched, so check the
 * index first.
 */
#include "support/face_view.h"

#include <algorithm>
#include <cmath>

#include "physics/rigidbody.h"

int largest_face(const Bsp& bsp, const std::function<bool(const bspface_t&)>& pick, vec3& centre, vec3& normal) {
    int best = -1;
    float best_area = 0;
    for (unsigned f = 0; f < bsp.num_faces; f++) {
        const bspface_t& face = bsp.faces[f];
        if (face.texture < 0 || (unsigned)face.texture >= bsp.num_textures || face.num_vertices < 3) continue;
        if (!pick(face)) continue;
        vec3 lo = bsp.vertices[face.vertex].position, hi = lo, sum;
        for (int k = 0; k < face.num_vertices; k++) {
            const vec3& p = bsp.vertices[face.vertex + k].position;
            lo = vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            sum = sum + p;
        }
        const vec3 d = hi - lo;
        // Half the box's surface, so flat faces still count: a 2 by 3 floor has d = (2, 0, 3) and
        // gives 6. Equal faces keep the first one found.
        const float area = d.x * d.y + d.y * d.z + d.x * d.z;
        if (area > best_area) {
            best_area = area;
            best = (int)f;
            centre = sum * (1.0f / (float)face.num_vertices);
            normal = face.normal;
        }
    }
    return best;
}

void look_at_face(Engine& e, const vec3& centre, const vec3& normal, float distance) {
    const vec3 eye = centre + normal * distance;
    e.camera.pos = eye;
    e.camera.forward = normal;
    // Up must not be parallel to the view direction, so floors and ceilings take z instead of y.
    e.camera.up = std::fabs(normal.y) > 0.9f ? vec3(0, 0, 1) : vec3(0, 1, 0);
    const int local = e.find_type(ENT_LOCAL_PLAYER, 0);
    if (local >= 0 && e.entity_list[local]->rigid)
        e.entity_list[local]->position = eye - vec3(0.0f, (float)e.entity_list[local]->rigid->crouch_height, 0.0f);
}
