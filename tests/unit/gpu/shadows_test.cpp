// Shadow volumes, the lights' cube targets and the shadow passes against the recording renderer:
// what a volume build writes (under ASan: nothing past its arrays), which entities cast entity
// volumes, the size of the cube targets, and how many cube faces a frame draws into what.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/common.h"
#include "engine/engine.h"
#include "recording_graphics.h"
#include "render/light.h"
#include "render/model.h"
#include "render/shadow_volume.h"

namespace {

// Owns the arrays whose raw pointers the tests hand to volumes and models, so it has to outlive
// their use of them.
struct mesh_t {
    std::vector<vertex_t> vertices;
    std::vector<unsigned> indices;
};

vertex_t at(float x, float y, float z) {
    // The braces zero every other field, so only the position differs between fixture vertices.
    vertex_t v{};
    v.position = vec3(x, y, z);
    return v;
}

// The triangle (0,0,0), (1,0,0), (0,1,0): its normal cross(C - B, B - A) is (0, 0, -1).
mesh_t one_triangle() { return {{at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)}, {0, 1, 2}}; }

// Two triangles of the unit square in z = 0 sharing the edge 1-2, both with normal (0, 0, -1).
mesh_t two_triangles() { return {{at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(1, 1, 0)}, {0, 1, 2, 2, 1, 3}}; }

// A closed unit cube, every normal (by the volume's rule) pointing out.
mesh_t cube() {
    mesh_t m;
    // The bits of k are the coordinates: bit 0 is x, bit 1 is y and bit 2 is z, so corner 5 is (1,
    // 0, 1).
    for (int k = 0; k < 8; k++) m.vertices.push_back(at((float)(k & 1), (float)((k >> 1) & 1), (float)((k >> 2) & 1)));
    // Each face's corners as listed are counter-clockwise seen from inside; the triangles take
    // them the other way round, which the rule's cross product turns outward.
    const unsigned quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        // For the first face this gives 0, 3, 2: C - B is (-1, 0, 0), B - A is (1, 1, 0), and
        // their cross product is (0, 0, -1), out of the face at z = 0.
        const unsigned tri[6] = {q[0], q[2], q[1], q[0], q[3], q[2]};
        m.indices.insert(m.indices.end(), tri, tri + 6);
    }
    return m;
}

// Takes a triangle number, not an index position. The result is not normalised; only its direction
// matters to the caller.
vec3 normal_of(const mesh_t& m, int t) {
    const vec3& A = m.vertices[m.indices[3 * t]].position;
    const vec3& B = m.vertices[m.indices[3 * t + 1]].position;
    const vec3& C = m.vertices[m.indices[3 * t + 2]].position;
    return vec3::crossproduct(C - B, B - A);
}

class ShadowGpu : public ::testing::Test {
protected:
    Graphics gfx;
    // The record is global and outlives each test, so counts and bindings of the test before would
    // otherwise leak into this one.
    void SetUp() override { gpu.reset(); }
    // Builds from the whole mesh and returns the number of vertices written, six for each
    // silhouette edge. The volume's buffers stay live until the test calls destroy.
    unsigned build(ShadowVolume& v, const mesh_t& m, const vec3& light) {
        v.CreateVolume(gfx, m.vertices.data(), (unsigned)m.vertices.size(), m.indices.data(), 0,
                       (unsigned)m.indices.size() / 3, light);
        return v.count;
    }
};

TEST_F(ShadowGpu, TheCubeFixtureFacesOutward) {
    const mesh_t c = cube();
    const vec3 centre(0.5f, 0.5f, 0.5f);
    for (int t = 0; t < 12; t++) {
        // The midpoint of two corners lies on the face, so its offset from the centre has an
        // outward part of 0.5. For the first triangle the offset is (-0.5, 0, -0.5), and its dot
        // product with (0, 0, -1) is 0.5.
        const vec3 mid = (c.vertices[c.indices[3 * t]].position + c.vertices[c.indices[3 * t + 2]].position) * 0.5f;
        EXPECT_GT(normal_of(c, t) * (mid - centre), 0.0f) << "triangle " << t;
    }
}

