// The game's console: every command the engine does not know, and the game's own actions (damage,
// pick-ups, respawns, resets). A line is dispatched on its first word, matched whole; only then are
// its arguments read, so a word inside a chat line or a name never runs as a command.
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/common.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "files/text.h"
#include "game/player.h"
#include "game/quake3.h"
#include "game/trigger.h"
#include "physics/rigidbody.h"
#include "sound/sound.h"
#include "ui/menu.h"

namespace {

// These caps hold for the amounts added here: ammunition and armor are kept in 16 bits without a
// sign, so a sum is clamped before it is stored and can neither wrap round nor pass the cap.
const int MAX_AMMO = 999;
const int MAX_ARMOR = 200;
const int MAX_HEALTH = 200;
const int POWERUP_TICKS = 7500;  // 60 s
const int FLIGHT_TICKS = 3750;   // 30 s
// The timers count 125 ticks a second (7500 / 60), so 250 ticks are two seconds.
const int WEAPON_BAR_TICKS = 250;

// One command line as a row sees it.
struct game_call_t {
    // run_console builds one of these on its stack for each line. It only borrows what it points
    // to, so a row must not keep it. A row has to test player, entity and menu before use: a line
    // run for index -1 has neither of the first two, and a line may come without a menu.
    Quake3& game;
    int index;        // the player the line runs for, -1 none
    Entity* entity;   // its entity, null when index is none or out of the list
    Player* player;   // its player, null when the entity has none
    const char* line; // the whole line
    const char* rest; // the arguments, leading blanks skipped
    Menu* menu;
    std::vector<Entity*>& list;
};

// Declared apart from its body to carry the attribute, which lets the compiler check the arguments
// against the format.
void print(game_call_t& c, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// Text beyond 511 characters is cut, not overrun. Without a menu the text goes to the debug output
// instead.
void print(game_call_t& c, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (c.menu)
        c.menu->print(text);
    else
        debugf("%s", text);
}

// A decimal number within [lo, hi]; anything else, not-a-number included, reads as 0 first.
float to_float(const char* text, float lo, float hi) {
    // Only the number at the start counts, so "4x" reads as 4. A value too big for a float becomes
    // infinite and so reads as 0, not as hi: within 0 to 16, "20" gives 16 but "1e99" gives 0.
    if (!text) return 0.0f;
    char* end = nullptr;
    float v = strtof(text, &end);
    if (end == text || !std::isfinite(v)) v = 0.0f;
    return v < lo ? lo : (v > hi ? hi : v);
}

// Takes a long long so that callers can add or multiply ints before the limits apply. The cast
// back to int is reached only when the value already lies between two ints.
int clamp(long long v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : (int)v); }

// The argument words of a line, each cut to its field.
struct words_t {
    char w[3][64];
    int count;
};
// Words the line does not have stay empty strings because of the memset. sscanf returns a negative
// value when there is nothing to read, which becomes a count of 0 so that callers need only
// compare counts.
words_t words_of(const char* rest) {
    words_t out;
    memset(&out, 0, sizeof(out));
    int n = sscanf(rest, "%63s %63s %63s", out.w[0], out.w[1], out.w[2]);
    out.count = n < 0 ? 0 : n;
    return out;
}

// The list may hold null places and entities without a player, so being in range is not enough.
// The tests run left to right, each guarding the next.
bool valid_index(const std::vector<Entity*>& list, int i) {
    return i >= 0 && (size_t)i < list.size() && list[(size_t)i] && list[(size_t)i]->player;
}

// ---- rows

bool hurt(game_call_t& c) {
    // Acts on the entity named in the line, while damage acts on the player the line runs for. A
    // bad index has been reported by the time it returns, so the line counts as handled.
    words_t a = words_of(c.rest);
    if (a.count < 2) return false;
    int target = to_int(a.w[0]);
    print(c, "hurt %s %s\n", a.w[0], a.w[1]);
    if (!valid_index(c.list, target)) {
        debugf("hurt given invalid index\n");
        return true;
    }
    c.game.damage_player(c.list, target, to_int(a.w[1]), 100);
    return true;
}

bool setpos(game_call_t& c) {
    float x, y, z;
    if (sscanf(c.rest, "%f %f %f", &x, &y, &z) != 3) return false;
    // Only a place inside any map: the map and body tests index by position.
    for (float v : {x, y, z})
        if (!std::isfinite(v) || std::fabs(v) > 1.0e6f) {
            print(c, "setpos takes three coordinates within a map\n");
            return true;
        }
    // Index -1 is a line run for no player, and it moves the game's camera instead of a body. Any
    // other index without an entity changes nothing.
    if (c.index == -1) {
        if (c.game.host) c.game.host->game_camera().pos = vec3(x, y, z);
    } else if (c.entity) {
        c.entity->position = vec3(x, y, z);
    }
    return true;
}

bool crosshair_size(game_call_t& c) {
    words_t a = words_of(c.rest);
    if (a.count < 1) return false;
    c.game.crosshair_size = to_float(a.w[0], 0.0f, 16.0f);
    print(c, "Set to %f\n", c.game.crosshair_size);
    return true;
}

bool crosshair(game_call_t& c) {
    words_t a = words_of(c.rest);
    if (a.count < 1) return false;
    // Settings outside -1 to 9 are pulled to the nearest end, and the host is handed the clamped
    // value, so both hold the same one.
    c.game.crosshair = clamp(to_int(a.w[0]), -1, 9);
    if (c.game.host) c.game.host->set_crosshair_setting(c.game.crosshair);
    print(c, "Set to %d\n", c.game.crosshair);
    return true;
}

bool damage(game_call_t& c) {
    words_t a = words_of(c.rest);
    if (a.count < 1) return false;
    if (c.player) c.game.damage_player(c.list, c.index, to_int(a.w[0]), 200);
    print(c, "damage %s\n", a.w[0]);
    return true;
}

bool health(game_call_t& c) {
    words_t a = words_of(c.rest);
    if (a.count < 1) return false;
    // The sum is made in long long, so a huge amount cannot overflow. Only the top is a rule: 190
    // + 25 gives 200, while a negative amount may take health below zero.
    if (c.player) c.player->health = clamp((long long)c.player->health + to_int(a.w[0]), INT_MIN, MAX_HEALTH);
    print(c, "health %s\n", a.w[0]);
    return true;
}

bool armor(game_call_t& c) {
    words_t a = words_of(c.rest);
    if (a.count < 1) return false;
    // Armor has no sign, so the floor of 0 matters: 30 - 50 gives 0, where a plain cast would wrap
    // to a very large armor.
    if (c.player) c.player->armor = (unsigned short)clamp((long long)c.player->armor + to_int(a.w[0]), 0, MAX_ARMOR);
    print(c, "armor %s\n", a.w[0]);
    return true;
}

struct pickup_t {
    const char* word;
    // The same bit serves as the selected weapon and as its flag among the held weapons. It must
    // fit in the eight bits that Player::weapons is cast to.
    unsigned bit;
    int floor;  // the ammunition a pick-up gives at least
};
const pickup_t pickups[] = {
    {"weapon_grenadelauncher", WEAPON_GRENADE, 10}, {"weapon_rocketlauncher", WEAPON_ROCKET, 10},
    {"weapon_shotgun", WEAPON_SHOTGUN, 10},         {"weapon_machinegun", WEAPON_MACHINEGUN, 100},
    {"weapon_lightning", WEAPON_LIGHTNING, 100},    {"weapon_railgun", WEAPON_RAILGUN, 10},
    {"weapon_plasma", WEAPON_PLASMA, 50},
};

const pickup_t* pickup_of(const char* word) {
    for (const pickup_t& p : pickups)
        if (strcmp(p.word, word) == 0) return &p;
    return nullptr;
}

// False means only that the word is no weapon. A known one counts as handled, and is echoed, even
// when there is no player to receive it.
bool weapon_pickup(game_call_t& c, const char* word) {
    const pickup_t* w = pickup_of(word);
    if (!w) return false;
    if (c.player) {
        Player& p = *c.player;
        c.game.weapon_bar_timer = WEAPON_BAR_TICKS;
        // A pick-up is put in hand only when the player holds no weapon; otherwise the current
        // choice stays.
        if (p.weapon == WEAPON_NONE) p.weapon = (unsigned short)w->bit;
        p.weapons = (unsigned char)(p.weapons | w->bit);
        // Up to the floor the counter is raised to it, above it a pick-up adds a single round. For
        // the shotgun, with a floor of 10, 4 becomes 10, 10 stays 10 and 12 becomes 13; 999 stays
        // 999. A weapon with no counter gives null and is passed over.
        if (unsigned short* ammo = p.ammo_of(w->bit))
            *ammo = (unsigned short)(*ammo <= w->floor ? w->floor : clamp((long long)*ammo + 1, 0, MAX_AMMO));
    }
    print(c, "%s\n", word);
    return true;
}

// "weapon N", N from 1: gauntlet, machinegun, shotgun, grenade and rocket launchers, lightning
// gun, railgun, plasma gun; only a held weapon is selected.
bool select_weapon(game_call_t& c) {
    static const unsigned short by_number[8] = {WEAPON_GAUNTLET, WEAPON_MACHINEGUN, WEAPON_SHOTGUN, WEAPON_GRENADE,
                                                WEAPON_ROCKET,   WEAPON_LIGHTNING,  WEAPON_RAILGUN, WEAPON_PLASMA};
    words_t a = words_of(c.rest);
    if (a.count < 1) return false;
    int n = to_int(a.w[0]);
    // The range test must come before the table is read. "weapon 5" looks at by_number[4], the
    // rocket launcher; a number out of range or a weapon not held leaves the choice alone without
    // a message.
    if (c.player && n >= 1 && n <= 8 && (c.player->weapons & by_number[n - 1])) c.player->weapon = by_number[n - 1];
    return true;
}

struct ammo_row_t {
    const char* word;
    // A pointer to member lets one loop serve all the counters; give walks the same table to fill
    // them.
    unsigned short Player::*counter;
};
const ammo_row_t ammo_rows[] = {
    {"ammo_rockets", &Player::rockets}, {"ammo_grenades", &Player::grenades}, {"ammo_slugs", &Player::slugs},
    {"ammo_shells", &Player::shells},   {"ammo_bullets", &Player::bullets},   {"ammo_lightning", &Player::lightning},
    {"ammo_plasma", &Player::cells},    {"ammo_bfg", &Player::bfg},
};

bool ammo(game_call_t& c, const char* word) {
    for (const ammo_row_t& r : ammo_rows) {
        if (strcmp(r.word, word) != 0) continue;
        words_t a = words_of(c.rest);
        if (a.count < 1) return false;
        if (c.player) {
            unsigned short& n = c.player->*(r.counter);
            // The amount may be negative: 5 - 20 gives 0, and 990 + 25 gives 999.
            n = (unsigned short)clamp((long long)n + to_int(a.w[0]), 0, MAX_AMMO);
        }
        print(c, "%s %s\n", word, a.w[0]);
        return true;
    }
    return false;
}

// A flag at its base: the other team's player takes it.
bool base_flag(game_call_t& c, team_t flag_team, const char* taken) {
    if (!c.player) return true;
    Player& p = *c.player;
    // A player without a team, on the flag's own team or already carrying a flag takes nothing.
    // The line still counts as handled, just without a message.
    if (p.team != TEAM_NONE && p.team != flag_team && !p.has_flag) {
        p.has_flag = 1;
        print(c, "%s\n", taken);
    }
    return true;
}

// A dropped flag: its own team returns it to its base, the other team takes it.
bool dropped_flag(game_call_t& c, team_t flag_team, const char* name) {
    if (!c.player) return true;
    Player& p = *c.player;
    // The carrying state does not matter for a return: a player who holds the other team's flag
    // can still send its own one home.
    if (p.team == flag_team) {
        c.game.return_flag(c.list, flag_team);
        print(c, "%s returned\n", name);
    } else if (p.team != TEAM_NONE && !p.has_flag) {
        p.has_flag = 1;
        print(c, "%s taken\n", name);
    }
    return true;
}

bool holdable(game_call_t& c, bool teleporter) {
    if (c.player) {
        Player& p = *c.player;
        // The two holdables exclude each other: having one blocks the other, and the one in hand
        // is kept. The word is printed either way.
        if (teleporter && !p.has_medkit) p.has_teleporter = 1;
        if (!teleporter && !p.has_teleporter) p.has_medkit = 1;
    }
    print(c, "%s\n", teleporter ? "holdable_teleporter" : "holdable_medkit");
    return true;
}

// Bare: to the next spawn point. With a destination and the teleporter's index: a teleporter.
bool teleport(game_call_t& c) {
    words_t a = words_of(c.rest);
    if (a.count == 0) {
        if (c.player) c.game.teleport_to_spawn(c.list, c.index);
        return true;
    }
    // One word alone is not a valid form, since the destination needs the teleporter's index
    // beside it. "teleport t1 42" makes an action with the name t1 and the source 42.
    if (a.count < 2) return false;
    trigger_action_t t;
    t.kind = ACTION_TELEPORT;
    snprintf(t.name, sizeof(t.name), "%s", a.w[0]);
    t.source = to_int(a.w[1]);
    if (c.player) c.game.run_action(c.list, c.index, t);
    print(c, "target %s\n", a.w[0]);
    return true;
}

bool kill(game_call_t& c) {
    // A player already at zero or below keeps its health, so the line does not change a death that
    // has happened.
    if (c.player && c.player->health > 0) c.player->health = -100;  // the death follows in its tick
    print(c, "killed\n");
    return true;
}

// The player that asked changes team; the counts follow, and it respawns on its new side.
bool team(game_call_t& c) {
    words_t a = words_of(c.rest);
    if (a.count < 1) return false;
    // The word must match exactly, in lower case; "Red" is reported as an invalid team.
    team_t want = strcmp(a.w[0], "red") == 0 ? TEAM_RED : (strcmp(a.w[0], "blue") == 0 ? TEAM_BLUE : TEAM_NONE);
    if (want == TEAM_NONE) {
        debugf("Invalid team: [red, blue]\n");
        return true;
    }
    if (!c.player || c.player->team == want) return true;
    Player& p = *c.player;
    // The counts are kept by hand, so each change takes one from the old side and adds one to the
    // new. The test above zero keeps a count from going negative.
    if (p.team == TEAM_RED && c.game.num_red > 0) c.game.num_red--;
    if (p.team == TEAM_BLUE && c.game.num_blue > 0) c.game.num_blue--;
    // The flag is let go while the player is still on its old team; the respawn comes last, once
    // the new team is set.
    if (p.has_flag) c.game.drop_flag(c.list, c.index);
    p.team = want;
    if (want == TEAM_RED) c.game.num_red++;
    if (want == TEAM_BLUE) c.game.num_blue++;
    c.game.respawn_player(c.list, c.index);
    return true;
}

// Entering, the local player's entity becomes the spectator's; leaving, that same entity plays
// again. Another player's body is never taken over.
bool spectate(game_call_t& c) {
    Quake3& g = c.game;
    const size_t slots = g.host ? (size_t)g.host->player_slots() : 16;
    // The present state tells which type to look for and which to give. Type and spectator flag
    // change together, and only when a matching entity is found, so the two stay in step.
    const int from = g.spectator ? ENT_LOCAL_SPECTATOR : ENT_LOCAL_PLAYER;
    const int to = g.spectator ? ENT_LOCAL_PLAYER : ENT_LOCAL_SPECTATOR;
    for (size_t i = 0; i < slots && i < c.list.size(); i++) {
        Entity* e = c.list[i];
        if (!e || e->ent_type != from || !e->player) continue;
        e->ent_type = to;
        g.spectator = !g.spectator;
        debugf("spectator is %d\n", g.spectator ? 1 : 0);
        return true;
    }
    return true;  // nobody of ours to switch
}

// Bare: this player. One word: that entity. Two words: the entity of the second.
bool respawn(game_call_t& c) {
    words_t a = words_of(c.rest);
    int target = c.index;
    // With two words the first is not read at all. reset uses this form: "respawn -1 3" respawns
    // entity 3.
    if (a.count >= 2) {
        target = to_int(a.w[1]);
        if (!valid_index(c.list, target)) {
            debugf("respawn given invalid player index\n");
            return true;
        }
    } else if (a.count == 1) {
        target = to_int(a.w[0]);
        if (!valid_index(c.list, target)) {
            debugf("respawn given invalid entity index\n");
            return true;
        }
    } else if (!c.player) {
        return true;
    }
    c.game.respawn_player(c.list, target);
    return true;
}

bool push(game_call_t& c) {
    words_t a = words_of(c.rest);
    if (a.count < 1) return false;
    trigger_action_t t;
    t.kind = ACTION_PUSH;
    snprintf(t.name, sizeof(t.name), "%s", a.w[0]);
    // Push and teleport both hand a filled action to run_action, which needs a player; the echo is
    // printed without one too.
    if (c.player) c.game.run_action(c.list, c.index, t);
    print(c, "push %s\n", a.w[0]);
    return true;
}

// The quoted text after the word, or the rest of the line when it is not quoted; at most size - 1
// characters. False when a quote is opened and never closed.
bool quoted(const char* rest, char* out, size_t size) {
    out[0] = '\0';
    size_t n = 0;
    if (const char* text = quoted_text(rest, n)) {
        // quoted_text gives the start and length of the text after an opening quote. If the
        // character after it is not a quote, the string was never closed, and nothing is copied.
        if (text[n] != '"') return false;
        copy_cut(out, size, text, n);
        return true;
    }
    // Cut to size first, then the white space at its end dropped.
    copy_cut(out, size, rest, strlen(rest));
    // run_console has already skipped the blanks in front, so only the end is left to cut. The
    // terminator goes at the length trimmed reports.
    trimmed(out, n, is_blank)[n] = '\0';
    return true;
}

bool rename(game_call_t& c) {
    char name[Player::name_size - 1];  // 126 characters and the end
    if (!quoted(c.rest, name, sizeof(name))) return false;
    if (!valid_player_name(name)) {
        debugf("Invalid name, must be alphanumeric + space\n");
        return true;
    }
    Quake3& g = c.game;
    if (g.host && (g.host->net_server() || g.host->net_client())) g.host->net_rename(name);
    if (c.player) c.player->set_name(name);
    // The game's own name and the menu's copy follow only the local player, or a line run without
    // any player. Renaming somebody else changes that player alone.
    if (!c.player || c.player->local) {
        g.rename_player(name);
        if (c.menu) snprintf(c.menu->d_name, sizeof(c.menu->d_name), "%s", name);
    }
    debugf("Player name: %s\n", name);
    return true;
}

bool say(game_call_t& c) {
    char text[256];
    // The parsed text is not what is sent: net_chat gets the whole line. Parsing turns away a line
    // whose quote is never closed.
    if (!quoted(c.rest, text, sizeof(text))) return false;
    if (c.game.host) c.game.host->net_chat(c.player ? c.player->name : c.game.player_name, c.line);
    return true;
}

bool sv_list(game_call_t& c) {
    print(c, "Client list\n");
    if (c.player) print(c, "s: %s %d kills %d deaths %s %d idle\n", c.player->name, c.player->frags, c.player->deaths,
                        "127.0.0.1:65535", 0);
    return true;
}

bool kick(game_call_t& c) {
    words_t a = words_of(c.rest);
    if (a.count < 1) return false;
    if (c.game.host) c.game.host->net_kick(to_int(a.w[0]));
    return true;
}

bool noclip(game_call_t& c) {
    // Each call turns the flag over, so a second one restores collisions. An entity without a body
    // is left as it is.
    if (c.entity && c.entity->rigid) c.entity->rigid->set_flag(BODY_NOCLIP, !c.entity->rigid->flag(BODY_NOCLIP));
    print(c, "noclip\n");
    return true;
}

bool powerup(game_call_t& c, const char* word) {
    struct row_t {
        const char* word;
        unsigned short Player::*timer;
        int ticks;
    };
    static const row_t rows[] = {{"regeneration", &Player::regen, POWERUP_TICKS},
                                 {"haste", &Player::haste, POWERUP_TICKS},
                                 {"quaddamage", &Player::quad, POWERUP_TICKS},
                                 {"invisibility", &Player::invis, POWERUP_TICKS}};
    for (const row_t& r : rows) {
        if (strcmp(r.word, word) != 0) continue;
        // The timer is set, not added to: a second pick-up with 3000 ticks left gives 7500, not
        // 10500.
        if (c.player) c.player->*(r.timer) = (unsigned short)r.ticks;
        print(c, "%s\n", word);
        return true;
    }
    return false;
}

bool haste_factor(game_call_t& c) {
    words_t a = words_of(c.rest);
    if (a.count < 1) return false;
    if (c.player) c.player->haste_factor = to_float(a.w[0], 0.0f, 8.0f);  // a body's speed stays finite
    print(c, "haste_factor %s\n", a.w[0]);
    return true;
}

// Bare: 30 s of flight; with a number, that many seconds (at most what the timer holds).
bool flight(game_call_t& c) {
    words_t a = words_of(c.rest);
    if (a.count == 0) {
        if (c.player) c.player->flight = FLIGHT_TICKS;
        print(c, "flight\n");
        return true;
    }
    // At 125 ticks a second, "flight 10" gives 1250. The timer has 16 bits, so it holds about 524
    // seconds: "flight 600" would be 75000 and is cut to 65535. A negative number gives 0. The
    // product is made in long long so that it cannot overflow first.
    int ticks = clamp((long long)to_int(a.w[0]) * 125, 0, 65535);
    if (c.player) c.player->flight = (unsigned short)ticks;
    print(c, "flight %d\n", ticks);
    return true;
}

bool animation(game_call_t& c) {
    words_t a = words_of(c.rest);
    if (a.count < 1) return false;
    int n = to_int(a.w[0]);
    if (n < 0) {
        print(c, "animation takes a number from 0\n");
        return true;
    }
    if (!c.game.host || !c.game.host->select_player_animation(n)) {
        print(c, "No animation %d\n", n);
        return true;
    }
    print(c, "Selected animation %d\n", n);
    return true;
}

bool display_switch(game_call_t& c, const char* word) {
    static const char* const switches[] = {"shownames", "showlines", "showdebug", "showhud", "r_all_lights"};
    for (const char* name : switches) {
        if (strcmp(name, word) != 0) continue;
        // A switch takes no argument. With one, the line is refused here and ends as an unknown
        // command.
        if (c.rest[0]) return false;
        print(c, "%s\n", word);
        // A negative value means there is no state to show, as when there is no host; then only
        // the word is printed.
        const int value = c.game.host ? c.game.host->flip_switch(word) : -1;
        if (value >= 0) print(c, "%s %d\n", word, value);
        return true;
    }
    return false;
}

bool godmode(game_call_t& c) {
    if (c.player) c.player->godmode = true;
    print(c, "godmode\n");
    return true;
}

bool give(game_call_t& c) {
    if (strcmp(c.rest, "all") != 0) return false;
    if (c.player) {
        Player& p = *c.player;
        for (const ammo_row_t& r : ammo_rows) p.*(r.counter) = MAX_AMMO;
        p.armor = MAX_ARMOR;
        // Health is set to 100 rather than raised, so a player with more loses the surplus. The
        // weapon in hand does not change.
        p.health = 100;
        p.weapons = 0xff;
    }
    print(c, "give all\n");
    return true;
}

bool disconnect(game_call_t& c) {
    print(c, "disconnecting\n");
    // Inside the step the list being walked must outlive it: the unload waits for the step's end.
    if (c.game.stepping)
        c.game.pending_unload = true;
    else if (c.game.host)
        c.game.host->unload_map();
    return true;
}

// "reset 1" starts a match (statistics, scores and flags cleared); "reset 0" only respawns.
bool reset(game_call_t& c) {
    words_t a = words_of(c.rest);
    // A bare reset counts as "reset 0".
    const int n = a.count >= 1 ? to_int(a.w[0]) : 0;
    Quake3& g = c.game;
    const size_t slots = g.host ? (size_t)g.host->player_slots() : 16;
    if (n != 0) {
        g.red_score = g.blue_score = 0;
        g.return_flag(c.list, TEAM_BLUE);
        g.return_flag(c.list, TEAM_RED);
    }
    // A network client program takes the players' places from its server.
    const bool client_program = g.host && g.host->net_client();
    for (size_t i = 0; i < slots && i < c.list.size() && !client_program; i++) {
        Entity* e = c.list[i];
        if (!e || !e->player) continue;
        // The statistics are cleared before the respawn, so the respawn works on a player already
        // reset.
        if (n != 0) e->player->reset();
        char line[32];
        // Each respawn goes through the console as a line for no player, with the slot as its
        // second word. respawn is left to the server in a client program, but this loop does not
        // run there, so the line is carried out.
        snprintf(line, sizeof(line), "respawn -1 %d", (int)i);
        g.run_console(-1, line, c.menu, c.list);
    }
    // The clock, announcements and sudden death are cleared for either form, and in a client
    // program too.
    g.clock = 0;
    g.clear_announcements();
    g.sudden_death = false;
    return true;
}

bool gametype(game_call_t& c) {
    words_t a = words_of(c.rest);
    if (a.count < 1) return false;
    // Part of a word is enough here, and "ctf" is tried first. A word with neither leaves the game
    // type as it was.
    if (strstr(a.w[0], "ctf")) c.game.gametype = GAMETYPE_CTF;
    else if (strstr(a.w[0], "deathmatch")) c.game.gametype = GAMETYPE_DEATHMATCH;
    return true;
}

bool faceicon(game_call_t& c) {
    words_t a = words_of(c.rest);
    if (a.count < 1) return false;
    c.game.faceicon = to_int(a.w[0]) != 0;
    return true;
}

// The value is written only when a word is present, so a bare line leaves the limit untouched.
bool limit(game_call_t& c, int& value) {
    words_t a = words_of(c.rest);
    if (a.count < 1) return false;
    value = to_int(a.w[0]);
    return true;
}

bool fraglimit(game_call_t& c) { return limit(c, c.game.fraglimit); }
bool timelimit(game_call_t& c) { return limit(c, c.game.timelimit); }
bool capturelimit(game_call_t& c) { return limit(c, c.game.capturelimit); }

bool warmup(game_call_t& c) {
    if (!limit(c, c.game.warmup_time)) return false;
    // Zero ends the warm-up at once; any other number is only stored.
    if (c.game.warmup_time == 0) c.game.end_warmup();
    return true;
}

// Rows whose word names the action itself.
bool named_item(game_call_t& c, const char* word) {
    // A weapon word settles the matter here: with arguments it is refused without trying the
    // others. The functions below return false for a word that is not theirs, so the next one gets
    // its turn.
    if (pickup_of(word)) return c.rest[0] == '\0' && weapon_pickup(c, word);
    if (powerup(c, word)) return true;
    if (display_switch(c, word)) return true;
    return ammo(c, word);
}

enum row_flags_t {
    ROW_ANYONE = 0,
    ROW_RULES = 1,  // the rules' own work: a network client program leaves it to its server
};

struct game_row_t {
    const char* word;
    int flags;
    // True means the line was dealt with, even if only by reporting a bad value. False means its
    // form was wrong: run_console then tries named_item and finally prints "Unknown command".
    bool (*run)(game_call_t& c);
};

// These wrappers bind the fixed arguments, because a row can hold only a function that takes the
// call alone.
bool run_blueflag(game_call_t& c) { return base_flag(c, TEAM_BLUE, "blueflag taken"); }
bool run_redflag(game_call_t& c) { return base_flag(c, TEAM_RED, "redflag taken"); }
bool run_blue_dropped(game_call_t& c) { return dropped_flag(c, TEAM_BLUE, "blue flag"); }
bool run_red_dropped(game_call_t& c) { return dropped_flag(c, TEAM_RED, "red flag"); }
bool run_teleporter(game_call_t& c) { return holdable(c, true); }
bool run_medkit(game_call_t& c) { return holdable(c, false); }

// Words are compared whole, so the order of the rows is free and cg_crosshair does not catch
// cg_crosshairsize. The underscore matters: blueflag is the flag at its base, blue_flag the
// dropped one.
const game_row_t rows[] = {
    {"hurt", ROW_ANYONE, hurt},
    {"setpos", ROW_ANYONE, setpos},
    {"cg_crosshairsize", ROW_ANYONE, crosshair_size},
    {"cg_crosshair", ROW_ANYONE, crosshair},
    {"damage", ROW_ANYONE, damage},
    {"health", ROW_ANYONE, health},
    {"armor", ROW_ANYONE, armor},
    {"weapon", ROW_ANYONE, select_weapon},
    {"blueflag", ROW_ANYONE, run_blueflag},
    {"redflag", ROW_ANYONE, run_redflag},
    {"blue_flag", ROW_ANYONE, run_blue_dropped},
    {"red_flag", ROW_ANYONE, run_red_dropped},
    {"holdable_teleporter", ROW_ANYONE, run_teleporter},
    {"holdable_medkit", ROW_ANYONE, run_medkit},
    {"teleport", ROW_RULES, teleport},
    {"kill", ROW_ANYONE, kill},
    {"team", ROW_ANYONE, team},
    {"spectate", ROW_ANYONE, spectate},
    {"respawn", ROW_RULES, respawn},
    {"push", ROW_ANYONE, push},
    {"name", ROW_ANYONE, rename},
    {"say", ROW_ANYONE, say},
    {"sv_list", ROW_ANYONE, sv_list},
    {"kick", ROW_ANYONE, kick},
    {"noclip", ROW_RULES, noclip},
    {"haste_factor", ROW_ANYONE, haste_factor},
    {"flight", ROW_ANYONE, flight},
    {"animation", ROW_ANYONE, animation},
    {"godmode", ROW_ANYONE, godmode},
    {"give", ROW_ANYONE, give},
    {"disconnect", ROW_ANYONE, disconnect},
    {"reset", ROW_ANYONE, reset},
    {"g_gametype", ROW_ANYONE, gametype},
    {"cg_faceicon", ROW_ANYONE, faceicon},
    {"g_fraglimit", ROW_ANYONE, fraglimit},
    {"g_timelimit", ROW_ANYONE, timelimit},
    {"g_warmup", ROW_ANYONE, warmup},
    {"g_capturelimit", ROW_ANYONE, capturelimit},
};

}  // namespace

