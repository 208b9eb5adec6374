// Rigid bodies: the Box2D body of an object, its type, simulation switch and mass.
#include <algorithm>
#include <cassert>

#include "platform/base/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"

namespace ink {

using namespace physics_detail;

namespace {

b2BodyType toB2(BodyType t) {
  switch (t) {
    case BodyType::Dynamic:
      return b2_dynamicBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Static:
      return b2_staticBody;
  }
  return b2_dynamicBody;
}

// Mass of shapes in a body's frame. Each shape adds its mass, centre and inertia about its own
// centre; sums are kept relative to the first centre to keep float cancellation small.
class MassSink : public ShapeSink {
 public:
  MassSink(const Affine& xf, float density, bool unitDensity)
      : xf_(xf), density_(unitDensity ? 1.f : density), unit_(unitDensity) {}

  void circle(Vec2 c, float r) override {
    r *= xf_.scale();
    if (!(r > 0)) return;
    float m = density_ * kPi * r * r;
    add(m, xf_.apply(c), 0.5f * m * r * r);
  }
  void box(Vec2 c, Vec2 h, float radians) override {
    Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    for (Vec2& p : corners) p = rotate(p, radians) + c;
    polygon(corners, 4);
  }
  void polygon(const Vec2* pts, int n) override {
    b2Vec2 v[b2_maxPolygonVertices];
    Vec2 tp[b2_maxPolygonVertices];
    for (int i = 0; i < n; ++i) tp[i] = xf_.apply(pts[i]);
    if (!polygonProblem(tp, n).empty()) return;
    for (int i = 0; i < n; ++i) v[i] = ink::physics_detail::toB2(tp[i]);
    b2PolygonShape s;
    s.Set(v, n);
    b2MassData md;
    s.ComputeMass(&md, density_);
    // Box2D gives the inertia about the shape's frame origin; move it to the centroid.
    float ic = md.I - md.mass * b2Dot(md.center, md.center);
    add(md.mass, fromB2(md.center), std::max(ic, 0.f));
  }
  void capsule(Vec2 a, Vec2 b, float r) override {
    // A strip along the segment, as wide as the rounded edge; thin edges weigh only when a
    // body has nothing else to spread an explicit mass over.
    Vec2 pa = xf_.apply(a), pb = xf_.apply(b);
    float w = 2 * r * xf_.scale();
    if (!(w > 2 * kSlop)) {
      if (!unit_) return;
      w = 2 * b2_polygonRadius;
    }
    float len = distance(pa, pb);
    if (len < kSlop) {
      circle(a, r);
      return;
    }
    float m = density_ * len * w;
    add(m, (pa + pb) * 0.5f, m * (len * len + w * w) / 12.f);
  }

  void merge(const MassSink& s) {
    if (!(s.mass > 0)) return;
    Vec2 off = s.moment / s.mass;
    add(s.mass, s.ref + off, std::max(s.second - s.mass * off.lengthSquared(), 0.f));
  }

  float mass = 0;
  Vec2 ref;
  bool hasRef = false;
  Vec2 moment;       // Σ m (c − ref)
  float second = 0;  // Σ (I + m |c − ref|²)