// Each silhouette edge becomes a quad of two triangles, six vertices. Three free edges give 18;
// two triangles have six edges, of which the shared pair cancels, so four remain and give 24; a
// hexagon gives 36. A triangle whose normal is at a right angle to the light vector counts as
// facing away, which decides the rows with the light at the origin and along an axis.
TEST_F(ShadowGpu, VolumeTable) {
    struct row_t {
        const char* what;
        mesh_t mesh;
        vec3 light;
        unsigned vertices;
    } rows[] = {
        {"one triangle facing away: three edges", one_triangle(), vec3(0, 0, 5), 18},
        {"two facing away share an edge, which cancels", two_triangles(), vec3(0, 0, 5), 24},
        {"a front-facing mesh casts nothing", two_triangles(), vec3(0, 0, -5), 0},
        {"light at the origin: every triangle faces away and a closed mesh leaves no edge", cube(), vec3(0, 0, 0), 0},
        {"a cube's silhouette from a corner direction: a hexagon", cube(), vec3(1, 2, 3), 36},
        {"a cube lit along an axis: its four side faces count as away, the square around the lit face remains",
         cube(), vec3(0, 0, 4), 24},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from an empty record, so the draw count and bad_deletes below belong to
        // that row alone.
        gpu.reset();
        ShadowVolume v;
        EXPECT_EQ(build(v, r.mesh, r.light), r.vertices);
        // The worst case is a triangle sharing no edge: three edges of six vertices, 18 in all.
        // The cube's 12 triangles therefore need room for 216, though its largest volume in this
        // table has 36.
        EXPECT_GE(v.capacity, (unsigned)r.mesh.indices.size() / 3 * 18) << "room for what a build can write";
        ASSERT_EQ(gpu.vertex_buffers.count(v.vbo), 1u);
        EXPECT_EQ(gpu.vertex_buffers[v.vbo].size(), r.vertices) << "the buffers hold the volume, empty or not";
        EXPECT_EQ(gpu.index_buffers[v.ibo].size(), r.vertices);
        for (unsigned k = 0; k < r.vertices; k++) EXPECT_EQ(gpu.index_buffers[v.ibo][k], k);
        v.render(gfx);
        // An empty volume has live buffers but issues no draw.
        EXPECT_EQ(gpu.draws.size(), r.vertices ? 1u : 0u);
        v.destroy(gfx);
        EXPECT_EQ(gpu.bad_deletes, 0);
    }
}

TEST_F(ShadowGpu, SilhouetteQuadsReachAwayFromTheLightVector) {
    ShadowVolume v;
    // A length of 2 instead of 1 shows that the reach grows with the vector: it is not normalised
    // before the factor of 1024.
    const vec3 L(0, 0, 2);
    ASSERT_EQ(build(v, one_triangle(), L), 18u);
    const vec3 p[3] = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)};
    const vec3 away = L * 1024.0f;  // 2048 along -z
    // The edges in the order the triangle gave them: (0,1), (1,2), (2,0); each P, Q, P', Q, Q', P'.
    const int edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (int e = 0; e < 3; e++) {
        const vec3 P = p[edges[e][0]], Q = p[edges[e][1]];
        const vec3 want[6] = {P, Q, P - away, Q, Q - away, P - away};
        // Compares the volume's own array, where edge e takes the six entries from 6 * e; the last
        // check of the test reads the uploaded copy.
        for (int k = 0; k < 6; k++) {
            const vec3& got = v.vertices[6 * e + k].position;
            EXPECT_FLOAT_EQ(got.x, want[k].x) << e << "/" << k;
            EXPECT_FLOAT_EQ(got.y, want[k].y) << e << "/" << k;
            EXPECT_FLOAT_EQ(got.z, want[k].z) << e << "/" << k;
        }
    }
    // Entry 2 is P' of the first edge: 0 - 2 * 1024.
    EXPECT_EQ(gpu.vertex_buffers[v.vbo][2].position.z, -2048.0f);
}

