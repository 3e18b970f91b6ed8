// The navigation graph: building it from navpoint text (damaged files included), the heap against
// a reference queue, and path searches against breadth-first lengths on random graphs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/navigation.h"
#include "map/parse.h"

namespace {

// Holds one graph at a time: the parsed entities, the two arrays made from them and the text
// printed on the way. The fixture owns all of it, while a Graph works on the node array itself, so
// a Graph must not be used after the next build() or clear().
class NavText : public ::testing::Test {
protected:
    Engine engine;
    std::vector<Entity*> list;
    ref_t* positions = nullptr;
    graph_node_t* nodes = nullptr;
    int count = 0;
    std::string log;

    // gtest also calls this when an ASSERT_ has left the test body early, so the last graph is
    // released either way.
    void TearDown() override { clear(); }
    // Sets the pointers back to null after delete[], so a second call, such as TearDown() after
    // build(), frees nothing twice. count and log keep their old values until build() replaces
    // them.
    void clear() {
        for (Entity* e : list) delete e;
        list.clear();
        delete[] positions;
        delete[] nodes;
        positions = nullptr;
        nodes = nullptr;
    }
    // Parses the text and builds the graph from all of it.
    void build(const std::string& text) {
        clear();
        // The capture spans both parsing and graph building, so log holds the messages of both.
        // gtest allows one stdout capture at a time, so each start needs its GetCapturedStdout()
        // before the next.
        testing::internal::CaptureStdout();
        entity_setup_t setup = engine.entity_setup();
        parse_entity(setup, text.c_str(), list);
        count = navdata_to_graph(positions, nodes, list, 0);
        log = testing::internal::GetCapturedStdout();
    }
    // Lists the neighbours of node n in stored order with repeats kept, so one comparison checks
    // order, number and duplicates. n must be below count.
    std::vector<int> edges(int n) const {
        std::vector<int> out;
        for (int k = 0; k < nodes[n].count; k++) out.push_back(nodes[n].edges[k].neighbour);
        return out;
    }
};

// Writes one entity block; navpoint(1, "nav0 nav2") is named nav1 and links to nodes 0 and 2. An
// empty target still writes the key, with an empty value, which differs from a block that has no
// target key.
std::string navpoint(int n, const std::string& target, const std::string& origin = "0 0 0") {
    return "{\n\"classname\" \"navpoint\"\n\"targetname\" \"nav" + std::to_string(n) + "\"\n\"target\" \"" + target +
           "\"\n\"origin\" \"" + origin + "\"\n}\n";
}

TEST_F(NavText, ThreePointsGiveTheirEdgesAndThePathThroughTheMiddle) {
    // Links go one way: nav1 names nav2, but nav2 names nobody, so node 2 can be reached and never
    // left.
    build(navpoint(0, "nav1", "0 0 0") + navpoint(1, "nav0 nav2", "100 0 0") + navpoint(2, "", "200 0 0"));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(edges(0), std::vector<int>({1}));
    EXPECT_EQ(edges(1), std::vector<int>({0, 2}));
    EXPECT_EQ(edges(2), std::vector<int>());
    // A link weighs 1 although the points lie 100 apart, so path cost here counts links and not
    // distance.
    for (int n = 0; n < 3; n++)
        for (int k = 0; k < nodes[n].count; k++) EXPECT_FLOAT_EQ(nodes[n].edges[k].weight, 1.0f);
    EXPECT_EQ(positions[1].x, 100);

    Graph g;
    g.load(nodes, count);
    // No node is numbered -7, so a slot the search failed to write would show in the comparison.
    // The buffer has one slot more than the graph has nodes.
    int path[4] = {-7, -7, -7, -7}, n = 0;
    ASSERT_NE(g.astar_path(path, positions, 0, 2, &n), nullptr);
    // The length counts nodes with the start included: 0, 1, 2 gives 3.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::vector<int>(path, path + 3), std::vector<int>({0, 1, 2}));
    // start == goal
    ASSERT_NE(g.astar_path(path, positions, 1, 1, &n), nullptr);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(path[0], 1);
    // Start and goal alike give an empty path, length 0, but still a non-null block that the
    // caller releases with free().
    int* d = g.dijkstra_path(2, 2, &n);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(n, 0);
    free(d);
    // nav2 has no edge out: nothing reaches 0 from it, and the answer is no path (not [0, 2]).
    EXPECT_EQ(g.astar_path(path, positions, 2, 0, &n), nullptr);
    // Length -1 marks "no path" and so stays distinct from the 0 that dijkstra_path() reports when
    // start and goal are the same.
    EXPECT_EQ(n, -1);
    d = g.dijkstra_path(2, 0, &n);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(n, -1);
    d = g.dijkstra_path(0, 2, &n);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::vector<int>(d, d + n), std::vector<int>({1, 2}));
    free(d);
    float* dist = g.dijkstra(0);
    ASSERT_NE(dist, nullptr);
    // Two links of weight 1 lie between nodes 0 and 2, hence 2.
    EXPECT_FLOAT_EQ(dist[2], 2.0f);
    free(dist);
    // The third argument is added to the weight and does not replace it: 1.0 + 0.5 gives 1.5. The
    // result is read back from the fixture's array, which shows that the Graph changes the
    // caller's nodes in place. 0 means the edge was found; 1, as for 2 to 0 below, that there is
    // none.
    EXPECT_EQ(g.modify_weight(1, 2, 0.5f), 0);
    EXPECT_FLOAT_EQ(nodes[1].edges[1].weight, 1.5f);
    EXPECT_EQ(g.modify_weight(2, 0, 1.0f), 1);
}

