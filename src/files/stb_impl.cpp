// The one translation unit that holds the stb decoders' bodies (image and Ogg Vorbis). Everyone
// else includes <stb_image.h> and, for Vorbis, defines STB_VORBIS_HEADER_ONLY first.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include <stb_image.h>
#include <stb_vorbis.h>
