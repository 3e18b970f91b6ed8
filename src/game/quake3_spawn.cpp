// A player's life: joining at a spawn point, one tick of a player (environment, landing, items in
// use, death and respawn, powerups, regeneration, footsteps, water), and dying.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/common.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "game/net_state.h"
#include "game/player.h"
#include "game/quake3.h"
#include "game/quake3_assets.h"
#include "map/bsp_q3.h"
#include "physics/rigidbody.h"
#include "render/light.h"
#include "render/model.h"
#include "sound/sound.h"
#include "ui/menu.h"

namespace {

const int POOL_END = 100;  // the first map entity
const int SOUND_MEDKIT = 250, SOUND_NOTHING = 251, SOUND_REGEN = 252, SOUND_LAND = 257;
const int SOUND_STEPS = 253, SOUND_CLANK = 309, SOUND_FLESH = 313;
const int SOUND_WATER_IN = 260, SOUND_WATER_OUT = 261, SOUND_GURP = 262, SOUND_GIB = 264;
const int MODEL_BOX = 17;
const int PLAYER_MODEL = 21, BOT_MODEL = 20;
const float NO_WATER = 2047.0f;  // a water depth above this means no water surface was found

Entity* at(std::vector<Entity*>& list, int i) { return i >= 0 && (size_t)i < list.size() ? list[(size_t)i] : nullptr; }

// The spawn types a team spawns at, best first: its own team spawns, then any deathmatch spawn.
// out holds four.
int spawn_types(team_t team, int* out) {
    int n = 0;
    if (team == TEAM_BLUE) {
        out[n++] = ENT_TEAM_BLUE_SPAWN;
        out[n++] = ENT_TEAM_BLUE_PLAYER;
    } else if (team == TEAM_RED) {
        out[n++] = ENT_TEAM_RED_SPAWN;
        out[n++] = ENT_TEAM_RED_PLAYER;
    }
    out[n++] = ENT_SPAWN_DEATHMATCH;
    out[n++] = ENT_PLAYER_START;
    // A deathmatch on a team map starts at the team spawns.
    if (team == TEAM_NONE) {
        out[n++] = ENT_TEAM_BLUE_SPAWN;
        out[n++] = ENT_TEAM_RED_SPAWN;
    }
    return n;
}

// The way a spawn point faces: its angle in degrees about the up axis, 0 along the map's x (our
// x; the map's y is our -z). The camera's forward points back out of the screen.
Frame facing(const Entity& spawn, const vec3& position) {
    const int angle = spawn.mover && spawn.mover->angle >= 0 ? spawn.mover->angle : 0;
    const float yaw = (float)angle * 3.14159265f / 180.0f;
    Frame f;
    f.pos = position;
    f.up = vec3(0, 1, 0);
    f.forward = vec3(-cosf(yaw), 0.0f, sinf(yaw));
    return f;
}

int entity_code(playertype_t type) {
    switch (type) {
    case PLAYER_LOCAL: return ENT_LOCAL_PLAYER;
    case PLAYER_BOT: return ENT_BOT;
    case PLAYER_CLIENT: return ENT_NET_CLIENT;
    case PLAYER_REMOTE: return ENT_REMOTE_PLAYER;
    case PLAYER_SPECTATOR: return ENT_LOCAL_SPECTATOR;
    default: return ENT_FREE;
    }
}

// A body without a model to clone gets the player box the movement rules were tuned with.
void default_box(RigidBody& body) {
    for (int k = 0; k < 8; k++)
        body.model.aabb[k] = vec3((k & 4) ? 15.0f : -15.0f, (k & 2) ? 32.0f : -24.0f, (k & 1) ? 15.0f : -15.0f);
    body.model.center = vec3(0, 4, 0);
    body.recalc();
}

}  // namespace