TEST_F(ShadowGpu, ASmallerBuildReusesTheArraysAndEachBuildReplacesTheBuffers) {
    ShadowVolume v;
    // The cube comes first because its 12 triangles ask for room for at least 216 vertices, far
    // more than the 18 of the next build.
    build(v, cube(), vec3(1, 2, 3));
    const unsigned capacity = v.capacity;
    const vertex_t* storage = v.vertices.data();
    const int first_vbo = v.vbo;
    EXPECT_EQ(build(v, one_triangle(), vec3(0, 0, 5)), 18u);
    EXPECT_EQ(v.capacity, capacity);
    EXPECT_EQ(v.vertices.data(), storage) << "no new allocation";
    // Names are not reused within a record, so the missing entry means the old buffer was deleted,
    // not overwritten.
    EXPECT_EQ(gpu.vertex_buffers.count(first_vbo), 0u) << "the old buffer went";
    EXPECT_EQ(gpu.vertex_buffers.size(), 1u);
    // A larger build afterwards grows the arrays again.
    mesh_t many;
    // The triangles stand 3 units apart and share no vertices, so no edge cancels: 40 triangles
    // give 720 vertices, against the 216 that the cube could need.
    for (int t = 0; t < 40; t++) {
        const unsigned base = (unsigned)many.vertices.size();
        many.vertices.push_back(at((float)(3 * t), 0, 0));
        many.vertices.push_back(at((float)(3 * t + 1), 0, 0));
        many.vertices.push_back(at((float)(3 * t), 1, 0));
        many.indices.insert(many.indices.end(), {base, base + 1, base + 2});
    }
    EXPECT_EQ(build(v, many, vec3(0, 0, 5)), 40u * 18u);
    EXPECT_GE(v.capacity, 40u * 18u);
    v.destroy(gfx);
    EXPECT_EQ(gpu.bad_deletes, 0);
}

TEST_F(ShadowGpu, TrianglesNamingMissingVerticesAreSkipped) {
    ShadowVolume v;
    mesh_t m = two_triangles();
    // The bad triangle is dropped whole. Its copy of the shared edge never cancels the first
    // triangle's, so all three edges of that one remain: 18 vertices, not 24 or 12.
    m.indices[5] = 99;  // the second triangle names a vertex the mesh does not have
    EXPECT_EQ(build(v, m, vec3(0, 0, 5)), 18u);
}

TEST_F(ShadowGpu, EdgeTogglingStaysLinearOnALargeStrip) {
    // A strip of 200000 triangles facing away: only its outline remains. Quadratic edge lookup
    // would take minutes here.
    mesh_t m;
    const int columns = 50001;
    for (int c = 0; c < columns; c++) {
        m.vertices.push_back(at((float)c, 0, 0));
        m.vertices.push_back(at((float)c, 1, 0));
    }
    for (int row = 0; row < 2; row++)
        for (unsigned c = 0; c + 1 < (unsigned)columns; c++) {
            // a and b are the lower and upper vertex of column c, d and e those of the next
            // column. The winding a, d, b matches one_triangle, so with the light vector at +z
            // both triangles of a cell face away.
            const unsigned a = 2 * c, b = 2 * c + 1, d = 2 * c + 2, e = 2 * c + 3;
            if (row == 0)
                m.indices.insert(m.indices.end(), {a, d, b, b, d, e});
            else  // the same strip again, reversed: every edge cancels
                m.indices.insert(m.indices.end(), {b, d, a, e, d, b});
        }
    ShadowVolume v;
    m.indices.resize(m.indices.size() / 2);  // one strip: outline = 2 x 50000 + 2 edges
    // What is built has 50000 cells. Each adds one lower and one upper edge to the outline, and
    // the two ends close it: 100002 edges, or 600012 vertices.
    EXPECT_EQ(build(v, m, vec3(0, 0, 5)), (2u * 50000u + 2u) * 6u);
}

// ---- lights

TEST_F(ShadowGpu, CubeTargetsAreTheLightsScaleOf1024) {
    struct row_t {
        float scale;
        // The side is 1024 times the scale as a whole number, so 0.3 gives 307 from 307.2. The
        // last row shows that a light with no_shadow_maps still reports its side but makes no
        // targets.
        int type, side, made;
    } rows[] = {{0.5f, 3, 512, 6}, {0.3f, 3, 307, 6}, {1.0f, 0, 1024, 6}, {1.0f, Light::no_shadow_maps, 1024, 0}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.scale);
        gpu.reset();
        Light light(nullptr, r.type, r.scale);
        light.generate_cubemaps(gfx);
        light.generate_cubemaps(gfx);  // a light that has its targets makes no more
        EXPECT_EQ(light.target_side(), r.side);
        ASSERT_EQ((int)gpu.framebuffers.size(), r.made);
        for (const recorded_framebuffer_t& f : gpu.framebuffers) {
            EXPECT_EQ(f.width, r.side);
            EXPECT_EQ(f.height, r.side);
        }
        // 90 degrees, aspect 1: the projection's x and y scales are equal and near 1.
        EXPECT_NEAR(light.cube_projection.m[0], 1.0f, 0.02f);
        // These entries are the x and y scales of the projection. At 90 degrees the scale is the
        // cotangent of 45 degrees, which is 1.
        EXPECT_FLOAT_EQ(light.cube_projection.m[0], light.cube_projection.m[5]);
        light.destroy(gfx);
        // One framebuffer is deleted for each face made, and none for the light that made none.
        EXPECT_EQ(gpu.deleted_framebuffers, r.made);
        EXPECT_FALSE(light.has_targets());
    }
}

