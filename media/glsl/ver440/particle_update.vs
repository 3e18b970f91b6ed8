#version 440 core
// One particle record (a vertex_t) handed on to the geometry stage that steps it.
in vec3 attr_position;
in vec2 attr_TexCoord;
in vec2 attr_LightCoord;
in vec3 attr_velocity;
in float attr_color;
in vec4 attr_tangent;

out vec3 step_position;
out vec2 step_TexCoord;
out vec2 step_LightCoord;
out vec3 step_velocity;
flat out int step_color;
out vec4 step_tangent;

void main() {
    step_position = attr_position;
    step_TexCoord = attr_TexCoord;
    step_LightCoord = attr_LightCoord;
    step_velocity = attr_velocity;
    step_color = int(attr_color);
    step_tangent = attr_tangent;
}
