/*
 * Moves a body through the world: forces become motion, contacts become impulses, and player keys
 * or steering targets become velocity and force. The position lives in the entity while the
 * orientation lives in the model, so much of this code has to cope with a body that has no entity.
 * load calls recalc to derive mass and inertia from the model's box; integrate and the impulses
 * divide by that mass. integrate saves the pose before it changes it, and the collision tests
 * apply an impulse and then call undo_step to return there. Movement and the train controller also
 * use movement_memory and pid_memory, which are shared by all bodies.
 */
#include "physics/rigidbody.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/entity.h"
#include "engine/frame.h"
#include "game/player.h"

namespace {

const float gravity_accel = 13.72f;
const float metres_per_world_unit = 0.0047348486f;  // 1 / 211.2
const float vertical_speed_limit = 10.0f;
const float speed_scale_limit = 800.0f;

// Pushing two bodies apart: below this distance no direction exists, and the added speed is capped
// so near-coincident bodies cannot be thrown to absurd speeds.
const float push_min_distance = 0.01f;
const float push_max_speed = 10.0f;

matrix3 diagonal(float a, float b, float c) { return matrix3(a, 0, 0, 0, b, 0, 0, 0, c); }

void set_rows(matrix3& m, const vec3& r0, const vec3& r1, const vec3& r2) {
    m = matrix3(r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z);
}

// Takes a copy, since normalize changes the vector it is called on.
vec3 normalized(vec3 v) { return v.normalize(); }

}  // namespace

void init_pid(pid_state_t* s) {
    s->prev_position = vec3();
    s->integral = vec3();
    // A minimum of 0 switches off the lower limit in update_pid, and ki = 0 means the integral is
    // gathered but adds no force.
    s->integral_min = 0.0f;
    s->integral_max = 800.0f;
    s->ki = 0.0f;
    s->kp = 100.0f;
    s->kd = 250.0f;
}

RigidBody::RigidBody(Entity* owner) : entity(owner), model(owner) {
    // A cube of 10 world units per side with the default mass.
    const float side = 0.047348484f;
    // Inverse of a solid cube's inertia, m * (s * s + s * s) / 12, with the side of 10 / 211.2 in
    // metres.
    float k = 12.0f / (mass * 2.0f * side * side);
    inv_inertia = diagonal(k, k, k);
    // Zero until the first integrate fills it in, so before that neither torque nor an impulse can
    // turn the body.
    inv_inertia_world = diagonal(0, 0, 0);
    prev_orientation = model.orientation;
    // Both point into this object's own array, so train_follow_path has a target to read before
    // any path is set.
    path_target = &path_points[0];
    path_next = &path_points[1];
    init_pid(&pid);
}

RigidBody::~RigidBody() {}

bool RigidBody::load(Graphics& gfx, const char* base) {
    // recalc needs the box of the loaded model; after a failed load the mass and inertia stay as
    // they were.
    if (!model.load(gfx, base)) return false;
    recalc();
    return true;
}

// Mass and inertia are not taken over; they keep this body's values until recalc runs.
void RigidBody::clone(RigidBody& source) {
    model.clone(source.model);
    set_flag(BODY_GRAVITY, source.flag(BODY_GRAVITY));
    angular_velocity = source.angular_velocity;
}

void RigidBody::recalc() {
    // Corner 0 is the minimum and corner 7 the maximum of the box.
    float dx = model.aabb[7].x - model.aabb[0].x;
    float dy = model.aabb[7].y - model.aabb[0].y;
    float dz = model.aabb[7].z - model.aabb[0].z;
    // A box of 10 x 10 x 10 weighs 1000 / 800 = 1.25; ix is then 1.25 * 200 = 250 and its inverse
    // 0.004.
    mass = dx * dy * dz / 800.0f;
    // A flat box has no volume, but the mass is a divisor elsewhere and must not be 0.
    if (fabsf(mass) <= 1e-5f) mass = 10.0f;
    float ix = mass * (dy * dy + dz * dz);
    float iy = mass * (dz * dz + dx * dx);
    float iz = mass * (dx * dx + dy * dy);
    if (ix == 0.0f || iy == 0.0f || iz == 0.0f) {
        // Two zero extents: a line or a point has no usable inertia. It does not rotate at all
        // (an infinite element would turn the next step's orientation into NaN).
        inv_inertia = diagonal(0, 0, 0);
        return;
    }
    inv_inertia = diagonal(1.0f / ix, 1.0f / iy, 1.0f / iz);
}

