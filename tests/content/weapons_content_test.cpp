// Weapons on oa_dm1, headless, with the map's real brushes and the engine's own dynamics: every
// weapon hurts a bot it is fired at; a rocket at a wall explodes there and its splash hurts the
// two bots beside the impact once each; a grenade bounces and goes off on its fuse; a rocket at
// one's own feet kills without a frag; and a scripted match of four players firing every weapon
// gives back every slot it took and never runs out of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/quake3.h"
#include "physics/rigidbody.h"
#include "support/headless_game.h"
#include "support/local_shot.h"
#include "support/scratch.h"

namespace {

class Range : public HeadlessGame {
public:
    Quake3* game = nullptr;
    bool ready = false;
    int me = -1;
    std::vector<int> bots;  // filled once they have joined

    explicit Range(const std::string& map) {
        if (!start()) return;
        load(map);
        game = quake3();
        if (!game || !engine.bsp.loaded) return;
        game->bots_paused = true;  // the scripted shots below aim at bots that stand still
        ticks(130);  // the bots join and everyone lands
        game->warmup = false;
        me = engine.find_type(ENT_LOCAL_PLAYER, 0);
        bots = HeadlessGame::bots();
        ready = me >= 0 && bots.size() >= 2;
    }
    Entity& entity(int i) { return *engine.entity_list[(size_t)i]; }
    Player& player(int i) { return *entity(i).player; }
    void put(int i, const vec3& at) {
        entity(i).position = at;
        entity(i).rigid->prev_position = at;
        entity(i).rigid->velocity = vec3();
    }
    bool open_line(const vec3& from, const vec3& to) { return !engine.bsp.trace(from, to).hit; }
    // A horizontal direction from the local player with the first wall at least `near` and at
    // most `far` away (0 for far: open for `near` units); its distance is written out.
    bool find_direction(float near, float far, vec3& dir, float& wall) {
        const vec3 from = entity(me).position;
        for (int k = 0; k < 16; k++) {
            const float a = (float)k * 0.3927f;
            const vec3 d(std::cos(a), 0.0f, std::sin(a));
            if (!open_line(from, from + d * near)) continue;
            if (far <= 0.0f) {
                dir = d;
                wall = near;
                return true;
            }
            if (open_line(from, from + d * far)) continue;
            float lo = near, hi = far;
            for (int s = 0; s < 20; s++) {
                const float mid = 0.5f * (lo + hi);
                (open_line(from, from + d * mid) ? lo : hi) = mid;
            }
            dir = d;
            wall = lo;
            return true;
        }
        return false;
    }
    // The local player's trigger pulled once with that weapon, aimed at a point.
    void fire(unsigned weapon, const vec3& at) {
        Player& p = player(me);
        p.weapons = 0xff;
        p.weapon = p.last_weapon = (unsigned short)weapon;
        p.reload = 0;
        p.bullets = p.shells = p.grenades = p.rockets = p.slugs = p.lightning = p.cells = 10;
        vec3 target = at;
        entity(me).rigid->lookat(target);
        input_t in = {};
        in.attack = 1;
        testing::internal::CaptureStdout();
        game->handle_weapons(p, in, me, false);
        testing::internal::GetCapturedStdout();
    }
    int free_dynamic() {
        int n = 0;
        for (int i = engine.max_player; i < engine.max_dynamic; i++)
            if (entity(i).ent_type == ENT_FREE) n++;
        return n;
    }
};

bool content() { return ScratchMedia::content_available(); }

TEST(WeaponsOnMaps, EveryWeaponHurtsABotItIsFiredAt) {
    if (!content()) GTEST_SKIP() << "OpenArena content is not in media/";
    Range r("oa_dm1");
    ASSERT_TRUE(r.ready);
    vec3 dir;
    float wall = 0.0f;
    ASSERT_TRUE(r.find_direction(260.0f, 0.0f, dir, wall));
    const vec3 from = r.entity(r.me).position;
    const int bot = r.bots[0];
    const struct {
        unsigned weapon;
        float distance;
    } rows[] = {{WEAPON_GAUNTLET, 40}, {WEAPON_MACHINEGUN, 200}, {WEAPON_SHOTGUN, 120}, {WEAPON_GRENADE, 200},
                {WEAPON_ROCKET, 200},  {WEAPON_RAILGUN, 200},     {WEAPON_LIGHTNING, 200}, {WEAPON_PLASMA, 200}};
    for (const auto& row : rows) {
        r.put(r.me, from);
        r.put(bot, from + dir * row.distance);
        r.player(bot).health = 1000;
        r.player(bot).armor = 0;
        r.player(r.me).health = 1000;  // a grenade may roll back
        r.fire(row.weapon, r.entity(bot).position);
        int t = 0;
        for (; t < 400 && r.player(bot).health == 1000; t++) {
            r.put(r.me, from);
            r.ticks(1);
        }
        EXPECT_LT(r.player(bot).health, 1000) << "weapon " << row.weapon;
        r.ticks(150);  // the missile's after-effect runs out
    }
}

TEST(WeaponsOnMaps, ARocketAtAWallExplodesThereAndItsSplashHurtsBothBotsBesideItOnce) {
    if (!content()) GTEST_SKIP() << "OpenArena content is not in media/";
    Range r("oa_dm1");
    ASSERT_TRUE(r.ready);
    vec3 dir;
    float wall = 0.0f;
    ASSERT_TRUE(r.find_direction(150.0f, 700.0f, dir, wall));
    const vec3 from = r.entity(r.me).position;
    const vec3 side = vec3::crossproduct(dir, vec3(0, 1, 0));
    const vec3 impact = from + dir * wall;
    const int a = r.bots[0], b = r.bots[1];
    r.player(r.me).health = 100;
    for (int bot : {a, b}) {
        r.player(bot).health = 100;
        r.player(bot).armor = 0;
    }
    r.put(a, impact - dir * 50.0f + side * 40.0f);
    r.put(b, impact - dir * 50.0f - side * 40.0f);
    r.fire(WEAPON_ROCKET, impact);
    const int rocket = last_projectile(r.engine, 6);
    ASSERT_GE(rocket, 0);
    Projectile* missile = r.entity(rocket).projectile;
    for (int t = 0; t < 300 && missile->armed; t++) {
        r.put(r.me, from);
        r.ticks(1);
    }
    ASSERT_EQ(missile->armed, 0) << "it exploded";
    const vec3 blast = r.entity(rocket).position;
    EXPECT_LT((blast - impact).magnitude(), 40.0f) << "at the wall it was fired at";
    r.ticks(200);
    // 50 splash is 48 in whole thirds, each once however long they stood in it.
    EXPECT_EQ(r.player(a).health, 52);
    EXPECT_EQ(r.player(b).health, 52);
    EXPECT_EQ(r.player(r.me).health, 100) << "the shooter stood out of reach";
}

TEST(WeaponsOnMaps, AGrenadeBouncesThenGoesOffOnItsFuse) {
    if (!content()) GTEST_SKIP() << "OpenArena content is not in media/";
    Range r("oa_dm1");
    ASSERT_TRUE(r.ready);
    vec3 dir;
    float wall = 0.0f;
    ASSERT_TRUE(r.find_direction(150.0f, 700.0f, dir, wall));
    const vec3 from = r.entity(r.me).position;
    r.fire(WEAPON_GRENADE, from + dir * wall);
    const int g = last_projectile(r.engine, 8);
    ASSERT_GE(g, 0);
    Projectile* grenade = r.entity(g).projectile;
    int contacts = 0, t = 0;
    for (; t < 3000 && r.entity(g).projectile == grenade && grenade->armed; t++) {
        r.ticks(1);
        if (r.entity(g).rigid) contacts = std::max(contacts, r.entity(g).rigid->contact_count);
    }
    ASSERT_EQ(r.entity(g).projectile, grenade);
    EXPECT_EQ(grenade->armed, 0) << "it went off";
    EXPECT_GE(contacts, 1) << "after meeting the map";
    EXPECT_GT(t, 120 / 4) << "not before its fuse ran (four players: four fuse calls a tick)";
}

TEST(WeaponsOnMaps, ARocketAtYourOwnFeetKillsWithoutAFrag) {
    if (!content()) GTEST_SKIP() << "OpenArena content is not in media/";
    Range r("oa_dm1");
    ASSERT_TRUE(r.ready);
    Player& p = r.player(r.me);
    p.health = 20;
    p.armor = 0;
    const vec3 from = r.entity(r.me).position;
    r.fire(WEAPON_ROCKET, from + vec3(30, -200, 0));
    r.ticks(200);
    EXPECT_LT(p.health, 1);
    EXPECT_EQ(p.frags, 0);
    EXPECT_EQ(p.deaths, 1);
    EXPECT_TRUE(p.corpse);
}

TEST(WeaponsOnMaps, FourPlayersFiringEveryWeaponGiveEverySlotBack) {
    if (!content()) GTEST_SKIP() << "OpenArena content is not in media/";
    for (const char* map : {"oa_dm1", "oa_ctf2"}) {
        Range r(map);
        ASSERT_TRUE(r.ready) << map;
        const int start = r.free_dynamic();
        std::vector<int> players = r.bots;
        players.push_back(r.me);
        srand(7);
        std::string log;
        const unsigned weapons[] = {WEAPON_MACHINEGUN, WEAPON_SHOTGUN, WEAPON_GRENADE,  WEAPON_ROCKET,
                                    WEAPON_RAILGUN,    WEAPON_LIGHTNING, WEAPON_PLASMA, WEAPON_GAUNTLET};
        // Five minutes of match time: every player fires whenever it may, at a random point, the
        // weapon changing every two seconds.
        for (int t = 0; t < 5 * 60 * 125; t++) {
            const unsigned weapon = weapons[(t / 250) % 8];
            testing::internal::CaptureStdout();
            for (int i : players) {
                Player& p = r.player(i);
                if (p.health <= 0 || p.reload) continue;
                p.weapons = 0xff;
                p.weapon = p.last_weapon = (unsigned short)weapon;
                p.bullets = p.shells = p.grenades = p.rockets = p.slugs = p.lightning = p.cells = 10;
                vec3 target = r.entity(i).position +
                              vec3((float)(rand() % 2000 - 1000), (float)(rand() % 400 - 200), (float)(rand() % 2000 - 1000));
                r.entity(i).rigid->lookat(target);
                input_t in = {};
                in.attack = 1;
                r.game->handle_weapons(p, in, i, false);
            }
            log += testing::internal::GetCapturedStdout();
            log += r.ticks(1);
            if (log.size() > (1u << 20)) log.erase(0, log.size() - 4096);
            EXPECT_EQ(log.find("Unable to find free dynamic entity"), std::string::npos) << map << " tick " << t;
            if (log.find("Unable to find free dynamic entity") != std::string::npos) break;
        }
        // Everyone stops; what was fired and dropped runs out.
        log += r.ticks(4000);
        EXPECT_EQ(r.free_dynamic(), start) << map;
    }
}

}  // namespace
