// 2D physics over Box2D: one world per scene, rigid bodies, colliders, joints, layers with a
// collision matrix, contact and trigger notices, and circle overlap tests.
//
// Units: meters, seconds, kilograms. Angles are degrees, counter-clockwise, like Transform;
// angular speeds (angular velocity, motor speeds) are degrees per second, counter-clockwise
// positive. The world steps 1/60 s at a time from the engine's fixed steps, with 8 velocity and
// 3 position iterations unless settings say otherwise; gravity (0, −9.81) by default.
//
// How objects map to bodies: a Rigidbody2D makes one body for its object. A collider belongs to
// the nearest Rigidbody2D on its own object or one of its parents (placed by its pose relative to
// that object); a collider with no Rigidbody2D above it sits on a static body of its own. Bodies
// write their pose into their object's transform after every step; moving a transform from game
// code moves (teleports) its body before the next step or query.
//
// Notices (Component::onCollisionEnter/Exit, onTriggerEnter/Exit) go to every component of the
// collider's object, and of its body's object when that is another one, for each pair of
// colliders that begins or ends touching. They are delivered after each step, and in the late
// pass for changes made by game code (a body switched to static or disabled while touching gives
// its exits then); never from inside Box2D. When the other party was destroyed meanwhile, the
// notice still comes (with its tag) but `collider` and `gameObject` are null.
//
// Game code sees no Box2D type; raw() accessors exist for the engine's own benchmarks only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

class b2Body;
class b2Fixture;
class b2Joint;
class b2World;

namespace ink {

class Collider2D;
class Joint2D;
class PhysicsWorld;
class Rigidbody2D;

namespace physics_detail {
class ShapeSink;
class WorldImpl;
struct BodyLink;
}  // namespace physics_detail

// ---------------------------------------------------------------- settings and the world

enum class BodyType { Dynamic, Kinematic, Static };
const char* bodyTypeName(BodyType type);  // "dynamic", "kinematic", "static"

template <>
struct FieldTraits<BodyType> {
  static const char* name() { return "\"static\", \"dynamic\" or \"kinematic\""; }
  static void read(const json& j, BodyType& out, FieldContext&);
};

// What a world is made with: data/physics.json, or a level's PhysicsSettings2D.
struct PhysicsSettings {
  Vec2 gravity{0, -9.81f};
  int velocityIterations = 8;
  int positionIterations = 3;
  std::vector<std::pair<int, int>> ignore;  // layer pairs that never collide

  // Reads {"gravity": [x, y], "velocityIterations": n, "positionIterations": n,
  // "ignore": [[a, b], ...]} (every key optional). Returns "" or an error naming the JSON path,
  // e.g. "/ignore/1: expected a pair of layers 0-31".
  static std::string parse(const json& document, PhysicsSettings& out);
};

class PhysicsWorld : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);  // reads <resources>/physics.json when present
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // One step of `dt` seconds: moved transforms teleport their bodies, pending collider
  // rebuilds and masses are applied, Box2D steps, poses go back to the transforms, notices go out.
  void fixedStep(float dt) override;
  // Delivers notices caused by game code during the frame (type switches, disabling, removal).
  void lateUpdate() override;
  int order() const override { return -100; }

  Scene& scene() const { return scene_; }

  Vec2 gravity() const;
  void setGravity(Vec2 metersPerSecond2);
  int velocityIterations() const;
  int positionIterations() const;
  void setIterations(int velocity, int position);
  void apply(const PhysicsSettings& settings);  // gravity, iterations and ignored pairs

  // Layer collision matrix (symmetric; every pair collides by default); row `layer` is the
  // bit mask of the layers it collides with.
  void setLayerCollision(int layerA, int layerB, bool collide);
  bool layerCollides(int layerA, int layerB) const;
  uint32_t layerCollisionMask(int layer) const;

  // Colliders whose shapes overlap the circle (real shape tests, edge radius included), on a
  // layer in `mask`. Triggers only when asked. Bodies with simulation off are not found.
  Collider2D* overlapCircle(Vec2 center, float radius, LayerMask mask,
                            bool includeTriggers = false);
  std::vector<Collider2D*> overlapCircleAll(Vec2 center, float radius, LayerMask mask,
                                            bool includeTriggers = false);
  Collider2D* overlapPoint(Vec2 point, LayerMask mask, bool includeTriggers = false);

  uint64_t stepCount() const;
  // Wall time of the steps so far: all of fixedStep, and the part inside Box2D's own Step.
  struct StepTiming {
    uint64_t steps = 0;
    double totalSeconds = 0;
    double box2dSeconds = 0;
  };
  const StepTiming& timing() const { return timing_; }
  void resetTiming() { timing_ = {}; }

  // Engine-internal (benchmarks): the Box2D world after pending changes are applied.
  b2World* raw();
  physics_detail::WorldImpl& impl() { return *impl_; }

 private:
  Scene& scene_;
  std::unique_ptr<physics_detail::WorldImpl> impl_;
  StepTiming timing_;
};

