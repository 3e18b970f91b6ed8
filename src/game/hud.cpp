// What the HUD shows each frame, worked out as a list of items before anything is drawn.
#include "game/hud.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/entity.h"
#include "game/player.h"
#include "game/quake3.h"
#include "physics/rigidbody.h"
#include "render/light.h"
#include "ui/menu.h"

namespace {

const vec3 WHITE(1.0f, 1.0f, 1.0f);
const vec3 RED(1.0f, 0.0f, 0.0f);

// The names of the bot states, as the labels over bots show them.
const char* const bot_state_name[] = {"BOT_IDLE", "BOT_ALERT", "BOT_ATTACK", "BOT_GET_ITEM", "BOT_EXPLORE",
                                      "BOT_DEAD"};

// The attribute marks the sixth parameter as a printf format and the arguments from the seventh on
// as its values, so the compiler can check each call's types.
void add_text(hud_plan_t& plan, float x, float y, float size, const vec3& color, const char* format, ...)
    __attribute__((format(printf, 6, 7)));

// The text is formatted straight into the item's fixed buffer. A result longer than 191 characters
// is cut and still ends in a NUL, so callers need not measure names first.
void add_text(hud_plan_t& plan, float x, float y, float size, const vec3& color, const char* format, ...) {
    hud_item_t item;
    item.kind = HUD_TEXT;
    item.x = x;
    item.y = y;
    item.size = size;
    item.color = color;
    va_list args;
    va_start(args, format);
    vsnprintf(item.text, sizeof(item.text), format, args);
    va_end(args);
    plan.push_back(item);
}

// Serves both HUD_ICON and HUD_CROSSHAIR, which carry the same fields. The text and colour keep
// their defaults.
void add_icon(hud_plan_t& plan, hud_item_kind_t kind, float size, int icon, float x, float y, float z, bool flat) {
    hud_item_t item;
    item.kind = kind;
    item.size = size;
    item.icon = icon;
    item.x = x;
    item.y = y;
    item.z = z;
    item.flat = flat;
    plan.push_back(item);
}

// For items whose content is not in the plan: the chat and notification rows are the menu's, so
// the plan records just that they are due and where they fall in the drawing order.
void add_kind(hud_plan_t& plan, hud_item_kind_t kind) {
    hud_item_t item;
    item.kind = kind;
    plan.push_back(item);
}

// The weapons in the order of their bar (and of their icons, 1 to 8): the lightning gun comes
// before the railgun there, though its bit is the higher.
struct bar_weapon_t {
    // One weapon bit. It is compared for equality with the selected weapon and tested as a mask
    // against the held ones.
    unsigned bit;
    int icon;
};
// A row's position decides its side of the selection: earlier rows go to the left of the selected
// weapon, later ones to the right.
const bar_weapon_t bar_order[weapon_count] = {
    {WEAPON_GAUNTLET, 1}, {WEAPON_MACHINEGUN, 2}, {WEAPON_SHOTGUN, 3},   {WEAPON_GRENADE, 4},
    {WEAPON_ROCKET, 5},   {WEAPON_LIGHTNING, 6},  {WEAPON_RAILGUN, 7},   {WEAPON_PLASMA, 8},
};

bool has_keys(const Entity* e) { return e && e->keys; }

// The debug read-out: frame time, lights, the local player's body, graphics and network counters.
void plan_debug(const hud_view_t& view, const Entity& local, double ms, hud_plan_t& plan) {
    // The row step equals the text size, 0.025, so the lines stack without overlapping. A new line
    // has to keep to that grid, and the client rows further down start from a fixed row number.
    const float x = 0.01f, s = 0.025f;
    // A frame length of zero gives 0 fps instead of a division by zero; 16 ms gives 62.5.
    const double fps = ms > 0.0 ? 1000.0 / ms : 0.0;
    add_text(plan, x, 0.025f, s, WHITE, "Debug Messages: lastframe %.2f ms %.2f fps", ms, fps);
    add_text(plan, x, 0.05f, s, WHITE, "%d active lights.", view.active_lights);
    const vec3& p = local.position;
    add_text(plan, x, 0.1f, s, WHITE, "position: %3.3f %3.3f %3.3f", p.x, p.y, p.z);
    // The local player may have no body. Each read through this pointer is guarded, so the rows
    // stay in place and show fallback values.
    const RigidBody* body = local.rigid;
    const vec3 v = body ? body->velocity : vec3();
    add_text(plan, x, 0.125f, s, WHITE, "velocity: %3.3f %3.3f %3.3f", v.x, v.y, v.z);
    add_text(plan, x, 0.15f, s, WHITE, "Speed: %3.3f", v.magnitude());
    add_text(plan, x, 0.175f, s, WHITE, "Water: %d depth %lf", body && body->flag(BODY_IN_WATER) ? 1 : 0,
             body ? (double)body->water_depth : 0.0);
    add_text(plan, x, 0.2f, s, WHITE, "drawcalls: %d triangles %d", view.drawcalls, view.triangles);
    // The division is done on the 64-bit counts and the quotient narrowed afterwards, so totals
    // beyond the range of int still print. It rounds down: 3000000 bytes show as 2.
    add_text(plan, x, 0.225f, s, WHITE, "buffer mb: %d texture mb %d", (int)(view.buffer_bytes / 1048576),
             (int)(view.texture_bytes / 1048576));
    const hud_link_t& l = view.link;
    add_text(plan, x, 0.25f, s, WHITE, "ping: %d delta %d size %d/%d num_ents %d dropped %d", l.ping, l.delta, l.size,
             l.raw_size + 14, l.records, l.dropped);
    add_text(plan, x, 0.275f, s, WHITE, "send_full %d send_partial %d recv_empty %d", view.send_full ? 1 : 0,
             view.send_partial ? 1 : 0, view.recv_empty ? 1 : 0);
    add_text(plan, x, 0.3f, s, WHITE, "bsp_platform %d on_ground %d impact velocity %f", body ? body->bsp_platform : 0,
             body && body->flag(BODY_ON_GROUND) ? 1 : 0, body ? (double)body->impact_velocity : 0.0);
    add_text(plan, x, 0.325f, s, WHITE, "terrain height %f x: %d y: %d top %d", (double)view.terrain_height,
             view.terrain_x, view.terrain_y, view.terrain_top);
    if (!view.server) return;
    for (size_t n = 0; n < view.clients.size(); n++) {
        const hud_link_t& c = view.clients[n];
        // Each client takes three rows, starting at row 14, just below the last fixed line. Client
        // 0 starts at y = 14 * 0.025 = 0.35, client 2 at 20 * 0.025 = 0.5.
        const float row = 3.0f * (float)n;
        add_text(plan, x, (14.0f + row) * s, s, WHITE, "[client %d]", (int)n);
        add_text(plan, x, (15.0f + row) * s, s, WHITE, "ping: %d delta %d size %d num_ents %d dropped %d", c.ping,
                 c.delta, c.size, c.records, c.dropped);
        add_text(plan, x, (16.0f + row) * s, s, WHITE, "position delta %3.3f", (double)c.position_error);
    }
}

// Visible this tick and not logic-only.
bool labelled(const Entity* e) { return e && (e->flags & ENT_VISIBLE) && !(e->flags & ENT_LOGIC); }

}  // namespace

