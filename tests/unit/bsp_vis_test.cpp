// The leaf of a point, visibility between points and the ordered list of visible leaves.
#include <gtest/gtest.h>

#include <vector>

#include "map/bsp_q3.h"
#include "fixtures/ibsp_writer.h"

namespace {

// Four leaves along x (x is the same in file and engine coordinates):
// leaf 0 x < 0 (cluster 0), leaf 1 0 <= x < 10 (cluster 1), leaf 2 10 <= x < 20 (cluster 2),
// leaf 3 x >= 20 (outside the map, cluster -1).
// Cluster 0 sees all, cluster 1 sees all, cluster 2 sees only cluster 1 (not even itself).
IbspWriter strip_map(bool with_visibility) {
    IbspWriter w;
    w.add_texture("textures/solid", 0, 1);
    int p0 = w.add_plane(1, 0, 0, 0);
    int p1 = w.add_plane(1, 0, 0, 10);
    int p2 = w.add_plane(1, 0, 0, 20);
    w.nodes.push_back({p0, 1, -1, {0, 0, 0}, {0, 0, 0}});
    w.nodes.push_back({p1, 2, -2, {0, 0, 0}, {0, 0, 0}});
    w.nodes.push_back({p2, -4, -3, {0, 0, 0}, {0, 0, 0}});
    for (int c : {0, 1, 2, -1}) w.leafs.push_back({c, 0, {0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0});
    w.models.push_back({{0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0});
    if (with_visibility) w.set_visibility(3, 2, {0x07, 0, 0x07, 0, 0x02, 0});
    return w;
}

vec3 at_x(float x) { return vec3(x, 3, -7); }

TEST(BspVis, PointsFindTheirLeafAndPlanesGoFront) {
    Bsp bsp;
    ASSERT_TRUE(load_map(bsp, strip_map(true).bytes()));
    EXPECT_EQ(bsp.find_leaf(at_x(-5)), 0);
    EXPECT_EQ(bsp.find_leaf(at_x(0)), 1);  // on node 0's plane
    EXPECT_EQ(bsp.find_leaf(at_x(9.99f)), 1);
    EXPECT_EQ(bsp.find_leaf(at_x(10)), 2);
    EXPECT_EQ(bsp.find_leaf(at_x(25)), 3);
}

TEST(BspVis, VisTestReadsTheRowOfTheSecondPoint) {
    Bsp bsp;
    ASSERT_TRUE(load_map(bsp, strip_map(true).bytes()));
    struct Case {
        float a, b;
        int leaf_a, leaf_b;
        bool visible;
    } cases[] = {
        {15, -5, 2, 0, true},   // row of cluster 0 has cluster 2
        {-5, 15, 0, 2, false},  // row of cluster 2 lacks cluster 0
        {5, 15, 1, 2, true},
        {12, 18, 2, 2, true},   // same leaf, though cluster 2's row lacks itself
        {25, 15, 3, 2, true},   // a outside the map
        {15, 25, 2, 3, true},   // b outside the map
    };
    for (const Case& c : cases) {
        int la = -9, lb = -9;
        EXPECT_EQ(bsp.vis_test(at_x(c.a), at_x(c.b), la, lb), c.visible) << c.a << " " << c.b;
        EXPECT_EQ(la, c.leaf_a);
        EXPECT_EQ(lb, c.leaf_b);
    }

    Bsp open;
    ASSERT_TRUE(load_map(open, strip_map(false).bytes()));
    int la, lb;
    EXPECT_TRUE(open.vis_test(at_x(-5), at_x(15), la, lb));
    EXPECT_EQ(lb, 2);
}

TEST(BspVis, SortLeafListsVisibleLeavesInDrawingOrder) {
    Bsp bsp;
    ASSERT_TRUE(load_map(bsp, strip_map(true).bytes()));
    auto sorted = [&](float eye, bool back_to_front, bool use_eye_leaf = true) {
        std::vector<int> list;
        const leaf_t* eye_leaf = use_eye_leaf ? &bsp.leafs[bsp.find_leaf(at_x(eye))] : nullptr;
        bsp.sort_leaf(list, 0, at_x(eye), eye_leaf, back_to_front);
        return list;
    };
    // From cluster 0, leaf 2's row lacks cluster 0; the leaf outside the map is kept.
    EXPECT_EQ(sorted(-5, false), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(sorted(-5, true), (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(sorted(5, false), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(sorted(5, true), (std::vector<int>{0, 3, 2, 1}));
    // An eye outside the map, or no eye leaf, culls nothing.
    EXPECT_EQ(sorted(25, false), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(sorted(-5, false, false), (std::vector<int>{0, 1, 2, 3}));

    Bsp open;
    ASSERT_TRUE(load_map(open, strip_map(false).bytes()));
    std::vector<int> list;
    open.sort_leaf(list, 0, at_x(-5), &open.leafs[0], false);
    EXPECT_EQ(list, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
