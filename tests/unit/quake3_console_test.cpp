// The game console: whole-word dispatch, the damage rule, caps and pick-up floors, names, teams,
// spectating and the rows a network client program leaves to its server.
#include <gtest/gtest.h>

#include <string>

#include "support/arena.h"

namespace {

// Drives the console through an Arena: a test runs a command line on behalf of an entity index, or
// -1 for no player, then checks the returned text and the state of the player, game and engine.
// SetUp adds the spawn points first, then joins one local player and respawns it, so these tests
// share a known start of 100 health. The team test builds its own Arena because it needs another
// game type. Pick-up tests take a second route, where items carry a command and step_world applies
// it to a player standing on them.
struct Console : ::testing::Test {
    Arena a;
    int me = -1;
    void SetUp() override {
        a.add(ENT_SPAWN_DEATHMATCH, vec3(0, 0, 0));
        a.add(ENT_SPAWN_DEATHMATCH, vec3(500, 0, 0));
        me = a.join(PLAYER_LOCAL, "Me");
        ASSERT_GE(me, 0);
        a.player(me).respawn();  // 100 health, no armour
    }
    Player& p() { return a.player(me); }
};

TEST_F(Console, DamageIsCountedInThirdsWithArmourTakingTwo) {
    // The amount is divided by three in whole numbers: 50 gives 16, so health loses 3 * 16 = 48
    // and ends at 52. With enough armour, 32 goes to armour and 16 to health. Armour of 10 against
    // 30 cannot take its 20, so the missing 10 falls on health: 100 - 10 - 10 = 80. An amount of 2
    // rounds down to nothing, a negative amount counts as positive, and a player at zero health
    // loses no more.
    struct row_t {
        int health, armor, amount;
        bool god;
        int want_health, want_armor;
    } rows[] = {
        {100, 0, 50, false, 52, 0},    {100, 100, 50, false, 84, 68}, {100, 0, 2, false, 100, 0},
        {100, 0, -50, false, 52, 0},   {100, 10, 30, false, 80, 0},   {100, 0, 50, true, 100, 0},
        {0, 0, 50, false, 0, 0},
    };
    for (const row_t& r : rows) {
        p().health = r.health;
        p().armor = (unsigned short)r.armor;
        p().godmode = r.god;
        // The cooldown is cleared with the other fields so that one row's hit cannot influence the
        // next.
        p().pain_cooldown = 0;
        a.run(me, "damage " + std::to_string(r.amount));
        EXPECT_EQ(p().health, r.want_health) << r.health << "/" << r.armor << " takes " << r.amount;
        EXPECT_EQ(p().armor, r.want_armor) << r.health << "/" << r.armor << " takes " << r.amount;
    }
    // A shooter's hit names its victim; an index without a player changes nothing.
    p().godmode = false;
    p().health = 100;
    p().armor = 0;
    // No player issues this command; the victim is the index in its first argument, and the amount
    // follows.
    EXPECT_NE(a.run(-1, "hurt " + std::to_string(me) + " 50").find("hurt"), std::string::npos);
    EXPECT_EQ(p().health, 52);
    EXPECT_NE(a.run(-1, "hurt 50 50").find("hurt given invalid index"), std::string::npos);
}

TEST_F(Console, CountersAreCappedAndPickUpsHaveFloors) {
    // A weapon pick-up lifts its ammunition to a floor of 10, or adds one when there is already
    // more: 5 becomes 10, 20 becomes 21, and 999 stays at the cap. The counters are unsigned
    // short, so taking 300 from 50 armour must stop at 0 and not wrap round to a large number.
    struct row_t {
        const char* set;  // the counter's start, as a command on a fresh respawn
        const char* command;
        unsigned short Player::*counter;  // null: health
        int want;
    } rows[] = {
        {"", "health 150", nullptr, 200},
        {"", "health -30", nullptr, 70},
        {"armor 100", "armor 150", &Player::armor, 200},
        {"armor 50", "armor -300", &Player::armor, 0},
        {"ammo_slugs 20", "weapon_railgun", &Player::slugs, 21},
        {"ammo_slugs 5", "weapon_railgun", &Player::slugs, 10},
        {"ammo_slugs 999", "weapon_railgun", &Player::slugs, 999},
        {"", "weapon_machinegun", &Player::bullets, 100},
        {"", "ammo_slugs 2000", &Player::slugs, 999},
        {"ammo_rockets 10", "ammo_rockets -50", &Player::rockets, 0},
        {"ammo_plasma 60000", "ammo_plasma 10", &Player::cells, 999},
    };
    for (const row_t& r : rows) {
        p().respawn();
        if (r.set[0]) a.run(me, r.set);
        a.run(me, r.command);
        // The member pointer selects which counter to read; a null one means health, which is an
        // int and cannot share the pointer's type.
        const int got = r.counter ? (int)(p().*(r.counter)) : p().health;
        EXPECT_EQ(got, r.want) << r.set << " then " << r.command;
    }
    p().respawn();
    a.run(me, "weapon_railgun");
    EXPECT_TRUE(p().weapons & WEAPON_RAILGUN);
    EXPECT_EQ(a.game.weapon_bar_timer, 250);
    // Number 7 selects the railgun just picked up. Asking for 8, which the player lacks, leaves
    // the selection unchanged.
    a.run(me, "weapon 7");
    EXPECT_EQ(p().weapon, WEAPON_RAILGUN);
    a.run(me, "weapon 8");  // not held
    EXPECT_EQ(p().weapon, WEAPON_RAILGUN);

    // Values are held between -1 and 9, and text that is not a number reads as 0.
    struct crosshair_t {
        const char* value;
        int want;
    } crosshairs[] = {{"12", 9}, {"-5", -1}, {"3", 3}, {"x", 0}};
    for (const crosshair_t& c : crosshairs) {
        a.run(me, std::string("cg_crosshair ") + c.value);
        EXPECT_EQ(a.game.crosshair, c.want) << c.value;
        EXPECT_EQ(a.engine.cg_crosshair, c.want) << "kept across maps";
    }
    // A NaN would pass through an ordinary range clamp, so it has its own result of 0, while a
    // huge size is cut to 16.
    struct factor_t {
        const char* command;
        float Quake3::*game_value;
        float want;
    } factors[] = {{"cg_crosshairsize 2.5", &Quake3::crosshair_size, 2.5f},
                   {"cg_crosshairsize nan", &Quake3::crosshair_size, 0.0f},
                   {"cg_crosshairsize 1e9", &Quake3::crosshair_size, 16.0f}};
    for (const factor_t& f : factors) {
        a.run(me, f.command);
        EXPECT_FLOAT_EQ(a.game.*(f.game_value), f.want) << f.command;
    }
    // Infinity becomes 0 and is not clamped to a largest value; an ordinary factor is stored as
    // given.
    a.run(me, "haste_factor inf");
    EXPECT_FLOAT_EQ(p().haste_factor, 0.0f);
    a.run(me, "haste_factor 3");
    EXPECT_FLOAT_EQ(p().haste_factor, 3.0f);
    a.run(me, "flight 2");
    EXPECT_EQ(p().flight, 250);
}

// The first word is matched whole, then its arguments are read.
TEST_F(Console, TheFirstWordDecidesAndItsArgumentsFollow) {
    std::string out = a.run(me, "say \"nice kill\"");
    EXPECT_EQ(p().health, 100) << "a chat line never kills";
    EXPECT_EQ(out.find("Unknown command"), std::string::npos);

    // A rename by the local player changes two copies, the player's own name and the one the game
    // keeps.
    out = a.run(me, "name \"Skillz\"");
    EXPECT_STREQ(p().name, "Skillz");
    EXPECT_STREQ(a.game.player_name, "Skillz");
    EXPECT_EQ(p().health, 100) << "a rename never kills";

    out = a.run(me, "name \"Sk!llz\"");
    EXPECT_NE(out.find("Invalid name, must be alphanumeric + space"), std::string::npos);
    EXPECT_STREQ(p().name, "Skillz");

    out = a.run(me, "kill");
    EXPECT_EQ(out, "killed\n");
    EXPECT_EQ(p().health, -100);
    p().respawn();

    // The first two contain "kill" without being that word, and "health" is a real command given
    // without its amount. The reply repeats the whole line, arguments included.
    for (const char* unknown : {"killer", "skill", "xyz 1 2", "health", "give some", "reset_all"}) {
        out = a.run(me, unknown);
        EXPECT_EQ(out, std::string("Unknown command: ") + unknown + "\n") << unknown;
    }
    EXPECT_EQ(p().health, 100);

    // Fields have their widths: a name is cut to what the player keeps, an overlong word is no command.
    a.run(me, "name \"" + std::string(300, 'a') + "\"");
    EXPECT_EQ(std::string(p().name), std::string(126, 'a'));
    // Only the start of the reply is checked, because the overlong word may be cut before it is
    // printed.
    out = a.run(me, std::string(500, 'k') + " 1");
    EXPECT_EQ(out.find("Unknown command: kkkk"), 0u);
    // Four hundred digits fit no integer type, and the result must still be the cap, not a wrapped
    // value.
    a.run(me, "ammo_slugs " + std::string(400, '9'));
    EXPECT_EQ(p().slugs, 999);

    // Two words: the entity of the second respawns.
    const int other = a.join(PLAYER_BOT, "Other");
    ASSERT_GE(other, 0);
    a.player(other).health = -5;
    a.run(-1, "respawn 7 " + std::to_string(other));
    EXPECT_EQ(a.player(other).health, 100);

    out = a.run(me, "animation -1");
    EXPECT_EQ(out.find("Selected animation"), std::string::npos) << "no negative animation number";
    // The test program loads no player model: a number it has no animation for is answered so.
    EXPECT_NE(a.run(me, "animation 2").find("No animation 2"), std::string::npos);

    a.run(me, "setpos 1 2 3");
    EXPECT_FLOAT_EQ(a.list[(size_t)me]->position.z, 3.0f);
    // The first two lines carry a z of 0, so z staying at 3 shows that one bad number refuses the
    // whole move, not just its own component.
    for (const char* bad : {"setpos nan 0 0", "setpos 0 inf 0", "setpos 0 0 1e30"}) {
        a.run(me, bad);
        EXPECT_FLOAT_EQ(a.list[(size_t)me]->position.z, 3.0f) << bad;
    }

    // The starting value is read first because the command toggles it; the expected reply and the
    // final check are both relative to it.
    const bool hud = a.engine.showhud;
    EXPECT_EQ(a.run(me, "showhud"), std::string("showhud\nshowhud ") + (hud ? "0" : "1") + "\n");
    EXPECT_NE(a.engine.showhud, hud);

    // The holdable teleporter, used: off to a spawn point.
    a.run(me, "holdable_teleporter");
    EXPECT_TRUE(p().has_teleporter);
    // Both spawn points are at height 0, so starting from 7777 makes the jump to one of them
    // unmistakable.
    a.list[(size_t)me]->position = vec3(0, 0, 7777);
    input_t use = {};
    use.use = 1;
    testing::internal::CaptureStdout();
    a.game.handle_player(me, use);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(p().has_teleporter);
    EXPECT_LT(a.list[(size_t)me]->position.z, 1.0f) << "at a spawn point";

    // An unknown type leaves the current one in force. The valid change comes last, since it
    // alters the game for whatever follows.
    a.run(me, "g_gametype something");
    EXPECT_EQ(a.game.gametype, GAMETYPE_DEATHMATCH);
    a.run(me, "g_gametype ctf");
    EXPECT_EQ(a.game.gametype, GAMETYPE_CTF);
}

TEST_F(Console, ARemoteNameHasTheRuleOfTheNameCommand) {
    EXPECT_TRUE(valid_player_name("Bot 7"));
    EXPECT_TRUE(valid_player_name(""));
    EXPECT_FALSE(valid_player_name("a;quit"));
    // A bad name does not refuse the join; the client is let in under the default name.
    const int client = a.join(PLAYER_CLIENT, "evil\"name");
    ASSERT_GE(client, 0);
    EXPECT_STREQ(a.player(client).name, "UnnamedPlayer");
    // The local player takes the name the menu gave.
    a.game.rename_player("Menu Name");
    // The default name, arriving with a PLAYER_REMOTE join, is replaced by the one set through
    // rename_player.
    const int local = a.join(PLAYER_REMOTE, "UnnamedPlayer");
    ASSERT_GE(local, 0);
    EXPECT_STREQ(a.player(local).name, "Menu Name");
}

TEST_F(Console, ANetworkClientProgramLeavesTheRulesToItsServer) {
    a.engine.netcode.client = true;
    // The flag is recorded so that the refusal is proved by the body's state as well as by the
    // reply. The same command then works once the client switch is off, which shows that the
    // switch alone makes the difference.
    const bool before = a.list[(size_t)me]->rigid->flag(BODY_NOCLIP);
    for (const char* rules : {"noclip", "respawn", "teleport"})
        EXPECT_EQ(a.run(me, rules), std::string("Unknown command: ") + rules + "\n");
    EXPECT_EQ(a.list[(size_t)me]->rigid->flag(BODY_NOCLIP), before);
    a.engine.netcode.client = false;
    a.run(me, "noclip");
    EXPECT_NE(a.list[(size_t)me]->rigid->flag(BODY_NOCLIP), before);
}

TEST(ConsoleTeams, TeamMovesThePlayerThatAskedAndKeepsTheCounts) {
    Arena a(GAMETYPE_CTF);
    a.add(ENT_TEAM_BLUE_SPAWN, vec3(0, 0, 0));
    a.add(ENT_TEAM_RED_SPAWN, vec3(900, 0, 0));
    // The declarators are evaluated left to right, so the joins happen in this order, and the
    // teams expected below, blue, red, blue, depend on it.
    const int first = a.join(PLAYER_LOCAL), second = a.join(PLAYER_BOT), third = a.join(PLAYER_BOT);
    ASSERT_GE(third, 0);
    EXPECT_EQ(a.player(first).team, TEAM_BLUE);
    EXPECT_EQ(a.player(second).team, TEAM_RED);
    EXPECT_EQ(a.player(third).team, TEAM_BLUE);
    EXPECT_EQ(a.game.num_blue, 2);
    EXPECT_EQ(a.game.num_red, 1);

    // The third player leaves blue for red, so the counts go from 2 and 1 to 1 and 2. Repeating
    // the command must not count the player a second time.
    a.run(third, "team red");
    EXPECT_EQ(a.player(third).team, TEAM_RED);
    EXPECT_EQ(a.player(first).team, TEAM_BLUE) << "only the one that asked";
    EXPECT_EQ(a.game.num_blue, 1);
    EXPECT_EQ(a.game.num_red, 2);
    EXPECT_NEAR(a.list[(size_t)third]->position.x, 900.0f, 1.0f) << "respawned on the red side";
    a.run(third, "team red");  // already there
    EXPECT_EQ(a.game.num_red, 2);
    EXPECT_NE(a.run(third, "team green").find("Invalid team"), std::string::npos);
}

// Leaving spectate takes back the local player's own entity, never a bot's.
TEST_F(Console, SpectatingGivesBackTheLocalPlayersOwnEntity) {
    // The bot gives the return from spectating a wrong entity to choose, so the type checks at the
    // end can catch a mix-up.
    const int bot = a.join(PLAYER_BOT, "Bot");
    ASSERT_GE(bot, 0);
    a.run(me, "spectate");
    EXPECT_TRUE(a.game.spectator);
    EXPECT_EQ(a.list[(size_t)me]->ent_type, ENT_LOCAL_SPECTATOR);
    a.list[(size_t)me]->position = vec3(0, 0, 3000);  // alone, away from the bot
    // The armour lies exactly where the spectator is, so only the spectator state can keep it from
    // being taken.
    Entity* armour = a.item("armor 50", vec3(0, 0, 3000));
    testing::internal::CaptureStdout();
    a.game.step_world(a.list);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(p().armor, 0) << "a spectator takes nothing";
    EXPECT_FALSE(armour->trigger->hidden);
    a.run(-1, "spectate");  // with only a spectator, the engine passes no player
    EXPECT_FALSE(a.game.spectator);
    EXPECT_EQ(a.list[(size_t)me]->ent_type, ENT_LOCAL_PLAYER);
    EXPECT_EQ(a.list[(size_t)bot]->ent_type, ENT_BOT);
}

// Pick-ups on the map give their real effect through the console rows.
TEST_F(Console, WeaponAmmunitionAndQuadPickUpsGiveWhatTheySay) {
    // The order of these items matters. The railgun comes first and lifts the slugs from 0 to its
    // floor of 10, then the ammunition adds 10 to make 20; the other way round the total would be
    // lower.
    Entity* rail = a.item("weapon_railgun", vec3(0, 0, 0));
    Entity* slugs = a.item("ammo_slugs 10", vec3(0, 0, 0));
    Entity* quad = a.item("quaddamage", vec3(0, 0, 0));
    Entity* far = a.item("weapon_plasma", vec3(5000, 0, 0));
    // The player is moved onto the three items at the origin, leaving the plasma gun 5000 units
    // away as the one that must stay.
    a.list[(size_t)me]->position = vec3(0, 0, 0);
    testing::internal::CaptureStdout();
    a.game.step_world(a.list);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(p().weapons & WEAPON_RAILGUN);
    EXPECT_EQ(p().slugs, 20);  // the floor of 10, then 10 more
    EXPECT_EQ(p().quad, 7500);
    EXPECT_FALSE(p().weapons & WEAPON_PLASMA);
    // A taken item is hidden, not removed, so its pointer can still be read after the step.
    EXPECT_TRUE(rail->trigger->hidden && slugs->trigger->hidden && quad->trigger->hidden);
    EXPECT_FALSE(far->trigger->hidden);
}

}  // namespace
