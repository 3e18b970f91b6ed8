// What the game reaches of the program that runs it: the pieces it loads its assets from, the
// world it steps, and the one operation it starts there. The engine gives the bodies.
#pragma once

#include <vector>

#include "math/vector.h"

class Archives;
class Bsp;
class Entity;
class Frame;
class Graphics;
class Light;
class Menu;
class Sound;
struct hud_view_t;
struct input_t;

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
    // A developer setting: bots think and animate but stay where they stand.
    virtual bool bots_held() { return false; }

    // What the match rules drive. The console and messages go to the menu (null: the log only).
    virtual Menu* game_menu() = 0;
    virtual input_t& game_input() = 0;  // the local keys
    virtual Frame& game_camera() = 0;
    // The network role of this program: a server runs the rules for its clients, a client takes
    // the match from its server.
    virtual bool net_server() = 0;
    virtual bool net_client() = 0;
    // The body every player's body is cloned from; null when the program has none.
    virtual Entity* game_spare_body() = 0;
    virtual bool demo_content_found() = 0;
    // Entity slots handed out and given back: a player slot, a dynamic slot (-1 when none is
    // free, after a message), and what a slot holds in sound and physics given back
    // (Engine::clean_entity).
    virtual int claim_player_slot() = 0;
    virtual int claim_dynamic_slot() = 0;
    virtual void release_slot(int index) = 0;
    virtual void set_zoom(float factor) = 0;
    virtual void set_crosshair_setting(int crosshair) = 0;
    virtual void unload_map() = 0;
    // The lights the game gives its entities: their shadow-map scale, and a light taken out of
    // the frame's active list before its entity lets it go.
    virtual float light_scale() = 0;
    virtual void forget_light(Light* light) = 0;
    // The keys of the connected client playing in that entity slot; null when none does.
    virtual const input_t* client_input(int index) { (void)index; return nullptr; }
    // The network layer's operations; they do nothing until it gives them bodies.
    virtual void net_chat(const char* name, const char* text) { (void)name; (void)text; }
    virtual void net_rename(const char* name) { (void)name; }
    virtual void net_kick(int client) { (void)client; }
    // The instant-hit test of the weapons: the entity index hit by the ray, -1 for none.
    virtual int game_hitscan(const vec3& origin, const vec3& dir, int self, float range) {
        (void)origin; (void)dir; (void)self; (void)range;
        return -1;
    }
    // Flips the program's display switch of that name; its new value, -1 when there is none.
    virtual int flip_switch(const char* name) { (void)name; return -1; }
    // The navigation graph of the map: its node count (0 without one), and the shortest route
    // from node start to node goal into path (room for node count + 1 entries), its length into
    // count: 0 without a graph, -1 when there is no route.
    virtual int nav_node_count() { return 0; }
    virtual void nav_find_path(int*& path, int& count, int start, int goal) {
        (void)path;
        (void)start;
        (void)goal;
        count = 0;
    }

protected:
    ~GameHost() = default;
};
