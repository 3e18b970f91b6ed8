// The terrain: images it refuses, the smoothing pass, the height query against the drawn
// triangles, body contact on its own and in the engine's dynamics.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/entity.h"
#include "fixtures/png_writer.h"
#include "physics/rigidbody.h"
#include "render/terrain.h"
#include "support/scratch.h"

namespace {

// A body whose box reaches 10 units to each side, from its position 20 down and 20 up.
struct Body {
    Entity entity;
    Body(const vec3& position) {
        entity.position = position;
        entity.rigid = new RigidBody(&entity);
        entity.model = &entity.rigid->model;
        for (int k = 0; k < 8; k++)
            entity.rigid->model.aabb[k] = vec3((k & 4) ? 10.0f : -10.0f, (k & 2) ? 40.0f : 0.0f, (k & 1) ? 10.0f : -10.0f);
        entity.rigid->model.center = vec3(0, 20, 0);
        entity.rigid->recalc();
        entity.rigid->prev_position = position;
    }
    RigidBody& body() { return *entity.rigid; }
    float bottom() const { return entity.position.y - 20.0f; }
};

Terrain built(const std::string& png, float spacing, const vec3& origin) {
    Terrain t;
    EXPECT_TRUE(t.build((const unsigned char*)png.data(), (int)png.size(), "test", spacing, origin));
    t.loaded = true;
    return t;
}

// The height of the drawn surface above (x, z): the plane of the index buffer's triangle whose
// ground outline holds the point; false when none does.
bool drawn_height(const Terrain& t, float x, float z, float& height, vec3& normal) {
    for (size_t i = 0; i + 2 < t.indices.size(); i += 3) {
        const vec3 &a = t.vertices[t.indices[i]].position, &b = t.vertices[t.indices[i + 1]].position,
                   &c = t.vertices[t.indices[i + 2]].position;
        const float det = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
        if (fabsf(det) < 1e-9f) continue;
        const float wb = ((x - a.x) * (c.z - a.z) - (c.x - a.x) * (z - a.z)) / det;
        const float wc = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / det;
        const float wa = 1.0f - wb - wc;
        if (wa < -1e-5f || wb < -1e-5f || wc < -1e-5f) continue;
        height = wa * a.y + wb * b.y + wc * c.y;
        normal = vec3::crossproduct(b - a, c - a);
        if (normal.y < 0) normal = -normal;
        normal = normal / sqrtf(normal.magnitude_sq());
        return true;
    }
    return false;
}

struct RefusedImage {
    const char* name;
    bool write;        // false: no file at all
    std::string bytes;
    const char* message;
};

TEST(TerrainLoad, RefusedImagesLoadNothingAndSayWhy) {
    ScratchMedia scratch;
    auto flat = [](int, int) { return 7; };
    const RefusedImage cases[] = {
        {"media/terrain/missing.png", false, "", "Unable to open media/terrain/missing.png"},
        {"media/terrain/junk.png", true, "not an image at all", "Unable to process media/terrain/junk.png"},
        {"media/terrain/empty.png", true, "", "Unable to process media/terrain/empty.png"},
        {"media/terrain/narrow.png", true, grey_png(2, 9, flat), "is 2x9"},
        {"media/terrain/low.png", true, grey_png(9, 2, flat), "is 9x2"},
        {"media/terrain/dot.png", true, grey_png(1, 1, flat), "is 1x1"},
    };
    for (const RefusedImage& c : cases) {
        if (c.write) {
            ASSERT_TRUE(scratch.write(c.name, c.bytes));
        }
        Graphics gfx;
        Terrain t;
        testing::internal::CaptureStdout();
        EXPECT_EQ(t.load(gfx, 10.0f, vec3(), c.name, "media/terrain/ground.png", 0), -1) << c.name;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
        EXPECT_FALSE(t.loaded) << c.name;
        EXPECT_TRUE(t.vertices.empty() && t.indices.empty()) << c.name;
        vec3 n;
        EXPECT_EQ(t.GetHeight(vec3(), n), NO_TERRAIN) << c.name;
    }
}

TEST(TerrainLoad, ThreeByThreeSmoothsOnlyItsCentre) {
    const int values[3][3] = {{0, 9, 18}, {27, 36, 45}, {54, 63, 90}};
    Terrain t = built(grey_png(3, 3, [&](int r, int c) { return values[r][c]; }), 1.0f, vec3());
    ASSERT_EQ(t.vertices.size(), 9u);
    float sum = 0;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) sum += (float)values[r][c];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            const float want = (r == 1 && c == 1) ? sum / 9.0f : (float)values[r][c];
            EXPECT_NEAR(t.vertices[(size_t)(r * 3 + c)].position.y, want, 1e-4f) << r << "," << c;
        }
    EXPECT_NEAR(t.mean.x, t.vertices[4].position.x, 1e-5f);
    EXPECT_NEAR(t.mean.y, t.vertices[4].position.y, 1e-4f);
    EXPECT_NEAR(t.mean.z, t.vertices[4].position.z, 1e-5f);
    // Two triangles over each of the four quads, and the water at the mean height.
    EXPECT_EQ(t.indices.size(), 24u);
    ASSERT_EQ(t.water_vertices.size(), 4u);
    for (const vertex_t& v : t.water_vertices) EXPECT_FLOAT_EQ(v.position.y, t.mean.y);
}

