/*
 * Keeps the owner's pointer; the destructor body does not delete it.
 */
#include "rigidbody.h"

RigidBody::RigidBody(Entity* owner) : entity(owner) {}
RigidBody::~RigidBody() {}
