// The server build's programs: nothing is read or compiled, every init reports success and every
// upload does nothing.
#include "render/shader.h"

#include "render/graphics.h"

void Shader::Select() {}
// Nothing was acquired by init, so there is nothing to release, whether or not destroy was called.
Shader::~Shader() {}
// Success is 0, as for the other init bodies here. The Graphics pointer and the names are ignored,
// so a missing shader cannot be noticed in this build.
int Shader::init(Graphics*, const char*, const char*, const char*) { return 0; }
void Shader::destroy() {}

int mFont::init(Graphics*) { return 0; }
void mFont::prelink() {}
// Values handed to the Params calls are dropped, not stored, so nothing set through them can be
// read back later.
void mFont::Params(char, float, float, float, vec3&) {}

int Global::init(Graphics*) { return 0; }
void Global::prelink() {}
void Global::Params(matrix4&, int) {}

int Post::init(Graphics*) { return 0; }
void Post::prelink() {}
void Post::Params(int, int) {}
void Post::BloomParams(int, float, float, float, int, int) {}
void Post::resize(int, int) {}

int ScreenSpace::init(Graphics*) { return 0; }
void ScreenSpace::prelink() {}
void ScreenSpace::Params(float, float, float, bool, int, int, int) {}

ParticleUpdate::ParticleUpdate() {
    // The seeds are value-initialised even though step does not use them here, so the array has a
    // defined content from construction on.
    for (vertex_t& v : seeds) v = vertex_t();
}
int ParticleUpdate::init(Graphics*) { return 0; }
void ParticleUpdate::prelink() {}
// The emitter is taken by reference but left unchanged, as it is in step.
void ParticleUpdate::Params(emitter_t&) {}
// No particle moves: the count stays and the buffer handed back is the one held (none is made).
int ParticleUpdate::step(Graphics&, emitter_t&) { return front; }
int ParticleRender::init(Graphics*) { return 0; }
void ParticleRender::prelink() {}
void ParticleRender::Params(matrix4&, vec3&, vec3&, float, float, float) {}
// Still one draw, so that the draw counters count what would have been drawn.
void ParticleRender::render(Graphics& gfx, int start, int, int count) {
    // A negative count is raised to 0 before the cast, since -1 as unsigned would be 4294967295.
    // DrawArrayPoint adds one draw whatever the count, so an empty emitter still counts as a draw,
    // and the triangle total does not move.
    gfx.DrawArrayPoint(start, 0, count > 0 ? (unsigned)count : 0u, count);
}

// As with the other programs, 0 is returned without touching the device; the flag makes no
// difference.
int mLight2::init(Graphics*, bool) { return 0; }
void mLight2::prelink() {}
void mLight2::Select() {}
// The light list is neither read nor changed, so null entries or an empty list make no difference
// here.
void mLight2::Params(matrix4&, std::vector<Light*>&, unsigned long, vec3&, int) {}
void mLight2::set_light(float, float, int) {}
void mLight2::set_fog(float, float, float, vec3&) {}
void mLight2::set_clip(vec4*) {}
void mLight2::set_matrix(matrix4&) {}
void mLight2::set_shadow_matrix(int, matrix4&) {}
void mLight2::set_shadow_light(int, int) {}
void mLight2::set_alpha(float) {}
void mLight2::set_lightmap(float) {}
void mLight2::set_lightmap_stage(int) {}
void mLight2::set_overbright(float) {}
void mLight2::set_normalmap(int) {}
void mLight2::set_num_shadowmap(int) {}
void mLight2::set_tone(int) {}
void mLight2::set_depth(int) {}
void mLight2::portal(int) {}
void mLight2::set_ambient(float) {}
void mLight2::set_brightness(float) {}
void mLight2::set_exposure(float) {}
void mLight2::set_contrast(float) {}
void mLight2::set_shadowmap(float) {}
void mLight2::set_max(int) {}
// The stage effects from here on ignore their stage index too, so no index is out of range for
// these bodies.
void mLight2::tcmod_scroll(vec2&, int) {}
void mLight2::tcmod_scale(vec2&, int) {}
void mLight2::tcmod_rotate(float, int) {}
void mLight2::rgbgen_scale(int, float) {}
void mLight2::envmap(int, int) {}
void mLight2::turb(int, int) {}
void mLight2::alphatest(int, int) {}
void mLight2::tcmod_stretch(const wave_form_t&, int, int) {}
void mLight2::rgbgen_wave(const wave_form_t&, int, int) {}
