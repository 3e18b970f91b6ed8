// The held weapon in the view: the local player's weapon model a little right of, below and in
// front of the eye, lit like the scene, then its muzzle flash.
#include "engine/engine.h"
#include "game/player.h"
#include "physics/rigidbody.h"

void Engine::render_weapon(matrix4& view, bool lit, int player) {
    if (player < 0 || player >= (int)entity_list.size()) return;
    Entity* e = entity_list[(size_t)player];
    if (!e || !e->player || !e->rigid || e->player->health <= 0) return;
    renderer.lighting.Select();
    matrix4 m;
    drawn_matrix(*e, m.m);
    // The weapon's place in the body's own axes: 5 left, 50 up the body's y, 5 (7) along its z.
    m.m[12] += -5.0f * m.m[0] + 50.0f * m.m[4] + 5.0f * m.m[8];
    m.m[13] += -5.0f * m.m[1] + 50.0f * m.m[5] + 5.0f * m.m[9];
    m.m[14] += -5.0f * m.m[2] + 50.0f * m.m[6] + 7.0f * m.m[10];
    matrix4 mvp = m * view * projection;
    renderer.lighting.Params(mvp, lights, lit ? lights.size() : 0, e->position, tick);
    e->player->render_weapon(renderer.graphics);
    if (game) game->draw_flash(*e->player);
}