int hud_flash_icon(const Player& p) {
    // Flash timer (by weapon bit number) and icon, in the order they are tested: the lightning
    // gun's before the railgun's.
    static const int order[weapon_count][2] = {{0, 58}, {1, 41}, {2, 42}, {3, 43},
                                               {4, 44}, {6, 46}, {5, 47}, {7, 45}};
    // The timer is looked up by the bit number in the row, not by the row's position. The sixth
    // row reads flash[6], so with flash[5] and flash[6] both running the result is 46.
    for (const auto& o : order)
        if (p.flash[o[0]]) return o[1];
    return -1;
}

// Quad is tested before god mode, and both before health, so the health bands count only without
// them. The bands run from the top down, each test relying on the ones above having failed: health
// 70 in pain passes over 81, matches 61 and gives 51.
int hud_face_icon(const Player& p) {
    const bool pain = p.pain_cooldown > 0;
    if (p.quad) return ICON_FACE_QUAD;
    if (p.godmode) return pain ? ICON_FACE_GOD_PAIN : ICON_FACE_GOD;
    if (p.health >= 81) return pain ? 49 : 48;
    if (p.health >= 61) return pain ? 51 : 50;
    if (p.health >= 41) return 52;
    if (p.health > 0) return pain ? 54 : 53;
    return -1;
}

