// A height-mapped cube.
#pragma once

class IsoCube {
public:
    bool loaded = false;
};
