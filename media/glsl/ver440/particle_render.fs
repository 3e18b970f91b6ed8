#version 440 core
in vec2 tex_coord;
in vec4 color;

uniform sampler2D u_texture0;

out vec4 frag_color;

void main() { frag_color = texture(u_texture0, tex_coord) * color; }
