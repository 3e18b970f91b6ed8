/*
 * Loads nothing: load logs the path and returns false, and both getters leave their arguments
 * untouched.
 */
#include "model.h"

#include "common.h"
#include "frame.h"

Model::Model() {}
Model::~Model() {}

bool Model::load(Graphics&, const char* path) {
    debugf("Model loading is not available yet: %s\n", path);
    return false;
}

void Model::get_matrix(matrix4&, vec3&) {}
void Model::get_frame(Frame&) {}
