// Inside the physics layer: the world's bookkeeping and the shape builders. Only the physics
// sources and the engine's benchmarks include this (it brings in Box2D).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/registry.h"
#include "platform/physics/physics.h"

namespace ink::physics_detail {

constexpr float kDegToRad = kPi / 180.f;
constexpr float kRadToDeg = 180.f / kPi;
// Box2D's contact slop: rounded boxes are this thick at their core; shorter pieces are circles.
constexpr float kSlop = b2_linearSlop;

inline b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 fromB2(const b2Vec2& v) { return {v.x, v.y}; }
inline bool finite(float v) { return std::isfinite(v); }
inline bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// p' = M p + t: a collider's local space into its body's frame (scale and child poses included).
struct Affine {
  float a = 1, b = 0, c = 0, d = 1;  // columns (a, c) and (b, d): M = [a b; c d]
  Vec2 t;
  bool identity = true;

  Vec2 apply(Vec2 p) const {
    if (identity) return p;
    return {a * p.x + b * p.y + t.x, c * p.x + d * p.y + t.y};
  }
  float det() const { return a * d - b * c; }
  // Length scale for radii: the geometric mean of the axis scales.
  float scale() const { return identity ? 1.f : std::sqrt(std::fabs(det())); }
  // True when M is a rotation times a uniform scale (boxes stay boxes).
  bool similarity() const {
    if (identity) return true;
    return std::fabs(a - d) < 1e-5f * (std::fabs(a) + std::fabs(d) + 1e-6f) &&
           std::fabs(b + c) < 1e-5f * (std::fabs(b) + std::fabs(c) + 1e-6f) && det() > 0;
  }
  float rotation() const { return identity ? 0.f : std::atan2(c, a); }
};

// Receives a collider's shapes in its local space.
class ShapeSink {
 public:
  virtual ~ShapeSink() = default;
  virtual void circle(Vec2 center, float radius) = 0;
  virtual void box(Vec2 center, Vec2 halfSize, float radians) = 0;
  virtual void polygon(const Vec2* points, int count) = 0;  // convex, validated
  // A segment with a rounded thickness of `radius` on each side (radius 0: a thin edge).
  virtual void capsule(Vec2 a, Vec2 b, float radius) = 0;
};

// The world's record of one rigid body.
struct BodyLink {
  Rigidbody2D* rb = nullptr;
  int depth = 0;        // object depth in its tree (parents are written first)
  uint64_t serial = 0;  // creation order, for a stable write order
  uint64_t syncedVersion = 0;
  Vec2 scale{1, 1};                // the object's scale the shapes were made for
  Handle<Rigidbody2D> parentBody;  // nearest rigid body above this one, if any
  int childColliders = 0;          // colliders on child objects (their poses are watched)
  bool massDirty = false;
  bool massQueued = false;
  bool written = false;  // pose written to the transform in this pass
  b2Transform heldPose;  // where a held body stays (its pose when held, or teleported to)
};

// One side of a notice, kept by handles: the notice may be delivered after either is gone.
struct Party {
  Handle<Collider2D> collider;
  Handle<GameObject> object;
  Handle<GameObject> bodyObject;  // the rigid body's object when it is another one
  std::string tag;
};

struct Notice {
  bool enter = true;
  bool trigger = false;
  Party a, b;
  Vec2 point;
};

struct PairKey {
  const Collider2D* a;
  const Collider2D* b;
  bool operator==(const PairKey&) const = default;
};
struct PairHash {
  size_t operator()(const PairKey& k) const {
    auto x = reinterpret_cast<uintptr_t>(k.a), y = reinterpret_cast<uintptr_t>(k.b);
    return std::hash<uintptr_t>()(x * 0x9E3779B97F4A7C15ull ^ (y + 0x632BE59BD9B4E019ull));
  }
};
struct PairState {
  int count = 0;  // touching fixture pairs
  bool trigger = false;
  bool limbo = false;  // count fell to 0 during a rebuild; decided after the next step
  // Touching in Box2D but not for game code: neither side is a live dynamic body (a held body
  // with a static or another held one), a pair a real static body would not have.
  bool hidden = false;
};

class WorldImpl : public b2ContactListener, public b2DestructionListener, public b2ContactFilter {
 public:
  WorldImpl(PhysicsWorld& owner, Scene& scene);
  ~WorldImpl() override;

  PhysicsWorld& owner;
  Scene& scene;
  b2World world;
  b2Body* ground = nullptr;  // for joints to the world
  uint32_t matrix[32];
  int velocityIterations = 8;
  int positionIterations = 3;
  uint64_t steps = 0;

  // --- bodies ---
  b2Body* ensureBody(Rigidbody2D& rb);
  void destroyBody(Rigidbody2D& rb);
  void applyEnabled(Rigidbody2D& rb);
  // Box2D skips contacts between a static and a sleeping body: after moving a body by hand,
  // wake what touches it, or a body asleep on a platform that moved away would float.
  static void teleport(b2Body* body, b2Vec2 position, float angle);
  bool bodyEnabled(const Rigidbody2D& rb) const;
  void markMass(Rigidbody2D& rb);
  void applyMass(Rigidbody2D& rb);
  // Mass, centre (body frame) and inertia about the centre, from the attached colliders.
  struct MassResult {
    float mass = 0;
    Vec2 center;
    float inertia = 0;
  };
  MassResult computeMass(const Rigidbody2D& rb) const;

