#version 440 core
// Ambient occlusion from the scene's second target (normal in xyz, view depth in w): each sample
// vector of the kernel, turned around the surface normal, looks at a neighbour; neighbours nearer
// to the eye than the centre by more than a little darken the centre.
in vec2 tex_coord;

layout(binding = 0) uniform sampler2D scene_color;
layout(binding = 1) uniform sampler2D scene_data;

layout(std140, binding = 0) uniform ssao_kernel {
    vec4 samples[256];
    vec4 random_vectors[256];
};

uniform float ssao_radius;
uniform float object_level;
uniform float ssao_level;
uniform int randomize_points;
uniform uint point_count;
uniform uint u_width;
uniform uint u_height;

out vec4 frag_color;

void main() {
    vec4 color = texture(scene_color, tex_coord);
    vec4 centre = texture(scene_data, tex_coord);
    vec3 normal = length(centre.xyz) > 0.0 ? normalize(centre.xyz) : vec3(0.0, 0.0, 1.0);
    uint count = min(point_count, 256u);
    uvec2 pixel = uvec2(tex_coord * vec2(float(u_width), float(u_height)));
    vec3 turn = randomize_points != 0 ? random_vectors[(pixel.x * 7u + pixel.y * 13u) % 256u].xyz * 2.0 - 1.0
                                      : vec3(1.0, 0.0, 0.0);
    vec3 tangent = normalize(turn - normal * dot(turn, normal) + vec3(1e-4, 0.0, 0.0));
    vec3 bitangent = cross(normal, tangent);
    mat3 frame = mat3(tangent, bitangent, normal);
    float occlusion = 0.0;
    for (uint i = 0u; i < count; i++) {
        vec3 dir = frame * samples[i].xyz;
        vec2 tc = tex_coord + dir.xy * ssao_radius;
        float depth = texture(scene_data, tc).w;
        float difference = centre.w - depth;
        if (difference > 0.01 * object_level && difference < 50.0) occlusion += 1.0;
    }
    float ao = count > 0u ? 1.0 - occlusion / float(count) : 1.0;
    frag_color = vec4(color.rgb * mix(1.0, ao, clamp(ssao_level, 0.0, 1.0)), 1.0);
}
