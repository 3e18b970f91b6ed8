// The engine console: a line goes in, one row handles it and replies, or it goes to the game.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "files/archives.h"
#include "fixtures/zip_writer.h"
#include "support/console_fixture.h"
#include "support/scratch.h"

namespace {

// What the engine holds when the line arrives.
enum world_t {
    // The last three values double as the entity type that the test gives to running_map. 0
    // already stands for no map, so a map with neither kind of player needs a value of its own,
    // and -1 is turned into 0 on the way.
    NO_MAP = 0,
    PLAYER = ENT_LOCAL_PLAYER,       // a map with the local player in slot 0
    SPECTATOR = ENT_LOCAL_SPECTATOR,  // a map with only a spectating local player
    EMPTY_MAP = -1,                   // a map with neither
};

// One row of the table below, filled by position, so the order of the fields matters. For said, an
// empty string and null differ: "" demands that nothing was printed, null skips the comparison.
// For game, null is itself a demand that no line was passed on. A row may end after game because
// both functions have a default.
struct ChainCase {
    const char* name;
    world_t world;
    const char* line;
    const char* said;  // the console rows, joined by "|"; null: not checked
    const char* game;  // the line the game received; null: it received none
    // Runs once the map is in place and before the line is given, so it can overwrite what
    // running_map set.
    std::function<void(Engine&)> setup = nullptr;
    // Runs last, on the same engine, for effects that neither the reply nor the game's calls
    // reveal.
    std::function<void(Engine&)> check = nullptr;
};

// GoogleTest finds this overload by the argument's type and uses it to describe the parameter in
// its reports; otherwise it would fall back to a dump of the object's bytes. The line must not be
// null here, which all_chain_cases sees to for the two rows that leave it open.
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name << ": " << c.line; }

// The fixture holds no state: the test body builds a new engine for each row, so one row's
// settings held in the engine do not carry over to the next.
class Chain : public ::testing::TestWithParam<ChainCase> {};

// One row is one test: build the world, apply the row's setup, give the line, then compare the
// printed rows, the game's calls and finally the engine's state.
TEST_P(Chain, LineReachesItsRow) {
    const ChainCase& c = GetParam();
    ConsoleEngine e;
    // For NO_MAP running_map is not called at all. EMPTY_MAP becomes entity type 0, while PLAYER
    // and SPECTATOR are passed on as they are.
    if (c.world != NO_MAP) e.running_map(c.world == EMPTY_MAP ? 0 : c.world);
    if (c.setup) c.setup(*e);
    std::string said = e.said(c.line);
    // The null test has to come before the comparison, as a std::string must not be compared with
    // a null char pointer.
    if (c.said) {
        EXPECT_EQ(said, c.said);
    }
    // The assertion on the size leaves the test at once when it fails, so calls[0] below is read
    // only if it exists. Exactly one call is demanded, which also catches a line that is passed on
    // twice.
    if (c.game) {
        ASSERT_EQ(e.game->calls.size(), 1u) << "the line should have gone to the game";
        EXPECT_EQ(e.game->calls[0].line, c.game);
        // The local player sits in slot 0. A spectator's line still reaches the game, but with -1
        // as the player.
        EXPECT_EQ(e.game->calls[0].player, c.world == PLAYER ? 0 : -1);
    } else {
        // The text after << is evaluated only when the expectation fails, that is when calls has
        // an entry, so calls[0] is not read from an empty list.
        EXPECT_TRUE(e.game->calls.empty()) << "went to the game: " << e.game->calls[0].line;
    }
    if (c.check) c.check(*e);
}