void RigidBody::integrate(float dt) {
    // A sleeping body returns before the previous pose is saved. Movement keys and body impulses
    // clear the flag.
    if (flag(BODY_ASLEEP)) return;

    vec3 a = force / mass;
    if (flag(BODY_GRAVITY) && !flag(BODY_NOCLIP) && !flag(BODY_FLIGHT)) a.y -= gravity_accel;

    velocity += a * dt;
    // A soft limit: above 800 the speed loses 5 percent a step, so 1000 becomes 950. The vertical
    // speed below is cut off hard instead.
    if (velocity.magnitude_sq() > speed_scale_limit * speed_scale_limit) velocity *= 0.95f;
    if (velocity.y > vertical_speed_limit) velocity.y = vertical_speed_limit;
    if (velocity.y < -vertical_speed_limit) velocity.y = -vertical_speed_limit;

    if (entity) {
        // Must be stored before the move, since undo_step returns to it.
        prev_position = entity->position;
        entity->position += (velocity * dt) * world_units_per_metre +
                            (a * (dt * dt * 0.5f)) * world_units_per_metre;
    }

    // Uses the world inertia left by the end of the previous step, which matches the orientation
    // not yet changed here.
    angular_velocity += (inv_inertia_world * torque) * dt;

    // This line and the next are independent: a body with both conditions true is damped twice in
    // one step.
    if (flag(BODY_DAMP_LINEAR) || flag(BODY_NOCLIP) || flag(BODY_FLIGHT)) velocity *= linear_damping;
    if (flag(BODY_DAMP_GROUND) && flag(BODY_ON_GROUND)) velocity *= linear_damping;
    if (flag(BODY_DAMP_ANGULAR) || flag(BODY_IN_WATER) || flag(BODY_NOCLIP))
        angular_velocity *= angular_damping;

    prev_orientation = model.orientation;
    matrix3 w;
    w.star(angular_velocity);
    // Adds the rotation's rate of change, the orientation times the cross-product matrix of the
    // angular velocity. Such a step stretches the axes slightly, so normalize has to follow.
    model.orientation = model.orientation + (model.orientation * w) * dt;
    model.orientation.normalize();

    // Rotates the body's own inverse inertia into world axes. It comes after the orientation
    // update so that the next impulses see the current pose.
    inv_inertia_world = model.orientation * inv_inertia * model.orientation.transpose();
}

void RigidBody::get_matrix(float* m) {
    model.write_matrix(m, model.center + vec3(0.0f, -(float)crouch_height, 0.0f));
}

void drawn_matrix(Entity& e, float* out) {
    // A body's own model must go through the body to get the crouch offset; a separate model is
    // drawn as it stands. Without a model, out is left unwritten.
    if (e.rigid && e.model == &e.rigid->model)
        e.rigid->get_matrix(out);
    else if (e.model)
        e.model->get_matrix(out);
}

void RigidBody::get_frame(Frame& f) {
    model.get_frame(f);
    f.pos.y += (float)crouch_height;
}

void RigidBody::frame2ent(Frame* f) {
    vec3 right = normalized(vec3::crossproduct(f->forward, vec3(0, 1, 0)));
    if (!entity || !entity->rigid) return;
    // The body changed is the one the entity points to, which need not be this object.
    RigidBody& body = *entity->rigid;
    body.set_flag(BODY_GRAVITY, true);
    // The frame is written as well as read: its position is moved to the entity, raised by the
    // crouch height.
    f->pos = entity->position + vec3(0.0f, (float)body.crouch_height, 0.0f);
    set_rows(body.model.orientation, right, f->up, -f->forward);
}

void RigidBody::frame2ent_yaw(Frame* f) {
    vec3 forward = f->forward;
    // Dropping the vertical part keeps the model upright. The frame must not look straight up or
    // down, as nothing would be left to normalise.
    forward.y = 0.0f;
    forward.normalize();
    vec3 right = normalized(vec3::crossproduct(forward, vec3(0, 1, 0)));
    vec3 up = normalized(vec3::crossproduct(right, forward));
    right = normalized(vec3::crossproduct(forward, up));
    if (!entity || !entity->rigid) return;
    RigidBody& body = *entity->rigid;
    body.set_flag(BODY_GRAVITY, true);
    f->pos = entity->position;
    // Rows are right, up and back. A frame looking along -z gives right (1, 0, 0), up (0, 1, 0)
    // and back (0, 0, 1), the identity.
    set_rows(body.model.orientation, right, up, -forward);
}

// The orientation a camera frame with these axes gives a model: rows right, up, back.
static void face(Entity* entity, vec3 forward) {
    if (!entity || !entity->model) return;
    // forward must not be vertical, because its cross product with the up axis would be zero and
    // leave no right axis.
    forward.normalize();
    vec3 up(0, 1, 0);
    vec3 right = normalized(vec3::crossproduct(forward, up));
    up = normalized(vec3::crossproduct(right, forward));
    set_rows(entity->model->orientation, normalized(vec3::crossproduct(forward, up)), up, -forward);
}

