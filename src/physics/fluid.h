// A smoothed-particle hydrodynamics fluid in a box: particles with the standard kernels (poly6 for
// density, the spiky gradient for pressure, the viscosity Laplacian) at a smoothing radius of 0.03
// simulation units, one world unit being 0.04 of them. A self-contained component: nothing in
// the programs creates one.
//
// One step: neighbours over a grid of 6 x 6 x 6 cells, the density of every particle, then the
// force on every particle, then every move; so no particle's force reads a density not yet
// computed, and the order of the particles changes nothing.
#pragma once

#include <vector>

#include "math/vector.h"

class Graphics;

struct fluid_particle_t {
    static constexpr int max_neighbors = 64;
    vec3 position, velocity, accel;
    float pressure = 0.0f, density = 0.0f, mass = 0.0f;
    int num_neighbors = 0;
    int neighbors[max_neighbors] = {};
};

class Sph {
public:
    static constexpr int default_count = 500;
    static constexpr int grid_cells = 6;  // a side
    static constexpr double pi = 3.14159265358979323846;

    static constexpr float sim_scale = 0.04f;  // world distance x sim_scale = simulation distance
    static constexpr float h = 0.03f;          // smoothing radius (simulation units)
    static constexpr float neighbor_radius_sq = 0.0036f;
    static constexpr float particle_mass = 0.010543f;
    static constexpr float rest_density = 82.0f;
    static constexpr float stiffness = 0.08f;
    static constexpr float viscosity = 0.02f;
    static constexpr float speed_limit = 200.0f;  // of the acceleration
    static constexpr float wall_stiffness = 10000.0f, wall_damping = 256.0f, wall_margin = 0.01f;
    static constexpr float gravity = 9.8f;
    static constexpr float time_step = 0.004f;
    // Pairs nearer than this (simulation units) have no direction between them: no force.
    static constexpr float min_distance = 1e-6f;

    std::vector<fluid_particle_t> particles;
    int last_step = 0, last_draw = 0;
    vec3 box_max = vec3(36, 36, 36), box_min = vec3(0, 0, 0);
    vec3 cell_size;  // (max - min) / grid_cells
    double poly6 = 315.0 / (64.0 * pi * h * h * h * h * h * h * h * h * h);
    double spiky = -45.0 / (pi * h * h * h * h * h * h);
    double viscosity_kernel = 45.0 / (pi * h * h * h * h * h * h);

    // The particles of each cell (indices), rebuilt every step.
    std::vector<std::vector<int>> cells;
    // The drawing buffers, made at the first render for buffer_count particles and written over
    // at the next ones.
    int vbo = -1, ibo = -1;
    size_t buffer_count = 0;

    Sph();
    // n particles (none for n <= 0) at random places in the box with the particle mass, at rest;
    // then the grid and the neighbour lists.
    void init(int n);
    // One step when the last one was drawn (render marks that); records the tick.
    void step(int tick);
    // One step whatever was drawn.
    void simulate();
    // Draws every particle as a point, coloured by its neighbour count; marks the step drawn.
    void render(Graphics& gfx);
    void destroy(Graphics& gfx);

    // The cell of a point: each index clamped to the grid, so a particle on the far wall (or
    // outside) is in the last cell.
    int cell_of(const vec3& p) const;
    void build_grid();
    void find_neighbors();
    void compute_density();
    void compute_forces();
    void move();
};