using E = Engine&;

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. Rows that expect a command to decline its line mostly use PLAYER, since with a map
// and a local player the line shows up in the game's calls; with NO_MAP it would just vanish. Rows
// for refused input check that the old value stays, as with sv_maxclients 9, which leaves 16.
// com_maxfps is stored as milliseconds per frame: 50 gives 1000 / 50 = 20.
const ChainCase chain_cases[] = {
    {"Console", NO_MAP, "console", "", nullptr, nullptr, [](E e) { EXPECT_TRUE(e.menu.show_console); }},
    {"ConsoleTakesNoArgument", PLAYER, "console x", "", "console x"},
    {"LeadingBlanksSkipped", NO_MAP, "   echo hi", "hi\n", nullptr},
    {"CenterView", NO_MAP, "centerview", "centerview", nullptr, [](E e) { e.camera.pos = vec3(1, 2, 3); },
     [](E e) {
         // The setup moved the camera to 1 2 3, so a position of zero proves that the command
         // reset it.
         EXPECT_EQ(e.camera.pos, vec3(0, 0, 0));
         EXPECT_EQ(e.camera.forward, vec3(0, 0, -1));
     }},
    {"Talk", PLAYER, "talk", "", nullptr, nullptr, [](E e) { EXPECT_TRUE(e.menu.chat_mode); }},
    {"TalkTeamOpensTheSameChat", PLAYER, "talkteam", "", nullptr, nullptr, [](E e) { EXPECT_TRUE(e.menu.chat_mode); }},
    // The command word decides, not a word hidden in the line.
    {"TalkativeIsNotTalk", PLAYER, "talkative", "", "talkative", nullptr,
     [](E e) { EXPECT_FALSE(e.menu.chat_mode); }},
    {"SayStopReachesTheGame", PLAYER, "say \"stop\"", "", "say \"stop\""},
    {"SayNiceMapsReachesTheGame", PLAYER, "say \"nice maps\"", "", "say \"nice maps\""},
    {"StopwatchIsNotStop", PLAYER, "stopwatch", "", "stopwatch"},
    {"Screenshot", NO_MAP, "screenshot", "screenshot refused: nothing is shown to capture\n", nullptr},
    {"Hostname", NO_MAP, "sv_hostname \"Arena 51\"", "sv_hostname: Arena 51\n", nullptr, nullptr,
     [](E e) { EXPECT_STREQ(e.netcode.sv_hostname, "Arena 51"); }},
    {"HostnameWithSlashRefused", NO_MAP, "sv_hostname \"a/b\"", "Invalid name, must be alphanumeric + space\n",
     nullptr, nullptr, [](E e) { EXPECT_STREQ(e.netcode.sv_hostname, "Varnok2 Server"); }},
    {"HostnameEmptyAccepted", NO_MAP, "sv_hostname \"\"", "sv_hostname: \n", nullptr, nullptr,
     [](E e) { EXPECT_STREQ(e.netcode.sv_hostname, ""); }},
    {"HostnameKeeps127Characters", NO_MAP, nullptr, nullptr, nullptr, nullptr,
     [](E e) { EXPECT_EQ(std::string(e.netcode.sv_hostname), std::string(127, 'h')); }},
    {"HostnameNeedsQuotes", PLAYER, "sv_hostname plain", "", "sv_hostname plain"},
    {"Motd", NO_MAP, "sv_motd \"Play fair\"", "sv_motd: Play fair\n", nullptr, nullptr,
     [](E e) { EXPECT_STREQ(e.netcode.sv_motd, "Play fair"); }},
    {"EchoOneWord", NO_MAP, "echo a b", "a\n", nullptr},
    {"BindRestOfLine", NO_MAP, "bind k kill me", "binding key", nullptr, nullptr,
     [](E e) { EXPECT_STREQ(e.bindings.find("k"), "kill me"); }},
    {"BindCommandAfterTheKey", NO_MAP, "bind d d", "binding key", nullptr, nullptr,
     [](E e) { EXPECT_STREQ(e.bindings.find("d"), "d"); }},
    {"BindReplaces", NO_MAP, "bind x  new cmd ", "binding key", nullptr, [](E e) { e.bindings.insert("x", "old"); },
     [](E e) { EXPECT_STREQ(e.bindings.find("x"), "new cmd"); }},
    {"BindKeyAloneIsNoBinding", PLAYER, "bind k", "", "bind k", nullptr,
     [](E e) { EXPECT_EQ(e.bindings.find("k"), nullptr); }},
    {"RecordNeedsMap", NO_MAP, "record a.dem", "Load map first", nullptr},
    {"PlayNeedsNoMap", PLAYER, "play a.dem", "unload map first", nullptr, nullptr,
     [](E e) { EXPECT_FALSE(e.playback); }},
    {"StopNotRecording", NO_MAP, "stop", "not recording", nullptr},
    {"StopIgnoresWords", NO_MAP, "stop now", "not recording", nullptr},
    {"AudioReferenceDistance", NO_MAP, "al_reference_dist 50", "Setting audio reference distance to 50.000000\n",
     nullptr},
    {"AudioDistanceNeedsNumber", PLAYER, "al_reference_dist far", "", "al_reference_dist far"},
    {"AudioMaxDistance", NO_MAP, "al_max_dist 1000", "Setting audio max distance to 1000.000000\n", nullptr},
    {"AudioRolloff", NO_MAP, "al_rolloff 0.5", "Setting audio rolloff factor to 0.500000\n", nullptr},
    {"AudioModel", NO_MAP, "al_model 2", "Setting audio model to 2\n", nullptr},
    {"MaxClients8", NO_MAP, "sv_maxclients 8", "setting max clients", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.netcode.sv_maxclients, 8); }},
    {"MaxClients9", NO_MAP, "sv_maxclients 9", "Invalid input", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.netcode.sv_maxclients, 16); }},
    {"MaxClientsNegative", NO_MAP, "sv_maxclients -1", "Invalid input", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.netcode.sv_maxclients, 16); }},
    {"Controller3", NO_MAP, "in_controller 3", "setting controller index to 3", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.in_controller, 3); }},
    {"Controller4", NO_MAP, "in_controller 4", "Invalid input", nullptr},
    {"NetPort", NO_MAP, "net_port 27960", "setting port", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.netcode.port, 27960); }},
    {"NetPortTooBig", NO_MAP, "net_port 65536", "Invalid input", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.netcode.port, 65535); }},
    {"ShadowmapsListsMaps", NO_MAP, "shadowmaps", "", nullptr, nullptr, [](E e) { EXPECT_FALSE(e.r_shadowmaps); }},
    {"Fullscreen", NO_MAP, "fullscreen", "fullscreen", nullptr, nullptr, [](E e) {
         // The command switches the state and starts a countdown as well, so both are checked.
         EXPECT_TRUE(e.is_fullscreen);
         EXPECT_EQ(e.fullscreen_countdown, 125);
     }},
    // Tests talk to this machine only: a port where nobody answers, and no time to wait.
    {"Connect", PLAYER, "connect 127.0.0.1:1",
     "Connecting to 127.0.0.1:1\n|Sending map request\n|Waiting for server info\n|Connection timed out\n", nullptr,
     [](E e) { e.netcode.connect_wait_seconds = 0; },
     [](E e) {
         // The row starts on a running map, so this shows that connecting unloads it and that the
         // timeout does not bring it back. The client flag must be off again too, or later
         // commands would take the engine for connected.
         EXPECT_FALSE(e.bsp.loaded);
         EXPECT_FALSE(e.netcode.client);
     }},
    {"Apply", NO_MAP, "r_apply", "Setting resolution to 800x600 60Hz\n", nullptr,
     [](E e) {
         // r_apply takes no argument: it reads the mode from the menu's resolution text, so that
         // text has to be set first. The Apply label is set as well, so that finding it empty
         // afterwards means the command cleared it.
         snprintf(e.menu.d_resolution, 64, "800x600 60Hz");
         snprintf(e.menu.d_apply, 64, "Apply");
     },
     [](E e) { EXPECT_STREQ(e.menu.d_apply, ""); }},
    {"Resolution", NO_MAP, "r_res", "Resolution: 640x480\n", nullptr,
     [](E e) {
         // The reply is built from the renderer's current size, so the row sets a known one.
         e.renderer.graphics.width = 640;
         e.renderer.graphics.height = 480;
     }},
    {"Textures", NO_MAP, "r_texture 1", "textures enabled", nullptr, nullptr,
     [](E e) { EXPECT_TRUE(e.bsp.textures_on); }},
    {"Stencil", NO_MAP, "r_stencil 1", "stencil enabled", nullptr, nullptr, [](E e) {
         // A setting lives in two places, the engine's switch and the text the menu shows for it.
         // Rows that use menu_shows check that the command kept the two in step.
         EXPECT_TRUE(e.r_stencil);
         EXPECT_EQ(menu_shows(e, "$d_shadowvol"), "On");
     }},
    {"StencilAloneGoesOn", PLAYER, "r_stencil", "", "r_stencil"},
    {"Fog", NO_MAP, "r_fog 0", "fog disabled", nullptr, nullptr, [](E e) { EXPECT_FALSE(e.bsp.fog_on); }},
    {"Patches", NO_MAP, "r_patch 0", "patches disabled", nullptr, nullptr,
     [](E e) { EXPECT_FALSE(e.bsp.patches_on); }},
    {"MaxLights", NO_MAP, "r_maxlight 8", "Setting max lights to 8", nullptr},
    {"Ambient", NO_MAP, "r_ambient 0.5", "Setting ambient light to 0.500000", nullptr},
    {"ClearColor", NO_MAP, "r_clearcolor 0.5 0.25 1", "Setting clear color to 0.500000 0.250000 1.000000", nullptr},
    {"ClearColorNeedsThree", PLAYER, "r_clearcolor 0.5 0.25", "", "r_clearcolor 0.5 0.25"},
    {"Brightness", NO_MAP, "r_brightness 1.5", "Setting brightness to 1.500000", nullptr, nullptr,
     [](E e) { EXPECT_FLOAT_EQ(e.menu_brightness, 0.75f); }},
    {"BrightnessQuery", NO_MAP, "r_brightness", "brightness 1.250000", nullptr,
     [](E e) { e.renderer.lighting.brightness = 0.25f; }},
    {"Tone", NO_MAP, "r_tone 2", "Setting tone to 2", nullptr},
    {"NormalMap", NO_MAP, "r_normalmap 1", "Setting normalmap to 1.000000", nullptr, nullptr,
     [](E e) { EXPECT_TRUE(e.bsp.normal_maps_on); }},
    {"Exposure", NO_MAP, "r_exposure 2", "Setting exposure to 2.000000", nullptr},
    {"ExposureQuery", NO_MAP, "r_exposure", "exposure 1.500000", nullptr, [](E e) { e.renderer.lighting.exposure = 1.5f; }},
    {"SsaoRadius", NO_MAP, "ssao_radius 0.5", "", nullptr, nullptr,
     [](E e) { EXPECT_FLOAT_EQ(e.ssao_radius, 0.5f); }},
    {"SsaoRadiusQuery", NO_MAP, "ssao_radius", "ssao_radius 0.010000", nullptr, [](E e) { e.ssao_radius = 0.01f; }},
    {"Contrast", NO_MAP, "r_contrast 1.5", "Setting contrast to 1.500000", nullptr, nullptr,
     [](E e) { EXPECT_FLOAT_EQ(e.menu_contrast, 1.5f); }},
    {"ContrastQuery", NO_MAP, "r_contrast", "contrast 2.000000", nullptr, [](E e) { e.renderer.lighting.contrast = 2.0f; }},
    {"MaxFps", NO_MAP, "com_maxfps 50", "Setting com_maxfps to 50", nullptr, nullptr,
     [](E e) { EXPECT_DOUBLE_EQ(e.com_maxfps, 20.0); }},
    {"MaxFpsZeroIgnored", NO_MAP, "com_maxfps 0", "", nullptr, nullptr,
     [](E e) { EXPECT_DOUBLE_EQ(e.com_maxfps, 4.0); }},
    {"MaxFpsQuery", NO_MAP, "com_maxfps", "com_maxfps 0.004000", nullptr},
    {"Lightmap", NO_MAP, "r_lightmap 0.5", "Setting lightmap to 0.500000", nullptr},
    {"ShadowmapsOn", NO_MAP, "r_shadowmaps", "Enabling shadowmaps", nullptr, nullptr, [](E e) {
         // r_shadowmaps takes no value and flips the switch: this row starts from off, and the
         // next one sets it on first to see the other half.
         EXPECT_TRUE(e.r_shadowmaps);
         EXPECT_EQ(menu_shows(e, "$d_shadowmaps"), "On");
     }},
    {"ShadowmapsOff", NO_MAP, "r_shadowmaps", "Disabling shadowmaps", nullptr, [](E e) { e.r_shadowmaps = true; },
     [](E e) { EXPECT_FALSE(e.r_shadowmaps); }},
    {"Postprocess", NO_MAP, "postprocess", "postprocessing on", nullptr, nullptr,
     [](E e) { EXPECT_TRUE(e.postprocess); }},
    {"BloomThreshold", NO_MAP, "bloom_threshold 0.7", "Setting bloom_threshold to 0.7\n", nullptr, nullptr,
     [](E e) { EXPECT_FLOAT_EQ(e.bloom_threshold, 0.7f); }},
    {"BloomStrength", NO_MAP, "bloom_strength 0.25", "Setting bloom_strength to 0.25\n", nullptr, nullptr,
     [](E e) { EXPECT_FLOAT_EQ(e.bloom_strength, 0.25f); }},
    {"BloomAmount", NO_MAP, "bloom_amount 10", "Setting bloom_amount to 10\n", nullptr, nullptr,
     [](E e) { EXPECT_FLOAT_EQ(e.bloom_amount, 10.0f); }},
    {"DofNear", NO_MAP, "dof_near 0.2", "Setting dof_near to 0.2\n", nullptr, nullptr,
     [](E e) { EXPECT_FLOAT_EQ(e.dof_near, 0.2f); }},
    {"DofFar", NO_MAP, "dof_far 0.3", "Setting dof_far to 0.3\n", nullptr, nullptr,
     [](E e) { EXPECT_FLOAT_EQ(e.dof_far, 0.3f); }},
    {"BloomDebug", NO_MAP, "bloom_debug", "bloom debug on", nullptr},
    {"Bloom", NO_MAP, "r_bloom", "bloom off", nullptr, nullptr, [](E e) {
         // Bloom is on in a new engine, unlike most of the switches here, so the first flip turns
         // it off.
         EXPECT_FALSE(e.r_bloom);
         EXPECT_EQ(menu_shows(e, "$d_bloom"), "Off");
     }},
    {"Ssao", NO_MAP, "r_ssao", "ssao on", nullptr, nullptr, [](E e) { EXPECT_EQ(menu_shows(e, "$d_ssao"), "On"); }},
    {"Blur", NO_MAP, "blur", "blur on", nullptr},
    {"Emboss", NO_MAP, "emboss", "emboss on", nullptr},
    {"RenderMap", NO_MAP, "r_map", "render map off", nullptr},
    {"RenderTerrain", NO_MAP, "r_terrain", "render terrain on", nullptr},
    {"RenderPlanet", NO_MAP, "r_planet", "render planet on", nullptr},
    {"LookForward", NO_MAP, "lookforward", "lookforward", nullptr, nullptr, [](E e) {
         // Forward is +z here, the opposite of centerview and lookback, which both face -z.
         EXPECT_EQ(e.camera.up, vec3(0, 1, 0));
         EXPECT_EQ(e.camera.forward, vec3(0, 0, 1));
     }},
    {"LookDown", NO_MAP, "lookdown", "lookdown", nullptr, nullptr, [](E e) {
         // A view along the y axis cannot keep y as its up vector, because the two would be
         // parallel, so up moves to the z axis. The same holds for lookup, with both signs
         // reversed.
         EXPECT_EQ(e.camera.up, vec3(0, 0, 1));
         EXPECT_EQ(e.camera.forward, vec3(0, 1, 0));
     }},
    {"LookRight", NO_MAP, "lookright", "lookright", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.camera.forward, vec3(1, 0, 0)); }},
    {"LookLeft", NO_MAP, "lookleft", "lookleft", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.camera.forward, vec3(-1, 0, 0)); }},
    {"LookBack", NO_MAP, "lookback", "lookback", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.camera.forward, vec3(0, 0, -1)); }},
    {"LookUp", NO_MAP, "lookup", "lookup", nullptr, nullptr, [](E e) {
         EXPECT_EQ(e.camera.up, vec3(0, 0, -1));
         EXPECT_EQ(e.camera.forward, vec3(0, -1, 0));
     }},
    {"LightMode3", NO_MAP, "r_light 3", "setting lightmode to 3", nullptr},
    {"LightMode4", NO_MAP, "r_light 4", "Invalid light mode [0-3]", nullptr},
    {"ClientSkip", NO_MAP, "cl_skip 2", "Setting cl_skip to 2\n", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.netcode.cl_skip, 2); }},
    {"CollisionOff", NO_MAP, "g_collision 0", "Disabling rigid body dynamics", nullptr, nullptr,
     [](E e) { EXPECT_FALSE(e.g_collision); }},
    {"CollisionOn", NO_MAP, "g_collision 1", "Enabling rigid body dynamics", nullptr, [](E e) { e.g_collision = false; },
     [](E e) { EXPECT_TRUE(e.g_collision); }},
    {"Sky", NO_MAP, "r_sky 0", "Disabling skybox", nullptr, nullptr, [](E e) { EXPECT_FALSE(e.bsp.sky_on); }},
    {"MaxParticlesQuery", NO_MAP, "r_max_particles", "max particles is: 5000\n", nullptr},
    {"MaxParticles", NO_MAP, "r_max_particles 100", "r_max_particles 100", nullptr, nullptr, [](E) {
         // max_particles is a static member and outlives the engine of this row, so the row has to
         // put 5000 back: the rows for the query and for the negative value expect it. EXPECT does
         // not leave the function, so the reset also runs after a mismatch.
         EXPECT_EQ(ParticleUpdate::max_particles, 100u);
         ParticleUpdate::max_particles = 5000;
     }},
    {"MaxParticlesNegative", NO_MAP, "r_max_particles -5", "r_max_particles -5|Invalid input", nullptr, nullptr,
     [](E) { EXPECT_EQ(ParticleUpdate::max_particles, 5000u); }},
    {"ReloadShaders", NO_MAP, "r_reload_shaders", "reloading gpu shaders", nullptr},
    {"NoPixelShader", NO_MAP, "r_no_pixel_shader", "disabling pixel shader", nullptr},
    {"Shaders", NO_MAP, "r_shader 0", "Disabling q3 shaders", nullptr, nullptr,
     [](E e) { EXPECT_FALSE(e.bsp.stages_on); }},
    {"Entities", NO_MAP, "r_entities 0", "Disabling entities", nullptr, nullptr,
     [](E e) { EXPECT_FALSE(e.r_entities); }},
    {"Blends", NO_MAP, "r_blend 0", "Disabling blends", nullptr, nullptr, [](E e) { EXPECT_FALSE(e.bsp.blends_on); }},
    {"MaxStage", NO_MAP, "r_maxstage 2", "Setting q3 shader max stage to 2", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.bsp.max_stage, 2); }},
    {"Portals", NO_MAP, "r_portal 1", "Enabling portals", nullptr, nullptr, [](E e) { EXPECT_EQ(menu_shows(e, "$d_portal"), "On"); }},
    {"Fov100Is50Degrees", NO_MAP, "cg_fov 100", "Setting fov to 100\n", nullptr, nullptr,
     [](E e) { EXPECT_FLOAT_EQ(e.fov, 50.0f); }},
    {"FovClampedHigh", NO_MAP, "cg_fov 500", "Setting fov to 179\n", nullptr, nullptr,
     [](E e) { EXPECT_FLOAT_EQ(e.fov, 89.5f); }},
    {"FovClampedLow", NO_MAP, "cg_fov -3", "Setting fov to 1\n", nullptr, nullptr,
     [](E e) { EXPECT_FLOAT_EQ(e.fov, 0.5f); }},
    {"RenderModeForward", NO_MAP, "r_rendermode 0", "Setting rendermode to forward\n", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.render_mode, 0); }},
    {"RenderModeOther", NO_MAP, "r_rendermode 2", "", nullptr, nullptr, [](E e) { EXPECT_EQ(e.render_mode, 1); }},
    {"Multisample", NO_MAP, "r_multisample 4", "Enabling multisampling", nullptr, nullptr, [](E e) {
         // The value 4 is stored as the number of samples, and the menu shows it with an x behind
         // it; 0 is shown as Off.
         EXPECT_EQ(e.renderer.multisample, 4);
         EXPECT_EQ(menu_shows(e, "$d_antialias"), "4x");
     }},
    {"MultisampleOff", NO_MAP, "r_multisample 0", "Disabling multisampling", nullptr},
    {"MultisampleOutOfRange", NO_MAP, "r_multisample 64", "Invalid input", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.renderer.multisample, 0); }},
    {"SensitivityQuery", NO_MAP, "sensitivity", "Mouse sensitivity is 1.000000\n", nullptr},
    {"Sensitivity", NO_MAP, "sensitivity 2.5", "Setting mouse sensitivity to 2.500\n", nullptr, nullptr,
     [](E e) { EXPECT_FLOAT_EQ(e.mouse_sensitivity, 2.5f); }},
    {"ResScale", NO_MAP, "res_scale 0.5", "Setting resolution scale to 0.500\n", nullptr, nullptr, [](E e) {
         // The target is the scale times 1024: 0.5 gives 512. The two rows below show the limits
         // by the same sum: 9 is held at 2.5 and gives 2560, and 0 is held at 0.1 and gives 102.4,
         // cut to 102.
         EXPECT_EQ(e.renderer.target_width, 512);
         EXPECT_EQ(e.renderer.target_height, 512);
         // The bar stands for half the scale, but the number behind it is the full scale that was
         // set.
         EXPECT_EQ(menu_shows(e, "$d_rscale"), "[===       ] 0.5") << "the menu shows half the scale";
     }},
    {"ResScaleClampedHigh", NO_MAP, "res_scale 9", "Setting resolution scale to 2.500\n", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.renderer.target_width, 2560); }},
    {"ResScaleClampedLow", NO_MAP, "res_scale 0", "Setting resolution scale to 0.100\n", nullptr, nullptr,
     [](E e) { EXPECT_EQ(e.renderer.target_width, 102); }},
    {"DynamicRes", NO_MAP, "dynamic_res 1", "Dynamic resolution on\n", nullptr, nullptr,
     [](E e) { EXPECT_TRUE(e.dynamic_res); }},
    {"BindPort", NO_MAP, "bind 27960", "binding to port 27960\n", nullptr},
    {"BindPortOutOfRange", NO_MAP, "bind 70000", "Invalid input", nullptr},
    {"BindDefault", NO_MAP, "bind default", "binding to port 65535\n", nullptr},
    {"PolygonPoints", NO_MAP, "r_polygonmode 2", "Point rendering", nullptr},
    {"PolygonLines", NO_MAP, "r_polygonmode 1", "Line rendering", nullptr},
    {"PolygonFilled", NO_MAP, "r_polygonmode 7", "Normal rendering", nullptr},
    {"FrontFaceAlsoReachesTheGame", PLAYER, "r_frontface 1", "Counter clockwise winding", "r_frontface 1"},
    {"FrontFaceClockwise", NO_MAP, "r_frontface 0", "Clockwise winding", nullptr},
    {"UnknownToTheGame", PLAYER, "give all", "", "give all"},
    {"UnknownFromSpectator", SPECTATOR, "give all", "", "give all"},
    {"UnknownWithoutPlayerDropped", EMPTY_MAP, "give all", "", nullptr},
    {"UnknownWithoutMapDropped", NO_MAP, "give all", "", nullptr},
    {"MapWithoutNameDropped", NO_MAP, "map", "", nullptr},
    {"OverlongWordIsNoArgument", PLAYER, nullptr, "", nullptr},
};

