// Contact manifolds of sphere and box pairs.
#include "physlib/manifold.h"

#include <cfloat>
#include <cmath>

namespace {

// Keeps the part of a convex polygon with n * x <= d.
std::vector<vec3> clip_polygon(const std::vector<vec3>& poly, const vec3& n, float d) {
    std::vector<vec3> out;
    for (size_t i = 0; i < poly.size(); i++) {
        const vec3& p = poly[i];
        const vec3& q = poly[(i + 1) % poly.size()];
        float dp = n * p - d, dq = n * q - d;
        if (dp <= 0) out.push_back(p);
        if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) out.push_back(p + (q - p) * (dp / (dp - dq)));
    }
    return out;
}

// Boxes meeting face to face: the face of inc that faces ref, clipped to the sides of ref's
// face along n (n points from ref towards inc), keeping what lies at or below that face. A face
// on a face gives its four corners every step, where crossing edges give a set that changes
// with every rounding and tips a resting box.
std::vector<vec3> face_contacts(const obb_t& ref, const obb_t& inc, const vec3& n) {
    int j = 0, k = 0;
    float best_j = -1, best_k = -1;
    for (int i = 0; i < 3; i++) {
        float dj = std::fabs(obb_axis(inc, i) * n), dk = std::fabs(obb_axis(ref, i) * n);
        if (dj > best_j) { best_j = dj; j = i; }
        if (dk > best_k) { best_k = dk; k = i; }
    }
    vec3 aj = obb_axis(inc, j);
    vec3 centre = inc.position + aj * (obb_half(inc, j) * (aj * n > 0 ? -1.0f : 1.0f));
    int u = (j + 1) % 3, v = (j + 2) % 3;
    vec3 eu = obb_axis(inc, u) * obb_half(inc, u), ev = obb_axis(inc, v) * obb_half(inc, v);
    std::vector<vec3> poly = {centre + eu + ev, centre - eu + ev, centre - eu - ev, centre + eu - ev};
    for (int i = 0; i < 3; i++) {
        if (i == k) continue;
        vec3 side = obb_axis(ref, i);
        float reach = obb_half(ref, i);
        poly = clip_polygon(poly, side, side * ref.position + reach);
        poly = clip_polygon(poly, -side, -(side * ref.position) + reach);
    }
    vec3 face = obb_axis(ref, k);
    if (face * n < 0) face = -face;
    float offset = face * ref.position + obb_half(ref, k);
    std::vector<vec3> out;
    float slack = 1e-4f + 1e-5f * offset;
    for (const vec3& p : poly)
        if (face * p - offset <= std::fabs(slack)) out.push_back(p);
    return out;
}

}  // namespace

CollisionManifold FindCollisionFeatures(const sphere_t& a, const sphere_t& b) {
    CollisionManifold m;
    float r = a.radius + b.radius;
    vec3 d = b.position - a.position;
    if (d.magnitude_sq() - r * r > 0 || d.magnitude_sq() == 0) return m;
    float distance = d.magnitude();
    m.normal = exact_unit(d);
    m.colliding = true;
    m.depth = std::fabs(distance - r) * 0.5f;
    m.contacts.push_back(a.position + m.normal * (a.radius - m.depth));
    return m;
}

CollisionManifold FindCollisionFeatures(const obb_t& a, const sphere_t& b) {
    CollisionManifold m;
    vec3 q = ClosestPoint(a, b.position);
    float dist_sq = (q - b.position).magnitude_sq();
    if (dist_sq > b.radius * b.radius) return m;
    vec3 normal;
    if (NearlyEqual(dist_sq, 0)) {
        if (NearlyEqual((q - a.position).magnitude_sq(), 0)) return m;
        normal = exact_unit(q - a.position);
    } else {
        normal = exact_unit(b.position - q);
    }
    vec3 outside = b.position - normal * b.radius;
    float distance = (q - outside).magnitude();
    m.colliding = true;
    m.normal = normal;
    m.contacts.push_back(q + (outside - q) * 0.5f);
    m.depth = distance * 0.5f;
    return m;
}

std::vector<vec3> GetVertices(const obb_t& b) {
    vec3 c = b.position, a0 = obb_axis(b, 0) * b.size.x, a1 = obb_axis(b, 1) * b.size.y, a2 = obb_axis(b, 2) * b.size.z;
    return {c + a0 + a1 + a2, c - a0 + a1 + a2, c + a0 - a1 + a2, c + a0 + a1 - a2,
            c - a0 - a1 - a2, c + a0 - a1 - a2, c - a0 + a1 - a2, c - a0 - a1 + a2};
}

std::vector<line3_t> GetEdges(const obb_t& b) {
    std::vector<vec3> v = GetVertices(b);
    const int index[12][2] = {{6, 1}, {6, 3}, {6, 4}, {2, 7}, {2, 5}, {2, 0},
                              {0, 1}, {0, 3}, {7, 1}, {7, 4}, {4, 5}, {5, 3}};
    std::vector<line3_t> edges;
    for (const auto& e : index) edges.push_back(line3_t{v[e[0]], v[e[1]]});
    return edges;
}

