#version 440 core
// The lit scene: the sum of the bound stage textures (each with its texture-coordinate effects,
// colour scale and alpha test) times the light, then brightness, exposure, tone mapping and fog.
// The second target gets the normal and the view depth.
//
// The light is the ambient level, the baked light and the point lights, darkened by the shadow
// maps. Baked light is the lightmap, or the vertex colour of a surface without one; a map stores
// it dim, and the map's overbright factor, the lightmap level and the contrast scale it up.
// The sum is clamped by its brightest channel: a surface shows at most its texture, with the
// light's hue, and is never burnt to white by its lighting. A stage that is not lit (a shader's
// texture and effect stages, the sky) is drawn with ambient 1 and nothing else: its texels come
// out unchanged.
in vec3 position;
in vec2 tex_coord;
in vec2 light_coord;
in vec3 normal;
in vec4 vertex_color;
in vec4 tangent;

uniform sampler2D tex[4];
uniform sampler2D texture_lightmap;
uniform sampler2D texture_normalmap;
uniform sampler2D depth[18];
uniform mat4 shadow_matrix[18];
uniform int u_shadow_light[18];

uniform vec2 u_tcmod_scroll[4];
uniform vec2 u_tcmod_scale[4];
uniform float u_tcmod_sin[4];
uniform float u_tcmod_cos[4];
uniform int u_env[4];
uniform int u_water[4];
uniform float u_rgbgen_scale[4];
uniform int u_alphatest[4];

uniform float u_alpha;
uniform int u_portal;
uniform bool u_normalmap;
uniform int u_time;
uniform float u_ambient;
uniform float u_lightmap;
uniform float u_brightness;
uniform float u_exposure;
uniform float u_contrast;
uniform float u_shadowmap;
uniform int u_lightmap_stage;
uniform float u_overbright;
uniform int u_depth;
uniform int u_num_lights;
uniform int u_num_shadowmap;
uniform vec4 u_position[64];
uniform vec4 u_color[64];
uniform int u_tone;
uniform float u_fog;
uniform float u_fog_start;
uniform float u_fog_end;
uniform vec3 u_fog_color;

layout(location = 0) out vec4 frag_color;
layout(location = 1) out vec4 frag_data;

vec3 surface_normal() {
    vec3 n = normalize(normal);
    if (u_normalmap && textureSize(texture_normalmap, 0).x > 1 && length(tangent.xyz) > 0.0) {
        vec3 t = normalize(tangent.xyz - n * dot(n, tangent.xyz));
        vec3 b = cross(n, t) * (tangent.w < 0.0 ? -1.0 : 1.0);
        vec3 m = texture(texture_normalmap, tex_coord).xyz * 2.0 - 1.0;
        n = normalize(mat3(t, b, n) * m);
    }
    return n;
}

vec2 stage_coord(int k, vec3 n) {
    vec2 tc = u_lightmap_stage != 0 ? light_coord : tex_coord;
    if (u_env[k] != 0) tc = n.xz * 0.5 + 0.5;
    if (u_portal != 0) tc = gl_FragCoord.xy / vec2(max(textureSize(tex[k], 0), ivec2(1)));
    vec2 c = tc - 0.5;
    tc = vec2(c.x * u_tcmod_cos[k] - c.y * u_tcmod_sin[k], c.x * u_tcmod_sin[k] + c.y * u_tcmod_cos[k]);
    tc = tc * u_tcmod_scale[k] + 0.5 + u_tcmod_scroll[k];
    if (u_water[k] != 0) {
        float t = float(u_time) * 0.008;
        tc += vec2(sin(tc.y * 6.2831853 + t), sin(tc.x * 6.2831853 + t)) * 0.03;
    }
    return tc;
}

// A cube face's depth (projection near 1, far 2001) back to the distance along its axis.
float face_distance(float depth01) {
    float z = depth01 * 2.0 - 1.0;
    return 4002.0 / (2002.0 - z * 2000.0);
}

