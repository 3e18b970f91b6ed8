// A height-mapped sphere (planet).
#pragma once

class IsoSphere {
public:
    bool loaded = false;
};
