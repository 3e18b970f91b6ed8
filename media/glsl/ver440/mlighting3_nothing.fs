#version 440 core
// The plain scene: the bound stage textures with their texture-coordinate effects and alpha
// tests, times the ambient level and the baked light (the lightmap, or the vertex colour where
// there is none) as the full program takes them. No point lights, shadows, fog or tone mapping.
in vec3 position;
in vec2 tex_coord;
in vec2 light_coord;
in vec3 normal;
in vec4 vertex_color;
in vec4 tangent;

uniform sampler2D tex[4];
uniform sampler2D texture_lightmap;
uniform vec2 u_tcmod_scroll[4];
uniform vec2 u_tcmod_scale[4];
uniform float u_tcmod_sin[4];
uniform float u_tcmod_cos[4];
uniform float u_rgbgen_scale[4];
uniform int u_alphatest[4];
uniform float u_alpha;
uniform float u_ambient;
uniform float u_lightmap;
uniform float u_contrast;
uniform float u_overbright;
uniform int u_lightmap_stage;

layout(location = 0) out vec4 frag_color;
layout(location = 1) out vec4 frag_data;

void main() {
    vec3 rgb = vec3(0.0);
    float alpha = 1.0;
    for (int k = 0; k < 4; k++) {
        vec2 tc = (u_lightmap_stage != 0 ? light_coord : tex_coord) - 0.5;
        tc = vec2(tc.x * u_tcmod_cos[k] - tc.y * u_tcmod_sin[k], tc.x * u_tcmod_sin[k] + tc.y * u_tcmod_cos[k]);
        tc = tc * u_tcmod_scale[k] + 0.5 + u_tcmod_scroll[k];
        vec4 s = texture(tex[k], tc);
        if (u_alphatest[k] == 1 && s.a <= 0.0) discard;
        if (u_alphatest[k] == 2 && s.a >= 0.5) discard;
        if (u_alphatest[k] == 3 && s.a < 0.5) discard;
        rgb += s.rgb * u_rgbgen_scale[k];
        alpha = min(alpha, s.a);
    }
    // As in the full program: a lightmap stage (1) draws its stage texture, the lightmap, as its
    // colour, one of a face without a lightmap (2) its vertex light; an empty lightmap unit reads
    // as a 1 x 1 (or 0 x 0) texture and the vertex colour stands in.
    vec3 baked = vertex_color.a > 0.0 ? vertex_color.rgb : vec3(1.0);
    if (u_lightmap_stage == 1) baked = rgb;
    else if (u_lightmap_stage == 0 && textureSize(texture_lightmap, 0).x > 1)
        baked = texture(texture_lightmap, light_coord).rgb;
    if (u_lightmap_stage != 0) rgb = vec3(1.0);
    vec3 light = vec3(u_ambient) + baked * (u_lightmap * u_contrast * u_overbright);
    float brightest = max(light.r, max(light.g, light.b));
    if (brightest > 1.0) light /= brightest;
    frag_color = vec4(rgb * light, u_alpha < 0.0 ? 1.0 : alpha * u_alpha);
    frag_data = vec4(normalize(normal), 1.0 / gl_FragCoord.w);
}
