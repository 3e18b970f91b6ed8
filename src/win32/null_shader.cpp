// The server build's programs: nothing is read or compiled, every init reports success.
#include "shader.h"

// These bodies give the server build the same symbols to link against while holding no state, so
// the calls can come in any order or be repeated without effect.
void Shader::Select() {}
Shader::~Shader() {}
int Shader::init(Graphics*, const char*, const char*, const char*) { return 0; }
void Shader::destroy() {}

// The Graphics pointer is never looked at here, so these calls work without a renderer.
int Global::init(Graphics*) { return 0; }
void Global::prelink() {}
int mFont::init(Graphics*) { return 0; }
void mFont::prelink() {}
int Post::init(Graphics*) { return 0; }
void Post::prelink() {}
int mLight2::init(Graphics*, bool) { return 0; }
void mLight2::prelink() {}
int ParticleUpdate::init(Graphics*) { return 0; }
void ParticleUpdate::prelink() {}
int ParticleRender::init(Graphics*) { return 0; }
void ParticleRender::prelink() {}
int ScreenSpace::init(Graphics*) { return 0; }
void ScreenSpace::prelink() {}
