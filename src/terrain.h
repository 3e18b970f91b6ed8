// Height-mapped terrain.
#pragma once

class Terrain {
public:
    bool loaded = false;
};
