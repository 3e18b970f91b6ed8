// The HUD without a display: the face, colour, ammunition, accuracy, score and weapon-bar rules,
// the frame's items worked out for small entity lists made here (what shows, where, and the
// timers it counts), and, through the engine with the server build's empty bodies, that the
// frame draws its icons and lines without making new buffers frame after frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/entity.h"
#include "game/hud.h"
#include "game/player.h"
#include "game/quake3.h"
#include "physics/rigidbody.h"
#include "support/unit_entity_list.h"

namespace {

// The number of leading list entries that the plan is told are player slots. Entities made by
// add_named are appended behind them.
const int SLOTS = 16;

// Runs the HUD plan on a hand-made entity list. The list owns its entities, including those from
// add_named, and the destructor deletes them. Game and view keep their state between runs, so
// timers carry on from one run to the next, while each run replaces the plan.
struct World {
    Quake3 game;
    std::vector<Entity*> list;
    hud_view_t view;
    hud_plan_t plan;

    World() {
        for (int i = 0; i < SLOTS; i++) list.push_back(new Entity());
        // With warm-up off and the clock well past the first two seconds, neither the warm-up line
        // nor "Fight!" gets in the way of tests about other texts.
        game.warmup = false;
        game.clock = 100;
        game.load_icon();
    }
    ~World() {
        for (Entity* e : list) delete e;
    }
    Player& add_player(int slot, playertype_t type, int entity_type) {
        Entity* e = list[(size_t)slot];
        e->ent_type = entity_type;
        Player& p = attach_player(*e, type);
        // The flags are assigned rather than added to, so the entity ends up with ENT_VISIBLE
        // alone, whatever was set before.
        e->flags = ENT_VISIBLE;
        return p;
    }
    Player& local() { return add_player(0, PLAYER_LOCAL, ENT_LOCAL_PLAYER); }
    // The target comes first and the targetname second. The target names what an entity aims at,
    // the targetname is what others can aim at, and swapping them turns a line round.
    Entity* add_named(const char* target, const char* targetname, vec3 position) {
        return add_keyed_entity(list, 5, target, targetname, position);
    }
    // One call counts as one frame: it moves the timers, and it makes pointers returned earlier by
    // text_starting invalid because the plan is rewritten.
    const hud_plan_t& run() {
        plan_hud(game, list, SLOTS, view, 10.0, plan);
        return plan;
    }
    // Collects HUD_TEXT items only; chat and notification rows have kinds of their own and are
    // counted with count.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const hud_item_t& i : plan)
            if (i.kind == HUD_TEXT) out.push_back(i.text);
        return out;
    }
    // Gives the first match in plan order. A short prefix can match more than intended, so the
    // tests pick values whose first characters differ.
    const hud_item_t* text_starting(const char* prefix) const {
        for (const hud_item_t& i : plan)
            if (i.kind == HUD_TEXT && strncmp(i.text, prefix, strlen(prefix)) == 0) return &i;
        return nullptr;
    }
    int count(hud_item_kind_t kind) const {
        int n = 0;
        for (const hud_item_t& i : plan) n += i.kind == kind;
        return n;
    }
    std::vector<int> icons() const {
        std::vector<int> out;
        for (const hud_item_t& i : plan)
            if (i.kind == HUD_ICON) out.push_back(i.icon);
        return out;
    }
};

TEST(HudRules, FaceByPowerupHealthAndPain) {
    struct row_t {
        int health;
        bool pain, quad, god;
        int face;
    } rows[] = {{100, false, true, true, 55}, {100, true, false, true, 57}, {100, false, false, true, 56},
                {81, false, false, false, 48}, {81, true, false, false, 49}, {80, false, false, false, 50},
                {61, true, false, false, 51},  {60, false, false, false, 52}, {45, true, false, false, 52},
                {45, false, false, false, 52}, {40, false, false, false, 53}, {1, true, false, false, 54},
                {0, false, false, false, -1},  {-20, true, false, false, -1}};
    // Quad wins over god mode, and god mode over health. Below that the faces change at 80, 60 and
    // 40, each limit belonging to the lower band: 81 gives 48 and 80 gives 50. Pain picks the next
    // icon up, except between 41 and 60, where 52 serves for both, and at 0 or less there is no
    // face.
    for (const row_t& r : rows) {
        Player p;
        p.health = r.health;
        p.pain_cooldown = r.pain ? 10 : 0;
        p.quad = r.quad ? 100 : 0;
        p.godmode = r.god;
        EXPECT_EQ(hud_face_icon(p), r.face) << r.health << " pain " << r.pain << " quad " << r.quad;
    }
}

