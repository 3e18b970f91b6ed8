// The map's moving brush models: their set-up after a map load, the train path walk, and the
// per-call motion of doors, buttons, platforms, bobbing parts and trains.
#pragma once

#include <vector>

class Bsp;
class Entity;

// The most corners a train follows: the body's path holds no more.
constexpr int MAX_TRAIN_POINTS = 8;
// A mover works for a player closer than this, and rests once the players are beyond the far one.
constexpr float MOVER_NEAR = 100.0f;
constexpr float MOVER_FAR = 300.0f;
// Trains and bobbing parts run only while a player is this close.
constexpr float TRAIN_NEAR = 300.0f;

// What a mover's call asks to be heard, so the motion code needs no sound system.
enum mover_sound_t { MOVER_SILENT = 0, MOVER_START = 306, MOVER_STOP = 307, MOVER_BUTTON = 308 };

// True for a name that can link entities: one character counts as none.
bool linking_name(const char* name);

// Whether the brush model number may index the per-model tables of this map.
bool brush_model_in_range(int model, const Bsp& map);

// One step of the train's path walk from current: 0 the candidate is not the next corner, 1 its
// position was added and it is the new current, 2 the path came back to the train's own target
// (a loop, marked on the body). A full path adds nothing more.
int add_train_path(Entity* train, Entity*& current, Entity* candidate);

// Walks the corners from the train's target, looking among the entities from first on.
void build_train_path(std::vector<Entity*>& list, Entity* train, int first);

// Prepares every map entity: brush-model types and origins, mover starts, bobbing paths, train
// paths, path corners and gravity. Entities before first (the player slots) are left alone.
void setup_movers(std::vector<Entity*>& list, Bsp& map, int first);

// One call of a door, button, plat or other mover for a player at distance d; returns the sound
// it asks for. Writes the offset table entry of its brush model when that is in range.
mover_sound_t move_mover(Entity& e, float d, Bsp& map);

// A train or bobbing part: follows its path while a player is near (or always, when the body
// does not wait for players), and writes the offset and velocity of its brush model.
void move_train(Entity& e, bool player_near, Bsp& map);
void move_bobbing(Entity& e, bool player_near, Bsp& map);