// Returns a copy of the table in which the two rows without a line have received one. They are
// found by name, so renaming such a row in the table alone would leave its line null.
std::vector<ChainCase> all_chain_cases() {
    std::vector<ChainCase> cases(std::begin(chain_cases), std::end(chain_cases));
    // Lines built at run time: a 200-character host name and a 300-character map name.
    static const std::string long_host = "sv_hostname \"" + std::string(200, 'h') + "\"";
    // The rows keep plain pointers into these strings and are used long after this function has
    // returned, so both strings must be static.
    static const std::string long_map = "map " + std::string(300, 'm') + ".bsp";
    for (ChainCase& c : cases) {
        // The 200 letters are more than the setting holds, and the row expects the first 127 of
        // them to be kept.
        if (std::string(c.name) == "HostnameKeeps127Characters") c.line = long_host.c_str();
        // The word after map is 304 characters long, too long to count as an argument, so the map
        // command does not take the line. The game must then get it whole and uncut, which is why
        // the same string serves as both line and game.
        if (std::string(c.name) == "OverlongWordIsNoArgument") {
            c.line = long_map.c_str();
            c.game = long_map.c_str();
        }
    }
    return cases;
}

// The third argument names each test after its row rather than its index, so a failure can be
// found in the table and a single row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Rows, Chain, ::testing::ValuesIn(all_chain_cases()),
                         [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// A map with a local player is running, so a line that was passed on would show up in the game's
// calls. The view is cleared after that step, so rows printed while the map was set up do not
// count.
TEST(Console, NullLineDoesNothing) {
    ConsoleEngine e;
    e.running_map();
    console_clear_view();
    // Calls the engine's console directly, so the null pointer itself is what arrives there.
    e->console(nullptr);
    EXPECT_EQ(console_view_size(), 0);
    EXPECT_TRUE(e.game->calls.empty());
}

// running_map(0) makes a map with no local player, and the test then places its own. The spectator
// in slot 3 comes first but must be passed over, and of the two players the lower slot, 5, wins
// over 9.
TEST(Console, GameGetsTheFirstLocalPlayersIndex) {
    ConsoleEngine e;
    e.running_map(0);
    e->entity_list[3]->ent_type = ENT_LOCAL_SPECTATOR;
    e->entity_list[5]->ent_type = ENT_LOCAL_PLAYER;
    e->entity_list[9]->ent_type = ENT_LOCAL_PLAYER;
    e.run("noclip");
    ASSERT_EQ(e.game->calls.size(), 1u);
    EXPECT_EQ(e.game->calls[0].player, 5);
}

// An accepted toggle flips the menu and starts a wait of 7 ticks. A toggle during the wait leaves
// the menu alone but sets the wait back to 7, so a key that keeps repeating does not make the menu
// flicker.
TEST(Console, ToggleMenuDebounce) {
    ConsoleEngine e;
    e.running_map();
    e.run("togglemenu");
    EXPECT_TRUE(e->menu.show_menu);
    EXPECT_EQ(e->menu_countdown, 7);
    // 3 is chosen to differ from both 0 and 7: the toggle still falls within the wait, and a
    // countdown of 7 afterwards can only come from a restart.
    e->menu_countdown = 3;
    e.run("togglemenu");  // within the 7 ticks: no flip, but the wait starts again
    EXPECT_TRUE(e->menu.show_menu);
    EXPECT_EQ(e->menu_countdown, 7);
    // Setting the countdown to 0 stands in for the steps that would run it down.
    e->menu_countdown = 0;
    e.run("togglemenu");
    EXPECT_FALSE(e->menu.show_menu);

    // Without a map the step does not count down: the second toggle waits.
    e->bsp.loaded = false;
    // The menu is hidden at this point and no wait is running, so the next toggle shows it and
    // starts a new wait.
    e->menu_countdown = 0;
    e.run("togglemenu");
    // 20 steps are far more than the 7 ticks of the wait. That the second toggle still changes
    // nothing shows that the countdown stood still without a map.
    for (int t = 0; t < 20; t++) e->step(t);
    e.run("togglemenu");
    EXPECT_TRUE(e->menu.show_menu);
    e->bsp.loaded = true;
}

// The toggle says on standard output what it did and, when it drops one, for how many ticks.
TEST(Console, ToggleMenuSaysWhatItDid) {
    ConsoleEngine e;
    e.running_map();
    // CaptureStdout and GetCapturedStdout must come in pairs, as a second capture cannot begin
    // while one is open. Wrapping them around a single toggle gives each expectation the text of
    // just that toggle.
    auto toggle = [&] {
        testing::internal::CaptureStdout();
        e.run("togglemenu");
        return testing::internal::GetCapturedStdout();
    };
    e->tick = 40;
    EXPECT_EQ(toggle(), "togglemenu: menu shown at tick 40\n");
    // Setting the tick runs no step, so the countdown is untouched by it. The refused toggle names
    // the full 7 ticks and not the 4 that would be left since tick 40, because it starts the wait
    // again.
    e->tick = 43;
    EXPECT_EQ(toggle(), "togglemenu ignored at tick 43: 7 ticks to go\n");
    EXPECT_EQ(e->menu_countdown, 7) << "the ticks it says are the countdown it started";
    e->menu_countdown = 0;  // what 7 steps with the map do
    e->tick = 50;
    EXPECT_EQ(toggle(), "togglemenu: menu hidden at tick 50\n");
}

// The first vote uses up the right to vote for both commands: a later voteno or voteyes prints
// nothing and leaves the counts alone. No map is needed for it.
TEST(Console, OneVotePerRun) {
    ConsoleEngine e;
    EXPECT_EQ(e.said("voteyes"), "voteyes");
    EXPECT_EQ(e.said("voteno"), "");
    EXPECT_EQ(e.said("voteyes"), "");
    EXPECT_EQ(e->votes_yes, 1);
    EXPECT_EQ(e->votes_no, 0);
}

// The two rows printed first make sure there is something to remove. The line goes straight to the
// engine's console, in a writable array.
TEST(Console, ClearEmptiesTheConsoleView) {
    ConsoleEngine e;
    e->menu.print("one");
    e->menu.print("two");
    char clear[] = "clear";
    e->console(clear);
    EXPECT_EQ(console_view_size(), 0);
}

// A map that cannot be opened has to be noticed before the running one is torn down. The loaded
// flag and the full list of 120 entities together show that nothing was unloaded.
TEST(Console, MapThatIsNotThereKeepsTheRunningMap) {
    // Declared before the engine and therefore destroyed after it, so the scratch media outlasts
    // whatever the engine still does in its destructor.
    ScratchMedia scratch;
    ConsoleEngine e;
    e.running_map();
    std::vector<std::string> rows = e.run("map maps/none.bsp");
    EXPECT_EQ(rows, std::vector<std::string>{"Unable to open map maps/none.bsp\n"});
    EXPECT_TRUE(e->bsp.loaded) << "the running map stays";
    EXPECT_EQ(e->entity_list.size(), 120u);
}

// The shader file sits between the two maps in the archive, so the expected reply shows that other
// files are left out and that the maps keep their order.
TEST(Console, ListsTheMapsOfTheArchives) {
    ScratchMedia scratch;
    ZipWriter zip;
    zip.add("maps/arena1.bsp", "x");
    zip.add("scripts/arena1.shader", "x");
    zip.add("maps/ctf2.bsp", "x");
    ASSERT_TRUE(zip.write("media/test.pk3"));
    ConsoleEngine e;
    // The array is static and writable, so the text stays in place for as long as the process
    // runs, whatever add does with the pointer.
    static char line[] = "00000000000000000000000000000000  media/test.pk3";
    e->archives.add(line);
    EXPECT_EQ(e.said("maps"), "map maps/arena1.bsp|map maps/ctf2.bsp");
    // shadowmaps prints the same list as maps and must not touch the switch; the similar word
    // r_shadowmaps is the one that flips it.
    EXPECT_EQ(e.said("shadowmaps"), "map maps/arena1.bsp|map maps/ctf2.bsp");
    EXPECT_FALSE(e->r_shadowmaps);
    EXPECT_EQ(e.said("r_shadowmaps"), "Enabling shadowmaps");
    // The archives are emptied while the zip file and the scratch media still exist, since e is
    // destroyed before both of them.
    e->archives.clear();
}

// The command needs shadow maps on, a selected index inside the entity list, a light on that
// entity and a local player. The test first adds what is missing until the move works, then takes
// one condition away at a time and expects silence.
TEST(Console, MoveLightChecksTheSelectedLight) {
    ConsoleEngine e;
    e.running_map();
    Engine& engine = *e;
    // Slot 0 holds the local player and entity 107 is the one selected in a new engine. Their
    // positions differ in every coordinate, so a move cannot go unnoticed.
    engine.entity_list[0]->position = vec3(1, 2, 3);
    engine.entity_list[107]->position = vec3(10, 20, 30);

    EXPECT_EQ(e.said("movelight"), "") << "shadow maps are off";
    engine.r_shadowmaps = true;
    EXPECT_EQ(e.said("movelight"), "") << "entity 107 has no light";
    engine.entity_list[107]->light = new Light(engine.entity_list[107], 0, 1.0f);
    // The bar at the end means that a second, empty row was printed after the message.
    EXPECT_EQ(e.said("movelight"), "Moving shadow light to player position 10.000 20.000 30.000\n|");
    // The entity that carries the light has taken the position of the local player, 1 2 3.
    EXPECT_EQ(engine.entity_list[107]->position, vec3(1, 2, 3));

    // The list has 120 entities, so 500 lies past its end, and -1 below lies before its start.
    // Both have to be caught before the list is indexed.
    engine.selected_light = 500;
    EXPECT_EQ(e.said("movelight"), "") << "index past the entity list";
    engine.selected_light = -1;
    EXPECT_EQ(e.said("movelight"), "");
    // The valid index is put back first, so the missing player is the one reason left for the
    // refusal.
    engine.selected_light = 107;
    engine.entity_list[0]->ent_type = 0;
    EXPECT_EQ(e.said("movelight"), "") << "no local player";
    // A movelight that is refused still counts as handled: none of these lines was passed on to
    // the game.
    EXPECT_TRUE(e.game->calls.empty());
}

TEST(Console, QuitUnloadsAndShutsDown) {
    // A static can be set from a lambda without a capture. It also keeps its value when the test
    // is repeated in the same process, so it is reset on the next line.
    static bool quit_called;
    quit_called = false;
    ConsoleEngine e;
    e.running_map();
    // The hook has to be in place before quit runs. It just notes the call, so the test process
    // lives on and can look at the engine afterwards.
    e->shell_quit = [] { quit_called = true; };
    e.run("quit");
    EXPECT_TRUE(quit_called);
    EXPECT_FALSE(e->bsp.loaded);
    // After quit the engine no longer holds a game, so code that runs later must not go through
    // this pointer without a check.
    EXPECT_EQ(e->game, nullptr);
}

// The statement runs in a child process, because exit would otherwise end the whole test run. If
// the command returned, _exit(3) would end the child with another status and the expectation would
// fail.
TEST(ConsoleDeathTest, ExitEndsTheProcessWithStatus0) {
    // In this style the child runs the test program anew instead of continuing from a fork, so
    // threads already started in the parent cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ConsoleEngine e;
            e.run("exit");
            fprintf(stderr, "still running");
            _exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// Demo files: a 69-byte header, "demo", a zero byte and the map's name in 64 bytes.
std::string demo_header(const std::string& map, bool terminated = true) {
    // The sizes add up to 4 + 1 + 64 = 69 bytes. The zero byte is appended by hand, since a plain
    // string literal would end at it.
    std::string h("demo", 4);
    h.push_back('\0');
    std::string name = map;
    // A shorter name is filled up to 64 bytes, with zeros or, for the broken variant, with x, so
    // that the field holds no zero byte at all. A longer name would be cut to 64.
    name.resize(64, terminated ? '\0' : 'x');
    return h + name;
}

TEST(Demo, RecordWritesTheHeaderAndStopCloses) {
    ScratchMedia scratch;
    ConsoleEngine e;
    e.running_map();
    // The header takes the name from here, so the test sets one it can compare with the file.
    snprintf(e->bsp.map_name, sizeof(e->bsp.map_name), "maps/arena1.bsp");
    EXPECT_EQ(e.said("record first.dem"), "recording|recording");
    EXPECT_TRUE(e->recording);
    // The file is read back only after stop, because bytes still buffered for writing reach the
    // file at the latest when it is closed.
    EXPECT_EQ(e.said("stop"), "stopping playeback");
    EXPECT_FALSE(e->recording);
    EXPECT_EQ(e->demo_file, nullptr);
    FILE* f = fopen("first.dem", "rb");
    ASSERT_NE(f, nullptr);
    // The buffer is larger than the 69 bytes of the header, so extra bytes in the file would be
    // read too and make the comparison fail.
    char bytes[100];
    size_t n = fread(bytes, 1, sizeof(bytes), f);
    fclose(f);
    EXPECT_EQ(std::string(bytes, n), demo_header("maps/arena1.bsp"));
}

// Two kinds of failure with two messages: a directory that does not exist makes the creation fail,
// while a name that climbs out with .. or starts at the root is refused as a name. The word
// recording is printed in both cases, so the flag, not the reply, tells whether a recording runs.
TEST(Demo, RecordThatCannotCreateStaysOff) {
    ScratchMedia scratch;
    ConsoleEngine e;
    e.running_map();
    EXPECT_EQ(e.said("record missing/dir/x.dem"), "recording|recording|Unable to create demofile missing/dir/x.dem\n");
    EXPECT_FALSE(e->recording);
    EXPECT_EQ(e->demo_file, nullptr);
    EXPECT_EQ(e.said("record ../x.dem"), "recording|recording|Invalid demo file name\n");
    EXPECT_EQ(e.said("record /tmp/x.dem"), "recording|recording|Invalid demo file name\n");
    EXPECT_FALSE(e->recording);
}

TEST(Demo, RecordingAgainClosesTheFirstFile) {
    ScratchMedia scratch;
    ConsoleEngine e;
    e.running_map();
    e.run("record a.dem");
    // The extra row is the one stop prints: the running recording is ended first, and then the new
    // one starts. The flag is therefore on again afterwards, and b.dem needs a stop of its own.
    EXPECT_EQ(e.said("record b.dem"), "recording|recording|stopping playeback");
    EXPECT_TRUE(e->recording);
    e.run("stop");
}

// One demo file for the play command. said is just the start of the expected reply, so a row need
// not spell out everything that follows.
struct PlayCase {
    const char* name;
    std::string file;  // the demo file's bytes; empty: no file
    const char* said;
};

// Prints the name alone, as the file's bytes contain zeros that do not belong in a report.
void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

class Play : public ::testing::TestWithParam<PlayCase> {};

// Whatever is wrong with the file, playback must stay off and no file may be left open. The engine
// has no map loaded, so play gets past its check for a running map and really looks at the file.
TEST_P(Play, RefusesBadDemoFiles) {
    const PlayCase& c = GetParam();
    ScratchMedia scratch;
    // An empty string means that no file is written, which gives the case of a missing one.
    if (!c.file.empty()) {
        ASSERT_TRUE(ZipWriter::write_bytes("media/a.dem", c.file));
    }
    ConsoleEngine e;
    std::string said = e.said("play media/a.dem");
    // Compares as many characters as the row names. If the reply is shorter, substr returns all of
    // it and the comparison fails as it should.
    EXPECT_EQ(said.substr(0, strlen(c.said)), c.said);
    EXPECT_FALSE(e->playback);
    EXPECT_EQ(e->demo_file, nullptr);
}

// The cases follow the checks on a file. 68 bytes are one short of a header, and NotADemo keeps
// the full length but has other leading letters; both get the same reply as a missing file. With a
// proper header the name is judged: it must end within its field, must not climb out with .. and
// must end in .bsp.
INSTANTIATE_TEST_SUITE_P(
    Files, Play,
    ::testing::Values(PlayCase{"Missing", "", "playing|Unable to open demofile"},
                      PlayCase{"ShortHeader", demo_header("maps/a.bsp").substr(0, 68), "playing|Unable to open demofile"},
                      PlayCase{"NotADemo", "omed" + demo_header("maps/a.bsp").substr(4), "playing|Unable to open demofile"},
                      PlayCase{"NameWithoutTerminator", demo_header("maps/a.bsp", false),
                               "playing|Invalid map name in demofile\n"},
                      PlayCase{"NameClimbsOut", demo_header("../../etc/passwd.bsp"),
                               "playing|Invalid map name in demofile\n"},
                      PlayCase{"NameNotAMap", demo_header("maps/a.txt"), "playing|Invalid map name in demofile\n"},
                      // A good header whose map is not there: the load fails and playback stays off.
                      PlayCase{"MapMissing", demo_header("maps/a.bsp"), "playing"}),
    [](const ::testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.name); });

// The reply is the same as for a missing file, so it does not tell the two cases apart.
TEST(Demo, PlayRefusesAPathOutOfTheTree) {
    ConsoleEngine e;
    EXPECT_EQ(e.said("play ../a.dem"), "playing|Unable to open demofile");
}

// The settings menu's steppers: "toggle NAME up" and "toggle NAME down".
TEST(Steppers, SwitchesNeedADirectionAndCopyTheirDisplayValue) {
    // A map with a local player is running, so a stepper that does not take its line shows up in
    // the game's calls. The first line below is the one case; the count at the end must still be
    // 1.
    ConsoleEngine e;
    e.running_map();
    e.run("toggle r_stencil");
    ASSERT_EQ(e.game->calls.size(), 1u) << "without up or down the line goes on";
    EXPECT_EQ(e.game->calls[0].line, "toggle r_stencil");
    EXPECT_FALSE(e->r_stencil);

    e.run("toggle r_stencil up");
    EXPECT_TRUE(e->r_stencil);
    EXPECT_EQ(e.shown("$d_shadowvol"), "On");
    // For a switch, up and down both mean flip: down turns ssao on here because it was off.
    EXPECT_EQ(e.said("toggle r_ssao down"), "ssao on");
    EXPECT_EQ(e.shown("$d_ssao"), "On");
    e.run("toggle r_skyray up");
    EXPECT_TRUE(e->r_skyray);
    EXPECT_EQ(e.shown("$d_skyray"), "On");
    // Bloom starts on, so even up turns it off.
    e.run("toggle r_bloom up");
    EXPECT_FALSE(e->r_bloom);
    EXPECT_EQ(e.shown("$d_bloom"), "Off");
    e.run("toggle r_portal up");
    EXPECT_TRUE(e->r_portal);
    EXPECT_EQ(e.shown("$d_portal"), "On");
    // The display value follows the switch (flipping it after the command would show it wrong).
    EXPECT_EQ(e.said("toggle r_shadowmaps up"), "Enabling shadowmaps");
    EXPECT_EQ(e.shown("$d_shadowmaps"), "On");
    EXPECT_EQ(e.said("toggle r_shadowmaps up"), "Disabling shadowmaps");
    EXPECT_EQ(e.shown("$d_shadowmaps"), "Off");
    EXPECT_EQ(e.said("toggle r_fullscreen up"), "") << "the switch without the command's reply";
    EXPECT_TRUE(e->is_fullscreen);
    EXPECT_EQ(e.shown("$d_fullscreen"), "On");
    e.run("toggle in_invert");
    EXPECT_TRUE(e->in_invert) << "the invert switch needs no direction";
    EXPECT_EQ(e.shown("$d_invert"), "On");
    // Still the one call from the first line, so every stepper line since then was handled in the
    // console.
    EXPECT_EQ(e.game->calls.size(), 1u);
}

// Each loop is as long as its cycle, or one longer, and the next one starts from the value the
// last one left. Changing the number of turns in one loop therefore shifts the values expected
// after it.
TEST(Steppers, IntegerCycles) {
    ConsoleEngine e;
    std::vector<int> seen;
    for (int i = 0; i < 5; i++) {
        std::string said = e.said("toggle r_antialias up");
        seen.push_back(e->renderer.multisample);
        // The stepper goes through the r_multisample command, so its reply and its menu text must
        // agree with the value just set.
        EXPECT_EQ(said, e->renderer.multisample ? "Enabling multisampling" : "Disabling multisampling") << "runs r_multisample";
        EXPECT_EQ(e.shown("$d_antialias"), e->renderer.multisample ? std::to_string(e->renderer.multisample) + "x" : "Off");
    }
    // Up doubles the value and falls from 16 to 0, but the step from 0 goes to 2. The loop ends on
    // 0, which is where the loop for down begins.
    EXPECT_EQ(seen, (std::vector<int>{2, 4, 8, 16, 0}));
    seen.clear();
    for (int i = 0; i < 5; i++) {
        e.run("toggle r_antialias down");
        seen.push_back(e->renderer.multisample);
    }
    EXPECT_EQ(seen, (std::vector<int>{16, 8, 4, 2, 0}));

    seen.clear();
    for (int i = 0; i < 6; i++) {
        e.run("toggle r_anisotropic down");
        seen.push_back(e->r_anisotropic);
    }
    // Down passes through 1 on its way to 0, so this cycle has six values.
    EXPECT_EQ(seen, (std::vector<int>{16, 8, 4, 2, 1, 0}));
    seen.clear();
    for (int i = 0; i < 5; i++) {
        e.run("toggle r_anisotropic up");
        seen.push_back(e->r_anisotropic);
    }
    // Up goes from 0 straight to 2, so 1 is reached only on the way down.
    EXPECT_EQ(seen, (std::vector<int>{2, 4, 8, 16, 0}));

    seen.clear();
    for (int i = 0; i < 4; i++) {
        e.run("toggle r_vsync down");
        seen.push_back(e->r_vsync);
    }
    // Three values, 0 to 2, wrapping below 0 to 2. The last step leaves 2, from which the up below
    // wraps to 0.
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 0, 2}));
    e.run("toggle r_vsync up");
    EXPECT_EQ(e->r_vsync, 0);
}