void RigidBody::lookat(vec3& point) {
    // The vector runs from the point to the entity; face negates it for the third row, so that row
    // points at the target.
    if (entity) face(entity, entity->position - point);
}

void RigidBody::lookat_yaw(vec3& point) {
    if (!entity) return;
    vec3 forward = entity->position - point;
    // Without the height difference the model turns about the vertical axis and does not tilt.
    forward.y = 0.0f;
    face(entity, forward);
}

void RigidBody::save_config(cfg_t& c) {
    c.orientation = model.orientation;
    // Saved with the orientation because it is derived from it; restoring one without the other
    // would give impulses the wrong inertia until the next integrate.
    c.inv_inertia_world = inv_inertia_world;
    c.velocity = velocity;
    c.angular_velocity = angular_velocity;
    c.position = entity ? entity->position : vec3();
}

void RigidBody::load_config(cfg_t& c) {
    model.orientation = c.orientation;
    inv_inertia_world = c.inv_inertia_world;
    velocity = c.velocity;
    angular_velocity = c.angular_velocity;
    if (entity) entity->position = c.position;
}

float RigidBody::get_volume() {
    vec3 d = model.aabb[7] - model.aabb[0];
    return fabsf(d.x * d.y * d.z);
}

float RigidBody::get_height() { return fabsf(model.aabb[7].z - model.aabb[0].z); }

// Goes back one step at most, and restores the pose but not the velocity. Callers apply the
// impulse first, so its new velocity survives the return.
void RigidBody::undo_step() {
    if (entity) entity->position = prev_position;
    model.orientation = prev_orientation;
}

// Collision -------------------------------------------------------------------------------------

bool RigidBody::collision_detect(Plane& plane) {
    // True means the caller has to resolve the contact itself; a contact answered here by an
    // impulse still returns false. On the floor y = 0, a corner at -0.1 gets an impulse and one at
    // -0.3 returns true.
    for (int i = 0; i < 8; i++) {
        // The remaining corners are tested where an undone step left the body.
        vec3 p = entity ? entity->position : vec3();
        vec3 w = p + model.orientation * model.aabb[i];
        float s = plane.normal * w + plane.d;
        if (s < -0.25f) return true;  // too deep for an impulse
        if (s < 0.0f) {
            // The velocity is in metres, so the lever arm is converted from world units.
            vec3 r = (model.orientation * (model.center + model.aabb[i])) * metres_per_world_unit;
            impulse(plane, r);
            undo_step();
        }
    }
    return false;
}

bool RigidBody::collision_detect(vec3& point) {
    vec3 p = entity ? entity->position : vec3();
    // The box keeps to the world axes whatever the orientation, and a point exactly on its surface
    // is outside.
    vec3 lo = model.aabb[0] + p + model.center;
    vec3 hi = model.aabb[7] + p + model.center;
    return lo.x < point.x && point.x < hi.x && lo.y < point.y && point.y < hi.y && lo.z < point.z &&
           point.z < hi.z;
}

bool RigidBody::collision_detect_simple(RigidBody& other) {
    vec3 po = other.entity ? other.entity->position : vec3();
    for (int i = 0; i < 8; i++) {
        vec3 x = other.model.orientation * (other.model.aabb[i] + other.model.center) + po + other.model.center;
        // A contact here means a corner of the other body inside this one's box. The first one
        // found gets the impulse and ends the search.
        if (collision_detect(x)) {
            impulse(other, x);
            undo_step();
            return true;
        }
    }
    return false;
}

bool RigidBody::collision_distance(RigidBody& other) {
    if (!entity || !other.entity) return false;
    Player* mine = entity->player;
    Player* theirs = other.entity->player;
    // Dead players neither push nor get pushed, and two players never push each other this way.
    if ((theirs && theirs->health < 0) || (mine && mine->health < 0) || (mine && theirs)) return false;

    vec3 d = other.entity->position - entity->position;
    float dist = d.magnitude();
    // Written as a negation so that a NaN distance is refused too.
    if (!(dist < 40.0f)) return false;
    // Bodies at one point have no direction to part along; 40 / dist would be infinite.
    if (dist < push_min_distance) return false;
    if (dist < 10.0f) {
        if (theirs && theirs->health > 0)
            theirs->toucher = entity;
        else if (mine && mine->health > 0)
            mine->toucher = other.entity;
    }
    // The push grows as the bodies close in: 2 at distance 20, 8 at distance 5, and the limit of
    // 10 from distance 4 down. Only this body is moved.
    float speed = 40.0f / dist;
    if (speed > push_max_speed) speed = push_max_speed;
    velocity += -normalized(d) * speed;
    return true;
}