// A graph loaded with its positions keeps the guided search's scale; a weight change that lets
// an edge cover more ground per unit must rescale it, or the guided search takes the long way.
TEST_F(NavText, TheLoadedScaleFollowsWeightChanges) {
    build(navpoint(0, "nav1 nav3", "0 0 0") + navpoint(1, "nav2", "100 0 0") + navpoint(2, "", "200 0 0") +
          navpoint(3, "nav2", "100 5000 5000"));
    ASSERT_EQ(count, 4);
    // The far detour starts dear: the scale at the load comes from the short edges.
    ASSERT_EQ(nodes[0].edges[1].neighbour, 3);
    // Set before load(), since the scale is taken there. Node 3 lies about 7072 from node 0 in a
    // straight line, so weight 100 covers some 71 per unit, less than the 100 per unit of the
    // short edges.
    nodes[0].edges[1].weight = 100.0f;
    nodes[3].edges[0].weight = 100.0f;
    Graph g;
    g.load(nodes, count, positions);
    // Runs both searches from 0 to 2 and brings their answers to the same form. It returns void
    // because the ASSERT_ macros need that, and a failed one leaves only the lambda.
    auto guided_and_plain = [&](std::vector<int>& guided, std::vector<int>& plain) {
        int path[5] = {}, n = 0, dn = 0;
        ASSERT_NE(g.astar_path(path, positions, 0, 2, &n), nullptr);
        guided.assign(path + 1, path + n);  // the plain search leaves out the start
        int* d = g.dijkstra_path(0, 2, &dn);
        ASSERT_NE(d, nullptr);
        plain.assign(d, d + dn);
        free(d);
    };
    std::vector<int> guided, plain;
    guided_and_plain(guided, plain);
    EXPECT_EQ(guided, std::vector<int>({1, 2}));
    EXPECT_EQ(plain, guided);
    // The far detour becomes the cheap one.
    ASSERT_EQ(g.modify_weight(0, 3, -99.9f), 0);
    ASSERT_EQ(g.modify_weight(3, 2, -99.9f), 0);
    // The detour now costs about 0.1 + 0.1 = 0.2 against 2 through node 1, and its edges cover
    // about 70,700 per unit. Judged by the old scale of 100, node 3 would still seem about 71 away
    // from the goal, and the search would finish through node 1 first.
    guided_and_plain(guided, plain);
    EXPECT_EQ(guided, std::vector<int>({3, 2}));
    EXPECT_EQ(plain, guided);
}