 private:
  void add(float m, Vec2 c, float ic) {
    if (!(m > 0) || !finite(c) || !finite(ic)) return;
    if (!hasRef) {
      ref = c;
      hasRef = true;
    }
    Vec2 d = c - ref;
    mass += m;
    moment += d * m;
    second += ic + m * d.lengthSquared();
  }
  Affine xf_;
  float density_;
  bool unit_;
};

}  // namespace

// ---------------------------------------------------------------- world side

namespace physics_detail {

bool WorldImpl::bodyEnabled(const Rigidbody2D& rb) const {
  return rb.simulated_ && rb.isActiveAndEnabled() && !rb.dying_;
}

b2Body* WorldImpl::ensureBody(Rigidbody2D& rb) {
  if (rb.body_) return rb.body_;
  if (WorldImpl* w = worldFor(rb.gameObject()); w != this) return w ? w->ensureBody(rb) : nullptr;
  rb.placed_ = true;
  Transform& t = rb.transform();
  b2BodyDef def;
  def.type = ink::toB2(rb.type_);
  def.position = toB2(t.position().xy());
  def.angle = t.rotation() * kDegToRad;
  def.linearVelocity = toB2(rb.velocity_);
  def.angularVelocity = rb.angularVelocity_ * kDegToRad;
  def.linearDamping = rb.linearDamping_;
  def.angularDamping = rb.angularDamping_;
  def.gravityScale = rb.gravityScale_;
  def.bullet = rb.bullet_;
  def.fixedRotation = rb.fixedRotation_;
  def.enabled = false;  // shapes first, then the broad phase
  def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
  rb.body_ = world.CreateBody(&def);
  rb.world_ = &owner;

  auto link = std::make_unique<BodyLink>();
  link->rb = &rb;
  link->serial = nextSerial++;
  link->syncedVersion = t.hierarchyVersion();
  link->scale = t.lossyScale();
  for (GameObject* o = rb.gameObject().parent(); o; o = o->parent()) {
    ++link->depth;
    if (link->parentBody.empty())
      for (auto& c : o->components())
        if (auto* p = dynamic_cast<Rigidbody2D*>(c.get()); p && !p->destroyed()) {
          link->parentBody = Handle<Rigidbody2D>(p);
          break;
        }
  }
  rb.link_ = link.get();
  // Bodies already below this one now have it as their nearest body above.
  for (auto& other : links) {
    GameObject* o = other->rb->gameObject().parent();
    for (; o; o = o->parent()) {
      if (o == &rb.gameObject()) {
        other->parentBody = Handle<Rigidbody2D>(&rb);
        break;
      }
      if (Rigidbody2D* p = other->parentBody.get(); p && &p->gameObject() == o) break;
    }
  }
  links.push_back(std::move(link));
  linksSorted = false;

  reattachTree(rb);
  markMass(rb);
  applyEnabled(rb);
  return rb.body_;
}

void WorldImpl::destroyBody(Rigidbody2D& rb) {
  if (!rb.body_) return;
  // Box2D frees the fixtures with the body: the colliders only drop their pointers. Contacts end
  // inside DestroyBody (exits are queued while the colliders still know their pairs); joints on
  // the body go with it (SayGoodbye).
  std::vector<Collider2D*> attached = rb.colliders_;
  for (Collider2D* c : attached) c->fixtures_.clear();
  if (rb.held_) {
    rb.held_ = false;
    held.erase(std::find(held.begin(), held.end(), &rb));
  }
  newlyHeld.erase(std::remove(newlyHeld.begin(), newlyHeld.end(), &rb), newlyHeld.end());
  // A body made again later (its object moved to another scene) carries on where this one was.
  rb.velocity_ = fromB2(rb.body_->GetLinearVelocity());
  rb.angularVelocity_ = rb.body_->GetAngularVelocity() * kRadToDeg;
  world.DestroyBody(rb.body_);
  rb.body_ = nullptr;
  for (Collider2D* c : attached) forget(*c);
  dirtyMass.erase(std::remove(dirtyMass.begin(), dirtyMass.end(), &rb), dirtyMass.end());
  links.erase(std::remove_if(links.begin(), links.end(),
                             [&](const std::unique_ptr<BodyLink>& l) { return l->rb == &rb; }),
              links.end());
  rb.link_ = nullptr;
  // Colliders that stay alive find their new home: a body further up, or a static body.
  for (Collider2D* c : attached)
    if (c->isActiveAndEnabled() && !c->gameObject().destroyed()) attach(*c);
}

void WorldImpl::teleport(b2Body* body, b2Vec2 position, float angle) {
  body->SetTransform(position, angle);
  // Held bodies neither wake nor are woken: they stay where they are put, as static bodies do.
  if (Rigidbody2D* rb = heldBodyOf(body))
    rb->link_->heldPose = body->GetTransform();
  else if (body->GetType() != b2_staticBody)
    body->SetAwake(true);
  for (b2ContactEdge* ce = body->GetContactList(); ce; ce = ce->next)
    if (ce->other->GetType() != b2_staticBody && !heldBodyOf(ce->other)) ce->other->SetAwake(true);
}

Rigidbody2D* WorldImpl::heldBodyOf(const b2Body* body) {
  auto* rb = reinterpret_cast<Rigidbody2D*>(const_cast<b2Body*>(body)->GetUserData().pointer);
  return rb && rb->held_ ? rb : nullptr;
}

bool WorldImpl::live(const Collider2D& c) const {
  const Rigidbody2D* rb = c.body_;
  return rb && rb->body_ && !rb->held_ && rb->body_->GetType() == b2_dynamicBody;
}

void WorldImpl::hold(Rigidbody2D& rb) {
  b2Body* b = rb.body_;
  rb.held_ = true;
  b->SetAwake(false);  // velocities and forces go with the wakefulness
  rb.link_->heldPose = b->GetTransform();
  held.push_back(&rb);
  newlyHeld.push_back(&rb);
}

void WorldImpl::unhold(Rigidbody2D& rb) {
  rb.held_ = false;
  held.erase(std::find(held.begin(), held.end(), &rb));
  // Awake, as a body made dynamic is: what held it up may have gone meanwhile.
  rb.body_->SetAwake(true);
  revealDue = true;
}

void WorldImpl::makeStatic(Rigidbody2D& rb) {
  rb.held_ = false;
  held.erase(std::find(held.begin(), held.end(), &rb));
  // Its contacts end inside SetType: hidden pairs go quietly, pairs with live bodies wait for
  // the next step (they begin again at once when still touching).
  bool was = keepPairs;
  keepPairs = true;
  rb.body_->SetType(b2_staticBody);
  keepPairs = was;
  markMass(rb);
}

namespace {

// Held bodies whose fixtures' fattened boxes overlap a live fixture that could collide with
// them: Box2D makes its contacts from those boxes, so anything else is out of reach this step.
class ReachQuery : public b2QueryCallback {
 public:
  ReachQuery(WorldImpl& w, b2Fixture* live, std::vector<Rigidbody2D*>& out)
      : w_(w), live_(live), out_(out) {}
  bool ReportFixture(b2Fixture* f) override {
    if (f->IsSensor()) return true;  // sensors neither push nor wake
    Rigidbody2D* rb = WorldImpl::heldBodyOf(f->GetBody());
    if (!rb || !w_.ShouldCollide(live_, f)) return true;
    if (std::find(out_.begin(), out_.end(), rb) == out_.end()) out_.push_back(rb);
    return true;
  }

