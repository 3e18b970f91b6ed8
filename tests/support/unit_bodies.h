// Rigid bodies for the unit tests of collision, steering and the integrator: an entity whose
// model is its body's own, as the engine makes them, a box for it, and a vector check.
#pragma once

#include <gtest/gtest.h>

#include "engine/entity.h"
#include "game/player.h"
#include "physics/rigidbody.h"

struct Body {
    Entity ent;
    RigidBody* b;
    explicit Body(const vec3& pos = vec3()) {
        b = new RigidBody(&ent);
        ent.rigid = b;
        ent.model = &b->model;
        ent.position = pos;
    }
    Player* make_player(int health) {  // the entity owns and deletes it
        ent.player = new Player;
        ent.player->entity = &ent;
        ent.player->health = health;
        return ent.player;
    }
};

// The body's eight box corners from its low and high corner.
inline void set_box(RigidBody& b, const vec3& lo, const vec3& hi) {
    for (int k = 0; k < 8; k++)
        b.model.aabb[k] = vec3((k & 4) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 1) ? hi.z : lo.z);
}

// Unit vectors carry the error of the approximate roots, about 0.2 %: callers comparing them
// pass a wider tolerance.
inline void expect_vec(const vec3& got, const vec3& want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}
