// Joints: wheel (suspension and motor), hinge (pivot with limits and motor), target (a spring
// pulling a body to a point).
#include <algorithm>

#include "platform/base/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"

namespace ink {

using namespace physics_detail;

namespace physics_detail {

// Only records the request; resolve() later makes the Box2D joint through createJoint(). A joint
// whose object belongs to another scene is passed to that scene's world, and one with no world is
// dropped.
void WorldImpl::queueJoint(Joint2D& j) {
  if (WorldImpl* w = worldFor(j.gameObject()); w != this) {
    if (w) w->queueJoint(j);
    return;
  }
  if (std::find(joints.begin(), joints.end(), &j) == joints.end()) joints.push_back(&j);
  j.world_ = &owner;
  // A joint goes into dirtyJoints once, however many settings change before the next resolve().
  if (j.queued_) return;
  j.queued_ = true;
  dirtyJoints.push_back(&j);
}

// Full removal: the Box2D joint goes, then both lists drop their raw pointers, so a later
// resolve() can't reach a destroyed component. Clearing world_ makes a second call from the
// destructor do nothing after onDestroy().
void WorldImpl::unqueueJoint(Joint2D& j) {
  destroyJoint(j);
  dirtyJoints.erase(std::remove(dirtyJoints.begin(), dirtyJoints.end(), &j), dirtyJoints.end());
  joints.erase(std::remove(joints.begin(), joints.end(), &j), joints.end());
  j.queued_ = false;
  j.world_ = nullptr;
}

// Leaves the component in `joints` and keeps world_, so it can be queued again. Box2D sends no
// SayGoodbye for an explicit DestroyJoint, so joint_ must be cleared here.
void WorldImpl::destroyJoint(Joint2D& j) {
  if (!j.joint_) return;
  world.DestroyJoint(j.joint_);
  j.joint_ = nullptr;
}

// Makes the Box2D joint if everything it needs is there, and otherwise returns with joint_ still
// null. An entry queued before the component was disabled ends at the first check.
void WorldImpl::createJoint(Joint2D& j) {
  if (j.joint_ || !j.isActiveAndEnabled()) return;
  Rigidbody2D* own = j.attachedRigidbody();
  if (own && own->dying_) return;  // made again if the object gets a new body
  if (!own) {
    // The three setup errors share warned_: while it is set, further attempts fail without another
    // log line.
    if (!j.warned_)
      Log::error(j.typeName() + " on \"" + j.gameObject().name +
                 "\" needs a Rigidbody2D on its object");
    j.warned_ = true;
    return;
  }
  // An empty handle means "attach to the world". A handle that was set but no longer resolves is a
  // different case: the check below makes no joint, so the body isn't suddenly pinned to the
  // world.
  bool toWorld = j.connectedBody.empty() || j.worldOnly();
  Rigidbody2D* other = j.connectedBody.get();
  if (!toWorld && (!other || other->dying_)) return;  // connected body gone: no joint
  b2Body* a = ensureBody(*own);
  b2Body* b = toWorld ? ground : ensureBody(*other);
  if (!a || !b) return;
  if (own->world_ != &owner || (!toWorld && other->world_ != &owner)) {
    if (!j.warned_)
      Log::error(j.typeName() + " on \"" + j.gameObject().name +
                 "\": its bodies are in different scenes");
    j.warned_ = true;
    return;
  }
  if (a == b) {
    if (!j.warned_)
      Log::error(j.typeName() + " on \"" + j.gameObject().name + "\": connected to its own body");
    j.warned_ = true;
    return;
  }
  // Spring stiffness and default forces depend on the masses: settle them first.
  own->raw();
  if (other) other->raw();
  j.joint_ = j.create(world, a, b, toWorld);
  // Leads from the Box2D joint back to its component, for callbacks that are given just the
  // b2Joint.
  if (j.joint_) j.joint_->GetUserData().pointer = reinterpret_cast<uintptr_t>(&j);
}

// Brings queued changes into Box2D in a fixed order: fixtures, then the masses computed from
// colliders, then joints, whose springs are scaled by those masses. With includeDisabled, bodies
// whose simulation is off are settled too.
void WorldImpl::resolve(bool includeDisabled) {
  if (!dirtyColliders.empty()) {
    // Each list is moved out before the loop, so work queued meanwhile lands in the emptied member
    // instead of invalidating the iteration.
    auto list = std::move(dirtyColliders);
    dirtyColliders.clear();
    for (Collider2D* c : list) {
      c->queued_ = false;
      if (c->attached_ && c->dirty_) rebuild(*c, true);
    }
  }
  if (includeDisabled)
    for (auto& link : links)
      for (Collider2D* c : link->rb->colliders_)
        if (c->dirty_) rebuild(*c, true);
  if (!dirtyMass.empty()) {
    auto list = std::move(dirtyMass);
    dirtyMass.clear();
    for (Rigidbody2D* rb : list) {
      // A body without a link has no mass bookkeeping left to update.
      if (!rb->link_) continue;
      rb->link_->massQueued = false;
      // A body with simulation off gets its mass when it comes on.
      if (rb->body_ && (includeDisabled || rb->body_->IsEnabled())) applyMass(*rb);
    }
  }
  if (!dirtyJoints.empty()) {
    auto list = std::move(dirtyJoints);
    dirtyJoints.clear();
    for (Joint2D* j : list) {
      j->queued_ = false;
      createJoint(*j);
    }
  }
}

}  // namespace physics_detail

// ---------------------------------------------------------------- Joint2D

Joint2D::~Joint2D() {
  if (world_) world_->impl().unqueueJoint(*this);
}

Rigidbody2D* Joint2D::attachedRigidbody() const { return gameObject().getComponent<Rigidbody2D>(); }

void Joint2D::onEnable() {
  if (gameObject().scene()) scene().system<PhysicsWorld>().impl().queueJoint(*this);
}

// Keeps the component registered with its world; onEnable() queues it to be made afresh.
void Joint2D::onDisable() {
  if (world_) world_->impl().destroyJoint(*this);
}

void Joint2D::onDestroy() {
  if (world_) world_->impl().unqueueJoint(*this);
}

// For settings that Box2D fixes when a joint is created, such as bodies and anchors. The new joint
// appears at the next resolve(), so several setters in a row cost one creation.
void Joint2D::rebuild() {
  if (!world_) return;
  world_->impl().destroyJoint(*this);
  world_->impl().queueJoint(*this);
}

void Joint2D::setConnectedBody(Rigidbody2D* body) {
  connectedBody = Handle<Rigidbody2D>(body);
  rebuild();
}

void Joint2D::setAnchor(Vec2 local) {
  anchor = local;
  rebuild();
}

void Joint2D::setConnectedAnchor(Vec2 local) {
  connectedAnchor = local;
  autoConfigureConnectedAnchor = false;
  rebuild();
}

// Makes a pending joint at once by resolving everything queued in the world. The result is still
// null when createJoint() has a reason to refuse.
b2Joint* Joint2D::raw() {
  if (world_ && !joint_) world_->impl().resolve();
  return joint_;
}

namespace {

// The connected body's anchor: given, or where this body's anchor is now.
b2Vec2 connectedLocal(const Joint2D& j, b2Body* own, b2Body* other, bool toWorld) {
  // The automatic anchor is worked out at each creation and not stored, so a rebuild takes the
  // bodies' current poses. With unrotated bodies, own at (3, 2) with anchor (0, -1) gives world
  // (3, 1); for another body at (1, 1) that is local (2, 0).
  if (!j.autoConfigureConnectedAnchor) return toB2(j.connectedAnchor);
  b2Vec2 world = own->GetWorldPoint(toB2(j.anchor));
  return toWorld ? world : other->GetLocalPoint(world);
}

float radians(float degrees) { return degrees * kDegToRad; }

}  // namespace

// ---------------------------------------------------------------- wheel

b2Joint* WheelJoint2D::create(b2World& world, b2Body* own, b2Body* other, bool toWorld) {
  // Box2D turns body B against body A: A is the vehicle (or the world), B this wheel.
  b2WheelJointDef def;
  def.bodyA = other;
  def.bodyB = own;
  def.localAnchorB = toB2(anchor);
  def.localAnchorA = connectedLocal(*this, own, other, toWorld);
  // A zero axis has no direction, so it falls back to straight up.
  Vec2 ax = axis.normalized();
  if (ax.lengthSquared() == 0) ax = {0, 1};
  // `axis` is read as a world direction at creation and stored in the other body's frame, so the
  // suspension then turns with the vehicle.
  def.localAxisA = other->GetLocalVector(toB2(ax));
  def.enableMotor = useMotor;
  def.motorSpeed = radians(motorSettings.motorSpeed);
  def.maxMotorTorque = motorSettings.maxMotorTorque;
  def.collideConnected = enableCollision;
  // Turns frequency and damping ratio into spring constants using the pair's reduced mass. A 1 kg
  // wheel on a 4 kg vehicle counts as 0.8 kg; at 2 Hz and ratio 0.5 the stiffness is about 126 N/m
  // and the damping about 10 N·s/m. Frequency 0 gives no spring.
  b2LinearStiffness(def.stiffness, def.damping, frequency, dampingRatio, other, own);
  return world.CreateJoint(&def);
}

// Pushes motor and spring settings into the live joint without recreating it. With no joint yet
// the values just stay in the fields, where create() reads them. Axis, anchors and enableCollision
// are not covered and need rebuild().
void WheelJoint2D::refresh() {
  auto* j = static_cast<b2WheelJoint*>(joint_);
  if (!j) return;
  j->EnableMotor(useMotor);
  j->SetMotorSpeed(radians(motorSettings.motorSpeed));
  j->SetMaxMotorTorque(motorSettings.maxMotorTorque);
  float k, d;
  b2LinearStiffness(k, d, frequency, dampingRatio, j->GetBodyA(), j->GetBodyB());
  j->SetStiffness(k);
  j->SetDamping(d);
  // Changing stiffness or damping doesn't wake a body in Box2D, so a sleeping wheel would not
  // react to a new spring.
  j->GetBodyB()->SetAwake(true);
}

void WheelJoint2D::setMotor(JointMotor2D m) {
  // Bad input is ignored as a whole and the old motor stays. setMotorSpeed() and
  // setMaxMotorTorque() come through here for the same check.
  if (!finite(m.motorSpeed) || !finite(m.maxMotorTorque) || m.maxMotorTorque < 0) return;
  motorSettings = m;
  refresh();
}
void WheelJoint2D::setUseMotor(bool on) {
  useMotor = on;
  refresh();
}
void WheelJoint2D::setMotorSpeed(float s) { setMotor({s, motorSettings.maxMotorTorque}); }
void WheelJoint2D::setMaxMotorTorque(float t) { setMotor({motorSettings.motorSpeed, t}); }
void WheelJoint2D::setSuspension(float f, float d) {
  if (!finite(f) || !finite(d) || f < 0 || d < 0) return;
  frequency = f;
  dampingRatio = d;
  refresh();
}
// Degrees per second of this wheel relative to the other body, counter-clockwise positive; 0 while
// there is no joint.
float WheelJoint2D::jointSpeed() const {
  auto* j = static_cast<b2WheelJoint*>(joint_);
  return j ? j->GetJointAngularSpeed() * kRadToDeg : 0.f;
}

// ---------------------------------------------------------------- hinge

b2Joint* HingeJoint2D::create(b2World& world, b2Body* own, b2Body* other, bool toWorld) {
  b2RevoluteJointDef def;
  def.bodyA = other;
  def.bodyB = own;
  def.localAnchorB = toB2(anchor);
  def.localAnchorA = connectedLocal(*this, own, other, toWorld);
  // Makes the joint angle 0 in the pose at creation, so limits count from there: bodies at 30 and
  // 10 degrees give a reference of 20. A rebuild moves this zero to the pose of that moment.
  def.referenceAngle = own->GetAngle() - other->GetAngle();
  def.enableLimit = useLimits;
  // Box2D needs lower <= upper, so the pair is sorted here while the fields keep what was set: 30
  // and -45 limit the hinge to -45..30 degrees.
  def.lowerAngle = radians(std::min(lowerAngle, upperAngle));
  def.upperAngle = radians(std::max(lowerAngle, upperAngle));
  def.enableMotor = useMotor;
  def.motorSpeed = radians(motorSettings.motorSpeed);
  def.maxMotorTorque = motorSettings.maxMotorTorque;
  def.collideConnected = enableCollision;
  return world.CreateJoint(&def);
}

void HingeJoint2D::refresh() {
  auto* j = static_cast<b2RevoluteJoint*>(joint_);
  if (!j) return;
  j->EnableMotor(useMotor);
  j->SetMotorSpeed(radians(motorSettings.motorSpeed));
  j->SetMaxMotorTorque(motorSettings.maxMotorTorque);
  j->EnableLimit(useLimits);
  j->SetLimits(radians(std::min(lowerAngle, upperAngle)),
               radians(std::max(lowerAngle, upperAngle)));
  j->GetBodyB()->SetAwake(true);
}

void HingeJoint2D::setMotor(JointMotor2D m) {
  if (!finite(m.motorSpeed) || !finite(m.maxMotorTorque) || m.maxMotorTorque < 0) return;
  motorSettings = m;
  refresh();
}
void HingeJoint2D::setUseMotor(bool on) {
  useMotor = on;
  refresh();
}
void HingeJoint2D::setMotorSpeed(float s) { setMotor({s, motorSettings.maxMotorTorque}); }
void HingeJoint2D::setMaxMotorTorque(float t) { setMotor({motorSettings.motorSpeed, t}); }
void HingeJoint2D::setUseLimits(bool on) {
  useLimits = on;
  refresh();
}
// Stores the limits without switching them on; that is setUseLimits().
void HingeJoint2D::setLimits(float lo, float hi) {
  if (!finite(lo) || !finite(hi)) return;
  lowerAngle = lo;
  upperAngle = hi;
  refresh();
}
// Degrees from the pose at creation, not wrapped: two full turns read 720.
float HingeJoint2D::jointAngle() const {
  auto* j = static_cast<b2RevoluteJoint*>(joint_);
  return j ? j->GetJointAngle() * kRadToDeg : 0.f;
}
float HingeJoint2D::jointSpeed() const {
  auto* j = static_cast<b2RevoluteJoint*>(joint_);
  return j ? j->GetJointSpeed() * kRadToDeg : 0.f;
}

// ---------------------------------------------------------------- target

b2Joint* TargetJoint2D::create(b2World& world, b2Body* own, b2Body* ground, bool) {
  // Box2D's mouse joint: body A only anchors the spring; the target may be anywhere.
  b2MouseJointDef def;
  def.bodyA = ground;
  def.bodyB = own;
  b2Vec2 anchorWorld = own->GetWorldPoint(toB2(anchor));
  def.target = anchorWorld;  // fixes the anchor on the body
  // Zero or a negative maxForce selects an automatic limit that grows with the mass: a 2 kg body
  // gets 2000 N.
  def.maxForce = maxForce > 0 ? maxForce : 1000.f * own->GetMass();
  b2LinearStiffness(def.stiffness, def.damping, frequency, dampingRatio, ground, own);
  def.collideConnected = true;
  auto* j = static_cast<b2MouseJoint*>(world.CreateJoint(&def));
  // The real target can be set only now, since def.target had to be the anchor's position. In
  // automatic mode the target becomes that position, so the spring starts unstretched.
  if (autoConfigureTarget)
    target = fromB2(anchorWorld);
  else
    j->SetTarget(toB2(target));
  return j;
}

void TargetJoint2D::refresh() {
  auto* j = static_cast<b2MouseJoint*>(joint_);
  if (!j) return;
  j->SetTarget(toB2(target));  // wakes the body
  // The automatic limit is worked out again from the body's current mass.
  j->SetMaxForce(maxForce > 0 ? maxForce : 1000.f * j->GetBodyB()->GetMass());
  float k, d;
  b2LinearStiffness(k, d, frequency, dampingRatio, j->GetBodyA(), j->GetBodyB());
  j->SetStiffness(k);
  j->SetDamping(d);
}

// An explicit target ends automatic mode; otherwise the next creation would overwrite it with the
// anchor's position.
void TargetJoint2D::setTarget(Vec2 world) {
  if (!finite(world)) return;
  target = world;
  autoConfigureTarget = false;
  refresh();
}
void TargetJoint2D::setMaxForce(float n) {
  if (!finite(n)) return;
  maxForce = n;
  refresh();
}
void TargetJoint2D::setSpring(float f, float d) {
  if (!finite(f) || !finite(d) || f < 0 || d < 0) return;
  frequency = f;
  dampingRatio = d;
  refresh();
}

// ---------------------------------------------------------------- registration

INK_COMPONENT(Joint2D, "Joint2D") {
  t.field("connectedBody", &Joint2D::connectedBody);
  t.field("anchor", &Joint2D::anchor);
  // Giving a connectedAnchor in data turns the automatic one off, as setConnectedAnchor() does,
  // but without a rebuild.
  t.custom("connectedAnchor", [](Joint2D& j, const json& v, FieldContext& ctx) {
    readField(v, j.connectedAnchor, ctx);
    j.autoConfigureConnectedAnchor = false;
  });
  t.field("autoConfigureConnectedAnchor", &Joint2D::autoConfigureConnectedAnchor);
  t.field("enableCollision", &Joint2D::enableCollision);
}

INK_COMPONENT(WheelJoint2D, "WheelJoint2D") {
  t.base("Joint2D");
  t.field("axis", &WheelJoint2D::axis);
  t.property("useMotor", &WheelJoint2D::setUseMotor);
  t.property("motorSpeed", &WheelJoint2D::setMotorSpeed);
  // A value of -5 is reported as a field error here; setMotor() alone would silently keep the old
  // torque.
  numberAtLeast(t, "maxMotorTorque", &WheelJoint2D::setMaxMotorTorque, 0, "a torque (N·m)");
  t.custom("frequency", [](WheelJoint2D& j, const json& v, FieldContext& ctx) {
    float f = 0;
    readField(v, f, ctx);
    // Written as a negated comparison so that NaN is refused too.
    if (!(f >= 0)) throw FieldError("expected a frequency of at least 0 Hz");
    j.setSuspension(f, j.dampingRatio);
  });
  t.custom("dampingRatio", [](WheelJoint2D& j, const json& v, FieldContext& ctx) {
    float d = 0;
    readField(v, d, ctx);
    if (!(d >= 0)) throw FieldError("expected a damping ratio of at least 0");
    j.setSuspension(j.frequency, d);
  });
}

INK_COMPONENT(HingeJoint2D, "HingeJoint2D") {
  t.base("Joint2D");
  t.property("useMotor", &HingeJoint2D::setUseMotor);
  t.property("motorSpeed", &HingeJoint2D::setMotorSpeed);
  numberAtLeast(t, "maxMotorTorque", &HingeJoint2D::setMaxMotorTorque, 0, "a torque (N·m)");
  t.property("useLimits", &HingeJoint2D::setUseLimits);
  // Each limit is set alone, keeping the other, so the two may be out of order between fields;
  // sorting on use makes that harmless.
  t.custom("lowerAngle", [](HingeJoint2D& j, const json& v, FieldContext& ctx) {
    float a = 0;
    readField(v, a, ctx);
    j.setLimits(a, j.upperAngle);
  });
  t.custom("upperAngle", [](HingeJoint2D& j, const json& v, FieldContext& ctx) {
    float a = 0;
    readField(v, a, ctx);
    j.setLimits(j.lowerAngle, a);
  });
}

INK_COMPONENT(TargetJoint2D, "TargetJoint2D") {
  t.base("Joint2D");
  t.property("target", &TargetJoint2D::setTarget);
  t.field("autoConfigureTarget", &TargetJoint2D::autoConfigureTarget);
  t.property("maxForce", &TargetJoint2D::setMaxForce);
  t.custom("frequency", [](TargetJoint2D& j, const json& v, FieldContext& ctx) {
    float f = 0;
    readField(v, f, ctx);
    if (!(f > 0)) throw FieldError("expected a frequency above 0 Hz");
    j.setSpring(f, j.dampingRatio);
  });
  t.custom("dampingRatio", [](TargetJoint2D& j, const json& v, FieldContext& ctx) {
    float d = 0;
    readField(v, d, ctx);
    if (!(d >= 0)) throw FieldError("expected a damping ratio of at least 0");
    j.setSpring(j.frequency, d);
  });
}

}  // namespace ink
