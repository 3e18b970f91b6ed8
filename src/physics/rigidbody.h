// The physical state of every moving entity. The body owns its model: the box, centre and
// orientation it moves and collides with are the ones the entity is drawn with.
// Positions are world units, velocities metres per second (211.2 world units to the metre).
#pragma once

#include "render/model.h"
#include "math/plane.h"
#include "physics/touched_models.h"

class Entity;
class Frame;
struct input_t;

// Bits of RigidBody::body_flags.
enum body_flag_t {
    BODY_ON_GROUND = 0x0001,     // standing on something
    BODY_LANDED = 0x0002,        // the last map contact was a hard landing
    BODY_ASLEEP = 0x0004,        // the integrator leaves the body alone
    BODY_GRAVITY = 0x0008,       // gravity applies (unless noclip or flight)
    BODY_NOCLIP = 0x0010,        // no gravity, no map collision, damped flight
    BODY_FLIGHT = 0x0020,        // no gravity, damped flight
    BODY_IN_WATER = 0x0040,      // the last map contact was in water; damps rotation
    BODY_WAS_IN_WATER = 0x0080,  // the game's copy of in_water
    BODY_IN_LAVA = 0x0100,
    BODY_IN_SLIME = 0x0200,
    BODY_DAMP_ANGULAR = 0x0400,  // apply angular_damping every step
    BODY_DAMP_LINEAR = 0x0800,   // apply linear_damping every step
    BODY_DAMP_GROUND = 0x1000,   // apply linear_damping every step while on the ground
    BODY_PURSUE = 0x2000,        // steer toward steer_target, else away from it
    BODY_PLAYER = 0x4000,        // a player's body: step-up and footstep surfaces
};

// State of the path-following PID controller.
struct pid_state_t {
    vec3 prev_position;
    vec3 integral;
    float integral_min;
    float integral_max;
    float ki;
    float kp;
    float kd;
};

void init_pid(pid_state_t* s);
// Adds the PID force that pulls position toward target; the state remembers the last position.
void update_pid(pid_state_t* s, const vec3& target, const vec3& position, vec3& force);
// The stateful controller of train_follow_path: writes out from the error, its change since the
// previous call and the change of out, with the memory below shared by every caller.
void pid_controller(const vec3& target, float dt, const vec3& position, vec3& out, float gain);
struct pid_memory_t {
    vec3 old_delta;
    vec3 old_thrust;
    bool start = false;  // false until the first call of the process
};
extern pid_memory_t pid_memory;

// What the movement rules remember between calls, shared by every body for the whole process.
struct movement_memory_t {
    int two_frames = 0;          // ground moves that found the horizontal speed above ground_speed
    bool air_hopped = false;     // the air move has taken its hopped cap
    bool flight_hopped = false;  // the same for the flight move
};
extern movement_memory_t movement_memory;

// The state of one step, saved to undo it.
struct cfg_t {
    matrix3 orientation;
    matrix3 inv_inertia_world;
    vec3 velocity;
    vec3 angular_velocity;
    vec3 position;
};

const float world_units_per_metre = 211.2f;

class RigidBody {
public:
    Entity* entity = nullptr;      // owner; null for a body no entity owns
    Model model;                   // the entity's model points to this one
    int landing_sound = 244;       // wave played on a hard landing
    float impact_velocity = 0.0f;  // vertical velocity at the last hard landing
    Entity* steer_target = nullptr;
    vec3 wander_point;
    int jump_cooldown = 0;  // ticks until the next jump
    int contact_count = 0;
    unsigned short body_flags = BODY_GRAVITY | BODY_PURSUE;  // body_flag_t bits
    float restitution = 0.5f;
    int crouch_height = 0;  // world units added to the camera and the drawn model
    int step_surface = 0;   // footstep surface bits of the last map contact
    // The trigger volumes the body was in during its last tick; the game takes out each one it
    // has run.
    touched_models_t touched_models;
    int bsp_platform = 0;   // solid brush model last touched
    float angular_damping = 0.99f;
    float linear_damping = 0.99f;
    float water_depth = 0.0f;
    float mass = 10.0f;
    matrix3 inv_inertia;        // body space
    matrix3 inv_inertia_world;  // world space, rebuilt by every step
    vec3 velocity;
    vec3 angular_velocity;
    vec3 force;   // cleared by the engine after each step
    vec3 torque;  // never cleared by the engine
    vec3 prev_position;
    matrix3 prev_orientation;
    vec3 wish_dir;  // summed key directions of the last movement call