std::vector<plane_t> GetPlanes(const obb_t& b) {
    std::vector<plane_t> planes;
    float half[3] = {b.size.x, b.size.y, b.size.z};
    for (int i = 0; i < 3; i++) {
        vec3 a = obb_axis(b, i);
        planes.push_back(plane_t{a, a * (b.position + a * half[i])});
        planes.push_back(plane_t{-a, -(a * (b.position - a * half[i]))});
    }
    return planes;
}

bool ClipToPlane(const plane_t& p, const line3_t& l, vec3* out) {
    vec3 ab = l.end - l.start;
    float n_ab = p.normal * ab;
    if (NearlyEqual(n_ab, 0)) return false;
    float t = (p.d - p.normal * l.start) / n_ab;
    if (t < 0 || t > 1) return false;
    if (out) *out = l.start + ab * t;
    return true;
}

std::vector<vec3> ClipEdgesToOBB(const std::vector<line3_t>& edges, const obb_t& b) {
    std::vector<vec3> result;
    result.reserve(edges.size());
    // Crossings on b's own edges (boxes face to face) lie on its surface; a hair of slack keeps
    // rounding from dropping some corners of a face and not others, which would tip a resting
    // box over its remaining contacts.
    obb_t slack = b;
    slack.size = b.size + vec3(1, 1, 1) * (1e-4f + 1e-5f * std::fmax(b.size.x, std::fmax(b.size.y, b.size.z)));
    vec3 point;
    for (const plane_t& p : GetPlanes(b))
        for (const line3_t& e : edges)
            if (ClipToPlane(p, e, &point) && PointInOBB(point, slack)) result.push_back(point);
    return result;
}

float PenetrationDepth(const obb_t& a, const obb_t& b, const vec3& axis, bool* should_flip) {
    vec3 n = exact_unit(axis);
    interval_t i1 = GetInterval(a, n), i2 = GetInterval(b, n);
    if (i2.min > i1.max || i1.min > i2.max) return 0;
    float len1 = i1.max - i1.min, len2 = i2.max - i2.min;
    float total = std::fmax(i1.max, i2.max) - std::fmin(i1.min, i2.min);
    // By the interval centres (the boxes' centres on the axis): comparing the lower ends would
    // turn the normal towards the first box whenever the second is the longer one there.
    if (should_flip) *should_flip = i2.min + i2.max < i1.min + i1.max;
    return len1 + len2 - total;
}

CollisionManifold FindCollisionFeatures(const obb_t& a, const obb_t& b) {
    CollisionManifold m;
    vec3 axes[15];
    for (int i = 0; i < 3; i++) {
        axes[i] = obb_axis(a, i);
        axes[3 + i] = obb_axis(b, i);
    }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) axes[6 + 3 * i + j] = vec3::crossproduct(axes[i], axes[3 + j]);
    int hit = -1;
    float best = FLT_MAX;
    for (int i = 0; i < 15; i++) {
        if (axes[i].magnitude_sq() < 0.001f) continue;  // parallel edges
        bool flip = false;
        float depth = PenetrationDepth(a, b, axes[i], &flip);
        if (depth <= 0) return m;  // still the reset manifold
        if (depth < best) {
            if (flip) axes[i] = -axes[i];
            best = depth;
            hit = i;
        }
    }
    if (hit < 0) return m;
    m.depth = best;
    vec3 axis = exact_unit(axes[hit]);

    std::vector<vec3> contacts;
    if (hit < 3) contacts = face_contacts(a, b, axis);
    else if (hit < 6) contacts = face_contacts(b, a, -axis);
    if (contacts.empty()) {
        // Edge against edge (or a face clip that found nothing): where the edges of each box
        // cross the faces of the other.
        contacts = ClipEdgesToOBB(GetEdges(b), a);
        std::vector<vec3> more = ClipEdgesToOBB(GetEdges(a), b);
        contacts.insert(contacts.end(), more.begin(), more.end());
    }

    // Onto one plane across the middle of the overlap, then without near duplicates (every
    // one of them, so that no point is counted twice by the solver).
    interval_t iv = GetInterval(a, axis);
    float distance = (iv.max - iv.min) * 0.5f - m.depth * 0.5f;
    vec3 on_plane = a.position + axis * distance;
    for (int i = (int)contacts.size() - 1; i >= 0; i--) {
        contacts[i] += axis * (axis * (on_plane - contacts[i]));
        for (int j = (int)contacts.size() - 1; j > i; j--)
            if ((contacts[j] - contacts[i]).magnitude_sq() < 0.0001f) contacts.erase(contacts.begin() + j);
    }
    m.colliding = true;
    m.normal = axis;
    m.contacts = contacts;
    return m;
}
