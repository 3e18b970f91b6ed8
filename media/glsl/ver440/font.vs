#version 440 core
// One glyph of the 16 x 16 atlas on the unit quad: its top left corner at (u_xpos, u_ypos) in clip
// coordinates, u_scale screen fractions wide and high.
in vec3 attr_position;
in vec2 attr_TexCoord;
in float attr_color;

uniform float u_scale;
uniform float u_row;
uniform float u_col;
uniform float u_xpos;
uniform float u_ypos;

out vec2 tex_coord;
out vec4 vertex_color;

// The packed colour arrives as the int's value; its bytes are red, green, blue, alpha.
vec4 unpack_color(float value) {
    int c = int(value);
    return vec4(float(c & 255), float((c >> 8) & 255), float((c >> 16) & 255), float((c >> 24) & 255)) / 255.0;
}

void main() {
    vec2 corner = attr_position.xy * 0.5 + 0.5;  // 0..1 across the quad, y up
    vec2 size = vec2(2.0 * u_scale);
    gl_Position = vec4(u_xpos + corner.x * size.x, u_ypos - (1.0 - corner.y) * size.y, 0.0, 1.0);
    tex_coord = vec2(u_col, u_row) + attr_TexCoord * 0.0625;
    vertex_color = unpack_color(attr_color);
}
