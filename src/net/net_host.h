// What the network layer reaches of the program it serves: the world it sends and receives, the
// game whose state travels, the voice socket it binds with the game socket, and the few engine
// operations a peer may start (a map load or unload, a console line of the remote console). The
// engine gives the bodies.
#pragma once

#include <vector>

class BaseGame;
class Bsp;
class Entity;
class Frame;
class Voice;

class NetHost {
public:
    virtual std::vector<Entity*>& net_entities() = 0;
    virtual BaseGame* net_game() = 0;  // null in a program without a game
    virtual Bsp& net_map() = 0;
    virtual Voice& net_voice() = 0;
    virtual Frame& net_camera() = 0;
    virtual Entity* net_spare_body() = 0;  // the body a remote player's body is cloned from
    virtual int net_player_slots() = 0;
    virtual int net_tick() = 0;
    virtual const char* net_player_name() = 0;  // the name the local player plays under
    virtual int net_find_type(int type, int from) = 0;
    // A map a peer names: whether it is there, and its load without writing any side file.
    virtual bool net_map_available(const char* name) = 0;
    virtual void net_load_peer_map(char* name) = 0;
    virtual void net_unload() = 0;
    virtual void net_clean_entity(int index) = 0;
    virtual void net_console(char* command) = 0;
    virtual void net_print_chat(const char* text) = 0;
    virtual void net_play_global(int wave) = 0;

protected:
    ~NetHost() = default;
};
