// The particle update program on a real device: the buffers it makes (seeded, zero beyond), the
// cap at the capacity they were made with whatever the setting says later, the swap of the two
// buffers, births at the emitter, ageing and death, and a step that writes nothing.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/particles.h"
#include "render/shader.h"
#include "support/gl_fixture.h"

namespace {

std::vector<vertex_t> read_buffer(int vbo, unsigned count) {
    std::vector<vertex_t> out(count);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)vbo);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(count * sizeof(vertex_t)), out.data());
    return out;
}

bool zero_record(const vertex_t& v) {
    static const vertex_t zero = vertex_t();
    return memcmp(&v, &zero, sizeof(v)) == 0;
}

// A live particle with life seconds left, moving at velocity.
vertex_t particle(float life, const vec3& position, const vec3& velocity) {
    vertex_t v = vertex_t();
    v.position = position;
    v.texcoord = vec2(life, 0.0f);
    v.normal = velocity;
    v.color = 0x00FF00;
    v.tangent = vec4(2.0f, 0.0f, 0.0f, 0.0f);
    return v;
}

class ParticlesGL : public GLFixture {
protected:
    unsigned kept_max = 0;
    ParticleUpdate update;
    emitter_t e;

    void SetUp() override {
        GLFixture::SetUp();
        kept_max = ParticleUpdate::max_particles;
        TrailEmitter t;
        t.reset(1.0f, 2.0f, 3.0f);
        e = t.emitter;
    }
    void TearDown() override {
        ParticleUpdate::max_particles = kept_max;
        GLFixture::TearDown();
    }
    void init(unsigned capacity) {
        ParticleUpdate::max_particles = capacity;
        ASSERT_EQ(update.init(&gfx), 0);
        update.Select();
    }
    // One step with the emitter uploaded; the step's log dropped.
    int step() {
        update.Select();
        update.Params(e);
        testing::internal::CaptureStdout();
        int vbo = update.step(gfx, e);
        testing::internal::GetCapturedStdout();
        return vbo;
    }
    void fill_front(const std::vector<vertex_t>& records) {
        glBindBuffer(GL_ARRAY_BUFFER, (GLuint)update.front);
        glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(records.size() * sizeof(vertex_t)), records.data());
    }
};

TEST_F(ParticlesGL, InitSeedsTheFrontBufferAndZeroFillsTheRest) {
    init(64);
    ASSERT_NE(update.front, 0);
    ASSERT_NE(update.back, 0);
    EXPECT_NE(update.front, update.back);
    EXPECT_EQ(update.capacity, 64u);
    const std::vector<vertex_t> front = read_buffer(update.front, 64), back = read_buffer(update.back, 64);
    const vertex_t& s = front[0];
    EXPECT_EQ(s.position, vec3(1, 1, 1));
    EXPECT_EQ(s.texcoord.x, 1.0f);
    EXPECT_EQ(s.texcoord.y, 1.0f);
    EXPECT_EQ(s.lightcoord.x, 1.0f);
    EXPECT_EQ(s.lightcoord.y, 1.0f);
    EXPECT_EQ(s.normal, vec3(1, 0, 1));
    EXPECT_EQ(s.color, 1);
    EXPECT_EQ(s.tangent.x + s.tangent.y + s.tangent.z + s.tangent.w, 4.0f);
    EXPECT_EQ(memcmp(&front[0], &update.seeds[0], sizeof(vertex_t)), 0);
    for (unsigned k = 1; k < 64; k++) EXPECT_TRUE(zero_record(front[k])) << "front record " << k;
    for (unsigned k = 0; k < 64; k++) EXPECT_TRUE(zero_record(back[k])) << "back record " << k;
    EXPECT_FALSE(gfx.error_check());
}

// The emitter record gives birth at the emitter with start values inside the emitter's ranges;
// particles age by the step, fall by gravity and die when their life is spent.
TEST_F(ParticlesGL, BirthsAgeingAndDeath) {
    init(64);
    e.position = vec3(10, 20, 30);
    e.births = 8;
    e.count = 1;
    const int vbo = step();
    ASSERT_EQ(e.count, 9u) << "the emitter and its eight births";
    const std::vector<vertex_t> out = read_buffer(vbo, 9);
    EXPECT_EQ(out[0].lightcoord.x, 1.0f) << "the emitter stays first";
    for (int k = 1; k < 9; k++) {
        const vertex_t& p = out[k];
        EXPECT_EQ(p.position, e.position) << k;
        EXPECT_EQ(p.lightcoord.x, 0.0f);
        for (float v : {p.normal.x, p.normal.y, p.normal.z}) {
            EXPECT_GE(v, 50.0f);
            EXPECT_LE(v, 250.0f);
        }
        EXPECT_GE(p.texcoord.x, 0.5f) << "life";
        EXPECT_LE(p.texcoord.x, 5.5f);
        EXPECT_EQ(p.color, 0xFF00FF);
        EXPECT_EQ(p.tangent.x, 2.5f) << "size";
    }

    // A particle moves by its velocity, gravity changes that, and it ages by the step.
    e.births = 0;
    e.gravity = vec3(0, -100, 0);
    std::vector<vertex_t> two = {update.seeds[0], particle(1.0f, vec3(0, 0, 0), vec3(100, 0, 0)),
                                 particle(0.004f, vec3(5, 5, 5), vec3(0, 0, 0))};
    fill_front(two);
    e.count = 3;
    const std::vector<vertex_t> stepped = read_buffer(step(), 2);
    ASSERT_EQ(e.count, 2u) << "the particle whose life ran out is gone";
    const vertex_t& p = stepped[1];
    EXPECT_NEAR(p.texcoord.x, 1.0f - 0.008f, 1e-6f);
    EXPECT_NEAR(p.normal.y, -0.8f, 1e-5f);
    EXPECT_NEAR(p.position.x, 0.8f, 1e-5f);
    EXPECT_NEAR(p.position.y, -0.8f * 0.008f, 1e-6f);
    EXPECT_FALSE(gfx.error_check());
}

