// The engine's settings: one row each, in the one table the console and the settings menu read.
// The console's commands that are more than a setting are in engine_console.cpp.

#include "engine/console.h"
#include "engine/engine.h"
#include "engine/settings.h"
#include "files/text.h"

namespace {

void apply_multisample(Engine& e) {
    e.menu.print(e.renderer.multisample != 0 ? "Enabling multisampling" : "Disabling multisampling");
    e.renderer.graphics.Multisample(e.renderer.multisample != 0);
}

// Every target drawn at the scene's scale made again at the new one, as the dynamic resolution does.
void apply_res_scale(Engine& e) { e.resize_scaled_targets(); }

// "a.b.c.d:port".
bool address_text(const char* s) {
    net_address_t a;
    return parse_address(s, a);
}

// Letters, digits, '-' and '.': the host names a name query may ask for.
bool host_name_text(const char* s) {
    if (!*s) return false;
    for (; *s; s++) {
        char ch = *s;
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.';
        if (!ok) return false;
    }
    return true;
}

// Turning the name query on asks once at that moment, as start-up would have.
void run_name_query(Engine& e) { e.netcode.name_query(); }

const int multisample_steps[] = {0, 2, 4, 8, 16};
const int vsync_steps[] = {0, 1, 2};

}  // namespace

