#include "render/md5model.h"

#include "engine/common.h"

bool MD5Model::load(const char* mesh, const char**, int, Graphics&, int) {
    debugf("MD5 models are not read yet: %s\n", mesh);
    return false;
}
void MD5Model::destroy() { loaded = false; }