int Quake3::find_spawn(std::vector<Entity*>& list, team_t team) {
    int types[4];
    const int n = spawn_types(gametype == GAMETYPE_CTF ? team : TEAM_NONE, types);
    const int end = (int)list.size();
    const int from = last_spawn > POOL_END && last_spawn <= end ? last_spawn : POOL_END;
    for (int t = 0; t < n; t++) {
        // After the last one used, then round from the start once: the last one itself comes
        // last, so a map with a single spawn point reuses it.
        for (int pass = 0; pass < 2; pass++) {
            const int lo = pass == 0 ? from : POOL_END;
            const int hi = pass == 0 ? end : from;
            for (int i = lo; i < hi; i++)
                if (list[(size_t)i] && list[(size_t)i]->ent_type == types[t]) return i;
        }
    }
    return -1;
}

void Quake3::add_player(std::vector<Entity*>& list, playertype_t type, int& index, char* name) {
    index = -1;
    if (!host) return;
    team_t team = TEAM_NONE;
    if (gametype == GAMETYPE_CTF) team = num_red < num_blue ? TEAM_RED : TEAM_BLUE;
    const int spawn = find_spawn(list, team);
    if (spawn < 0) {
        debugf("No spawn point for a new player\n");
        return;
    }
    const int slot = host->claim_player_slot();
    Entity* e = at(list, slot);
    if (!e) return;  // the pool said why
    num_players++;
    if (team == TEAM_RED) num_red++;
    if (team == TEAM_BLUE) num_blue++;
    const Entity& point = *list[(size_t)spawn];
    const bool local = type == PLAYER_LOCAL || type == PLAYER_REMOTE;

    e->ent_type = entity_code(type);
    e->position = point.position;
    RigidBody* body = attach_body(*e, -1);
    Entity* spare = host->game_spare_body();
    if (spare && spare->rigid)
        body->clone(*spare->rigid);
    else
        default_box(*body);
    body->set_flag(BODY_PLAYER, true);

    Player* p = new Player(e, PLAYER_MODEL, team, (entity_type_t)e->ent_type, model_list);
    e->player = p;
    e->ent_type = entity_code(type);  // the player's constructor knows only the local and remote codes
    p->type = type;
    if (type == PLAYER_BOT && !host->demo_content_found()) p->model = BOT_MODEL;
    // The local player is called what the menu says; a name from a peer passes the same rule as
    // the name command.
    if (local && player_name[0] && valid_player_name(player_name)) {
        p->set_name(player_name);
    } else if (name && valid_player_name(name)) {
        p->set_name(name);
    } else {
        debugf("Refusing player name, must be alphanumeric + space\n");
        p->set_name("UnnamedPlayer");
    }
    p->local = local;
    index = slot;

    // Standing on the spawn point: the box's bottom on it, and a little above.
    e->position.y += body->model.center.y - body->model.aabb[0].y + 20.0f;
    body->prev_position = e->position;
    Frame f = facing(point, e->position);
    body->frame2ent(&f);
    if (local) {
        Frame& camera = host->game_camera();
        camera.pos = e->position;
        camera.up = f.up;
        camera.forward = f.forward;
    }
    last_spawn = spawn + 1;
    if (type == PLAYER_BOT && gametype == GAMETYPE_DEATHMATCH) game_command(-1, "respawn %d %d", -1, index);
}

bool Quake3::respawn_player(std::vector<Entity*>& list, int i) {
    Entity* e = at(list, i);
    if (!e || !e->player) return false;
    Player& p = *e->player;
    const int spawn = find_spawn(list, p.team);
    if (spawn < 0) {
        debugf("Failed to find a spawn point\n");
        return false;
    }
    last_spawn = spawn + 1;
    debugf("Spawning on entity %d\n", spawn);
    p.respawn();
    if (e->rigid) {
        Entity* spare = host ? host->game_spare_body() : nullptr;
        if (spare && spare->rigid) e->rigid->model.clone(spare->rigid->model);
        e->rigid->model.entity = e;
    }
    place_at(*e, *list[(size_t)spawn], true);
    play_for(p, e->position, SOUND_TELEPORT_IN);
    return true;
}