TEST(Steppers, TenthsReachBothEnds) {
    ConsoleEngine e;
    std::vector<int> tenths;
    e->menu_brightness = 1.0f;
    for (int i = 0; i < 12; i++) {
        e.run("toggle r_brightness down");
        // Steps of a tenth are not exact in floating point, so the value is rounded to whole
        // tenths. A plain cast could turn 6.9999 into 6.
        tenths.push_back((int)std::lround(e->menu_brightness * 10));
    }
    // Ten steps lead from 1.0 down to 0 and the eleventh wraps to 1.0. That 0 is really reached
    // shows that the small errors of ten steps do not make the value wrap one step early.
    EXPECT_EQ(tenths, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 10, 9}));
    tenths.clear();
    e->menu_contrast = 0.5f;
    for (int i = 0; i < 7; i++) {
        e.run("toggle r_contrast up");
        tenths.push_back((int)std::lround(e->menu_contrast * 10));
    }
    // Up from 0.5 reaches 1.0 on the fifth step and then wraps to 0.
    EXPECT_EQ(tenths, (std::vector<int>{6, 7, 8, 9, 10, 0, 1}));
    tenths.clear();
    for (int i = 0; i < 7; i++) {
        e.run("toggle s_volume up");
        tenths.push_back((int)std::lround(e->s_volume * 10));
    }
    EXPECT_EQ(tenths, (std::vector<int>{6, 7, 8, 9, 10, 0, 1}));
    e.run("toggle s_musicvol down");
    e.run("toggle s_sfxvol up");
    EXPECT_FLOAT_EQ(e->s_musicvol, 0.4f);
    EXPECT_FLOAT_EQ(e->s_sfxvol, 0.6f);

    // The resolution scale runs 0.1 to 1.0 and sets twice that.
    tenths.clear();
    for (int i = 0; i < 6; i++) {
        e.run("toggle r_rscale up");
        // The menu's scale is half of res_scale, so its tenths are res_scale / 2 * 10, or
        // res_scale * 5: a res_scale of 1.2 counts as 6.
        tenths.push_back((int)std::lround(e->res_scale * 5));
        char number[16];
        snprintf(number, sizeof(number), " %3.1f", e->res_scale);
        std::string slider = e.shown("$d_rscale");
        // Only the end of the text is compared, since the bar in front of it changes in length.
        // The number is the scale set, not the halved one.
        EXPECT_EQ(slider.substr(slider.size() - strlen(number)), number) << "the menu shows the scale set";
    }
    // After 10 comes 1 and not 0, because a scale of zero would leave nothing to draw into.
    EXPECT_EQ(tenths, (std::vector<int>{6, 7, 8, 9, 10, 1}));
    e.run("toggle r_rscale down");
    // From 0.1 a step down would reach 0, so it wraps to 1.0, which sets a res_scale of 2.0.
    EXPECT_FLOAT_EQ(e->res_scale, 2.0f) << "below 0.01 back to 1";
}

