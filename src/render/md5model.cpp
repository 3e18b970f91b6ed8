/*
 * Loads a skinned model with its animations, bakes each frame's triangles into GPU buffers, and
 * draws a frame by binding what was baked. load moves the parsed data into the object first,
 * because load_textures and generate_buffers both read model.meshes. The texture tables run
 * parallel to the meshes and buffers runs parallel to anims, so render finds its ids by index
 * alone. ready is set last; render draws nothing and select_animation refuses until then, and
 * destroy_buffers clears it again.
 */
#include "render/md5model.h"

#include <cstdio>
#include <cstdlib>

#include "engine/common.h"
#include "files/files.h"
#include "render/graphics.h"

bool MD5Model::load(const char* mesh, const char** animations, int count, Graphics& gfx, int anisotropy) {
    debugf("Loading md5 %.200s\n", mesh ? mesh : "(null)");
    // A second load would overwrite the tables that hold the GPU ids, so destroy_buffers has to
    // run first; it clears ready.
    if (ready) {
        debugf("md5 %.200s: Error: the model is loaded already\n", mesh ? mesh : "(null)");
        return false;
    }
    // Refused before anything is read: the model needs an animation to be drawn at all, and the
    // buffer table holds max_animations.
    if (!animations || count < 1 || count > max_animations) {
        debugf("md5 %.200s: Error: %d animation paths, 1 to %d are needed\n", mesh ? mesh : "(null)", count,
               max_animations);
        return false;
    }
    for (int k = 0; k < count; k++)
        if (!animations[k]) {
            debugf("md5 %.200s: Error: animation path %d missing\n", mesh ? mesh : "(null)", k);
            return false;
        }

    // Read into a scratch model so that a failure leaves this one as it was.
    MD5 parts;
    // The mesh goes first because each animation is checked against its joints before being
    // appended.
    if (!parts.load_md5(mesh)) return false;
    for (int k = 0; k < count; k++) {
        debugf("Loading animation %.200s\n", animations[k]);
        if (parts.load_md5_animation(animations[k]) != 0) {
            debugf("Error loading md5\n");
            return false;
        }
    }
    model = std::move(parts.model);
    anims = std::move(parts.anims);
    loaded = true;

    load_textures(gfx, anisotropy);
    buffers.assign(anims.size(), md5_buffer_t());
    for (size_t n = 0; n < anims.size(); n++) generate_buffers(gfx, anims[n], buffers[n]);
    current = num_anims() - 1;  // the last animation loaded is current
    ready = true;
    // Not a bare "Done": start-up ends with that line, and watchers of the log wait for it.
    debugf("Loaded md5 %.200s: %d meshes, %d animations\n", mesh, (int)model.meshes.size(), num_anims());
    return true;
}

void MD5Model::load_textures(Graphics& gfx, int anisotropy) {
    const size_t n = model.meshes.size();
    texture_ids.assign(n, -1);
    normal_ids.assign(n, -1);
    for (size_t m = 0; m < n; m++) {
        const char* shader = model.meshes[m].shader;
        // The longest name fits: 6 characters of "media/", 255 of shader, 11 of "_normal.tga" and
        // the terminator make 273, below the 288 here.
        char path[md5_shader_size + 32];
        snprintf(path, sizeof path, "media/%s.tga", shader);
        const int diffuse = load_texture(gfx, path, false, anisotropy);
        if (diffuse == 0) {
            debugf("Unable to load texture %s\n", path);
            continue;  // no normal map without its diffuse image
        }
        // load_texture signals failure with 0, and a negative result still names a texture.
        // Dropping the sign keeps -1 free to mean "none" in the table.
        texture_ids[m] = abs(diffuse);
        snprintf(path, sizeof path, "media/%s_normal.tga", shader);
        const int normal = load_texture(gfx, path, false, anisotropy);
        if (normal == 0)
            debugf("Unable to load texture %s\n", path);
        else
            normal_ids[m] = abs(normal);
    }
}

