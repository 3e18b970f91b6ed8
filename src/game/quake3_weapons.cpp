// Weapon firing: every player's weapon timers, switching and the trigger each tick, and the
// eight weapons' shots: muzzle light, marks, casings, beams and missiles, and on the side that
// runs the rules the damage, dealt through "hurt" for the shooter.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/common.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "game/constructable.h"
#include "game/net_state.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/quake3.h"
#include "game/quake3_assets.h"
#include "math/sin_table.h"
#include "physics/rigidbody.h"
#include "render/light.h"
#include "sound/sound.h"

namespace {

const int SOUND_GAUNTLET = 303, SOUND_MACHINEGUN = 238, SOUND_SHOTGUN = 232, SOUND_GRENADE = 236;
const int SOUND_ROCKET = 235, SOUND_RAILGUN = 233, SOUND_LIGHTNING = 234, SOUND_PLASMA = 237;
const int SOUND_CLICK = 259, SOUND_CHANGE = 249, SOUND_RAIL_HUM = 230, SOUND_GAUNTLET_HIT = 305;
const int SOUND_GAUNTLET_KILL = 277, SOUND_IMPRESSIVE = 282, SOUND_EXCELLENT = 275;
const int SOUND_SHELL_LAND = 298, SOUND_BULLET_LAND = 299;
const int MODEL_SHELL = 2, MODEL_BULLET = 3, MODEL_BULLET_MARK = 4, MODEL_PLASMA_MARK = 5, MODEL_BOX = 17,
          MODEL_BALL = 18;
// Ticks last 0.008 s, so 375 is three seconds. The railgun also uses this length for the window in
// which a second kill counts as quick.
const int AWARD_TICKS = 375;
// About a quarter of a second between clicks, so a held trigger on an empty weapon does not click
// on every tick.
const int NO_AMMO_TICKS = 30;
const int MUZZLE_TICKS = 2;     // a flash of light: one tick drawn, gone the next
const int CASING_TICKS = 250;   // casings lie for two seconds
const int BEAM_TICKS = 2500;    // at most; a beam's own frames end it much sooner
// Offsets at 131072 units out: 3200 turns the shot by at most about 1.4 degrees on one axis, 11200
// by about 4.9 degrees.
const float MACHINEGUN_SPREAD = 3200.0f, SHOTGUN_SPREAD = 11200.0f;
const float GAUNTLET_RANGE = 75.0f, LIGHTNING_RANGE = 768.0f;
// Indexed by p.quad != 0, so the timer's value does not matter, only whether it runs: a 7 point
// bullet does 7 * 3 = 21 with quad.
const float QUAD_FACTOR[2] = {1.0f, 3.0f};
const float NO_WATER = 2047.0f;  // a water depth above this: no surface found

// v * v is the dot product. A vector too short to normalise comes back unchanged instead of being
// divided by nearly zero.
vec3 unit(const vec3& v) {
    const float l = sqrtf(v * v);
    return l > 1e-6f ? v * (1.0f / l) : v;
}

// Masking to 15 bits gives 0 to 1 with both ends included, whatever RAND_MAX the platform has.
double random_unit() { return (double)(rand() & 0x7fff) / 32767.0; }

// The aim moved by a random offset of up to spread at 131072 units: the same horizontal offset
// goes to x and z.
vec3 spread_aim(const vec3& aim, float spread) {
    // The angle splits the offset between vertical and horizontal, and each part is then scaled by
    // its own random factor from -1 to 1, so shots gather near the aim rather than fill the circle
    // evenly.
    const double theta = 2.0 * 3.14159265358979 * random_unit();
    const float dy = (float)((2.0 * random_unit() - 1.0) * fsin(theta) * spread);
    const float dx = (float)((2.0 * random_unit() - 1.0) * fcos(theta) * spread);
    vec3 target = aim * 131072.0f;
    target.x += dx;
    target.y += dy;
    target.z += dx;
    return unit(target);
}

// Linear search by pointer; -1 when the entity is not in the list.
int index_of(const std::vector<Entity*>& list, const Entity* e) {
    for (size_t i = 0; i < list.size(); i++)
        if (list[i] == e) return (int)i;
    return -1;
}

// One row per weapon bit; muzzle_light copies the values into the light it creates. A weapon
// without a row fires without a flash.
struct muzzle_t {
    unsigned short weapon;
    vec3 color;
    float intensity;
    float attenuation;
};
const muzzle_t muzzles[] = {
    {WEAPON_GAUNTLET, vec3(1, 1, 0), 2000, 0.0625f},       {WEAPON_MACHINEGUN, vec3(1, 1, 0), 2000, 0.0625f},
    {WEAPON_SHOTGUN, vec3(1, 1, 0.75f), 3000, 0.125f},     {WEAPON_GRENADE, vec3(1, 0.7f, 0), 2000, 0.0625f},
    {WEAPON_ROCKET, vec3(1, 0.75f, 0), 2000, 0.0625f},     {WEAPON_RAILGUN, vec3(1, 0.5f, 0), 2000, 0.0625f},
    {WEAPON_LIGHTNING, vec3(0.6f, 0.6f, 1), 2000, 0.0625f}, {WEAPON_PLASMA, vec3(0.6f, 0.6f, 1), 2000, 0.0625f},
};

struct fire_sound_t {
    unsigned short weapon;
    int wave;
};
const fire_sound_t fire_sounds[] = {{WEAPON_GAUNTLET, SOUND_GAUNTLET}, {WEAPON_MACHINEGUN, SOUND_MACHINEGUN},
                                    {WEAPON_SHOTGUN, SOUND_SHOTGUN},   {WEAPON_GRENADE, SOUND_GRENADE},
                                    {WEAPON_ROCKET, SOUND_ROCKET},     {WEAPON_RAILGUN, SOUND_RAILGUN},
                                    {WEAPON_LIGHTNING, SOUND_LIGHTNING}, {WEAPON_PLASMA, SOUND_PLASMA}};

// Weapons are single bits, and this gives the bit's position as an index into Player::flash: 1
// gives 0, 8 gives 3. Zero or several bits together match nothing and give -1.
int flash_slot(unsigned weapon) {
    for (int k = 0; k < weapon_count; k++)
        if (weapon == (1u << k)) return k;
    return -1;
}

}  // namespace

