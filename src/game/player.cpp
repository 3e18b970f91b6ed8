#include "game/player.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/common.h"
#include "game/quake3_assets.h"
#include "physics/rigidbody.h"
#include "render/graphics.h"
#include "render/render_state.h"

const weapon_info_t weapon_table[weapon_count] = {
    {WEAPON_GAUNTLET, 19, 58, nullptr},
    {WEAPON_MACHINEGUN, 20, 41, &Player::bullets},
    {WEAPON_SHOTGUN, 21, 42, &Player::shells},
    {WEAPON_GRENADE, 22, 43, &Player::grenades},
    {WEAPON_ROCKET, 23, 44, &Player::rockets},
    {WEAPON_RAILGUN, 25, 47, &Player::slugs},
    {WEAPON_LIGHTNING, 24, 46, &Player::lightning},
    {WEAPON_PLASMA, 26, 45, &Player::cells},
};

const weapon_info_t* weapon_info(unsigned bit) {
    for (const weapon_info_t& w : weapon_table)
        if (w.bit == bit) return &w;
    return nullptr;
}

// A player's bot sounds start at random points, so that bots do not speak in chorus.
static unsigned short first_idle_sound_timer() { return (unsigned short)((rand() % 10) * 125 + 2500); }

Player::Player() : idle_sound_timer(first_idle_sound_timer()) { make_path_buffer(); }

Player::Player(Entity* owner, int model_index, team_t team_of, entity_type_t entity_type, Model* game_models)
    : entity(owner), model(model_index), idle_sound_timer(first_idle_sound_timer()), team(team_of) {
    const char* model_text = model_index >= 0 && model_index < player_model_count ? models[model_index] : "";
    snprintf(model_name, sizeof(model_name), "%s", model_text);
    if (entity_type == ENT_LOCAL_PLAYER) type = PLAYER_LOCAL;
    if (entity_type == ENT_REMOTE_PLAYER) type = PLAYER_REMOTE;
    if (owner && (entity_type == ENT_LOCAL_PLAYER || entity_type == ENT_REMOTE_PLAYER)) owner->ent_type = entity_type;
    make_path_buffer();
    for (int k = 0; k < weapon_count; k++) {
        view_weapon[k].entity = owner;
        if (game_models) view_weapon[k].clone(game_models[GAME_MODEL_VIEW_WEAPON_FIRST + k]);
    }
}

Player::~Player() { delete[] path.nodes; }

void Player::make_path_buffer() {
    path.nodes = new (std::nothrow) int[initial_path_capacity]();
    path.capacity = path.nodes ? initial_path_capacity : 0;
    path.count = 0;
    path.position = 0;
}

void Player::respawn() {
    health = 100;
    armor = 0;
    weapons = WEAPON_GAUNTLET | WEAPON_MACHINEGUN;
    weapon = WEAPON_MACHINEGUN;
    rockets = grenades = slugs = shells = bullets = lightning = cells = bfg = 0;
    bullets = 50;
    // What was carried in the last life is not carried into the next.
    has_flag = has_medkit = has_teleporter = 0;
    reload = 0;
    use_cooldown = 0;
    if (entity && entity->rigid) {
        RigidBody& body = *entity->rigid;
        body.velocity = vec3();
        body.force = vec3();
        // The volumes of the place of death must not fire at the spawn point.
        body.touched_models.count = 0;
        body.set_flag(BODY_IN_LAVA, false);
        body.set_flag(BODY_IN_SLIME, false);
    }
    toucher = nullptr;
    move_state = MOVE_STANDING;
    bot_state = BOT_IDLE;
    teleport_cooldown = 0;
    invis = 0;
    alive_ticks = 0;
    falling_said = false;
    death_counted = false;
    corpse = false;
    quad = 0;
    air = flight = regen = haste = 0;
}

void Player::reset() {
    respawn();
    frags = deaths = hits = shots = impressives = excellents = gauntlets = 0;
}

void Player::kill() {
    weapons = 0;
    weapon = WEAPON_NONE;
    // The death handling drops a carried flag before this; a corpse carries nothing.
    has_flag = has_medkit = has_teleporter = 0;
    reload = 120;  // the delay before respawning
    move_state = MOVE_DEAD;
}

void Player::render_weapon(Graphics& gfx) {
    const weapon_info_t* w = weapon_info(weapon);
    if (!w) return;
    Model& view = view_weapon[w->view_model - GAME_MODEL_VIEW_WEAPON_FIRST];
    if (invis) {
        gfx.Blend(true);
        gfx.BlendFunc(BLEND_ADD);
    }
    view.render(gfx);
    if (invis) gfx.Blend(false);
}

// The order weapon keys cycle through; lightning gun before railgun.
static const unsigned short cycle_order[weapon_count] = {WEAPON_GAUNTLET, WEAPON_MACHINEGUN, WEAPON_SHOTGUN,
                                                        WEAPON_GRENADE,   WEAPON_ROCKET,     WEAPON_LIGHTNING,
                                                        WEAPON_RAILGUN,   WEAPON_PLASMA};

