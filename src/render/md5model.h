// An animated MD5 model ready to draw: the mesh every player body is drawn with. Every frame of
// every animation is skinned once, at load, into GPU buffers of its own, so drawing a frame only
// binds them. One animation at a time is current for the whole model.
#pragma once

#include <vector>

#include "render/md5.h"

class Graphics;

// One animation's GPU data: four tables indexed [frame * meshes + mesh].
struct md5_buffer_t {
    int num_frames = 0;
    int num_meshes = 0;
    std::vector<int> index_buffers, index_counts, vertex_buffers, vertex_counts;
};

class MD5Model : public MD5 {
public:
    static constexpr int max_animations = 32;

    std::vector<md5_buffer_t> buffers;  // one per animation, in load order
    int current = -1;                   // the current animation, -1 before a load
    std::vector<int> texture_ids;       // per mesh, -1 where none was loaded
    std::vector<int> normal_ids;        // per mesh, -1 where none was loaded
    bool ready = false;
    int num_anims() const { return (int)anims.size(); }

    // The whole load: the mesh, every animation (1 to max_animations paths), then the textures and
    // the buffers of every frame. Everything is read and checked before anything reaches the GPU;
    // false after a message, with the model as it was, when any part fails. A model loads once.
    bool load(const char* mesh, const char** animations, int count, Graphics& gfx, int anisotropy);
    // The diffuse image "media/<shader>.tga" of every mesh and its "_normal" map.
    void load_textures(Graphics& gfx, int anisotropy);
    // Skins every frame of one animation into its buffers.
    void generate_buffers(Graphics& gfx, const md5_anim_t& anim, md5_buffer_t& out);
    // Makes animation `index` current; false after a message, nothing changed, outside 0 to
    // num_anims - 1 or before a load.
    bool select_animation(int index);
    // Draws frame `frame` (any integer, taken modulo the animation's frames) of the current
    // animation, or of animation `animation` when it names a loaded one (a body drawn in its own
    // pose), with the bound program; texture unit 0 takes each mesh's texture.
    void render(Graphics& gfx, int frame, int animation = -1);
    // Releases every buffer and texture; the model is empty again.
    void destroy_buffers(Graphics& gfx);
};
