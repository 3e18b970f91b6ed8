// The fixed 8 ms step: countdowns, animated textures, visibility, network, game, bodies, listener.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/common.h"
#include "engine/engine.h"
#include "physics/geometry.h"
#include "render/light.h"
#include "physics/rigidbody.h"
#include "game/trigger.h"

void Engine::step(int t) {
    tick = t;
    if (fullscreen_countdown > 0) fullscreen_countdown--;
    if (!bsp.loaded) return;
    if (menu_countdown > 0) menu_countdown--;

    for (texture_t* r : bsp.animated) {
        if (!r || r->anim_count <= 0 || r->anim_count > 8 || r->anim_period <= 0) continue;
        if (r->anim_stage < 0 || r->anim_stage > 3 || tick % r->anim_period != 0) continue;
        r->anim_frame = r->anim_frame % r->anim_count;
        r->stage_tex[r->anim_stage] = r->anim_frames[r->anim_frame];
        r->anim_frame++;
    }

    spatial_testing();

    // The counter wraps like the 16-bit sequence it feeds; a raised value of 0 skips the network.
    netcode.sequence = (int)((unsigned)netcode.sequence + 1u);
    if (netcode.sequence != 0) {
        if (netcode.server) {
            receive_capped([&] { return netcode.server_recv(); });
            netcode.server_send();
        } else if (netcode.client) {
            receive_capped([&] { return netcode.client_recv(); });
            netcode.client_send(input, camera);
        }
        if (netcode.server || netcode.client) {
            int blocks = 0;
            while (blocks < 4 && voice.voice_send(sound.audio, netcode.clients, netcode.client, netcode.server)) blocks++;
            receive_capped([&] { return voice.voice_recv(sound.audio, netcode.clients, netcode.client, netcode.server) != 0; });
        }
    }
    if (!bsp.loaded) return;  // a kick or a bad packet left the map

    if (playback) {
        if (!demo_file || !netcode.play_frame(demo_file)) {
            close_demo();
            unload();
            debugf("Invalid frame\n");
        }
        return;
    }

    if (game) game->step(tick);
    if (r_stencil) build_shadow_volumes();
    dynamics();
    update_audio();
    if (recording && demo_file && !netcode.record_frame(demo_file)) {
        debugf("Unable to write the demo; recording stops\n");
        close_demo();
    }
}

void Engine::close_demo() {
    if (demo_file) fclose(demo_file);
    demo_file = nullptr;
    recording = false;
    playback = false;
}

// Engine::dynamics and the body contact tests are in engine_dynamics.cpp.

void Engine::spatial_testing() {
    const vec3 eye = camera.pos;
    int local = find_type(ENT_LOCAL_PLAYER, 0);
    matrix4 view;
    camera.set(view);
    const matrix4 view_projection = view * projection;
    if (!trail.parked()) {
        int emitter_leaf = 0, eye_leaf = 0;
        trail.visible = bsp.vis_test(trail.emitter.position, eye, emitter_leaf, eye_leaf);
    }

    for (size_t i = 0; i < entity_list.size(); i++) {
        Entity* e = entity_list[i];
        if (!e) continue;
        // Navigation points are only read by the path search: a map has thousands, and testing
        // each one's visibility every tick was most of the step on the large maps.
        if (e->ent_type == ENT_NAVPOINT) continue;
        // Bodies given something to steer against chase it or run from it, before anything moves.
        if (e->rigid && e->rigid->steer_target) {
            if (e->rigid->flag(BODY_PURSUE))
                e->rigid->pursue();
            else
                e->rigid->evade();
        }
        bool is_local = (int)i == local;
        bool visible;
        int eye_leaf = 0, leaf = 0;
        if (e->model) {
            Model& m = *e->model;
            matrix4 model_matrix;
            drawn_matrix(*e, model_matrix.m);
            matrix4 mvp = model_matrix * view_projection;
            bool in_frustum = (m.flags & MODEL_SPIRAL) || aabb_visible(m.aabb[0], m.aabb[7], mvp);
            bool in_pvs = false;
            for (const vec3& corner : m.aabb) {
                if (bsp.vis_test(eye, corner + e->position, eye_leaf, leaf)) {
                    in_pvs = true;
                    break;
                }
            }
            e->flags = (unsigned char)((e->flags & ~(ENT_IN_FRUSTUM | ENT_IN_PVS)) | (in_frustum ? ENT_IN_FRUSTUM : 0) |
                                       (in_pvs ? ENT_IN_PVS : 0));
            visible = is_local || (in_pvs && in_frustum);
            // A fired trigger that is still enabled keeps what it had: the game hid it.
            if (e->trigger && e->trigger->enabled && e->trigger->hidden) visible = (e->flags & ENT_VISIBLE) != 0;
        } else {
            visible = bsp.vis_test(eye, e->position, eye_leaf, leaf);
        }
        if (visible)
            e->flags |= ENT_VISIBLE;
        else
            e->flags &= (unsigned char)~ENT_VISIBLE;
        e->leaf = leaf;
        if (local >= 0) entity_list[local]->leaf = eye_leaf;

        if (visible && e->light) {
            Light* light = e->light;
            if (light->timed) {
                if (light->timer > 0) {
                    light->timer -= 25;
                } else {
                    // Its time is up: the cleaned entity's light must not light again.
                    clean_entity((int)i);
                    continue;
                }
            }
            activate_light((e->position - eye).magnitude_sq(), light);
        }
    }
}

void Engine::activate_light(float distance_squared, Light* light) {
    if (!light) return;
    bool owner_visible = light->owner && (light->owner->flags & ENT_VISIBLE);
    if (distance_squared < light_range_squared && owner_visible) {
        if (!light->active) {
            lights.push_back(light);
            light->active = true;
        }
    } else if (light->active) {
        auto it = std::find(lights.begin(), lights.end(), light);
        if (it != lights.end()) lights.erase(it);
        light->active = false;
    }
}
