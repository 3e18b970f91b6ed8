// The engine's entity pool: slots handed out for players and dynamic entities, and given back.
#include <algorithm>

#include "engine/common.h"
#include "engine/engine.h"
#include "game/constructable.h"
#include "game/projectile.h"
#include "game/trigger.h"
#include "physics/rigidbody.h"
#include "render/light.h"
#include "sound/speaker.h"

// Claims the first entity in [lo, min(hi, pool size)) that is_free accepts, looking from
// `search` on and then once from lo: cleaned, reset, and `search` moved past it. -1 when none is.
template <class IsFree>
static int claim_entity(Engine& engine, int lo, int hi, int& search, IsFree is_free) {
    const int end = std::min(hi, (int)engine.entity_list.size());
    if (search < lo || search > hi) search = lo;
    for (int pass = 0; pass < 2; pass++) {
        for (int i = pass == 0 ? search : lo; i < end; i++) {
            Entity* e = engine.entity_list[i];
            if (!e || !is_free(*e)) continue;
            engine.clean_entity(i);
            e->reset();
            search = i + 1;
            return i;
        }
    }
    return -1;
}

int Engine::get_entity() {
    int i = claim_entity(*this, max_player, max_dynamic, dynamic_search,
                         [](const Entity& e) { return e.ent_type == ENT_FREE; });
    if (i < 0) debugf("Unable to find free dynamic entity\n");
    return i;
}

int Engine::get_player() {
    int i = claim_entity(*this, 0, max_player, player_search, [](const Entity& e) { return !e.player; });
    if (i < 0) debugf("Unable to find free player entity\n");
    return i;
}

void Engine::clean_entity(int index) {
    if (index < 0 || index >= (int)entity_list.size() || !entity_list[index]) return;
    Entity& e = *entity_list[index];
    if (e.trigger) e.trigger->destroy(sound.audio);
    if (e.projectile) e.projectile->destroy(sound.audio);
    if (e.speaker) e.speaker->destroy(sound.audio);
    e.net_type = NET_NONE;
    e.flags &= (unsigned char)~ENT_TRAIL;
    if (e.constructable) {
        delete e.constructable;
        e.constructable = nullptr;
    }
    if (e.separate_model()) delete e.model;
    delete e.rigid;
    e.rigid = nullptr;
    e.model = nullptr;
    if (e.light) {
        // The list and the light's own flag say the same thing.
        Light* light = e.light;
        lights.erase(std::remove(lights.begin(), lights.end(), light), lights.end());
        light->active = false;
    }
}

void Engine::forget_light(Light* light) {
    if (!light) return;
    lights.erase(std::remove(lights.begin(), lights.end(), light), lights.end());
    light->active = false;
}

int Engine::find_type(int code, int n) {
    int count = 0;
    for (size_t i = 0; i < entity_list.size(); i++) {
        if (entity_list[i] && entity_list[i]->ent_type == code) {
            if (count == n) return (int)i;
            count++;
        }
    }
    return -1;
}