bool valid_player_name(const char* name) { return alphanumeric_space(name); }

void Quake3::console(int player, char* cmd, Menu& menu, std::vector<Entity*>& list) {
    run_console(player, cmd, &menu, list);
}

void Quake3::run_console(int player, const char* cmd, Menu* menu, std::vector<Entity*>& list) {
    if (!cmd) return;
    size_t n = 0;
    const char* at = next_word(cmd, n, is_blank);
    // An empty or blank line is ignored without a message.
    if (!*at) return;
    // The first word, whole: longer than any command's word, it is no command.
    char word[64];
    // Strictly less, so that the terminator still fits: 63 characters are the most a command word
    // can have.
    const bool fits = n < sizeof(word);
    if (fits) {
        memcpy(word, at, n);
        word[n] = '\0';
    } else {
        word[0] = '\0';
    }
    const char* rest = skip_while(at + n, is_blank);

    // An index of -1 or past the list's end gives a null entity, and the line still runs. That is
    // how commands that need no player work from anywhere.
    Entity* entity = player >= 0 && (size_t)player < list.size() ? list[(size_t)player] : nullptr;
    game_call_t call{*this, player, entity, entity ? entity->player : nullptr, cmd, rest, menu, list};
    const bool client_program = host && host->net_client();
    bool done = false;
    if (fits) {
        for (const game_row_t& row : rows) {
            if (strcmp(row.word, word) != 0) continue;
            // A client program does not run the row. The line goes on to named_item, which knows
            // none of these words, and ends as unknown.
            if ((row.flags & ROW_RULES) && client_program) break;
            done = row.run(call);
            break;
        }
        if (!done) done = named_item(call, word);
    }
    if (!done) print(call, "Unknown command: %s\n", cmd);
}

void Quake3::game_command(int player, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Checked before the call because the menu and the entity list both come from the host. Lines
    // made here are cut at 255 characters.
    if (!host) return;
    run_console(player, text, host->game_menu(), host->game_entities());
}

void Quake3::notify(const char* text) {
    debugf("%s", text);
    if (host && host->game_menu()) host->game_menu()->print_notif(text);
    // 375 ticks are three seconds. The timer starts even when there is no menu to show the text.
    notif_timer = 375;
}