// A level's physics settings; applied to its scene's world when it wakes.
class PhysicsSettings2D : public Component {
 public:
  Vec2 gravity{0, -9.81f};
  int velocityIterations = 8;
  int positionIterations = 3;
  void awake() override;
};

// ---------------------------------------------------------------- bodies

class Rigidbody2D : public Component {
 public:
  Rigidbody2D();
  ~Rigidbody2D() override;

  BodyType bodyType() const { return type_; }
  // No-op when unchanged; velocities stop when made static.
  //
  // A live dynamic body made static is held rather than retyped: Box2D keeps it dynamic and
  // asleep, with its contacts, solver history and broad-phase proxies, so freezing and releasing
  // a pile of strokes costs about one ordinary step instead of re-pairing every contact. To game
  // code a held body is static in every way: it reports Static, stays where it is (moving its
  // transform teleports it without waking it), ignores velocity and force writes, and its
  // notices are those of a static body (its pairs with static and held bodies end at once and
  // begin again after the step that follows its release). A held body that anything live could
  // touch (a moving pen, a body made later) becomes a real static body before that step.
  void setBodyType(BodyType type);
  bool isDynamic() const { return type_ == BodyType::Dynamic; }

  // Simulation on/off (off: the body neither moves nor collides nor is found by queries).
  bool simulated() const { return simulated_; }
  void setSimulated(bool on);

  // Mass in kg. Without an explicit mass it follows the colliders' densities (edge colliders
  // count as strips as wide as their edge radius makes them). An explicit mass stays through
  // type switches and collider changes; it is spread over the shapes as their areas (and edge
  // lengths) say.
  float mass() const;
  void setMass(float kg);  // refuses (logs) values that are not finite and positive
  bool hasExplicitMass() const { return explicitMass_ > 0; }
  void useAutoMass();
  // Rotational inertia about the centre of mass (kg·m²), and that centre in world space.
  float inertia() const;
  Vec2 worldCenterOfMass() const;

  float gravityScale() const { return gravityScale_; }
  void setGravityScale(float scale);

  Vec2 velocity() const;  // m/s
  void setVelocity(Vec2 metersPerSecond);
  float angularVelocity() const;  // degrees/s, counter-clockwise
  void setAngularVelocity(float degreesPerSecond);

  // The body's pose in the world (its object's transform follows after each step).
  Vec2 position() const;
  void setPosition(Vec2 world);
  float rotation() const;  // degrees
  void setRotation(float degrees);

  bool bullet() const { return bullet_; }  // continuous collision against other moving bodies
  void setBullet(bool on);
  bool fixedRotation() const { return fixedRotation_; }
  void setFixedRotation(bool on);
  float linearDamping() const { return linearDamping_; }
  void setLinearDamping(float perSecond);
  float angularDamping() const { return angularDamping_; }
  void setAngularDamping(float perSecond);

