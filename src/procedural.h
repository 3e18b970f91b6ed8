// Meshes built in code: the spiral and lightning particle paths and the sky sphere.
#pragma once

class Graphics;

void gen_spiral(Graphics& gfx, unsigned& ibo, unsigned& vbo);
void gen_lightning(Graphics& gfx, unsigned& ibo, unsigned& vbo);
void make_skybox(Graphics& gfx, unsigned& num_verts, unsigned& num_indices, int& vbo, int& ibo, bool sphere);
