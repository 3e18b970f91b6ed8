// The particle fluid: neighbour search over a grid, density, pressure and viscosity forces, the
// floor and ceiling springs, and the box walls.
#include "physics/fluid.h"

#include <cmath>

#include "engine/common.h"
#include "physics/geometry.h"
#include "render/graphics.h"

// cell_size has to be set before init, because init builds the grid and cell_of divides by it.
// With the default box a cell is 36 / 6 = 6 world units a side.
Sph::Sph() {
    cell_size = (box_max - box_min) / (float)grid_cells;
    init(default_count);
}

void Sph::init(int n) {
    // Clearing first makes resize build each particle anew, so a second init leaves no old
    // velocity or neighbour list behind.
    particles.clear();
    if (n < 0) n = 0;
    debugf("Allocating %d particles\n", n);
    particles.resize((size_t)n);
    for (fluid_particle_t& p : particles) {
        p.position = vec3(rand_float(box_min.x, box_max.x), rand_float(box_min.y, box_max.y),
                          rand_float(box_min.z, box_max.z));
        p.mass = particle_mass;
    }
    build_grid();
    find_neighbors();
}

// The index runs x fastest, then y, then z: cell (1, 2, 3) is (3 * 6 + 2) * 6 + 1 = 121.
// find_neighbors takes it apart again, so the two must change together.
int Sph::cell_of(const vec3& p) const {
    auto index = [](float v, float lo, float size) {
        if (!(size > 0.0f)) return 0;
        float f = (v - lo) / size;
        // NaN and anything below the box go to the first cell, anything past it to the last.
        if (!(f >= 0.0f)) return 0;
        // The comparison is made on the float, before the cast, since converting a value too large
        // for int is undefined.
        if (f >= (float)(grid_cells - 1)) return grid_cells - 1;
        return (int)f;
    };
    const int x = index(p.x, box_min.x, cell_size.x), y = index(p.y, box_min.y, cell_size.y),
              z = index(p.z, box_min.z, cell_size.z);
    return (z * grid_cells + y) * grid_cells + x;
}

void Sph::build_grid() {
    // assign replaces each cell's list, so no index from the previous positions survives.
    cells.assign((size_t)(grid_cells * grid_cells * grid_cells), std::vector<int>());
    for (size_t i = 0; i < particles.size(); i++) cells[(size_t)cell_of(particles[i].position)].push_back((int)i);
}

// The search radius is sqrt(0.0036) = 0.06 simulation units, or 1.5 world units, twice the
// smoothing radius h. The density and force loops therefore cut by h again.
void Sph::find_neighbors() {
    const float scale_sq = sim_scale * sim_scale;
    for (size_t i = 0; i < particles.size(); i++) {
        fluid_particle_t& p = particles[i];
        p.num_neighbors = 0;
        const int c = cell_of(p.position);
        // Undoes cell_of: 121 gives x = 121 % 6 = 1, y = 20 % 6 = 2, z = 121 / 36 = 3.
        const int cx = c % grid_cells, cy = (c / grid_cells) % grid_cells, cz = c / (grid_cells * grid_cells);
        // A neighbour is nearer than one cell, so the cells around this one hold them all.
        for (int dz = -1; dz <= 1; dz++)
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    const int x = cx + dx, y = cy + dy, z = cz + dz;
                    // Without this test x = -1 would index the last cell of another row, and other
                    // values would leave the array.
                    if (x < 0 || y < 0 || z < 0 || x >= grid_cells || y >= grid_cells || z >= grid_cells) continue;
                    for (int j : cells[(size_t)((z * grid_cells + y) * grid_cells + x)]) {
                        // A full list keeps the first 64 found in cell order, not the nearest 64.
                        if (j == (int)i || p.num_neighbors >= fluid_particle_t::max_neighbors) continue;
                        const float r2 = (p.position - particles[(size_t)j].position).magnitude_sq() * scale_sq;
                        if (r2 < neighbor_radius_sq) p.neighbors[p.num_neighbors++] = j;
                    }
                }
    }
}

void Sph::compute_density() {
    const double h2 = (double)h * h;
    const float scale_sq = sim_scale * sim_scale;
    for (fluid_particle_t& p : particles) {
        // At distance 0 the kernel is h^6. This term keeps the density above zero even for a lone
        // particle, and compute_forces divides by density.
        double sum = h2 * h2 * h2;  // the particle's own term
        for (int n = 0; n < p.num_neighbors; n++) {
            const double r2 = (p.position - particles[(size_t)p.neighbors[n]].position).magnitude_sq() * scale_sq;
            if (r2 < h2) sum += (h2 - r2) * (h2 - r2) * (h2 - r2);
        }
        p.density = (float)(p.mass * poly6 * sum);
        // Pressure is linear in the difference from the rest density, and negative below it.
        p.pressure = (p.density - rest_density) * stiffness;
    }
}

// Needs the density and pressure of both particles of a pair, so compute_density must have
// finished for the whole set.
void Sph::compute_forces() {
    for (fluid_particle_t& p : particles) {
        double px = 0, py = 0, pz = 0, vx = 0, vy = 0, vz = 0;
        for (int n = 0; n < p.num_neighbors; n++) {
            const fluid_particle_t& q = particles[(size_t)p.neighbors[n]];
            const vec3 d = (p.position - q.position) * sim_scale;
            const double r = sqrt((double)d.magnitude_sq());
            if (r >= h || r < min_distance || !(q.density > 0.0f)) continue;
            const double c = h - r;
            // d still has length r; dividing by r here leaves only its direction in the sums
            // below.
            const double pterm = (p.pressure + q.pressure) * c * c / (r * q.density);
            px += d.x * pterm, py += d.y * pterm, pz += d.z * pterm;
            // The velocity difference points towards the neighbour's velocity, so this term evens
            // out their motion.
            const double vterm = c / q.density;
            vx += (q.velocity.x - p.velocity.x) * vterm, vy += (q.velocity.y - p.velocity.y) * vterm,
                vz += (q.velocity.z - p.velocity.z) * vterm;
        }
        const double k = p.density > 0.0f ? p.mass / p.density : 0.0;
        // spiky is negative, so ps is positive and a positive pressure sum pushes the pair apart
        // along d.
        const double ps = -0.5 * spiky, vs = viscosity_kernel * viscosity;
        p.accel = vec3((float)((px * ps + vx * vs) * k), (float)((py * ps + vy * vs) * k), (float)((pz * ps + vz * vs) * k));
    }
}

