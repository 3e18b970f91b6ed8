// The client's texture upload: every image found is decoded and handed to the GPU.
#include "files/files.h"

int upload_texture(Graphics& gfx, const unsigned char* data, int size, bool clamp, int anisotropy) {
    return decode_and_upload(gfx, data, size, clamp, anisotropy);
}

const bool upload_decodes_textures = true;
