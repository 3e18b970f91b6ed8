// Height-mapped closed shapes: IsoSphere, a planet made from an icosahedron subdivided a chosen
// number of times, each vertex pushed onto the unit sphere and out by a height image (by at most
// a tenth of the radius), scaled and placed at a centre, with a colour texture; and IsoCube, the
// same scheme on the twelve triangles of a cube.
#pragma once

#include <vector>

#include "files/files.h"
#include "render/graphics.h"
#include "math/vector.h"

// A grey image as the shapes read it: the first byte of each pixel is the height.
struct height_image_t {
    const unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    int stride = 1;  // bytes a pixel
};

// Reads and decodes a height image file: false after "Unable to open %s" (missing, or not a safe
// relative path) or "Unable to process %s" (not an image, or larger than 8192 pixels a side).
// The caller frees the pixels with free_decoded_texture.
bool read_height_image(const char* path, decoded_texture_t& out);
// The decoding step of read_height_image, on bytes already read (name is for the message).
bool decode_height_image(const unsigned char* data, int length, const char* name, decoded_texture_t& out);
height_image_t heights_of(const decoded_texture_t& image);

// What both shapes keep: the triangles as generated, their buffers and colour texture, and the
// drawing and release of them.
class HeightShape {
public:
    // The deepest subdivision load builds: for the sphere 20 x 4^6 = 81,920 triangles, 245,760
    // vertices of 60 bytes (14.7 MB) and as many indices (1 MB), the same again on the graphics
    // card. A deeper level asked for is built at this one.
    static constexpr int max_level = 6;

    bool loaded = false;  // drawable
    std::vector<vertex_t> vertices;
    std::vector<unsigned> indices;
    unsigned num_verts = 0, num_indices = 0;
    int texture = 0;
    int ibo = -1, vbo = -1;

    void render(Graphics& gfx);
    // Deletes the texture and both buffers and empties the arrays: nothing is drawn until the
    // next load.
    void destroy(Graphics& gfx);

protected:
    // The end of a generate: an index for every vertex appended, and the counts.
    void number_new_vertices();
    // The end of a load: both buffers, the colour texture; the shape is drawable.
    void upload(Graphics& gfx, const char* texture_path);
};

class IsoSphere : public HeightShape {
public:
    // Builds the sphere from the height image (subdivision level, radius, centre), uploads it and
    // loads the colour texture. 0 on success; -1 after a message when the height image is missing
    // or undecodable (nothing is loaded then). A loaded sphere is destroyed first.
    int load(Graphics& gfx, const char* texture_path, const char* heightmap, int level, float scale,
             const vec3& centre);
    // Appends the subdivided triangles (no upload): 20 x 4^level triangles, three vertices each,
    // with indices counting on from the vertices already there. Levels are taken in 0..max_level.
    void generate(int level, float scale, const height_image_t& heights, const vec3& centre);
};

class IsoCube : public HeightShape {
public:
    vertex_t cube[36];  // the twelve triangles of the cube from -1 to 1 with their texture corners

    IsoCube();
    int load(Graphics& gfx, const char* texture_path, const char* heightmap, int level, float scale);
    // 12 x 4^level triangles; each vertex raised along its direction from the centre by the height
    // byte at column trunc(s x (w - 1)) and row trunc(t x (h - 1)) of its texture coordinate (a
    // negative coordinate taken plus 1).
    void generate(int level, float scale, const height_image_t& heights);
};
