// The game rules are not written yet: the game object exists so the engine can drive it, and each
// operation leaves the world as it found it.
#include "game/quake3.h"

#include <cstring>

#include "render/model.h"  // used by entities: model_list is deleted as a whole array of models

Quake3::Quake3() {
    model_list = nullptr;
    num_models = 0;
}
void Quake3::init(Engine* e) { engine = e; }
void Quake3::step(int) {}
void Quake3::load(gametype_t type) { gametype = type; }
void Quake3::map_model(Entity&) {}
void Quake3::unload() {}
void Quake3::destroy() {
    delete[] model_list;
    model_list = nullptr;
    num_models = 0;
}
void Quake3::add_player(std::vector<Entity*>&, playertype_t, int& index, char*) { index = -1; }
void Quake3::console(int, char*, Menu&, std::vector<Entity*>&) {}
void Quake3::setup_func(std::vector<Entity*>&, Bsp&) {}
void Quake3::render_hud(double) {}
void Quake3::draw_flash(Player&) {}
void Quake3::draw_icon(float, int, float, float, float) {}
void Quake3::make_dynamic_ent(net_ent_t, int) {}
void Quake3::endgame(char*) {}
void Quake3::get_state(serverdata_t* state) { memset(state, 0, sizeof(*state)); }
void Quake3::set_state(serverdata_t*) {}