TEST(Steppers, FieldOfViewAndSensitivityRunTheirCommands) {
    ConsoleEngine e;
    std::vector<int> fovs;
    // The menu value runs from 0 to 1 in tenths and stands for 90 to 190 degrees: 0.1 sends cg_fov
    // 100 and 0.8 sends 170.
    e->menu_fov = 0.0f;
    for (int i = 0; i < 12; i++) {
        e.run("toggle cg_fov up");
        // fov holds half the angle, so it is doubled for the comparison: 89.5 stands for 179.
        fovs.push_back((int)std::lround(e->fov * 2));
    }
    // The tenth step reaches the top of the menu value and the eleventh wraps to 0, which is 90
    // degrees. 179 appears twice because the menu value keeps moving while the command holds the
    // angle.
    EXPECT_EQ(fovs, (std::vector<int>{100, 110, 120, 130, 140, 150, 160, 170, 179, 179, 90, 100}))
        << "cg_fov 180 and 190 are held at 179";
    EXPECT_EQ(e.said("toggle sensitivity down"), "Setting mouse sensitivity to 2.250\n");
    EXPECT_FLOAT_EQ(e->mouse_sensitivity, 2.25f);
}

// The name at index 22 is the last one: up from it goes on to the first name, and down from the
// first comes back to 22.
TEST(Steppers, ModelsAndTeamsWrap) {
    ConsoleEngine e;
    e.run("toggle cg_model up");
    EXPECT_STREQ(e->menu.d_model, "xaero");
    e.run("toggle cg_model up");
    EXPECT_STREQ(e->menu.d_model, "anarki");
    e.run("toggle cg_model down");
    EXPECT_STREQ(e->menu.d_model, "xaero");
    EXPECT_EQ(e->cg_model, 22);
    e.run("toggle cg_team up");
    EXPECT_STREQ(e->menu.d_team, "Red");
    e.run("toggle cg_team down");
    EXPECT_STREQ(e->menu.d_team, "None");
}

