// The bots: a small state machine in each bot's Player (hunt the local player, fetch items,
// explore), routes planned over the map's navigation graph and walked point by point.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/common.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "game/player.h"
#include "game/quake3.h"
#include "map/bsp_q3.h"
#include "physics/rigidbody.h"
#include "sound/sound.h"

namespace {

// Item type codes the bots look for.
const int ENT_ARMOR_BODY = 3, ENT_ARMOR_SHARD = 4, ENT_HEALTH = 5, ENT_HEALTH_LARGE = 6, ENT_HEALTH_SMALL = 7;
const int ENT_HEALTH_MEGA = 8, ENT_QUAD = 9, ENT_AMMO_FIRST = 18, ENT_AMMO_LAST = 25;
const int weapon_items[] = {28, ENT_WEAPON_LIGHTNING, 31, 33, 34, 35};

const float ALERT_RANGE = 500.0f, ATTACK_RANGE = 400.0f;
const float ITEM_RANGE = 1500.0f;      // beyond it only an exploring bot looks
const float POINT_REACHED = 15.0f;     // a path point counts as reached within it across the floor...
const float POINT_HEIGHT = 40.0f;      // ...and at most a step above or below it
const float TARGET_REACHED = 10.0f;    // across the floor, the end of a walk
const float TELEPORTED = 800.0f;       // a bot that moved further in one tick was put elsewhere
const int FOLLOW_PATIENCE = 1875;      // ticks (15 s) at one point before the route is given up
const int STALL_TICKS = 60;           // no nearer to the point for this long: jump and sidestep
const int STALL_JUMPS = 2;            // jumps that did not help: walk another way for a while
const int DETOUR_TICKS = 125;
const int SKIP_TICKS = 1250;           // 10 s: an item the bot could not take is passed over
const int ROAM_TRIES = 4;              // random points tried a tick for a route to roam along
const int ROAM_STRAIGHT_TICKS = 375;   // 3 s straight at a point the graph has no route to
const float STRIDE = 64.0f;            // a bot that went no further than two of these...
const int WEDGED_TICKS = 3750;         // ...in a 30 s spell is wedged and respawns
const int SOUND_ALERT = 301, SOUND_IDLE = 302;
const int ANIMATION_RUN = 0, ANIMATION_IDLE = 1;

Entity* at(std::vector<Entity*>& list, int i) { return i >= 0 && (size_t)i < list.size() ? list[(size_t)i] : nullptr; }

float distance(const vec3& a, const vec3& b) {
    const vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

float floor_distance(const vec3& a, const vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool is_weapon_item(int type) {
    for (int w : weapon_items)
        if (type == w) return true;
    return false;
}

unsigned short next_idle_sound() { return (unsigned short)((rand() % 10) * 125 + 2500); }

void clear_path(path_t& path) {
    path.count = 0;
    path.position = 0;
}

// The entity a bot fetches: an entity with a trigger still there to touch.
bool target_present(std::vector<Entity*>& list, int index) {
    const Entity* e = at(list, index);
    return e && e->trigger && !e->trigger->hidden;
}

// Beyond the box of the map's world model (stored turned y-up, so a side may come out reversed).
bool outside_world(const Bsp& map, const vec3& p) {
    if (!map.loaded || map.num_models == 0 || !map.models) return false;
    const vec3 a = map.models[0].mins, b = map.models[0].maxs;
    return p.x < std::fmin(a.x, b.x) || p.y < std::fmin(a.y, b.y) || p.z < std::fmin(a.z, b.z) ||
           p.x > std::fmax(a.x, b.x) || p.y > std::fmax(a.y, b.y) || p.z > std::fmax(a.z, b.z);
}

}  // namespace

// ---- the bot's mind -------------------------------------------------------------------------

void Player::handle_bot(std::vector<Entity*>& entities, int own) {
    Entity* self = at(entities, own);
    if (!self) return;
    bool prey_seen = false;
    for (size_t k = 0; k < entities.size() && k < 100; k++) {
        Entity* other = entities[k];
        if ((int)k == own || !other || !other->player) continue;
        const Player& prey = *other->player;
        // Only the one who plays at this machine: never another bot, a network client or a
        // spectator.
        if (prey.type != PLAYER_LOCAL || other->ent_type != ENT_LOCAL_PLAYER) continue;
        if (team != TEAM_NONE && prey.team == team) continue;
        prey_seen = true;
        const float d = distance(self->position, other->position);
        if (d < ALERT_RANGE) {
            if (self->rigid) self->rigid->lookat(other->position);
            bot_state = BOT_ALERT;
        } else if (bot_state == BOT_ALERT || bot_state == BOT_ATTACK) {
            bot_state = bot_state == BOT_ATTACK ? BOT_ALERT : BOT_IDLE;
        }
        if (d < ATTACK_RANGE) {
            if (prey.move_state == MOVE_DEAD) {
                bot_state = BOT_IDLE;
            } else if (reload == 0) {
                if (self->rigid) self->rigid->lookat(other->position);
                bot_state = BOT_ATTACK;
            }
        }
    }
    // Its prey gone (left, or turned spectator): the hunt winds down as if it had run off, rather
    // than firing on at nothing.
    if (!prey_seen && (bot_state == BOT_ALERT || bot_state == BOT_ATTACK))
        bot_state = bot_state == BOT_ATTACK ? BOT_ALERT : BOT_IDLE;
}

int Player::bot_search_for_items(std::vector<Entity*>* entities, int own) {
    static const struct {
        unsigned short bit;
        unsigned short Player::*ammo;
    } preference[] = {
        {WEAPON_RAILGUN, &Player::slugs},     {WEAPON_ROCKET, &Player::rockets},   {WEAPON_PLASMA, &Player::cells},
        {WEAPON_LIGHTNING, &Player::lightning}, {WEAPON_GRENADE, &Player::grenades}, {WEAPON_SHOTGUN, &Player::shells},
        {WEAPON_MACHINEGUN, &Player::bullets},
    };
    for (const auto& w : preference) {
        if ((weapons & w.bit) && this->*(w.ammo) > 0) {
            weapon = w.bit;
            break;
        }
    }
    if (!entities) return -1;
    std::vector<Entity*>& list = *entities;
    const Entity* self = at(list, own);
    if (!self) return -1;
    for (size_t n = 0; n < list.size(); n++) {
        const int k = (int)n;
        const Entity* e = list[n];
        if (k == own || !e || !e->trigger || e->trigger->hidden) continue;
        if (k == bot_skip_item && bot_skip_ticks > 0) continue;
        if (unreachable[0] && e->keys && is_unreachable(e->keys->classname)) continue;
        bot_search = bot_state;
        if (bot_state != BOT_EXPLORE && distance(self->position, e->position) >= ITEM_RANGE) continue;
        const int type = e->ent_type;
        bool wanted = type == ENT_HEALTH_MEGA || type == ENT_QUAD;
        if (health <= 99) {
            // Every health item heals a hurt bot, the common 25 among them.
            wanted = wanted || type == ENT_HEALTH_SMALL || type == ENT_HEALTH_LARGE || type == ENT_HEALTH;
        } else {
            wanted = wanted || (!(weapons & WEAPON_SHOTGUN) && is_weapon_item(type));
            if (armor <= 99)
                wanted = wanted || type == ENT_ITEM_ARMOR_COMBAT || type == ENT_ARMOR_BODY || type == ENT_ARMOR_SHARD;
            else
                wanted = wanted || type == ENT_TRIGGER_TELEPORT;
        }
        if (type >= ENT_AMMO_FIRST && type <= ENT_AMMO_LAST && (weapon == WEAPON_MACHINEGUN || bot_search == BOT_IDLE))
            wanted = true;
        if (wanted) {
            bot_state = BOT_GET_ITEM;
            return k;
        }
    }
    if (bot_state == BOT_IDLE) bot_state = BOT_EXPLORE;
    return -1;
}

void Player::avoid_walls(Bsp& map) {
    if (!entity || !entity->rigid || !map.loaded) return;
    RigidBody& body = *entity->rigid;
    Frame f;
    body.get_frame(f);
    vec3 ahead = f.forward * -1.0f;  // the view looks along -forward
    ahead.y = 0.0f;
    ahead.normalize();
    const vec3 side = vec3::crossproduct(vec3(0, 1, 0), ahead);
    const vec3& p = entity->position;
    auto solid = [&](const vec3& probe) { return map.point_contact(probe, p).inside; };
    input_t keys = {};
    if (solid(p + ahead * 100.0f)) keys.moveright = 1;
    if (solid(p - ahead * 100.0f)) keys.moveleft = 1;
    if (solid(p + side * 100.0f)) keys.movedown = 1;
    if (solid(p - side * 100.0f)) keys.moveup = 1;
    // No floor under the way ahead: jump the gap.
    if (!solid(p + vec3(0, -100.0f, 0) + ahead * 25.0f)) keys.jump = 1;
    body.move(keys, haste ? haste_factor : 1.0f);
}

// ---- routes ---------------------------------------------------------------------------------

void Quake3::build_nav_array(const std::vector<Entity*>& list, int nodes) {
    // The graph's nodes are the navigation points of the side file, which follows the map's own
    // entities: when the map's text holds navigation points too, the graph's are the last ones.
    int points = 0;
    for (const Entity* e : list)
        if (e && e->ent_type == ENT_NAVPOINT) points++;
    int skip = points > nodes ? points - nodes : 0;
    nav_array.clear();
    if (nodes <= 0) return;
    nav_array.reserve((size_t)nodes);
    for (size_t n = 0; n < list.size() && (int)nav_array.size() < nodes; n++) {
        const Entity* e = list[n];
        if (!e || e->ent_type != ENT_NAVPOINT) continue;
        if (skip > 0) {
            skip--;
            continue;
        }
        nav_array.push_back((int)n);
    }
}

int Quake3::bot_get_path(int target_index, int own_index, path_t& path) {
    if (!host) return -2;
    std::vector<Entity*>& list = host->game_entities();
    const Entity* bot = at(list, own_index);
    const Entity* target = at(list, target_index);
    const int nodes = host->nav_node_count();
    if (list.empty() || !bot || !target || nodes <= 0) return -2;

    // The node entities are the same for the whole map: found at its load, or here when the
    // graph has changed since.
    if ((int)nav_array.size() != nodes) build_nav_array(list, nodes);
    int start = -1, goal = -1;
    float start_d = 0.0f, goal_d = 0.0f;
    for (size_t node = 0; node < nav_array.size(); node++) {
        const Entity* e = at(list, nav_array[node]);
        if (!e) continue;
        const float to_bot = distance(e->position, bot->position);
        const float to_target = distance(e->position, target->position);
        if (start < 0 || to_bot < start_d) {
            start = (int)node;
            start_d = to_bot;
        }
        if (goal < 0 || to_target < goal_d) {
            goal = (int)node;
            goal_d = to_target;
        }
    }
    if (start < 0 || goal < 0) return -2;
    if (start == goal) return -1;
    // A route holds node count + 1 entries at most.
    Player* p = bot->player;
    const bool room = p && &path == &p->path ? p->reserve_path(nodes) : path.nodes && path.capacity > nodes;
    if (!room) {
        path.count = -1;
        return 0;
    }
    int count = 0;
    host->nav_find_path(path.nodes, count, start, goal);
    path.count = count == 0 ? -1 : count;
    path.position = 0;
    // A new walk: its own patience, and no jump measured from where the last one ended.
    path.follow_timer = 0;
    path.stalled = 0;
    path.stall_jumps = 0;
    path.detour = 0;
    path.best_distance = 0.0f;
    path.last_position = bot->position;
    path.has_last_position = true;
    return 0;
}

int Quake3::bot_follow(path_t& path, Entity* bot, float speed) {
    if (!bot || !bot->rigid || !host) return 0;
    if (path.follow_timer++ == FOLLOW_PATIENCE - 1) {
        path.count = -1;  // give up
        path.follow_timer = 0;
        return 1;
    }
    if (path.position >= path.count || path.position < 0 || !path.nodes || path.position >= path.capacity) return 0;
    const int node = path.nodes[path.position];
    std::vector<Entity*>& list = host->game_entities();
    Entity* point = node >= 0 && (size_t)node < nav_array.size() ? at(list, nav_array[(size_t)node]) : nullptr;
    if (!point) {
        path.count = 0;  // the graph changed under the route: plan again
        return 1;
    }
    // The bot's centre stands a little higher or lower than the point's, by its own box.
    const float across = floor_distance(bot->position, point->position);
    if (across < POINT_REACHED && std::fabs(bot->position.y - point->position.y) < POINT_HEIGHT) {
        path.follow_timer = 0;
        path.stalled = 0;
        path.best_distance = 0.0f;
        return 0;
    }
    RigidBody& body = *bot->rigid;
    if (path.detour > 0) {
        path.detour--;
        vec3 toward = bot->position + path.detour_heading * 100.0f;
        body.lookat_yaw(toward);
        body.move_forward(speed);
        path.last_position = bot->position;
        path.has_last_position = true;
        if (path.detour == 0) path.best_distance = 0.0f;
        return 1;
    }
    body.lookat_yaw(point->position);
    // Held on a ledge, a step edge or another body: a jump with a sidestep frees it.
    if (path.best_distance == 0.0f || across < path.best_distance - 1.0f) {
        path.best_distance = across;
        path.stalled = 0;
        path.stall_jumps = 0;
    } else if (++path.stalled >= STALL_TICKS) {
        path.stalled = 0;
        path.best_distance = across;
        if (++path.stall_jumps > STALL_JUMPS) {
            // Jumping did not free it: a while some other way, then on toward the point.
            path.stall_jumps = 0;
            path.detour = DETOUR_TICKS;
            const float a = (float)(rand() % 628) / 100.0f;
            path.detour_heading = vec3(std::cos(a), 0.0f, std::sin(a));
        }
        input_t keys = {};
        keys.moveup = 1;
        keys.jump = 1;
        if (rand() & 1)
            keys.moveleft = 1;
        else
            keys.moveright = 1;
        body.move(keys, speed);
    }
    body.move_forward(speed);
    if (path.has_last_position && distance(bot->position, path.last_position) > TELEPORTED) {
        // Put elsewhere (a teleporter, a jump pad's flight): the route starts from the wrong
        // place, so plan again from here.
        path.count = 0;
        path.has_last_position = false;
        return 1;
    }
    path.last_position = bot->position;
    path.has_last_position = true;
    if (rand() % 200 == 0) body.move_left(speed);
    if (rand() % 114 == 0) body.move_right(speed);
    return 1;
}

// ---- exploring ------------------------------------------------------------------------------

// A bot that wants nothing, or finds no route from where it stands to anything it wants, walks
// to navigation points picked at random: over the graph when it has a route there, else straight
// at the point for a while. Each walk's end (arrival or patience run out) clears the classnames
// it found no route to, so the items are tried again from where it now stands.
void Quake3::bot_explore(int i, float speed) {
    std::vector<Entity*>& list = host->game_entities();
    Entity* e = at(list, i);
    Player& p = *e->player;
    RigidBody& body = *e->rigid;
    const Entity* goal = at(list, p.bot_roam);
    if (!goal || goal->ent_type != ENT_NAVPOINT) p.path.count = 0;
    if (p.path.count == 0) {
        if (nav_array.empty()) build_nav_array(list, host->nav_node_count());
        p.bot_roam = -1;
        for (int t = 0; t < ROAM_TRIES && !nav_array.empty(); t++) {
            const int pick = nav_array[(size_t)rand() % nav_array.size()];
            if (bot_get_path(pick, i, p.path) == 0 && p.path.count > 0) {
                p.bot_roam = pick;
                break;
            }
            // No route there: kept as the point to walk straight at unless a later try routes.
            p.bot_roam = pick;
            p.path.count = 1;
            p.path.position = 1;
            p.path.follow_timer = FOLLOW_PATIENCE - ROAM_STRAIGHT_TICKS;
        }
        if (p.bot_roam < 0) {  // no navigation point at all: it brakes where it is
            input_t still = {};
            body.move(still, speed);
            return;
        }
    }
    goal = at(list, p.bot_roam);
    if (p.path.count < 0 || !goal) {  // the walk was given up
        clear_path(p.path);
        p.unreachable[0] = '\0';
        return;
    }
    if (p.path.position >= p.path.count) {
        Entity* target = list[(size_t)p.bot_roam];
        // Off the graph nothing says the way is walkable: it never steps where no floor lies
        // ahead (a ledge over the void), and picks another point instead.
        vec3 ahead = target->position - e->position;
        ahead.y = 0.0f;
        ahead.normalize();
        Bsp& map = host->game_map();
        auto solid = [&](const vec3& probe) { return map.point_contact(probe, e->position).inside; };
        const vec3 step = e->position + ahead * 32.0f;
        if (map.loaded && !solid(step + vec3(0, -40.0f, 0)) && !solid(step + vec3(0, -100.0f, 0))) {
            input_t still = {};
            body.move(still, speed);
            clear_path(p.path);
            return;
        }
        body.lookat_yaw(target->position);
        body.move_forward(speed);
        if (floor_distance(e->position, target->position) < POINT_REACHED || ++p.path.follow_timer >= FOLLOW_PATIENCE) {
            clear_path(p.path);
            p.unreachable[0] = '\0';
        }
    } else if (bot_follow(p.path, e, speed) == 0) {
        p.path.position++;
        body.velocity.x = 0.0f;
        body.velocity.z = 0.0f;
    }
}

// ---- the game step's part -------------------------------------------------------------------

void Quake3::handle_bot(int i) {
    if (!host || bots_paused) return;
    std::vector<Entity*>& list = host->game_entities();
    Entity* e = at(list, i);
    if (!e || !e->player || !e->rigid) return;
    Player& p = *e->player;
    RigidBody& body = *e->rigid;
    Sound& sound = host->game_sound();
    if (p.bot_skip_ticks > 0) p.bot_skip_ticks--;
    // A fresh start at a spawn point, with no walk and a new spell from there.
    auto start_again = [&](const char* why) {
        debugf("%s %s; respawning\n", p.name, why);
        p.bot_state = BOT_IDLE;
        p.bot_still_ticks = 0;
        clear_path(p.path);
        respawn_player(list, i);
    };
    if (outside_world(host->game_map(), e->position)) {
        // Off a ledge into the void (a detour, a straight walk off the graph, a jump pad): no
        // floor will ever hold it.
        start_again("fell out of the world");
        return;
    }
    // Measured over whole 30 s spells from where each began, so a bot that paces back and forth
    // in one spot counts as wedged too (any minute holds one whole spell).
    if (host->bots_held()) p.bot_still_ticks = 0;
    if (p.bot_still_ticks == 0) {
        p.bot_anchor = e->position;
        p.bot_spell_moved = false;
    }
    if (distance(e->position, p.bot_anchor) > 2.0f * STRIDE) p.bot_spell_moved = true;
    if (!host->bots_held() && ++p.bot_still_ticks >= WEDGED_TICKS && !p.bot_spell_moved) {
        // Jumps, detours and new routes have not freed it: a fresh start elsewhere, where the
        // items it found no route to may have one.
        p.unreachable[0] = '\0';
        start_again("was wedged");
        return;
    }
    if (p.bot_still_ticks >= WEDGED_TICKS) p.bot_still_ticks = 0;  // a new spell
    p.handle_bot(list, i);

    // The voice: a cry when it sights its prey, now and then a murmur.
    if (p.bot_state == BOT_ALERT || p.bot_state == BOT_ATTACK) {
        clear_path(p.path);
        if (p.alert_sound_timer == 0) {
            sound.play_wave(e->position, SOUND_ALERT);
            p.alert_sound_timer = 2500;
        }
    } else {
        if (p.idle_sound_timer) p.idle_sound_timer--;
        if (p.alert_sound_timer) p.alert_sound_timer--;
    }
    if (p.idle_sound_timer == 0) {
        p.idle_sound_timer = next_idle_sound();
        sound.play_wave(e->position, SOUND_IDLE);
    }
    if (p.bot_state == BOT_IDLE || p.bot_state == BOT_EXPLORE) {
        const int was = p.bot_state;
        p.bot_target = p.bot_search_for_items(&list, i);
        // An exploring bot keeps its walk while it still finds nothing to fetch.
        if (!(was == BOT_EXPLORE && p.bot_state == BOT_EXPLORE)) clear_path(p.path);
    } else if (p.bot_state == BOT_ALERT || p.bot_state == BOT_ATTACK || p.bot_state == BOT_DEAD) {
        p.idle_sound_timer = next_idle_sound();
    }
    const float speed = p.haste ? p.haste_factor : 1.0f;

    // A bot that does not walk this tick brakes, as a player who lets go of the keys.
    input_t still = {};
    switch (p.bot_state) {
    case BOT_IDLE:
        body.move(still, speed);
        break;
    case BOT_ALERT:
    case BOT_ATTACK:
        body.move_forward(speed);
        break;
    case BOT_GET_ITEM: {
        p.bullets = 100;
        // Checked every tick: taken meanwhile, or its slot given to something else.
        if (!target_present(list, p.bot_target)) {
            p.bot_state = BOT_IDLE;
            clear_path(p.path);
            break;
        }
        Entity* target = list[(size_t)p.bot_target];
        int found = 0;
        if (p.path.count == 0) found = bot_get_path(p.bot_target, i, p.path);
        if (found == -2) p.path.count = -1;  // no graph to walk: as good as no route
        if (p.path.count == -1) {
            p.add_unreachable(target->keys ? target->keys->classname : "");
            p.bot_state = BOT_IDLE;
            clear_path(p.path);
            break;
        }
        p.unreachable[0] = '\0';
        if (found == -1) {
            // Already at the point nearest the target: straight at it.
            p.path.count = 1;
            p.path.position = 1;
            p.path.follow_timer = 0;
        }
        if (p.path.position >= p.path.count) {
            body.lookat_yaw(target->position);
            body.move_forward(speed);
            // The last stretch has the patience of one path point.
            if (floor_distance(e->position, target->position) < TARGET_REACHED ||
                ++p.path.follow_timer >= FOLLOW_PATIENCE) {
                // Still there once it stood at it (or gave up): nothing it can take, so it is
                // passed over for a while rather than chosen again at once.
                p.bot_skip_item = p.bot_target;
                p.bot_skip_ticks = SKIP_TICKS;
                p.bot_state = BOT_IDLE;
                clear_path(p.path);
            }
        } else if (bot_follow(p.path, e, speed) == 0) {
            p.path.position++;
            body.velocity.x = 0.0f;
            body.velocity.z = 0.0f;
        }
        break;
    }
    case BOT_EXPLORE:
        bot_explore(i, speed);
        break;
    default:
        break;
    }
    // Drawn walking in the states that walk (fetching, roaming, closing in), standing in the one
    // that stands.
    p.bot_animation = p.bot_state == BOT_IDLE ? ANIMATION_IDLE : ANIMATION_RUN;
    if (host->bots_held()) {
        // Held in place (a developer setting): the mind runs and the body animates, but what it
        // asked of its legs goes; falling still does.
        body.velocity.x = 0.0f;
        body.velocity.z = 0.0f;
        if (body.velocity.y > 0.0f) body.velocity.y = 0.0f;
    }
}
