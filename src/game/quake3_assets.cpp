// The game's fixed asset tables: the rest of the game plays sounds, draws icons and clones models
// by their positions here, so entries are only ever appended.
#include "game/quake3_assets.h"

// The position of a name here sets where its block of sounds starts: load_sounds walks the models
// in this order and appends ten waves for each, so sound k of model m is wave m * 10 + k, counted
// from an empty wave list. For "sarge", at 16, the fifth sound (pain50_1) is 16 * 10 + 4 = 164.
// The 23 names fill waves 0 to 229, which is why the global sounds start at 230. Even a name added
// at the end moves every global sound up by ten, so their numbers must then change too. Each name
// is also a folder in the sound paths.
const char* const models[player_model_count] = {
    "anarki", "biker", "bitterman", "bones", "crash",  "doom",   "grunt", "hunter", "keel",  "klesk", "lucy", "major",
    "mynx",   "orbb",  "ranger",    "razor", "sarge",  "slash",  "sorlag", "tankjr", "uriel", "visor", "xaero"};

// Ten sounds per player model; %s is the model's name. The jump is shared by every model but keeps
// a slot in each block so that a block is always ten long.
const char* const player_sound_formats[player_sounds_per_model] = {
    "sound/player/%s/death1.wav",    "sound/player/%s/death2.wav",   "sound/player/%s/death3.wav",
    "sound/player/%s/pain25_1.wav",  "sound/player/%s/pain50_1.wav", "sound/player/%s/pain75_1.wav",
    "sound/player/%s/pain100_1.wav", "sound/player/plyrjmp8.wav",    "sound/player/%s/fall1.wav",
    "sound/player/%s/falling1.wav"};

