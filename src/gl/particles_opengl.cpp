// The particle update program: one step of every particle by transform feedback from one vertex
// buffer into the other, the geometry stage dropping the dead and giving birth at the emitter.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "gl/shader_gl.h"
#include "render/graphics.h"
#include "render/shader.h"

ParticleUpdate::ParticleUpdate() {
    for (vertex_t& v : seeds) v = vertex_t();
}

int ParticleUpdate::init(Graphics* gfx) {
    // The buffers of an earlier init go with it: a map load makes them again, seeded afresh.
    if (front) gfx->DeleteVertexBuffer(front);
    if (back) gfx->DeleteVertexBuffer(back);
    front = back = 0;
    capacity = 0;
    written = 0;
    if (Shader::init(gfx, "media/glsl/ver440/particle_update.vs", "media/glsl/ver440/particle_update.gs", nullptr) !=
        0)
        return -1;
    loc_emit_position = location(program, "u_emit_position");
    loc_emit_vel_min = location(program, "u_emit_vel_min");
    loc_emit_vel_range = location(program, "u_emit_vel_range");
    loc_gravity = location(program, "u_gravity");
    loc_seed = location(program, "u_seed");
    loc_emit_size = location(program, "u_emit_size");
    loc_emit_life_min = location(program, "u_emit_life_min");
    loc_emit_life_range = location(program, "u_emit_life_range");
    loc_delta_time = location(program, "u_delta_time");
    loc_emit_color = location(program, "u_emit_color");
    loc_emit_num = location(program, "u_emit_num");
    loc_emit_births = location(program, "u_emit_births");
    if (!query) glGenQueries(1, &query);

    // Record 0 is the emitter (its lightmap coordinate x is 1); the other four are spent.
    for (vertex_t& v : seeds) v = vertex_t();
    vertex_t& emitter = seeds[0];
    emitter.position = vec3(1.0f, 1.0f, 1.0f);
    emitter.texcoord = vec2(1.0f, 1.0f);
    emitter.lightcoord = vec2(1.0f, 1.0f);
    emitter.normal = vec3(1.0f, 0.0f, 1.0f);
    emitter.color = 1;
    emitter.tangent = vec4(1.0f, 1.0f, 1.0f, 1.0f);

    capacity = max_particles;
    if (capacity == 0) return 0;
    // Zeros everywhere else: a zero record is a particle with no life left, so whatever a step
    // reads past the live particles dies there instead of showing what the memory held.
    std::vector<vertex_t> image((size_t)capacity);
    for (int k = 0; k < seed_records && (unsigned)k < capacity; k++) image[(size_t)k] = seeds[k];
    front = gfx->CreateVertexBuffer(image.data(), (int)capacity, true);
    for (int k = 0; k < seed_records && (unsigned)k < capacity; k++) image[(size_t)k] = vertex_t();
    back = gfx->CreateVertexBuffer(image.data(), (int)capacity, true);
    return 0;
}

// The captured record is one vertex_t.
void ParticleUpdate::prelink() {
    static const char* const varyings[6] = {"vary_position", "vary_TexCoord", "vary_LightCoord",
                                            "vary_velocity", "vary_color",    "vary_tangent"};
    glTransformFeedbackVaryings(program_object, 6, varyings, GL_INTERLEAVED_ATTRIBS);
    bind_attributes(program_object, particle_attributes, all_slots, 6);
}

void ParticleUpdate::Params(emitter_t& e) {
    glUniform3f(loc_emit_position, e.position.x, e.position.y, e.position.z);
    glUniform3f(loc_emit_vel_min, e.vel_min.x, e.vel_min.y, e.vel_min.z);
    glUniform3f(loc_emit_vel_range, e.vel_range.x, e.vel_range.y, e.vel_range.z);
    glUniform3f(loc_gravity, e.gravity.x, e.gravity.y, e.gravity.z);
    glUniform3f(loc_seed, e.seed.x, e.seed.y, e.seed.z);
    glUniform1f(loc_emit_size, e.size);
    glUniform1f(loc_emit_life_min, e.life_min);
    glUniform1f(loc_emit_life_range, e.life_range);
    glUniform1f(loc_delta_time, e.delta_time);
    glUniform1i(loc_emit_color, e.color);
    glUniform1ui(loc_emit_num, e.count);
    glUniform1ui(loc_emit_births, e.births < emitter_t::max_births ? e.births : emitter_t::max_births);
}

int ParticleUpdate::step(Graphics& gfx, emitter_t& e) {
    if (capacity == 0 || !front || !back) return 0;
    // The capacity the buffers were made with, not the setting, which may have changed since.
    if (e.count > capacity) e.count = capacity;
    if (!usable()) return front;  // a program that failed to build steps nothing

    gfx.SelectVertexBuffer(front);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, (GLuint)back);
    // Past what this step writes the output must read as spent records: a later step may be
    // asked for more records than are alive (a trail asks for its whole count).
    glClearBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, nullptr);
    glEnable(GL_RASTERIZER_DISCARD);
    glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, query);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, (GLsizei)e.count);
    glEndTransformFeedback();
    glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
    glDisable(GL_RASTERIZER_DISCARD);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glFlush();
    std::swap(front, back);

    GLuint result = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &result);
    if (result == 0) printf("ParticleSystem Error: %u particles written!\n\n", 0u);
    written = result < capacity ? (unsigned)result : capacity;
    e.count = written;
    return front;
}