  void addForce(Vec2 newtons);  // at the centre of mass, for the next step
  void addForceAtPosition(Vec2 newtons, Vec2 worldPoint);
  void addImpulse(Vec2 newtonSeconds);
  void addTorque(float newtonMeters);
  bool isAwake() const;
  void wakeUp();

  // Colliders currently attached to this body.
  const std::vector<Collider2D*>& attachedColliders() const { return colliders_; }

  // Engine-internal (benchmarks): the Box2D body, made and brought up to date on demand.
  b2Body* raw();

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class physics_detail::WorldImpl;
  friend class Collider2D;
  friend class Joint2D;

  BodyType type_ = BodyType::Dynamic;
  bool simulated_ = true;
  float explicitMass_ = 0;  // 0: from densities
  float gravityScale_ = 1;
  bool bullet_ = false;
  bool fixedRotation_ = false;
  float linearDamping_ = 0;
  float angularDamping_ = 0.05f;
  Vec2 velocity_;              // kept until the body exists
  float angularVelocity_ = 0;  // degrees/s, kept until the body exists

  PhysicsWorld* world_ = nullptr;
  b2Body* body_ = nullptr;
  bool held_ = false;  // made static while dynamic: Box2D's body is dynamic and kept asleep
  std::vector<Collider2D*> colliders_;
  physics_detail::BodyLink* link_ = nullptr;  // the world's bookkeeping for this body
  bool dying_ = false;
  bool placed_ = false;  // on an object in a scene (awake has run)
};

// ---------------------------------------------------------------- colliders

class Collider2D : public Component {
 public:
  ~Collider2D() override;

  Vec2 offset() const { return offset_; }  // in the object's local space
  void setOffset(Vec2 offset);
  bool isTrigger() const { return isTrigger_; }  // a sensor: notices, no response
  void setTrigger(bool trigger);
  float friction() const { return friction_; }
  void setFriction(float friction);
  float bounciness() const { return bounciness_; }  // restitution 0..1
  void setBounciness(float bounciness);
  float density() const { return density_; }  // kg/m², for bodies without an explicit mass
  void setDensity(float density);
  // For a collider with no Rigidbody2D (a machine part that game code moves: a lift, a spinning
  // bar): when its object is moved, it sweeps to the new pose during the next step, as a
  // kinematic body with the speed that takes it there, instead of jumping. So what it pushes
  // gets the push and what rests on it is carried (friction included). A jump of more than
  // kSweepReach units or kSweepTurn degrees still teleports.
  bool sweeps() const { return sweep_; }
  void setSweep(bool on) { sweep_ = on; }
  static constexpr float kSweepReach = 0.5f;  // world units per step
  static constexpr float kSweepTurn = 30;     // degrees per step

  // The body this collider belongs to (null when it sits on a static body of its own).
  Rigidbody2D* attachedRigidbody() const { return body_; }
  // False after data was refused (then the collider has no shape until it gets good data).
  bool valid() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Box2D fixtures this collider has in the world now (pending rebuilds applied first). A circle
  // that lies within a rounded edge collider of its own object (a stroke's circles, within the
  // edge's simplification tolerance, with the same material) has none: the edge's shapes collide
  // for it, so a pile of strokes holds a quarter of the contacts. Such a circle still counts for
  // its body's mass and answers overlapPoint, but queries and notices name the edge.
  int fixtureCount();
  bool overlapPoint(Vec2 worldPoint);

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onLayerChanged() override;

  // Engine-internal: the collider's shapes in its object's local space.
  virtual void buildShapes(physics_detail::ShapeSink& sink) const = 0;
  std::vector<b2Fixture*>& rawFixtures() { return fixtures_; }

 protected:
  Collider2D() = default;
  // Geometry changed: fixtures are rebuilt before they are next needed.
  void shapeChanged();
  // Friction or bounciness changed: a circle may or may not be covered by its edge now.
  void materialChanged();
  // Data refused: logs once per distinct message and leaves the collider without shape.
  bool accept(const std::string& error);

