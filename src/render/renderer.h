// The drawing subsystem: the graphics device, the programs every frame draws with, and the render
// targets the frame passes through (the scene target, four post-processing targets and a plain
// copy of the scene for passes that read it while drawing into it).
#pragma once

#include "render/graphics.h"
#include "render/shader.h"

class Renderer {
public:
    Graphics graphics;
    Global global;    // the program of flat and textured drawing: menus, overlays, quads
    Post post;        // the full-screen passes
    mLight2 lighting; // the map's and the models' lit drawing

    unsigned fb_main = 0, fb_main_color = 0, fb_main_depth = 0, fb_main_color2 = 0;
    // The bloom's chain: half, quarter and eighth of the target size, and a second eighth for the
    // blur's first direction.
    unsigned fb_post[4] = {0}, fb_post_color[4] = {0}, fb_post_depth[4] = {0};
    int post_width[4] = {0}, post_height[4] = {0};
    unsigned fb_resolve = 0, fb_resolve_color = 0, fb_resolve_depth = 0, fb_resolve_color2 = 0;
    // A full-size picture for the passes that replace the scene (ambient occlusion, the wave):
    // drawn from the scene, then copied back over it, so no pass reads the target it draws into.
    // Made when a pass first needs it, at the target size.
    unsigned fb_work = 0, fb_work_color = 0, fb_work_depth = 0;
    int work_width = 0, work_height = 0;
    int target_width = 1024, target_height = 1024;
    int resolve_width = 0, resolve_height = 0;
    int multisample = 0;  // samples of the scene target, 0 for none

    // Makes the scene target at the target size and the post targets down its chain; whatever
    // targets there were go first.
    void create_targets();
    void delete_targets();
    // Copies the scene target into fb_resolve (made or re-made at the target size); with
    // second_color its second colour target too.
    void resolve_scene(bool second_color = false);
    // Makes fb_work at the target size unless it is that already.
    void make_work_target();
    // The scene target's colour as a texture that can be read: the resolved copy when the scene
    // target is multisampled.
    unsigned scene_color();
};
