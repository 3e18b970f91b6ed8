// The physical state of every moving entity.
#pragma once

#include "model.h"

class Entity;

class RigidBody : public Model {
public:
    Entity* entity = nullptr;
    vec3 velocity;
    vec3 angular_velocity;
    float mass = 1.0f;
    unsigned short body_flags = 0;

    explicit RigidBody(Entity* owner = nullptr);
    ~RigidBody() override;
};