namespace {

// Where a shot starts and where it goes: the shooter's (or the sentry's) body frame.
struct aim_t {
    // The entity that fires: the player's own, or the sentry's when a sentry shoots. Lights,
    // casings and beams take their leaf from it.
    Entity* from = nullptr;
    int from_index = -1;
    Frame frame;
    vec3 aim;
};

// Every weapon handler calls this first and gives up on false, before any ammunition or reload
// time is spent. The later uses of host and of the shooter's rigid body rely on the checks made
// here.
bool aim_of(Quake3& game, Player& p, Constructable* sentry, aim_t& out) {
    Entity* e = sentry ? sentry->owner : p.entity;
    if (!e || !e->rigid || !game.host) return false;
    out.from = e;
    out.from_index = index_of(game.host->game_entities(), e);
    e->rigid->get_frame(out.frame);
    // The body frame's forward axis points away from the shot, so it is negated. Code that changes
    // the aim has to store the negative back into the frame to keep the two in step.
    out.aim = unit(-out.frame.forward);
    return true;
}

void muzzle_light(Quake3& game, const aim_t& a, unsigned weapon) {
    const muzzle_t* m = nullptr;
    for (const muzzle_t& row : muzzles)
        if (row.weapon == weapon) m = &row;
    if (!m) return;
    const int slot = game.claim_cosmetic(MUZZLE_TICKS);
    // Cosmetic slots can run out; the shot then goes on without its light, as it does without a
    // casing.
    if (slot < 0) return;
    Entity& e = *game.host->game_entities()[(size_t)slot];
    e.position = a.frame.pos + a.aim * 75.0f;
    e.leaf = a.from->leaf;
    e.flags |= ENT_VISIBLE | ENT_IN_PVS;
    e.light = new Light(&e, 999, game.host->light_scale());
    e.light->position_w = m->attenuation;
    e.light->timed = true;
    e.light->timer = 15;
    e.light->color = m->color;
    e.light->intensity = m->intensity;
}

// along_right sets how far to the side the casing appears. The shotgun calls this twice with 5 and
// 7 so that its two shells do not start inside each other.
void casing(Quake3& game, const aim_t& a, bool shotgun, float along_right) {
    const int slot = game.claim_cosmetic(CASING_TICKS);
    if (slot < 0) return;
    Entity& e = *game.host->game_entities()[(size_t)slot];
    e.net_type = shotgun ? NET_KIND_SHELL_CASING : NET_KIND_BULLET_CASING;
    RigidBody* b = game.attach_body(e, shotgun ? MODEL_SHELL : MODEL_BULLET);
    const vec3 right = unit(vec3::crossproduct(a.aim, a.frame.up));
    Frame f = a.frame;
    f.set(b->model.orientation);
    // Three units ahead of the shooter, four below and along_right to the side, all in the
    // shooter's frame, so the casing leaves the same side whichever way the shooter faces.
    e.position = a.frame.pos + a.aim * 3.0f - a.frame.up * 4.0f + right * along_right;
    b->velocity += right * (float)random_unit() + a.frame.up * (float)random_unit();
    b->angular_velocity = vec3((float)random_unit(), 2.0f * (float)random_unit(), 3.0f * (float)random_unit());
    b->set_flag(BODY_GRAVITY, true);
    b->set_flag(BODY_DAMP_ANGULAR, true);
    b->set_flag(BODY_DAMP_LINEAR, true);
    b->linear_damping = 0.9f;
    b->landing_sound = shotgun ? SOUND_SHELL_LAND : SOUND_BULLET_LAND;
    e.leaf = a.from->leaf;
    e.flags |= ENT_VISIBLE;
}

// A beam entity of the railgun or the lightning gun: it stays still and touches nobody.
void beam(Quake3& game, const aim_t& a, int net_kind, int model, int contacts, unsigned char model_flag, int fuse,
          int frames, int owner) {
    // The beam is only the visible part of the shot. Its callers find and hurt the target
    // themselves through hitscan_hit, so running out of effect slots here costs the picture and
    // not the damage.
    const int slot = game.claim_effect(ENT_EFFECT, BEAM_TICKS);
    if (slot < 0) return;
    Entity& e = *game.host->game_entities()[(size_t)slot];
    RigidBody* b = game.attach_body(e, model);
    Frame f = a.frame;
    f.set(b->model.orientation);
    b->model.flags |= model_flag;
    b->set_flag(BODY_GRAVITY, false);
    b->set_flag(BODY_NOCLIP, true);
    b->contact_count = contacts;
    e.position = a.frame.pos;
    e.net_type = net_kind;
    e.leaf = a.from->leaf;
    e.flags |= ENT_VISIBLE;
    Projectile* p = game.attach_projectile(e);
    p->action[0] = net_kind == NET_KIND_BALL ? ' ' : '\0';
    p->action[1] = '\0';
    p->radius = 25.0f;
    p->armed = 1;
    p->fuse = fuse;
    p->frames = frames;
    p->owner_index = owner;
}

}  // namespace