bool RigidBody::collision_detect(RigidBody& other) {
    static const vec3 axes[6] = {vec3(0, 1, 0),  vec3(0, -1, 0), vec3(1, 0, 0),
                                 vec3(-1, 0, 0), vec3(0, 0, 1),  vec3(0, 0, -1)};
    vec3 po = other.entity ? other.entity->position : vec3();
    Plane planes[6];
    // The faces of a unit cube about the body, rebuilt after an undone step moved it.
    auto build_planes = [&]() {
        vec3 p = entity ? entity->position : vec3();
        for (int f = 0; f < 6; f++) {
            vec3 q = model.orientation * (axes[f] * 0.5f) + p;
            vec3 n = normalized(model.orientation * axes[f]);
            // The plane equation is n * x + d = 0, so d is minus the projection of a point on the
            // face.
            planes[f] = Plane(n, -(n * q));
        }
    };
    build_planes();
    for (int i = 0; i < 8; i++) {
        vec3 x = other.model.orientation * other.model.aabb[i] + po;
        bool inside = true;
        float nearest = 1000.0f;
        int face_index = 0;
        for (int f = 0; f < 6; f++) {
            float s = planes[f].normal * x + planes[f].d;
            // Negative means behind the face. The small allowance counts corners just outside as
            // touching, and the negation sends NaN outside.
            if (!(s < 0.0125f)) inside = false;
            if (fabsf(s) < nearest) {
                nearest = fabsf(s);
                face_index = f;
            }
        }
        if (!inside) continue;
        // A corner deeper than this has no clear face to leave by, so the caller is told instead.
        // A corner 0.45 from the centre along x is 0.05 behind that face and gets the impulse.
        if (nearest > 0.125f) return true;
        printf("body body impact\n");
        impulse(other, x, planes[face_index]);
        undo_step();
        // Later corners must be tested against the restored pose, not the one just undone.
        build_planes();
    }
    return false;
}

// Impulses use the textbook response: relative velocity of the contact points along the normal,
// each body's own lever arm, and the angular velocity changed by I (r x J), added. The normal
// need not be of unit length (n * n stands where a unit normal has 1), so the contact speed
// along it leaves reversed and scaled by the restitution exactly.

void RigidBody::impulse(Plane& plane, vec3& r) {
    const vec3& n = plane.normal;
    vec3 vrel = velocity + vec3::crossproduct(angular_velocity, r);
    // How readily the contact point moves along n: the inverse mass plus the share that comes from
    // turning.
    float denom = (n * n) / mass +
                  n * vec3::crossproduct(inv_inertia_world * vec3::crossproduct(r, n), r);
    if (!(fabsf(denom) > 1e-20f)) return;
    // With mass 2, restitution 0.5, no turning and speed 4 into a unit normal: denom is 0.5, j is
    // 1.5 * 4 / 0.5 = 12, and the speed changes by 6, from -4 to +2.
    float j = -(1.0f + restitution) * (vrel * n) / denom;
    vec3 J = n * j;
    velocity += J / mass;
    angular_velocity += inv_inertia_world * vec3::crossproduct(r, J);
}

// The shared body-body impulse: ra and rb are the lever arms of the contact from each body.
static void body_impulse(RigidBody& a, RigidBody& b, const vec3& ra, const vec3& rb, vec3 n) {
    vec3 vrel = (a.velocity + vec3::crossproduct(a.angular_velocity, ra)) -
                (b.velocity + vec3::crossproduct(b.angular_velocity, rb));
    float denom = (n * n) * (1.0f / a.mass + 1.0f / b.mass) +
                  n * vec3::crossproduct(a.inv_inertia_world * vec3::crossproduct(ra, n), ra) +
                  n * vec3::crossproduct(b.inv_inertia_world * vec3::crossproduct(rb, n), rb);
    if (fabsf(denom) > 1e-20f) {
        // Only the first body's restitution counts, so swapping a and b can change the result.
        float j = -(1.0f + a.restitution) * (vrel * n) / denom;
        // Turning n round also turns the sign of j, so J is the same for either direction of the
        // normal.
        vec3 J = n * j;
        a.velocity += J / a.mass;
        a.angular_velocity += a.inv_inertia_world * vec3::crossproduct(ra, J);
        // The other body gets the opposite impulse, which keeps the total momentum.
        b.velocity -= J / b.mass;
        b.angular_velocity -= b.inv_inertia_world * vec3::crossproduct(rb, J);
    }
    // Both are woken even when no impulse was applied, since integrate skips a sleeping body and
    // would ignore the new velocity.
    a.set_flag(BODY_ASLEEP, false);
    b.set_flag(BODY_ASLEEP, false);
    a.set_flag(BODY_GRAVITY, true);
}