    // Path following.
    bool wait_for_player = true;
    float path_speed = 8.5f;
    int path_wait = 100;
    float path_radius = 75.0f;
    int path_index = 0;
    int path_counter = 0;
    vec3* path_target;  // point being approached
    vec3* path_next;    // point that becomes the target next
    int path_loop = 0;
    vec3 path_points[8];
    int path_count = 0;
    pid_state_t pid;

    explicit RigidBody(Entity* owner = nullptr);
    virtual ~RigidBody();
    RigidBody(const RigidBody&) = delete;
    RigidBody& operator=(const RigidBody&) = delete;

    bool flag(unsigned short bit) const { return (body_flags & bit) != 0; }
    void set_flag(unsigned short bit, bool on) {
        body_flags = on ? (unsigned short)(body_flags | bit) : (unsigned short)(body_flags & ~bit);
    }

    // Loads the model (Model::load) and, when it loaded, takes mass and inertia from its box.
    bool load(Graphics& gfx, const char* base);
    // Shares the source body's model (Model::clone) and takes its gravity bit and spin.
    void clone(RigidBody& source);
    // Mass and inertia from the model's box.
    void recalc();
    // One explicit step of dt seconds; the force is not cleared.
    void integrate(float dt);
    // The model's matrix and frame with the crouch: the drawn model lowered, the camera raised.
    void get_matrix(float* m);
    void get_frame(Frame& f);
    // Faces the body like the camera frame and moves the frame to the body.
    void frame2ent(Frame* f);
    void frame2ent_yaw(Frame* f);
    // Turns the owner entity's model to face a point (about the vertical axis only for _yaw).
    void lookat(vec3& point);
    void lookat_yaw(vec3& point);
    void save_config(cfg_t& c);
    void load_config(cfg_t& c);
    float get_volume();
    float get_height();  // extent along z

    // Collision of this body against a plane, a point and another body.
    bool collision_detect(Plane& plane);
    bool collision_detect(vec3& point);
    bool collision_detect_simple(RigidBody& other);
    bool collision_distance(RigidBody& other);
    bool collision_detect(RigidBody& other);
    void impulse(Plane& plane, vec3& r);
    void impulse(RigidBody& other, vec3& contact);
    void impulse(RigidBody& other, vec3& contact, Plane& plane);

    // Entity position := prev_position, orientation := prev_orientation.
    void undo_step();

    // Movement rules: one tick of key input becomes a change of velocity. factor is the speed
    // factor (1, or the haste factor while haste runs). Every mode reads the tuning of the owner's
    // Player: without one nothing moves and the result is false. True only for a ground jump.
    bool move(input_t& in, float factor);
    bool ground_move(input_t& in, float factor);
    void air_move(input_t& in, float factor);
    void flight_move(input_t& in, float factor);
    void water_move(input_t& in, float factor);
    // One key held alone: moveup, movedown, moveleft, moveright, jump, duck.
    bool move_forward(float factor);
    bool move_backward(float factor);
    bool move_left(float factor);
    bool move_right(float factor);
    bool move_up(float factor);
    bool move_down(float factor);

    // Steering: each adds to the force accumulator.
    void seek(const vec3& t);
    void flee(const vec3& t);
    // Toward t, slowing down within 40 units, and facing the way it goes.
    void arrive(const vec3& t);
    // Seek or flee the point where steer_target will be.
    void pursue();
    void evade();
    void set_target(Entity& e);
    void wander(float radius, float distance, float jitter);
    // One step along count points: wait at each, then head for the next (wrapping with
    // path_loop, else staying at the last). Nothing happens for an empty path.
    void pid_follow_path(vec3* path, int count, float max_speed, float radius, int wait);
    // One step toward path_target with a wait there: 0 when the wait is over, else -1. The
    // caller advances the target.
    int train_follow_path(float max_speed, float radius, int wait);

private:
    // The shared start of every movement mode: clears wish_dir, counts the jump cooldown down,
    // wakes the body and adds the held directions. True when a direction key is held.
    bool move_keys(input_t& in, bool horizontal);
};

// The matrix an entity's model is drawn with: its body's (with the crouch) when the model is the
// body's own, else the model's.
void drawn_matrix(Entity& entity, float* out);