TEST(TerrainHeight, TheCentreOf257SquareIsCell128AndOutsideIsNoTerrain) {
    Terrain t = built(grey_png(257, 257, [](int r, int c) { return (r + c) % 200; }), 10.0f, vec3());
    vec3 n;
    EXPECT_NE(t.GetHeight(vec3(0, 0, 0), n), NO_TERRAIN);
    EXPECT_EQ(t.cell_x, 128);
    EXPECT_EQ(t.cell_y, 128);
    // The grid runs from -1280 to 1280: past either edge there is no ground.
    for (vec3 p : {vec3(1281, 0, 0), vec3(-1281, 0, 0), vec3(0, 0, 1281), vec3(0, 0, -1281), vec3(5000, 0, 5000)})
        EXPECT_EQ(t.GetHeight(p, n), NO_TERRAIN) << p.x << "," << p.z;
    Body far(vec3(5000, -1e6f, 5000));
    EXPECT_FALSE(t.collision_detect(far.body()));
    EXPECT_EQ(far.entity.position.y, -1e6f);

    Terrain empty;
    EXPECT_EQ(empty.GetHeight(vec3(), n), NO_TERRAIN);
    Body any(vec3(0, -1e6f, 0));
    EXPECT_FALSE(empty.collision_detect(any.body()));
}