  // --- held bodies (see Rigidbody2D::setBodyType) ---
  void hold(Rigidbody2D& rb);
  void unhold(Rigidbody2D& rb);  // a live dynamic body again, awake
  // Something live may touch it: a real static body from now on (its type is already static to
  // game code). Pairs it keeps touching give no notices.
  void makeStatic(Rigidbody2D& rb);
  // Before a step: held bodies asleep, and the held bodies that a live body (awake, dynamic or
  // kinematic, not held) could meet in the step made really static. After it: a held body that
  // woke anyway goes back to its pose and becomes really static.
  void guardHeldBeforeStep();
  void guardHeldAfterStep();
  // Notices as a static body would give them: pairs that lost their last live side end (in the
  // late pass of the frame), hidden pairs with a live side again begin (after the next step).
  void hidePairs();
  void revealPairs();
  static Rigidbody2D* heldBodyOf(const b2Body* body);
  // On a dynamic body that is not held (a live collider can begin or keep a pair).
  bool live(const Collider2D& c) const;

  // --- colliders ---
  void attach(Collider2D& c);
  void detach(Collider2D& c);
  void forget(Collider2D& c);          // the bookkeeping half of detach, once the fixtures are gone
  void reattachTree(Rigidbody2D& rb);  // colliders below a new body move onto it
  void markDirty(Collider2D& c);
  void rebuild(Collider2D& c, bool keepPairs);
  void destroyFixtures(Collider2D& c);
  void buildFixtures(Collider2D& c);
  void refilter(Collider2D& c);
  // Whether a solid circle lies within a solid rounded edge collider of the same object, with
  // the same material (then it needs no fixtures of its own).
  bool coveredByEdge(const Collider2D& c) const;
  // An edge's shapes or material changed: its object's circles are looked at again.
  void recheckCovered(const Collider2D& edge);
  void refilterAll();
  b2Body* bodyOf(const Collider2D& c) const;
  Affine colliderToBody(const Collider2D& c) const;
  b2Filter filterFor(const Collider2D& c) const;

  // --- joints ---
  void queueJoint(Joint2D& j);
  void unqueueJoint(Joint2D& j);
  void createJoint(Joint2D& j);
  void destroyJoint(Joint2D& j);

  // --- per step ---
  // Bodies and colliders whose objects moved to another scene (kept across scene loads) move to
  // that scene's world.
  void migrateStrays();
  WorldImpl* worldFor(const GameObject& o);  // this one, or the world of the object's scene
  void resolve(bool includeDisabled = false);
  void syncFromTransforms();
  // Sends `body` (a lone collider's own) towards the pose over the next step; false when the
  // move is too far to sweep.
  bool sweepTo(b2Body* body, b2Vec2 position, float angle);
  void endSweeps();  // after a step: swept bodies stand still until moved again
  void writeTransforms();
  void sweepLimbo();
  void deliver();

  // --- Box2D callbacks: bookkeeping only, never a world change ---
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  void SayGoodbye(b2Joint* joint) override;
  void SayGoodbye(b2Fixture* fixture) override;
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;

  std::vector<std::unique_ptr<BodyLink>> links;
  bool linksSorted = true;
  uint64_t nextSerial = 0;
  std::vector<Collider2D*> colliders;      // every attached collider
  std::vector<Collider2D*> loneColliders;  // those on a static body of their own
  std::vector<Collider2D*> sweeping;       // lone colliders moving during the coming step
  float stepSeconds = 1.f / 60.f;          // the step being (or last) taken
  std::vector<Collider2D*> dirtyColliders;
  std::vector<Rigidbody2D*> dirtyMass;
  std::vector<Joint2D*> joints;  // every joint component that asked for a joint
  std::vector<Joint2D*> dirtyJoints;

  std::vector<Rigidbody2D*> held;       // every held body
  std::vector<Rigidbody2D*> newlyHeld;  // held since the last hiding pass
  bool revealDue = false;               // bodies were released since the last reveal pass
  size_t hiddenPairs = 0;

  std::unordered_map<PairKey, PairState, PairHash> pairs;
  std::vector<PairKey> limbo;
  std::vector<Notice> notices;
  bool keepPairs = false;  // set while a collider's fixtures are rebuilt in place
  bool delivering = false;

 private:
  Party partyOf(const Collider2D& c) const;
  void queueNotice(bool enter, bool trigger, const Collider2D& a, const Collider2D& b, Vec2 point);
  void tell(const Notice& n, const Party& own, const Party& other);
};

// Douglas–Peucker: the points of `in` kept within `tolerance` of the simplified line.
void simplifyPolyline(const std::vector<Vec2>& in, float tolerance, std::vector<Vec2>& out);
// "" or why Box2D's polygon builder would refuse these points (after welding and hulling).
std::string polygonProblem(const Vec2* points, int count);

// Registers a number field whose setter refuses values below `least` (with a log line, keeping
// the old value): from a data file such a value is a field error instead, which the loader
// reports with the file, the JSON path and the object.
template <class T, class B>
void numberAtLeast(TypeBuilder<T>& t, const std::string& field, void (B::*set)(float), float least,
                   const std::string& what) {
  t.custom(field, [set, least, what](T& c, const json& j, FieldContext&) {
    float v = readNumber(j);
    if (!(v >= least))
      throw FieldError("expected " + what + " of at least " + std::to_string(int(least)) +
                       ", got " + j.dump());
    (c.*set)(v);
  });
}

}  // namespace ink::physics_detail
