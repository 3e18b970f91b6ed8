// What the game's HUD reads of the engine each frame.
#include "engine/engine.h"
#include "game/hud.h"

// Before start-up there is no renderer to draw with.
bool Engine::hud_view(hud_view_t& view) {
    if (!started) return false;
    view.graphics = &renderer.graphics;
    view.menu = &menu;
    view.particles = &particle_render;
    view.projection = projection;
    view.ortho = ortho;
    view.camera = camera;
    view.tex_flare = tex_flare;
    view.showhud = showhud;
    view.shownames = shownames;
    view.showdebug = showdebug;
    view.showlines = showlines;
    view.scores_held = input.scores != 0;
    view.active_lights = (int)lights.size();
    // The counters restart at every swap: the last whole frame's are the ones worth reading.
    view.drawcalls = frame_drawcalls;
    view.triangles = frame_triangles;
    view.buffer_bytes = renderer.graphics.buffer_bytes;
    view.texture_bytes = renderer.graphics.texture_bytes;
    view.server = netcode.server;
    // The network statistics, the client list and the terrain query stay zero until those
    // subsystems keep them.
    return true;
}