// How much of light k reaches this point past its shadow maps: a map darkens only the light it
// was drawn from. Distances are compared, not depths, with a margin that grows with distance, so
// far surfaces do not shadow themselves.
float light_visibility(int light) {
    int count = clamp(u_num_shadowmap, 0, 18);
    for (int k = 0; k < count; k++) {
        if (u_shadow_light[k] != light || textureSize(depth[k], 0).x <= 1) continue;
        vec4 sc = shadow_matrix[k] * vec4(position, 1.0);
        if (sc.w <= 0.0) continue;
        vec3 p = sc.xyz / sc.w;
        if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0)))) continue;
        float here = face_distance(p.z);
        if (face_distance(texture(depth[k], p.xy).r) + 2.0 + here * 0.02 < here)
            return 1.0 - clamp(u_shadowmap, 0.0, 1.0);
    }
    return 1.0;
}

void main() {
    vec3 n = surface_normal();
    float view_depth = 1.0 / gl_FragCoord.w;
    if (u_depth != 0) {
        frag_color = vec4(vec3(gl_FragCoord.z), 1.0);
        frag_data = vec4(n, view_depth);
        return;
    }

    vec3 rgb = vec3(0.0);
    float alpha = 1.0;
    for (int k = 0; k < 4; k++) {
        vec4 s = texture(tex[k], stage_coord(k, n));
        if (u_alphatest[k] == 1 && s.a <= 0.0) discard;
        if (u_alphatest[k] == 2 && s.a >= 0.5) discard;
        if (u_alphatest[k] == 3 && s.a < 0.5) discard;
        rgb += s.rgb * u_rgbgen_scale[k];
        alpha = min(alpha, s.a);
    }

    // A lightmap stage (1) draws the lightmap itself, its stage texture, as its colour; one of a
    // face without a lightmap (2) draws the face's vertex light. Otherwise the baked light is the
    // lightmap unit's: an empty unit reads as a 1 x 1 (or 0 x 0) texture, real lightmaps are
    // larger, and without one the vertex colour lights.
    vec3 vertex_light = vertex_color.a > 0.0 ? vertex_color.rgb : vec3(1.0);
    vec3 baked = vertex_light;
    if (u_lightmap_stage == 1) baked = rgb;
    else if (u_lightmap_stage == 0 && textureSize(texture_lightmap, 0).x > 1)
        baked = texture(texture_lightmap, light_coord).rgb;
    if (u_lightmap_stage != 0) rgb = vec3(1.0);
    vec3 light = vec3(u_ambient) + baked * (u_lightmap * u_contrast * u_overbright);
    // What the shadow maps block of each light is kept apart: the point keeps, after the clamp,
    // the share of its light that still reaches it.
    vec3 blocked = vec3(0.0);
    int lights = clamp(u_num_lights, 0, 64);
    for (int k = 0; k < lights; k++) {
        vec3 to_light = u_position[k].w == 0.0 ? u_position[k].xyz : u_position[k].xyz - position;
        float d = length(to_light);
        if (d <= 0.0001) continue;
        float reach = max(u_color[k].w * 1000.0, 1.0);
        float fall = u_position[k].w == 0.0 ? 1.0 : clamp(1.0 - d / reach, 0.0, 1.0);
        vec3 term = u_color[k].rgb * max(dot(n, to_light / d), 0.0) * fall * fall;
        light += term;
        if (u_num_shadowmap > 0 && term != vec3(0.0)) blocked += term * (1.0 - light_visibility(k));
    }
    float brightest = max(light.r, max(light.g, light.b));
    vec3 reaching = (light - blocked) / max(light, vec3(0.0001));
    if (brightest > 1.0) light /= brightest;
    light *= reaching;

    vec3 c = rgb * light + vec3(u_brightness);
    c = max(c, vec3(0.0)) * u_exposure;
    if (u_tone == 1) c = 1.0 - exp(-c);
    else if (u_tone == 2) c = c / (1.0 + c);
    if (u_fog > 0.0) {
        float f = clamp((view_depth - u_fog_start) / max(u_fog_end - u_fog_start, 1.0), 0.0, 1.0) * u_fog;
        c = mix(c, u_fog_color, f);
    }
    frag_color = vec4(c, u_alpha < 0.0 ? 1.0 : alpha * u_alpha);
    frag_data = vec4(n, view_depth);
}
