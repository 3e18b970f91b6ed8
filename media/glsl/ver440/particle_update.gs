#version 440 core
// One step of one particle. A record whose lightmap coordinate x is 1 is an emitter: it stays and
// gives birth to u_emit_births new particles at the emitter position. Any other record is a
// particle whose texture coordinate x is the life left in seconds: it falls under gravity and is
// dropped when its life runs out. The tangent's x is the particle size.
layout(points) in;
layout(points, max_vertices = 9) out;

in vec3 step_position[];
in vec2 step_TexCoord[];
in vec2 step_LightCoord[];
in vec3 step_velocity[];
flat in int step_color[];
in vec4 step_tangent[];

out vec3 vary_position;
out vec2 vary_TexCoord;
out vec2 vary_LightCoord;
out vec3 vary_velocity;
flat out int vary_color;
out vec4 vary_tangent;

uniform vec3 u_emit_position;
uniform vec3 u_emit_vel_min;
uniform vec3 u_emit_vel_range;
uniform vec3 u_gravity;
uniform vec3 u_seed;
uniform float u_emit_size;
uniform float u_emit_life_min;
uniform float u_emit_life_range;
uniform float u_delta_time;
uniform int u_emit_color;
uniform uint u_emit_num;
uniform uint u_emit_births;

const int max_births = 8;  // the emitter's own record and its births fill max_vertices

float random(vec2 co) { return fract(sin(dot(co, vec2(12.9898, 78.233))) * 43758.5453); }

vec3 random3(float salt) {
    vec2 base = vec2(float(gl_PrimitiveIDIn), salt) + u_seed.xy;
    return vec3(random(base + u_seed.z), random(base * 1.37 + 3.1), random(base * 0.71 + 7.3));
}

void main() {
    if (step_LightCoord[0].x == 1.0) {
        vary_position = step_position[0];
        vary_TexCoord = step_TexCoord[0];
        vary_LightCoord = step_LightCoord[0];
        vary_velocity = step_velocity[0];
        vary_color = step_color[0];
        vary_tangent = step_tangent[0];
        EmitVertex();
        EndPrimitive();
        // A count of 0 stops the births too.
        int n = u_emit_num > 0u ? min(int(u_emit_births), max_births) : 0;
        for (int i = 0; i < n; i++) {
            vary_position = u_emit_position;
            vary_velocity = u_emit_vel_min + u_emit_vel_range * random3(float(i));
            vary_TexCoord = vec2(u_emit_life_min + u_emit_life_range * random3(float(i) + 0.5).x, 0.0);
            vary_LightCoord = vec2(0.0);
            vary_color = u_emit_color;
            vary_tangent = vec4(u_emit_size, 0.0, 0.0, 0.0);
            EmitVertex();
            EndPrimitive();
        }
        return;
    }
    float life = step_TexCoord[0].x - u_delta_time;
    if (life <= 0.0) return;
    vec3 velocity = step_velocity[0] + u_gravity * u_delta_time;
    vary_position = step_position[0] + velocity * u_delta_time;
    vary_velocity = velocity;
    vary_TexCoord = vec2(life, step_TexCoord[0].y);
    vary_LightCoord = step_LightCoord[0];
    vary_color = step_color[0];
    vary_tangent = step_tangent[0];
    EmitVertex();
    EndPrimitive();
}