 private:
  WorldImpl& w_;
  b2Fixture* live_;
  std::vector<Rigidbody2D*>& out_;
};

}  // namespace

void WorldImpl::guardHeldBeforeStep() {
  if (held.empty()) return;
  // Motor and joint changes wake bodies: a held one goes back to sleep, having not moved.
  for (Rigidbody2D* rb : held)
    if (rb->body_->IsAwake()) rb->body_->SetAwake(false);
  std::vector<Rigidbody2D*> reached;
  for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
    if (b->GetType() == b2_staticBody || !b->IsAwake() || !b->IsEnabled() || heldBodyOf(b))
      continue;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      if (f->IsSensor()) continue;
      ReachQuery q(*this, f, reached);
      for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) world.QueryAABB(&q, f->GetAABB(i));
    }
    // A joint carries a live body's motion into the body at its other end.
    for (b2JointEdge* je = b->GetJointList(); je; je = je->next)
      if (Rigidbody2D* rb = heldBodyOf(je->other))
        if (std::find(reached.begin(), reached.end(), rb) == reached.end()) reached.push_back(rb);
  }
  for (Rigidbody2D* rb : reached)
    if (rb->held_) makeStatic(*rb);
}

void WorldImpl::guardHeldAfterStep() {
  if (held.empty()) return;
  std::vector<Rigidbody2D*> woke;
  for (Rigidbody2D* rb : held)
    if (rb->body_->IsAwake()) woke.push_back(rb);
  for (Rigidbody2D* rb : woke) {
    const b2Transform& xf = rb->link_->heldPose;
    rb->body_->SetTransform(xf.p, xf.q.GetAngle());
    makeStatic(*rb);
  }
}

WorldImpl* WorldImpl::worldFor(const GameObject& o) {
  if (o.scene() == &scene) return this;
  if (!o.scene()) return nullptr;
  return &o.scene()->system<PhysicsWorld>().impl();
}

