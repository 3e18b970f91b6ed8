// Fuzzes the map loader and the queries a loaded map answers. An input starting with a zero byte
// is a list of byte patches (two offset bytes and a value) on a small valid map; any other input
// is taken as a whole map file.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "map/bsp_q3.h"
#include "fixtures/ibsp_writer.h"
#include "fuzz_input.h"

namespace {

std::string base_map() {
    IbspWriter w = box_map();
    w.add_plane(0, 0, 1, 0.25f);
    w.nodes.push_back({w.add_plane(0, 1, 0, 0.5f), -3, -4, {0, 0, 0}, {0, 0, 0}});
    w.nodes[0].front = 1;
    w.leafs.push_back({1, 0, {0, 0, 0}, {1, 1, 1}, 0, 1, 1, 2});
    w.leafs.push_back({-1, 0, {0, 0, 0}, {1, 1, 1}, 0, 0, 0, 1});
    w.vertices.resize(9);
    for (int i = 0; i < 9; i++) w.vertices[i] = {{float(i % 3), float(i / 3), 0}, {0, 0}, {0, 0}, {0, 0, 1}, {0, 0, 0, 0}};
    w.mesh_indices = {0, 1, 2};
    IbspWriter::Face f;
    f.num_vertices = 3;
    f.num_mesh_indices = 3;
    w.faces.push_back(f);
    IbspWriter::Face patch;
    patch.type = 2;
    patch.num_vertices = 9;
    patch.patch_size[0] = patch.patch_size[1] = 3;
    w.faces.push_back(patch);
    w.leaf_faces = {0, 1};
    w.effects.push_back({"textures/fog", 0, 0});
    const float mins[3] = {8, 0, 0}, maxs[3] = {9, 1, 1};
    int door = w.add_box_brush(mins, maxs, 2);
    w.models.push_back({{8, 0, 0}, {9, 1, 1}, 0, 1, door, 1});
    w.set_visibility(2, 4, {3, 0, 0, 0, 3, 0, 0, 0});
    return w.bytes();
}

float value(const uint8_t* data, size_t size, size_t i) {
    return size ? float(int(data[i % size]) - 128) / 16.0f : 0.0f;
}

}  // namespace

// The patched map must start out valid, or the patches test nothing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string base = base_map();
    Bsp bsp;
    if (!bsp.load_image(IbspWriter::buffer(base), unsigned(base.size()), "maps/base.bsp")) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = base_map();
    std::string image = patched(base, data, size);

    Bsp bsp;
    if (!bsp.load_image(IbspWriter::buffer(image), unsigned(image.size()), "maps/fuzz.bsp")) return 0;
    for (size_t k = 0; k < 4; k++) {
        vec3 a(value(data, size, 6 * k), value(data, size, 6 * k + 1), value(data, size, 6 * k + 2));
        vec3 b(value(data, size, 6 * k + 3), value(data, size, 6 * k + 4), value(data, size, 6 * k + 5));
        int la, lb;
        bsp.vis_test(a, b, la, lb);
        std::vector<int> leaves;
        bsp.sort_leaf(leaves, 0, a, &bsp.leafs[la], k & 1);
        bsp.trace(a, b, k & 1 ? CONTENTS_BODY_SOLID : CONTENTS_SHOT_SOLID);
        bsp.model_offset[1] = b;
        bsp.point_contact(a, b, k == 0);
    }
    Graphics gfx;
    bsp.unload(gfx);
    return 0;
}
