// The head-up display as data: what the HUD reads of the program drawing it, and the frame's
// drawing worked out as an ordered list of texts, icons and lines before anything is drawn, so
// that what it shows can be checked without a display. quake3_hud.cpp draws the list.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/frame.h"
#include "math/matrix.h"
#include "math/vector.h"

class Entity;
class Global;
class Graphics;
class Menu;
class ParticleRender;
class Player;
class Quake3;

// The network statistics of the debug read-out: the client's own link, or one client of a server.
struct hud_link_t {
    int ping = 0;
    int delta = 0;        // sequence gap
    int size = 0;         // bytes of the last state packet
    int raw_size = 0;     // its size before compression
    int records = 0;      // entity records it carried
    int dropped = 0;      // old packets thrown away
    float position_error = 0.0f;  // a server's client: the length of its prediction error
};

// What the HUD reads of the program that draws it, for one frame.
struct hud_view_t {
    Graphics* graphics = nullptr;
    Menu* menu = nullptr;
    ParticleRender* particles = nullptr;
    // The scene's projection (world items, labels, the crosshair) and the flat one (the face).
    matrix4 projection = matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    matrix4 ortho = matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Frame camera;
    int tex_flare = 0;
    bool showhud = true, shownames = false, showdebug = false, showlines = false;
    bool scores_held = false;  // the local "scores" key
    int active_lights = 0;
    // The graphics counters of the last whole frame.
    int drawcalls = 0, triangles = 0;
    long long buffer_bytes = 0, texture_bytes = 0;
    hud_link_t link;
    bool send_full = false, send_partial = false, recv_empty = false;
    bool server = false;
    std::vector<hud_link_t> clients;  // a server's clients, in list order
    // The terrain's last height query.
    float terrain_height = 0.0f;
    int terrain_x = 0, terrain_y = 0, terrain_top = 0;

    hud_view_t() { camera.reset(); }
};

enum hud_item_kind_t {
    HUD_CHAT,       // the menu's received-chat rows
    HUD_NOTIF,      // the menu's notification rows
    HUD_TEXT,
    HUD_ICON,       // one icon of the game's list as a point sprite
    HUD_CROSSHAIR,
    HUD_LINE,       // a dotted line between two points of the world
};

// One thing the HUD draws. Text: text at (x, y) in colour, size its height. Icon: icon at (x, y,
// z) scaled by size, with the flat projection when flat is set, else the scene's. Line: from a to b.
struct hud_item_t {
    static constexpr size_t text_size = 192;
    hud_item_kind_t kind = HUD_TEXT;
    char text[text_size] = "";
    float x = 0.0f, y = 0.0f, z = 0.0f, size = 0.0f;
    vec3 color = vec3(1.0f, 1.0f, 1.0f);
    int icon = 0;
    bool flat = false;
    vec3 a, b;
};

typedef std::vector<hud_item_t> hud_plan_t;

// Icon numbers of the game's icon list that the HUD picks from.
enum hud_icon_t {
    ICON_SELECT = 0,
    ICON_NO_AMMO = 31,
    ICON_FLIGHT = 19,
    ICON_HASTE = 20,
    ICON_INVIS = 29,
    ICON_MEDKIT = 30,
    ICON_QUAD = 32,
    ICON_REGEN = 33,
    ICON_TELEPORTER = 34,
    ICON_EXCELLENT = 36,
    ICON_GAUNTLET_MEDAL = 38,
    ICON_IMPRESSIVE = 39,
    ICON_FACE_HEALTHY = 48,  // then its pained face, and so on in pairs, to 54
    ICON_FACE_QUAD = 55,
    ICON_FACE_GOD = 56,
    ICON_FACE_GOD_PAIN = 57,
};

// The muzzle-flash icon of the first weapon whose flash timer runs, -1 for none.
int hud_flash_icon(const Player& p);
// The status face for the player, -1 for none (a dead player shows none).
int hud_face_icon(const Player& p);
// The health and armour colour: red at 50 health or less while the blink is on, else white.
vec3 hud_health_color(int health, bool blink);
// The selected weapon's ammunition, -1 for the gauntlet, no weapon or an unknown selection.
int hud_ammo(const Player& p);
// Hits per shot in percent: 0 without shots, and never above 100 (a shot can hit more than
// once when its pellets count separately).
float hud_accuracy(int hits, int shots);
// The score board's first line and one player's line; each fits its buffer, cut if it must.
void hud_score_header(const Quake3& game, char* out, size_t size);
void hud_score_line(const Player& p, char* out, size_t size);
// The weapon bar: the icons with their x places, in drawing order, the selection frame last.
struct hud_bar_slot_t {
    int icon;
    float x;
};
std::vector<hud_bar_slot_t> hud_weapon_bar(unsigned weapons, unsigned weapon);
// True when a line joins an entity named `targetname` to one aiming at `target`: the target
// has at least two letters and occurs in the name.
bool hud_links(const char* targetname, const char* target);

// Works out the frame's HUD into plan (emptied first), counting down the timers the HUD counts
// in drawn frames (winner text, chat, notifications, awards). list is the entity list, its first
// player_slots entries the player slots; ms the last frame's length in milliseconds.
void plan_hud(Quake3& game, std::vector<Entity*>& list, int player_slots, const hud_view_t& view, double ms,
              hud_plan_t& plan);
// The labels over one entity (its index in the list), placed with the scene projection; nothing
// for an entity that is not in front of the camera.
void plan_labels(std::vector<Entity*>& list, int index, const hud_view_t& view, const matrix4& scene_projection,
                 hud_plan_t& plan);