void RigidBody::impulse(RigidBody& other, vec3& contact) {
    vec3 pa = entity ? entity->position : vec3();
    vec3 pb = other.entity ? other.entity->position : vec3();
    vec3 ra = (contact - pa) * metres_per_world_unit;
    vec3 rb = (contact - pb) * metres_per_world_unit;
    // With no face known, the line from the contact to the other body's position stands in for the
    // normal.
    body_impulse(*this, other, ra, rb, normalized(pb - contact));
}

void RigidBody::impulse(RigidBody& other, vec3& contact, Plane& plane) {
    vec3 pa = entity ? entity->position : vec3();
    vec3 pb = other.entity ? other.entity->position : vec3();
    body_impulse(*this, other, contact - pa, contact - pb, normalized(plane.normal));
}

// Movement rules ----------------------------------------------------------------------------------

movement_memory_t movement_memory;

namespace {

// Vertical speed of a ground jump: the single-precision product 3 x 0.65 x 1.4.
const float jump_speed = 3.0f * 0.65f * 1.4f;
const float jump_push = 1.25f;  // the held directions' share of a jump
const int jump_ticks = 37;      // movement calls between two jumps
const float noclip_factor = 5.0f;
const float deep_water = 2048.0f;  // water_depth the map reports when no water surface was found

float horizontal_speed(const vec3& v) { return sqrtf(v.x * v.x + v.z * v.z); }

// Leaves y alone, so speed caps and braking do not disturb a jump or a fall.
void scale_horizontal(vec3& v, float k) {
    v.x *= k;
    v.z *= k;
}

// The step factor: walking or crouching halves the ground, flight and water moves.
float step_factor(const RigidBody& b, const input_t& in, float factor) {
    return (b.crouch_height != 0 || in.walk) ? factor * 0.5f : factor;
}

// The speed cap of the air and flight moves. Until it has once been taken in the hopped form
// (more than one direction held), it limits the horizontal speed to top_speed; from then on,
// for every body, to about 0.2 x ground_speed above it.
void hopped_cap(RigidBody& b, const Player& p, float s, bool& hopped) {
    float h;
    // One held direction has a length of at most 1, while two at right angles reach a squared
    // length of 2.
    if (!hopped && b.wish_dir.magnitude_sq() <= 1.0f) {
        h = horizontal_speed(b.velocity) * s;
    } else {
        h = horizontal_speed(b.velocity) - 0.2f * p.ground_speed * s;
        // The flag belongs to movement_memory, not to the body, and nothing here clears it.
        hopped = true;
    }
    // Example with s = 1, ground_speed 4 and top_speed 5.5: in the hopped form speed 6.3 counts as
    // 5.5 and passes, while 7 counts as 6.2 and is scaled to about 6.2.
    float limit = p.top_speed * s;
    if (h > limit) scale_horizontal(b.velocity, limit / h);
}

}  // namespace

// Besides gathering the keys this wakes the body and counts the jump cooldown down, so it should
// run once per movement call. Opposite keys cancel in wish_dir but still count as input, which
// prevents braking.
bool RigidBody::move_keys(input_t& in, bool horizontal) {
    wish_dir = vec3();
    Frame frame;
    get_frame(frame);
    vec3 f = frame.forward;  // the view looks along -f
    vec3 r = vec3::crossproduct(frame.up, f);
    if (horizontal) {
        // The flattened axes are not brought back to unit length: looking 60 degrees down leaves f
        // at half length, so the push forwards is halved too.
        f.y = 0.0f;
        r.y = 0.0f;
    }
    if (jump_cooldown > 0) jump_cooldown--;
    set_flag(BODY_ASLEEP, false);
    bool input = false;
    if (in.moveup) {
        wish_dir -= f;
        input = true;
    }
    if (in.movedown) {
        wish_dir += f;
        input = true;
    }
    if (in.moveleft) {
        wish_dir -= r;
        input = true;
    }
    if (in.moveright) {
        wish_dir += r;
        input = true;
    }
    return input;
}