TEST(HudRules, HealthRedOnlyAtFiftyOrLessWhileTheBlinkIsOn) {
    struct row_t {
        int health;
        bool blink;
        bool red;
    } rows[] = {{50, true, true}, {50, false, false}, {51, true, false}, {1, true, true}, {100, false, false}};
    for (const row_t& r : rows) {
        // White and red both have a full red part, so only green and blue tell them apart. At 50
        // the colour follows the blink; at 51 it stays white even with the blink on.
        vec3 c = hud_health_color(r.health, r.blink);
        EXPECT_FLOAT_EQ(c.x, 1.0f);
        EXPECT_FLOAT_EQ(c.y, r.red ? 0.0f : 1.0f) << r.health << " " << r.blink;
        EXPECT_FLOAT_EQ(c.z, r.red ? 0.0f : 1.0f) << r.health << " " << r.blink;
    }
}

TEST(HudRules, AmmunitionOfTheSelectedWeapon) {
    Player p;
    // Each kind of ammunition gets its own number, so reading the wrong field shows up as a wrong
    // count.
    p.bullets = 11, p.shells = 12, p.grenades = 13, p.rockets = 14, p.slugs = 15, p.lightning = 16, p.cells = 17;
    struct row_t {
        unsigned weapon;
        int ammo;
    } rows[] = {{WEAPON_MACHINEGUN, 11}, {WEAPON_SHOTGUN, 12}, {WEAPON_GRENADE, 13}, {WEAPON_ROCKET, 14},
                {WEAPON_RAILGUN, 15},    {WEAPON_LIGHTNING, 16}, {WEAPON_PLASMA, 17}, {WEAPON_GAUNTLET, -1},
                {WEAPON_NONE, -1},       {WEAPON_SHOTGUN | WEAPON_ROCKET, -1}};
    for (const row_t& r : rows) {
        p.weapon = (unsigned short)r.weapon;
        // The weapon is compared as a whole value, not bit by bit: two weapons at once match none
        // and give -1, as do the gauntlet, which uses no ammunition, and no weapon.
        EXPECT_EQ(hud_ammo(p), r.ammo) << r.weapon;
    }
}

TEST(HudRules, AccuracyIsAShareOfShotsNeverAboveAHundred) {
    struct row_t {
        int hits, shots;
        float percent;
    } rows[] = {{0, 0, 0.0f}, {5, 0, 0.0f}, {1, 2, 50.0f}, {1, 3, 33.333333f}, {4, 4, 100.0f},
                // Eleven pellets of one shot each hit.
                {11, 1, 100.0f}, {-3, 4, 0.0f}};
    // No shots gives 0 even with 5 hits, which avoids a division by zero. Otherwise the share is
    // held between 0 and 100: 11 hits from 1 shot would be 1100, and -3 from 4 would be -75.
    for (const row_t& r : rows) EXPECT_NEAR(hud_accuracy(r.hits, r.shots), r.percent, 1e-4) << r.hits << "/" << r.shots;
}

TEST(HudRules, ScoreLines) {
    Quake3 game;
    game.gametype = GAMETYPE_DEATHMATCH;
    game.fraglimit = 20;
    game.timelimit = 15;
    // 125 seconds print as 2:05, with the seconds padded to two digits.
    game.clock = 125;
    char line[256];
    hud_score_header(game, line, sizeof(line));
    EXPECT_STREQ(line, "Scores: Fraglimit 20 Timelimit 15 Round Time 2:05");
    // In capture the flag the same function gives the team scores and leaves out the limits and
    // time used for deathmatch.
    game.gametype = GAMETYPE_CTF;
    game.red_score = 3;
    game.blue_score = 1;
    game.capturelimit = 8;
    hud_score_header(game, line, sizeof(line));
    EXPECT_STREQ(line, "Scores: Red Team Score 3/8 Blue Team Score 1/8");

    Player p;
    p.set_name("Sarge");
    p.frags = 7;
    p.deaths = 2;
    p.hits = 30;
    p.shots = 12;  // shotgun pellets counted as hits of fewer shots
    hud_score_line(p, line, sizeof(line));
    // The name is padded to 32 columns, here 5 letters and 27 spaces, and a space follows before
    // the kills. 30 hits from 12 shots would be 250 percent and are held at 100.0.
    EXPECT_EQ(std::string(line), std::string("Sarge") + std::string(27, ' ') + " 7 kills, 2 deaths, 100.0% accuracy");
    // The longest name still leaves the figures on the line.
    p.set_name(std::string(Player::name_size + 20, 'n').c_str());
    hud_score_line(p, line, sizeof(line));
    EXPECT_NE(strstr(line, " 7 kills, 2 deaths, 100.0% accuracy"), nullptr);
    char small[16];
    hud_score_line(p, small, sizeof(small));
    // In a buffer that is too small the line is cut to 15 characters and still ends with its
    // terminator.
    EXPECT_EQ(strlen(small), sizeof(small) - 1);
}