// With no modes listed there is nothing to choose from, so the step leaves the index, the shown
// text and the Apply label as they were.
TEST(Steppers, ResolutionNeedsTwoModes) {
    ConsoleEngine e;
    e.run("toggle r_res up");
    EXPECT_EQ(e->r_res, 0);
    EXPECT_STREQ(e->menu.d_resolution, "Unknown");
    EXPECT_STREQ(e->menu.d_apply, "");

    const char* modes[] = {"1920x1080 60Hz", "640x480 60Hz", "800x600 60Hz", "1024x768 60Hz"};
    for (int i = 0; i < 4; i++) snprintf(e->display_modes[i], 80, "%s", modes[i]);
    e->display_mode_count = 4;
    std::vector<std::string> shown;
    for (int i = 0; i < 3; i++) {
        e.run("toggle r_res up");
        shown.push_back(e->menu.d_resolution);
    }
    // The shown modes are entries 2, 3 and then 1 of the list: the wrap skips entry 0. The down
    // below goes from entry 1 back to entry 3.
    EXPECT_EQ(shown, (std::vector<std::string>{"800x600 60Hz", "1024x768 60Hz", "640x480 60Hz"}));
    // A step just picks a mode and offers Apply. The mode is not set until r_apply runs, which
    // also clears the label.
    EXPECT_STREQ(e->menu.d_apply, "Apply");
    e.run("toggle r_res down");
    EXPECT_STREQ(e->menu.d_resolution, "1024x768 60Hz");
}