void Sph::move() {
    for (fluid_particle_t& p : particles) {
        vec3 a = p.accel;
        const float a2 = a.magnitude_sq();
        // An acceleration of length 400 is halved to 200. Springs and gravity are added afterwards
        // and are not limited by this.
        if (a2 > speed_limit * speed_limit) a *= speed_limit / sqrtf(a2);
        // The floor and the ceiling are springs a wall margin deep.
        float t = wall_margin - (p.position.y - box_min.y) * sim_scale;
        // The margin of 0.01 is 0.25 world units. A resting particle on the floor has t = 0.01 and
        // gets 10000 * 0.01 = 100 upwards; damping works against its vertical speed.
        if (t > 1e-6f) a.y += wall_stiffness * t - wall_damping * p.velocity.y;
        t = wall_margin - (box_max.y - p.position.y) * sim_scale;
        if (t > 1e-6f) a.y += -wall_stiffness * t - wall_damping * p.velocity.y;
        a.y -= gravity;
        p.accel = a;
        p.velocity += a * time_step;
        // Uses the velocity just updated. Dividing by sim_scale turns simulation units into world
        // units: speed 1 moves it 0.004 / 0.04 = 0.1.
        p.position += p.velocity * (time_step / sim_scale);
        // Outside the box, whichever way it moves, it comes back to the wall; moving outwards
        // it turns round.
        float* pos[3] = {&p.position.x, &p.position.y, &p.position.z};
        float* vel[3] = {&p.velocity.x, &p.velocity.y, &p.velocity.z};
        const float lo[3] = {box_min.x, box_min.y, box_min.z}, hi[3] = {box_max.x, box_max.y, box_max.z};
        for (int k = 0; k < 3; k++) {
            if (!std::isfinite(*vel[k])) *vel[k] = 0.0f;
            // The negated comparison is also true for NaN, so a broken coordinate returns to the
            // lower wall.
            if (!(*pos[k] >= lo[k])) {
                *pos[k] = lo[k];
                if (*vel[k] < 0.0f) *vel[k] = -*vel[k];
            } else if (*pos[k] > hi[k]) {
                *pos[k] = hi[k];
                if (*vel[k] > 0.0f) *vel[k] = -*vel[k];
            }
        }
    }
}

// The order matters: lists come from the current grid, densities from the lists, forces from the
// densities. move comes last because it makes the grid out of date.
void Sph::simulate() {
    build_grid();
    find_neighbors();
    compute_density();
    compute_forces();
    move();
}

void Sph::step(int tick) {
    // Holds the simulation until render has shown the last step. Both marks start at 0, so the
    // first call runs.
    if (last_draw != last_step) return;
    simulate();
    last_step = tick;
}

void Sph::render(Graphics& gfx) {
    // Marked before the empty check, so a fluid without particles does not block step.
    last_draw = last_step;
    if (particles.empty()) return;
    std::vector<vertex_t> points(particles.size());
    std::vector<unsigned> order(particles.size());
    for (size_t i = 0; i < particles.size(); i++) {
        const float n = (float)particles[i].num_neighbors;
        vec3 colour(0.0f, 0.1f * n, 0.1f * n + 0.3f);
        points[i] = vertex_t{};
        points[i].position = particles[i].position;
        // Packs alpha, z, y and a zero low byte from the top down. The clamp is needed: 64
        // neighbours give 6.4, which times 255 would spill into the next byte.
        points[i].color = (int)(0xFF000000u | (unsigned)(clamp(colour.z, 0.0f, 1.0f) * 255.0f) << 16 |
                                (unsigned)(clamp(colour.y, 0.0f, 1.0f) * 255.0f) << 8);
        order[i] = (unsigned)i;
    }
    // The particles move every step: their vertices are written over the buffer each picture.
    // The buffers are made again only for a different number of particles (the indices, 0 to n - 1,
    // stay as they are).
    if (vbo == -1 || buffer_count != particles.size()) {
        // Frees the old pair before the handles are overwritten; on the first render both are -1
        // and nothing is freed.
        destroy(gfx);
        vbo = gfx.CreateVertexBuffer(points.data(), (int)points.size(), true);
        ibo = gfx.CreateIndexBuffer(order.data(), (int)order.size());
        buffer_count = particles.size();
    } else {
        gfx.UpdateVertexBuffer(vbo, points.data(), (int)points.size());
    }
    gfx.SelectIndexBuffer(ibo);
    gfx.SelectVertexBuffer(vbo);
    gfx.DrawArrayPoint(0, 0, (unsigned)order.size(), (int)points.size());
}

// Sph has no destructor that does this, so the owner calls it while gfx still exists. The -1
// handles make a second call harmless and let render create the buffers again.
void Sph::destroy(Graphics& gfx) {
    if (vbo != -1) gfx.DeleteVertexBuffer(vbo);
    if (ibo != -1) gfx.DeleteIndexBuffer(ibo);
    vbo = ibo = -1;
    buffer_count = 0;
}