void MD5Model::generate_buffers(Graphics& gfx, const md5_anim_t& anim, md5_buffer_t& out) {
    // The reader holds every mesh to these sizes, so one scratch pair serves every frame.
    std::vector<vertex_t> vertices((size_t)md5_max_vertices);
    std::vector<int> indices((size_t)md5_max_indices);
    // Sized by the animation, yet PrepareMesh expects the model's joint count; the two agree
    // because load keeps only animations that fit the mesh.
    std::vector<md5_joint_t> skeleton((size_t)anim.num_joints);
    const int meshes = (int)model.meshes.size();
    out.num_frames = anim.num_frames;
    out.num_meshes = meshes;
    // One cell per frame and mesh, the meshes of a frame side by side. With 3 meshes, mesh 1 of
    // frame 2 is cell 2 * 3 + 1 = 7; render must use the same formula.
    const size_t cells = (size_t)anim.num_frames * (size_t)meshes;
    out.index_buffers.assign(cells, -1);
    out.index_counts.assign(cells, 0);
    out.vertex_buffers.assign(cells, -1);
    out.vertex_counts.assign(cells, 0);
    for (int f = 0; f < anim.num_frames; f++) {
        // The pose depends on the frame alone, so it is built once and shared by all meshes of
        // that frame.
        md5_build_frame(anim, f, skeleton.data());
        for (int m = 0; m < meshes; m++) {
            int num_index = 0, num_vertex = 0;
            PrepareMesh(m, skeleton.data(), num_index, indices.data(), vertices.data(), num_vertex);
            const size_t cell = (size_t)f * (size_t)meshes + (size_t)m;
            out.index_buffers[cell] = gfx.CreateIndexBuffer(indices.data(), num_index);
            out.index_counts[cell] = num_index;
            out.vertex_buffers[cell] = gfx.CreateVertexBuffer(vertices.data(), num_vertex, false);
            out.vertex_counts[cell] = num_vertex;
        }
    }
}

bool MD5Model::select_animation(int index) {
    if (!ready) return false;
    if (index < 0 || index >= num_anims()) {
        debugf("Invalid animation index\n");
        return false;
    }
    current = index;
    return true;
}

void MD5Model::render(Graphics& gfx, int frame, int animation) {
    // The default of -1, like any other index out of range, falls back to the current animation.
    const int drawn = animation >= 0 && animation < num_anims() ? animation : current;
    if (!ready || model.meshes.empty() || drawn < 0 || drawn >= num_anims() || (size_t)drawn >= buffers.size()) return;
    const md5_buffer_t& b = buffers[(size_t)drawn];
    if (b.num_frames < 1) return;
    // The remainder keeps the sign of frame, so negative frames need the step below: with 10
    // frames, -1 gives -1 and then 9, the last frame. The check above keeps the divisor from being
    // zero.
    int f = frame % b.num_frames;
    if (f < 0) f += b.num_frames;
    for (int m = 0; m < b.num_meshes; m++) {
        const size_t cell = (size_t)f * (size_t)b.num_meshes + (size_t)m;
        if (b.index_counts[cell] < 3) continue;
        // A mesh without its image draws untextured rather than with the name -1.
        gfx.SelectTexture(0, texture_ids[(size_t)m] < 0 ? 0 : texture_ids[(size_t)m]);
        gfx.SelectIndexBuffer(b.index_buffers[cell]);
        gfx.SelectVertexBuffer(b.vertex_buffers[cell]);
        gfx.DrawArrayTri(0, 0, (unsigned)b.index_counts[cell], b.vertex_counts[cell]);
    }
}

void MD5Model::destroy_buffers(Graphics& gfx) {
    // The index and vertex tables of an animation have the same number of cells, so one loop
    // covers both. Entries still at -1 own nothing and are skipped.
    for (md5_buffer_t& b : buffers)
        for (size_t cell = 0; cell < b.vertex_buffers.size(); cell++) {
            if (b.vertex_buffers[cell] > 0) gfx.DeleteVertexBuffer(b.vertex_buffers[cell]);
            if (b.index_buffers[cell] > 0) gfx.DeleteIndexBuffer(b.index_buffers[cell]);
        }
    for (int id : texture_ids)
        if (id > 0) gfx.DeleteTexture(id);
    for (int id : normal_ids)
        if (id > 0) gfx.DeleteTexture(id);
    buffers.clear();
    texture_ids.clear();
    normal_ids.clear();
    anims.clear();
    model = md5_model_t();
    loaded = false;
    ready = false;
    current = -1;
}