 private:
  friend class physics_detail::WorldImpl;
  friend class Rigidbody2D;

  Vec2 offset_;
  bool isTrigger_ = false;
  bool sweep_ = false;
  float friction_ = 0.4f;
  float bounciness_ = 0;
  float density_ = 1;
  std::string error_;

  PhysicsWorld* world_ = nullptr;
  Rigidbody2D* body_ = nullptr;  // owning rigid body, or null
  b2Body* ownBody_ = nullptr;    // the static body of a collider without a rigid body
  std::vector<b2Fixture*> fixtures_;
  uint64_t poseVersion_ = 0;  // pose relative to the body, for colliders on child objects
  size_t worldIndex_ = 0;     // place in the world's list of attached colliders
  Vec2 builtScale_{1, 1};     // object scale of a collider on a static body of its own
  bool attached_ = false;
  bool dirty_ = false;    // fixtures wait for a rebuild
  bool queued_ = false;   // in the world's rebuild list
  bool covered_ = false;  // a circle within its object's edge collider: no fixtures of its own
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size() const { return size_; }
  void setSize(Vec2 size);
  float angle() const { return angle_; }  // degrees, about the offset
  void setAngle(float degrees);
  // "" or why Box2D must not get this box.
  static std::string validate(Vec2 size);
  void buildShapes(physics_detail::ShapeSink& sink) const override;

 private:
  Vec2 size_{1, 1};
  float angle_ = 0;
};

class CircleCollider2D : public Collider2D {
 public:
  float radius() const { return radius_; }
  void setRadius(float radius);
  static std::string validate(float radius);
  void buildShapes(physics_detail::ShapeSink& sink) const override;

 private:
  float radius_ = 0.5f;
};

// A convex polygon of 3 to 8 points (either winding).
class PolygonCollider2D : public Collider2D {
 public:
  const std::vector<Vec2>& points() const { return points_; }
  void setPoints(std::vector<Vec2> points);
  static std::string validate(const std::vector<Vec2>& points);
  void buildShapes(physics_detail::ShapeSink& sink) const override;

 private:
  std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

// A polyline with a rounded thickness `edgeRadius` on each side. It collides with every other
// collider, strokes included: it is built from thin rounded boxes along a simplified copy of the
// points (within a tenth of its width). points() reports exactly what was given.
// Replacing the points is cheap while the body's simulation is off (the shapes are built when
// it comes on), so a stroke can grow point by point.
class EdgeCollider2D : public Collider2D {
 public:
  EdgeCollider2D();
  const std::vector<Vec2>& points() const { return points_; }
  size_t pointCount() const { return points_.size(); }
  void setPoints(const std::vector<Vec2>& points);  // at least 2 finite points
  void appendPoint(Vec2 point);                     // same as setPoints(points() + point)
  float edgeRadius() const { return edgeRadius_; }
  void setEdgeRadius(float radius);
  static std::string validate(const std::vector<Vec2>& points, float edgeRadius = 0);
  void buildShapes(physics_detail::ShapeSink& sink) const override;
  // The polyline the shapes follow (simplified when the edge has a radius).
  const std::vector<Vec2>& shapePoints() const;

 private:
  std::vector<Vec2> points_{{-0.5f, 0}, {0.5f, 0}};
  float edgeRadius_ = 0;
  mutable std::vector<Vec2> simplified_;
  mutable bool simplifiedValid_ = false;
};

// ---------------------------------------------------------------- joints

struct JointMotor2D {
  float motorSpeed = 0;          // degrees/s, counter-clockwise positive
  float maxMotorTorque = 10000;  // N·m
};

// A joint between this object's Rigidbody2D and `connectedBody` (or the world when empty).
// `anchor` is in this body's local space; `connectedAnchor` in the connected body's local space
// (world space without one), worked out from the anchor when the joint is made if
// `autoConfigureConnectedAnchor`. The joint is made while the component is enabled on an active
// object and both bodies exist; a joint whose connected body is destroyed goes with it.
class Joint2D : public Component {
 public:
  ~Joint2D() override;

