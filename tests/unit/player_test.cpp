// The player component: its start-up state for each kind of player, weapon cycling over held sets,
// the strongest-weapon choice, respawn, reset and death, the view weapon drawn for a selection, and
// the bounds of its text and path buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/entity.h"
#include "game/player.h"
#include "game/quake3_assets.h"
#include "physics/rigidbody.h"
#include "render/graphics.h"
#include "render/model.h"

namespace {

const unsigned short G = WEAPON_GAUNTLET, MG = WEAPON_MACHINEGUN, SG = WEAPON_SHOTGUN, GL = WEAPON_GRENADE,
                     RL = WEAPON_ROCKET, RG = WEAPON_RAILGUN, LG = WEAPON_LIGHTNING, PG = WEAPON_PLASMA;
const unsigned char ALL = 0xff;

// Game models whose view-weapon slots each draw a different number of triangles: model 19 + k
// draws k + 1, so the count tells which one was drawn.
struct GameModels {
    Model list[game_model_count];
    GameModels() {
        for (int k = 0; k < weapon_count; k++) {
            Model& m = list[GAME_MODEL_VIEW_WEAPON_FIRST + k];
            m.num_vertices = 3;
            m.num_indices = 3 * (k + 1);
            m.texture = 100 + k;
        }
    }
};

struct cycle_case_t {
    unsigned char held;
    unsigned short from;
    bool up;
    unsigned short expected;
};

TEST(PlayerWeapons, CyclingOverHeldSets) {
    const cycle_case_t cases[] = {
        // up
        {G, 0, true, G},                  // gauntlet only: the gauntlet, not a machinegun not held
        {G | MG, 0, true, MG},
        {0, 0, true, 0},                  // nothing held: nothing selected
        {SG | RL, 0, true, SG},
        {G, G, true, G},
        {G | MG | SG, MG, true, SG},
        {G | RL, G, true, RL},            // skips what is not held
        {RL | LG | RG, RL, true, LG},     // lightning gun before railgun
        {LG | RG, LG, true, RG},
        {ALL, PG, true, PG},              // no wrap at the top
        {G | MG, MG, true, MG},
        // down
        {G, 0, false, G},
        {0, 0, false, 0},
        {G | MG, 0, false, MG},
        {ALL, 0, false, PG},
        {G | MG | GL | SG | RG, RG, false, SG},  // the grenade launcher is skipped from the railgun
        {MG | GL | PG, PG, false, MG},           // and from the plasma gun
        {GL | PG, PG, false, PG},                // nothing else held: stays
        {ALL, PG, false, RG},
        {ALL, RG, false, LG},
        {LG | RL | MG, LG, false, RL},
        {GL | RL, RL, false, GL},
        {GL | SG, GL, false, SG},
        {G | SG, SG, false, G},                  // no machinegun held: the gauntlet
        {MG | SG, SG, false, MG},
        {G | MG, MG, false, G},
        {MG, MG, false, MG},
        {ALL, G, false, G},
    };
    for (const cycle_case_t& c : cases) {
        Player p;
        p.weapons = c.held;
        p.weapon = c.from;
        if (c.up)
            p.change_weapon_up();
        else
            p.change_weapon_down();
        EXPECT_EQ(p.weapon, c.expected) << "held " << (int)c.held << " from " << c.from << (c.up ? " up" : " down");
    }
}

// Over every held set and every starting selection, a step selects a held weapon or changes nothing.
TEST(PlayerWeapons, NeverSelectsAWeaponNotHeld) {
    const unsigned short starts[] = {0, G, MG, SG, GL, RL, RG, LG, PG};
    for (int held = 0; held < 256; held++) {
        for (unsigned short from : starts) {
            for (bool up : {true, false}) {
                Player p;
                p.weapons = (unsigned char)held;
                p.weapon = from;
                up ? p.change_weapon_up() : p.change_weapon_down();
                ASSERT_TRUE(p.weapon == from || (p.weapon & held)) << "held " << held << " from " << from;
                // From nothing, anything held gets selected.
                if (from == 0 && held) {
                    ASSERT_NE(p.weapon, 0) << "held " << held << (up ? " up" : " down");
                }
            }
        }
    }
}

TEST(PlayerWeapons, ReloadBlocksCycling) {
    Player p;
    p.weapons = ALL;
    p.weapon = SG;
    p.reload = 1;
    p.change_weapon_up();
    p.change_weapon_down();
    EXPECT_EQ(p.weapon, SG);
}

TEST(PlayerWeapons, BestWeaponNeedsAmmunition) {
    Player p;
    p.weapons = ALL;
    p.weapon = G;
    p.rockets = p.slugs = p.cells = p.lightning = p.grenades = p.shells = p.bullets = 0;
    p.best_weapon();
    EXPECT_EQ(p.weapon, G);  // nothing has ammunition: stays
    p.rockets = 1;
    p.best_weapon();
    EXPECT_EQ(p.weapon, RL);  // railgun without slugs is passed over
    p.slugs = 3;
    p.best_weapon();
    EXPECT_EQ(p.weapon, RG);
    p.weapons = G | MG | SG;  // plenty of rockets and slugs, but those guns are not held
    p.shells = 2;
    p.best_weapon();
    EXPECT_EQ(p.weapon, SG);
}

TEST(PlayerWeapons, EachSelectionDrawsItsOwnViewModel) {
    GameModels game;
    Entity e;
    Player p(&e, 21, TEAM_NONE, ENT_LOCAL_PLAYER, game.list);
    // bit -> view model index (game model - 19): railgun is model 25 and the lightning gun 24.
    const struct {
        unsigned short bit;
        int view;
    } rows[] = {{G, 0}, {MG, 1}, {SG, 2}, {GL, 3}, {RL, 4}, {RG, 6}, {LG, 5}, {PG, 7}};
    for (auto r : rows) {
        Graphics gfx;
        p.weapon = r.bit;
        p.render_weapon(gfx);
        EXPECT_EQ(gfx.triangles, r.view + 1) << "weapon " << r.bit;
        EXPECT_EQ(weapon_info(r.bit)->view_model, GAME_MODEL_VIEW_WEAPON_FIRST + r.view);
    }
    Graphics gfx;
    p.weapon = 0;
    p.render_weapon(gfx);
    EXPECT_EQ(gfx.drawcalls, 0);
}

struct type_case_t {
    entity_type_t entity_type;
    playertype_t expected_type;
    int expected_code;  // the owner's type code afterwards (it starts at 0)
};

TEST(PlayerStart, InitialValuesForEachPlayerType) {
    const type_case_t cases[] = {
        {ENT_LOCAL_PLAYER, PLAYER_LOCAL, ENT_LOCAL_PLAYER},
        {ENT_REMOTE_PLAYER, PLAYER_REMOTE, ENT_REMOTE_PLAYER},
        {ENT_BOT, PLAYER_NONE, 0},         // the creator sets type and code
        {ENT_NET_CLIENT, PLAYER_NONE, 0},
        {ENT_LOCAL_SPECTATOR, PLAYER_NONE, 0},
    };
    GameModels game;
    for (const type_case_t& c : cases) {
        SCOPED_TRACE(c.entity_type);
        Entity e;
        Player p(&e, 7, TEAM_RED, c.entity_type, game.list);
        EXPECT_EQ(p.type, c.expected_type);
        EXPECT_EQ(e.ent_type, c.expected_code);
        EXPECT_EQ(p.entity, &e);
        EXPECT_EQ(p.model, 7);
        EXPECT_STREQ(p.model_name, "hunter");
        EXPECT_EQ(p.team, TEAM_RED);
        EXPECT_EQ(p.health, 125);
        EXPECT_EQ(p.armor, 0);
        EXPECT_EQ(p.weapons, G | MG);
        EXPECT_EQ(p.weapon, MG);
        EXPECT_EQ(p.bullets, 50);
        EXPECT_EQ(p.rockets + p.grenades + p.slugs + p.shells + p.lightning + p.cells + p.bfg, 0);
        EXPECT_EQ(p.has_flag + p.has_medkit + p.has_teleporter, 0);
        EXPECT_GE(p.idle_sound_timer, 2500);
        EXPECT_LE(p.idle_sound_timer, 2500 + 9 * 125);
        EXPECT_EQ(p.idle_sound_timer % 125, 0);
        EXPECT_EQ(p.sources[0], -1);
        EXPECT_EQ(p.sources[1], -1);
        EXPECT_FLOAT_EQ(p.zoom, 4.0f);
        EXPECT_STREQ(p.name, "UnnamedPlayer");
        EXPECT_STREQ(p.unreachable, "");
        EXPECT_EQ(p.bot_state, BOT_IDLE);
        EXPECT_EQ(p.move_state, MOVE_STANDING);
        ASSERT_NE(p.path.nodes, nullptr);
        EXPECT_EQ(p.path.capacity * (int)sizeof(int), 256);
        EXPECT_EQ(p.path.count, 0);
        EXPECT_EQ(p.path.position, 0);
        for (int k = 0; k < weapon_count; k++) {
            EXPECT_EQ(p.view_weapon[k].texture, 100 + k);
            EXPECT_EQ(p.view_weapon[k].entity, &e);
        }
    }
}

// What the bodies and the movement rules read keeps its values in a bare player.
TEST(PlayerStart, BarePlayerKeepsMovementTuning) {
    Player p;
    EXPECT_EQ(p.entity, nullptr);
    EXPECT_EQ(p.health, 125);
    EXPECT_EQ(p.toucher, nullptr);
    EXPECT_EQ(p.haste, 0);
    EXPECT_FLOAT_EQ(p.haste_factor, 2.0f);
    EXPECT_FLOAT_EQ(p.ground_accel, 0.25f);
    EXPECT_FLOAT_EQ(p.air_accel, 0.5f);
    EXPECT_FLOAT_EQ(p.ground_speed, 3.0f);
    EXPECT_FLOAT_EQ(p.top_speed, 5.5f);
    EXPECT_FLOAT_EQ(p.air_control, 0.25f);
    EXPECT_EQ(p.jumppad_cooldown, 0);
}

// A player in the middle of a life: everything respawn, reset and kill touch is away from its start.
void dirty(Player& p, Entity& other) {
    p.health = 3;
    p.armor = 80;
    p.weapons = ALL;
    p.weapon = PG;
    p.rockets = p.grenades = p.slugs = p.shells = p.bullets = p.lightning = p.cells = p.bfg = 7;
    p.has_flag = p.has_medkit = p.has_teleporter = 1;
    p.reload = 9;
    p.use_cooldown = p.teleport_cooldown = p.invis = p.alive_ticks = p.quad = 11;
    p.air = p.flight = p.regen = p.haste = 12;
    p.toucher = &other;
    p.move_state = MOVE_FIRING;
    p.bot_state = BOT_ATTACK;
    p.falling_said = true;
    p.frags = p.deaths = p.hits = p.shots = p.impressives = p.excellents = p.gauntlets = 4;
    p.sentry_count = 5;
    RigidBody& b = *p.entity->rigid;
    b.velocity = vec3(1, 2, 3);
    b.force = vec3(4, 5, 6);
    b.touched_models.add(3);
    b.set_flag(BODY_IN_LAVA, true);
    b.set_flag(BODY_IN_SLIME, true);
}

struct Living : ::testing::Test {
    Entity e, other;
    Player* p = nullptr;
    void SetUp() override {
        e.rigid = new RigidBody(&e);
        e.model = &e.rigid->model;
        p = new Player(&e, 0, TEAM_BLUE, ENT_BOT, nullptr);
        e.player = p;
        dirty(*p, other);
    }
};

TEST_F(Living, RespawnRestoresTheStartOfALife) {
    p->respawn();
    EXPECT_EQ(p->health, 100);
    EXPECT_EQ(p->armor, 0);
    EXPECT_EQ(p->weapons, G | MG);
    EXPECT_EQ(p->weapon, MG);
    EXPECT_EQ(p->bullets, 50);
    EXPECT_EQ(p->rockets + p->grenades + p->slugs + p->shells + p->lightning + p->cells + p->bfg, 0);
    EXPECT_EQ(p->has_flag, 0);
    EXPECT_EQ(p->has_medkit, 0);
    EXPECT_EQ(p->has_teleporter, 0);
    EXPECT_EQ(p->reload + p->use_cooldown + p->teleport_cooldown + p->invis + p->alive_ticks + p->quad, 0);
    EXPECT_EQ(p->air + p->flight + p->regen + p->haste, 0);
    EXPECT_EQ(p->toucher, nullptr);
    EXPECT_EQ(p->move_state, MOVE_STANDING);
    EXPECT_EQ(p->bot_state, BOT_IDLE);
    EXPECT_FALSE(p->falling_said);
    const RigidBody& b = *e.rigid;
    EXPECT_EQ(b.velocity.x + b.velocity.y + b.velocity.z, 0.0f);
    EXPECT_EQ(b.force.x + b.force.y + b.force.z, 0.0f);
    EXPECT_EQ(b.touched_models.count, 0);
    EXPECT_FALSE(b.flag(BODY_IN_LAVA));
    EXPECT_FALSE(b.flag(BODY_IN_SLIME));
    EXPECT_TRUE(b.flag(BODY_GRAVITY));  // other body bits are left alone
    // The match statistics and the sentry count outlive a death.
    EXPECT_EQ(p->frags, 4);
    EXPECT_EQ(p->gauntlets, 4);
    EXPECT_EQ(p->sentry_count, 5);
}

TEST_F(Living, ResetAlsoClearsTheStatisticsButNotSentries) {
    p->reset();
    EXPECT_EQ(p->weapon, MG);
    EXPECT_EQ(p->has_flag + p->has_medkit + p->has_teleporter, 0);
    EXPECT_EQ(p->frags + p->deaths + p->hits + p->shots + p->impressives + p->excellents + p->gauntlets, 0);
    EXPECT_EQ(p->sentry_count, 5);
}

TEST_F(Living, KillLeavesNothingHeldAndTheRespawnDelay) {
    p->kill();
    EXPECT_EQ(p->weapons, 0);
    EXPECT_EQ(p->weapon, 0);
    EXPECT_EQ(p->reload, 120);
    EXPECT_EQ(p->move_state, MOVE_DEAD);
    EXPECT_EQ(p->has_flag, 0);
    EXPECT_EQ(p->has_medkit, 0);
    EXPECT_EQ(p->has_teleporter, 0);
    // A corpse cannot pick a weapon, even once the delay is over.
    p->reload = 0;
    p->change_weapon_up();
    p->change_weapon_down();
    EXPECT_EQ(p->weapon, 0);
}

TEST(PlayerBuffers, NameIsCutToItsBuffer) {
    Player p;
    std::string long_name(300, 'x');
    p.set_name(long_name.c_str());
    EXPECT_EQ(strlen(p.name), (size_t)Player::name_size - 1);
    p.set_name("Keel Hauler");
    EXPECT_STREQ(p.name, "Keel Hauler");
    Player q(nullptr, 99, TEAM_NONE, ENT_BOT, nullptr);  // a model index off the table names nothing
    EXPECT_STREQ(q.model_name, "");
}

TEST(PlayerBuffers, UnreachableListStaysInsideItsBuffer) {
    Player p;
    p.add_unreachable("item_health_large");
    p.add_unreachable("weapon_railgun");
    EXPECT_STREQ(p.unreachable, "item_health_large weapon_railgun ");
    EXPECT_TRUE(p.is_unreachable("weapon_railgun"));
    EXPECT_TRUE(p.is_unreachable("item_health_large"));
    EXPECT_FALSE(p.is_unreachable("item_health"));  // whole names only
    EXPECT_FALSE(p.is_unreachable("railgun"));
    // Many failures: the list empties itself at its limit and never reaches the end.
    std::string name(63, 'c');
    bool emptied = false;
    size_t last = strlen(p.unreachable);
    for (int i = 0; i < 100; i++) {
        p.add_unreachable(name.c_str());
        size_t now = strlen(p.unreachable);
        ASSERT_LT(now, (size_t)Player::unreachable_size);
        if (now < last) emptied = true;
        last = now;
    }
    EXPECT_TRUE(emptied);
    // A name longer than the whole list is cut, not written past the end.
    std::string huge(3000, 'h');
    p.add_unreachable(huge.c_str());
    EXPECT_EQ(strlen(p.unreachable), (size_t)Player::unreachable_size - 1);
}

TEST(PlayerBuffers, PathBufferHoldsARouteOverEveryNode) {
    Player p;
    EXPECT_TRUE(p.reserve_path(10));  // fits the first buffer
    EXPECT_EQ(p.path.capacity, Player::initial_path_capacity);
    EXPECT_TRUE(p.reserve_path(300));
    ASSERT_EQ(p.path.capacity, 301);  // node count + 1
    for (int i = 0; i < 301; i++) p.path.nodes[i] = i;  // the sanitizer build checks the room
    EXPECT_EQ(p.path.nodes[300], 300);
    EXPECT_FALSE(p.reserve_path(-1));
    EXPECT_EQ(p.path.capacity, 301);
}

}  // namespace
