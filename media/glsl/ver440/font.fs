#version 440 core
in vec2 tex_coord;
in vec4 vertex_color;

uniform sampler2D texture0;
uniform vec3 u_color;

out vec4 frag_color;

void main() {
    vec4 glyph = texture(texture0, tex_coord);
    frag_color = glyph * vec4(u_color, 1.0) * vertex_color;
}
