// Fuzzes the MD5 mesh and animation readers, each from its own base text, and skins every frame of
// an animation that fits the mesh. What a reader keeps has every count within the limits and
// every index within its table; a refusal leaves the output as it was.
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/md5_writer.h"
#include "fuzz_input.h"
#include "render/md5.h"

namespace {

// Run only on a mesh the reader accepted; each trap marks a rule that the skinning further down
// depends on.
void check_mesh(const md5_model_t& m) {
    if (m.joints.empty() || m.joints.size() > (size_t)md5_max_joints) __builtin_trap();
    if (m.meshes.empty() || m.meshes.size() > (size_t)md5_max_meshes) __builtin_trap();
    // A parent must come before its child, so joint 0 can only have -1 and joint 3 can have -1 to
    // 2. That rules out cycles and lets one forward pass meet each parent first.
    for (size_t j = 0; j < m.joints.size(); j++)
        if (m.joints[j].parent < -1 || m.joints[j].parent >= (int)j) __builtin_trap();
    for (const md5_mesh_t& mesh : m.meshes) {
        // Triangles are counted as three indices each because the limit is also the length of the
        // index buffer handed to PrepareMesh.
        if (mesh.verts.size() > (size_t)md5_max_vertices || mesh.tris.size() * 3 > (size_t)md5_max_indices)
            __builtin_trap();
        // Each vertex owns a run of weights: start 3 with count 2 needs at least 5 weights. An
        // empty run may start right at the end of the table.
        for (const md5_vertex_t& v : mesh.verts)
            if (v.start < 0 || v.count < 0 || (size_t)v.start + (size_t)v.count > mesh.weights.size()) __builtin_trap();
        for (const md5_weight_t& w : mesh.weights)
            if (w.joint < 0 || (size_t)w.joint >= m.joints.size()) __builtin_trap();
        for (const md5_triangle_t& t : mesh.tris)
            for (int i : t.index)
                if (i < 0 || (size_t)i >= mesh.verts.size()) __builtin_trap();
    }
}

void check_anim(const md5_anim_t& a) {
    if (a.num_frames < 1 || a.num_frames > md5_max_frames || a.num_joints < 1 || a.num_joints > md5_max_joints)
        __builtin_trap();
    // The frames lie in one flat array of num_components values per frame, so 3 frames of 12
    // components must give exactly 36.
    if (a.frames.size() != (size_t)a.num_frames * (size_t)a.num_components) __builtin_trap();
    if (a.hierarchy.size() != (size_t)a.num_joints || a.base.size() != (size_t)a.num_joints) __builtin_trap();
    for (int j = 0; j < a.num_joints; j++) {
        const md5_hierarchy_t& h = a.hierarchy[(size_t)j];
        int bits = 0;
        // Each of the low six flag bits marks one animated component, stored consecutively from
        // start. Flags 0x29 have three bits set, so with start 4 the joint uses components 4 to 6
        // and num_components must be at least 7.
        for (int b = 0; b < 6; b++) bits += (h.flags >> b) & 1;
        if (h.parent < -1 || h.parent >= j || h.start < 0 || h.start + bits > a.num_components) __builtin_trap();
    }
}

std::string base_mesh() { return md5mesh_text(md5_two_joint_model()); }
std::string base_anim() { return md5anim_text(md5_two_joint_anim(3)); }

}  // namespace

// Both base texts have to be accepted unpatched, otherwise the patches would start from input that
// is refused anyway.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    md5_model_t m;
    md5_anim_t a;
    std::string mesh = base_mesh(), anim = base_anim();
    if (!read_md5_mesh(mesh.data(), mesh.size(), "base", m) || !read_md5_anim(anim.data(), anim.size(), "base", a))
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string mesh_base = base_mesh(), anim_base = base_anim();
    const std::string mesh_text = patched(mesh_base, data, size), anim_text = patched(anim_base, data, size);

    MD5 md5;
    md5.model.joints.resize(1);  // a sentinel the refusal must leave
    const bool mesh_ok = read_md5_mesh(mesh_text.data(), mesh_text.size(), "fuzz.md5mesh", md5.model);
    if (mesh_ok)
        check_mesh(md5.model);
    else if (md5.model.joints.size() != 1 || !md5.model.meshes.empty())
        __builtin_trap();

    md5_anim_t anim;
    // No accepted animation can have this value, as check_anim demands at least 1, so finding it
    // after a refusal shows the count was left alone.
    anim.num_frames = -7;
    const bool anim_ok = read_md5_anim(anim_text.data(), anim_text.size(), "fuzz.md5anim", anim);
    if (anim_ok)
        check_anim(anim);
    else if (anim.num_frames != -7 || !anim.frames.empty())
        __builtin_trap();

    // The reader's checks are what the skinning relies on: any mesh with any fitting animation.
    if (mesh_ok && anim_ok && md5_anim_fits(md5.model, anim)) {
        // Sized once to the per-mesh limits that check_mesh has just enforced, and reused across
        // runs to save allocating them for every input.
        static std::vector<vertex_t> vertices(md5_max_vertices);
        static std::vector<int> indices(md5_max_indices);
        std::vector<md5_joint_t> skeleton((size_t)anim.num_joints);
        for (int f = 0; f < anim.num_frames; f++) {
            md5_build_frame(anim, f, skeleton.data());
            for (size_t m = 0; m < md5.model.meshes.size(); m++) {
                // The limits hold for each mesh and not for their sum, so both counts start from
                // zero for every mesh.
                int ni = 0, nv = 0;
                md5.PrepareMesh((int)m, skeleton.data(), ni, indices.data(), vertices.data(), nv);
            }
        }
    }
    return 0;
}