TEST(HudRules, WeaponBarClosesUpAroundTheSelection) {
    struct row_t {
        unsigned weapons, weapon;
        std::vector<std::pair<int, float>> bar;
    } rows[] = {
        {WEAPON_GAUNTLET | WEAPON_MACHINEGUN | WEAPON_SHOTGUN | WEAPON_ROCKET | WEAPON_RAILGUN | WEAPON_PLASMA,
         WEAPON_ROCKET,
         {{5, 0.0f}, {3, -0.1f}, {2, -0.2f}, {1, -0.3f}, {7, 0.1f}, {8, 0.2f}, {0, 0.0f}}},
        // The lightning gun stands before the railgun in the bar.
        {WEAPON_RAILGUN | WEAPON_LIGHTNING | WEAPON_GAUNTLET, WEAPON_RAILGUN, {{7, 0.0f}, {6, -0.1f}, {1, -0.2f}, {0, 0.0f}}},
        {WEAPON_GAUNTLET | WEAPON_MACHINEGUN, WEAPON_NONE, {{31, 0.0f}, {0, 0.0f}}},
        {WEAPON_GAUNTLET | WEAPON_MACHINEGUN, WEAPON_SHOTGUN | WEAPON_GRENADE, {{0, 0.0f}}},
    };
    for (const row_t& r : rows) {
        // The selected weapon comes first, at 0. The owned weapons before it follow at -0.1, -0.2
        // and so on, nearest first, and those after it at 0.1 and up. Missing weapons leave no
        // gap: with no grenade launcher, icon 3 stands right beside the selected icon 5. Icon 0
        // closes the list. Without a weapon only 31 and 0 remain, and with two selected at once
        // only 0.
        std::vector<hud_bar_slot_t> bar = hud_weapon_bar(r.weapons, r.weapon);
        // The sizes must agree before the loop, which indexes the expected bar by the real one's
        // length.
        ASSERT_EQ(bar.size(), r.bar.size()) << r.weapon;
        for (size_t k = 0; k < bar.size(); k++) {
            EXPECT_EQ(bar[k].icon, r.bar[k].first) << r.weapon << " slot " << k;
            EXPECT_NEAR(bar[k].x, r.bar[k].second, 1e-5) << r.weapon << " slot " << k;
        }
    }
}

TEST(HudRules, FlashOfTheFirstRunningTimerLightningBeforeRailgun) {
    Player p;
    EXPECT_EQ(hud_flash_icon(p), -1);
    p.flash[5] = 3;  // railgun
    EXPECT_EQ(hud_flash_icon(p), 47);
    // Earlier timers are left running, so each new expectation also checks which one wins: index 6
    // comes before index 5, and index 0 before both.
    p.flash[6] = 3;  // lightning gun
    EXPECT_EQ(hud_flash_icon(p), 46);
    p.flash[0] = 1;  // gauntlet
    EXPECT_EQ(hud_flash_icon(p), 58);
}

TEST(HudRules, LinesJoinNamesHoldingTheTarget) {
    struct row_t {
        const char* targetname;
        const char* target;
        bool linked;
    } rows[] = {{"t1", "t1", true},  {"t10", "t1", true}, {"xt1", "t1", true}, {"t2", "t1", false},
                {"t", "t", false},   {"t1", "t", false},  {"", "", false}};
    // A link needs the targetname to contain the target anywhere, so "xt1" and "t10" both match
    // "t1". One-character and empty targets link nothing, even to an equal name; an empty one
    // would otherwise be found in every name.
    for (const row_t& r : rows) EXPECT_EQ(hud_links(r.targetname, r.target), r.linked) << r.targetname << " " << r.target;
}