bool RigidBody::move(input_t& in, float factor) {
    if (!entity || !entity->player) return false;
    // The order of these tests is the priority: noclip beats flight, flight beats water, and water
    // beats the ground. True comes back only when a ground jump starts.
    if (flag(BODY_NOCLIP)) {
        flight_move(in, noclip_factor);
        return false;
    }
    if (flag(BODY_FLIGHT)) {
        flight_move(in, factor);
        return false;
    }
    // A body flagged as in water but without a known surface moves by the ground or air rules.
    if (flag(BODY_IN_WATER) && water_depth < deep_water) {
        water_move(in, factor);
        return false;
    }
    if (flag(BODY_ON_GROUND)) return ground_move(in, factor);
    air_move(in, factor);
    return false;
}

bool RigidBody::ground_move(input_t& in, float factor) {
    Player* p = entity ? entity->player : nullptr;
    if (!p) return false;
    // Set before the caps below read it; the air, flight and water moves read the same player
    // field.
    p->top_speed = 5.5f * factor;
    float s = step_factor(*this, in, factor);
    bool input = move_keys(in, true);
    bool jump = false;
    if (in.jump) {
        input = true;
        jump = true;
    }
    if (in.duck) {
        wish_dir += vec3(0, -1, 0);
        input = true;
    }
    if (input) velocity += wish_dir * (p->ground_accel * s);

    // s appears on both sides of the comparisons below and cancels in the ratios, so it is the
    // plain horizontal speed that gets limited.
    float h = horizontal_speed(velocity) * s;
    bool pad = p->jumppad_cooldown != 0;
    if (flag(BODY_ON_GROUND) && h > p->ground_speed * s) {
        // Over the ground speed: every ninth such call pulls the speed back, never during a
        // jump pad's push.
        if (movement_memory.two_frames >= 9 && !pad) {
            movement_memory.two_frames = 0;
            scale_horizontal(velocity, p->ground_speed * s / h);
        }
        movement_memory.two_frames++;
    }
    // h is still the speed from before the pull back above. That is fine, because the pull back
    // needs pad false and this needs it true.
    if (pad && h > p->top_speed * s) scale_horizontal(velocity, p->top_speed * s / h);

    if (!input) {
        // Without input the horizontal speed halves each call: 4, 2, 1. A held jump key counts as
        // input even during the cooldown, so it avoids this.
        scale_horizontal(velocity, 0.5f);
        return false;
    }
    if (jump && jump_cooldown == 0) {
        velocity.y += jump_speed;
        velocity += wish_dir * jump_push;
        // move_keys lowers this at the start of each call, so the 37th call from now can jump
        // again.
        jump_cooldown = jump_ticks;
        return true;
    }
    return false;
}

void RigidBody::air_move(input_t& in, float factor) {
    Player* p = entity ? entity->player : nullptr;
    if (!p) return;
    bool input = move_keys(in, true);
    if (in.duck) {
        wish_dir += vec3(0, -1, 0);
        input = true;
    }
    // Takes factor itself, not step_factor, so walking or crouching does not weaken the push in
    // the air.
    if (input) velocity += wish_dir * (p->air_accel * p->air_control * factor);
    hopped_cap(*this, *p, factor, movement_memory.air_hopped);
    if (!input) scale_horizontal(velocity, 0.5f);
}

void RigidBody::flight_move(input_t& in, float factor) {
    Player* p = entity ? entity->player : nullptr;
    if (!p) return;
    float s = step_factor(*this, in, factor);
    // The vertical part of the view is kept, so the body flies where it looks.
    bool input = move_keys(in, false);
    if (in.jump) {
        wish_dir += vec3(0, 1, 0);
        velocity.y += p->ground_accel * s;
        input = true;
    }
    if (in.duck) {
        wish_dir += vec3(0, -1, 0);
        velocity.y -= p->ground_accel * s;
        input = true;
    }
    if (input) velocity += wish_dir * (p->ground_accel * s);
    // Caps horizontal speed alone; the vertical speed is held by the limit in integrate.
    hopped_cap(*this, *p, s, movement_memory.flight_hopped);
    if (!input) scale_horizontal(velocity, 0.5f);
}

void RigidBody::water_move(input_t& in, float factor) {
    Player* p = entity ? entity->player : nullptr;
    if (!p) return;
    float s = step_factor(*this, in, factor);
    bool input = move_keys(in, false);
    if (in.jump) {
        velocity.y += p->ground_accel * s;
        input = true;
    }
    if (in.duck) {
        velocity.y -= p->ground_accel * s;
        input = true;
    }
    // Half the ground acceleration, matched by half the top speed in the cap below.
    if (input) velocity += wish_dir * (p->ground_accel * s * 0.5f);
    float h = horizontal_speed(velocity) * s;
    float limit = 0.5f * p->top_speed * s;
    if (h > limit) scale_horizontal(velocity, limit / h);
    // Unlike the other moves this brakes the vertical speed as well, so a body without input slows
    // in all directions.
    if (!input) velocity *= 0.5f;
}