// Sounds 230 on.
const char* const global_sounds[global_sound_count] = {
    "sound/weapons/railgun/rg_hum.wav",  // 230
    "sound/weapons/lightning/lg_hum.wav",  // 231
    "sound/weapons/shotgun/sshotf1b.wav",  // 232
    "sound/weapons/railgun/railgf1a.wav",  // 233
    "sound/weapons/lightning/lg_fire.wav",  // 234
    "sound/weapons/rocket/rocklf1a.wav",  // 235
    "sound/weapons/grenade/grenlf1a.wav",  // 236
    "sound/weapons/plasma/hyprbf1a.wav",  // 237
    "sound/weapons/machinegun/machgf1b.wav",  // 238
    "sound/world/telein.wav",  // 239
    "sound/world/teleout.wav",  // 240
    "sound/teamplay/flagcap_blu.wav",  // 241
    "sound/teamplay/flagtk_blu.wav",  // 242
    "sound/teamplay/flagret_blu.wav",  // 243
    "sound/weapons/grenade/hgrenb1a.wav",  // 244
    "sound/weapons/rocket/rocklx1a.wav",  // 245
    "sound/weapons/rocket/rockfly.wav",  // 246
    "sound/weapons/plasma/lasfly.wav",  // 247
    "sound/weapons/plasma/plasmx1a.wav",  // 248
    "sound/weapons/change.wav",  // 249
    "sound/items/use_medkit.wav",  // 250
    "sound/items/use_nothing.wav",  // 251
    "sound/items/regen.wav",  // 252
    "sound/player/footsteps/step1.wav",  // 253
    "sound/player/footsteps/step2.wav",  // 254
    "sound/player/footsteps/step3.wav",  // 255
    "sound/player/footsteps/step4.wav",  // 256
    "sound/player/land1.wav",  // 257
    "sound/world/jumppad.wav",  // 258
    "sound/weapons/noammo.wav",  // 259
    "sound/player/watr_in.wav",  // 260
    "sound/player/watr_out.wav",  // 261
    "sound/player/gurp1.wav",  // 262
    "sound/player/gurp2.wav",  // 263
    "sound/player/gibsplt1.wav",  // 264
    "sound/player/gibimp1.wav",  // 265
    "sound/player/gibimp2.wav",  // 266
    "sound/player/gibimp3.wav",  // 267
    "sound/player/talk.wav",  // 268
    "sound/feedback/blueleads.wav",  // 269
    "sound/feedback/redleads.wav",  // 270
    "sound/feedback/tiedlead.wav",  // 271
    "sound/feedback/lostlead.wav",  // 272
    "sound/feedback/takenlead.wav",  // 273
    "sound/feedback/teamstied.wav",  // 274
    "sound/feedback/excellent.wav",  // 275
    "sound/feedback/gauntlet.wav",  // 276
    "sound/feedback/humiliation.wav",  // 277
    "sound/feedback/impressive_a.wav",  // 278
    "sound/feedback/accuracy.wav",  // 279
    "sound/feedback/excellent_a.wav",  // 280
    "sound/feedback/frags.wav",  // 281
    "sound/feedback/impressive.wav",  // 282
    "sound/feedback/perfect.wav",  // 283
    "sound/feedback/hit.wav",  // 284
    "sound/feedback/hit_teammate.wav",  // 285
    "sound/feedback/sudden_death.wav",  // 286
    "sound/feedback/one.wav",  // 287
    "sound/feedback/two.wav",  // 288
    "sound/feedback/three.wav",  // 289
    "sound/feedback/denied.wav",  // 290
    "sound/feedback/fight.wav",  // 291
    "sound/feedback/prepare.wav",  // 292
    "sound/feedback/1_minute.wav",  // 293
    "sound/feedback/5_minute.wav",  // 294
    "sound/feedback/1_frag.wav",  // 295
    "sound/feedback/2_frags.wav",  // 296
    "sound/feedback/3_frags.wav",  // 297
    "media/sound/shell_quiet.wav",  // 298
    "media/sound/bullet_quiet.wav",  // 299
    "media/sound/dropgun_quiet.wav",  // 300
    "sound/soldier/sight1.wav",  // 301
    "sound/soldier/idle.wav",  // 302
    "sound/weapons/melee/fstrun.wav",  // 303
    "sound/weapons/melee/fsthum.wav",  // 304
    "sound/weapons/melee/fstatck.wav",  // 305
    "sound/movers/doors/dr1_strt.wav",  // 306
    "sound/movers/doors/dr1_end.wav",  // 307
    "sound/movers/switches/butn2.wav",  // 308
    "sound/player/footsteps/clank1.wav",  // 309
    "sound/player/footsteps/clank2.wav",  // 310
    "sound/player/footsteps/clank3.wav",  // 311
    "sound/player/footsteps/clank4.wav",  // 312
    "sound/player/footsteps/flesh1.wav",  // 313
    "sound/player/footsteps/flesh2.wav",  // 314
    "sound/player/footsteps/flesh3.wav",  // 315
    "sound/player/footsteps/flesh4.wav",  // 316
    "sound/player/footsteps/splash1.wav",  // 317
    "sound/player/footsteps/splash2.wav",  // 318
    "sound/player/footsteps/splash3.wav",  // 319
    "sound/player/footsteps/splash4.wav",  // 320
    "sound/player/fry.wav",  // 321
    "sound/weapons/q3f_sentry_build.wav",  // 322
    "sound/weapons/q3f_sentry_upgrade.wav",  // 323
    "sound/weapons/q3f_sentry_prepstart.wav",  // 324
    "sound/weapons/q3f_sentry_prepend.wav",  // 325
};