// Traces one shot and deals its damage. Returns the index of the player who was hurt, or -1 for a
// miss, a sentry, a teammate, a dead player or the shooter. Several callers hand the result
// straight to score_kill, so that function has to accept -1.
int Quake3::hitscan_hit(int shooter, Constructable* sentry, const vec3& origin, const vec3& dir, float range,
                        int damage, const char* weapon_name) {
    if (!host) return -1;
    std::vector<Entity*>& list = host->game_entities();
    // The ray ignores whoever fires it. For a sentry that is the sentry's entity and not the
    // builder, while shooter stays the builder's index for credit.
    const int self = sentry ? index_of(list, sentry->owner) : shooter;
    const int hit = host->game_hitscan(origin, dir, self, range);
    if (hit < 0 || (size_t)hit >= list.size() || !list[(size_t)hit]) return -1;
    Entity& target = *list[(size_t)hit];
    // A lightning bolt into a sentry builds it up instead of hurting it.
    if (!target.player) {
        // The weapon is recognised by the first letter of its name: "lightning gun" is the one
        // name passed here that starts with l. Another weapon named with an l would build sentries
        // too.
        if (target.constructable && weapon_name && weapon_name[0] == 'l') {
            Constructable& c = *target.constructable;
            const int before = c.build_points;
            c.build_points += damage;
            // The level comes from the points before this bolt. With 150 points a bolt of 8 makes
            // 158 but the level stays 1; the next bolt sees 158 and makes it 2. From 180 points on
            // it is 3.
            const int level = before <= 150 ? 1 : before <= 179 ? 2 : 3;
            if (level != c.level && before < 220) {
                c.level = level;
                const int model = GAME_MODEL_SENTRY_FIRST + level - 1;
                if (target.rigid && model_list && model < num_models) {
                    target.rigid->model.clone(model_list[model]);
                    target.rigid->model.entity = &target;
                }
            }
        }
        // Building up a sentry also counts as no hit, so nothing is scored for it.
        return -1;
    }
    Player& victim = *target.player;
    Entity* shooter_entity = shooter >= 0 && (size_t)shooter < list.size() ? list[(size_t)shooter] : nullptr;
    Player* s = shooter_entity ? shooter_entity->player : nullptr;
    // Skipping the dead keeps one kill from being scored again by later shots or by the remaining
    // pellets of the same shotgun blast.
    if (victim.health <= 0 || !s) return -1;
    if (hit == shooter) return -1;  // a sentry's ray may reach its own builder
    // A sentry fights for the team stored in it, which is compared instead of the builder's
    // present team. Outside deathmatch a shot at a teammate ends here without damage.
    const team_t team = sentry ? sentry->team : s->team;
    if (gametype != GAMETYPE_DEATHMATCH && team == victim.team) return -1;
    char line[512];
    if (sentry)
        snprintf(line, sizeof(line), "%s's autosentry hit %s with the %s for %d damage\n", s->name, victim.name,
                 weapon_name, damage);
    else
        snprintf(line, sizeof(line), "Player %s hit %s with the %s for %d damage\n", s->name, victim.name, weapon_name,
                 damage);
    debugf("%s", line);
    game_command(shooter, "hurt %d %d", hit, damage);
    debugf("%s has %d health\n", victim.name, victim.health);
    // A sentry's hits stay out of the builder's statistics, just as its shots are not counted in
    // handle_weapons.
    if (!sentry) s->hits++;
    return hit;
}

