#include "entity.h"

#include "rigidbody.h"

Entity::Entity() {}

Entity::~Entity() { reset(); }

void Entity::reset() {
    // A rigid body is also the entity's model: delete the object once.
    if (model == rigid) model = nullptr;
    delete rigid;
    delete model;
    delete keys;
    rigid = nullptr;
    model = nullptr;
    keys = nullptr;
    position = vec3();
    ent_type = 0;
    brush_model = -1;
    leaf = -1;
    trail_count = 0;
    net_type = 0;
    flags = 0;
}