vec3 hud_health_color(int health, bool blink) { return health <= 50 && blink ? RED : WHITE; }

// The weapon table holds a pointer to a member of Player, which is applied to p here, so one
// lookup serves every weapon with a counter. Zero is a real count and is distinct from -1, which
// makes plan_hud leave the number out.
int hud_ammo(const Player& p) {
    const weapon_info_t* info = weapon_info(p.weapon);
    if (!info || !info->ammo) return -1;
    return p.*(info->ammo);
}

float hud_accuracy(int hits, int shots) {
    if (shots <= 0 || hits <= 0) return 0.0f;
    // Converting to float before multiplying avoids integer division: 3 hits in 8 shots give 37.5.
    const float a = (float)hits * 100.0f / (float)shots;
    return a > 100.0f ? 100.0f : a;
}

// The clock is split into minutes and zero-padded seconds, so 125 prints as 2:05. snprintf cuts at
// size and ends the text with a NUL as long as size is not zero.
void hud_score_header(const Quake3& game, char* out, size_t size) {
    if (game.gametype == GAMETYPE_CTF)
        snprintf(out, size, "Scores: Red Team Score %d/%d Blue Team Score %d/%d", game.red_score, game.capturelimit,
                 game.blue_score, game.capturelimit);
    else
        snprintf(out, size, "Scores: Fraglimit %d Timelimit %d Round Time %d:%02d", game.fraglimit, game.timelimit,
                 game.clock / 60, game.clock % 60);
}

void hud_score_line(const Player& p, char* out, size_t size) {
    // The precision stops the read after name_size - 1 characters, even if the name has no NUL
    // within them. The width of 32 pads shorter names with spaces on the right.
    snprintf(out, size, "%-32.*s %d kills, %d deaths, %3.1f%% accuracy", (int)Player::name_size - 1, p.name, p.frags,
             p.deaths, (double)hud_accuracy(p.hits, p.shots));
}

// Example: with the gauntlet, machinegun and rocket launcher held and the last selected, the slots
// are icon 5 at 0, icon 2 at -0.1, icon 1 at -0.2, then the frame at 0.
std::vector<hud_bar_slot_t> hud_weapon_bar(unsigned weapons, unsigned weapon) {
    std::vector<hud_bar_slot_t> bar;
    // Stays -1 when the selection matches no row. The bar is then just the frame, preceded by the
    // no-ammo icon if the selection is WEAPON_NONE.
    int selected = -1;
    for (int k = 0; k < weapon_count; k++)
        if (bar_order[k].bit == weapon) selected = k;
    if (weapon == WEAPON_NONE) bar.push_back({ICON_NO_AMMO, 0.0f});
    if (selected >= 0) {
        // The selected weapon is shown whether or not its bit is set in weapons.
        bar.push_back({bar_order[selected].icon, 0.0f});
        // Held weapons close up on each side of the selection, the nearest first.
        float x = 0.0f;
        // x moves only when a held weapon is added, and the moved value is the one stored, so
        // missing weapons leave no gap.
        for (int k = selected - 1; k >= 0; k--)
            if (weapons & bar_order[k].bit) bar.push_back({bar_order[k].icon, x -= 0.1f});
        x = 0.0f;
        for (int k = selected + 1; k < weapon_count; k++)
            if (weapons & bar_order[k].bit) bar.push_back({bar_order[k].icon, x += 0.1f});
    }
    bar.push_back({ICON_SELECT, 0.0f});
    return bar;
}

bool hud_links(const char* targetname, const char* target) {
    // The length tests also keep an empty target from matching, since strstr finds an empty string
    // in every name.
    if (!targetname || !target || strlen(target) < 2 || strlen(targetname) < 2) return false;
    // A partial match is enough: target "t1" links to "t1" and to "t12".
    return strstr(targetname, target) != nullptr;
}

