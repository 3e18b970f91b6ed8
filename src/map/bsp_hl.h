// The Source-engine map loader.
#pragma once

class HLBsp {
public:
    bool loaded = false;
};