// The query is the drawn surface, for odd and even widths, non-square grids and an origin away
// from the world's.
TEST(TerrainHeight, EqualsTheDrawnTrianglesPlaneAtRandomPoints) {
    struct Grid {
        int w, h;
        float spacing;
        vec3 origin;
    };
    const Grid grids[] = {{5, 5, 3.0f, vec3(13, 2, -7)}, {6, 6, 2.0f, vec3()}, {7, 7, 1.5f, vec3(-40, -3, 25)},
                          {9, 4, 4.0f, vec3(1, 0, 1)},   {4, 9, 4.0f, vec3()}};
    std::mt19937 rng(31);
    for (const Grid& g : grids) {
        std::uniform_int_distribution<int> byte(0, 255);
        std::vector<int> heights((size_t)(g.w * g.h));
        for (int& v : heights) v = byte(rng);
        Terrain t = built(grey_png(g.w, g.h, [&](int r, int c) { return heights[(size_t)(r * g.w + c)]; }), g.spacing,
                          g.origin);
        float lo_x = 1e30f, hi_x = -1e30f, lo_z = 1e30f, hi_z = -1e30f;
        for (const vertex_t& v : t.vertices) {
            lo_x = fminf(lo_x, v.position.x), hi_x = fmaxf(hi_x, v.position.x);
            lo_z = fminf(lo_z, v.position.z), hi_z = fmaxf(hi_z, v.position.z);
        }
        std::uniform_real_distribution<float> ux(lo_x, hi_x), uz(lo_z, hi_z);
        for (int k = 0; k < 300; k++) {
            const float x = ux(rng), z = uz(rng);
            float want = 0;
            vec3 want_normal, normal;
            ASSERT_TRUE(drawn_height(t, x, z, want, want_normal)) << x << "," << z;
            const float got = t.GetHeight(vec3(x, 0, z), normal);
            EXPECT_NEAR(got, want, 1e-3f * fmaxf(1.0f, fabsf(want))) << g.w << "x" << g.h << " at " << x << "," << z;
            EXPECT_NEAR(normal * want_normal, 1.0f, 1e-3f) << g.w << "x" << g.h << " at " << x << "," << z;
        }
        // Just outside the drawn grid nothing answers.
        vec3 n;
        EXPECT_EQ(t.GetHeight(vec3(lo_x - 0.01f, 0, (lo_z + hi_z) / 2), n), NO_TERRAIN);
        EXPECT_EQ(t.GetHeight(vec3((lo_x + hi_x) / 2, 0, hi_z + 0.01f), n), NO_TERRAIN);
    }
}

TEST(TerrainContact, ABodyAtTheHeightStaysAndOneBelowRestsOnTop) {
    // Ten grey steps of 8 units: the ground at 80.
    Terrain t = built(grey_png(9, 9, [](int, int) { return 10; }), 8.0f, vec3());
    Body resting(vec3(0, 100, 0));  // its bottom at the surface
    EXPECT_FALSE(t.collision_detect(resting.body()));
    EXPECT_EQ(resting.entity.position.y, 100.0f);
    EXPECT_FALSE(resting.body().flag(BODY_ON_GROUND));

    Body sunk(vec3(0, 95, 0));
    sunk.body().velocity = vec3(1, -3, 0);
    EXPECT_TRUE(t.collision_detect(sunk.body()));
    EXPECT_FLOAT_EQ(sunk.entity.position.y, 100.0f);
    EXPECT_FLOAT_EQ(sunk.body().prev_position.y, 100.0f);
    EXPECT_TRUE(sunk.body().flag(BODY_ON_GROUND));
    EXPECT_EQ(sunk.body().contact_count, 1);
    EXPECT_FLOAT_EQ(sunk.body().velocity.y, 0.1f);
    EXPECT_FLOAT_EQ(sunk.body().velocity.x, 1.0f) << "flat ground leaves the sideways speed";
}

// Landing on ground one can stand on (up to 45 degrees) keeps the body where it is; on steeper
// ground the fall turns into a slide down it, with no bounce off it.
TEST(TerrainContact, SteepGroundSlidesAndStandableGroundHolds) {
    const struct {
        int rise;  // grey steps a column: the ground's gradient
        bool slides;
    } cases[] = {{1, false}, {3, true}, {8, true}};
    for (const auto& c : cases) {
        Terrain t = built(grey_png(17, 17, [&](int, int col) { return c.rise * col; }), 8.0f, vec3());
        Body b(vec3(0, 0, 0));
        vec3 n;
        const float ground = t.GetHeight(vec3(0, 0, 0), n);
        b.entity.position.y = b.body().prev_position.y = ground + 19.0f - 20.0f * (float)c.rise;  // sunk a little
        b.body().velocity = vec3(0, -3, 0);
        ASSERT_TRUE(t.collision_detect(b.body())) << c.rise;
        const vec3 v = b.body().velocity;
        EXPECT_FLOAT_EQ(v.y, 0.1f);
        if (c.slides) {
            EXPECT_LT(v.x, 0.0f) << "downhill, toward the lower columns: " << c.rise;
            // What is left of the fall along the slope, never more.
            EXPECT_LE(fabsf(v.x), 3.0f * fabsf(n.x) * n.y + 1e-4f) << c.rise;
        } else {
            EXPECT_FLOAT_EQ(v.x, 0.0f) << c.rise;
        }
        EXPECT_FLOAT_EQ(v.z, 0.0f);
    }
}