void WorldImpl::migrateStrays() {
  std::vector<Rigidbody2D*> bodies;
  for (auto& link : links)
    if (link->rb->gameObject().scene() != &scene) bodies.push_back(link->rb);
  std::vector<Collider2D*> lone;
  for (Collider2D* c : loneColliders)
    if (c->gameObject().scene() != &scene) lone.push_back(c);
  for (Rigidbody2D* rb : bodies) {
    bool live = rb->isActiveAndEnabled() || rb->body_->IsEnabled();
    destroyBody(*rb);  // its colliders attach again, in the new scene's world
    if (live && !rb->body_)
      if (WorldImpl* w = worldFor(rb->gameObject())) w->ensureBody(*rb);
  }
  for (Collider2D* c : lone) {
    detach(*c);
    if (c->isActiveAndEnabled())
      if (WorldImpl* w = worldFor(c->gameObject())) w->attach(*c);
  }
  std::vector<Joint2D*> strayJoints;
  for (Joint2D* j : joints)
    if (j->gameObject().scene() != &scene) strayJoints.push_back(j);
  for (Joint2D* j : strayJoints) {
    unqueueJoint(*j);
    if (j->isActiveAndEnabled())
      if (WorldImpl* w = worldFor(j->gameObject())) w->queueJoint(*j);
  }
}

void WorldImpl::applyEnabled(Rigidbody2D& rb) {
  if (!rb.body_) return;
  bool want = bodyEnabled(rb);
  if (want == rb.body_->IsEnabled()) return;
  if (want) {
    // Shapes that waited while the simulation was off are built now, before the broad phase
    // sees the body, then its mass.
    for (Collider2D* c : rb.colliders_)
      if (c->dirty_) rebuild(*c, false);
    if (rb.link_ && rb.link_->massDirty) applyMass(rb);
    rb.body_->SetEnabled(true);
    for (Joint2D* j : joints)
      if (!j->joint_) queueJoint(*j);
  } else {
    rb.body_->SetEnabled(false);  // contacts end: exits are queued
  }
}

void WorldImpl::markMass(Rigidbody2D& rb) {
  if (!rb.link_) return;
  rb.link_->massDirty = true;
  if (!rb.link_->massQueued) {
    rb.link_->massQueued = true;
    dirtyMass.push_back(&rb);
  }
}

WorldImpl::MassResult WorldImpl::computeMass(const Rigidbody2D& rb) const {
  auto sum = [&](bool unit) {
    MassSink total(Affine{}, 1, unit);
    for (Collider2D* c : rb.colliders_) {
      if (!c->valid()) continue;
      Affine xf = colliderToBody(*c);
      MassSink s(xf, c->density_, unit);
      c->buildShapes(s);
      total.merge(s);
    }
    return total;
  };
  MassSink total = sum(false);
  MassResult r;
  float explicitMass = rb.explicitMass_;
  if (!(total.mass > 0) && explicitMass > 0) total = sum(true);
  if (total.mass > 0) {
    Vec2 off = total.moment / total.mass;
    r.center = total.ref + off;
    r.inertia = std::max(total.second - total.mass * off.lengthSquared(), 0.f);
    r.mass = total.mass;
  }
  if (explicitMass > 0) {
    if (r.mass > 0) r.inertia *= explicitMass / r.mass;
    r.mass = explicitMass;
  }
  return r;
}

void WorldImpl::applyMass(Rigidbody2D& rb) {
  if (rb.link_) rb.link_->massDirty = false;
  b2Body* b = rb.body_;
  if (!b || b->GetType() != b2_dynamicBody) return;
  MassResult m = computeMass(rb);
  b2MassData md;
  md.mass = m.mass;  // 0: Box2D falls back to 1 kg
  md.center = toB2(m.center);
  md.I = 0;
  if (m.inertia > 0 && m.mass > 0) {
    // Box2D takes the inertia about the body origin and subtracts m|c|² again; make sure the
    // float result stays positive, or it asserts.
    float shift = m.mass * b2Dot(md.center, md.center);
    float I = m.inertia + shift;
    for (int i = 0; i < 8 && !(I - shift > 0); ++i) I = std::nextafter(I + m.inertia, INFINITY);
    if (I - shift > 0) md.I = I;
  }
  b->SetMassData(&md);
}

void WorldImpl::reattachTree(Rigidbody2D& rb) {
  std::vector<Collider2D*> found;
  rb.gameObject().getComponentsInChildren<Collider2D>(found, false);
  for (Collider2D* c : found) {
    if (!c->attached_ || c->body_ == &rb || c->world_ != &owner) continue;
    // Only colliders whose nearest body is this one move.
    Rigidbody2D* nearest = nullptr;
    for (GameObject* o = &c->gameObject(); o && !nearest; o = o->parent())
      for (auto& comp : o->components())
        if (auto* r = dynamic_cast<Rigidbody2D*>(comp.get()); r && !r->destroyed() && !r->dying_) {
          nearest = r;
          break;
        }
    if (nearest != &rb) continue;
    detach(*c);
    attach(*c);
  }
}

}  // namespace physics_detail

