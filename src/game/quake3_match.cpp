// The match: the game step of one tick, the once-a-second clock with its warm-up and time limit,
// the frag and capture rules that end a match, and the hooks the weapons, bots, sentries and
// drops fill in.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/common.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "game/player.h"
#include "game/quake3.h"
#include "sound/sound.h"
#include "ui/menu.h"

namespace {

const int POOL_END = 100;  // players, bots and sentries live below it
const int SOUND_SENTRY_UPGRADE = 323;
const int SOUND_SUDDEN_DEATH = 286, SOUND_ONE = 287, SOUND_TWO = 288, SOUND_THREE = 289;
const int SOUND_FIGHT = 291, SOUND_PREPARE = 292, SOUND_ONE_MINUTE = 293, SOUND_FIVE_MINUTES = 294;
const int SOUND_ONE_FRAG = 295;  // 296 and 297 for two and three
const int WINNER_FRAMES = 375;

bool entry_open(const Menu* menu) {
    return menu && (menu->show_console || menu->show_menu || menu->chat_mode || menu->string_mode);
}

}  // namespace

void Quake3::step(int t) {
    if (!host) return;
    tick = t;
    std::vector<Entity*>& list = host->game_entities();
    if (list.empty()) return;
    if (tick % 125 == 0) clock_second();

    // A local game fills up with bots in its first tick.
    if (!host->net_server() && !host->net_client()) {
        while (bots_added < bots_wanted) {
            char name[16];
            snprintf(name, sizeof(name), "Bot %d", bots_added);
            int index = -1;
            add_player(list, PLAYER_BOT, index, name);
            bots_added++;
        }
    }

    Menu* menu = host->game_menu();
    input_t& input = host->game_input();
    if (spectator && !(menu && menu->show_console)) host->game_camera().update(input);

    // The sentry key: one build started per press and cooldown.
    if (input.control) {
        if (sentry_cooldown == 0) {
            sentry_cooldown = 62;
            build_sentry();
        } else {
            sentry_cooldown--;
        }
    } else if (sentry_cooldown > 0) {
        sentry_cooldown--;
    }

    stepping = true;
    step_players(list);
    step_world(list);
    // A client's items come back when its server says so, in the state packets.
    if (!host->net_client()) tick_triggers(list);
    expire_effects();
    stepping = false;
    if (pending_unload) {
        pending_unload = false;
        host->unload_map();
        return;
    }

    // The load replaces the list the step walked: only now is it safe.
    char path[sizeof(pending_map)];
    if (take_pending_map(path, sizeof(path))) {
        char command[sizeof(path) + 8];
        snprintf(command, sizeof(command), "map %s", path);
        host->run_command(command);
    }
}

void Quake3::step_players(std::vector<Entity*>& list) {
    Menu* menu = host->game_menu();
    input_t& input = host->game_input();
    input_t still = {};
    const size_t end = list.size() < (size_t)POOL_END ? list.size() : (size_t)POOL_END;
    for (size_t n = 0; n < end; n++) {
        const int i = (int)n;
        Entity* e = list[n];
        if (!e) continue;
        if (e->constructable) step_sentry(i);
        if (!e->player) continue;
        Player& p = *e->player;
        switch (p.type) {
        case PLAYER_LOCAL:
        case PLAYER_REMOTE:
        case PLAYER_BOT: {
            if (p.sentry_build <= 30) {
                // Bots have no keys of their own here; the local keys are only the local player's.
                const bool keys = p.type != PLAYER_BOT && !entry_open(menu);
                handle_player(i, keys ? input : still);
            }
            if (p.sentry_build) {
                p.sentry_build--;
                if (p.sentry_build == 1) host->game_sound().play_wave(e->position, SOUND_SENTRY_UPGRADE);
            }
            if (p.type != PLAYER_BOT) break;
            if (p.health > 0) {
                handle_bot(i);
            } else if (p.bot_state != BOT_DEAD) {
                // Once per death: how long it lies, then it respawns by the player rules.
                p.respawn_delay = (unsigned short)((double)(rand() & 0x7fff) / 32767.0 * 250.0);
                p.bot_state = BOT_DEAD;
            } else if (p.respawn_delay) {
                p.respawn_delay--;
            }
            break;
        }
        case PLAYER_CLIENT:
            if (const input_t* keys = host->client_input(i)) {
                input_t copy = *keys;
                handle_player(i, copy);
            }
            break;
        default:
            break;
        }
    }
}