  Handle<Rigidbody2D> connectedBody;
  Vec2 anchor;
  Vec2 connectedAnchor;
  bool autoConfigureConnectedAnchor = true;
  bool enableCollision = false;

  void setConnectedBody(Rigidbody2D* body);
  void setAnchor(Vec2 local);
  void setConnectedAnchor(Vec2 local);
  Rigidbody2D* attachedRigidbody() const;
  bool active() const { return joint_ != nullptr; }  // the Box2D joint exists now

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  b2Joint* raw();

 protected:
  // Builds the Box2D joint between `own` and `other` (the world's ground body when none).
  virtual b2Joint* create(b2World& world, b2Body* own, b2Body* other, bool toWorld) = 0;
  virtual void refresh() {}                         // pushes changed settings to the live joint
  virtual bool worldOnly() const { return false; }  // always to the world (target joint)
  void rebuild();                                   // settings that need a new joint
  b2Joint* joint_ = nullptr;

 private:
  friend class physics_detail::WorldImpl;
  PhysicsWorld* world_ = nullptr;
  bool queued_ = false;
  bool warned_ = false;
};

// A wheel on a spring along `axis`, turning freely or driven by its motor. Put it on the wheel's
// object with the vehicle's body as `connectedBody`.
class WheelJoint2D : public Joint2D {
 public:
  Vec2 axis{0, 1};  // suspension direction, world space when the joint is made
  bool useMotor = false;
  JointMotor2D motorSettings;
  float frequency = 2;  // suspension stiffness as a frequency, Hz
  float dampingRatio = 0.7f;

  JointMotor2D motor() const { return motorSettings; }
  void setMotor(JointMotor2D motor);
  void setUseMotor(bool on);
  void setMotorSpeed(float degreesPerSecond);
  void setMaxMotorTorque(float newtonMeters);
  void setSuspension(float frequencyHz, float dampingRatio);
  float jointSpeed() const;  // degrees/s of this body relative to the connected one

 protected:
  b2Joint* create(b2World& world, b2Body* own, b2Body* other, bool toWorld) override;
  void refresh() override;
};

// A pivot at `anchor`, with optional angle limits and motor.
class HingeJoint2D : public Joint2D {
 public:
  bool useMotor = false;
  JointMotor2D motorSettings;
  bool useLimits = false;
  float lowerAngle =
      0;  // degrees, this body relative to the connected one, from the pose at making
  float upperAngle = 0;

  JointMotor2D motor() const { return motorSettings; }
  void setMotor(JointMotor2D motor);
  void setUseMotor(bool on);
  void setMotorSpeed(float degreesPerSecond);
  void setMaxMotorTorque(float newtonMeters);
  void setUseLimits(bool on);
  void setLimits(float lowerDegrees, float upperDegrees);
  float jointAngle() const;  // degrees
  float jointSpeed() const;  // degrees/s

 protected:
  b2Joint* create(b2World& world, b2Body* own, b2Body* other, bool toWorld) override;
  void refresh() override;
};

// Pulls this body's `anchor` towards the world point `target` with a spring (Box2D's mouse
// joint). Until a target is set, the target is where the anchor is when the joint is made.
class TargetJoint2D : public Joint2D {
 public:
  Vec2 target;
  bool autoConfigureTarget = true;
  float maxForce = 0;   // N; 0 or less: 1000 × the body's mass
  float frequency = 5;  // Hz
  float dampingRatio = 1;

  void setTarget(Vec2 world);
  void setMaxForce(float newtons);
  void setSpring(float frequencyHz, float dampingRatio);

 protected:
  b2Joint* create(b2World& world, b2Body* own, b2Body* other, bool toWorld) override;
  void refresh() override;
  bool worldOnly() const override { return true; }
};

}  // namespace ink