// ---------------------------------------------------------------- component

Rigidbody2D::Rigidbody2D() = default;

Rigidbody2D::~Rigidbody2D() {
  if (world_ && body_) {
    dying_ = true;
    world_->impl().destroyBody(*this);
  }
}

void Rigidbody2D::awake() { placed_ = true; }

void Rigidbody2D::onEnable() {
  placed_ = true;
  if (dying_) return;
  if (!body_) {
    if (!gameObject().scene()) return;
    scene().system<PhysicsWorld>().impl().ensureBody(*this);
  } else if (world_) {
    world_->impl().applyEnabled(*this);
  }
}

void Rigidbody2D::onDisable() {
  if (world_ && body_) world_->impl().applyEnabled(*this);
}

void Rigidbody2D::onDestroy() {
  dying_ = true;
  if (world_ && body_) world_->impl().destroyBody(*this);
}

void Rigidbody2D::setBodyType(BodyType type) {
  if (type == type_) return;
  BodyType was = type_;
  type_ = type;
  if (!body_) return;
  WorldImpl& w = world_->impl();
  if (was == BodyType::Dynamic && type == BodyType::Static && body_->GetType() == b2_dynamicBody) {
    w.hold(*this);
    return;
  }
  if (held_) {
    w.unhold(*this);
    if (type == BodyType::Dynamic) return;
  }
  body_->SetType(toB2(type));  // contacts end inside: exits are queued, delivered later
  w.markMass(*this);
}

void Rigidbody2D::setSimulated(bool on) {
  if (on == simulated_) return;
  simulated_ = on;
  if (world_ && body_) world_->impl().applyEnabled(*this);
}

float Rigidbody2D::mass() const {
  if (explicitMass_ > 0) return explicitMass_;
  if (world_) {
    float m = world_->impl().computeMass(*this).mass;
    return m;
  }
  return 0;
}

void Rigidbody2D::setMass(float kg) {
  if (!finite(kg) || !(kg > 0)) {
    Log::error("Rigidbody2D: mass must be a positive number, got " + std::to_string(kg));
    return;
  }
  if (kg == explicitMass_) return;
  explicitMass_ = kg;
  if (world_) world_->impl().markMass(*this);
}

void Rigidbody2D::useAutoMass() {
  if (explicitMass_ == 0) return;
  explicitMass_ = 0;
  if (world_) world_->impl().markMass(*this);
}

float Rigidbody2D::inertia() const {
  return world_ ? world_->impl().computeMass(*this).inertia : 0;
}

Vec2 Rigidbody2D::worldCenterOfMass() const {
  if (!body_) return position();
  Vec2 c = world_->impl().computeMass(*this).center;
  return fromB2(body_->GetWorldPoint(physics_detail::toB2(c)));
}

void Rigidbody2D::setGravityScale(float scale) {
  if (!finite(scale)) return;
  gravityScale_ = scale;
  if (body_) {
    body_->SetGravityScale(scale);
    if (!held_) body_->SetAwake(true);
  }
}

Vec2 Rigidbody2D::velocity() const {
  return body_ ? fromB2(body_->GetLinearVelocity()) : velocity_;
}

void Rigidbody2D::setVelocity(Vec2 v) {
  if (!finite(v) || held_) return;  // held bodies stay at rest, as static ones do
  if (body_) {
    // Box2D leaves static bodies at rest; so do we.
    body_->SetLinearVelocity(physics_detail::toB2(v));
    if (body_->GetType() != b2_staticBody && v.lengthSquared() > 0) body_->SetAwake(true);
  } else if (type_ != BodyType::Static) {
    velocity_ = v;
  }
}

float Rigidbody2D::angularVelocity() const {
  return body_ ? body_->GetAngularVelocity() * kRadToDeg : angularVelocity_;
}

void Rigidbody2D::setAngularVelocity(float degreesPerSecond) {
  if (!finite(degreesPerSecond) || held_) return;
  if (body_) {
    body_->SetAngularVelocity(degreesPerSecond * kDegToRad);
    if (body_->GetType() != b2_staticBody && degreesPerSecond != 0) body_->SetAwake(true);
  } else if (type_ != BodyType::Static) {
    angularVelocity_ = degreesPerSecond;
  }
}