// load_models loads these in order into model_list, so a position here is the game_model number
// that attach_body and has_game_model take: 36 is the blue flag, 37 the red one. The result of a
// load is not looked at, so a model that fails keeps its slot and the later numbers hold, yet
// has_game_model still says true for it. The array has max_models (512) slots and the loop does
// not check that bound, so the table must never grow past it. Similar paths are separate entries:
// rocketl/rocket is 0, rocketl/rocketl is 23. The paths carry no file extension.
const char* const game_models[game_model_count] = {
    "media/models/weapons2/rocketl/rocket",  // 0
    "media/models/weapons2/grenadel/pineapple",  // 1
    "media/models/weapons2/shells/s_shell",  // 2
    "media/models/weapons2/shells/M_shell",  // 3
    "media/models/weaphits/bullet_hit",  // 4
    "media/models/weaphits/plasma_hit",  // 5
    "media/models/weaphits/rlboom",  // 6
    "media/models/gibs/abdomen",  // 7
    "media/models/gibs/arm",  // 8
    "media/models/gibs/brain",  // 9
    "media/models/gibs/chest",  // 10
    "media/models/gibs/fist",  // 11
    "media/models/gibs/foot",  // 12
    "media/models/gibs/forearm",  // 13
    "media/models/gibs/intestine",  // 14
    "media/models/gibs/leg",  // 15
    "media/models/gibs/skull",  // 16
    "media/models/box",  // 17
    "media/models/ball",  // 18
    "media/models/weapons2/gauntlet/gauntlet",  // 19
    "media/models/weapons2/machinegun/machinegun",  // 20
    "media/models/weapons2/shotgun/shotgun",  // 21
    "media/models/weapons2/grenadel/grenade",  // 22
    "media/models/weapons2/rocketl/rocketl",  // 23
    "media/models/weapons2/lightning/lightning",  // 24
    "media/models/weapons2/railgun/railgun",  // 25
    "media/models/weapons2/plasma/plasma",  // 26
    "media/models/powerups/armor/shard",  // 27
    "media/models/powerups/ammo/ammo_shells",  // 28
    "media/models/powerups/ammo/ammo_rockets",  // 29
    "media/models/powerups/ammo/ammo_lightning",  // 30
    "media/models/powerups/ammo/ammo_grenades",  // 31
    "media/models/powerups/ammo/ammo_slugs",  // 32
    "media/models/powerups/ammo/ammo_bullets",  // 33
    "media/models/powerups/armor/item_armor_combat",  // 34
    "media/models/powerups/armor/item_armor_body",  // 35
    "media/models/flags/b_flag",  // 36
    "media/models/flags/r_flag",  // 37
    "media/models/powerups/instant/quad",  // 38
    "media/models/powerups/instant/regen",  // 39
    "media/models/powerups/instant/invis",  // 40
    "media/models/powerups/instant/flight",  // 41
    "media/models/powerups/instant/haste",  // 42
    "media/models/powerups/holdable/medkit",  // 43
    "media/models/powerups/holdable/teleporter",  // 44
    "media/models/powerups/health/item_health",  // 45
    "media/models/powerups/health/item_health_large",  // 46
    "media/models/powerups/health/item_health_small",  // 47
    "media/models/powerups/health/item_health_mega",  // 48
    "media/models/powerups/ammo/ammo_plasma",  // 49
    "media/terrain/terrain_big",  // 50
    "media/models/sentry/sentry1",  // 51
    "media/models/sentry/sentry2",  // 52
    "media/models/sentry/sentry3",  // 53
    "media/models/sentry/sentry_base",  // 54
};

