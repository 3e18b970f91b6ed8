// An animated MD5 model: the mesh every player body is drawn with.
#pragma once

class Graphics;

class MD5Model {
public:
    bool loaded = false;
    bool load(const char* mesh, const char** animations, int count, Graphics& gfx, int anisotropy);
    void destroy();
};