namespace {

bool move_with(RigidBody& b, unsigned char input_t::*key, float factor) {
    // Each other key is zero, so this is a full movement call with one key held. Two such calls in
    // a tick also run the cooldown twice.
    input_t in = {};
    in.*key = 1;
    return b.move(in, factor);
}

}  // namespace

bool RigidBody::move_forward(float factor) { return move_with(*this, &input_t::moveup, factor); }
bool RigidBody::move_backward(float factor) { return move_with(*this, &input_t::movedown, factor); }
bool RigidBody::move_left(float factor) { return move_with(*this, &input_t::moveleft, factor); }
bool RigidBody::move_right(float factor) { return move_with(*this, &input_t::moveright, factor); }
// Up is the jump key: on the ground this starts a jump, in water or flight it rises.
bool RigidBody::move_up(float factor) { return move_with(*this, &input_t::jump, factor); }
bool RigidBody::move_down(float factor) { return move_with(*this, &input_t::duck, factor); }

// Steering and path following -------------------------------------------------------------------

pid_memory_t pid_memory;

namespace {

const float steer_speed = 8.0f;        // the speed seek and flee ask for
const float arrive_slowing = 5.0f;     // arrive asks for distance / 5, at most steer_speed
const float pursue_lookahead = 0.0625f;  // seconds of the target's motion per unit of distance
const float pid_term_limit = 1000.0f;
const float waiting_speed = 0.01f;  // a body waiting at a path point nearly stops

vec3 limited(vec3 v, float limit) {
    float m = v.magnitude();
    // A zero vector never exceeds a limit of 0 or more, so there is no division by zero.
    if (m > limit) v *= limit / m;
    return v;
}

}  // namespace

void update_pid(pid_state_t* s, const vec3& target, const vec3& position, vec3& force) {
    vec3 e = target - position;
    // With kp = 100 an error of 1 gives 100, and from an error of 10 on the term stays at its
    // limit of 1000.
    vec3 P = e * s->kp;
    // Summed per call without a time step, so how fast it grows depends on how often this runs.
    s->integral += e;
    float m = s->integral.magnitude();
    // Shortens the sum but keeps its direction: a length of 1600 against a maximum of 800 is
    // halved.
    if (m > s->integral_max) {
        s->integral *= s->integral_max / m;
    } else if (m < s->integral_min && m > 0.0f) {
        s->integral *= s->integral_min / m;
    }
    vec3 I = s->integral * s->ki;
    // Taken from the position, not the error, so a target that jumps to the next path point causes
    // no kick.
    vec3 D = (s->prev_position - position) * s->kd;
    s->prev_position = position;
    force += limited(P, pid_term_limit) + limited(I, pid_term_limit) + limited(D, pid_term_limit);
}

void pid_controller(const vec3& target, float dt, const vec3& position, vec3& out, float gain) {
    vec3 e = target - position;
    if (!pid_memory.start) {
        pid_memory.start = true;
        // Starting from the current error makes the first difference zero. The memory is shared,
        // so bodies taking turns here would see each other's last error.
        pid_memory.old_delta = e;
        pid_memory.old_thrust = vec3();
    }
    auto component = [&](float ei, float old_delta, float old_thrust, float& o) {
        // o on the right is the value out had on entry, so out is an input too and must be
        // initialised. dt is a divisor and must not be 0.
        o = (ei * 5.0f * gain + (ei - old_delta) * gain / dt - (o - old_thrust) / dt) / 50.0f;
    };
    component(e.x, pid_memory.old_delta.x, pid_memory.old_thrust.x, out.x);
    component(e.y, pid_memory.old_delta.y, pid_memory.old_thrust.y, out.y);
    component(e.z, pid_memory.old_delta.z, pid_memory.old_thrust.z, out.z);
    pid_memory.old_delta = e;
    pid_memory.old_thrust = out;
}

void RigidBody::seek(const vec3& t) {
    vec3 p = entity ? entity->position : vec3();
    // The force is the wanted velocity minus the present one, so it fades to zero once the body
    // moves at 8 towards the target.
    force += normalized(t - p) * steer_speed - velocity;
}

void RigidBody::flee(const vec3& t) {
    vec3 p = entity ? entity->position : vec3();
    force += normalized(p - t) * steer_speed - velocity;
}