// Runs once per tick for one player. The order matters: timers count down before the trigger is
// looked at, and a weapon change is handled before firing. client_program is only passed on; the
// handlers then still spend ammunition and draw flashes, but leave out missiles, beams and damage.
void Quake3::handle_weapons(Player& p, input_t& input, int index, bool client_program) {
    if (!host) return;
    Sound& sound = host->game_sound();
    Entity* e = p.entity;
    // Guards the arrays kept per player, lightning_said and gauntlet_looping, against an index
    // outside them.
    const bool has_slot = index >= 0 && index < weapon_slots;
    // The local player hears own sounds without a position; everyone else's come from where they
    // stand. Gives -1, the mark for no source, when there is no entity to place the sound at.
    auto play = [&](int wave) {
        if (p.local)
            return sound.play_wave_global(wave);
        return e ? sound.play_wave(e->position, wave) : -1;
    };
    // sources[1] holds the one looping sound, either the railgun's hum or the gauntlet. It goes
    // back to -1 so that the same source is not stopped twice, and the cleared flag lets the
    // gauntlet's loop start again.
    auto stop_loop = [&]() {
        if (p.sources[1] != -1) sound.audio.stop(p.sources[1]);
        p.sources[1] = -1;
        if (has_slot) gauntlet_looping[index] = false;
    };

    // 1. After a match nobody fires until the next one starts (the warm-up's end resets the
    // players and their statistics).
    if (game_over) {
        // The return comes before the countdowns, so the flashes are cleared here or they would
        // stay lit for as long as the match is over.
        for (unsigned short& f : p.flash) f = 0;
        return;
    }
    // 2. Switching.
    if (input.weapon_up) {
        if (index != -1) p.change_weapon_up();
        // The request is used up even when no switch was made, so one press moves by one weapon
        // and not by one on every tick.
        input.weapon_up = 0;
    }
    if (input.weapon_down) {
        if (index != -1) p.change_weapon_down();
        input.weapon_down = 0;
    }
    // Input fires only for local and client players; a bot fires through its state instead.
    const bool trigger = (input.attack && (p.type == PLAYER_LOCAL || p.type == PLAYER_CLIENT)) ||
                         p.bot_state == BOT_ATTACK;
    // 3. The lightning sound plays once per press, for each player.
    if (!trigger && has_slot) lightning_said[index] = false;
    // 4.
    if (p.reload) p.reload--;
    if (weapon_bar_timer > 0 && p.local) weapon_bar_timer--;
    for (unsigned short& f : p.flash)
        if (f) f--;
    // 5.
    if (p.health < 1) {
        if (p.local) p.move_state = MOVE_DEAD;
        return;
    }
    // 6. A new weapon: the railgun hums (only in the local player's ears).
    if (p.weapon != p.last_weapon) {
        if (p.local) weapon_bar_timer = 250;
        if (p.weapon == WEAPON_RAILGUN && p.local) {
            if (p.sources[1] != -1) sound.audio.stop(p.sources[1]);
            p.sources[1] = sound.play_wave_global_loop(SOUND_RAIL_HUM);
        } else {
            stop_loop();
        }
        // The first weapon a player is seen with makes no change sound; later changes do.
        if (p.weapon_change_seen) play(SOUND_CHANGE);
        p.weapon_change_seen = true;
        p.last_weapon = p.weapon;
    }
    // 7.
    if (p.bot_state == BOT_ATTACK) p.best_weapon();
    // 8. The trigger.
    if (p.reload == 0 && trigger) {
        const weapon_info_t* w = weapon_info(p.weapon);
        if (w) {
            // The weapon table names the ammunition counter as a member of Player. A weapon
            // without one gives null and can never run dry.
            unsigned short* ammo = w->ammo ? &(p.*(w->ammo)) : nullptr;
            if (ammo && *ammo == 0) {
                p.reload = NO_AMMO_TICKS;
                play(SOUND_CLICK);
            } else {
                switch (p.weapon) {
                case WEAPON_GAUNTLET: handle_gauntlet(p, index, client_program); break;
                case WEAPON_MACHINEGUN: handle_machinegun(p, nullptr, index, client_program); break;
                case WEAPON_SHOTGUN: handle_shotgun(p, index, client_program); break;
                case WEAPON_GRENADE: handle_grenade(p, index, client_program); break;
                case WEAPON_ROCKET: handle_rocketlauncher(p, nullptr, index, client_program); break;
                case WEAPON_RAILGUN: handle_railgun(p, index, client_program); break;
                case WEAPON_LIGHTNING: handle_lightning(p, index, client_program); break;
                case WEAPON_PLASMA: handle_plasma(p, index, client_program); break;
                default: break;
                }
                // 9.
                p.move_state = MOVE_FIRING;
                p.shots++;
                // Firing anything else breaks a run of railgun kills; the railgun's own misses are
                // handled in handle_railgun.
                if (p.weapon != WEAPON_RAILGUN) p.rail_streak = 0;
                const int k = flash_slot(p.weapon);
                if (k >= 0) p.flash[k] = 5;
                if (p.weapon == WEAPON_LIGHTNING) {
                    // The bolt fires every few ticks while the trigger is held, so its sound is
                    // limited to the first shot of a press. The mark is cleared above once the
                    // trigger is released.
                    if (!has_slot || !lightning_said[index]) p.sources[0] = play(SOUND_LIGHTNING);
                    if (has_slot) lightning_said[index] = true;
                } else if (p.weapon == WEAPON_GAUNTLET) {
                    // Unlike the other weapons the gauntlet has a loop, started once and left
                    // running until the trigger is released or the weapon is changed.
                    if (has_slot && !gauntlet_looping[index]) {
                        if (p.sources[1] != -1) sound.audio.stop(p.sources[1]);
                        p.sources[1] = p.local ? sound.play_wave_global_loop(SOUND_GAUNTLET)
                                               : (e ? sound.play_wave_loop(e->position, SOUND_GAUNTLET) : -1);
                        gauntlet_looping[index] = true;
                    }
                } else {
                    for (const fire_sound_t& f : fire_sounds)
                        if (f.weapon == p.weapon) p.sources[0] = play(f.wave);
                }
            }
        }
    }
    // 10.
    if (p.weapon == WEAPON_GAUNTLET && !trigger && has_slot && gauntlet_looping[index]) stop_loop();
}

