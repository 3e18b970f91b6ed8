/*
 * Creates, resizes and releases the off-screen targets of a frame. create_targets builds the scene
 * and post targets at once, while the resolve and work targets wait until first used and are
 * rebuilt when their remembered size differs from the target size. After a change of target size
 * or sample count, create_targets has to run before the scene target follows it.
 */
#include "render/renderer.h"

void Renderer::resolve_scene(bool second_color) {
    if (fb_resolve == 0 || resolve_width != target_width || resolve_height != target_height) {
        if (fb_resolve) graphics.DeleteFrameBuffer((int)fb_resolve, (int)fb_resolve_color, (int)fb_resolve_depth);
        fb_resolve = fb_resolve_color = fb_resolve_depth = fb_resolve_color2 = 0;
        graphics.CreateFramebuffer(target_width, target_height, fb_resolve, fb_resolve_color, fb_resolve_depth,
                                   fb_resolve_color2, 0, true);
        resolve_width = target_width;
        resolve_height = target_height;
    }
    graphics.BlitFramebuffer((int)fb_main, (int)fb_resolve, target_width, target_height, true);
    if (second_color) graphics.BlitSecondColor((int)fb_main, (int)fb_resolve, target_width, target_height);
}

// Without multisampling this is the scene target's own texture, not a copy, so a pass must not
// sample it while drawing into fb_main. With multisampling, each call copies again and so picks up
// later draws.
unsigned Renderer::scene_color() {
    if (multisample <= 0) return fb_main_color;
    resolve_scene();
    return fb_resolve_color;
}

// Zeroing the names and sizes makes resolve_scene and make_work_target build their targets anew on
// next use.
void Renderer::delete_targets() {
    graphics.DeleteFrameBuffer((int)fb_main, (int)fb_main_color, (int)fb_main_depth);
    fb_main = fb_main_color = fb_main_depth = fb_main_color2 = 0;
    for (int i = 0; i < 4; i++) {
        graphics.DeleteFrameBuffer((int)fb_post[i], (int)fb_post_color[i], (int)fb_post_depth[i]);
        fb_post[i] = fb_post_color[i] = fb_post_depth[i] = 0;
    }
    if (fb_resolve) graphics.DeleteFrameBuffer((int)fb_resolve, (int)fb_resolve_color, (int)fb_resolve_depth);
    fb_resolve = fb_resolve_color = fb_resolve_depth = fb_resolve_color2 = 0;
    resolve_width = resolve_height = 0;
    if (fb_work) graphics.DeleteFrameBuffer((int)fb_work, (int)fb_work_color, (int)fb_work_depth);
    fb_work = fb_work_color = fb_work_depth = 0;
    work_width = work_height = 0;
}

void Renderer::create_targets() {
    delete_targets();
    graphics.CreateFramebuffer(target_width, target_height, fb_main, fb_main_color, fb_main_depth, fb_main_color2,
                               multisample, true);
    // A 1024 x 768 target gives 512 x 384, 256 x 192 and twice 128 x 96. A side shorter than its
    // divisor would divide to 0, so it is held at 1.
    const int divisor[4] = {2, 4, 8, 8};
    for (int i = 0; i < 4; i++) {
        unsigned unused = 0;
        post_width[i] = target_width / divisor[i] > 0 ? target_width / divisor[i] : 1;
        post_height[i] = target_height / divisor[i] > 0 ? target_height / divisor[i] : 1;
        graphics.CreateFramebuffer(post_width[i], post_height[i], fb_post[i], fb_post_color[i], fb_post_depth[i],
                                   unused, 0, false);
    }
    graphics.bindFramebuffer(0, 1);
}

void Renderer::make_work_target() {
    if (fb_work != 0 && work_width == target_width && work_height == target_height) return;
    if (fb_work) graphics.DeleteFrameBuffer((int)fb_work, (int)fb_work_color, (int)fb_work_depth);
    fb_work = fb_work_color = fb_work_depth = 0;
    unsigned unused = 0;
    graphics.CreateFramebuffer(target_width, target_height, fb_work, fb_work_color, fb_work_depth, unused, 0,
                               false);
    work_width = target_width;
    work_height = target_height;
}
