// The shadow passes on real maps under Xvfb: oa_dm1 (with a lamp hung behind an item: its own
// lights were compiled away) and kaos (a door lit by one of the map's lights) drawn with shadows
// off, with cube shadow maps and with stencil shadow volumes. Each picture is compared with the
// shadows-off frame: shadows only darken, so the changed pixels are (nearly all) darker, and
// switching the passes off again gives the first picture back. The pictures stay in
// build/artifacts/shadows_<map>_<pass>.ppm.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "physics/rigidbody.h"
#include "render/light.h"
#include "support/gl_engine_fixture.h"

namespace {

void keep(const std::vector<unsigned char>& rgba, int w, int h, const std::string& name) {
    GLTestWindow::write_ppm(std::string(VARNOK_BINARY_DIR) + "/artifacts/" + name + ".ppm", rgba, w, h);
}

struct difference_t {
    int changed = 0;  // pixels whose brightness moved by more than 8 (of 765)
    int darker = 0;   // of those, the ones that went darker
};

difference_t compare(const std::vector<unsigned char>& off, const std::vector<unsigned char>& on) {
    difference_t d;
    for (size_t i = 0; i + 3 < off.size(); i += 4) {
        const int a = off[i] + off[i + 1] + off[i + 2], b = on[i] + on[i + 1] + on[i + 2];
        if (std::abs(a - b) <= 8) continue;
        d.changed++;
        if (b < a) d.darker++;
    }
    return d;
}

// The centre of a brush model's faces.
vec3 brush_centre(const Bsp& bsp, int model) {
    vec3 sum;
    int n = 0;
    const bspmodel_t& m = bsp.models[model];
    for (int f = m.face; f < m.face + m.num_faces; f++) {
        const bspface_t& face = bsp.faces[f];
        for (int k = 0; k < face.num_vertices; k++, n++) sum = sum + bsp.vertices[face.vertex + k].position;
    }
    return n ? sum * (1.0f / (float)n) : sum;
}

bool same_cluster(const Bsp& bsp, const vec3& a, const vec3& b) {
    const int ca = bsp.leafs[bsp.find_leaf(a)].cluster, cb = bsp.leafs[bsp.find_leaf(b)].cluster;
    return ca >= 0 && ca == cb;
}

// Looks from eye at target, with the local player's body moved to the eye (the frame takes the
// camera from it) and held there.
void look_from(Engine& e, const vec3& eye, const vec3& target) {
    e.camera.pos = eye;
    e.camera.forward = eye - target;
    e.camera.forward.normalize();
    e.camera.up = vec3(0, 1, 0);
    const int local = e.find_type(ENT_LOCAL_PLAYER, 0);
    if (local >= 0 && e.entity_list[local]->rigid) {
        Entity& p = *e.entity_list[local];
        p.position = eye - vec3(0.0f, (float)p.rigid->crouch_height, 0.0f);
        p.rigid->set_flag(BODY_GRAVITY, false);
    }
}

// A lit door: the door nearest one of the map's lights that sees it, and the eye on the door's
// other side looking at it and at the light behind it, so the door's shadow falls towards the eye.
bool look_at_lit_door(Engine& e) {
    float best = 1e30f;
    vec3 light_at, door_at, eye_at;
    for (size_t d = 100; d < e.entity_list.size(); d++) {
        const Entity* door = e.entity_list[d];
        if (!door || door->ent_type != ENT_FUNC_DOOR || door->brush_model < 1 ||
            door->brush_model >= (int)e.bsp.num_models)
            continue;
        const vec3 c = brush_centre(e.bsp, door->brush_model);
        for (size_t l = 101; l < e.entity_list.size(); l++) {
            const Entity* lamp = e.entity_list[l];
            if (!lamp || !lamp->light) continue;
            const float dist = (lamp->position - c).magnitude();
            if (dist >= best || dist < 96.0f || dist > 500.0f) continue;
            for (float k : {0.8f, 0.6f, 0.45f, 0.3f}) {
                const vec3 eye = c + (c - lamp->position) * k;
                if (same_cluster(e.bsp, eye, c)) {
                    best = dist;
                    light_at = lamp->position;
                    door_at = c;
                    eye_at = eye;
                    break;
                }
            }
        }
    }
    if (best > 1e29f) return false;
    look_from(e, eye_at, door_at);
    return true;
}

// oa_dm1's light entities were compiled into its lightmaps and are gone from its entity text: a
// lamp is hung behind and above the item nearest the spawn, as a map's own light would be, and
// the eye looks at the item from the spawn side, so the item's shadow falls towards the eye.
bool hang_lamp_behind_item(Engine& e) {
    const vec3 spawn = e.camera.pos;
    for (size_t i = 100; i < e.entity_list.size(); i++) {
        const Entity* item = e.entity_list[i];
        if (!item || !item->model || item->ent_type < 2 || item->ent_type > 39) continue;
        vec3 away = item->position - spawn;
        away.y = 0;
        if (away.magnitude() < 64.0f || away.magnitude() > 900.0f) continue;
        away.normalize();
        for (float back : {96.0f, 64.0f, 48.0f})
            for (float step : {220.0f, 180.0f, 160.0f})
            for (float rise : {80.0f, 60.0f, 40.0f}) {
                const vec3 lamp_at = item->position + away * back + vec3(0, 28, 0);
                const vec3 eye = item->position - away * step + vec3(0, rise, 0);
                if (!same_cluster(e.bsp, lamp_at, item->position) || !same_cluster(e.bsp, eye, item->position))
                    continue;
                Entity* lamp = new Entity();
                lamp->position = lamp_at;
                lamp->ent_type = 92;
                lamp->light = new Light(lamp, 0, 1.0f);
                e.entity_list.push_back(lamp);
                // The shadow falls between the item and the eye: that is the middle of the view.
                look_from(e, eye, item->position - away * 40.0f);
                return true;
            }
    }
    return false;
}

class ShadowMapGL : public EngineGL, public ::testing::WithParamInterface<const char*> {
protected:
    int tick = 0;

