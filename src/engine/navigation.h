// The navigation graph the bots walk: nodes made from a map's navpoint entities (its ".nav" side
// file), weighted edges between them, and path searches over it.
#pragma once

#include <vector>

class Entity;

// One node: up to eight edges to neighbour node numbers.
struct graph_edge_t {
    int own;        // this node's number
    int neighbour;  // the node the edge leads to
    float weight;
};

struct graph_node_t {
    graph_edge_t edges[8];
    int count;  // edges in use, 0 to 8
};

// A node position, truncated toward zero.
struct ref_t {
    int x, y, z;
};

struct heapkey_t {
    int index;
    float key;
};

// A binary heap of node indices by key, with a position table so a key can be changed in place.
// Type 0 keeps the smallest key on top, 1 the largest. Entries are used from index 1.
class Heap {
public:
    heapkey_t* array = nullptr;
    int length = 0;
    int capacity = 0;
    int type = 0;

    Heap() = default;
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // 0, or 1 when memory ran out. The array grows by doubling.
    int insert(const heapkey_t* entry);
    // Takes the entry at a position (1 is the top); {-1, 0} for a position outside the heap.
    heapkey_t extract(int position);
    // Gives the entry of that node index the new key; an index no longer in the heap changes nothing.
    void modify(const heapkey_t* entry);

private:
    std::vector<int> where;  // node index -> position in the array, 0 when absent
    bool before(int a, int b) const;  // the entry at position a belongs above the one at b
    void place(int position);
    void swap_entries(int a, int b);
    void sift_up(int position);
    void sift_down(int position);
};

class Graph {
public:
    int count = 0;
    graph_node_t* nodes = nullptr;  // not owned: the engine's array

    // With the node positions (not owned) the guided search's scale is worked out here once,
    // instead of at every search over those positions.
    void load(graph_node_t* n, int c, const ref_t* positions = nullptr) {
        nodes = n;
        count = c;
        loaded_positions = positions;
        loaded_scale = positions ? longest_step(positions) : 0.0f;
    }
    void destroy() {
        nodes = nullptr;
        count = 0;
        loaded_positions = nullptr;
        loaded_scale = 0.0f;
    }
    ~Graph() { destroy(); }
    int size() const { return count; }

    // The shortest node path (fewest edges by weight) from start to goal, both included, into
    // path (room for node count + 1 entries), its length into *count; null with *count = -1 when
    // the goal cannot be reached or a node number is out of range. The heuristic is the straight
    // distance over the longest edge, which never overestimates, so the path is a shortest one.
    int* astar_path(int* path, const ref_t* positions, int start, int goal, int* count_out) const;
    // A new (malloc) array of every node's distance from start, 3.4028235e38 when unreached; the
    // caller frees it. Null for a start out of range.
    float* dijkstra(int start) const;
    // A new (calloc) array of the path from start to goal without the start, its length in
    // *count_out (0 when start equals goal); null with -1 when there is no path.
    int* dijkstra_path(int start, int goal, int* count_out) const;
    // Adds delta to the weight of the node's first edge to that neighbour: 0 done, 1 no such edge.
    int modify_weight(int node, int neighbour, float delta);

private:
    const ref_t* loaded_positions = nullptr;
    float loaded_scale = 0.0f;  // longest_step(loaded_positions)
    // The guided search's scale: the most straight distance one unit of edge weight covers.
    float longest_step(const ref_t* positions) const;
    // Distances and predecessors of a search from start; false when a number is out of range or
    // memory ran out. With a goal and positions, the search is guided toward it and stops there.
    bool search(int start, int goal, const ref_t* positions, std::vector<float>& distance,
                std::vector<int>& previous) const;
};

// Builds the node and position arrays (new[], handed to the caller) from the entities from index
// first on: one node per navpoint entity in order, with an edge of weight 1 to each "navN" name of
// its target (the first eight). Names whose number is not a node of the file, and entities that are
// not navpoints, are skipped with a message. Returns the node count.
int navdata_to_graph(ref_t*& positions, graph_node_t*& nodes, std::vector<Entity*>& entities, int first);

// "node %d: nav%d" and its edges, for every node that has edges.
void print_graph(const graph_node_t* nodes, int count);
