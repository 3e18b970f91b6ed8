// Object names the current context knows among the first few thousand: a count that grows over
// repeated loads is a leak of framebuffers or textures.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

inline int live_framebuffers(GLuint below = 2000) {
    int n = 0;
    for (GLuint name = 1; name < below; name++) n += glIsFramebuffer(name) ? 1 : 0;
    return n;
}

inline int live_textures(GLuint below = 4000) {
    int n = 0;
    for (GLuint name = 1; name < below; name++) n += glIsTexture(name) ? 1 : 0;
    return n;
}