void Engine::add_settings() {
    Netcode& net = netcode;
    settings.rows = {
        // Drawing switches: "NAME N" turns one on when N is not 0.
        flag("r_texture", bsp.textures_on).switched("textures enabled", "textures disabled"),
        flag("r_stencil", r_stencil).switched("stencil enabled", "stencil disabled").steps(step_t::FLIP),
        flag("r_fog", bsp.fog_on).switched("fog enabled", "fog disabled"),
        flag("r_patch", bsp.patches_on).switched("patches enabled", "patches disabled"),
        flag("r_sky", bsp.sky_on).switched("Enabling skybox", "Disabling skybox"),
        flag("r_shader", bsp.stages_on).switched("Enabling q3 shaders", "Disabling q3 shaders"),
        flag("r_entities", r_entities).switched("Enabling entities", "Disabling entities"),
        flag("r_blend", bsp.blends_on).switched("Enabling blends", "Disabling blends"),
        flag("r_batch", bsp.batching_on).switched("Batched map drawing on", "Batched map drawing off"),
        flag("r_portal", r_portal).switched("Enabling portals", "Disabling portals").steps(step_t::FLIP),
        flag("g_collision", g_collision).switched("Enabling rigid body dynamics", "Disabling rigid body dynamics"),
        flag("dynamic_res", dynamic_res).switched("Dynamic resolution on\n", "Dynamic resolution off\n"),

        // Switches that "NAME" flips, whatever follows it.
        flag("postprocess", postprocess).flipped("postprocessing on", "postprocessing off"),
        flag("bloom_debug", bloom_debug).flipped("bloom debug on", "bloom debug off"),
        flag("r_bloom", r_bloom).flipped("bloom on", "bloom off").steps(step_t::FLIP),
        flag("r_ssao", r_ssao).flipped("ssao on", "ssao off"),
        flag("blur", blur).flipped("blur on", "blur off"),
        flag("emboss", emboss).flipped("emboss on", "emboss off"),
        flag("r_map", r_map).flipped("render map on", "render map off"),
        flag("r_terrain", r_terrain).flipped("render terrain on", "render terrain off"),
        flag("r_planet", r_planet).flipped("render planet on", "render planet off"),

        // Numbers: "NAME V" sets one.
        number("bloom_threshold", bloom_threshold).sets(to_log("Setting bloom_threshold to %s\n")),
        number("bloom_strength", bloom_strength).sets(to_log("Setting bloom_strength to %s\n")),
        number("bloom_amount", bloom_amount).sets(to_log("Setting bloom_amount to %s\n")),
        number("dof_near", dof_near).sets(to_log("Setting dof_near to %s\n")),
        number("dof_far", dof_far).sets(to_log("Setting dof_far to %s\n")),
        number("ssao_radius", ssao_radius).sets().shows_unless_set(to_console("ssao_radius %f")),
        number("r_maxstage", bsp.max_stage).sets(to_console("Setting q3 shader max stage to %d")),
        number("cl_skip", net.cl_skip).sets(to_log("Setting cl_skip to %s\n")),
        number("sv_maxclients", net.sv_maxclients)
            .refuses(0, 8, to_log("Invalid input"))
            .sets(to_log("setting max clients")),
        number("in_controller", in_controller)
            .refuses(0, 3, to_log("Invalid input"))
            .sets(to_log("setting controller index to %d")),
        number("sensitivity", mouse_sensitivity)
            .sets(to_console("Setting mouse sensitivity to %3.3f\n"))
            .shows(to_log("Mouse sensitivity is %f\n")),
        number("r_multisample", renderer.multisample)
            .refuses(0, 16, to_console("Invalid input"))
            .sets()
            .cycles(multisample_steps, "r_antialias")
            .changes(apply_multisample),
        number("res_scale", res_scale)
            .clamps(0.1f, 2.5f)
            .sets(to_console("Setting resolution scale to %3.3f\n"))
            .changes(apply_res_scale),

        // The server's texts: NAME "TEXT", at most 127 characters kept.
        text("sv_hostname", net.sv_hostname, 128)
            .quoted(alphanumeric_space, to_log("Invalid name, must be alphanumeric + space\n"),
                    to_log("sv_hostname: %s\n")),
        text("sv_motd", net.sv_motd, 128)
            .quoted(alphanumeric_space, to_log("Invalid name, must be alphanumeric + space\n"),
                    to_log("sv_motd: %s\n")),

        // Voice chat: off until turned on; push-to-talk is the bindable command "voice_talk".
        flag("voice", voice.enabled).switched("voice chat on", "voice chat off"),

        // The start-up name query: off unless turned on; the resolver and the name it asks for.
        flag("net_name_query", net.name_query_on)
            .switched("name query on", "name query off")
            .changes(run_name_query),
        text("net_resolver", net.resolver, sizeof(net.resolver))
            .quoted(address_text, to_log("Invalid address, must be a.b.c.d:port\n"), to_log("net_resolver: %s\n")),
        text("net_query_host", net.name_query_host, sizeof(net.name_query_host))
            .quoted(host_name_text, to_log("Invalid host name\n"), to_log("net_query_host: %s\n")),

        // Switched by their own commands ("fullscreen", "r_shadowmaps") and shown by the menu.
        flag("r_fullscreen", is_fullscreen),
        flag("r_shadowmaps", r_shadowmaps),

        // Developer switches, off by default.
        flag("bot_hold", bot_hold).switched("bots held in place", "bots move"),

        // The settings menu's own values: its items show them and its "toggle NAME up|down"
        // lines step them.
        flag("r_skyray", r_skyray).steps(step_t::FLIP),
        flag("in_invert", in_invert).steps(step_t::FLIP_ANY),
        number("r_anisotropic", r_anisotropic).keeps(0, 16).steps(step_t::DOUBLING),
        number("r_vsync", r_vsync).cycles(vsync_steps),
        number("s_volume", s_volume).keeps(0, 1).steps(step_t::TENTHS),
        number("s_musicvol", s_musicvol).keeps(0, 1).steps(step_t::TENTHS),
        number("s_sfxvol", s_sfxvol).keeps(0, 1).steps(step_t::TENTHS),
        number("cg_crosshair", cg_crosshair).keeps(-1, 10).steps(step_t::BY_ONE).changes([](Engine& e) {
            console_run(e, "cg_crosshair %d", e.cg_crosshair);
        }),
        number("in_mouse", in_mouse).keeps(0, 1).steps(step_t::ENDS).changes([](Engine& e) {
            // Raw input turns the camera while it is on, where the shell has it (Windows
            // registers it for the window); elsewhere window motion keeps turning it.
            if (e.shell_raw_mouse) {
                e.raw_mouse = e.in_mouse == 1;
                e.shell_raw_mouse(e.window_address, e.raw_mouse);
            }
            console_run(e, "in_mouse %d", e.in_mouse);
        }),
        // Slider positions, 0 to 1, of settings the menu sets through their own commands.
        number("menu_brightness", menu_brightness)
            .keeps(0, 1)
            .steps(step_t::TENTHS, "r_brightness")
            .changes([](Engine& e) { e.renderer.lighting.set_exposure(2.0f * e.menu_brightness); }),
        number("menu_contrast", menu_contrast)
            .keeps(0, 1)
            .steps(step_t::TENTHS, "r_contrast")
            .changes([](Engine& e) { e.renderer.lighting.set_contrast(2.0f * e.menu_contrast + 1.0f); }),
        number("menu_fov", menu_fov).keeps(0, 1).steps(step_t::TENTHS, "cg_fov").changes([](Engine& e) {
            console_run(e, "cg_fov %d", (int)(e.menu_fov * 100.0f + 90.0f));
        }),
        number("menu_sensitivity", menu_sensitivity)
            .keeps(0, 1)
            .steps(step_t::TENTHS, "sensitivity")
            .changes([](Engine& e) { console_run(e, "sensitivity %lf", e.menu_sensitivity * 2.5); }),
    };
}
