// Drawing the player bodies: every player slot's body with the animated player model, stood
// upright and turned to face along its body.
#include <cmath>

#include "engine/engine.h"
#include "game/player.h"
#include "physics/rigidbody.h"

namespace {

vec3 unit_or_zero(const vec3& v) {
    const float l = std::sqrt(v * v);
    return l > 1e-6f ? v / l : vec3(0, 0, 0);
}

}  // namespace

bool Engine::player_drawn(const Entity& e, bool show_local) const {
    const Player* p = e.player;
    if (!p || !e.rigid || p->health <= 0) return false;
    if (p->local && !show_local) return false;
    if (p->type == PLAYER_SPECTATOR) return true;  // drawn whether or not it was found visible
    if (!(e.flags & ENT_VISIBLE)) return false;
    return p->type == PLAYER_LOCAL || p->type == PLAYER_BOT || p->type == PLAYER_REMOTE ||
           (p->type == PLAYER_CLIENT && netcode.server);
}

void Engine::player_model_matrix(Entity& e, bool network_client, matrix4& out) {
    RigidBody& body = *e.rigid;
    // A network client's bodies come without their crouch: drawn at the standing height.
    const int crouch = body.crouch_height;
    if (network_client) body.crouch_height = 115;
    drawn_matrix(e, out.m);
    body.crouch_height = crouch;
    // Upright whatever the body's pitch and roll: the model's x along the body's third axis laid
    // flat, its y up. A body facing straight up or down keeps its matrix.
    const vec3 f = unit_or_zero(vec3(out.m[8], 0.0f, out.m[10]));
    if (f * f == 0.0f) return;
    const vec3 right = unit_or_zero(vec3::crossproduct(f, vec3(0, 1, 0)));
    const vec3 up = unit_or_zero(vec3::crossproduct(right, f));
    const vec3 rows[3] = {f, up, right};
    for (int r = 0; r < 3; r++) {
        out.m[r * 4 + 0] = rows[r].x;
        out.m[r * 4 + 1] = rows[r].y;
        out.m[r * 4 + 2] = rows[r].z;
    }
}

void Engine::render_players(matrix4& view, matrix4& proj, bool lit, bool show_local) {
    if (!player_model.ready) return;
    renderer.lighting.Select();
    renderer.lighting.set_lightmap(1.0f);
    for (int unit = 1; unit < 4; unit++) renderer.graphics.SelectTexture(unit, 0);
    renderer.graphics.Blend(false);
    const int slots = max_player < (int)entity_list.size() ? max_player : (int)entity_list.size();
    for (int i = 0; i < slots; i++) {
        Entity* e = entity_list[(size_t)i];
        if (!e || !player_drawn(*e, show_local)) continue;
        matrix4 model;
        player_model_matrix(*e, netcode.client, model);
        matrix4 mvp = model * view * proj;
        renderer.lighting.Params(mvp, lights, lit ? lights.size() : 0, e->position, tick);
        // A bot is drawn in the pose of its own state; every other body in the model's current one.
        player_model.render(renderer.graphics, tick / 2, e->player->type == PLAYER_BOT ? e->player->bot_animation : -1);
    }
}

bool Engine::select_player_animation(int index) { return player_model.select_animation(index); }
