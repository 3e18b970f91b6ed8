// The player movement rules: which mode a body moves by, ground acceleration with its periodic
// speed cap, jumping and its cooldown, walking and crouching, air, flight and water moves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/entity.h"
#include "engine/frame.h"
#include "game/player.h"
#include "physics/rigidbody.h"

namespace {

// A player's entity. The body looks along +z with y up: forward adds (0, 0, 1), left (1, 0, 0).
struct PlayerBody {
    Entity ent;
    RigidBody* b;
    Player* p;
    PlayerBody() {
        b = new RigidBody(&ent);
        ent.rigid = b;
        ent.model = &b->model;
        p = new Player;
        p->entity = &ent;
        ent.player = p;
        b->set_flag(BODY_PLAYER, true);
    }
    // Looks along +z tilted up by `pitch` radians.
    void look(float pitch) {
        vec3 view(0, sinf(pitch), cosf(pitch)), up(0, cosf(pitch), -sinf(pitch));
        vec3 right = vec3::crossproduct(up, view);
        b->model.orientation = matrix3(right.x, right.y, right.z, up.x, up.y, up.z, view.x, view.y, view.z);
    }
};

input_t keys(std::initializer_list<unsigned char input_t::*> held) {
    input_t in = {};
    for (auto k : held) in.*k = 1;
    return in;
}

float horizontal(const vec3& v) { return sqrtf(v.x * v.x + v.z * v.z); }

class Movement : public ::testing::Test {
protected:
    void SetUp() override { movement_memory = movement_memory_t(); }
};

TEST_F(Movement, NothingMovesWithoutAPlayer) {
    Entity ent;
    RigidBody* b = new RigidBody(&ent);
    ent.rigid = b;
    ent.model = &b->model;
    b->set_flag(BODY_ON_GROUND, true);
    b->set_flag(BODY_ASLEEP, true);
    b->jump_cooldown = 5;
    input_t in = keys({&input_t::moveup, &input_t::jump});
    EXPECT_FALSE(b->move(in, 1.0f));
    EXPECT_FALSE(b->move_up(1.0f));
    b->air_move(in, 1.0f);
    b->water_move(in, 1.0f);
    b->flight_move(in, 1.0f);
    EXPECT_FALSE(b->ground_move(in, 1.0f));
    EXPECT_EQ(b->velocity.magnitude_sq(), 0.0f);
    EXPECT_EQ(b->jump_cooldown, 5);
    EXPECT_TRUE(b->flag(BODY_ASLEEP));
}

// The jump key tells the modes apart: a ground jump adds 2.73, water 0.25, flight 0.25 twice,
// and the air nothing.
TEST_F(Movement, ModeChoice) {
    const float jump = 3.0f * 0.65f * 1.4f;
    struct Case {
        const char* name;
        unsigned short flags;
        float water_depth;
        float factor;
        float vy;
        bool jumped;
    } cases[] = {
        {"ground", BODY_ON_GROUND, 0, 1, jump, true},
        {"air", 0, 0, 1, 0, false},
        {"water", BODY_IN_WATER | BODY_ON_GROUND, 100, 1, 0.25f, false},
        {"deep water report: ground", BODY_IN_WATER | BODY_ON_GROUND, 2048, 1, jump, true},
        {"deep water report: air", BODY_IN_WATER, 2048, 1, 0, false},
        {"flight", BODY_FLIGHT | BODY_IN_WATER | BODY_ON_GROUND, 100, 1, 0.5f, false},
        {"flight with haste", BODY_FLIGHT, 0, 2, 1.0f, false},
        {"noclip takes factor 5", BODY_NOCLIP | BODY_FLIGHT | BODY_ON_GROUND, 0, 1, 2.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerBody pb;
        pb.b->body_flags = (unsigned short)(BODY_PLAYER | BODY_ASLEEP | c.flags);
        pb.b->water_depth = c.water_depth;
        input_t in = keys({&input_t::jump});
        EXPECT_EQ(pb.b->move(in, c.factor), c.jumped);
        EXPECT_NEAR(pb.b->velocity.y, c.vy, 1e-6f);
        EXPECT_FALSE(pb.b->flag(BODY_ASLEEP));  // every mode wakes the body
    }
}

TEST_F(Movement, GroundAccelerationAndThePeriodicSpeedCap) {
    PlayerBody pb;
    pb.b->set_flag(BODY_ON_GROUND, true);
    input_t in = keys({&input_t::moveup});
    std::vector<int> capped;
    float before = 0;
    for (int call = 1; call <= 45; call++) {
        pb.b->move(in, 1.0f);
        float h = horizontal(pb.b->velocity);
        if (h < before) {
            capped.push_back(call);
            EXPECT_NEAR(h, 3.0f, 1e-4f) << "call " << call;
        } else {
            EXPECT_NEAR(h - before, 0.25f, 1e-5f) << "call " << call;
        }
        before = h;
    }
    EXPECT_EQ(pb.b->velocity.y, 0.0f);
    // Above 3.0 from call 13 on; the 10th such call caps, then every 9th.
    EXPECT_EQ(capped, (std::vector<int>{22, 31, 40}));
    EXPECT_EQ(pb.p->top_speed, 5.5f);
    pb.b->move(in, 2.0f);
    EXPECT_EQ(pb.p->top_speed, 11.0f);  // every ground move sets it from the factor
}

TEST_F(Movement, OverSpeedCountIsSharedByEveryBody) {
    PlayerBody a, b;
    for (PlayerBody* pb : {&a, &b}) {
        pb->b->set_flag(BODY_ON_GROUND, true);
        pb->b->velocity = vec3(0, 0, 4);
    }
    input_t none = {};
    // Nine over-speed calls between them (the released keys halve the speed afterwards)...
    for (int i = 0; i < 9; i++) {
        PlayerBody& pb = i % 2 ? b : a;
        pb.b->velocity = vec3(0, 0, 4);
        pb.b->move(none, 1.0f);
        EXPECT_NEAR(pb.b->velocity.z, 2.0f, 1e-5f);
    }
    EXPECT_EQ(movement_memory.two_frames, 9);
    // ...so the tenth caps, although this body has had only four: 4 -> 3, halved 1.5.
    b.b->velocity = vec3(0, 0, 4);
    b.b->move(none, 1.0f);
    EXPECT_NEAR(b.b->velocity.z, 1.5f, 1e-5f);
    EXPECT_EQ(movement_memory.two_frames, 1);
}

TEST_F(Movement, ForwardOnTheGroundTakesTheHorizontalPartOfTheView) {
    PlayerBody pb;
    pb.look(0.5f);  // looking up
    pb.b->set_flag(BODY_ON_GROUND, true);
    input_t in = keys({&input_t::moveup});
    pb.b->move(in, 1.0f);
    EXPECT_NEAR(pb.b->velocity.z, 0.25f * cosf(0.5f), 1e-3f);  // not renormalised
    EXPECT_EQ(pb.b->velocity.y, 0.0f);
    // Flying, the same key climbs along the view.
    PlayerBody fly;
    fly.look(0.5f);
    fly.b->set_flag(BODY_FLIGHT, true);
    fly.b->move(in, 1.0f);
    EXPECT_NEAR(fly.b->velocity.y, 0.25f * sinf(0.5f), 1e-3f);
    EXPECT_NEAR(fly.b->velocity.z, 0.25f * cosf(0.5f), 1e-3f);
}

TEST_F(Movement, JumpAndItsCooldown) {
    PlayerBody pb;
    pb.b->set_flag(BODY_ON_GROUND, true);
    input_t in = keys({&input_t::jump, &input_t::moveup});
    ASSERT_TRUE(pb.b->move(in, 1.0f));
    EXPECT_NEAR(pb.b->velocity.y, 2.73f, 1e-6f);
    EXPECT_NEAR(pb.b->velocity.z, 0.25f + 1.25f, 1e-6f);  // the held direction joins the jump
    EXPECT_EQ(pb.b->jump_cooldown, 37);
    // Held on, the next jump comes 37 movement calls later (of any mode: the cooldown counts in
    // the air too).
    input_t jump = keys({&input_t::jump});
    for (int call = 1; call < 37; call++) {
        pb.b->set_flag(BODY_ON_GROUND, call % 2 == 0);
        ASSERT_FALSE(pb.b->move(jump, 1.0f)) << "call " << call;
    }
    pb.b->set_flag(BODY_ON_GROUND, true);
    EXPECT_TRUE(pb.b->move(jump, 1.0f));
    EXPECT_EQ(pb.b->jump_cooldown, 37);
    // Jumping while ducking pushes down as well.
    PlayerBody duck;
    duck.b->set_flag(BODY_ON_GROUND, true);
    input_t both = keys({&input_t::jump, &input_t::duck});
    EXPECT_TRUE(duck.b->move(both, 1.0f));
    EXPECT_NEAR(duck.b->velocity.y, -0.25f + 2.73f - 1.25f, 1e-5f);
}

// Walking or crouching halves the ground, flight and water moves, not the air move.
TEST_F(Movement, WalkAndCrouchHalving) {
    struct Case {
        const char* name;
        unsigned short flags;
        float normal, halved;
    } cases[] = {
        {"ground", BODY_ON_GROUND, 0.25f, 0.125f},
        {"air", 0, 0.125f, 0.125f},
        {"flight", BODY_FLIGHT, 0.25f, 0.125f},
        {"water", BODY_IN_WATER, 0.125f, 0.0625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int how = 0; how < 3; how++) {  // 0 plain, 1 walk key, 2 crouched
            PlayerBody pb;
            pb.b->body_flags |= c.flags;
            pb.b->water_depth = 10;
            input_t in = keys({&input_t::moveleft});
            in.walk = how == 1;
            pb.b->crouch_height = how == 2 ? -25 : 0;
            pb.b->move(in, 1.0f);
            EXPECT_NEAR(pb.b->velocity.x, how ? c.halved : c.normal, 1e-6f) << "how " << how;
            EXPECT_NEAR(pb.b->wish_dir.x, 1.0f, 1e-6f);
        }
    }
}

// With no key held every mode halves the horizontal speed; water halves the vertical too.
TEST_F(Movement, ReleasedKeysHalveTheSpeed) {
    struct Case {
        const char* name;
        unsigned short flags;
        float vy;
    } cases[] = {
        {"ground", BODY_ON_GROUND, 1.0f},
        {"air", 0, 1.0f},
        {"flight", BODY_FLIGHT, 1.0f},
        {"noclip", BODY_NOCLIP, 1.0f},
        {"water", BODY_IN_WATER, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerBody pb;
        pb.b->body_flags |= c.flags;
        pb.b->water_depth = 10;
        pb.b->velocity = vec3(1.5f, 1, -1.5f);
        input_t none = {};
        pb.b->move(none, 1.0f);
        EXPECT_NEAR(pb.b->velocity.x, 0.75f, 1e-6f);
        EXPECT_NEAR(pb.b->velocity.z, -0.75f, 1e-6f);
        EXPECT_NEAR(pb.b->velocity.y, c.vy, 1e-6f);
    }
}

TEST_F(Movement, WaterSwimsUpAndDownAndCapsAtHalfTopSpeed) {
    PlayerBody pb;
    pb.b->set_flag(BODY_IN_WATER, true);
    pb.b->water_depth = 40;
    pb.b->velocity = vec3(5, 1, 0);
    input_t in = keys({&input_t::moveup, &input_t::jump});
    pb.b->move(in, 1.0f);
    EXPECT_NEAR(horizontal(pb.b->velocity), 0.5f * 5.5f, 1e-3f);
    EXPECT_NEAR(pb.b->velocity.y, 1.25f, 1e-6f);  // jump swims up by ground_accel, wish_dir unchanged
    EXPECT_EQ(pb.b->wish_dir.y, 0.0f);
    input_t down = keys({&input_t::duck});
    pb.b->move(down, 1.0f);
    EXPECT_NEAR(pb.b->velocity.y, 1.0f, 1e-6f);
}

TEST_F(Movement, AirCapAndTheHoppedCapForEveryBody) {
    PlayerBody a;
    a.b->velocity = vec3(0, -3, 6);
    input_t forward = keys({&input_t::moveup});
    a.b->move(forward, 1.0f);
    EXPECT_NEAR(horizontal(a.b->velocity), 5.5f, 1e-3f);
    EXPECT_EQ(a.b->velocity.y, -3.0f);  // the air move stays horizontal
    EXPECT_FALSE(movement_memory.air_hopped);

    // Two directions at once switch to the hopped cap, which then holds for every body.
    input_t diagonal = keys({&input_t::moveup, &input_t::moveleft});
    a.b->move(diagonal, 1.0f);
    EXPECT_TRUE(movement_memory.air_hopped);
    PlayerBody b;
    b.b->velocity = vec3(0, 0, 6);
    b.b->move(forward, 1.0f);
    float h = 6.125f;
    EXPECT_NEAR(horizontal(b.b->velocity), h * 5.5f / (h - 0.6f), 1e-3f);
    // Held on, the speed settles about 0.6 above top_speed.
    for (int i = 0; i < 200; i++) b.b->move(forward, 1.0f);
    EXPECT_NEAR(horizontal(b.b->velocity), 6.1f, 0.1f);
    EXPECT_FALSE(movement_memory.flight_hopped);  // flight keeps its own
}

TEST_F(Movement, JumpPadPushIsCappedAtTopSpeedNotGroundSpeed) {
    PlayerBody pb;
    pb.b->set_flag(BODY_ON_GROUND, true);
    pb.p->jumppad_cooldown = 62;
    movement_memory.two_frames = 20;
    pb.b->velocity = vec3(0, 0, 8);
    input_t in = keys({&input_t::moveup});
    pb.b->move(in, 1.0f);
    EXPECT_NEAR(horizontal(pb.b->velocity), 5.5f, 1e-3f);
    EXPECT_EQ(movement_memory.two_frames, 21);  // counted, but no ground cap during the push
}

TEST_F(Movement, SingleKeyForms) {
    struct Case {
        const char* name;
        bool (RigidBody::*move)(float);
        vec3 wish;
        float vy;
    } cases[] = {
        {"forward", &RigidBody::move_forward, vec3(0, 0, 1), 0},
        {"backward", &RigidBody::move_backward, vec3(0, 0, -1), 0},
        {"left", &RigidBody::move_left, vec3(1, 0, 0), 0},
        {"right", &RigidBody::move_right, vec3(-1, 0, 0), 0},
        {"up", &RigidBody::move_up, vec3(), 2.73f},
        {"down", &RigidBody::move_down, vec3(0, -1, 0), -0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerBody pb;
        pb.b->set_flag(BODY_ON_GROUND, true);
        EXPECT_EQ((pb.b->*c.move)(1.0f), c.vy > 1.0f);
        EXPECT_NEAR(pb.b->wish_dir.x, c.wish.x, 1e-6f);
        EXPECT_NEAR(pb.b->wish_dir.y, c.wish.y, 1e-6f);
        EXPECT_NEAR(pb.b->wish_dir.z, c.wish.z, 1e-6f);
        EXPECT_NEAR(pb.b->velocity.y, c.vy, 1e-5f);
    }
}

}  // namespace