void Quake3::teleport_to_spawn(std::vector<Entity*>& list, int i) {
    Entity* e = at(list, i);
    if (!e || !e->player) return;
    const int spawn = find_spawn(list, TEAM_NONE);
    if (spawn < 0) return;
    debugf("Teleporting on entity %d\n", spawn);
    last_spawn = spawn + 1;
    place_at(*e, *list[(size_t)spawn], true);
    play_for(*e->player, e->position, SOUND_TELEPORT_IN);
}

void Quake3::place_at(Entity& e, const Entity& point, bool turn) {
    e.position = point.position + vec3(0, 50, 0);
    if (e.rigid) {
        RigidBody& b = *e.rigid;
        b.velocity = vec3();
        b.prev_position = e.position;
        // A body put elsewhere is awake (an asleep one skips its contact tests and would hang
        // where it was put) and out of the liquids it was in until those tests find it in one:
        // a bot drowned in the sea would drown again at its dry spawn point.
        b.set_flag(BODY_ASLEEP, false);
        b.set_flag(BODY_IN_WATER, false);
        b.set_flag(BODY_IN_LAVA, false);
        b.set_flag(BODY_IN_SLIME, false);
        b.water_depth = NO_WATER_DEPTH;
    }
    if (!turn) return;
    Frame f = facing(point, e.position);
    if (e.rigid) e.rigid->frame2ent(&f);
    if (host && e.ent_type == ENT_LOCAL_PLAYER && !spectator) {
        Frame& camera = host->game_camera();
        camera.pos = e.position;
        camera.up = f.up;
        camera.forward = f.forward;
    }
}

bool Quake3::damage_player(std::vector<Entity*>& list, int target, int amount, int pain_cap) {
    Entity* e = at(list, target);
    if (!e || !e->player) return false;
    Player& p = *e->player;
    if (p.health <= 0 || p.godmode) return false;
    // Whole thirds: armour takes two of every three while it lasts.
    const long long a = (amount < 0 ? -(long long)amount : (long long)amount) / 3;
    if (p.armor >= 2 * a) {
        p.armor = (unsigned short)(p.armor - 2 * a);
        p.health = (int)(p.health - a);
    } else {
        const long long h = (long long)p.health - (3 * a - p.armor);
        p.health = h < -100000 ? -100000 : (int)h;
        p.armor = 0;
    }
    if (p.pain_cooldown == 0) {
        int sound = -1;
        if (p.health <= 25) sound = 3;
        else if (p.health <= 50) sound = 4;
        else if (p.health <= 75) sound = 5;
        else if (p.health <= pain_cap) sound = 6;
        if (sound >= 0) play_for(p, e->position, 10 * p.model + sound);
        p.pain_cooldown = 31;
    }
    return true;
}

void Quake3::player_died(int i) {
    if (!host) return;
    std::vector<Entity*>& list = host->game_entities();
    Entity* e = at(list, i);
    if (!e || !e->player) return;
    Player& p = *e->player;
    auto play = [&](int w) { play_for(p, e->position, w); };
    if (p.health <= -50) {
        play(SOUND_GIB);
        handle_gibs(i);
    } else
        play(10 * p.model + tick % 3);
    drop_weapon(i);
    struct drop_t {
        unsigned short Player::*timer;
        int net_kind;
    };
    static const drop_t drops[] = {
        {&Player::quad, NET_KIND_QUAD},     {&Player::regen, NET_KIND_REGENERATION},
        {&Player::haste, NET_KIND_HASTE},   {&Player::invis, NET_KIND_INVISIBILITY},
        {&Player::flight, NET_KIND_FLIGHT},
    };
    for (const drop_t& d : drops)
        if (p.*(d.timer)) drop_powerup(e->position, d.net_kind);
    drop_flag(list, i);
    p.kill();
    p.corpse = true;
    if (e->rigid && model_list) {
        e->rigid->model.clone(model_list[MODEL_BOX]);
        e->rigid->model.entity = e;
    }
}

