// The sound component of a map entity: a plain source and a looping one of its own, and the
// sound the looping one plays for the whole map. The map's music (a speaker of the worldspawn
// entity) is heard alike everywhere; any other speaker, such as an ambient target_speaker, sounds
// from its entity and fades with distance.
#pragma once

class Entity;
class Audio;

class Speaker {
public:
    Entity* owner = nullptr;
    int source = -1;       // plain source
    int loop_source = -1;  // looping source, started by the map load
    int wave = -1;         // wave id of the looping sound, -1 for none

    // Creates both sources and starts the looping one (silent until a sound is attached).
    Speaker(Entity* owner, Audio& audio);
    ~Speaker();

    void gain(float g);
    void loop_gain(float g);
    // Gives the sources back; a negative source is skipped.
    void destroy(Audio& audio);
};
