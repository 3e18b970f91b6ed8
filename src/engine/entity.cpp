/*
 * Frees the components an entity slot owns and clears the slot for reuse; destruction runs the
 * same reset first.
 */
#include "engine/entity.h"

#include "game/constructable.h"
#include "render/light.h"
#include "game/player.h"
#include "game/portal_camera.h"
#include "game/projectile.h"
#include "physics/rigidbody.h"
#include "sound/speaker.h"
#include "game/trigger.h"

Entity::Entity() {}

Entity::~Entity() {
    // reset leaves constructable alone, so the destructor deletes it separately.
    reset();
    delete constructable;
    constructable = nullptr;
}

void Entity::reset() {
    delete light;
    // The body's own model goes with the body.
    if (separate_model()) delete model;
    // Must come after the separate_model test, which reads rigid to tell whether the model is the
    // body's own member.
    delete rigid;
    delete speaker;
    delete trigger;
    delete projectile;
    delete player;
    delete mover;
    delete keys;
    delete portal_camera;

    position = vec3();
    net_type = NET_NONE;
    rigid = nullptr;
    model = nullptr;
    projectile = nullptr;
    player = nullptr;
    keys = nullptr;
    trigger = nullptr;
    light = nullptr;
    speaker = nullptr;
    mover = nullptr;
    portal_camera = nullptr;
    brush_model = -1;
    flags &= (unsigned char)~(ENT_VISIBLE | ENT_TRAIL);
}

bool Entity::separate_model() const { return model && !(rigid && model == &rigid->model); }
