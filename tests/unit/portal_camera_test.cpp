// The portal camera's target size for a resolution scale (with the scales that cannot make a
// sane target), and how a map's portal entities share out their views.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/entity.h"
#include "game/portal_camera.h"
#include "map/bsp_q3.h"
#include "render/graphics.h"

namespace {

TEST(PortalTargetSize, IsTheScaleTimes1024TruncatedWithinSaneBounds) {
    const float inf = std::numeric_limits<float>::infinity();
    struct {
        float scale;
        int side;
    } cases[] = {
        {0.5f, 512},  {1.3f, 1331},  {1.0f, 1024}, {2.0f, 2048},  {0.001f, 1},  // 1.024 truncated
        {0.0f, 0},    {-0.5f, 0},    {0.0009f, 0}, {NAN, 0},      {-inf, 0},    // no pixel: no target
        {4.0f, 4096}, {100.0f, 4096}, {inf, 4096}, {1e30f, 4096},               // clamped
    };
    for (const auto& c : cases) EXPECT_EQ(portal_target_size(c.scale), c.side) << "scale " << c.scale;
}

// A scale that cannot make a sane target says so, naming the portal: one with no pixel makes no
// target at all, a huge one makes the largest.
TEST(PortalCamera, AScaleOutOfBoundsIsReportedWithThePortalsName) {
    const float inf = std::numeric_limits<float>::infinity();
    struct {
        float scale;
        const char* says;  // nullptr: nothing to say
        int side;
    } cases[] = {
        {0.5f, nullptr, 512},     {0.0f, "gives no pixel", 0}, {-2.0f, "gives no pixel", 0},
        {NAN, "gives no pixel", 0}, {50.0f, "too large", 4096}, {inf, "too large", 4096},
    };
    Graphics gfx;
    Entity e;
    e.keys = new entity_keys_t();
    std::memset(e.keys, 0, sizeof(*e.keys));
    std::snprintf(e.keys->classname, sizeof(e.keys->classname), "misc_portal_surface");
    std::snprintf(e.keys->targetname, sizeof(e.keys->targetname), "hall");
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        PortalCamera cam(&e, gfx, c.scale, 1.0f, 2001.0f, true);
        std::string log = testing::internal::GetCapturedStdout();
        if (c.says) {
            EXPECT_NE(log.find(c.says), std::string::npos) << c.scale << ": " << log;
            EXPECT_NE(log.find("misc_portal_surface 'hall'"), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "") << c.scale;
        }
        // The server's device makes no names: the size is what was asked of it.
        EXPECT_EQ(cam.size, c.side) << c.scale;
    }
}

// A portal entity of the given class, with a complete (pretended) target whose colour texture is
// `tex`.
Entity* portal(Graphics& gfx, int type, const char* target, unsigned tex) {
    Entity* e = new Entity();
    e->ent_type = type;
    e->keys = new entity_keys_t();
    std::memset(e->keys, 0, sizeof(*e->keys));
    std::snprintf(e->keys->target, sizeof(e->keys->target), "%s", target);
    e->portal_camera = new PortalCamera(e, gfx, 0.5f, 1.0f, 2001.0f, true);
    e->portal_camera->graphics = nullptr;  // the names below are made up: nothing to delete
    e->portal_camera->fbo = tex + 100;
    e->portal_camera->color_tex = tex;
    e->portal_camera->depth_tex = tex + 200;
    return e;
}

TEST(SettlePortalCameras, ATargetedSurfaceLosesItsCameraAndTheLastOtherGivesTheTexture) {
    Graphics gfx;
    Bsp map;
    std::vector<Entity*> list;
    list.push_back(portal(gfx, ENT_MISC_PORTAL_SURFACE, "", 7));  // in the pool: not looked at
    list.push_back(portal(gfx, ENT_MISC_PORTAL_SURFACE, "", 11));
    list.push_back(portal(gfx, ENT_MISC_PORTAL_SURFACE, "far_view", 12));
    list.push_back(portal(gfx, ENT_MISC_PORTAL_CAMERA, "", 13));
    list.push_back(portal(gfx, ENT_MISC_PORTAL_SURFACE, "", 14));
    list.push_back(portal(gfx, ENT_MISC_PORTAL_SURFACE, "other", 15));
    settle_portal_cameras(list, 1, map);
    EXPECT_NE(list[0]->portal_camera, nullptr);
    EXPECT_NE(list[1]->portal_camera, nullptr);
    EXPECT_EQ(list[2]->portal_camera, nullptr);
    EXPECT_NE(list[3]->portal_camera, nullptr);
    EXPECT_EQ(list[5]->portal_camera, nullptr);
    EXPECT_EQ(map.portal_texture, 14) << "the last kept camera in entity order wins";

    // Once more: the same outcome.
    settle_portal_cameras(list, 1, map);
    EXPECT_EQ(map.portal_texture, 14);
    EXPECT_NE(list[4]->portal_camera, nullptr);

    // A camera without a complete target gives the map no texture.
    list[4]->portal_camera->color_tex = (unsigned)-1;
    map.portal_texture = 0;
    settle_portal_cameras(list, 1, map);
    EXPECT_EQ(map.portal_texture, 13);
    for (Entity* e : list) delete e;
}

}  // namespace