TEST(HudPlan, WithoutALocalPlayerOnlySpectatingAndNoTimerMoves) {
    World w;
    w.game.chat_timer = 5;
    w.game.notif_timer = 5;
    w.run();
    EXPECT_EQ(w.texts(), std::vector<std::string>{"Spectating"});
    EXPECT_EQ(w.plan.size(), 1u);
    EXPECT_EQ(w.game.chat_timer, 5);
    EXPECT_EQ(w.game.notif_timer, 5);

    // A local entity that has no player yet draws nothing at all.
    w.list[3]->ent_type = ENT_LOCAL_PLAYER;
    // Not even "Spectating" appears: that text depends on there being no local entity, not on the
    // missing player.
    w.run();
    EXPECT_TRUE(w.plan.empty());
}

TEST(HudPlan, StatusLineFaceCrosshairAndTheirOrder) {
    World w;
    Player& p = w.local();
    p.health = 100;
    p.armor = 25;
    p.weapon = WEAPON_SHOTGUN;
    p.shells = 9;
    w.run();
    const hud_item_t* health = w.text_starting("100/25");
    ASSERT_NE(health, nullptr);
    EXPECT_FLOAT_EQ(health->x, 0.15f);
    EXPECT_FLOAT_EQ(health->y, 0.95f);
    const hud_item_t* ammo = w.text_starting("9");
    ASSERT_NE(ammo, nullptr);
    EXPECT_FLOAT_EQ(ammo->x, 0.7f);
    ASSERT_GE(w.plan.size(), 2u);
    EXPECT_EQ(w.plan.front().kind, HUD_ICON);
    // 48 is the face for more than 80 health without pain. It stands first in the plan and the
    // crosshair last, so what is drawn later lies over the face.
    EXPECT_EQ(w.plan.front().icon, 48);
    EXPECT_TRUE(w.plan.front().flat) << "the face is drawn flat";
    EXPECT_EQ(w.plan.back().kind, HUD_CROSSHAIR);
    EXPECT_FALSE(w.plan.back().flat);

    // A crosshair of -1 means none. The three switches are turned off together, so this checks the
    // empty result and not which switch hides which item.
    w.game.crosshair = -1;
    w.game.faceicon = false;
    w.view.showhud = false;
    w.run();
    EXPECT_EQ(w.count(HUD_CROSSHAIR), 0);
    EXPECT_TRUE(w.icons().empty());
    EXPECT_TRUE(w.texts().empty());
}

TEST(HudPlan, WarmupWinnerAndFightTexts) {
    World w;
    w.local();
    w.game.warmup = true;
    w.game.warmup_time = 30;
    w.game.clock = 12;
    w.run();
    // The line shows the time left: 30 - 12 = 18.
    EXPECT_NE(w.text_starting("Warmup: 18"), nullptr);

    snprintf(w.game.winner_text, sizeof(w.game.winner_text), "Sarge wins!");
    w.game.winner_timer = 2;
    w.run();
    EXPECT_NE(w.text_starting("Sarge wins!"), nullptr);
    EXPECT_EQ(w.text_starting("Warmup"), nullptr);
    // The first run took the timer from 2 to 1. This one takes it to 0, and the next finds it at
    // 0, shows the warm-up line again and does not count any lower.
    w.run();
    w.run();
    EXPECT_EQ(w.game.winner_timer, 0) << "counted once a frame";
    EXPECT_NE(w.text_starting("Warmup: 18"), nullptr);

    w.game.warmup = false;
    // "Fight!" stands for clock values 0 and 1, once warm-up is off.
    for (int clock : {0, 1, 2}) {
        w.game.clock = clock;
        w.run();
        EXPECT_EQ(w.text_starting("Fight!") != nullptr, clock < 2) << clock;
    }
}

TEST(HudPlan, ChatAndNotificationRowsWhileTheirTimersRun) {
    World w;
    w.local();
    Menu menu;
    // The view only points to the menu, so the menu has to exist for as long as the plan is run.
    w.view.menu = &menu;
    w.game.chat_timer = 1;
    w.game.notif_timer = 2;
    w.run();
    // A timer of 1 still shows its row for this frame: the row is decided before the timer is
    // counted down to 0.
    EXPECT_EQ(w.count(HUD_CHAT), 1);
    EXPECT_EQ(w.count(HUD_NOTIF), 1);
    w.run();
    EXPECT_EQ(w.count(HUD_CHAT), 0);
    EXPECT_EQ(w.count(HUD_NOTIF), 1);
    EXPECT_EQ(w.game.chat_timer, 0);
    EXPECT_EQ(w.game.notif_timer, 0);
    // While the chat line is open the rows stay and the timer runs on below zero.
    menu.chat_mode = true;
    w.run();
    w.run();
    EXPECT_EQ(w.count(HUD_CHAT), 1);
    // Two frames take it from 0 to -1 and -2, so code asking whether the row has run out must test
    // for 0 or less, not for 0 alone.
    EXPECT_EQ(w.game.chat_timer, -2);
}

