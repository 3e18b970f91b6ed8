// What the game reaches of the program that runs it: the pieces it loads its assets from, the
// world it steps, and the one operation it starts there. The engine gives the bodies.
#pragma once

#include <vector>

class Archives;
class Bsp;
class Entity;
class Graphics;
class Sound;
struct hud_view_t;

class GameHost {
public:
    virtual const Archives& game_archives() = 0;
    virtual Sound& game_sound() = 0;
    virtual Graphics& game_graphics() = 0;
    virtual Bsp& game_map() = 0;
    virtual std::vector<Entity*>& game_entities() = 0;
    // Entity slots below this index are players; the map's entities come after them.
    virtual int player_slots() = 0;
    // The settings the game takes over at each map load.
    virtual int crosshair_setting() = 0;
    virtual const char* player_name_setting() = 0;
    // Gives back what an entity slot holds in sound and physics (Engine::clean_entity).
    virtual void game_clean_entity(int index) = 0;
    // A console command, e.g. the map change a trigger asked for.
    virtual void run_command(char* command) = 0;
    // What the HUD draws with and reads this frame; false when there is nothing to draw on.
    virtual bool hud_view(hud_view_t& view) {
        (void)view;
        return false;
    }
    // Makes animation `index` of the player model current for every body; false when there is
    // no such animation (or no model).
    virtual bool select_player_animation(int) { return false; }

protected:
    ~GameHost() = default;
};
