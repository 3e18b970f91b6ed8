// Weapon firing on a null engine: cooldowns and ammunition per weapon, the spread, the awards,
// team-mates spared, the gib/kill boundary, the lightning discharge in water; missiles with their
// splash, knockback and credit; the drops of a death; marks on a wall, a floor and a ceiling; a
// full entity pool; the sentry's team and owner rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "fixtures/ibsp_writer.h"
#include "game/constructable.h"
#include "game/net_state.h"
#include "game/projectile.h"
#include "support/arena.h"

namespace {

// A player-sized box around the entity position: the hit test's target.
void give_box(Entity& e) {
    // The three low bits of k choose the signs of x, y and z, so the eight values give eight
    // different corners: k = 5 is binary 101 and yields (20, -30, 20). The box is 40 wide and deep
    // and 60 high.
    for (int k = 0; k < 8; k++)
        e.rigid->model.aabb[k] = vec3(k & 4 ? 20.0f : -20.0f, k & 2 ? 30.0f : -30.0f, k & 1 ? 20.0f : -20.0f);
    e.rigid->model.center = vec3();
}

// Fixture for a deathmatch with one local player at the origin. Tests add targets with target(),
// turn the shooter with aim_at() and pull the trigger with fire(). Only a.step() lets game time
// pass, so anything a shot leaves behind stays as it was until a test steps the arena.
struct Range : ::testing::Test {
    Arena a{GAMETYPE_DEATHMATCH};
    int me = -1;
    void SetUp() override { make(); }
    void make() {
        // A fixed seed makes every rand() sequence repeat from run to run, so checks that depend
        // on random spread give the same result each time.
        srand(1);
        a.add(ENT_SPAWN_DEATHMATCH, vec3(0, 0, 0));
        me = a.join(PLAYER_LOCAL, "Shooter");
        // A fatal assertion returns only from make(), but make() is the last thing SetUp() does,
        // and gtest skips the test body after a fatal failure in SetUp().
        ASSERT_GE(me, 0);
        a.game.warmup = false;
        place(me, vec3(0, 0, 0));
    }
    Entity& ent(int i) { return *a.list[(size_t)i]; }
    Player& p(int i) { return a.player(i); }
    // Teleports a player. The previous position is moved along and the velocity cleared, so the
    // jump leaves neither a displacement nor a speed behind. It does not turn anybody: a shooter
    // has to aim again after its target is placed elsewhere.
    void place(int i, const vec3& at) {
        ent(i).position = at;
        ent(i).rigid->prev_position = at;
        ent(i).rigid->velocity = vec3();
        give_box(ent(i));
    }
    int target(const vec3& at, const char* name = "Target") {
        const int i = a.join(PLAYER_REMOTE, name);
        // This has to be EXPECT, because the ASSERT macros return without a value and compile only
        // in functions returning void.
        EXPECT_GE(i, 0);
        place(i, at);
        return i;
    }
    void aim_at(int i, vec3 point) { ent(i).rigid->lookat(point); }
    // One pull of the trigger for the shooter, on the host or as a network client; the log is
    // returned.
    std::string fire(int shooter, unsigned weapon, bool network_client = false) {
        // Ammunition is left alone, so the caller sets it beforehand; without it the pull only
        // clicks. Clearing reload lets shots follow each other with no ticks between them, and
        // last_weapon equal to weapon means the pull is not also a weapon change. gtest allows one
        // stdout capture at a time, so fire() must not be called while a test is capturing on its
        // own.
        Player& s = p(shooter);
        s.weapons |= (unsigned char)weapon;
        s.weapon = (unsigned short)weapon;
        s.last_weapon = s.weapon;
        s.reload = 0;
        input_t in = {};
        in.attack = 1;
        testing::internal::CaptureStdout();
        a.game.handle_weapons(s, in, shooter, network_client);
        return testing::internal::GetCapturedStdout();
    }
    // Searches only the dynamic slots, which begin after the player slots. Free slots are skipped,
    // so a net_type left in a released slot is not counted.
    int count_net(int kind) {
        int n = 0;
        for (int i = a.engine.max_player; i < a.engine.max_dynamic; i++)
            if (a.list[(size_t)i]->ent_type != ENT_FREE && a.list[(size_t)i]->net_type == kind) n++;
        return n;
    }
    // Returns the lowest dynamic slot that has both a projectile and this kind, or -1. Asking for
    // the projectile tells a missile in flight from an entity that merely shares its net_type.
    int projectile_of(unsigned kind) {
        for (int i = a.engine.max_player; i < a.engine.max_dynamic; i++)
            if (a.list[(size_t)i]->projectile && a.list[(size_t)i]->net_type == (int)kind) return i;
        return -1;
    }
    int free_slots() {
        int n = 0;
        for (int i = a.engine.max_player; i < a.engine.max_dynamic; i++)
            if (a.list[(size_t)i]->ent_type == ENT_FREE) n++;
        return n;
    }
};

struct weapon_row_t {
    unsigned weapon;
    unsigned short Player::*ammo;  // null: the gauntlet
    int cooldown;
    int ammo_used;
};

TEST_F(Range, EachWeaponHasItsCooldownAndAmmunition) {
    // The gauntlet row points at bullets with a use of 0. That keeps the member pointer valid in
    // every row and turns the check into one that a swing leaves the 5 bullets alone.
    const weapon_row_t rows[] = {
        {WEAPON_GAUNTLET, &Player::bullets, 5, 0}, {WEAPON_MACHINEGUN, &Player::bullets, 8, 1},
        {WEAPON_SHOTGUN, &Player::shells, 60, 1},  {WEAPON_GRENADE, &Player::grenades, 100, 1},
        {WEAPON_ROCKET, &Player::rockets, 100, 1}, {WEAPON_RAILGUN, &Player::slugs, 188, 1},
        {WEAPON_LIGHTNING, &Player::lightning, 6, 1}, {WEAPON_PLASMA, &Player::cells, 8, 1},
    };
    for (const weapon_row_t& r : rows) {
        Player& s = p(me);
        s.*(r.ammo) = 5;
        const int shots = s.shots;
        fire(me, r.weapon);
        EXPECT_EQ(s.reload, r.cooldown) << r.weapon;
        EXPECT_EQ(s.*(r.ammo), 5 - r.ammo_used) << r.weapon;
        // A shot is one pull of the trigger: the shotgun adds 1 here too, although it sends out
        // ten pellets.
        EXPECT_EQ(s.shots, shots + 1) << r.weapon;
        EXPECT_EQ(s.move_state, MOVE_FIRING);
    }
    // The gauntlet also swings with no bullets at all.
    p(me).bullets = 0;
    fire(me, WEAPON_GAUNTLET);
    EXPECT_EQ(p(me).reload, 5);
    EXPECT_EQ(p(me).bullets, 0);
}

TEST_F(Range, AGauntletHitSlowsTheNextSwingAndAKillEarnsTheAward) {
    const int v = target(vec3(50, 0, 0));
    aim_at(me, vec3(50, 0, 0));
    p(v).health = 60;
    p(v).armor = 0;
    fire(me, WEAPON_GAUNTLET);
    // One swing takes 48, leaving 12, so the second one below has to kill. A swing that connects
    // reloads for 40 ticks, one that meets nobody for 5.
    EXPECT_EQ(p(v).health, 60 - 48);
    EXPECT_EQ(p(me).reload, 40);
    EXPECT_EQ(p(me).gauntlets, 0);
    fire(me, WEAPON_GAUNTLET);
    EXPECT_LT(p(v).health, 1);
    EXPECT_EQ(p(me).gauntlets, 1);
    EXPECT_EQ(p(me).gauntlet_timer, 375);
    EXPECT_EQ(p(me).frags, 1);
    place(v, vec3(200, 0, 0));  // beyond its reach
    // No tick runs in this test, so nothing brings the victim back by itself. Health and
    // death_counted are reset by hand to make it a living target again; otherwise the unchanged
    // health below could come from its being dead instead of out of reach.
    p(v).health = 100;
    p(v).death_counted = false;
    aim_at(me, vec3(200, 0, 0));
    fire(me, WEAPON_GAUNTLET);
    EXPECT_EQ(p(v).health, 100);
    EXPECT_EQ(p(me).reload, 5);
}

TEST_F(Range, ANetworkClientMakesOnlyTheLocalEffects) {
    const int v = target(vec3(100, 0, 0));
    aim_at(me, vec3(100, 0, 0));
    const int health = p(v).health;
    const unsigned weapons[] = {WEAPON_MACHINEGUN, WEAPON_RAILGUN, WEAPON_ROCKET, WEAPON_PLASMA, WEAPON_LIGHTNING};
    for (unsigned w : weapons) {
        Player& s = p(me);
        s.weapons = 0xff;
        // One round of each kind is put back in every pass, so no weapon falls into the empty
        // click, which would also leave reload above 0 and make the check below pass for the wrong
        // reason.
        s.bullets = s.slugs = s.rockets = s.cells = s.lightning = 1;
        fire(me, w, true);
        EXPECT_GT(s.reload, 0) << w;
    }
    // The target stood in the line of fire throughout, so unchanged health means the client's
    // shots did no damage, not that they missed.
    EXPECT_EQ(p(v).health, health);
    for (int i = a.engine.max_player; i < a.engine.max_dynamic; i++)
        EXPECT_EQ(a.list[(size_t)i]->projectile, nullptr) << "no missile or beam of its own";
    EXPECT_GT(count_net(NET_KIND_BULLET_CASING), 0) << "the casing is local";
}

TEST_F(Range, WithoutAmmunitionTheWeaponClicksForThirtyTicks) {
    p(me).slugs = 0;
    const int shots = p(me).shots;
    fire(me, WEAPON_RAILGUN);
    EXPECT_EQ(p(me).reload, 30);
    // The click sets a reload but is not counted as a shot, so pulling an empty weapon does not
    // lower the player's accuracy.
    EXPECT_EQ(p(me).shots, shots);
    EXPECT_EQ(count_net(NET_KIND_BALL), 0) << "no rail beam";
}

TEST_F(Range, PelletsSpreadFartherThanBullets) {
    const int near = target(vec3(100, 0, 0));
    aim_at(me, vec3(100, 0, 0));
    // Enough health to outlive ten pellets, so that all of them can be counted as hits on a living
    // body.
    p(near).health = 1000;
    p(me).shells = 1;
    fire(me, WEAPON_SHOTGUN);
    EXPECT_EQ(p(me).hits, 10) << "all ten pellets meet a body 100 away";

    // 3000 away, a 40-unit box: the shotgun's cone misses most of it, the machinegun's far less.
    place(near, vec3(3000, 0, 0));
    // At 3000 the box reaches only 20 to either side of the aim, an angle of about 0.4 degrees, so
    // the width of the cone decides how many pellets arrive.
    aim_at(me, vec3(3000, 0, 0));
    int pellet_hits = 0, bullet_hits = 0;
    for (int k = 0; k < 20; k++) {
        p(me).hits = 0;
        p(me).shells = 1;
        fire(me, WEAPON_SHOTGUN);
        pellet_hits += p(me).hits;
        p(me).hits = 0;
        p(me).bullets = 1;
        fire(me, WEAPON_MACHINEGUN);
        bullet_hits += p(me).hits * 10;  // one bullet against ten pellets
    }
    // Twenty shots of ten pellets make 200, and fewer than half may hit. The twenty bullets are
    // weighted by ten to share that scale of 0 to 200.
    EXPECT_LT(pellet_hits, 200 / 2);
    EXPECT_GT(bullet_hits, pellet_hits);
}

TEST_F(Range, RailKillsInARowEarnImpressiveAndExcellentAndOtherWeaponsResetTheStreak) {
    const int first = target(vec3(100, 0, 0), "One");
    const int second = target(vec3(0, 0, 100), "Two");
    p(first).health = p(second).health = 50;
    p(me).slugs = 3;
    aim_at(me, vec3(100, 0, 0));
    fire(me, WEAPON_RAILGUN);
    // The streak counts rail hits in a row and the award comes with the second, so the first kill
    // only raises it to 1. It also opens the 375-tick window for the next award; as fire() runs no
    // ticks, the second kill surely falls inside it.
    EXPECT_EQ(p(me).rail_streak, 1);
    EXPECT_EQ(p(me).impressives, 0);
    EXPECT_EQ(p(me).frags, 1);
    EXPECT_EQ(p(me).kill_window, 375);
    aim_at(me, vec3(0, 0, 100));
    fire(me, WEAPON_RAILGUN);
    EXPECT_EQ(p(me).rail_streak, 2);
    EXPECT_EQ(p(me).impressives, 1);
    EXPECT_EQ(p(me).excellents, 1) << "a second kill inside the window";
    EXPECT_EQ(p(me).impressive_timer, 375);
    p(me).bullets = 1;
    fire(me, WEAPON_MACHINEGUN);
    EXPECT_EQ(p(me).rail_streak, 0);
    // The aim is still on Two, whose health is already 50 - 99 = -49, so the third slug finds
    // nobody it can count.
    fire(me, WEAPON_RAILGUN);  // a miss resets it too
    EXPECT_EQ(p(me).rail_streak, 0);
}

TEST(WeaponTeams, TeamMatesAreSparedInCaptureTheFlag) {
    Arena a(GAMETYPE_CTF);
    a.add(ENT_TEAM_BLUE_SPAWN, vec3(0, 0, 0));
    a.add(ENT_TEAM_RED_SPAWN, vec3(0, 0, 0));
    const int me = a.join(PLAYER_LOCAL, "Blue");
    const int mate = a.join(PLAYER_REMOTE, "Mate");
    ASSERT_GE(mate, 0);
    // The team is copied rather than left to join(), so the two are on one side whichever team the
    // second player was given.
    a.player(mate).team = a.player(me).team;
    for (int i : {me, mate}) give_box(*a.list[(size_t)i]);
    a.list[(size_t)me]->position = vec3();
    a.list[(size_t)mate]->position = vec3(100, 0, 0);
    a.list[(size_t)me]->rigid->lookat(a.list[(size_t)mate]->position);
    Player& s = a.player(me);
    s.weapons |= WEAPON_RAILGUN;
    s.weapon = s.last_weapon = WEAPON_RAILGUN;
    s.slugs = 1;
    const int health = a.player(mate).health;
    input_t in = {};
    in.attack = 1;
    testing::internal::CaptureStdout();
    a.game.handle_weapons(s, in, me, false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(a.player(mate).health, health);
    EXPECT_EQ(s.hits, 0);
    // Without this the unchanged health would prove nothing: a weapon that failed to fire would
    // pass as well.
    EXPECT_EQ(s.slugs, 0) << "the shot was fired";
}

TEST_F(Range, GibbedAtMinusFortyKilledAtMinusThirtyNine) {
    // A rail hit of 100 takes 99 health (whole thirds) without armour.
    const struct {
        // The two rows sit on either side of the limit: 59 - 99 = -40 is gibbed, 60 - 99 = -39 is
        // still a plain kill. Each row joins a fresh player, so neither starts from an earlier
        // death.
        int health;
        const char* verb;
    } rows[] = {{59, "gibbed"}, {60, "killed"}};
    for (const auto& r : rows) {
        const int v = target(vec3(100, 0, 0));
        p(v).health = r.health;
        p(v).armor = 0;
        aim_at(me, vec3(100, 0, 0));
        p(me).slugs = 1;
        const std::string log = fire(me, WEAPON_RAILGUN);
        EXPECT_EQ(p(v).health, r.health - 99);
        EXPECT_NE(log.find(std::string("Shooter ") + r.verb + " Target"), std::string::npos) << log;
        place(v, vec3(0, 500, 0));  // out of the way of the next row
    }
}

TEST_F(Range, LightningInWaterDischargesTheShootersWholeChargeThroughTheDamageRule) {
    const int other = target(vec3(0, 0, 300), "Swimmer");
    // The second player is 300 away and is given the shooter's leaf before the shot. Its own body
    // gets no water flag; only the shooter's is marked as being in water.
    ent(other).leaf = ent(me).leaf;
    p(other).lightning = 0;  // its own charge does not matter
    RigidBody& body = *ent(me).rigid;
    body.set_flag(BODY_IN_WATER, true);
    body.water_depth = 100.0f;
    p(me).lightning = 10;
    p(me).health = p(other).health = 200;
    p(me).armor = 0;
    p(other).armor = 30;
    const std::string log = fire(me, WEAPON_LIGHTNING);
    EXPECT_EQ(p(me).lightning, 0);
    // Damage is cut to whole thirds: 80 / 3 is 26, and 26 * 3 = 78, leaving 122. In the same way
    // 100 becomes 99 and 50 becomes 48, the figures used by the other tests.
    EXPECT_EQ(p(me).health, 200 - 78) << "80 in whole thirds";
    EXPECT_EQ(p(other).armor, 0) << "armour takes its share";
    // The other player receives the same 78. Its armour absorbs 30, all it has, and the remaining
    // 48 come off its health, leaving 152.
    EXPECT_EQ(p(other).health, 200 - (78 - 30));
    EXPECT_EQ(count_net(NET_KIND_BOX), 0) << "no beam in water";

    // With the charge gone the next pull only clicks: it never goes below 0.
    fire(me, WEAPON_LIGHTNING);
    // The counter is an unsigned short, so taking one more from 0 would wrap round to 65535 and
    // give the player an almost endless charge.
    EXPECT_EQ(p(me).lightning, 0);
    EXPECT_EQ(p(me).reload, 30);
}

// ---- missiles

TEST_F(Range, ARocketExplodesAtTheWallAndItsSplashHurtsOnceWithACappedPush) {
    // Almost at the point of the blast, but not exactly on it, so the push still has a direction.
    // A push of 250 divided by the distance would be 250,000 here.
    const int near = target(vec3(1000, 0, 0.001f), "Near");
    const int far = target(vec3(1000, 0, 50), "Far");
    p(near).health = p(far).health = 200;
    p(near).armor = p(far).armor = 0;
    aim_at(me, vec3(0, 0, -100));  // away from both
    p(me).rockets = 1;
    fire(me, WEAPON_ROCKET);
    const int rocket = projectile_of(NET_KIND_ROCKET);
    ASSERT_GE(rocket, 0);
    EXPECT_EQ(ent(rocket).projectile->owner_index, me);
    EXPECT_LT(ent(rocket).rigid->velocity.z, 0.0f) << "flies along the aim";
    // It meets a wall at the two players.
    ent(rocket).position = vec3(1000, 0, 0);
    // No map is loaded, so the contact a wall would have reported is set by hand. The rocket was
    // fired away from both players and then moved, which rules out a direct hit on the way.
    ent(rocket).rigid->contact_count = 1;
    // Sixty ticks let the explosion run on well after the first blast, so a splash applied again
    // on a later tick would show up as more than 48 lost.
    for (int t = 0; t < 60; t++) a.step();
    EXPECT_EQ(p(near).health, 200 - 48) << "50 splash, once";
    EXPECT_EQ(p(far).health, 200 - 48);
    EXPECT_EQ(p(me).health, 125) << "the shooter stood outside the blast";
    const float push_near = ent(near).rigid->velocity.magnitude();
    const float push_far = ent(far).rigid->velocity.magnitude();
    EXPECT_LE(push_near, 250.0f / 10.0f + 0.01f) << "capped, not 250,000";
    // The push falls with distance but treats anything nearer than 10 as 10: 250 / 10 = 25 for the
    // near player and 250 / 50 = 5 for the far one, a ratio of 5.
    EXPECT_NEAR(push_near / push_far, 5.0f, 0.01f);
    for (int t = 0; t < 60; t++) a.step();
    EXPECT_EQ(projectile_of(NET_KIND_EXPLOSION_MARK), -1) << "gone after its frames";
}

TEST_F(Range, ADirectHitAndTheSplashEachHurtOnce) {
    const int v = target(vec3(0, 0, -200), "Victim");
    // The victim has to survive both parts: 300 - 99 for the hit and - 48 for the splash leaves
    // 153.
    p(v).health = 300;
    p(v).armor = 0;
    aim_at(me, vec3(0, 0, -200));
    p(me).rockets = 1;
    fire(me, WEAPON_ROCKET);
    const int rocket = projectile_of(NET_KIND_ROCKET);
    ASSERT_GE(rocket, 0);
    // The victim's box spans z from -220 to -180, so this point lies inside it. No contact is set,
    // so the explosion has to come from touching the player and not from a wall.
    ent(rocket).position = vec3(0, 0, -190);  // in flight, touching the victim
    for (int t = 0; t < 80; t++) a.step();
    EXPECT_EQ(p(v).health, 300 - 99 - 48);
    EXPECT_EQ(p(me).hits, 2);
}

TEST_F(Range, ARocketKillCreditsTheShooterAndDropsTheVictimsWeapon) {
    const int v = target(vec3(0, 0, -200), "Victim");
    p(v).health = 40;
    // The shotgun must be owned as well as held; the weapon in hand at death is the one looked for
    // on the ground below.
    p(v).weapons |= WEAPON_SHOTGUN;
    p(v).weapon = WEAPON_SHOTGUN;
    aim_at(me, vec3(0, 0, -200));
    p(me).rockets = 1;
    fire(me, WEAPON_ROCKET);
    const int rocket = projectile_of(NET_KIND_ROCKET);
    ASSERT_GE(rocket, 0);
    ent(rocket).position = vec3(0, 0, -190);
    for (int t = 0; t < 3; t++) a.step();
    EXPECT_EQ(p(me).frags, 1);
    EXPECT_EQ(p(v).deaths, 1);
    EXPECT_TRUE(p(v).corpse) << "the normal death handling ran";
    EXPECT_EQ(count_net(NET_KIND_SHOTGUN), 1) << "its weapon lies there";
}

TEST_F(Range, KillingYourselfWithASplashGivesNoFrag) {
    p(me).health = 20;
    p(me).armor = 0;
    aim_at(me, vec3(0, 0, -100));
    p(me).rockets = 1;
    fire(me, WEAPON_ROCKET);
    const int rocket = projectile_of(NET_KIND_ROCKET);
    ASSERT_GE(rocket, 0);
    // At 30 from the shooter the splash takes the full 48, so 20 health becomes -28: a death, but
    // above the gib limit. It must count as a death and not as a frag.
    ent(rocket).position = vec3(0, 0, -30);
    ent(rocket).rigid->contact_count = 1;
    for (int t = 0; t < 5; t++) a.step();
    EXPECT_LT(p(me).health, 1);
    EXPECT_EQ(p(me).frags, 0);
    EXPECT_EQ(p(me).deaths, 1);
}

TEST_F(Range, AMissileOfAShooterWhoLeftHurtsButCreditsNobody) {
    const int v = target(vec3(0, 0, -200), "Victim");
    p(v).health = 10;
    aim_at(me, vec3(0, 0, -200));
    p(me).rockets = 1;
    fire(me, WEAPON_ROCKET);
    const int rocket = projectile_of(NET_KIND_ROCKET);
    ASSERT_GE(rocket, 0);
    // The owner is changed only after the shot, so the missile is an ordinary one in every other
    // way. The index is valid in the entity list but names no player, so the credit must not be
    // looked up as if it did.
    ent(rocket).projectile->owner_index = 57;  // a dynamic slot, not a player
    ent(rocket).position = vec3(0, 0, -190);
    for (int t = 0; t < 3; t++) a.step();
    EXPECT_LT(p(v).health, 1);
    EXPECT_EQ(p(v).deaths, 1);
    EXPECT_EQ(p(me).frags, 0);
}

TEST_F(Range, AGrenadeWaitsForItsFuseOnceStopped) {
    aim_at(me, vec3(0, 0, -100));
    p(me).grenades = 1;
    fire(me, WEAPON_GRENADE);
    const int g = projectile_of(NET_KIND_GRENADE);
    ASSERT_GE(g, 0);
    // This reference is still read after the explosion, so the slot must go on holding the same
    // Projectile object; freeing or replacing it at the blast would leave the last checks reading
    // dead memory.
    Projectile& pr = *ent(g).projectile;
    EXPECT_EQ(pr.fuse, 120);
    ent(g).position = vec3(0, 0, -1000);
    ent(g).rigid->velocity = vec3();  // at rest
    // 119 calls bring the fuse of 120 down to 1, so the grenade must still be armed here. The two
    // ticks that follow take it past its end.
    for (int t = 0; t < 119; t++) a.step();  // one player: one fuse call a tick
    EXPECT_EQ(pr.armed, 1);
    a.step();
    a.step();
    EXPECT_EQ(pr.armed, 0) << "exploded";
    EXPECT_FLOAT_EQ(pr.radius, 250.0f);
}

// ---- the pool, drops

TEST_F(Range, AFullPoolSkipsTheEffectsButTheShotStillCounts) {
    const int v = target(vec3(100, 0, 0));
    std::vector<int> filled;
    for (int i = a.engine.max_player; i < a.engine.max_dynamic; i++)
        if (a.list[(size_t)i]->ent_type == ENT_FREE) {
            // Any type other than ENT_FREE makes a slot count as taken. The unusual value also
            // serves as a marker, so the check further down can tell that no effect wrote over a
            // slot in use.
            a.list[(size_t)i]->ent_type = 99;
            filled.push_back(i);
        }
    aim_at(me, vec3(100, 0, 0));
    p(me).bullets = 1;
    p(me).rockets = 1;
    const int health = p(v).health;
    fire(me, WEAPON_MACHINEGUN);
    // The damage must not depend on getting a slot for the casing or the light.
    EXPECT_LT(p(v).health, health);
    const std::string log = fire(me, WEAPON_ROCKET);
    EXPECT_NE(log.find("Unable to find free dynamic entity"), std::string::npos);
    EXPECT_EQ(projectile_of(NET_KIND_ROCKET), -1);
    for (int i : filled) EXPECT_EQ(a.list[(size_t)i]->ent_type, 99) << "nothing overwritten";

    // With only a few slots left the casings and lights give way, the missile does not.
    for (size_t k = 0; k < 5; k++) a.list[(size_t)filled[k]]->ent_type = ENT_FREE;
    p(me).bullets = 1;
    fire(me, WEAPON_MACHINEGUN);
    EXPECT_EQ(free_slots(), 5);
    p(me).rockets = 1;
    fire(me, WEAPON_ROCKET);
    EXPECT_GE(projectile_of(NET_KIND_ROCKET), 0);
    // The exact counts show who took what: 5 before and after the bullet, 4 after the rocket, so
    // the missile took one slot and nothing else took another.
    EXPECT_EQ(free_slots(), 4);
}

TEST_F(Range, EffectsGiveTheirSlotsBack) {
    const int start = free_slots();
    aim_at(me, vec3(100, 0, 0));
    for (int k = 0; k < 10; k++) {
        p(me).bullets = 1;
        fire(me, WEAPON_MACHINEGUN);
        p(me).slugs = 1;
        fire(me, WEAPON_RAILGUN);
        a.step();
    }
    // Shows that effects really did take slots; without it the equality below would also hold if
    // none had ever been made.
    EXPECT_LT(free_slots(), start);
    for (int t = 0; t < 400; t++) a.step();
    EXPECT_EQ(free_slots(), start) << "lights, casings and beams all expired";
}

TEST(Drops, ADeathDropsTheWeaponEachPowerupAsItsOwnKindAndTheFlag) {
    Arena a(GAMETYPE_CTF);
    a.add(ENT_TEAM_BLUE_SPAWN, vec3(0, 0, 0));
    a.add(ENT_TEAM_RED_SPAWN, vec3(0, 0, 0));
    const int v = a.join(PLAYER_REMOTE, "Carrier");
    ASSERT_GE(v, 0);
    Player& p = a.player(v);
    a.game.warmup = false;
    p.weapons |= WEAPON_RAILGUN;
    p.weapon = WEAPON_RAILGUN;
    p.quad = p.haste = p.regen = p.invis = p.flight = 100;
    p.has_flag = 1;
    // Health is set directly instead of through a hit, so the next step has to notice the death
    // and do the dropping. 0 is a plain kill, far from the gib limit of -40.
    p.health = 0;
    a.step();
    EXPECT_TRUE(p.corpse);
    int kinds[net_kind_count] = {};
    int flags = 0;
    for (int i = a.engine.max_player; i < a.engine.max_dynamic; i++) {
        Entity& e = *a.list[(size_t)i];
        if (e.ent_type == ENT_FREE) continue;
        // The range test guards the array: an entity whose net_type lies outside the known kinds
        // would otherwise index past its ends.
        if (e.net_type >= 0 && e.net_type < net_kind_count) kinds[e.net_type]++;
        if (is_dropped_flag(e)) flags++;
    }
    EXPECT_EQ(kinds[NET_KIND_RAILGUN], 1);
    for (int k : {NET_KIND_QUAD, NET_KIND_HASTE, NET_KIND_REGENERATION, NET_KIND_INVISIBILITY, NET_KIND_FLIGHT})
        EXPECT_EQ(kinds[k], 1) << k;
    EXPECT_EQ(flags, 1);

    // Dying with the gauntlet leaves no weapon.
    Arena b;
    b.add(ENT_SPAWN_DEATHMATCH, vec3(0, 0, 0));
    const int w = b.join(PLAYER_REMOTE);
    b.player(w).weapon = WEAPON_GAUNTLET;
    b.player(w).health = 0;
    b.step();
    for (int i = b.engine.max_player; i < b.engine.max_dynamic; i++) EXPECT_EQ(b.list[(size_t)i]->ent_type, ENT_FREE);
}

TEST(Drops, AGibbedPlayerThrowsTenGibs) {
    Arena a;
    a.add(ENT_SPAWN_DEATHMATCH, vec3(0, 0, 0));
    const int v = a.join(PLAYER_REMOTE);
    // The gauntlet drops nothing, so no weapon lies among the dynamic entities while the gibs are
    // counted. -50 is beyond the limit of -40, which makes this death a gibbing.
    a.player(v).weapon = WEAPON_GAUNTLET;
    a.player(v).health = -50;
    a.step();
    int bodies = 0;
    for (int i = a.engine.max_player; i < a.engine.max_dynamic; i++)
        if (a.list[(size_t)i]->ent_type == ENT_EFFECT && a.list[(size_t)i]->rigid) bodies++;
    EXPECT_EQ(bodies, 10);
}

// ---- marks

// A closed room: floor at y 0, ceiling at y 200, walls at x +-300 and z +-300, and a sky brush
// above a hole... kept simple: the ceiling's east half is sky.
IbspWriter room_map() {
    // The brushes are numbered in the order they are added: 0 floor, 1 solid ceiling, 2 east wall,
    // 3 sky. No brush stands at either z end, and the last check on marks needs that opening.
    IbspWriter w;
    const int solid = w.add_texture("textures/solid", 0, 0x1);
    // The sky differs from the solid texture only in the 0x4. Its brush is just as solid in shape,
    // so a trace can end on it and the refusal to mark it has to come from the texture.
    const int sky = w.add_texture("textures/sky", 0x4, 0x1);
    // File coordinates: z up. Engine (x, y, z) is file (x, z, -y).
    const float boxes[][6] = {
        {-300, -300, -16, 300, 300, 0},      // floor
        {-300, -300, 200, 0, 300, 216},      // ceiling, west half
        {300, -300, 0, 316, 300, 200},       // east wall
    };
    // Each row is the low corner followed by the high one, hence b and b + 3. The wall's x of 300
    // to 316 puts its inner face at 300, and its file z of 0 to 200 becomes the engine's height y.
    for (const auto& b : boxes) w.add_box_brush(b, b + 3, solid);
    const float sky_lo[3] = {0, -300, 200}, sky_hi[3] = {300, 300, 216};
    w.add_box_brush(sky_lo, sky_hi, sky);
    int split = w.add_plane(1, 0, 0, 4096);
    // Negative children are leafs, stored as -(leaf + 1): -2 is leaf 1 and -1 is leaf 0. The plane
    // x = 4096 lies far outside the room, so every point in it falls behind the plane and into
    // leaf 0.
    w.nodes.push_back({split, -2, -1, {-1024, -1024, -1024}, {1024, 1024, 1024}});
    w.leaf_brushes = {0, 1, 2, 3};
    // The last two numbers are the first entry in leaf_brushes and the count, so the leaf refers
    // to all four brushes. A brush added to the room must be entered in leaf_brushes and raise
    // these counts, or traces will pass through it.
    w.leafs.push_back({0, 0, {-1024, -1024, -1024}, {1024, 1024, 1024}, 0, 0, 0, 4});
    w.leafs.push_back({0, 0, {-1024, -1024, -1024}, {1024, 1024, 1024}, 0, 0, 0, 4});
    w.models.push_back({{-1024, -1024, -1024}, {1024, 1024, 1024}, 0, 0, 0, 4});
    return w;
}

TEST(Decals, MarksLieOnWallFloorAndCeilingWithUnitOrthogonalAxesAndNoneInTheSky) {
    Arena a;
    ASSERT_TRUE(load_map(a.engine.bsp, room_map().bytes()));
    // At x = -100 the eye is below the solid half of the ceiling, which spans x from -300 to 0.
    // For the floor and ceiling rows the aim is parallel to up, where a cross product of the two
    // has no length; the unit-length checks below catch axes built that way.
    const vec3 eye(-100, 100, 0), up(0, 1, 0);
    const struct {
        vec3 aim;
        vec3 normal;
        vec3 surface;  // a point of the plane the mark lies on
    } rows[] = {
        {vec3(1, 0, 0), vec3(-1, 0, 0), vec3(300, 0, 0)},    // east wall
        {vec3(0, -1, 0), vec3(0, 1, 0), vec3(0, 0, 0)},      // floor
        {vec3(0, 1, 0), vec3(0, -1, 0), vec3(0, 200, 0)},    // ceiling (west half)
    };
    for (const auto& r : rows) {
        testing::internal::CaptureStdout();
        const bool made = a.game.add_decal(eye, r.aim, up, NET_KIND_BULLET_MARK, 4, 10.0f, true, 10);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(made);
        Entity* mark = nullptr;
        for (int i = a.engine.max_player; i < a.engine.max_dynamic; i++)
            if (a.list[(size_t)i]->projectile) mark = a.list[(size_t)i];
        ASSERT_NE(mark, nullptr);
        const matrix3& o = mark->rigid->model.orientation;
        const vec3 x(o.m[0], o.m[1], o.m[2]), y(o.m[3], o.m[4], o.m[5]), z(o.m[6], o.m[7], o.m[8]);
        for (const vec3& axis : {x, y, z}) EXPECT_NEAR(axis.magnitude(), 1.0f, 1e-3f);
        // The * of two vectors is their dot product, so 0 means a right angle; against the surface
        // normal, 1 means the same direction.
        EXPECT_NEAR(x * y, 0.0f, 1e-3f);
        EXPECT_NEAR(x * z, 0.0f, 1e-3f);
        EXPECT_NEAR(y * z, 0.0f, 1e-3f);
        EXPECT_NEAR(z * r.normal, 1.0f, 1e-3f) << "faces out of the surface";
        // Ten units out from the surface, along its normal.
        EXPECT_NEAR((mark->position - r.surface) * r.normal, 10.0f, 1.0f);
        // The mark is released before the next row, because the search above keeps the last
        // projectile it finds and must see only the new one. free_effect() wants a slot number, so
        // the pointer is turned back into its index.
        a.game.free_effect((int)(std::find(a.list.begin(), a.list.end(), mark) - a.list.begin()));
    }
    // Moved to x = 100, below the sky half; straight up from here the trace meets the sky brush
    // and no mark may be made.
    const vec3 under_sky(100, 100, 0);
    EXPECT_FALSE(a.game.add_decal(under_sky, vec3(0, 1, 0), up, NET_KIND_BULLET_MARK, 4, 10.0f, true, 10));
    EXPECT_FALSE(a.game.add_decal(eye, vec3(0, 0, 1), up, NET_KIND_BULLET_MARK, 4, 10.0f, true, 10))
        << "an open side: nothing within reach";
}

// ---- the sentry

int free_dynamic(Arena& a) {
    int n = 0;
    for (int i = a.engine.max_player; i < a.engine.max_dynamic; i++)
        if (a.list[(size_t)i]->ent_type == ENT_FREE) n++;
    return n;
}

// Fixture for capture the flag with a builder, a team-mate and an enemy. The tests call
// step_sentry() directly instead of stepping the arena, so the players stay where they were put.
struct Sentry : ::testing::Test {
    Arena a{GAMETYPE_CTF};
    int builder = -1, mate = -1, enemy = -1;
    void SetUp() override {
        a.add(ENT_TEAM_BLUE_SPAWN, vec3(0, 0, 0));
        a.add(ENT_TEAM_RED_SPAWN, vec3(0, 0, 0));
        builder = a.join(PLAYER_LOCAL, "Builder");
        enemy = a.join(PLAYER_REMOTE, "Enemy");
        mate = a.join(PLAYER_REMOTE, "Mate");
        ASSERT_GE(mate, 0);
        a.player(mate).team = a.player(builder).team;
        // The enemy joins before the mate and relies on join() giving the second player the other
        // team. If that changes, this stops the test here rather than letting it pass with three
        // friends.
        ASSERT_NE(a.player(enemy).team, a.player(builder).team);
        a.game.warmup = false;
        for (int i : {builder, mate, enemy}) {
            give_box(*a.list[(size_t)i]);
            // Ample health keeps everybody alive through a hundred sentry ticks, so a death cannot
            // alter the sentry's choice of targets midway.
            a.player(i).health = 1000;
        }
        a.list[(size_t)builder]->position = vec3(0, 0, 0);
        a.engine.camera.forward = vec3(0, 0, 1);  // the sentry goes 100 along -z
    }
    int sentry() { return a.engine.find_type(ENT_SENTRY, 0); }
};

TEST_F(Sentry, TakesTheBuildersTeamAndSparesBuilderAndTeamMates) {
    a.game.build_sentry();
    const int s = sentry();
    ASSERT_GE(s, 0);
    Constructable& c = *a.list[(size_t)s]->constructable;
    EXPECT_EQ(c.team, a.player(builder).team);
    EXPECT_EQ(c.owner_index, builder);
    // Ends the building phase at once, so the ticks below are spent on aiming and firing.
    c.build_countdown = 0;
    const vec3 at = a.list[(size_t)s]->position;
    // Team-mate and builder nearer than the enemy, all in sight.
    a.list[(size_t)mate]->position = at + vec3(100, 0, 0);
    // Both friends are 100 from the sentry and the enemy is 400 away. A sentry that simply took
    // the nearest player would shoot a friend first, so the unchanged health shows that they are
    // passed over.
    a.list[(size_t)builder]->position = at + vec3(0, 0, 100);
    a.list[(size_t)enemy]->position = at + vec3(-400, 0, 0);
    testing::internal::CaptureStdout();
    for (int t = 0; t < 100; t++) a.game.step_sentry(s);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(a.player(mate).health, 1000);
    EXPECT_EQ(a.player(builder).health, 1000);
    EXPECT_LT(a.player(enemy).health, 1000);
    EXPECT_LT(c.bullets, 1000);

    // At level 3 its rockets are the builder's.
    c.level = 3;
    testing::internal::CaptureStdout();
    for (int t = 0; t < 12; t++) a.game.step_sentry(s);
    testing::internal::GetCapturedStdout();
    int rockets = 0;
    for (int i = a.engine.max_player; i < a.engine.max_dynamic; i++) {
        Entity& e = *a.list[(size_t)i];
        if (e.projectile && e.net_type == NET_KIND_ROCKET) {
            rockets++;
            // Since a rocket's kills are credited through owner_index, this is what gives the
            // builder the frags.
            EXPECT_EQ(e.projectile->owner_index, builder);
        }
    }
    EXPECT_EQ(rockets, 1);
}

TEST_F(Sentry, LightningHitsRaiseItsLevel) {
    a.game.build_sentry();
    const int s = sentry();
    ASSERT_GE(s, 0);
    Constructable& c = *a.list[(size_t)s]->constructable;
    Entity& me = *a.list[(size_t)builder];
    a.list[(size_t)s]->position = vec3(300, 0, 0);
    // The hit test needs a box on the sentry too, or the beam would have nothing to meet.
    give_box(*a.list[(size_t)s]);
    for (int i : {mate, enemy}) a.list[(size_t)i]->position = vec3(0, 5000, 0);  // out of the line
    me.rigid->lookat(a.list[(size_t)s]->position);
    Player& p = a.player(builder);
    p.weapons |= WEAPON_LIGHTNING;
    p.weapon = p.last_weapon = WEAPON_LIGHTNING;
    input_t in = {};
    in.attack = 1;
    // The level follows the points before each hit: 150 or less 1, up to 179 2, then 3.
    const int expected[] = {1, 2, 2, 2, 3};
    for (int level : expected) {
        p.lightning = 1;
        p.reload = 0;
        testing::internal::CaptureStdout();
        a.game.handle_weapons(p, in, builder, false);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.level, level) << c.build_points;
    }
    EXPECT_EQ(c.build_points, 150 + 5 * 8);
}

TEST_F(Sentry, ACancelledBuildFreesBothSlots) {
    const int before = free_dynamic(a);
    a.game.build_sentry();
    const int s = sentry();
    ASSERT_GE(s, 0);
    // The base's index is read before the cancelling, because the sentry's constructable is gone
    // afterwards and nothing else here leads to the base.
    const int base = a.list[(size_t)s]->constructable->base_index;
    EXPECT_EQ(a.list[(size_t)base]->ent_type, ENT_SENTRY_BASE);
    a.engine.input.control = 0;  // let go at once
    testing::internal::CaptureStdout();
    a.game.step_sentry(s);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("building cancelled"), std::string::npos);
    EXPECT_EQ(a.list[(size_t)s]->ent_type, ENT_FREE);
    EXPECT_EQ(a.list[(size_t)base]->ent_type, ENT_FREE);
    EXPECT_EQ(a.list[(size_t)s]->constructable, nullptr);
    EXPECT_EQ(free_dynamic(a), before);
}

TEST_F(Sentry, TheTwelfthBuildIsRefused) {
    // Only the counter is set and no sentry stands in the arena, so the refusal has to come from
    // the count: 11 already built makes this the twelfth.
    a.player(builder).sentry_count = 11;
    testing::internal::CaptureStdout();
    a.game.build_sentry();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Sentry already constructed"), std::string::npos);
    EXPECT_EQ(sentry(), -1);
}

}  // namespace