void Player::change_weapon_up() {
    if (reload) return;
    if (weapon == WEAPON_NONE && (weapons & WEAPON_MACHINEGUN)) {
        weapon = WEAPON_MACHINEGUN;
        return;
    }
    int at = -1;
    for (int i = 0; i < weapon_count; i++)
        if (cycle_order[i] == weapon) at = i;
    // Stops at the top: no wrap to the gauntlet.
    for (int i = at + 1; i < weapon_count; i++) {
        if (weapons & cycle_order[i]) {
            weapon = cycle_order[i];
            return;
        }
    }
}

// Stepping down tries these in turn, then falls back to the machinegun and the gauntlet. The
// grenade launcher is tried only from the rocket launcher (and from no weapon).
struct down_steps_t {
    unsigned short from;
    unsigned short tries[6];  // 0 ends the list
};
static const down_steps_t down_steps[] = {
    {WEAPON_NONE, {WEAPON_PLASMA, WEAPON_RAILGUN, WEAPON_LIGHTNING, WEAPON_ROCKET, WEAPON_GRENADE, WEAPON_SHOTGUN}},
    {WEAPON_PLASMA, {WEAPON_RAILGUN, WEAPON_LIGHTNING, WEAPON_ROCKET, WEAPON_SHOTGUN}},
    {WEAPON_RAILGUN, {WEAPON_LIGHTNING, WEAPON_ROCKET, WEAPON_SHOTGUN}},
    {WEAPON_LIGHTNING, {WEAPON_ROCKET, WEAPON_SHOTGUN}},
    {WEAPON_ROCKET, {WEAPON_GRENADE, WEAPON_SHOTGUN}},
    {WEAPON_GRENADE, {WEAPON_SHOTGUN}},
    {WEAPON_SHOTGUN, {}},
};

void Player::change_weapon_down() {
    if (reload) return;
    if (weapon == WEAPON_GAUNTLET) return;
    if (weapon == WEAPON_MACHINEGUN) {
        if (weapons & WEAPON_GAUNTLET) weapon = WEAPON_GAUNTLET;
        return;
    }
    for (const down_steps_t& s : down_steps) {
        if (s.from != weapon) continue;
        for (unsigned short w : s.tries) {
            if (w && (weapons & w)) {
                weapon = w;
                return;
            }
        }
        break;
    }
    // Only what is held can be selected: the machinegun first, else the gauntlet, else no change.
    if (weapons & WEAPON_MACHINEGUN)
        weapon = WEAPON_MACHINEGUN;
    else if (weapons & WEAPON_GAUNTLET)
        weapon = WEAPON_GAUNTLET;
}

void Player::best_weapon() {
    static const unsigned short strongest_first[] = {WEAPON_RAILGUN, WEAPON_ROCKET,  WEAPON_PLASMA,    WEAPON_LIGHTNING,
                                                     WEAPON_GRENADE, WEAPON_SHOTGUN, WEAPON_MACHINEGUN};
    for (unsigned short w : strongest_first) {
        unsigned short* ammo = ammo_of(w);
        if ((weapons & w) && ammo && *ammo > 0) {
            weapon = w;
            return;
        }
    }
}

unsigned short* Player::ammo_of(unsigned bit) {
    const weapon_info_t* w = weapon_info(bit);
    return w && w->ammo ? &(this->*(w->ammo)) : nullptr;
}

void Player::set_name(const char* new_name) { snprintf(name, sizeof(name), "%s", new_name ? new_name : ""); }

bool Player::reserve_path(int node_count) {
    if (node_count < 0) {
        debugf("Path buffer for %d nodes refused\n", node_count);
        return false;
    }
    int need = node_count + 1;
    if (need <= path.capacity) return true;
    int* nodes = new (std::nothrow) int[need]();
    if (!nodes) {
        debugf("Out of memory for a path of %d nodes\n", need);
        return false;
    }
    delete[] path.nodes;
    path.nodes = nodes;
    path.capacity = need;
    // A route planned for the old buffer is not kept: plan again.
    path.count = 0;
    path.position = 0;
    return true;
}

void Player::add_unreachable(const char* classname) {
    if (!classname || !classname[0]) return;
    size_t used = strlen(unreachable);
    size_t n = strlen(classname);
    if (used >= (size_t)unreachable_limit || used + n + 1 >= sizeof(unreachable)) {
        unreachable[0] = '\0';
        used = 0;
    }
    // A name longer than the whole list is cut; snprintf never passes the end.
    snprintf(unreachable + used, sizeof(unreachable) - used, "%s ", classname);
}

bool Player::is_unreachable(const char* classname) const {
    if (!classname || !classname[0] || !unreachable[0]) return false;
    size_t n = strlen(classname);
    for (const char* at = strstr(unreachable, classname); at; at = strstr(at + 1, classname)) {
        bool starts = at == unreachable || at[-1] == ' ';
        bool ends = at[n] == ' ' || at[n] == '\0';
        if (starts && ends) return true;
    }
    return false;
}