void Quake3::handle_player(int i, input_t& input) {
    if (!host) return;
    std::vector<Entity*>& list = host->game_entities();
    Entity* e = at(list, i);
    if (!e || !e->player || !e->rigid) return;
    Player& p = *e->player;
    RigidBody& body = *e->rigid;
    auto play = [&](int w) { play_for(p, e->position, w); };
    auto died_of = [&](const char* how) {
        if (p.health > 0 || p.death_counted) return;
        p.death_counted = true;
        p.deaths++;
        char line[256];
        snprintf(line, sizeof(line), how, p.name);
        notify(line);
    };

    // 1. Crouch.
    if (input.duck) {
        body.crouch_height = body.crouch_height - 2 < -25 ? -25 : body.crouch_height - 2;
    } else {
        body.crouch_height = body.crouch_height <= -4 ? body.crouch_height + 4 : 0;
    }
    // 2. Zoom: the view is the local player's alone.
    if (p.local) {
        if (input.zoom && !zoom_held) {
            zoom_held = true;
            host->set_zoom(spectator ? 4.0f : p.zoom);
        } else if (!input.zoom && zoom_held) {
            zoom_held = false;
            host->set_zoom(1.0f);
        }
    }
    // 3. A spectator only watches.
    if (spectator && p.local) return;

    // 4. Lava and slime.
    if (p.pain_cooldown == 0) {
        if (body.flag(BODY_IN_LAVA)) {
            game_command(i, "damage 20");
            play(SOUND_LAVA);
            p.pain_cooldown = 62;
            body.set_flag(BODY_IN_LAVA, false);
            died_of("%s turned into hot slag\n");
        } else if (body.flag(BODY_IN_SLIME)) {
            game_command(i, "damage 10");
            p.pain_cooldown = 62;
            body.set_flag(BODY_IN_SLIME, false);
            died_of("%s took an acid bath\n");
        }
    }
    // 5.
    if (p.kill_window) p.kill_window--;
    if (p.pain_cooldown) p.pain_cooldown--;
    // 6. Landing.
    if (body.flag(BODY_LANDED)) {
        const float v = body.impact_velocity;
        body.set_flag(BODY_LANDED, false);
        if (v < -7.0f && p.fall_cooldown == 0) {
            p.fall_cooldown = 7;
            game_command(i, "damage 10");
            died_of("%s fell and cant get up\n");
            play(10 * p.model + 8);
        } else if (v < -4.0f && p.fall_cooldown == 0) {
            p.fall_cooldown = 7;
            play(SOUND_LAND);
        }
    }
    // 7. The holdable item.
    if (input.use && p.health > 0) {
        if (p.has_medkit) {
            p.health = 125;
            p.has_medkit = 0;
            play(SOUND_MEDKIT);
        } else if (p.has_teleporter) {
            p.has_teleporter = 0;
            game_command(i, "teleport");
        } else if (p.use_cooldown) {
            p.use_cooldown--;
        } else {
            p.use_cooldown = 62;
            play(SOUND_NOTHING);
        }
    }
    // 8. Dead: the body lies, the delay runs out, and the player comes back.
    if (p.health <= 0) {
        input_t still = {};
        if (p.reload) {
            p.reload--;
            body.move(still, 1.0f);
        }
        if (!p.corpse) player_died(i);
        if (p.type == PLAYER_LOCAL) {
            if (input.attack && p.reload == 0) game_command(i, "respawn");
        } else if (!host->net_client() && p.reload == 0 && p.respawn_delay == 0) {
            game_command(-1, "respawn -1 %d", i);
        }
        return;
    }
    // 9. Alive.
    p.alive_ticks++;
    if (p.move_state == MOVE_DEAD) {
        p.move_state = MOVE_STANDING;
        Entity* spare = host->game_spare_body();
        if (spare && spare->rigid) body.model.clone(spare->rigid->model);
    }
    if (input.moveup || input.movedown || input.moveleft || input.moveright) p.move_state = MOVE_RUNNING;
    if (input.duck) p.move_state = MOVE_CROUCHING;
    const bool moves_here = p.type == PLAYER_LOCAL || (p.type == PLAYER_CLIENT && host->net_server());
    if (moves_here) {
        const float speed = p.haste ? p.haste_factor : 1.0f;
        Menu* menu = host->game_menu();
        if (!(menu && menu->show_console) && body.move(input, speed)) {
            p.move_state = MOVE_JUMPING;
            play(10 * p.model + 7);
        }
    }
    // 10. The touch cooldowns: counted here only, once a tick.
    if (p.jumppad_cooldown) p.jumppad_cooldown--;
    if (p.teleport_cooldown) p.teleport_cooldown--;
    if (p.fall_cooldown) p.fall_cooldown--;
    // 11. Quad damage glows blue while it runs; the glow goes with it.
    if (p.quad) {
        if (!e->light) {
            e->light = new Light(e, 999, host->light_scale());
            e->light->color = vec3(0, 0, 1);
            e->light->intensity = 4000.0f;
            e->light->position_w = 0.125f;
            p.has_quad_light = true;
        }
        p.quad--;
    }
    if (!p.quad && p.has_quad_light) {
        p.has_quad_light = false;
        if (e->light) {
            host->forget_light(e->light);
            e->light->destroy(host->game_graphics());
            delete e->light;
            e->light = nullptr;
        }
    }
    // 12. The other powerups.
    if (p.regen) p.regen--;
    if (p.invis) {
        p.invis--;
        body.model.flags |= MODEL_ADDITIVE;
    } else {
        body.model.flags &= (unsigned char)~MODEL_ADDITIVE;
    }
    if (p.flight) {
        p.flight--;
        body.set_flag(BODY_FLIGHT, true);
    } else {
        body.set_flag(BODY_FLIGHT, false);
    }
    // 13. Once a second: regeneration, or health and armour above 100 wearing off.
    if (tick % 125 == 0) {
        if (p.regen && p.move_state != MOVE_DEAD) {
            if (p.health <= 199) {
                p.health += 15;
                play(SOUND_REGEN);
            }
            if (p.health > 200) p.health = 200;
        } else if (p.health > 100) {
            p.health--;
        }
        if (p.armor > 100) p.armor--;
    }
    // 14. Footsteps.
    const bool grounded = body.flag(BODY_ON_GROUND) && body.flag(BODY_GRAVITY) && !body.flag(BODY_IN_WATER);
    if (!input.walk && grounded && body.water_depth > NO_WATER && !body.flag(BODY_NOCLIP) && !body.flag(BODY_FLIGHT) &&
        (e->position - body.prev_position).magnitude() > 0.8f && tick % 20 == 0) {
        const int n = footstep_counter++ % 4;
        if (body.step_surface == 0x1000)
            play(SOUND_CLANK + n);
        else if (body.step_surface == 0x40)
            play(SOUND_FLESH + n);
        else
            play(SOUND_STEPS + n);
    }
    // 15. Water: in and out, and drowning under it.
    const bool in_water = body.flag(BODY_IN_WATER);
    if (in_water && body.get_height() > body.water_depth) {
        if (!body.flag(BODY_WAS_IN_WATER)) play(SOUND_WATER_IN);
        body.set_flag(BODY_WAS_IN_WATER, true);
    } else if (!in_water || body.water_depth > NO_WATER) {
        if (body.flag(BODY_WAS_IN_WATER)) play(SOUND_WATER_OUT);
        body.set_flag(BODY_WAS_IN_WATER, false);
        p.air = 0;
    } else {
        p.air++;
        if (p.air % 125 == 0) {
            play(SOUND_GURP + (footstep_counter++ & 1));
            game_command(i, "damage 15");
            // Drowned at 0 health or below: the same death as any other.
            died_of("%s swallowed too much water\n");
            if (p.health <= 0 && !p.corpse) player_died(i);
        }
    }
    // 16.
    handle_weapons(p, input, i, host->net_client());
}
