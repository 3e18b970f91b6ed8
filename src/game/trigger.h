// The touch component of items, trigger volumes and movers: what touching it does (a console
// command), the sounds it makes, and its cooldown.
#pragma once

class Entity;
class Audio;

class Trigger {
public:
    Entity* owner = nullptr;
    bool noise_on = false;  // a fired trigger replays its respawn sound and re-arms when cooled down
    char noise[131] = {0};  // the map's sound path, at most 130 characters
    int pickup_sound = -1;   // wave ids, -1 none
    int respawn_sound = -1;
    int sound2 = -1;
    int sound3 = -1;
    char action[512] = {0};   // console command run on touch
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
