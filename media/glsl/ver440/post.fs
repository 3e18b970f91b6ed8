#version 440 core
// The post effects by number: 0 colour grade, 1 blur, 2 emboss, 3 bloom blur (u_dir 0 across,
// 1 down), 4 composite of the scene and the effect images, 5 bright pass of the scene (depth in
// texture1), 6 the bright pass into half size (u_xres x u_yres the scene's size), 7 radial sky
// rays, 8 half size of texture0 (the bloom's chain), 9 underwater wave, 10 the effect part of
// the composite alone (added over the scene by blending).
in vec2 tex_coord;

uniform sampler2D texture0;
uniform sampler2D texture1;
uniform sampler2D texture2;
uniform vec2 tc_offset[9];
uniform int u_type;
uniform int u_time;
uniform int u_dir;
uniform int u_xres;
uniform int u_yres;
uniform float u_amount;
uniform float u_strength;
uniform float u_scale;

out vec4 frag_color;

// Bright parts of the scene; the sky (depth at the far plane) counts for the rays.
vec3 bright_part(vec2 at) {
    vec3 c = texture(texture0, at).rgb;
    float depth = texture(texture1, at).r;
    float bright = max(max(c.r, c.g), c.b);
    if (depth >= 0.9999) return c;
    return bright > u_scale ? c : vec3(0.0);
}

vec4 neighbourhood(const float kernel[9]) {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 9; i++) sum += texture(texture0, tex_coord + tc_offset[i]) * kernel[i];
    return sum;
}

void main() {
    vec4 scene = texture(texture0, tex_coord);
    if (u_type == 0) {
        float grey = dot(scene.rgb, vec3(0.299, 0.587, 0.114));
        frag_color = vec4(mix(vec3(grey), scene.rgb, 1.2), 1.0);
    } else if (u_type == 1) {
        const float box[9] = float[9](1.0, 2.0, 1.0, 2.0, 4.0, 2.0, 1.0, 2.0, 1.0);
        frag_color = vec4(neighbourhood(box).rgb / 16.0, 1.0);
    } else if (u_type == 2) {
        const float emboss[9] = float[9](2.0, 0.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, -1.0);
        vec4 e = neighbourhood(emboss);
        float grey = dot(e.rgb, vec3(0.333)) + 0.5;
        frag_color = vec4(vec3(grey), 1.0);
    } else if (u_type == 3) {
        // Gaussian weights over u_amount taps in one direction.
        vec2 step = u_dir == 0 ? vec2(1.0 / float(max(u_xres, 1)), 0.0) : vec2(0.0, 1.0 / float(max(u_yres, 1)));
        int taps = clamp(int(ceil(u_amount)), 1, 64);
        float sigma = max(u_amount / 3.0, 1.0);
        vec4 sum = vec4(0.0);
        float total = 0.0;
        for (int i = -taps; i <= taps; i++) {
            float w = exp(-float(i * i) / (2.0 * sigma * sigma));
            sum += texture(texture0, tex_coord + step * float(i)) * w;
            total += w;
        }
        frag_color = vec4(sum.rgb / total, 1.0);
    } else if (u_type == 4) {
        vec3 effect = (texture(texture1, tex_coord).rgb + texture(texture2, tex_coord).rgb) * 0.5;
        frag_color = vec4(scene.rgb + effect * u_strength, 1.0);
    } else if (u_type == 10) {
        // The composite's effect part alone, added over the scene by the blend.
        vec3 effect = (texture(texture1, tex_coord).rgb + texture(texture2, tex_coord).rgb) * 0.5;
        frag_color = vec4(effect * u_strength, 1.0);
    } else if (u_type == 5) {
        // Bright parts of the scene; the sky counts for the rays. The sky sphere lies far beyond
        // any wall, where the infinite projection's depth has all but reached its limit (0.9995):
        // from 0.9994 on, that is past 10000 units, is sky (and so is the cleared background).
        float depth = texture(texture1, tex_coord).r;
        float bright = max(max(scene.r, scene.g), scene.b);
        vec3 keep = bright > u_scale ? scene.rgb : vec3(0.0);
        if (depth >= 0.9994) keep = scene.rgb;
        frag_color = vec4(keep, 1.0);
    } else if (u_type == 6) {
        // The four scene texels under this one, each judged alone as at full size.
        vec2 half_texel = vec2(0.5 / float(max(u_xres, 1)), 0.5 / float(max(u_yres, 1)));
        vec3 sum = bright_part(tex_coord + vec2(-half_texel.x, -half_texel.y)) +
                   bright_part(tex_coord + vec2(half_texel.x, -half_texel.y)) +
                   bright_part(tex_coord + vec2(-half_texel.x, half_texel.y)) +
                   bright_part(tex_coord + vec2(half_texel.x, half_texel.y));
        frag_color = vec4(sum * 0.25, 1.0);
    } else if (u_type == 8) {
        // Between four texels of the larger image: the filter averages them.
        frag_color = vec4(scene.rgb, 1.0);
    } else if (u_type == 7) {
        // Rays: a blur towards the centre of the screen.
        vec2 delta = (tex_coord - vec2(0.5)) / 32.0;
        vec2 tc = tex_coord;
        vec3 sum = vec3(0.0);
        float decay = 1.0;
        for (int i = 0; i < 32; i++) {
            tc -= delta;
            sum += texture(texture0, tc).rgb * decay;
            decay *= 0.95;
        }
        frag_color = vec4(sum / 16.0, 1.0);
    } else if (u_type == 9) {
        float t = float(u_time) * 0.02;
        vec2 wave = vec2(sin(tex_coord.y * 40.0 + t), cos(tex_coord.x * 40.0 + t)) * 0.004;
        frag_color = vec4(texture(texture0, tex_coord + wave).rgb * vec3(0.8, 0.9, 1.1), 1.0);
    } else {
        frag_color = scene;
    }
}