// Projects the entity's origin to a screen point, then adds text rows around it according to the
// entity's type and parts. A bad index or an empty slot adds nothing. The type tests are
// independent ifs, not a chain, so one entity can pass several.
void plan_labels(std::vector<Entity*>& list, int index, const hud_view_t& view, const matrix4& scene_projection,
                 hud_plan_t& plan) {
    if (index < 0 || (size_t)index >= list.size() || !list[(size_t)index]) return;
    Entity& e = *list[(size_t)index];
    // A plain translation to the entity's position, which is what an entity with neither model nor
    // body is placed by.
    matrix4 model(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, e.position.x, e.position.y, e.position.z, 1);
    if (e.model || e.rigid) drawn_matrix(e, model.m);
    Frame camera = view.camera;
    matrix4 cam;
    camera.set(cam);
    // The model-space origin is taken through model, camera and projection, in that order.
    const vec4 clip = model * cam * scene_projection * vec4(0.0f, 0.0f, 0.0f, 1.0f);
    // Guards the perspective division below, where w close to zero would give huge or infinite
    // coordinates.
    if (std::fabs(clip.w) < 0.00001f) return;
    const float nx = clip.x / clip.w, ny = clip.y / clip.w, nz = clip.z / clip.w;
    // Behind the viewer or past the depth range: no labels.
    if (nz < -1.0f || nz > 1.0f) return;
    // Maps -1..1 to 0..1 and flips y, so that 0 is the top: the centre (0, 0) becomes (0.5, 0.5),
    // and ny = 1 becomes y = 0. Sideways position is not tested, so an entity beside the view gets
    // coordinates outside 0 to 1.
    const float x = nx * 0.5f + 0.5f, y = 0.5f - ny * 0.5f, s = 0.02f;
    if (view.shownames) {
        // The precision of 63 bounds how much of the key is read and printed.
        if (e.keys) add_text(plan, x, y - 0.0625f, s, WHITE, "%.63s", e.keys->classname);
        add_text(plan, x, y, s, WHITE, "bsp_leaf: %d", e.leaf);
    }
    const int type = e.ent_type;
    if (type == ENT_FREE && e.rigid) {
        const vec3& v = e.rigid->velocity;
        add_text(plan, x, y + 0.0625f, s, WHITE, "Pos %.3f %.3f %.3f", e.position.x, e.position.y, e.position.z);
        add_text(plan, x, y + 0.125f, s, WHITE, "Vel %.3f %.3f %.3f", v.x, v.y, v.z);
        add_text(plan, x, y + 0.1875f, s, WHITE, "State %d", e.rigid->flag(BODY_ASLEEP) ? 1 : 0);
    }
    if ((type == ENT_FUNC_TRAIN || type == ENT_FUNC_BOBBING) && e.rigid) {
        const RigidBody& b = *e.rigid;
        const int k = b.path_index;
        // The index is checked before path_points is read. The row after the target prints the raw
        // index, so an out-of-range value can still be seen.
        const vec3 target = k >= 0 && k < 8 ? b.path_points[k] : vec3();
        add_text(plan, x, y + 0.0625f, s, WHITE, "Target %.3f %.3f %.3f", target.x, target.y, target.z);
        add_text(plan, x, y + 0.125f, s, WHITE, "path_index %d", b.path_index);
        add_text(plan, x, y + 0.1875f, s, WHITE, "num_path %d", b.path_count);
    }
    if (type == 95 && e.keys) {  // a navigation point
        add_text(plan, x, y + 0.0625f, 0.025f, vec3(0, 0, 1), "targetname %.63s", e.keys->targetname);
        add_text(plan, x, y + 0.125f, 0.025f, vec3(0, 1, 0), "target %.63s", e.keys->target);
    }
    if (type == 92 && e.light) {  // a light
        const Light& l = *e.light;
        add_text(plan, x, y + 0.0625f, s, WHITE, "ent num %d", index);
        add_text(plan, x, y + 0.125f, s, WHITE, "intensity %f", (double)l.intensity);
        add_text(plan, x, y + 0.1875f, s, WHITE, "color %.3f %.3f %.3f", l.color.x, l.color.y, l.color.z);
    }
    if (e.player && e.player->type == PLAYER_BOT) {
        const Player& p = *e.player;
        // Outside the shownames test, so a bot's health appears in ordinary play, while its state
        // and item need the setting.
        add_text(plan, x, y + 0.0625f, s, RED, "Health %d", p.health);
        if (view.shownames) {
            // A state outside the name table prints as "?" instead of indexing past its end.
            const bool known = p.bot_state >= 0 && p.bot_state < (int)(sizeof(bot_state_name) / sizeof(*bot_state_name));
            add_text(plan, x, y + 0.125f, s, RED, "Bot State %s", known ? bot_state_name[p.bot_state] : "?");
            // The target index may be negative or beyond the list, and the slot may be empty. The
            // first two become null here, and has_keys turns down null in each case.
            const Entity* target =
                p.bot_target >= 0 && (size_t)p.bot_target < list.size() ? list[(size_t)p.bot_target] : nullptr;
            if (p.bot_state == BOT_GET_ITEM && has_keys(target))
                add_text(plan, x, y + 0.1875f, s, WHITE, "Item: %.63s", target->keys->classname);
        }
    }
    if ((type == ENT_FUNC_BOBBING || type == ENT_FUNC_PLAT || type == ENT_FUNC_TRAIN) && e.light && e.keys) {
        add_text(plan, x, y + 0.0625f, s, WHITE, "target %.63s", e.keys->target);
        add_text(plan, x, y + 0.125f, s, WHITE, "target_name %.63s", e.keys->targetname);
    }
}

