/*
 * Evaluates quadratic and cubic Bezier curves and patches, and turns a 3 by 3 patch into an
 * indexed triangle grid. A patch is evaluated by running the curve function along each row at u,
 * then once across the row results at v; the tessellator does this for each grid point. No state
 * is kept and nothing is allocated, so callers supply buffers that are large enough.
 */
#include "physics/bezier.h"

static vec3 lerp(const vec3& a, const vec3& b, float t) { return a * (1.0f - t) + b * t; }

// Repeated interpolation gives the curve point. t is not clamped here, and out may be one of the
// control points because it is written last.
void quadratic_bezier_curve(vec3& p0, vec3& p1, vec3& p2, float t, vec3& out) {
    vec3 a = lerp(p0, p1, t);
    vec3 b = lerp(p1, p2, t);
    out = lerp(a, b, t);
}

void cubic_bezier_curve(vec3& p0, vec3& p1, vec3& p2, vec3& p3, float t, vec3& out) {
    vec3 a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
    vec3 d = lerp(a, b, t), e = lerp(b, c, t);
    out = lerp(d, e, t);
}

void quadratic_bezier_surface(vec3* ctrl, float u, float v, vec3& out) {
    vec3 row[3];
    for (int r = 0; r < 3; r++) quadratic_bezier_curve(ctrl[3 * r], ctrl[3 * r + 1], ctrl[3 * r + 2], u, row[r]);
    quadratic_bezier_curve(row[0], row[1], row[2], v, out);
}

void bicubic_bezier_surface(vec3* ctrl, float u, float v, vec3& out) {
    vec3 row[4];
    for (int r = 0; r < 4; r++)
        cubic_bezier_curve(ctrl[4 * r], ctrl[4 * r + 1], ctrl[4 * r + 2], ctrl[4 * r + 3], u, row[r]);
    cubic_bezier_curve(row[0], row[1], row[2], row[3], v, out);
}

// The caller provides (level + 1)² vertices and 6 * level² indices: level 2 needs 9 and 24. A
// negative level gives empty counts, and level 0 gives one vertex with no triangles.
void tessellate_quadratic_bezier_surface(vec3* ctrl, vertex_t*& vertices, int*& indices, int& vertex_count,
                                         int& index_count, int level) {
    vertex_count = 0;
    index_count = 0;
    if (level < 0) return;
    const int side = level + 1;
    for (int i = 0; i <= level; i++) {
        for (int j = 0; j <= level; j++) {
            // Level 0 has one point: the first corner, not 0/0.
            float u = level ? (float)j / level : 0.0f;
            float v = level ? (float)i / level : 0.0f;
            quadratic_bezier_surface(ctrl, u, v, vertices[i * side + j].position);
        }
    }
    vertex_count = side * side;
    for (int k = 1; k <= level * side; k++) {
        // k is the upper right corner of a cell, so the first vertex of a row has no cell to its
        // left. For level 2 the cells are k = 1, 2, 4 and 5; k = 1 joins vertices 0, 3, 1 and 4.
        if (k % side == 0) continue;
        int a = k - 1, b = k - 1 + side, c = k, d = k + side;
        int* out = indices + index_count;
        out[0] = a; out[1] = b; out[2] = c;
        out[3] = b; out[4] = d; out[5] = c;
        index_count += 6;
        vec3 n = vec3::crossproduct(vertices[b].position - vertices[a].position,
                                    vertices[c].position - vertices[a].position);
        // The normal is not scaled to unit length here, and a vertex shared by several cells keeps
        // the one written last.
        for (int m = 0; m < 6; m++) vertices[out[m]].normal = n;
    }
}

void bezier_curve(float t, vec3& out, const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3) {
    if (t < 0.0f) {
        out = p0;
        return;
    }
    if (t > 1.0f) {
        out = p3;
        return;
    }
    float s = 1.0f - t;
    // The four weights sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    out = p0 * (s * s * s) + p1 * (3.0f * s * s * t) + p2 * (3.0f * s * t * t) + p3 * (t * t * t);
}

void polyline(vec3* points, int count, float t, vec3& out) {
    if (count < 4) {
        // Too few points for a cubic segment: the nearest end, never a read past the array.
        if (count > 0) out = t <= 0.5f ? points[0] : points[count - 1];
        return;
    }
    if (t < 0.0f) {
        out = points[0];
        return;
    }
    if (t > 1.0f) {
        out = points[count - 1];
        return;
    }
    float f = count * t;
    int i = (int)f;
    // Four points are read from i on, so with 10 points i stops at 6 and the last read is
    // points[9].
    if (i > count - 4) i = count - 4;
    if (i < 0) i = 0;
    bezier_curve(f - i, out, points[i], points[i + 1], points[i + 2], points[i + 3]);
}