TEST(HudPlan, ScoreBoardListsLocalPlayerAndBotsOnly) {
    World w;
    Player& me = w.local();
    me.set_name("Me");
    me.frags = 3;
    Player& bot = w.add_player(4, PLAYER_BOT, ENT_BOT);
    bot.set_name("Bot");
    // The remote player's slot lies between the other two, so a row reserved for it would push the
    // bot down.
    w.add_player(2, PLAYER_REMOTE, ENT_REMOTE_PLAYER).set_name("Remote");
    w.game.gametype = GAMETYPE_DEATHMATCH;
    w.game.clock = 125;
    w.view.scores_held = true;
    w.run();
    const hud_item_t* header = w.text_starting("Scores: ");
    ASSERT_NE(header, nullptr);
    EXPECT_NE(strstr(header->text, "Round Time 2:05"), nullptr);
    // The space after the name comes from the padding of the score line and keeps the prefix from
    // matching a longer name.
    const hud_item_t* mine = w.text_starting("Me ");
    const hud_item_t* bots = w.text_starting("Bot ");
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(bots, nullptr);
    EXPECT_FLOAT_EQ(mine->y, 2 * 0.025f);
    // The bot takes the row right after the local player, although its slot is 4: rows are counted
    // by players listed, not by slot.
    EXPECT_FLOAT_EQ(bots->y, 3 * 0.025f);
    EXPECT_FLOAT_EQ(mine->x, 0.05f);
    EXPECT_EQ(w.text_starting("Remote"), nullptr);
}

TEST(HudPlan, WeaponBarAndStatusIconsWithAwardsCountedPerFrame) {
    World w;
    Player& p = w.local();
    p.weapons = WEAPON_GAUNTLET | WEAPON_MACHINEGUN;
    p.weapon = WEAPON_MACHINEGUN;
    p.quad = 50;
    p.impressive_timer = 1;
    p.has_medkit = 1;
    w.game.faceicon = false;
    w.game.weapon_bar_timer = 10;
    w.run();
    // The weapon bar comes first, with the selected machine gun 2, the gauntlet 1 and the closing
    // 0. Quad 32, the award 39 and the medkit 30 follow. The award's timer of 1 is enough for one
    // frame.
    EXPECT_EQ(w.icons(), (std::vector<int>{2, 1, 0, 32, 39, 30}));
    EXPECT_EQ(p.impressive_timer, 0);
    w.run();
    EXPECT_EQ(w.icons(), (std::vector<int>{2, 1, 0, 32, 30})) << "the award is gone once its timer ran out";
    EXPECT_EQ(w.game.weapon_bar_timer, 10) << "the weapon code counts the bar, not the HUD";
}

TEST(HudPlan, LinesFromEveryNameHoldingATarget) {
    World w;
    w.local();
    w.view.showlines = true;
    // Only the aiming entity has the target "t1". It has no targetname, so it cannot link to
    // itself.
    Entity* aim = w.add_named("t1", "", vec3(1, 2, 3));
    w.add_named("", "t1", vec3(10, 0, 0));
    w.add_named("", "t10", vec3(20, 0, 0));
    w.add_named("", "xt1", vec3(30, 0, 0));
    w.add_named("", "t2", vec3(40, 0, 0));
    // If one-letter targets counted, this "t" would be found in all five names and add five more
    // lines.
    w.add_named("t", "t", vec3(50, 0, 0));
    w.run();
    ASSERT_EQ(w.count(HUD_LINE), 3);
    for (const hud_item_t& i : w.plan) {
        if (i.kind == HUD_LINE) {
            EXPECT_EQ(i.b, aim->position) << "each line ends at the aiming entity";
        }
    }
    w.view.showlines = false;
    w.run();
    EXPECT_EQ(w.count(HUD_LINE), 0);
}