// 7000 asked of 5000 records: 5000 are stepped. A later setting, larger or 0, changes nothing
// until the next init; records past the live ones read as spent, so a trail's large count
// brings no stale particle back.
TEST_F(ParticlesGL, TheCountIsCutToTheCapacityTheBuffersWereMadeWith) {
    init(5000);
    std::vector<vertex_t> full(5000, particle(10.0f, vec3(0, 0, 0), vec3(0, 0, 0)));
    fill_front(full);
    e.count = 7000;
    step();
    EXPECT_EQ(e.count, 5000u);
    EXPECT_EQ(update.written, 5000u);

    ParticleUpdate small;
    ParticleUpdate::max_particles = 100;
    ASSERT_EQ(small.init(&gfx), 0);
    ParticleUpdate::max_particles = 1000000;  // changed mid-map
    std::vector<vertex_t> some(100, particle(10.0f, vec3(0, 0, 0), vec3(0, 0, 0)));
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)small.front);
    glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(some.size() * sizeof(vertex_t)), some.data());
    e.count = 7000;
    small.Select();
    small.Params(e);
    testing::internal::CaptureStdout();
    small.step(gfx, e);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(e.count, 100u);
    ParticleUpdate::max_particles = 0;
    e.count = 7000;
    testing::internal::CaptureStdout();
    small.step(gfx, e);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(e.count, 100u) << "still the capacity it was made with";

    // Ten live particles in a buffer that held a hundred: asked for all, ten come out.
    std::vector<vertex_t> ten(10, particle(10.0f, vec3(0, 0, 0), vec3(0, 0, 0)));
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)small.front);
    glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(ten.size() * sizeof(vertex_t)), ten.data());
    e.count = 10;
    testing::internal::CaptureStdout();
    small.step(gfx, e);
    e.count = 7000;
    small.step(gfx, e);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(e.count, 10u) << "the records past the ten were spent, not the step before's";
    EXPECT_FALSE(gfx.error_check());
}

TEST_F(ParticlesGL, TwoStepsBringTheFrontBufferBack) {
    init(64);
    const int first = update.front, second = update.back;
    e.count = 1;
    EXPECT_EQ(step(), second);
    EXPECT_EQ(update.front, second);
    EXPECT_EQ(update.back, first);
    EXPECT_EQ(step(), first);
    EXPECT_EQ(update.front, first);
}

TEST_F(ParticlesGL, NoCapacityStepsNothing) {
    init(0);
    EXPECT_EQ(update.front, 0);
    EXPECT_EQ(update.back, 0);
    e.count = 7;
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(e.count, 7u) << "nothing else is done";
    EXPECT_EQ(update.front, 0);
}

// A step that writes nothing says so with its count and leaves a count of 0; the empty draw of
// what it left is still one draw.
TEST_F(ParticlesGL, AnEmptyStepReportsItsCount) {
    init(64);
    e.count = 0;
    update.Params(e);
    testing::internal::CaptureStdout();
    const int vbo = update.step(gfx, e);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "ParticleSystem Error: 0 particles written!\n\n");
    EXPECT_EQ(e.count, 0u);

    ParticleRender render;
    ASSERT_EQ(render.init(&gfx), 0);
    gfx.drawcalls = 0;
    render.render(gfx, 0, vbo, (int)e.count);
    EXPECT_EQ(gfx.drawcalls, 1);
    EXPECT_FALSE(gfx.error_check());
}

// The next init makes the buffers again at the setting of its time and seeds them afresh.
TEST_F(ParticlesGL, AnotherInitMakesTheBuffersAgain) {
    init(64);
    e.births = 8;
    e.count = 1;
    step();
    ASSERT_EQ(e.count, 9u);
    ParticleUpdate::max_particles = 32;
    ASSERT_EQ(update.init(&gfx), 0);
    EXPECT_EQ(update.capacity, 32u);
    const std::vector<vertex_t> front = read_buffer(update.front, 32);
    EXPECT_EQ(front[0].lightcoord.x, 1.0f);
    for (unsigned k = 1; k < 32; k++) EXPECT_TRUE(zero_record(front[k])) << k;
    EXPECT_FALSE(gfx.error_check());
}

}  // namespace
