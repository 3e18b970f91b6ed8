// A point light with its cube shadow maps.
#pragma once

class Light {
public:
    bool active = false;
};
