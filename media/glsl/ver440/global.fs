#version 440 core
in vec2 tex_coord;

uniform sampler2D texture0;
// Non-zero: the texture holds depth, shown as grey.
uniform int u_depth;

out vec4 frag_color;

void main() {
    vec4 c = texture(texture0, tex_coord);
    frag_color = u_depth != 0 ? vec4(vec3(c.r), 1.0) : c;
}
