/*
 * Turns item-table text into typed actions and typed actions back into one line of text, and
 * releases a trigger's sound sources. The parser yields only health, armor, damage and give
 * actions, while the printer covers the other kinds too.
 */
#include "game/trigger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sound/audio.h"

trigger_action_t item_action(const char* text) {
    trigger_action_t a;
    if (!text || !*text) return a;
    const char* space = strchr(text, ' ');
    const size_t word = space ? (size_t)(space - text) : strlen(text);
    const int amount = space ? atoi(space + 1) : 0;
    struct kind_row_t {
        const char* word;
        action_kind_t kind;
    } rows[] = {{"health", ACTION_HEALTH}, {"armor", ACTION_ARMOR}, {"damage", ACTION_DAMAGE}};
    // These three words count only with a space after them: "health 25" gives ACTION_HEALTH with
    // 25, but a bare "health" falls through to a give named "health".
    for (const kind_row_t& r : rows)
        if (space && strlen(r.word) == word && strncmp(text, r.word, word) == 0) {
            a.kind = r.kind;
            a.amount = amount;
            a.has_amount = true;
            return a;
        }
    a.kind = ACTION_GIVE;
    // The precision cuts the word at 79 characters, leaving room for the terminator. "ammo_slugs
    // 10" stores "ammo_slugs" with amount 10.
    snprintf(a.name, sizeof(a.name), "%.*s", (int)(word < sizeof(a.name) - 1 ? word : sizeof(a.name) - 1), text);
    a.amount = amount;
    a.has_amount = space != nullptr;
    return a;
}

void action_text(const trigger_action_t& a, char* out, size_t size) {
    if (!out || size == 0) return;
    switch (a.kind) {
    case ACTION_NONE: snprintf(out, size, "%s", ""); break;
    case ACTION_HEALTH: snprintf(out, size, "health %d", a.amount); break;
    case ACTION_ARMOR: snprintf(out, size, "armor %d", a.amount); break;
    case ACTION_DAMAGE: snprintf(out, size, "damage %d", a.amount); break;
    case ACTION_TELEPORT: snprintf(out, size, "teleport %s %d", a.name, a.source); break;
    case ACTION_PUSH: snprintf(out, size, "push %s", a.name); break;
    case ACTION_MAP: snprintf(out, size, "map %s", a.name); break;
    case ACTION_GIVE:
        if (a.has_amount)
            snprintf(out, size, "%s %d", a.name, a.amount);
        else
            snprintf(out, size, "%s", a.name);
        break;
    }
}

Trigger::Trigger(Entity* owner_in) : owner(owner_in) {}

void Trigger::destroy(Audio& audio) {
    if (source != -1) audio.delete_source(source);
    if (loop_source != -1) audio.delete_source(loop_source);
    // Resetting both to -1 makes a second call do nothing.
    source = loop_source = -1;
}
