// The navigation graph and its path finding.
#pragma once

class Graph {
public:
    int num_nodes = 0;
};
