// A real map's portal face: oa_dm1 carries a mirror (a misc_portal_surface that names no camera).
// The viewer stands in front of the portal face looking at it; with a stale picture (green) in the
// portal's target and portals off the face shows green, and with portals on it shows the camera's
// view of the map instead. Both pictures stay in build/artifacts/portal_map_*.ppm.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/portal_camera.h"
#include "support/face_view.h"
#include "support/gl_engine_fixture.h"

namespace {

struct region_t {
    double r = 0, g = 0, b = 0;
    int colours = 0;
};

// The mean colour and distinct colours of a square around the middle of an RGBA picture.
region_t middle(const std::vector<unsigned char>& rgba, int w, int h, int half) {
    region_t out;
    std::set<unsigned> colours;
    int n = 0;
    for (int y = h / 2 - half; y < h / 2 + half; y++)
        for (int x = w / 2 - half; x < w / 2 + half; x++) {
            const unsigned char* c = &rgba[((size_t)y * w + (size_t)x) * 4];
            out.r += c[0];
            out.g += c[1];
            out.b += c[2];
            colours.insert((unsigned)c[0] << 16 | (unsigned)c[1] << 8 | c[2]);
            n++;
        }
    out.r /= n;
    out.g /= n;
    out.b /= n;
    out.colours = (int)colours.size();
    return out;
}

bool greenish(const region_t& c) { return c.g > 100 && c.g > 2 * c.r && c.g > 2 * c.b; }

void keep(const std::vector<unsigned char>& rgba, int w, int h, const std::string& name) {
    GLTestWindow::write_ppm(std::string(VARNOK_BINARY_DIR) + "/artifacts/" + name + ".ppm", rgba, w, h);
}

class PortalMapGL : public EngineGL {
protected:
    PortalMapGL() : EngineGL(640, 480) {}

    // The scene target as it stands after a frame.
    std::vector<unsigned char> frame() { return EngineGL::frame(1); }
};

TEST_F(PortalMapGL, TheMirrorOfOaDm1ShowsTheCamerasView) {
    Engine& e = *engine;
    char command[] = "map maps/oa_dm1.bsp";
    e.console(command);
    ASSERT_TRUE(e.bsp.loaded);
    ASSERT_EQ(e.renderer.multisample, 0) << "the scene target is read as it is";

    PortalCamera* cam = nullptr;
    for (Entity* ent : e.entity_list)
        if (ent && ent->portal_camera && ent->portal_camera->ready()) cam = ent->portal_camera;
    ASSERT_NE(cam, nullptr) << "oa_dm1's mirror keeps a camera";
    ASSERT_EQ(e.bsp.portal_texture, (int)cam->color_tex);

    // The largest flat face drawn with a portal shader, and where it faces.
    vec3 centre, normal;
    const int best =
        largest_face(e.bsp, [&](const bspface_t& f) { return e.bsp.texture_info[f.texture].portal; }, centre, normal);
    ASSERT_GE(best, 0) << "oa_dm1 has a face with a portal shader";

    // In front of the face, looking at it (the viewer looks along -forward).
    look_at_face(e, centre, normal, 64.0f);

    // The first frame draws the views once; then a stale green picture, kept while portals are off.
    e.r_portal = false;
    frame();
    e.renderer.graphics.bindFramebuffer((int)cam->fbo, 1);
    glViewport(0, 0, cam->size, cam->size);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    e.renderer.graphics.bindFramebuffer(0, 1);
    std::vector<unsigned char> stale = frame();
    keep(stale, width, height, "portal_map_stale");
    const region_t off = middle(stale, width, height, 20);
    EXPECT_TRUE(greenish(off)) << "portals off: the face shows the stale picture (" << off.r << ", " << off.g << ", "
                               << off.b << ")";

    e.r_portal = true;
    std::vector<unsigned char> drawn = frame();
    keep(drawn, width, height, "portal_map_view");
    const region_t on = middle(drawn, width, height, 20);
    EXPECT_FALSE(greenish(on)) << "portals on: the face shows the camera's view (" << on.r << ", " << on.g << ", "
                               << on.b << ")";
    EXPECT_GT(on.colours, 20) << "the view of the map, not a flat colour";

    // The camera's own target holds a picture of the map.
    std::vector<unsigned char> view((size_t)cam->size * cam->size * 4);
    ASSERT_TRUE(e.renderer.graphics.ReadPixels((int)cam->fbo, cam->size, cam->size, view.data()));
    keep(view, cam->size, cam->size, "portal_map_camera");
    EXPECT_GT(middle(view, cam->size, cam->size, cam->size / 4).colours, 100);
    EXPECT_FALSE(e.renderer.graphics.error_check());
}

}  // namespace