// An entity list of 100 empty slots and then map entities.
struct Scene {
    std::vector<Entity*> list;
    // The models point into these meshes. Holding each by pointer keeps it in place as the list
    // grows.
    std::vector<std::unique_ptr<mesh_t>> meshes;
    Scene() {
        // Slots 0 to 99 are the dynamic entities, so whatever add appends is a map entity, from
        // index 100 on.
        for (int i = 0; i < 100; i++) list.push_back(new Entity());
    }
    ~Scene() {
        for (Entity* e : list) {
            // The arrays belong to meshes, so the pointers are cleared before the entity goes, and
            // nothing in its destruction can reach them.
            if (e->model) e->model->vertices = nullptr, e->model->indices = nullptr;
            delete e;
        }
    }
    // Appends a visible entity, by default with a one-triangle model. The reference stays valid
    // when the list grows, because the list holds pointers.
    Entity& add(const vec3& position, int type, bool model = true) {
        Entity* e = new Entity();
        e->position = position;
        e->ent_type = type;
        e->flags = ENT_VISIBLE;
        if (model) {
            meshes.emplace_back(new mesh_t(one_triangle()));
            e->model = new Model(e);
            e->model->vertices = meshes.back()->vertices.data();
            e->model->indices = meshes.back()->indices.data();
            e->model->num_vertices = 3;
            e->model->num_indices = 3;
            // Entries 0, 4 and 8 are the diagonal of a 3 by 3 matrix, which makes the orientation
            // the identity.
            for (int k = 0; k < 9; k++) e->model->orientation.m[k] = (k % 4 == 0) ? 1.0f : 0.0f;
        }
        list.push_back(e);
        return *e;
    }
};

TEST_F(ShadowGpu, EntityVolumesComeFromNearVisibleModelsOfItemAndMoverTypes) {
    struct row_t {
        const char* what;
        float distance;
        int type;
        // The rows sit on the edges of the rule: a distance of 400 casts and 400.5 does not; types
        // 2 and 49 cast, while 1 and 50 do not.
        bool visible, model, casts;
    } rows[] = {
        {"an item 400 away", 400.0f, 2, true, true, true},
        {"an item 400.5 away", 400.5f, 2, true, true, false},
        {"a mover", 10.0f, 49, true, true, true},
        {"type 1", 10.0f, 1, true, true, false},
        {"type 50", 10.0f, 50, true, true, false},
        {"not visible", 10.0f, 20, false, true, false},
        {"no model", 10.0f, 20, true, false, false},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.what);
        Scene s;
        Entity& e = s.add(vec3(r.distance, 0, 0), r.type, r.model);
        if (!r.visible) e.flags = 0;
        EXPECT_EQ(casts_ent_volume(e, vec3(0, 0, 0)), r.casts);
        // The lamp has no model and a type outside the casting range, so it is never counted among
        // its own casters.
        Entity& lamp = s.add(vec3(0, 0, 0), 92, false);
        Light light(&lamp, 1, 1.0f);
        light.generate_ent_volumes(gfx, s.list);
        EXPECT_EQ(light.num_volumes, r.casts ? 1 : 0);
        light.destroy(gfx);
    }
    // Five that qualify: four volumes, the fifth casts no stencil shadow.
    Scene s;
    // The five stand at x = 0, 10, 20, 30 and 40 with types 2 to 6, all within reach. The fourth
    // volume being at 30 shows that list order decides and the entity at 40 is left out.
    for (int k = 0; k < 5; k++) s.add(vec3(10.0f * (float)k, 0, 0), 2 + k);
    // The lamp is at z = 5 because the triangles' normals point along -z: the first one faces away
    // from it and gives the full 18 vertices.
    Entity& lamp = s.add(vec3(0, 0, 5), 92, false);
    Light light(&lamp, 1, 1.0f);
    light.generate_ent_volumes(gfx, s.list);
    EXPECT_EQ(light.num_volumes, 4);
    EXPECT_FLOAT_EQ(light.volume[3].position.x, 30.0f) << "the first four in list order";
    EXPECT_EQ(light.volume[0].count, 18u);
    // A dynamic entity (below 100) is never one of them.
    Scene d;
    // Slot 20 gets a model, a casting type and the visible flag, so its place in the list is what
    // keeps it out.
    d.list[20]->model = new Model(d.list[20]);
    d.list[20]->ent_type = 2;
    d.list[20]->flags = ENT_VISIBLE;
    Entity& lamp2 = d.add(vec3(0, 0, 0), 92, false);
    Light light2(&lamp2, 1, 1.0f);
    light2.generate_ent_volumes(gfx, d.list);
    EXPECT_EQ(light2.num_volumes, 0);
    light.destroy(gfx);
    light2.destroy(gfx);
    EXPECT_EQ(gpu.bad_deletes, 0);
}

