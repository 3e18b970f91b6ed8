// The server build's texture upload: the server draws nothing, so an image that was found is not
// decoded; -1 tells the caller it exists.
#include "files/files.h"

int upload_texture(Graphics&, const unsigned char* data, int, bool, int) { return data ? -1 : 0; }

const bool upload_decodes_textures = false;
