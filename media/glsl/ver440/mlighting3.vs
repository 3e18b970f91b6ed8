#version 440 core
// The scene program's vertex stage: positions stay in the coordinates the lights were given in
// (world for the map, the entity's frame for models).
in vec3 attr_position;
in vec2 attr_TexCoord;
in vec2 attr_LightCoord;
in vec3 attr_normal;
in float attr_color;
in vec4 attr_tangent;

uniform mat4 mvp;
uniform vec4 u_clip0;
uniform vec4 u_clip1;
uniform vec4 u_clip2;
uniform vec4 u_clip3;

out vec3 position;
out vec2 tex_coord;
out vec2 light_coord;
out vec3 normal;
out vec4 vertex_color;
out vec4 tangent;
out float gl_ClipDistance[4];

// The packed colour arrives as the int's value; its bytes are red, green, blue, alpha.
vec4 unpack_color(float value) {
    int c = int(value);
    return vec4(float(c & 255), float((c >> 8) & 255), float((c >> 16) & 255), float((c >> 24) & 255)) / 255.0;
}

void main() {
    vec4 p = vec4(attr_position, 1.0);
    gl_Position = mvp * p;
    gl_ClipDistance[0] = dot(p, u_clip0);
    gl_ClipDistance[1] = dot(p, u_clip1);
    gl_ClipDistance[2] = dot(p, u_clip2);
    gl_ClipDistance[3] = dot(p, u_clip3);
    position = attr_position;
    tex_coord = attr_TexCoord;
    light_coord = attr_LightCoord;
    normal = attr_normal;
    vertex_color = unpack_color(attr_color);
    tangent = attr_tangent;
}