// ---- the shadow-map pass

struct LightScene {
    Engine engine;
    // Light k sits on entity 100 + k, at the origin. The default scale of 0.25 makes targets with
    // a side of 256.
    explicit LightScene(int lights, float scale = 0.25f) {
        engine.entity_list.assign(100, nullptr);
        // The passes and the destructor below read every slot, so the dynamic ones hold plain
        // entities instead of null.
        for (Entity*& e : engine.entity_list) e = new Entity();
        for (int k = 0; k < lights; k++) {
            Entity* e = new Entity();
            e->position = vec3(0, 0, 0);
            e->ent_type = 92;
            e->flags = ENT_VISIBLE | ENT_IN_PVS;
            e->light = new Light(e, k, scale);
            e->light->active = true;
            engine.lights.push_back(e->light);
            engine.entity_list.push_back(e);
        }
        // The eye at the lights: every cube face's frustum holds it.
        engine.camera.pos = vec3(0, 0, 0);
    }
    ~LightScene() {
        for (Entity* e : engine.entity_list) {
            // The light gives up its GPU objects first, while the engine's graphics still exist
            // and the entity can still be reached.
            if (e->light) e->light->destroy(engine.renderer.graphics);
            delete e;
        }
        // The engine member is destroyed after this body, and must not find deleted entities in
        // its list.
        engine.entity_list.clear();
    }
    // Takes the light's number, not its entity index; the messages in the tests use the index, so
    // light(1) is light 101.
    Light& light(int k) { return *engine.entity_list[(size_t)(100 + k)]->light; }
    // Binds of the lights' own targets, as (light, face).
    std::vector<std::pair<int, int>> faces_bound() {
        // Looks up every recorded bind among the targets the lights hold at the moment of the
        // call, so binds of other framebuffers drop out. Order and repeats are kept. Every entity
        // from 100 on must have a light, since it is read without a check.
        std::vector<std::pair<int, int>> out;
        for (int fbo : gpu.framebuffer_binds)
            for (size_t i = 100; i < engine.entity_list.size(); i++)
                for (int f = 0; f < 6; f++)
                    if (engine.entity_list[i]->light->fbo[f] == (unsigned)fbo) out.push_back({(int)i - 100, f});
        return out;
    }
};

TEST_F(ShadowGpu, AFrameDrawsAtMostFiveCubeFacesAndSkipsTheFirstMapEntity) {
    LightScene s(4);
    // With false, the pass leaves out entity 100 and stops after five faces. Light 101 uses up
    // that allowance, so lights 102 and 103 get nothing this frame.
    s.engine.render_shadowmaps(false);
    const std::vector<std::pair<int, int>> bound = s.faces_bound();
    ASSERT_EQ(bound.size(), 5u);
    for (int f = 0; f < 5; f++) EXPECT_EQ(bound[(size_t)f], std::make_pair(1, f)) << "light 101's first five faces";
    EXPECT_EQ(s.engine.shadow_faces_drawn, 5);
    EXPECT_EQ(s.light(0).face_mask, 0) << "entity 100 casts no shadow-map shadow";
    // Bit f stands for face f: five faces set bits 0 to 4, which is 0x1F.
    EXPECT_EQ(s.light(1).face_mask, 0x1F);
    EXPECT_EQ(s.light(2).face_mask, 0);
    EXPECT_FALSE(s.light(0).has_targets()) << "targets come to a light as it is first drawn";
    EXPECT_TRUE(s.light(1).has_targets());
    EXPECT_FALSE(s.light(2).has_targets());
    // Each face is drawn into its own target at the target's size.
    int face_clears = 0;
    for (const auto& c : gpu.clears)
        if (c.framebuffer != 0) {
            face_clears++;
            // The scale of 0.25 times 1024. Clears of the window are left out by the test above,
            // as their size is a different one.
            EXPECT_EQ(c.viewport_width, 256);
            EXPECT_EQ(c.viewport_height, 256);
        }
    EXPECT_EQ(face_clears, 5);

    // The lit pass binds those five; never entity 100's.
    s.engine.render_scene_using_shadowmap(true);
    EXPECT_EQ(s.engine.shadow_maps_bound, 5);
}

