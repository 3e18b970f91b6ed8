/*
 * Builds a graph from navpoint entities and finds routes through it. navdata_to_graph numbers the
 * nodes in list order and links them by the names in their target text. Graph::search then settles
 * nodes with Heap as its queue, and the path methods follow the previous links it leaves from goal
 * back to start. Heap also records where each node index sits, so search can lower the key of a
 * node already waiting.
 */
#include "engine/navigation.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/common.h"
#include "engine/entity.h"

namespace {

const float UNREACHED = 3.4028235e38f;

// The number after "nav" in a navpoint name; false for any other name.
bool nav_number(const char* name, long& out) {
    if (strncmp(name, "nav", 3) != 0 || name[3] < '0' || name[3] > '9') return false;
    char* end = nullptr;
    errno = 0;
    out = strtol(name + 3, &end, 10);
    // errno catches a number too large for long, and the end test catches a tail: "nav12" gives
    // 12, "nav12b" fails.
    return errno == 0 && end && *end == '\0';
}

bool is_navpoint(const Entity* e) { return e && e->keys && strcmp(e->keys->classname, "navpoint") == 0; }

float straight(const ref_t& a, const ref_t& b) {
    const float dx = (float)a.x - (float)b.x, dy = (float)a.y - (float)b.y, dz = (float)a.z - (float)b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// ---- Heap

Heap::~Heap() { free(array); }

// Type 1 puts the largest key on top, any other type the smallest.
bool Heap::before(int a, int b) const {
    if (type == 1) return array[a].key > array[b].key;
    return array[a].key < array[b].key;
}

// where maps an entry's index to its array position, with 0 for not queued, so a moved entry must
// be recorded here or modify would change the wrong one.
void Heap::place(int position) {
    const int index = array[position].index;
    if (index >= 0 && (size_t)index < where.size()) where[(size_t)index] = position;
}

void Heap::swap_entries(int a, int b) {
    std::swap(array[a], array[b]);
    place(a);
    place(b);
}

void Heap::sift_up(int k) {
    while (k > 1 && before(k, k / 2)) {
        swap_entries(k, k / 2);
        k /= 2;
    }
}

void Heap::sift_down(int k) {
    for (;;) {
        const int left = 2 * k, right = left + 1;
        if (left > length) return;
        // Of two equal children the right one is taken.
        int c = left;
        if (right <= length && !before(left, right)) c = right;
        if (!before(c, k)) return;
        swap_entries(k, c);
        k = c;
    }
}

int Heap::insert(const heapkey_t* entry) {
    // Entries start at position 1, which puts the children of k at 2k and 2k + 1. Slot 0 stays
    // unused, so a capacity of 8 holds seven entries and the eighth grows it to 16.
    if (length + 1 >= capacity) {
        const int grown = capacity < 8 ? 8 : capacity * 2;
        heapkey_t* bigger = (heapkey_t*)realloc(array, sizeof(heapkey_t) * (size_t)grown);
        if (!bigger) {
            debugf("realloc() failed in function insertHeap(): %s\n", strerror(errno));
            return 1;
        }
        array = bigger;
        capacity = grown;
    }
    if (entry->index >= 0 && (size_t)entry->index >= where.size()) where.resize((size_t)entry->index + 1, 0);
    array[++length] = *entry;
    place(length);
    sift_up(length);
    return 0;
}

heapkey_t Heap::extract(int position) {
    if (position < 1 || position > length) return heapkey_t{-1, 0.0f};
    const heapkey_t out = array[position];
    if (out.index >= 0 && (size_t)out.index < where.size()) where[(size_t)out.index] = 0;
    // The last entry fills the hole. Below the root it may belong higher or lower than the hole,
    // so both sifts run.
    array[position] = array[length--];
    if (position <= length) {
        place(position);
        sift_up(position);
        sift_down(position);
    }
    return out;
}

void Heap::modify(const heapkey_t* entry) {
    if (entry->index < 0 || (size_t)entry->index >= where.size()) return;
    // A 0 here means the index was extracted or never inserted, and the call then does nothing.
    const int position = where[(size_t)entry->index];
    if (position < 1 || position > length) return;
    array[position].key = entry->key;
    sift_up(position);
    sift_down(position);
}

// ---- Graph

float Graph::longest_step(const ref_t* positions) const {
    // The most distance an edge covers per unit of weight: 600 units at weight 2 count as 300, so
    // search would estimate a goal 1200 units away at 4. Without positions or positive weights the
    // result is 0, which turns the estimate off.
    float longest = 0.0f;
    if (!nodes || !positions) return longest;
    for (int n = 0; n < count; n++)
        for (int k = 0; k < nodes[n].count && k < 8; k++) {
            const int v = nodes[n].edges[k].neighbour;
            if (v >= 0 && v < count && nodes[n].edges[k].weight > 0.0f)
                longest = std::max(longest, straight(positions[n], positions[v]) / nodes[n].edges[k].weight);
        }
    return longest;
}

// True means the search ran, not that the goal was reached: an unreached node keeps UNREACHED and
// a previous of -1. A goal of -1 matches no node, so the search goes on until the heap is empty.
bool Graph::search(int start, int goal, const ref_t* positions, std::vector<float>& distance,
                   std::vector<int>& previous) const {
    if (!nodes || start < 0 || start >= count) return false;
    distance.assign((size_t)count, UNREACHED);
    previous.assign((size_t)count, -1);
    // The heuristic's scale: no edge covers more than the longest one, so the remaining edges are
    // at least the straight distance over it and the guided search stays exact. The positions
    // the graph was loaded with have it worked out already.
    const bool guided = positions && goal >= 0 && goal < count;
    float longest = 0.0f;
    if (guided) longest = positions == loaded_positions ? loaded_scale : longest_step(positions);
    auto estimate = [&](int v) { return guided && longest > 0.0f ? straight(positions[v], positions[goal]) / longest : 0.0f; };

    Heap heap;
    distance[(size_t)start] = 0.0f;
    heapkey_t first = {start, estimate(start)};
    if (heap.insert(&first) != 0) return false;
    std::vector<char> done((size_t)count, 0);
    while (heap.length > 0) {
        const int b = heap.extract(1).index;
        if (b < 0 || b >= count || done[(size_t)b]) continue;
        done[(size_t)b] = 1;
        if (b == goal) break;
        for (int k = 0; k < nodes[b].count && k < 8; k++) {
            const graph_edge_t& edge = nodes[b].edges[k];
            const int v = edge.neighbour;
            if (v < 0 || v >= count || done[(size_t)v] || edge.weight < 0.0f) continue;
            const float t = distance[(size_t)b] + edge.weight;
            if (t >= distance[(size_t)v]) continue;
            // A finite distance on a node not yet done means it is still in the heap, so its key
            // is changed in place and no node is queued twice.
            const bool queued = distance[(size_t)v] < UNREACHED;
            distance[(size_t)v] = t;
            previous[(size_t)v] = b;
            heapkey_t entry = {v, t + estimate(v)};
            if (queued)
                heap.modify(&entry);
            else if (heap.insert(&entry) != 0)
                return false;
        }
    }
    return true;
}

// path is the caller's buffer and receives both ends: a route 0, 2, 5 gives a count of 3. On
// failure the result is null and the count -1.
int* Graph::astar_path(int* path, const ref_t* positions, int start, int goal, int* count_out) const {
    *count_out = -1;
    if (!path || !nodes || start < 0 || start >= count || goal < 0 || goal >= count) return nullptr;
    if (start == goal) {
        path[0] = start;
        *count_out = 1;
        return path;
    }
    std::vector<float> distance;
    std::vector<int> previous;
    if (!search(start, goal, positions, distance, previous)) {
        debugf("malloc() failed in dijkstra()\n");
        return nullptr;
    }
    // Back from the goal: at most one entry a node, so the buffer of node count + 1 holds it.
    int n = 0;
    for (int v = goal; v >= 0 && n <= count; v = previous[(size_t)v]) {
        path[n++] = v;
        if (v == start) {
            std::reverse(path, path + n);
            *count_out = n;
            return path;
        }
    }
    return nullptr;
}

// Runs with no goal and no estimate. The array comes from malloc and passes to the caller, to be
// released with free.
float* Graph::dijkstra(int start) const {
    std::vector<float> distance;
    std::vector<int> previous;
    if (!search(start, -1, nullptr, distance, previous)) return nullptr;
    float* out = (float*)malloc(sizeof(float) * (size_t)count);
    if (!out) {
        debugf("malloc() failed in dijkstra(): %s\n", strerror(errno));
        return nullptr;
    }
    std::copy(distance.begin(), distance.end(), out);
    return out;
}

// Unlike astar_path this allocates its result, for the caller to free, and leaves start out: the
// route 0, 2, 5 comes back as 2, 5 with a count of 2.
int* Graph::dijkstra_path(int start, int goal, int* count_out) const {
    *count_out = -1;
    if (!nodes || start < 0 || start >= count || goal < 0 || goal >= count) return nullptr;
    int* out = (int*)calloc((size_t)count + 1, sizeof(int));
    if (!out) {
        debugf("calloc() failed in dijkstra(): %s\n", strerror(errno));
        return nullptr;
    }
    if (start == goal) {
        *count_out = 0;
        return out;
    }
    std::vector<float> distance;
    std::vector<int> previous;
    if (!search(start, goal, nullptr, distance, previous)) {
        free(out);
        return nullptr;
    }
    int n = 0;
    for (int v = goal; v >= 0 && n <= count; v = previous[(size_t)v]) {
        if (v == start) {
            std::reverse(out, out + n);
            *count_out = n;
            return out;
        }
        out[n++] = v;
    }
    free(out);
    return nullptr;
}

// Changes the first edge from node to neighbour, not the one leading back. A weight taken below
// zero closes the edge, since search skips it.
int Graph::modify_weight(int node, int neighbour, float delta) {
    if (!nodes || node < 0 || node >= count) return 1;
    for (int k = 0; k < nodes[node].count && k < 8; k++)
        if (nodes[node].edges[k].neighbour == neighbour) {
            nodes[node].edges[k].weight += delta;
            // Taking a 600-unit edge from weight 2 to 1 doubles its distance per weight; with the
            // old scale the estimate could exceed the true remaining cost.
            if (loaded_positions) loaded_scale = longest_step(loaded_positions);  // a lighter edge may go further
            return 0;
        }
    return 1;
}

// ---- building and printing

int navdata_to_graph(ref_t*& positions, graph_node_t*& nodes, std::vector<Entity*>& entities, int first) {
    // Both stay null when there is no navpoint to build from; otherwise they are new[] arrays of
    // the returned count.
    positions = nullptr;
    nodes = nullptr;
    if (first < 0 || (size_t)first >= entities.size()) return 0;
    int count = 0;
    for (size_t i = (size_t)first; i < entities.size(); i++)
        if (is_navpoint(entities[i]))
            count++;
        else
            debugf("Navigation: entity %zu is not a navpoint; skipped\n", i);
    if (count == 0) return 0;
    positions = new ref_t[(size_t)count];
    nodes = new graph_node_t[(size_t)count];
    memset(nodes, 0, sizeof(graph_node_t) * (size_t)count);
    int n = 0;
    for (size_t i = (size_t)first; i < entities.size(); i++) {
        const Entity* e = entities[i];
        if (!is_navpoint(e)) continue;
        positions[n] = ref_t{(int)e->position.x, (int)e->position.y, (int)e->position.z};
        // A node's number is its place among the navpoints, whatever its name says, while
        // neighbours are found by the number in the name. The two agree only while nav0, nav1 and
        // so on follow in list order.
        long own = n;
        if (!nav_number(e->keys->targetname, own) || own != n)
            debugf("Navigation: navpoint %d is named \"%s\", not nav%d\n", n, e->keys->targetname, n);
        // strtok_r cuts up the text it reads, so it works on a copy and the entity's keys stay
        // whole.
        char names[sizeof(e->keys->target)];
        snprintf(names, sizeof(names), "%s", e->keys->target);
        char* rest = nullptr;
        for (char* name = strtok_r(names, " ", &rest); name; name = strtok_r(nullptr, " ", &rest)) {
            if (nodes[n].count == 8) {
                debugf("Navigation: nav%d names more than eight neighbours; the first eight are kept\n", n);
                break;
            }
            long v = -1;
            if (!nav_number(name, v) || v < 0 || v >= count) {
                debugf("Navigation: nav%d names \"%s\", not a node of the %d; skipped\n", n, name, count);
                continue;
            }
            // The edge leads one way; the other node must name this one for a way back. At weight
            // 1 each, a path's cost is its number of steps until modify_weight changes one.
            nodes[n].edges[nodes[n].count++] = graph_edge_t{n, (int)v, 1.0f};
        }
        n++;
    }
    return count;
}

void print_graph(const graph_node_t* nodes, int count) {
    if (!nodes) return;
    for (int i = 0; i < count; i++) {
        // The printed name is read from the first edge, so a node without edges is passed over.
        if (nodes[i].count <= 0) continue;
        printf("node %d: nav%d\n", i, nodes[i].edges[0].own);
        for (int k = 0; k < nodes[i].count && k < 8; k++)
            printf("\tPath from nav%d to nav%d weight %3.3f\n", nodes[i].edges[k].own, nodes[i].edges[k].neighbour,
                   (double)nodes[i].edges[k].weight);
    }
}
