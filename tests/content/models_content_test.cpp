// The game's models after the content set-up: every slot whose model comes from an OpenArena MD3
// holds that model's geometry (its vertex count read afresh from the archives) with an image
// beside it, and keeps the winding of the engine's front faces; the generated slots are listed.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "convert.h"
#include "files/archives.h"
#include "render/model.h"
#include "support/scratch.h"

namespace {

// The vertices of the MD3 members a slot is made of.
int content_vertices(const Archives& archives, const model_source_t& s) {
    std::vector<std::string> members;
    if (s.origin == ORIGIN_MD3) members = {s.source};
    if (s.origin == ORIGIN_PLAYER)
        for (const char* part : {"lower", "upper", "head"}) members.push_back(std::string(s.source) + part + ".md3");
    int n = 0;
    for (const std::string& member : members) {
        md3_model_t md3;
        if (!load_md3_member(archives, member, md3)) return -1;
        for (const md3_surface_t& surf : md3.surfaces) n += (int)surf.positions.size();
    }
    return n;
}

// Triangles clockwise seen from their first vertex's normal, out of all.
double front_facing_share(const Model& m) {
    int front = 0, all = 0;
    for (int k = 0; k + 2 < m.num_indices; k += 3) {
        const vertex_t& a = m.vertices[m.indices[k]];
        vec3 cross = vec3::crossproduct(m.vertices[m.indices[k + 1]].position - a.position,
                                        m.vertices[m.indices[k + 2]].position - a.position);
        float facing = cross * a.normal;
        if (facing == 0.0f) continue;
        all++;
        if (facing < 0.0f) front++;
    }
    return all ? (double)front / all : 0.0;
}

TEST(ModelsContent, EverySlotWithAnOpenArenaModelHoldsItsGeometry) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "no OpenArena content in media/";
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.link_content());
    ASSERT_TRUE(scratch.link("models") && scratch.link("terrain"))
        << "no converted models in media/: run scripts/setup-content.sh";
    Archives archives;
    archives.load_list("media/pk3list.txt");
    ASSERT_GT(archives.count, 0u);

    // The game's 55 slots and the spare player body, each once.
    std::set<std::string> bases;
    for (size_t k = 0; k < num_model_sources; k++) bases.insert(model_sources[k].base);
    EXPECT_EQ(bases.size(), num_model_sources);
    EXPECT_EQ(num_model_sources, 56u);

    int converted = 0, content_slots = 0;
    std::string generated;
    for (size_t k = 0; k < num_model_sources; k++) {
        const model_source_t& s = model_sources[k];
        Graphics gfx;
        Model m;
        ASSERT_TRUE(m.load(gfx, s.base)) << s.base << ": run scripts/setup-content.sh";
        EXPECT_GT(m.num_indices, 0) << s.base;
        EXPECT_EQ(m.num_indices % 3, 0) << s.base;
        EXPECT_NE(m.texture, 0) << s.base << " has no image beside it";
        if (s.origin == ORIGIN_SHAPE) {
            generated += std::string(" ") + s.base;
            continue;
        }
        content_slots++;
        int want = content_vertices(archives, s);
        EXPECT_GT(want, 0) << s.source << " is not in the archives";
        EXPECT_EQ(m.num_vertices, want) << s.base << " is not the geometry of " << s.source;
        // Some content surfaces are two-sided or have odd normals; a turned winding would leave few.
        EXPECT_GT(front_facing_share(m), 0.75) << s.base << " lost the front-face winding";
        if (m.num_vertices == want) converted++;
    }
    EXPECT_EQ(converted, content_slots);
    printf("%d of %zu model slots converted from OpenArena MD3 models; generated:%s\n", converted,
           num_model_sources, generated.c_str());
    RecordProperty("generated", generated);
}

}  // namespace