TEST_F(ShadowGpu, WithAllLightsEveryFaceOfEveryLightIsDrawnAndTheLitPassBindsSix) {
    LightScene one(1);
    // With true, neither the five-face limit nor the skipping of entity 100 applies, so a lone
    // light there gets all six faces, bits 0 to 5.
    one.engine.render_shadowmaps(true);
    EXPECT_EQ(one.faces_bound().size(), 6u) << "the only light, all six faces";
    EXPECT_EQ(one.light(0).face_mask, 0x3F);

    // The counts for the second scene start at zero. The first scene is still alive, and its
    // cleanup enters the new record only after the checks are done.
    gpu.reset();
    LightScene s(4);
    s.engine.render_shadowmaps(true);
    // Four lights of six faces. Drawing is not limited here, but the lit pass has just six texture
    // units for the maps.
    EXPECT_EQ(s.engine.shadow_faces_drawn, 24);
    s.engine.render_scene_using_shadowmap(true);
    EXPECT_EQ(s.engine.shadow_maps_bound, 6) << "units 10 to 15";
}

TEST_F(ShadowGpu, OnlySoManyLightsHoldTargetsAndTheMapSwitchesComeBack) {
    // Three lights more than may hold targets, so the pass has to take targets back from some of
    // them while it runs.
    const int lights = Engine::max_shadow_lights + 3;
    LightScene s(lights);
    Bsp& bsp = s.engine.bsp;
    // Two switches are on and two off, so a pass that ended by setting all four to one value would
    // fail the checks below.
    bsp.textures_on = true;
    bsp.stages_on = false;
    bsp.blends_on = true;
    bsp.sky_on = false;
    s.engine.render_shadowmaps(true);
    int holding = 0;
    for (int k = 0; k < lights; k++) holding += s.light(k).has_targets() ? 1 : 0;
    EXPECT_EQ(holding, Engine::max_shadow_lights);
    EXPECT_TRUE(s.light(lights - 1).has_targets()) << "the last drawn keeps its targets";
    // Every light is drawn in full, including those whose targets were taken back afterwards.
    EXPECT_EQ(s.engine.shadow_faces_drawn, 6 * lights);
    EXPECT_TRUE(bsp.textures_on);
    EXPECT_FALSE(bsp.stages_on);
    EXPECT_TRUE(bsp.blends_on);
    EXPECT_FALSE(bsp.sky_on);
    // The record starts with color writes on, so this checks that a pass which turned them off has
    // turned them on again.
    EXPECT_TRUE(gpu.color_writes);
    EXPECT_EQ(gpu.bound_framebuffer, 0) << "the window's framebuffer is bound again";
}

TEST_F(ShadowGpu, ALightWithoutShadowMapsDrawsNothingAndALightOutOfViewNoFace) {
    LightScene s(3);
    // Light 101 would otherwise be the first in line for the five faces, so a mask of 0 comes from
    // its type.
    s.light(1).type = Light::no_shadow_maps;
    // Light 102 far off to +x, the eye at the origin looking along -z: only faces whose frustum
    // holds the eye are drawn.
    s.engine.entity_list[102]->position = vec3(500, 0, 0);
    s.engine.render_shadowmaps(false);
    EXPECT_EQ(s.light(1).face_mask, 0);
    EXPECT_FALSE(s.light(1).has_targets());
    // At least one face sees the eye, so the mask is not empty, but which others do is left open.
    const int mask = s.light(2).face_mask;
    EXPECT_NE(mask, 0);
    // Face 0 comes first in the drawing order, so its absence is due to the view test and not to
    // the five-face limit. The eye lies 500 units toward -x from the light.
    EXPECT_EQ(mask & (1 << 0), 0) << "the face looking along +x, away from the eye, is skipped";
}

}  // namespace
