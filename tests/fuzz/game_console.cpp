// Fuzzes the game console, which takes lines typed, bound, relayed from peers and made by the map's
// triggers: each line of the input runs for the local player (or for player -1 when it starts
// with '#'). Whatever runs, the players' counters stay in their ranges and their names ended.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/player.h"
#include "game/quake3.h"

namespace {

struct World {
    Engine engine;
    Quake3 game;
    World() {
        game.host = &engine;
        game.gametype = GAMETYPE_CTF;
        game.bots_wanted = 0;
        for (int i = 0; i < engine.max_dynamic; i++) engine.entity_list.push_back(new Entity());
        for (int type : {ENT_TEAM_BLUE_SPAWN, ENT_TEAM_RED_SPAWN, ENT_SPAWN_DEATHMATCH}) {
            Entity* e = new Entity();
            e->ent_type = type;
            e->position = vec3((float)type, 0, 0);
            engine.entity_list.push_back(e);
        }
        for (playertype_t t : {PLAYER_LOCAL, PLAYER_BOT}) {
            char name[] = "Fuzz";
            int index = -1;
            game.add_player(engine.entity_list, t, index, name);
        }
    }
};

void check(World& w) {
    for (int i = 0; i < w.engine.max_player; i++) {
        const Player* p = w.engine.entity_list[(size_t)i]->player;
        if (!p) continue;
        if (p->armor > 200 || p->slugs > 999 || p->bullets > 999 || p->health > 200) abort();
        if (!memchr(p->name, '\0', sizeof(p->name))) abort();
    }
    if (w.game.crosshair < -1 || w.game.crosshair > 9) abort();
    if (!memchr(w.game.winner_text, '\0', sizeof(w.game.winner_text))) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = new World();
    World& w = *world;
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        const bool nobody = !line.empty() && line[0] == '#';
        const int player = nobody ? -1 : w.engine.find_type(ENT_LOCAL_PLAYER, 0);
        if (line.find('\0') == std::string::npos)
            w.game.run_console(player, nobody ? line.c_str() + 1 : line.c_str(), &w.engine.menu, w.engine.entity_list);
        start = end + 1;
    }
    check(w);
    // The next input starts from living players.
    for (int i = 0; i < w.engine.max_player; i++)
        if (Player* p = w.engine.entity_list[(size_t)i]->player) p->respawn();
    return 0;
}