// Builds the plan in drawing order, from chat and face through text, labels and lines to the
// crosshair, weapon bar and powerups. Call it once per drawn frame: it counts timers down in game
// and in the player as it goes, so an extra call would shorten what they show.
void plan_hud(Quake3& game, std::vector<Entity*>& list, int player_slots, const hud_view_t& view, double ms,
              hud_plan_t& plan) {
    plan.clear();
    Entity* local = nullptr;
    for (Entity* e : list)
        if (e && e->ent_type == ENT_LOCAL_PLAYER) {
            // The first local player found is the one whose HUD is drawn. Without one the plan is
            // a single "Spectating" text, and no timer is counted down.
            local = e;
            break;
        }
    if (!local) {
        add_text(plan, 0.1f, 0.95f, 0.05f, WHITE, "Spectating");
        return;
    }
    if (!local->player) return;
    Player& p = *local->player;
    // Limited to the list's length, so the loops over player slots below cannot run past its end.
    const int slots = player_slots < (int)list.size() ? player_slots : (int)list.size();

    // The chat and notification rows stay while their timers run; both count drawn frames.
    const bool chat_mode = view.menu && view.menu->chat_mode;
    if (game.chat_timer > 0 || chat_mode) {
        add_kind(plan, HUD_CHAT);
        game.chat_timer--;
    }
    if (game.notif_timer > 0) {
        add_kind(plan, HUD_NOTIF);
        game.notif_timer--;
    }

    const int face = hud_face_icon(p);
    // This is the one icon drawn with the flat projection; the others here use the scene's.
    if (game.faceicon && face >= 0) add_icon(plan, HUD_ICON, 4.0f, face, 0.0f, 0.0f, 0.0f, true);

    if (view.showhud) {
        const float s = 0.05f;
        if (game.warmup) {
            // The winner's text takes the place of the warm-up countdown until its timer runs out.
            // The countdown is the time left: warmup_time 30 at clock 12 shows 18.
            if (game.winner_timer > 0) {
                add_text(plan, 0.35f, 0.25f, s, WHITE, "%.*s", (int)sizeof(game.winner_text) - 1, game.winner_text);
                game.winner_timer--;
            } else {
                add_text(plan, 0.35f, 0.25f, s, WHITE, "Warmup: %d", game.warmup_time - game.clock);
            }
        } else if (game.clock == 0 || game.clock == 1) {
            add_text(plan, 0.45f, 0.25f, s, WHITE, "Fight!");
        }
        // Health and armour are one text, so low health turns both red during the blink.
        add_text(plan, 0.15f, 0.95f, s, hud_health_color(p.health, game.blink), "%d/%d", p.health, (int)p.armor);
        const int ammo = hud_ammo(p);
        if (ammo >= 0) add_text(plan, 0.7f, 0.95f, s, WHITE, "%d", ammo);
    }

    if (view.scores_held) {
        hud_item_t header;
        header.kind = HUD_TEXT;
        header.x = 0.01f;
        header.y = 0.025f;
        header.size = 0.025f;
        // The line is formatted directly into the item's own buffer, as are the player lines
        // below, so the item is filled by hand and not through add_text.
        hud_score_header(game, header.text, sizeof(header.text));
        plan.push_back(header);
        // Row 2 puts the first player at y = 0.05, one step below the header at 0.025. The row
        // advances only when a line is written, so skipped slots leave no gaps.
        int row = 2;
        for (int i = 0; i < slots; i++) {
            const Player* q = list[(size_t)i] ? list[(size_t)i]->player : nullptr;
            if (!q || (q->type != PLAYER_LOCAL && q->type != PLAYER_BOT)) continue;
            hud_item_t line;
            line.kind = HUD_TEXT;
            line.x = 0.05f;
            line.y = (float)row++ * 0.025f;
            line.size = 0.025f;
            hud_score_line(*q, line.text, sizeof(line.text));
            plan.push_back(line);
        }
    }

    if (view.showdebug) plan_debug(view, *local, ms, plan);

    const matrix4 scene = view.projection;
    if (view.shownames)
        for (size_t i = 0; i < list.size(); i++)
            if (labelled(list[i]) && list[i]->rigid) plan_labels(list, (int)i, view, scene, plan);
    // Bots carry their health label in ordinary play too.
    for (int i = 0; i < slots; i++) {
        Entity* e = list[(size_t)i];
        if (labelled(e) && e->player && e->player->type == PLAYER_BOT) plan_labels(list, i, view, scene, plan);
    }

    if (view.showlines)
        for (Entity* a : list) {
            // Unnamed entities are dropped before the inner walk over the list, which spares most
            // of the pair tests when few entities have names. strnlen keeps the read within the
            // array.
            if (!has_keys(a) || strnlen(a->keys->targetname, sizeof(a->keys->targetname)) < 2) continue;
            for (Entity* b : list)
                if (has_keys(b) && hud_links(a->keys->targetname, b->keys->target)) {
                    hud_item_t line;
                    line.kind = HUD_LINE;
                    line.a = a->position;
                    line.b = b->position;
                    plan.push_back(line);
                }
        }

    // A setting outside 0 to 9 draws no crosshair.
    if (game.crosshair >= 0 && game.crosshair < 10)
        add_icon(plan, HUD_CROSSHAIR, game.crosshair_size, game.crosshair, 0.0f, 0.0f, 0.0f, false);

    // The bar's timer is only read here, unlike the chat, notification and award timers, which
    // this function counts down itself.
    if (game.weapon_bar_timer > 0)
        for (const hud_bar_slot_t& slot : hud_weapon_bar(p.weapons, p.weapon))
            add_icon(plan, HUD_ICON, 1.0f, slot.icon, slot.x, 0.0f, 0.0f, false);

    // The powerups and awards share one place; the three award timers count drawn frames.
    auto status = [&](bool on, int icon) {
        if (on) add_icon(plan, HUD_ICON, 1.0f, icon, 0.0f, 0.0f, 0.0f, false);
    };
    // Takes the timer by reference, so the player's own counter goes down. The icon is added
    // before the decrement, so a timer of 3 shows for three frames. The zero test also keeps the
    // unsigned value from wrapping to 65535.
    auto award = [&](unsigned short& timer, int icon) {
        if (!timer) return;
        add_icon(plan, HUD_ICON, 1.0f, icon, 0.0f, 0.0f, 0.0f, false);
        timer--;
    };
    status(p.quad != 0, ICON_QUAD);
    award(p.excellent_timer, ICON_EXCELLENT);
    award(p.gauntlet_timer, ICON_GAUNTLET_MEDAL);
    award(p.impressive_timer, ICON_IMPRESSIVE);
    status(p.regen != 0, ICON_REGEN);
    status(p.flight != 0, ICON_FLIGHT);
    status(p.invis != 0, ICON_INVIS);
    status(p.haste != 0, ICON_HASTE);
    status(p.has_medkit != 0, ICON_MEDKIT);
    status(p.has_teleporter != 0, ICON_TELEPORTER);
}
