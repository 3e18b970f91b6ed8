#version 440 core
// Points handed on to the geometry stage that spans each into a quad.
in vec3 attr_position;
in vec2 attr_TexCoord;
in vec2 attr_LightCoord;
in vec3 attr_velocity;
in float attr_color;
in vec4 attr_tangent;

out vec3 point_position;
out float point_size;
out vec4 point_color;
out float point_emitter;

vec4 unpack_color(float value) {
    int c = int(value);
    return vec4(float(c & 255), float((c >> 8) & 255), float((c >> 16) & 255), float((c >> 24) & 255)) / 255.0;
}

void main() {
    point_position = attr_position;
    point_size = attr_tangent.x > 0.0 ? attr_tangent.x : 1.0;
    vec4 c = unpack_color(attr_color);
    // A colour with no red, green or blue (as the trails carry) draws the texture as it is.
    point_color = dot(c.rgb, vec3(1.0)) > 0.0 ? vec4(c.rgb, 1.0) : vec4(1.0);
    point_emitter = attr_LightCoord.x;
}