// A swing that misses may be repeated after 5 ticks, but one that hits raises the reload to 40, so
// a victim in reach takes 50 points about three times a second and not twenty-five times.
void Quake3::handle_gauntlet(Player& p, int index, bool client_program) {
    aim_t a;
    if (!aim_of(*this, p, nullptr, a)) return;
    p.reload = 5;
    muzzle_light(*this, a, WEAPON_GAUNTLET);
    if (client_program) return;
    const int damage = (int)(50 * QUAD_FACTOR[p.quad != 0]);
    const int hit = hitscan_hit(index, nullptr, a.frame.pos, a.aim, GAUNTLET_RANGE, damage, "gauntlet");
    if (hit < 0) return;
    p.reload = 40;
    Sound& sound = host->game_sound();
    p.sources[0] = play_for(p, a.from->position, SOUND_GAUNTLET_HIT);
    if (score_kill(index, hit, "gauntlet")) {
        p.gauntlet_timer = AWARD_TICKS;
        p.gauntlets++;
        sound.play_wave_global(SOUND_GAUNTLET_KILL);
    }
}

// With a sentry, p is its builder: the sentry's own bullets and cooldown are used and the
// builder's are left alone, while the builder gets the credit and the builder's quad raises the
// damage.
void Quake3::handle_machinegun(Player& p, Constructable* sentry, int index, bool client_program) {
    aim_t a;
    if (!aim_of(*this, p, sentry, a)) return;
    if (sentry) {
        if (sentry->bullets == 0) return;
        sentry->bullets--;
        // Eleven ticks between shots at level 1, six from level 2 on, so an upgraded sentry fires
        // nearly twice as fast.
        sentry->machinegun_cooldown = sentry->level >= 2 ? 6 : 11;
    } else {
        p.reload = 8;
        if (p.bullets) p.bullets--;
    }
    a.aim = spread_aim(a.aim, MACHINEGUN_SPREAD);
    // The scattered aim goes back into the frame too, so that the mark, the flash, the casing and
    // the damage ray all follow the same bullet.
    a.frame.forward = -a.aim;
    add_decal(a.frame.pos, a.aim, a.frame.up, NET_KIND_BULLET_MARK, MODEL_BULLET_MARK, 10.0f, true, 10);
    muzzle_light(*this, a, WEAPON_MACHINEGUN);
    casing(*this, a, false, 5.0f);
    if (client_program) return;
    const int damage = (int)(7 * QUAD_FACTOR[p.quad != 0]);
    score_kill(index, hitscan_hit(index, sentry, a.frame.pos, a.aim, -1.0f, damage, "machinegun"), "machinegun");
}

