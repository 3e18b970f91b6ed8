// Capture the flag: a flag is taken from the other team's base, dropped where its carrier dies,
// returned by its own team or taken on by the other, and captured at the carrier's own base while
// that team's flag is at home.
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/common.h"
#include "engine/entity.h"
#include "game/player.h"
#include "game/quake3.h"
#include "game/trigger.h"
#include "render/model.h"
#include "sound/sound.h"

namespace {

const int SOUND_CAPTURE_BLUE = 241, SOUND_TAKEN = 242, SOUND_RETURNED = 243;
const int SOUND_BLUE_LEADS = 269, SOUND_RED_LEADS = 270, SOUND_TEAMS_TIED = 274;
const int MODEL_BLUE_FLAG = 36, MODEL_RED_FLAG = 37;
const float DROPPED_FLAG_SECONDS = 30.0f;  // a flag nobody touches goes home after this

team_t team_of_flag(const Entity& flag) { return flag.ent_type == ENT_BLUE_FLAG ? TEAM_BLUE : TEAM_RED; }

void show(Entity& e, bool on) {
    if (e.trigger) {
        e.trigger->hidden = !on;
        e.trigger->action_run = !on;
    }
    if (on)
        e.flags |= ENT_VISIBLE;
    else
        e.flags &= (unsigned char)~ENT_VISIBLE;
}

}  // namespace

bool is_dropped_flag(const Entity& e) {
    return (e.ent_type == ENT_BLUE_FLAG || e.ent_type == ENT_RED_FLAG) && e.trigger &&
           (strcmp(e.trigger->action.name, "blue_flag") == 0 || strcmp(e.trigger->action.name, "red_flag") == 0);
}

void Quake3::return_flag(std::vector<Entity*>& list, team_t team) {
    const int type = team == TEAM_BLUE ? ENT_BLUE_FLAG : ENT_RED_FLAG;
    for (size_t j = 0; j < list.size(); j++) {
        Entity* e = list[j];
        if (!e || e->ent_type != type) continue;
        if (is_dropped_flag(*e)) {
            release_slot(*e, (int)j);
        } else {
            show(*e, true);
        }
    }
}

void Quake3::drop_flag(std::vector<Entity*>& list, int i) {
    if (i < 0 || (size_t)i >= list.size() || !list[(size_t)i] || !list[(size_t)i]->player) return;
    Entity& carrier = *list[(size_t)i];
    Player& p = *carrier.player;
    if (!p.has_flag) return;
    p.has_flag = 0;
    // A red player carries the blue flag.
    const team_t flag_team = p.team == TEAM_RED ? TEAM_BLUE : TEAM_RED;
    const int slot = host ? host->claim_dynamic_slot() : -1;
    if (slot < 0 || (size_t)slot >= list.size() || !list[(size_t)slot]) {
        // Nowhere to leave it: it goes home at once.
        return_flag(list, flag_team);
        return;
    }
    Entity& e = *list[(size_t)slot];
    e.ent_type = flag_team == TEAM_BLUE ? ENT_BLUE_FLAG : ENT_RED_FLAG;
    e.position = carrier.position;
    e.trigger = new Trigger(&e);
    e.trigger->action = item_action(flag_team == TEAM_BLUE ? "blue_flag" : "red_flag");
    e.trigger->countdown = DROPPED_FLAG_SECONDS;
    e.trigger->wait = DROPPED_FLAG_SECONDS;
    if (model_list) {
        e.model = new Model();
        e.model->clone(model_list[flag_team == TEAM_BLUE ? MODEL_BLUE_FLAG : MODEL_RED_FLAG]);
        e.model->entity = &e;
    }
    e.flags |= ENT_VISIBLE;
}

void Quake3::touch_flag(Player& player, Entity& flag, int index, std::vector<Entity*>& list) {
    Trigger* t = flag.trigger;
    if (!t || t->hidden || player.health <= 0 || player.move_state == MOVE_DEAD || player.team == TEAM_NONE) return;
    const team_t flag_team = team_of_flag(flag);
    Menu* menu = host ? host->game_menu() : nullptr;
    if (is_dropped_flag(flag)) {
        if (player.team != flag_team && player.has_flag) return;
        run_console(index, t->action.name, menu, list);
        if (player.team != flag_team) {
            // Carried on: the ground copy is gone, its base stays empty.
            for (size_t j = 0; j < list.size(); j++)
                if (list[j] == &flag) {
                    release_slot(flag, (int)j);
                    break;
                }
        }
        if (host) host->game_sound().play_wave(player.entity ? player.entity->position : flag.position, SOUND_RETURNED);
        return;
    }
    if (player.team != flag_team) {
        if (player.has_flag) return;
        run_console(index, flag_team == TEAM_BLUE ? "blueflag" : "redflag", menu, list);
        if (!player.has_flag) return;
        show(flag, false);
        play_for(player, flag.position, SOUND_TAKEN);
        return;
    }
    // At its own base, with the other team's flag: a capture.
    if (!player.has_flag) return;
    player.has_flag = 0;
    int& score = flag_team == TEAM_RED ? red_score : blue_score;
    score++;
    return_flag(list, flag_team == TEAM_RED ? TEAM_BLUE : TEAM_RED);
    if (host) host->game_sound().play_wave(flag.position, flag_team == TEAM_RED ? SOUND_TAKEN : SOUND_CAPTURE_BLUE);
    char line[Player::name_size + 32];
    snprintf(line, sizeof(line), "%s captured the %s flag\n", player.name, flag_team == TEAM_RED ? "blue" : "red");
    notify(line);
    const bool at_limit = capturelimit > 0 && score >= capturelimit;
    // In sudden death the first capture decides.
    if (at_limit || (sudden_death && red_score != blue_score)) {
        char text[] = "Red team wins!";
        char blue[] = "Blue team wins!";
        endgame(flag_team == TEAM_RED ? text : blue);
        return;
    }
    if (!host) return;
    if (red_score == blue_score)
        host->game_sound().play_wave_global(SOUND_TEAMS_TIED);
    else if (score > (flag_team == TEAM_RED ? blue_score : red_score))
        host->game_sound().play_wave_global(flag_team == TEAM_RED ? SOUND_RED_LEADS : SOUND_BLUE_LEADS);
}