TEST(HudPlan, BotsCarryAHealthLabelOnlyWhenInView) {
    World w;
    w.local();
    Player& bot = w.add_player(5, PLAYER_BOT, ENT_BOT);
    bot.health = 77;
    bot.bot_state = BOT_GET_ITEM;
    Entity* item = w.add_named("", "", vec3(0, 0, 0));
    snprintf(item->keys->classname, sizeof(item->keys->classname), "item_armor_body");
    // bot_target is an index into the whole entity list, and the item was appended last.
    bot.bot_target = (int)w.list.size() - 1;
    w.view.projection.perspective(50.0f, 4.0f / 3.0f, 1.0f, 2001.0f, true);
    // The camera at the origin looks along -forward: +z.
    w.list[5]->position = vec3(0, 0, 100);
    w.run();
    const hud_item_t* label = w.text_starting("Health 77");
    ASSERT_NE(label, nullptr);
    // The bot lies on the viewing axis, so it projects to the middle of the screen, 0.5 by 0.5.
    // The label is placed 0.0625 further along y.
    EXPECT_NEAR(label->x, 0.5f, 0.01f);
    EXPECT_NEAR(label->y, 0.5f + 0.0625f, 0.01f);
    EXPECT_FLOAT_EQ(label->color.y, 0.0f) << "red";
    EXPECT_EQ(w.text_starting("Bot State"), nullptr) << "the state only with names on";
    w.view.shownames = true;
    w.run();
    EXPECT_NE(w.text_starting("Bot State BOT_GET_ITEM"), nullptr);
    EXPECT_NE(w.text_starting("Item: item_armor_body"), nullptr);

    w.view.shownames = false;
    // Straight behind the camera the bot would still project to the middle of the screen after the
    // divide. Only the sign of its depth tells the two apart, so the label depends on that check.
    w.list[5]->position = vec3(0, 0, -100);
    w.run();
    EXPECT_EQ(w.text_starting("Health"), nullptr) << "behind the camera";
}

// The engine's frame hook: the game draws through what the engine gives it, and the target lines
// reuse one buffer frame after frame.
TEST(HudFrame, LinesMakeOneBufferForEveryFrame) {
    Engine engine;
    // Start-up is not run here; the flag alone lets render_hud past its first condition.
    engine.started = true;
    std::vector<Entity*>& list = engine.entity_list;
    for (int i = 0; i < SLOTS; i++) list.push_back(new Entity());
    Quake3 game;
    // The game reaches the entity list, the showlines switch and the graphics through this
    // pointer. The engine is declared before the game and so outlives it.
    game.host = &engine;
    game.load_icon();
    game.faceicon = false;
    Entity* me = list[0];
    me->ent_type = ENT_LOCAL_PLAYER;
    me->player = new Player;
    me->player->type = PLAYER_LOCAL;
    const char* names[] = {"t1", "t10", "xt1"};
    for (const char* n : names) {
        Entity* e = new Entity();
        e->keys = new entity_keys_t();
        snprintf(e->keys->targetname, sizeof(e->keys->targetname), "%s", n);
        list.push_back(e);
    }
    Entity* aim = new Entity();
    aim->keys = new entity_keys_t();
    snprintf(aim->keys->target, sizeof(aim->keys->target), "t1");
    list.push_back(aim);
    // With the icon and crosshair buffers already set, the line buffer is the only one a frame
    // still has to make.
    game.icon_vbo = 7;
    game.crosshair_vbo = 8;
    game.crosshair_tex[0] = 9;
    engine.showlines = true;
    Graphics& gfx = engine.renderer.graphics;

    std::vector<int> made, draws;
    for (int frame = 0; frame < 3; frame++) {
        // Only the draw count starts again each frame. buffers_created runs on, so a new buffer
        // every frame would read 1, 2, 3 instead of 1, 1, 1.
        gfx.drawcalls = 0;
        game.render_hud(8.0);
        made.push_back(gfx.buffers_created);
        draws.push_back(gfx.drawcalls);
    }
    EXPECT_EQ(made, (std::vector<int>{1, 1, 1})) << "the first line makes the one buffer";
    EXPECT_EQ(draws, (std::vector<int>{4, 4, 4})) << "three lines and the crosshair";

    engine.showlines = false;
    gfx.drawcalls = 0;
    game.render_hud(8.0);
    // The lines are gone and the crosshair is the one draw left.
    EXPECT_EQ(gfx.drawcalls, 1);
    engine.started = false;
    gfx.drawcalls = 0;
    game.render_hud(8.0);
    EXPECT_EQ(gfx.drawcalls, 0) << "nothing before start-up";
    for (Entity* e : list) delete e;
    // The list holds plain pointers, so it is emptied before the engine is destroyed at the end of
    // the test and keeps none to deleted entities.
    list.clear();
}

}  // namespace
