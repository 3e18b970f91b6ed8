// The touch component of items, trigger volumes and movers: what touching it does (a typed
// action), the sounds it makes, and its cooldown.
#pragma once

#include <cstddef>

class Entity;
class Audio;

// What touching a trigger does. Map text only ever fills the names of a teleport, a push or a map
// change, and the number of a damage; the rest comes from the game's own item table.
enum action_kind_t {
    ACTION_NONE = 0,
    ACTION_HEALTH,    // amount added, up to 200
    ACTION_ARMOR,     // amount added, up to 200
    ACTION_DAMAGE,    // amount dealt by the damage rule
    ACTION_TELEPORT,  // to the destination named, from the entity at source
    ACTION_PUSH,      // a jump pad toward the entity named
    ACTION_MAP,       // a map change to the path named (already checked by the map-name rule)
    ACTION_GIVE,      // an item of the game's table: its word, and an amount when it has one
};

struct trigger_action_t {
    action_kind_t kind = ACTION_NONE;
    int amount = 0;
    bool has_amount = false;  // a give's word is followed by its amount
    int source = -1;          // a teleporter's own entity index
    char name[80] = {0};      // destination, push target, map path or item word
};

// The action of an item-table text such as "health 25", "weapon_railgun" or "ammo_slugs 10".
trigger_action_t item_action(const char* text);
// The action as one line of text, for messages and tests ("teleport dest 3", "push pad1").
void action_text(const trigger_action_t& action, char* out, size_t size);

class Trigger {
public:
    Entity* owner = nullptr;
    bool noise_on = false;  // a fired trigger replays its respawn sound and re-arms when cooled down
    char noise[131] = {0};  // the map's sound path, at most 130 characters
    int pickup_sound = -1;   // wave ids, -1 none
    int respawn_sound = -1;
    int sound2 = -1;
    int sound3 = -1;
    trigger_action_t action;  // run for the touching player
    char message[512] = {0};  // the map's "message" text
    float radius = 75.0f;     // touch radius
    int source = -1;          // positional sound source
    int loop_source = -1;     // looping sound source
    int handle2 = -1;
    int handle3 = -1;
    bool enabled = true;
    bool hidden = false;  // fired: not drawn until it comes back
    bool speaker_played = false;
    bool action_run = false;
    bool health_capped = false;  // taken only while the player's health is below 100
    bool armor_capped = false;   // taken only while the armour is below 200
    float countdown = 0.0f;      // time left before a fired trigger comes back
    float wait = 30.0f;          // cooldown after firing

    explicit Trigger(Entity* owner);
    ~Trigger() {}

    // Gives the sound sources back; a negative source is skipped.
    void destroy(Audio& audio);
};
