#version 440 core
// A textured quad or mesh through one matrix.
in vec3 attr_position;
in vec2 attr_TexCoord;
in float attr_color;

uniform mat4 mvp;

out vec2 tex_coord;

void main() {
    gl_Position = mvp * vec4(attr_position, 1.0);
    tex_coord = attr_TexCoord;
}