// These settings have no row of their own in the console, so the stepper writes a command line and
// the line travels on to the game, where the test collects it.
TEST(Steppers, GameSettingsGoThroughTheConsole) {
    ConsoleEngine e;
    e.running_map();
    // Starts one below the top, so the two steps up show both the last real step, to 10, and that
    // no 11 is sent. In the same way, down from -1 sends -1 again.
    e->cg_crosshair = 9;
    e.run("toggle cg_crosshair up");
    e.run("toggle cg_crosshair up");
    e->cg_crosshair = -1;
    e.run("toggle cg_crosshair down");
    e.run("toggle in_mouse up");
    std::vector<std::string> lines;
    for (auto& c : e.game->calls) lines.push_back(c.line);
    EXPECT_EQ(lines, (std::vector<std::string>{"cg_crosshair 10", "cg_crosshair 10", "cg_crosshair -1", "in_mouse 1"}));
    // For in_mouse the engine's own value changes too, besides the line that is sent.
    EXPECT_EQ(e->in_mouse, 1);
}

TEST(Steppers, NameEntryAndKeyCapture) {
    ConsoleEngine e;
    e.running_map();
    e.run("toggle name");
    EXPECT_FALSE(e->menu.string_mode) << "needs the word string";
    e.run("toggle name string");
    EXPECT_TRUE(e->menu.string_mode);
    // Compares pointers, not texts: the typed characters have to go into the menu's own name
    // buffer.
    EXPECT_EQ(e->menu.string_target, e->menu.d_name);
    EXPECT_STREQ(e->menu.string_command, "name");

    // The label pointers refer to this engine's menu, so the table has to be built inside the
    // test. The word after bind and the command bound often differ, as moveforward binds moveup.
    struct {
        const char* line;
        const char* command;
        char* label;
    } captures[] = {
        {"toggle bind moveforward", "moveup", e->menu.d_forward},
        {"toggle bind moveback", "movedown", e->menu.d_backward},
        {"toggle bind weapnext", "weapon_up", e->menu.d_weapnext},
        {"toggle bind weapprev", "weapon_down", e->menu.d_weapprev},
        {"toggle bind menu", "togglemenu", e->menu.d_menu},
        {"toggle bind attack", "attack", e->menu.d_attack},
    };
    for (auto& c : captures) {
        // Leaves the capture mode by hand, so that finding it on after the next line proves that
        // this very line started it.
        e->menu.bind_mode = false;
        e.run(c.line);
        EXPECT_TRUE(e->menu.bind_mode) << c.line;
        EXPECT_STREQ(e->menu.bind_command, c.command) << c.line;
        EXPECT_EQ(e->menu.bind_label, c.label) << c.line;
        // The question marks stand in the label while the menu waits for a key.
        EXPECT_STREQ(c.label, "???") << c.line;
    }
    e->menu.bind_mode = false;
    e.run("toggle bind nothing");
    EXPECT_FALSE(e->menu.bind_mode);
    // The first call was "toggle name" without the word string, so the unknown bind name is the
    // second one. It starts no capture and goes on like any other line that is not handled.
    ASSERT_EQ(e.game->calls.size(), 2u);
    EXPECT_EQ(e.game->calls[1].line, "toggle bind nothing");
}

}  // namespace

// A client's "rcon" line goes to its server as one reliable text; without a server it is refused.
TEST(RconCommand, QueuesTheLineForTheServerOnlyWhenConnected) {
    // Without a connection the line must be refused with a message and leave nothing in the queue.
    // With one, the whole line is queued as typed, the word rcon included.
    ConsoleEngine e;
    EXPECT_EQ(e.said("rcon secret quit"), "rcon: not connected to a server");
    EXPECT_TRUE(e->netcode.own.empty());
    e->netcode.client = true;
    e.run("rcon secret kick 0");
    EXPECT_TRUE(e->netcode.own.holds("rcon secret kick 0"));
    // The flag was set by hand, with no connection behind it, so it is taken back before the
    // engine is destroyed.
    e->netcode.client = false;
}
