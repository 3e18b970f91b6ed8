#version 440 core
// The ambient-occlusion pass on the unit quad.
in vec3 attr_position;
in vec2 attr_TexCoord;

out vec2 tex_coord;

void main() {
    gl_Position = vec4(attr_position.xy, 0.0, 1.0);
    tex_coord = attr_TexCoord;
}
