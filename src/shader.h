// The GLSL programs. The client's bodies are in shader_opengl.cpp, the server build's empty ones
// in win32/null_shader.cpp.
#pragma once

class Graphics;

class Shader {
public:
    int program = -1;  // -1 when the program is not usable
    Graphics* gfx = nullptr;

    virtual void Select();
    virtual ~Shader();
    // Called between attaching and linking: subclasses bind their attribute locations.
    virtual void prelink() = 0;
    int init(Graphics* gfx, const char* vertex, const char* geometry, const char* fragment);
    void destroy();
};

class Global : public Shader {
public:
    int init(Graphics* gfx);
    void prelink() override;
};

class mFont : public Shader {
public:
    int init(Graphics* gfx);
    void prelink() override;
};

class Post : public Shader {
public:
    int init(Graphics* gfx);
    void prelink() override;
};

class mLight2 : public Shader {
public:
    int init(Graphics* gfx, bool flag = false);
    void prelink() override;
};

class ParticleUpdate : public Shader {
public:
    int init(Graphics* gfx);
    void prelink() override;
};

class ParticleRender : public Shader {
public:
    int init(Graphics* gfx);
    void prelink() override;
};

class ScreenSpace : public Shader {
public:
    int init(Graphics* gfx);
    void prelink() override;
};
