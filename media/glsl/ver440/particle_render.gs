#version 440 core
// Each point becomes a quad spanned by u_quad1 and u_quad2 times its size, moved by the shifts.
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

in vec3 point_position[];
in float point_size[];
in vec4 point_color[];
in float point_emitter[];

uniform mat4 u_mvp;
uniform vec3 u_quad1;
uniform vec3 u_quad2;
uniform float u_xshift;
uniform float u_yshift;
uniform float u_zshift;

out vec2 tex_coord;
out vec4 color;

void main() {
    if (point_emitter[0] == 1.0) return;  // the emitter record itself is not drawn
    vec3 centre = point_position[0] + vec3(u_xshift, u_yshift, u_zshift);
    float s = point_size[0];
    const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
    for (int i = 0; i < 4; i++) {
        vec3 p = centre + (u_quad1 * corners[i].x + u_quad2 * corners[i].y) * s;
        gl_Position = u_mvp * vec4(p, 1.0);
        tex_coord = corners[i] * 0.5 + 0.5;
        color = point_color[0];
        EmitVertex();
    }
    EndPrimitive();
}
