// An engine that is never started, for console and input tests: a game object that records what
// it is handed, a map that counts as loaded without any data, and the console rows a command
// printed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/basegame.h"
#include "engine/common.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "render/light.h"

// Records every line the engine hands to the game's interpreter.
class RecordingGame : public BaseGame {
public:
    struct call_t {
        int player;
        std::string line;
    };
    std::vector<call_t> calls;

    void init(GameHost*) override {}
    void step(int) override {}
    void load(gametype_t) override {}
    void map_model(Entity&) override {}
    void unload() override {}
    void destroy() override {}
    void add_player(std::vector<Entity*>&, playertype_t, int&, char*) override {}
    void console(int player, char* cmd, Menu&, std::vector<Entity*>&) override { calls.push_back({player, cmd}); }
    void setup_func(std::vector<Entity*>&, Bsp&) override {}
    void render_hud(double) override {}
    void draw_flash(Player&) override {}
    void draw_icon(float, int, float, float, float) override {}
    bool make_dynamic_ent(net_ent_t, int) override { return false; }
    void endgame(char*) override {}
    void get_state(serverdata_t*) override {}
    bool set_state(const unsigned char*, size_t) override { return false; }
};

// What the engine's menu shows for an item text with $d_ tokens.
inline std::string menu_shows(Engine& engine, const char* text) {
    char out[512];
    engine.menu.sub_value(text, out);
    return out;
}

struct ConsoleEngine {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    RecordingGame* game = new RecordingGame();

    ConsoleEngine() {
        engine->game = game;
        engine->shell_quit = [] {};
        engine->menu.show_menu = false;
    }
    ~ConsoleEngine() {
        engine->bsp.loaded = true;  // so unload frees the entities of any test
        engine->unload();
        delete engine->game;
        engine->game = nullptr;
    }
    Engine& operator*() { return *engine; }
    Engine* operator->() { return engine.get(); }

    // A map that counts as loaded, with a local player (type 52 or 51) in slot 0 when asked.
    void running_map(int player_type = ENT_LOCAL_PLAYER) {
        engine->bsp.loaded = true;
        while (engine->entity_list.size() < 120) engine->entity_list.push_back(new Entity());
        if (player_type) engine->entity_list[0]->ent_type = player_type;
    }

    // The console rows one command line produced, oldest first.
    std::vector<std::string> run(const std::string& line) {
        console_clear_view();
        std::vector<char> text(line.begin(), line.end());
        text.push_back('\0');
        engine->console(text.data());
        return rows();
    }
    static std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int k = 0; k < console_view_size(); k++) out.push_back(console_view_row(k));
        return out;
    }
    std::string shown(const char* text) { return menu_shows(*engine, text); }
    // The rows joined with "|".
    std::string said(const std::string& line) {
        std::string joined;
        for (const std::string& row : run(line)) joined += (joined.empty() ? "" : "|") + row;
        return joined;
    }
};