Vec2 Rigidbody2D::position() const {
  if (body_) return fromB2(body_->GetPosition());
  return placed_ ? gameObject().transform().position().xy() : Vec2{};
}

float Rigidbody2D::rotation() const {
  if (body_) return body_->GetAngle() * kRadToDeg;
  return placed_ ? gameObject().transform().rotation() : 0.f;
}

void Rigidbody2D::setPosition(Vec2 p) {
  if (!finite(p) || !placed_) return;
  Transform& t = transform();
  t.setPosition(p);
  if (body_) {
    WorldImpl::teleport(body_, physics_detail::toB2(p), body_->GetAngle());
    if (link_) link_->syncedVersion = t.hierarchyVersion();
  }
}

void Rigidbody2D::setRotation(float degrees) {
  if (!finite(degrees) || !placed_) return;
  Transform& t = transform();
  t.setRotation(degrees);
  if (body_) {
    WorldImpl::teleport(body_, body_->GetPosition(), degrees * kDegToRad);
    if (link_) link_->syncedVersion = t.hierarchyVersion();
  }
}

void Rigidbody2D::setBullet(bool on) {
  bullet_ = on;
  if (body_) body_->SetBullet(on);
}

void Rigidbody2D::setFixedRotation(bool on) {
  if (on == fixedRotation_) return;
  fixedRotation_ = on;
  if (!body_) return;
  body_->SetFixedRotation(on);  // Box2D recomputes the mass here
  world_->impl().markMass(*this);
}

void Rigidbody2D::setLinearDamping(float d) {
  if (!finite(d) || d < 0) return;
  linearDamping_ = d;
  if (body_) body_->SetLinearDamping(d);
}

void Rigidbody2D::setAngularDamping(float d) {
  if (!finite(d) || d < 0) return;
  angularDamping_ = d;
  if (body_) body_->SetAngularDamping(d);
}

void Rigidbody2D::addForce(Vec2 f) {
  if (body_ && !held_ && finite(f)) body_->ApplyForceToCenter(physics_detail::toB2(f), true);
}

void Rigidbody2D::addForceAtPosition(Vec2 f, Vec2 p) {
  if (body_ && !held_ && finite(f) && finite(p))
    body_->ApplyForce(physics_detail::toB2(f), physics_detail::toB2(p), true);
}

void Rigidbody2D::addImpulse(Vec2 i) {
  if (body_ && !held_ && finite(i))
    body_->ApplyLinearImpulseToCenter(physics_detail::toB2(i), true);
}

void Rigidbody2D::addTorque(float t) {
  if (body_ && !held_ && finite(t)) body_->ApplyTorque(t, true);
}

bool Rigidbody2D::isAwake() const { return body_ && body_->IsAwake(); }

void Rigidbody2D::wakeUp() {
  if (body_ && !held_ && body_->GetType() != b2_staticBody) body_->SetAwake(true);
}

b2Body* Rigidbody2D::raw() {
  if (!body_) return nullptr;
  WorldImpl& w = world_->impl();
  for (Collider2D* c : colliders_)
    if (c->dirty_) w.rebuild(*c, false);
  if (link_ && link_->massDirty) w.applyMass(*this);
  return body_;
}

// ---------------------------------------------------------------- registration

INK_COMPONENT(Rigidbody2D, "Rigidbody2D") {
  t.property("bodyType", &Rigidbody2D::setBodyType);
  t.property("simulated", &Rigidbody2D::setSimulated);
  t.custom("mass", [](Rigidbody2D& rb, const json& j, FieldContext& ctx) {
    float m = 0;
    readField(j, m, ctx);
    if (!(m > 0) || !finite(m)) throw FieldError("mass must be a positive number of kg");
    rb.setMass(m);
  });
  t.property("gravityScale", &Rigidbody2D::setGravityScale);
  t.property("bullet", &Rigidbody2D::setBullet);
  t.property("fixedRotation", &Rigidbody2D::setFixedRotation);
  numberAtLeast(t, "linearDamping", &Rigidbody2D::setLinearDamping, 0, "a damping");
  numberAtLeast(t, "angularDamping", &Rigidbody2D::setAngularDamping, 0, "a damping");
  t.property("velocity", &Rigidbody2D::setVelocity);
  t.property("angularVelocity", &Rigidbody2D::setAngularVelocity);
}

}  // namespace ink
