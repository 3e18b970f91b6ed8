// A height-field landscape made from a grey image: one vertex a pixel on a square grid, heights
// from the image's first channel, a 3 x 3 smoothing pass, a colour texture, and one flat water
// quad at the mean height. It answers height-and-normal queries and keeps bodies out of the ground.
//
// The drawn triangles and the height query are one surface: each grid quad is split along the
// same diagonal (from its (row, column + 1) corner to its (row + 1, column) corner) in both, and
// both place vertex (row, column) at corner + (column, row) x spacing.
#pragma once

#include <vector>

#include "render/graphics.h"
#include "math/vector.h"

class RigidBody;

// The height where there is no terrain: the lowest float.
constexpr float NO_TERRAIN = -3.4028235e38f;

class Terrain {
public:
    // A grid of more pixels a side would not fit the index range and memory we allow.
    static constexpr int max_side = 2049;

    // The last query, for the HUD.
    float last_height = NO_TERRAIN;
    int cell_x = 0, cell_y = 0;
    bool top = false;  // the query used the quad's far triangle (the one holding its last corner)

    float size = 0.0f;     // grid width in world units: columns x spacing
    float spacing = 0.0f;  // between neighbouring vertices in x and z
    int rows = 0, cols = 0;
    bool loaded = false;   // drawable and answering queries
    vec3 corner;           // where vertex (0, 0) stands in x and z
    vec3 mean;             // mean of the smoothed inner vertices; its y is the water level

    std::vector<vertex_t> water_vertices;
    std::vector<unsigned> water_indices;
    int water_vbo = -1, water_ibo = -1, water_texture = 0;

    std::vector<vertex_t> vertices;
    std::vector<unsigned> indices;
    int vbo = -1, ibo = -1, texture = 0;

    // Reads and builds the ground from the height image (spacing is both the grid spacing and the
    // height of one grey step, vertex (0, 0) at origin - (cols / 2) x spacing in x and z, heights
    // from origin.y), the water quad, uploads both and loads "media/terrain/blue.png" for the
    // water and `texture` for the ground. 0 on success; -1 after a message when the image is
    // missing ("Unable to open %s"), cannot be decoded ("Unable to process %s") or is refused by
    // build; then nothing is loaded. A loaded terrain is destroyed first.
    int load(Graphics& gfx, float spacing, const vec3& origin, const char* height_map, const char* texture,
             int anisotropy);
    // The ground mesh and the water quad from an encoded image, no upload (what load does after
    // reading the file). False after a message for an undecodable image and for one 2 pixels or
    // fewer, or more than max_side, in either direction; the terrain is left empty then.
    bool build(const unsigned char* data, int length, const char* name, float spacing, const vec3& origin);
    void destroy(Graphics& gfx);
    // Empties both meshes and the grid's sizes (the uploaded buffers are destroy's).
    void clear_grid();

    // The height of the surface above (x, z) and its upward unit normal; NO_TERRAIN (the normal
    // untouched) when not loaded or outside the grid. Records the query in the fields above.
    float GetHeight(const vec3& point, vec3& normal);
    // The first of the body's box corners found below the surface puts the body back where it
    // was, raised until that corner rests on the surface, marks it on the ground and clips its
    // velocity: against straight up on ground it can stand on (normal 0.7 or more up), so it does
    // not creep downhill, against the surface normal on steeper ground, down which it slides;
    // then its vertical speed is 0.1. True on contact; false without terrain under it.
    bool collision_detect(RigidBody& body);
    // Raises the body until no corner of its box is below the surface; true when it moved.
    bool lift(RigidBody& body);
    // The ground with its texture, then the water, with the program selected.
    void render(Graphics& gfx);
};

// The 3 x 3 mean of the heights of every inner vertex of a cols x rows grid, in row order (each
// mean reads the values already smoothed before it); the mean position of those vertices. The
// grid must be at least 3 x 3.
vec3 smooth_heights(vertex_t* vertices, int cols, int rows);
