// The OpenGL enum values that shared code passes to Graphics. Spelled exactly as the GL headers
// spell them, so including both is an identical redefinition; the server build has no GL headers.
#pragma once

#ifndef GL_NEVER
#define GL_NEVER 0x0200
#define GL_LESS 0x0201
#define GL_EQUAL 0x0202
#define GL_LEQUAL 0x0203
#define GL_GREATER 0x0204
#define GL_NOTEQUAL 0x0205
#define GL_GEQUAL 0x0206
#define GL_ALWAYS 0x0207
#endif
#ifndef GL_FRONT
#define GL_FRONT 0x0404
#define GL_BACK 0x0405
#endif
#ifndef GL_KEEP
#define GL_KEEP 0x1E00
#define GL_REPLACE 0x1E01
#define GL_INCR 0x1E02
#define GL_DECR 0x1E03
#endif
#ifndef GL_INCR_WRAP
#define GL_INCR_WRAP 0x8507
#define GL_DECR_WRAP 0x8508
#endif
#ifndef GL_RED
#define GL_RED 0x1903
#endif
#ifndef GL_RGB
#define GL_RGB 0x1907
#define GL_RGBA 0x1908
#endif
#ifndef GL_RGB8
#define GL_RGB8 0x8051
#define GL_RGBA8 0x8058
#endif
#ifndef GL_DEPTH_COMPONENT
#define GL_DEPTH_COMPONENT 0x1902
#endif