void Quake3::clock_second() {
    blink = !blink;
    clock++;
    if (warmup) {
        const int remaining = warmup_time - clock;
        if (!prepare_said) {
            prepare_said = true;
            announce(SOUND_PREPARE);
        }
        if (remaining == 3) announce(SOUND_THREE);
        if (remaining == 2) announce(SOUND_TWO);
        if (remaining == 1) announce(SOUND_ONE);
        if (clock >= warmup_time) end_warmup();
        return;
    }
    if (timelimit <= 0) return;  // no time limit
    const int left = timelimit * 60 - clock;
    if (left == 300) announce(SOUND_FIVE_MINUTES);
    if (left == 60) announce(SOUND_ONE_MINUTE);
    if (left == 0) time_limit_end();
}

void Quake3::announce(int wave) {
    last_announcement = wave;
    announcements++;
    if (host) host->game_sound().play_wave_global(wave);
}

int Quake3::play_for(const Player& p, vec3 at, int wave) {
    if (!host) return -1;
    Sound& sound = host->game_sound();
    return p.local ? sound.play_wave_global(wave) : sound.play_wave(at, wave);
}

void Quake3::end_warmup() {
    warmup = false;
    game_over = false;
    if (!host) return;
    host->game_input().scores = 0;
    // Everyone back at a spawn point with a clean slate: the match starts.
    game_command(-1, "reset 1");
    announce(SOUND_FIGHT);
}

void Quake3::time_limit_end() {
    if (gametype == GAMETYPE_CTF) {
        if (red_score != blue_score) {
            char red[] = "Red team wins!", blue[] = "Blue team wins!";
            endgame(red_score > blue_score ? red : blue);
            return;
        }
    } else {
        // The most frags wins; a tie at the top (nobody alone in front) goes on in sudden death.
        const std::vector<Entity*>& list = host->game_entities();
        const Player* best = nullptr;
        int at_top = 0;
        for (const Entity* e : list) {
            if (!e || !e->player || e->player->type == PLAYER_NONE) continue;
            const Player& p = *e->player;
            if (!best || p.frags > best->frags) {
                best = &p;
                at_top = 1;
            } else if (p.frags == best->frags) {
                at_top++;
            }
        }
        if (best && at_top == 1) {
            char text[sizeof(winner_text) + Player::name_size];  // endgame cuts it to the winner line
            snprintf(text, sizeof(text), "%s wins", best->name);
            endgame(text);
            return;
        }
    }
    sudden_death = true;
    if (!sudden_death_said) {
        sudden_death_said = true;
        announce(SOUND_SUDDEN_DEATH);
    }
}

void Quake3::handle_frags_left(Player& p) {
    if (warmup) return;  // warm-up frags count for nothing
    const int left = fraglimit - p.frags;
    if (fraglimit > 0 && left <= 0) {
        char text[sizeof(winner_text) + Player::name_size];  // endgame cuts it to the winner line
        snprintf(text, sizeof(text), "%s wins", p.name);
        endgame(text);
        return;
    }
    if (left >= 1 && left <= 3 && !frags_left_said[left - 1]) {
        frags_left_said[left - 1] = true;
        announce(SOUND_ONE_FRAG + left - 1);
    }
    if (!sudden_death || !host) return;
    // Sudden death: the first frag that puts a player alone in front wins.
    for (const Entity* e : host->game_entities())
        if (e && e->player && e->player != &p && e->player->type != PLAYER_NONE && e->player->frags >= p.frags) return;
    char text[sizeof(winner_text) + Player::name_size];  // endgame cuts it to the winner line
    snprintf(text, sizeof(text), "%s wins", p.name);
    endgame(text);
}

bool Quake3::score_kill(int shooter, int victim, const char* weapon_name) {
    if (!host) return false;
    std::vector<Entity*>& list = host->game_entities();
    auto player_at = [&](int i) -> Player* {
        return i >= 0 && (size_t)i < list.size() && list[(size_t)i] ? list[(size_t)i]->player : nullptr;
    };
    Player* v = player_at(victim);
    if (!v || v->health >= 1 || v->death_counted) return false;
    v->death_counted = true;
    v->deaths++;
    Player* s = player_at(shooter);
    char line[384];
    const char* weapon = weapon_name ? weapon_name : "";
    if (!s || s == v) {
        snprintf(line, sizeof(line), "%s killed themselves with a %s\n", v->name, weapon);
        notify(line);
        return true;
    }
    s->frags++;
    snprintf(line, sizeof(line), "%s %s %s with a %s\n", s->name, v->health <= -40 ? "gibbed" : "killed", v->name, weapon);
    notify(line);
    handle_frags_left(*s);
    return true;
}

void Quake3::endgame(char* text) {
    if (host) host->game_input().scores = 1;
    winner_timer = WINNER_FRAMES;
    snprintf(winner_text, sizeof(winner_text), "%s", text ? text : "");
    debugf("%s\n", winner_text);
    // A fresh warm-up starts at once; its end starts the next match.
    warmup = true;
    game_over = true;
    clock = 0;
    sudden_death = false;
    clear_announcements();  // the others are not made during a warm-up
}