    ShadowMapGL() : EngineGL(640, 480) {}

    void run(const char* text) {
        std::string s(text);
        std::vector<char> c(s.begin(), s.end());
        c.push_back('\0');
        engine->console(c.data());
    }
    // A few steps (visibility, the active lights, the volumes) and then the scene target as a frame
    // leaves it.
    std::vector<unsigned char> frame() {
        // No game step between the pictures: bodies, bots and animated stages would move.
        engine->spatial_testing();
        if (engine->r_stencil) engine->build_shadow_volumes();
        return EngineGL::frame(2);
    }
};

TEST_P(ShadowMapGL, ShadowMapsAndVolumesDarkenTheViewAndGoAway) {
    Engine& e = *engine;
    const std::string map = GetParam();
    run(("map maps/" + map + ".bsp").c_str());
    ASSERT_TRUE(e.bsp.loaded);
    for (int k = 0; k < 20; k++) e.step(++tick);  // the player lands at its spawn
    ASSERT_EQ(e.renderer.multisample, 0) << "the scene target is read as it is";
    e.r_bloom = false;  // the glow spreads whatever changed: the comparison looks at the shadows alone
    e.showhud = false;

    if (map == "oa_dm1")
        ASSERT_TRUE(hang_lamp_behind_item(e)) << "oa_dm1 has an item with room for a lamp behind it";
    else
        ASSERT_TRUE(look_at_lit_door(e)) << map << " has a door in sight of one of its lights";
    frame();  // the first frame of a map also draws the portal views and builds the render lists
    const std::vector<unsigned char> off = frame();
    keep(off, width, height, "shadows_" + map + "_off");

    run("r_shadowmaps");
    ASSERT_TRUE(e.r_shadowmaps);
    const std::vector<unsigned char> maps = frame();
    keep(maps, width, height, "shadows_" + map + "_shadowmaps");
    EXPECT_GT(e.shadow_faces_drawn, 0) << "some cube face of a light near the eye was drawn";
    EXPECT_LE(e.shadow_faces_drawn, Engine::shadow_face_budget);
    EXPECT_GT(e.shadow_maps_bound, 0);
    const difference_t dm = compare(off, maps);
    EXPECT_GT(dm.changed, width * height / 1000) << "the shadow maps darken part of the view";
    EXPECT_GE(dm.darker, dm.changed * 95 / 100) << "shadows only darken";
    run("r_shadowmaps");

    run("r_stencil 1");
    ASSERT_TRUE(e.r_stencil);
    const std::vector<unsigned char> volumes = frame();
    keep(volumes, width, height, "shadows_" + map + "_volumes");
    // The picture of what a point light's volume shadow looks like (the lamp behind the item).
    if (map == "oa_dm1") keep(volumes, width, height, "point_light_shadow_oa_dm1");
    int built = 0;
    for (Light* l : e.lights) built += l && l->map_volume.count > 0 ? 1 : 0;
    EXPECT_GT(built, 0) << "the lit lights have map volumes";
    if (map == "oa_dm1") EXPECT_GE(e.entity_list.back()->light->num_volumes, 1) << "the item beside the lamp casts";
    const difference_t dv = compare(off, volumes);
    EXPECT_GT(dv.changed, width * height / 1000) << "the volumes shadow part of the view";
    EXPECT_GE(dv.darker, dv.changed * 95 / 100) << "shadows only darken";
    run("r_stencil 0");

    // Off again: the picture comes back.
    const std::vector<unsigned char> after = frame();
    keep(after, width, height, "shadows_" + map + "_after");
    const difference_t back = compare(off, after);
    EXPECT_LT(back.changed, width * height / 1000);
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

INSTANTIATE_TEST_SUITE_P(OpenArena, ShadowMapGL, ::testing::Values("oa_dm1", "kaos"));

}  // namespace