// load_icon copies the rows in order, and create_icon makes one vertex and one texture for each,
// so a position here is both the icon's number and its vertex. A missing image keeps its row, and
// nothing shifts. Rows beyond max_icons (512) would get neither vertex nor texture. Numbers can't
// always be worked out from names: face0 and face1 each have a pain image after them, at 49 and
// 51, but face2 at 52 has none, so face3 is 53, not 54. The explosion images are regular: rlboom_n
// is icon 58 + n, from 59 to 66.
const icon_row_t icon_table[icon_count] = {
    {"media/gfx/2d/select.tga", 0.0f, -0.125f},  // 0
    {"media/icons/iconw_gauntlet.tga", 0.0f, -0.125f},  // 1
    {"media/icons/iconw_machinegun.tga", 0.0f, -0.125f},  // 2
    {"media/icons/iconw_shotgun.tga", 0.0f, -0.125f},  // 3
    {"media/icons/iconw_grenade.tga", 0.0f, -0.125f},  // 4
    {"media/icons/iconw_rocket.tga", 0.0f, -0.125f},  // 5
    {"media/icons/iconw_lightning.tga", 0.0f, -0.125f},  // 6
    {"media/icons/iconw_railgun.tga", 0.0f, -0.125f},  // 7
    {"media/icons/iconw_plasma.tga", 0.0f, -0.125f},  // 8
    {"media/icons/iconw_bfg.tga", 0.0f, -0.125f},  // 9
    {"media/icons/iconw_grapple.tga", 0.0f, -0.125f},  // 10
    {"media/icons/icona_machinegun.tga", 0.0f, -10.0f},  // 11
    {"media/icons/icona_shotgun.tga", 0.0f, -10.0f},  // 12
    {"media/icons/icona_grenade.tga", 0.0f, -10.0f},  // 13
    {"media/icons/icona_rocket.tga", 0.0f, -10.0f},  // 14
    {"media/icons/icona_plasma.tga", 0.0f, -10.0f},  // 15
    {"media/icons/icona_lightning.tga", 0.0f, -10.0f},  // 16
    {"media/icons/icona_bfg.tga", 0.0f, -10.0f},  // 17
    {"media/icons/envirosuit.tga", 0.0f, 0.125f},  // 18
    {"media/icons/flight.tga", 0.0f, 0.125f},  // 19
    {"media/icons/haste.tga", 0.0f, 0.125f},  // 20
    {"media/icons/iconf_blu.tga", 0.0f, 0.125f},  // 21
    {"media/icons/iconf_red.tga", 0.0f, 0.125f},  // 22
    {"media/icons/iconh_mega.tga", 0.0f, 0.125f},  // 23
    {"media/icons/iconh_red.tga", 0.0f, 0.125f},  // 24
    {"media/icons/iconh_yellow.tga", 0.0f, 0.125f},  // 25
    {"media/icons/iconr_red.tga", 0.0f, 0.125f},  // 26
    {"media/icons/iconr_shard.tga", 0.0f, 0.125f},  // 27
    {"media/icons/iconr_yellow.tga", 0.0f, 0.125f},  // 28
    {"media/icons/invis.tga", 0.0f, 0.125f},  // 29
    {"media/icons/medkit.tga", 0.0f, 0.125f},  // 30
    {"media/icons/noammo.tga", 0.0f, -0.125f},  // 31
    {"media/icons/quad.tga", 0.0f, 0.125f},  // 32
    {"media/icons/regen.tga", 0.0f, 0.125f},  // 33
    {"media/icons/teleporter.tga", 0.0f, 0.125f},  // 34
    {"media/menu/medals/medal_accuracy.tga", 0.0f, 0.125f},  // 35
    {"media/menu/medals/medal_excellent.tga", 0.0f, 0.125f},  // 36
    {"media/menu/medals/medal_frags.tga", 0.0f, 0.125f},  // 37
    {"media/menu/medals/medal_gauntlet.tga", 0.0f, 0.125f},  // 38
    {"media/menu/medals/medal_impressive.tga", 0.0f, 0.125f},  // 39
    {"media/menu/medals/medal_victory.tga", 0.0f, 0.125f},  // 40
    {"media/models/weapons2/machinegun/f_machinegun.jpg", 0.122f, -0.127f},  // 41
    {"media/models/weapons2/shotgun/f_shotgun.jpg", 0.122f, -0.127f},  // 42
    {"media/models/weapons2/grenadel/f_grenadel.jpg", 0.122f, -0.127f},  // 43
    {"media/models/weapons2/rocketl/f_rocketl.jpg", 0.122f, -0.127f},  // 44
    {"media/models/weapons2/plasma/f_plasma.jpg", 0.122f, -0.127f},  // 45
    {"media/models/weapons2/lightning/f_lightning.jpg", 0.122f, -0.127f},  // 46
    {"media/models/weapons2/railgun/f_railgun2.jpg", 0.122f, -0.127f},  // 47
    {"media/gfx/face0.png", 0.0f, -0.4f},  // 48
    {"media/gfx/face0_pain.png", 0.0f, -0.4f},  // 49
    {"media/gfx/face1.png", 0.0f, -0.4f},  // 50
    {"media/gfx/face1_pain.png", 0.0f, -0.4f},  // 51
    {"media/gfx/face2.png", 0.0f, -0.4f},  // 52
    {"media/gfx/face3.png", 0.0f, -0.4f},  // 53
    {"media/gfx/face3_pain.png", 0.0f, -0.4f},  // 54
    {"media/gfx/face_quad.png", 0.0f, -0.4f},  // 55
    {"media/gfx/face_pent.png", 0.0f, -0.4f},  // 56
    {"media/gfx/face_pent_kill.png", 0.0f, -0.4f},  // 57
    {"media/models/weapons2/gauntlet/gauntlet3.jpg", 0.122f, -0.15f},  // 58
    {"media/models/weaphits/rlboom/rlboom_1.jpg", 0.122f, -0.15f},  // 59
    {"media/models/weaphits/rlboom/rlboom_2.jpg", 0.122f, -0.15f},  // 60
    {"media/models/weaphits/rlboom/rlboom_3.jpg", 0.122f, -0.15f},  // 61
    {"media/models/weaphits/rlboom/rlboom_4.jpg", 0.122f, -0.15f},  // 62
    {"media/models/weaphits/rlboom/rlboom_5.jpg", 0.122f, -0.15f},  // 63
    {"media/models/weaphits/rlboom/rlboom_6.jpg", 0.122f, -0.15f},  // 64
    {"media/models/weaphits/rlboom/rlboom_7.jpg", 0.122f, -0.15f},  // 65
    {"media/models/weaphits/rlboom/rlboom_8.jpg", 0.122f, -0.15f},  // 66
};
