// The world pass's particles: the trail emitter stepped on the GPU and drawn as sprites, and the
// spiral and lightning beams drawn through the same sprite program.
#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "physics/geometry.h"
#include "physics/rigidbody.h"
#include "render/model.h"

namespace {

// A world direction in the space of a model whose orientation rows are its axes in the world.
vec3 into_model(const matrix3& orientation, const vec3& v) {
    const float* o = orientation.m;
    return vec3(v.x * o[0] + v.y * o[1] + v.z * o[2], v.x * o[3] + v.y * o[4] + v.z * o[5],
                v.x * o[6] + v.y * o[7] + v.z * o[8]);
}

}  // namespace

// A trail drawn by either entity pass keeps the emitter going: the flag is taken and cleared here,
// not by the entity pass, whose second run (after this one) would clear what its first run set.
void Engine::render_particles(matrix4& view) {
    const bool trail_drawn = trail.active;
    trail.active = false;
    int buffer = 0;
    if (trail.visible) {
        particle_update.Select();
        trail.emitter.seed = vec3(rand_float(0.0f, 10.0f), rand_float(0.0f, 10.0f), rand_float(0.0f, 10.0f));
        particle_update.Params(trail.emitter);
        buffer = particle_update.step(renderer.graphics, trail.emitter);
    }
    if (!trail_drawn) trail.idle();
    if (!trail.visible) return;

    matrix4 mvp = view * projection;
    vec3 up = camera.up;
    vec3 right = vec3::crossproduct(camera.up, camera.forward);
    renderer.graphics.SelectTexture(0, tex_flare);
    particle_render.Select();
    particle_render.Params(mvp, up, right, 0.0f, 0.0f, 0.0f);
    // Never more than the buffers were made for, whatever the count says.
    const unsigned count =
        trail.emitter.count < particle_update.capacity ? trail.emitter.count : particle_update.capacity;
    particle_render.render(renderer.graphics, 0, buffer, (int)count);
}

void Engine::render_trails(matrix4& view) {
    const vec3 up = camera.up;
    const vec3 right = vec3::crossproduct(camera.up, camera.forward);
    bool selected = false;
    const int end = max_dynamic < (int)entity_list.size() ? max_dynamic : (int)entity_list.size();
    for (int i = max_player; i < end; i++) {
        Entity* e = entity_list[(size_t)i];
        if (!e || !e->model) continue;
        Model& m = *e->model;
        if (!(m.flags & (MODEL_SPIRAL | MODEL_LIGHTNING))) continue;
        if (!selected) {
            particle_render.Select();
            renderer.graphics.SelectTexture(0, tex_flare);
            selected = true;
        }
        // The sprites face the camera in the beam's own space: each beam is turned its own way.
        vec3 model_up = into_model(m.orientation, up), model_right = into_model(m.orientation, right);
        matrix4 model;
        drawn_matrix(*e, model.m);
        matrix4 mvp = model * view * projection;
        particle_render.Params(mvp, model_up, model_right, 0.0f, 0.0f, 0.0f);
        const unsigned mesh = (m.flags & MODEL_SPIRAL) ? spiral_vbo : lightning_vbo;
        particle_render.render(renderer.graphics, 0, (int)mesh, 400);
    }
}

int Engine::make_flare_texture() {
    const int size = 32;
    std::vector<unsigned char> rgba((size_t)size * size * 4);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const float dx = ((float)x + 0.5f) / (float)size * 2.0f - 1.0f;
            const float dy = ((float)y + 0.5f) / (float)size * 2.0f - 1.0f;
            float a = 1.0f - std::sqrt(dx * dx + dy * dy);
            a = a > 0.0f ? a * a : 0.0f;
            unsigned char* p = &rgba[((size_t)y * size + (size_t)x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = (unsigned char)(a * 255.0f + 0.5f);
        }
    return renderer.graphics.LoadTexture(size, size, GL_RGBA8, GL_RGBA, rgba.data(), true, 0);
}