void Quake3::handle_shotgun(Player& p, int index, bool client_program) {
    aim_t a;
    if (!aim_of(*this, p, nullptr, a)) return;
    p.reload = 60;
    if (p.shells) p.shells--;
    muzzle_light(*this, a, WEAPON_SHOTGUN);
    casing(*this, a, true, 5.0f);
    casing(*this, a, true, 7.0f);
    const int damage = (int)(10 * QUAD_FACTOR[p.quad != 0]);
    vec3 dir = a.aim;
    for (int pellet = 0; pellet < 10; pellet++) {
        // The scatter is applied to the previous pellet's direction and not to the original aim,
        // so the pellets wander off step by step.
        dir = spread_aim(dir, SHOTGUN_SPREAD);
        add_decal(a.frame.pos, dir, a.frame.up, NET_KIND_BULLET_MARK, MODEL_BULLET_MARK, 10.0f, true, 10);
        if (client_program) continue;
        // Each pellet is traced and scored alone. All ten on one player add up to 100 points, or
        // 300 with quad.
        score_kill(index, hitscan_hit(index, nullptr, a.frame.pos, dir, -1.0f, damage, "shotgun"), "shotgun");
    }
}

void Quake3::handle_grenade(Player& p, int index, bool client_program) {
    aim_t a;
    if (!aim_of(*this, p, nullptr, a)) return;
    p.reload = 100;
    if (p.grenades) p.grenades--;
    // The damage comes from the missile later, so the quad factor is handed over now: what counts
    // is whether quad ran at launch.
    if (!client_program) launch_projectile(index, WEAPON_GRENADE, a.frame.pos, a.aim, a.frame, QUAD_FACTOR[p.quad != 0]);
    muzzle_light(*this, a, WEAPON_GRENADE);
}

