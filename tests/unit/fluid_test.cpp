// The particle fluid: the density of a lone particle by the kernel, a first step without NaN,
// pairs on top of each other, the grid's clamped cells, the floor spring, and particles kept in
// the box whichever way they leave it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "physics/fluid.h"
#include "render/graphics.h"

namespace {

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool inside(const Sph& s, const vec3& p) {
    return p.x >= s.box_min.x && p.y >= s.box_min.y && p.z >= s.box_min.z && p.x <= s.box_max.x &&
           p.y <= s.box_max.y && p.z <= s.box_max.z;
}

Sph quiet_fluid(int n) {
    testing::internal::CaptureStdout();
    Sph s;
    s.init(n);
    testing::internal::GetCapturedStdout();
    return s;
}

TEST(Fluid, KernelCoefficients) {
    Sph s = quiet_fluid(0);
    EXPECT_NEAR(s.poly6 / 79595676106752.0, 1.0, 1e-6);
    EXPECT_NEAR(s.spiky / -19648761856.0, 1.0, 1e-6);
    EXPECT_NEAR(s.viscosity_kernel / 19648761856.0, 1.0, 1e-6);
    EXPECT_FLOAT_EQ(s.cell_size.x, 6.0f);
}

// By the formula, a lone particle's density is mass x poly6 x h^6 (about 611.8), far above the
// rest density of 82, so its pressure is positive: the constants give that, whatever a
// "negative pressure" for a lone particle would suggest.
TEST(Fluid, ALoneParticleHasTheDensityOfItsOwnTerm) {
    Sph s = quiet_fluid(1);
    s.particles[0].position = vec3(18, 18, 18);
    s.simulate();
    const double h = 0.03;
    const double want = 0.010543 * (315.0 / (64.0 * 3.14159265358979 * pow(h, 9))) * pow(h, 6);
    EXPECT_NEAR(s.particles[0].density, want, want * 1e-5);
    EXPECT_NEAR(s.particles[0].density, 611.8, 0.5);
    EXPECT_NEAR(s.particles[0].pressure, (want - 82.0) * 0.08, 1e-2);
    EXPECT_GT(s.particles[0].pressure, 0.0f);
    EXPECT_EQ(s.particles[0].num_neighbors, 0);
}

TEST(Fluid, TheFirstStepOfAFullBoxIsFinite) {
    srand(3);
    Sph s = quiet_fluid(Sph::default_count);
    ASSERT_EQ(s.particles.size(), 500u);
    s.simulate();
    int with_neighbours = 0;
    for (const fluid_particle_t& p : s.particles) {
        ASSERT_TRUE(std::isfinite(p.density) && p.density > 0.0f);
        ASSERT_TRUE(std::isfinite(p.pressure));
        ASSERT_TRUE(finite(p.accel) && finite(p.velocity) && finite(p.position));
        if (p.num_neighbors > 0) with_neighbours++;
    }
    EXPECT_GT(with_neighbours, 0) << "the step saw pairs";
}

TEST(Fluid, PairsOnTopOfEachOtherGiveNoNaN) {
    Sph s = quiet_fluid(3);
    s.particles[0].position = vec3(10, 10, 10);
    s.particles[1].position = vec3(10, 10, 10);
    s.particles[2].position = vec3(10.2f, 10, 10);
    s.simulate();
    for (const fluid_particle_t& p : s.particles) {
        EXPECT_EQ(p.num_neighbors, 2);
        EXPECT_TRUE(finite(p.accel) && finite(p.velocity) && finite(p.position));
    }
    // The close neighbour at 0.2 units pushes the third away along x.
    EXPECT_GT(s.particles[2].velocity.x, 0.0f);
}

TEST(Fluid, CellsAreClampedToTheGrid) {
    Sph s = quiet_fluid(0);
    const int cells = Sph::grid_cells * Sph::grid_cells * Sph::grid_cells;
    for (vec3 p : {vec3(36, 36, 36), vec3(-5, 0, 0), vec3(0, 100, 0), vec3(NAN, 1, 1), vec3(1e30f, -1e30f, 18)}) {
        int c = s.cell_of(p);
        EXPECT_GE(c, 0);
        EXPECT_LT(c, cells);
    }
    EXPECT_EQ(s.cell_of(vec3(36, 36, 36)), cells - 1);
    EXPECT_EQ(s.cell_of(vec3(0, 0, 0)), 0);
}

TEST(Fluid, AParticleOnTheFloorIsPushedUp) {
    Sph s = quiet_fluid(1);
    s.particles[0].position = vec3(18, 0, 18);
    s.simulate();
    // The spring (10000 x 0.01) outweighs gravity (9.8).
    EXPECT_NEAR(s.particles[0].accel.y, 10000.0f * 0.01f - 9.8f, 1e-2f);
    EXPECT_GT(s.particles[0].velocity.y, 0.0f);
}

// Outside the box a particle comes back to the wall whichever way it moves; moving outwards it
// turns round.
TEST(Fluid, ParticlesOutsideComeBackInBothDirections) {
    const struct {
        vec3 position, velocity;
        int axis;
        float wall;
        bool turns;
    } cases[] = {
        {vec3(-3, 18, 18), vec3(1, 0, 0), 0, 0, false},   {vec3(-3, 18, 18), vec3(-1, 0, 0), 0, 0, true},
        {vec3(40, 18, 18), vec3(-1, 0, 0), 0, 36, false}, {vec3(40, 18, 18), vec3(1, 0, 0), 0, 36, true},
        {vec3(18, 18, -2), vec3(0, 0, 0.5f), 2, 0, false}, {vec3(18, 18, 39), vec3(0, 0, 2), 2, 36, true},
    };
    for (const auto& c : cases) {
        Sph s = quiet_fluid(1);
        s.particles[0].position = c.position;
        s.particles[0].velocity = c.velocity;
        s.simulate();
        const fluid_particle_t& p = s.particles[0];
        EXPECT_TRUE(inside(s, p.position)) << c.position.x << "," << c.position.z;
        const float pos[3] = {p.position.x, p.position.y, p.position.z};
        const float vel[3] = {p.velocity.x, p.velocity.y, p.velocity.z};
        const float before[3] = {c.velocity.x, c.velocity.y, c.velocity.z};
        EXPECT_FLOAT_EQ(pos[c.axis], c.wall);
        EXPECT_EQ(vel[c.axis] * before[c.axis] < 0.0f, c.turns) << c.position.x << "," << c.position.z;
    }
}

TEST(Fluid, AThousandStepsStayFiniteAndInTheBox) {
    srand(11);
    Sph s = quiet_fluid(Sph::default_count);
    for (int step = 0; step < 1000; step++) {
        s.simulate();
        for (const fluid_particle_t& p : s.particles) {
            ASSERT_TRUE(finite(p.position) && finite(p.velocity)) << "step " << step;
            ASSERT_TRUE(inside(s, p.position)) << "step " << step;
            ASSERT_LE(p.num_neighbors, fluid_particle_t::max_neighbors);
        }
    }
}

TEST(Fluid, StepWaitsForTheLastStepToBeDrawn) {
    Sph s = quiet_fluid(4);
    s.step(5);
    EXPECT_EQ(s.last_step, 5);
    const vec3 before = s.particles[0].position;
    s.step(6);  // not drawn since: nothing moves
    EXPECT_EQ(s.last_step, 5);
    EXPECT_TRUE(s.particles[0].position == before);
    Graphics gfx;
    s.render(gfx);  // one draw of all the points, and the step counts as drawn
    EXPECT_EQ(gfx.drawcalls, 1);
    EXPECT_EQ(s.last_draw, 5);
    s.step(6);
    EXPECT_EQ(s.last_step, 6);
    s.destroy(gfx);
    EXPECT_EQ(s.vbo, -1);
}

TEST(Fluid, DrawingKeepsItsBuffersWhileTheParticleCountStays) {
    Sph s = quiet_fluid(4);
    Graphics gfx;
    s.render(gfx);
    const int vbo = s.vbo;
    EXPECT_EQ(gfx.buffers_created, 2);  // the vertices and the indices
    s.simulate();
    s.render(gfx);  // the moved particles are written over the same buffers
    EXPECT_EQ(gfx.buffers_created, 2);
    EXPECT_EQ(s.vbo, vbo);
    testing::internal::CaptureStdout();
    s.init(6);
    testing::internal::GetCapturedStdout();
    s.render(gfx);  // another count: buffers of its size
    EXPECT_EQ(gfx.buffers_created, 4);
    EXPECT_EQ(gfx.drawcalls, 3);
    s.destroy(gfx);
}

}  // namespace