void RigidBody::arrive(const vec3& t) {
    vec3 p = entity ? entity->position : vec3();
    vec3 d = t - p;
    float dist = d.magnitude();
    vec3 desired;
    if (dist > 0.0f) {
        // At distance 20 it asks for speed 4; from 40 on the limit of 8 holds. At the target
        // itself desired stays zero and the force only brakes.
        float speed = dist / arrive_slowing;
        if (speed > steer_speed) speed = steer_speed;
        desired = d * (speed / dist);
    }
    force += desired - velocity;
    // Face the way it goes, turning about the vertical axis only; with nowhere to go it keeps
    // its facing.
    desired.y = 0.0f;
    if (desired.magnitude_sq() <= 0.0f) return;
    vec3 right = normalized(vec3::crossproduct(vec3(0, 1, 0), desired));
    model.orientation.m[0] = right.x;
    model.orientation.m[1] = right.y;
    model.orientation.m[2] = right.z;
    model.orientation.m[6] = desired.x;
    model.orientation.m[7] = desired.y;
    model.orientation.m[8] = desired.z;
}

// Where steer_target will be: its position moved on by its velocity, more the farther it is.
static vec3 predicted(const RigidBody& b) {
    const Entity* t = b.steer_target;
    vec3 p = b.entity ? b.entity->position : vec3();
    vec3 v = t->rigid ? t->rigid->velocity : vec3();
    // At distance 16 this looks 16 * 0.0625 = 1 second ahead. steer_target must be set, which both
    // callers check; a target without a body counts as standing still.
    return t->position + v * ((t->position - p).magnitude() * pursue_lookahead);
}

void RigidBody::pursue() {
    if (steer_target) seek(predicted(*this));
}

void RigidBody::evade() {
    if (steer_target) flee(predicted(*this));
}

// Keeps a pointer without owning it, so the entity has to outlive its use as a target.
void RigidBody::set_target(Entity& e) { steer_target = &e; }

void RigidBody::wander(float radius, float distance, float jitter) {
    float x = (float)(rand() % 1000) / 1000.0f * jitter;
    float y = (float)(rand() % 1000) / 1000.0f * jitter;
    float z = (float)(rand() % 1000) / 1000.0f * jitter;
    wander_point += vec3(x, y, z);
    // The point is kept from call to call and pulled back to the sphere of this radius, so the
    // heading drifts instead of jumping.
    wander_point = normalized(wander_point) * radius;
    vec3 f;
    model.get_forward_vector(f);
    wander_point += vec3::crossproduct(vec3(0, 1, 0), f) * distance;
    vec3 p = entity ? entity->position : vec3();
    seek(wander_point + p);
}

void RigidBody::pid_follow_path(vec3* path, int count, float max_speed, float radius, int wait) {
    // An empty path has nowhere to go (a train whose target matched nothing): stay.
    if (!path || count <= 0 || !entity) return;
    RigidBody& body = entity->rigid ? *entity->rigid : *this;
    // The index may come from a longer path followed before.
    if (body.path_index < 0 || body.path_index >= count) body.path_index = 0;
    // The target is always a point of the path followed, even right after the path changed.
    body.path_target = &path[body.path_index];
    vec3 p = entity->position;
    if ((*body.path_target - p).magnitude() < radius) {
        // The counter goes up once per call near the point. With wait = 2 and the counter at 1,
        // two calls bring it to 3 and the third moves on. The increment below then starts the next
        // wait at 1.
        if (body.path_counter == wait + 1) {
            body.path_counter = 0;
            body.path_index++;
            // A looping path returns to its first point; any other stays at its last.
            if (body.path_index >= count) body.path_index = body.path_loop ? 0 : count - 1;
            body.path_target = &path[body.path_index];
        }
        body.path_counter++;
        // Keeps a trace of the direction of travel, where a full stop would lose it.
        body.velocity = normalized(body.velocity) * waiting_speed;
    }
    int next = body.path_index + 1;
    if (next >= count) next = body.path_loop ? 0 : count - 1;
    body.path_next = &path[next];
    update_pid(&body.pid, *body.path_target, p, body.force);
    // A soft limit: the controller's force may exceed it for a while, and 5 percent goes per call.
    if (body.velocity.magnitude() > max_speed) body.velocity *= 0.95f;
}

// Returns 0 once the wait at the point is over and -1 otherwise. It does not choose the next
// point, so the caller has to change path_target on 0.
int RigidBody::train_follow_path(float max_speed, float radius, int wait) {
    vec3 p = entity ? entity->position : vec3();
    if ((*path_target - p).magnitude() < radius) {
        if (path_counter == wait) {
            path_counter = 0;
            return 0;
        }
        path_counter++;
        velocity = vec3();
        return -1;
    }
    // Writes the velocity directly instead of adding a force, so the train's present velocity is
    // also the controller's previous output.
    pid_controller(*path_target, 0.16f, p, velocity, 0.0f);
    if (velocity.magnitude() > max_speed) velocity *= 0.95f;
    return -1;
}