void Quake3::handle_rocketlauncher(Player& p, Constructable* sentry, int index, bool client_program) {
    aim_t a;
    if (!aim_of(*this, p, sentry, a)) return;
    if (sentry) {
        // An empty sentry stops before the missile, the light and the cooldown.
        if (sentry->rockets == 0) return;
        sentry->rockets--;
        sentry->rocket_cooldown = 100;
    } else {
        p.reload = 100;
        if (p.rockets) p.rockets--;
    }
    // A sentry's rockets are its builder's: the builder is credited, and its team is spared.
    if (!client_program) launch_projectile(index, WEAPON_ROCKET, a.frame.pos, a.aim, a.frame, QUAD_FACTOR[p.quad != 0]);
    muzzle_light(*this, a, WEAPON_ROCKET);
}

void Quake3::handle_railgun(Player& p, int index, bool client_program) {
    aim_t a;
    if (!aim_of(*this, p, nullptr, a)) return;
    p.reload = 188;
    if (p.slugs) p.slugs--;
    muzzle_light(*this, a, WEAPON_RAILGUN);
    if (client_program) return;
    beam(*this, a, NET_KIND_BALL, MODEL_BALL, 5, MODEL_SPIRAL, 125, 10, index);
    const int damage = (int)(100 * QUAD_FACTOR[p.quad != 0]);
    const int hit = hitscan_hit(index, nullptr, a.frame.pos, a.aim, -1.0f, damage, "railgun");
    // Anything hitscan_hit refuses, a wall or a teammate alike, ends the streak. A hit that does
    // not kill leaves both the streak and the kill window as they were.
    if (hit < 0) {
        p.rail_streak = 0;
        return;
    }
    if (!score_kill(index, hit, "railgun")) return;
    Sound& sound = host->game_sound();
    p.rail_streak++;
    if (p.rail_streak >= 2) {
        p.impressive_timer = AWARD_TICKS;
        p.impressives++;
        sound.play_wave_global(SOUND_IMPRESSIVE);
    }
    // The window is tested before it is set again below; the other way round every kill would
    // count as a quick second one.
    if (p.kill_window) {
        p.excellent_timer = AWARD_TICKS;
        p.excellents++;
        sound.play_wave_global(SOUND_EXCELLENT);
    }
    p.kill_window = AWARD_TICKS;
}