// The engine's dynamics: bodies dropped on the ground come to rest on it, one put inside comes
// out on top, and one under the ground's edge falls past it.
struct DynamicsWorld {
    std::unique_ptr<ScratchMedia> scratch = std::make_unique<ScratchMedia>();
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<std::unique_ptr<Body>> bodies;

    explicit DynamicsWorld(const std::string& png) {
        EXPECT_TRUE(scratch->write("media/terrain/heights.png", png));
        EXPECT_EQ(engine->terrain.load(engine->renderer.graphics, 16.0f, vec3(0, -100, 0), "media/terrain/heights.png",
                                       "media/terrain/none.png", 0),
                  0);
    }
    ~DynamicsWorld() { engine->entity_list.clear(); }
    Body& add(const vec3& p) {
        bodies.push_back(std::make_unique<Body>(p));
        engine->entity_list.push_back(&bodies.back()->entity);
        return *bodies.back();
    }
    void run(int ticks) {
        for (int k = 0; k < ticks; k++) engine->dynamics();
    }
    // How far the body's lowest corner is above the ground under it (the lowest of its corners).
    float clearance(Body& b) {
        float least = 1e30f;
        for (int k = 0; k < 8; k++) {
            vec3 c = b.body().model.aabb[k] - b.body().model.center + b.entity.position;
            vec3 n;
            float h = engine->terrain.GetHeight(c, n);
            if (h != NO_TERRAIN) least = fminf(least, c.y - h);
        }
        return least;
    }
};

TEST(TerrainDynamics, DroppedBodiesComeToRestOnTheSurface) {
    // Gentle hills: a byte of height is 16 units, the grid 16 units a cell.
    DynamicsWorld w(grey_png(33, 33, [](int r, int c) { return 20 + (int)(4 * sinf(r * 0.3f) + 3 * cosf(c * 0.2f)); }));
    Body& a = w.add(vec3(0, 500, 0));
    Body& b = w.add(vec3(60, 400, -90));
    w.run(600);
    for (Body* body : {&a, &b}) {
        const vec3 settled = body->entity.position;
        EXPECT_GE(w.clearance(*body), -0.01f);
        EXPECT_LE(w.clearance(*body), 2.0f);
        w.run(100);
        EXPECT_NEAR(body->entity.position.y, settled.y, 0.5f) << "at rest";
        EXPECT_GE(w.clearance(*body), -0.01f);
    }
}

TEST(TerrainDynamics, ABodyInsideComesOutOnTopAndOneOffTheEdgeFalls) {
    DynamicsWorld w(grey_png(17, 17, [](int, int) { return 20; }));  // the ground at -100 + 320 = 220
    Body& inside = w.add(vec3(0, 150, 0));
    Body& beyond = w.add(vec3(1000, 150, 0));
    w.run(50);
    EXPECT_GE(w.clearance(inside), -0.01f);
    EXPECT_LE(w.clearance(inside), 2.0f);
    EXPECT_LT(beyond.entity.position.y, 150.0f - 100.0f) << "no ground out there";
}

TEST(TerrainDynamics, NoclipBodiesPassThrough) {
    DynamicsWorld w(grey_png(17, 17, [](int, int) { return 20; }));
    Body& ghost = w.add(vec3(0, 300, 0));
    ghost.body().set_flag(BODY_NOCLIP, true);
    ghost.body().velocity = vec3(0, -5, 0);
    w.run(40);
    EXPECT_LT(ghost.entity.position.y, 200.0f);
}

}  // namespace