// Damaged files load safely: what they name wrongly is skipped, with a message.
TEST_F(NavText, DamagedFilesLoadWhatIsSound) {
    struct Case {
        const char* what;
        std::string text;
        int nodes;
        // Neighbours expected for node 0, in order; not looked at when the case expects no nodes.
        std::vector<int> edges_of_0;
        const char* message;  // a part of the log, or "" for none expected
    };
    std::string ten;
    // Builds "nav1 nav0 nav1 ... nav0", ten names for two nodes. Repeats and links of a node to
    // itself are kept, so the first eight give 1, 0, 1, 0, 1, 0, 1, 0.
    for (int k = 1; k <= 10; k++) ten += (k > 1 ? " nav" : "nav") + std::to_string(k % 2);
    // A node's number is its place among the navpoints, not the number in its name: the point
    // named nav5 comes first and becomes node 0, and an info_null ahead of the navpoints takes no
    // number.
    const std::vector<Case> cases = {
        {"a neighbour past the last node", navpoint(0, "nav1 nav7") + navpoint(1, ""), 2, {1}, "nav7"},
        {"a negative neighbour", navpoint(0, "nav-1 nav1") + navpoint(1, ""), 2, {1}, "nav-1"},
        {"a name that is not navN", navpoint(0, "door nav1 navx nav") + navpoint(1, ""), 2, {1}, "door"},
        {"a huge number", navpoint(0, "nav99999999999999999999") + navpoint(1, ""), 2, {}, "nav9999"},
        {"ten neighbours", navpoint(0, ten) + navpoint(1, ""), 2, {1, 0, 1, 0, 1, 0, 1, 0}, "first eight"},
        {"another entity inside", "{\n\"classname\" \"info_null\"\n}\n" + navpoint(0, "nav1") + navpoint(1, "nav0"), 2,
         {1}, "not a navpoint"},
        {"a misnamed point", navpoint(5, "nav1") + navpoint(1, "nav0"), 2, {1}, "not nav0"},
        {"doubled spaces and no target", navpoint(0, "nav1  nav1") + "{\n\"classname\" \"navpoint\"\n}\n", 2, {1, 1}, ""},
        {"nothing", "", 0, {}, ""},
        {"only other entities", "{\n\"classname\" \"light\"\n}\n", 0, {}, "not a navpoint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(c.text);
        ASSERT_EQ(count, c.nodes);
        // With no nodes there is no element 0 for edges() to read.
        if (c.nodes > 0) {
            EXPECT_EQ(edges(0), c.edges_of_0);
        }
        if (c.message[0]) {
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        }
        // Whatever was read, a search over it stays inside the arrays.
        Graph g;
        g.load(nodes, count);
        // One slot more than the nodes, so an empty graph still gives the search a real buffer.
        std::vector<int> path((size_t)count + 1);
        int n = 0;
        // Start and goal each run from -1 to count, one step outside the valid numbers at both
        // ends. The answers are not compared; a stray access would show as a crash or a memory
        // checker's report.
        for (int s = -1; s <= count; s++)
            for (int t = -1; t <= count; t++) g.astar_path(path.data(), positions, s, t, &n);
    }
}

TEST(NavHeap, ExtractsInKeyOrderLikeAReferenceQueue) {
    {
        Heap h;
        for (float k : {5.0f, 3.0f, 9.0f}) {
            heapkey_t e = {(int)k, k};
            ASSERT_EQ(h.insert(&e), 0);
        }
        // Of 5, 3 and 9 the smallest comes out, so a Heap whose type is left alone is smallest
        // first.
        EXPECT_FLOAT_EQ(h.extract(1).key, 3.0f);
    }
    std::mt19937 rng(7);
    // Type 0 gives the smallest key first, type 1 the largest.
    for (int type = 0; type < 2; type++) {
        Heap h;
        h.type = type;
        // Tracks the current key of each index, so an extracted entry can be checked against what
        // was last set for it.
        std::vector<float> key(500);
        for (int i = 0; i < 500; i++) {
            key[(size_t)i] = (float)(rng() % 1000);
            heapkey_t e = {i, key[(size_t)i]};
            ASSERT_EQ(h.insert(&e), 0);
        }
        EXPECT_LT(h.capacity, 2 * 512 + 1) << "the array grows by doubling";
        // Change a third of the keys in place, then drain against a reference queue.
        for (int i = 0; i < 500; i += 3) {
            key[(size_t)i] = (float)(rng() % 1000);
            heapkey_t e = {i, key[(size_t)i]};
            // The entry is found by its index and takes the new key, which may be lower or higher
            // than the old one, so it may have to move either way in the heap.
            h.modify(&e);
        }
        // Filled only after the changes, because std::priority_queue cannot alter a key in place.
        std::priority_queue<float> max_first;
        std::priority_queue<float, std::vector<float>, std::greater<float>> min_first;
        for (float k : key) {
            max_first.push(k);
            min_first.push(k);
        }
        while (h.length > 0) {
            heapkey_t top = h.extract(1);
            // Index and key must still belong together after the moves. The order is compared by
            // key alone, since entries with equal keys may leave in either order.
            ASSERT_FLOAT_EQ(top.key, key[(size_t)top.index]);
            if (type == 0) {
                ASSERT_FLOAT_EQ(top.key, min_first.top());
                min_first.pop();
            } else {
                ASSERT_FLOAT_EQ(top.key, max_first.top());
                max_first.pop();
            }
        }
        EXPECT_EQ(h.extract(1).index, -1) << "an empty heap gives nothing";
    }
}

// Random graphs on a plane: every path is made of real edges, starts and ends where asked, and
// is exactly as long as the breadth-first shortest path; unreachable goals give no path.
TEST(NavSearch, PathsAreShortestOnRandomGraphs) {
    // A fixed seed, and the standard fixes the generator's output, so a failing round can be
    // repeated.
    std::mt19937 rng(11);
    for (int round = 0; round < 40; round++) {
        const int count = 5 + (int)(rng() % 120);
        std::vector<ref_t> pos((size_t)count);
        for (ref_t& p : pos) p = ref_t{(int)(rng() % 2000), 0, (int)(rng() % 2000)};
        std::vector<graph_node_t> nodes((size_t)count);
        for (int n = 0; n < count; n++) {
            nodes[(size_t)n].count = 0;
            // Mostly near neighbours, sometimes a long edge, sometimes none at all.
            const int degree = (int)(rng() % 5);
            for (int k = 0; k < degree; k++) {
                int v = (int)(rng() % (unsigned)count);
                // Three times in four the link goes to the nearest of six random nodes, otherwise
                // to any node, the node itself included. If all six draws hit n, best stays -1 and
                // the random v is kept.
                if (rng() % 4 != 0) {
                    int best = -1;
                    long best_d = 0;
                    for (int tries = 0; tries < 6; tries++) {
                        const int c = (int)(rng() % (unsigned)count);
                        const long dx = pos[(size_t)c].x - pos[(size_t)n].x, dz = pos[(size_t)c].z - pos[(size_t)n].z;
                        if (c != n && (best < 0 || dx * dx + dz * dz < best_d)) {
                            best = c;
                            best_d = dx * dx + dz * dz;
                        }
                    }
                    if (best >= 0) v = best;
                }
                // Weight 1 on each edge makes the cheapest path the one with the fewest links,
                // which is what lets breadth-first search serve as the reference.
                nodes[(size_t)n].edges[nodes[(size_t)n].count++] = graph_edge_t{n, v, 1.0f};
            }
        }
        Graph g;
        g.load(nodes.data(), count);
        std::vector<int> path((size_t)count + 1);
        for (int query = 0; query < 20; query++) {
            const int s = (int)(rng() % (unsigned)count), t = (int)(rng() % (unsigned)count);
            // breadth-first reference
            std::vector<int> hops((size_t)count, -1);
            std::queue<int> q;
            hops[(size_t)s] = 0;
            q.push(s);
            while (!q.empty()) {
                const int b = q.front();
                q.pop();
                for (int k = 0; k < nodes[(size_t)b].count; k++) {
                    const int v = nodes[(size_t)b].edges[k].neighbour;
                    if (hops[(size_t)v] < 0) {
                        hops[(size_t)v] = hops[(size_t)b] + 1;
                        q.push(v);
                    }
                }
            }
            int n = 0;
            int* got = g.astar_path(path.data(), pos.data(), s, t, &n);
            if (hops[(size_t)t] < 0) {
                EXPECT_EQ(got, nullptr);
                EXPECT_EQ(n, -1);
                continue;
            }
            ASSERT_NE(got, nullptr) << "round " << round << " " << s << " -> " << t;
            // The path counts nodes and hops counts links, hence the + 1; with s equal to t that
            // is 0 hops and 1 node. Several shortest paths may exist, so length and edges are
            // checked, not the exact nodes.
            ASSERT_EQ(n, hops[(size_t)t] + 1) << "round " << round << " " << s << " -> " << t;
            EXPECT_EQ(path[0], s);
            EXPECT_EQ(path[(size_t)n - 1], t);
            for (int k = 0; k + 1 < n; k++) {
                bool edge = false;
                for (int e = 0; e < nodes[(size_t)path[(size_t)k]].count; e++)
                    edge = edge || nodes[(size_t)path[(size_t)k]].edges[e].neighbour == path[(size_t)k + 1];
                ASSERT_TRUE(edge) << "step " << k << " is not an edge";
            }
            int dn = 0;
            int* d = g.dijkstra_path(s, t, &dn);
            ASSERT_NE(d, nullptr);
            // dijkstra_path() leaves out the start, so its length is one less than that of
            // astar_path().
            EXPECT_EQ(dn, n - 1);
            free(d);
        }
    }
}

TEST(NavSearch, AMapWithoutAGraphAnswersNothing) {
    Engine engine;
    int buffer[2] = {42, 42};
    int* path = buffer;
    // Starts at 5, so the 0 expected below must have been written by the call.
    int count = 5;
    engine.find_path(path, count, 0, 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(path, buffer);
    EXPECT_EQ(buffer[0], 42) << "the path is not touched";
}

}  // namespace