void Quake3::handle_lightning(Player& p, int index, bool client_program) {
    aim_t a;
    if (!aim_of(*this, p, nullptr, a)) return;
    std::vector<Entity*>& list = host->game_entities();
    RigidBody& body = *a.from->rigid;
    // Fired in water the whole charge goes into everyone in that water, the shooter first,
    // through the damage rule (armour and godmode count).
    if (body.flag(BODY_IN_WATER) && body.water_depth >= 25.0f && body.water_depth <= NO_WATER) {
        // Eight points for each unit of ammunition left: 50 units make 400 points for every player
        // reached. Quad does not raise it.
        const int charge = 8 * (int)p.lightning;
        if (!client_program && charge > 0) {
            const int slots = host->player_slots() < (int)list.size() ? host->player_slots() : (int)list.size();
            for (int i = 0; i < slots; i++) {
                Entity* v = list[(size_t)i];
                if (!v || !v->player || v->player->health <= 0) continue;
                // The shooter is always included; others count only if they are in the same leaf
                // of the map as the shooter.
                if (i != index && v->leaf != a.from->leaf) continue;
                Player& q = *v->player;
                if (q.godmode) continue;
                damage_player(list, i, charge, 200);
                if (q.health >= 0) continue;
                char line[2 * Player::name_size + 64];
                if (i == index)
                    snprintf(line, sizeof(line), "%s discovered water conducts electricity\n", q.name);
                else
                    snprintf(line, sizeof(line), "%s was caught up in %s discharge\n", q.name, p.name);
                notify(line);
                score_kill(index, i, "lightning gun");
            }
        }
        // The discharge empties the weapon on both sides, also on a client that deals no damage.
        // No reload is set, and no beam or flash is made.
        p.lightning = 0;
        return;
    }
    if (p.lightning) p.lightning--;
    p.reload = 6;
    muzzle_light(*this, a, WEAPON_LIGHTNING);
    if (client_program) return;
    beam(*this, a, NET_KIND_BOX, MODEL_BOX, 2, MODEL_LIGHTNING, 3, 5, index);
    const int damage = (int)(8 * QUAD_FACTOR[p.quad != 0]);
    // The range here limits the bolt to 768 units. The name also matters beyond the messages,
    // since hitscan_hit uses it to let the bolt build up sentries.
    score_kill(index, hitscan_hit(index, nullptr, a.frame.pos, a.aim, LIGHTNING_RANGE, damage, "lightning gun"),
               "lightning gun");
}

void Quake3::handle_plasma(Player& p, int index, bool client_program) {
    aim_t a;
    if (!aim_of(*this, p, nullptr, a)) return;
    p.reload = 8;
    // The test keeps the counter from going below zero, as in the other handlers, which do not
    // check for ammunition themselves.
    if (p.cells) p.cells--;
    if (!client_program) launch_projectile(index, WEAPON_PLASMA, a.frame.pos, a.aim, a.frame, QUAD_FACTOR[p.quad != 0]);
    add_decal(a.frame.pos, a.aim, a.frame.up, NET_KIND_PLASMA_MARK, MODEL_PLASMA_MARK, -40.0f, true, 10);
    muzzle_light(*this, a, WEAPON_PLASMA);
}
