// The physics world of a scene: stepping, transform sync, contact bookkeeping, notices, queries.
#include "platform/physics/physics.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <mutex>

#include "platform/base/json_read.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_internal.h"

namespace ink {

using namespace physics_detail;

// ---------------------------------------------------------------- settings

const char* bodyTypeName(BodyType type) {
  switch (type) {
    case BodyType::Dynamic:
      return "dynamic";
    case BodyType::Kinematic:
      return "kinematic";
    case BodyType::Static:
      return "static";
  }
  // Reached only when the value is none of the three enumerators, for instance after a cast from
  // an integer.
  return "dynamic";
}

// Matching is exact and case-sensitive, and `out` is written only on a match, so a refused value
// leaves the field as it was.
void FieldTraits<BodyType>::read(const json& j, BodyType& out, FieldContext&) {
  if (!j.is_string()) fieldFail(name(), j);
  std::string s = j.get<std::string>();
  if (s == "dynamic")
    out = BodyType::Dynamic;
  else if (s == "kinematic")
    out = BodyType::Kinematic;
  else if (s == "static")
    out = BodyType::Static;
  else
    throw FieldError(std::string("expected ") + name() + ", got \"" + s + "\"");
}

std::string PhysicsSettings::parse(const json& doc, PhysicsSettings& out) {
  if (!doc.is_object()) return "/: expected an object";
  // All edits go to a copy that is stored at the very end: a missing key keeps what `out` already
  // held, and an error in a later key leaves `out` wholly unchanged.
  PhysicsSettings s = out;
  if (doc.contains("gravity")) {
    const json& g = doc["gravity"];
    if (!g.is_array() || g.size() != 2 || !g[0].is_number() || !g[1].is_number())
      return "/gravity: expected [x, y]";
    try {
      s.gravity = {readNumber(g[0]), readNumber(g[1])};
    } catch (const FieldError& e) {
      return std::string("/gravity: ") + e.what();
    }
  }
  for (const char* key : {"velocityIterations", "positionIterations"}) {
    if (!doc.contains(key)) continue;
    const json& v = doc[key];
    // The range is checked on the 64-bit value, before the narrowing to int. A number written as
    // 8.0 is refused too, because it is held as a float.
    if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > 100)
      return std::string("/") + key + ": expected an integer 1-100";
    (std::string(key) == "velocityIterations" ? s.velocityIterations : s.positionIterations) =
        int(v.get<int64_t>());
  }
  if (doc.contains("ignore")) {
    const json& list = doc["ignore"];
    if (!list.is_array()) return "/ignore: expected a list of layer pairs";
    // A list replaces the pairs already in `out` instead of adding to them, so an empty list
    // removes them all.
    s.ignore.clear();
    for (size_t i = 0; i < list.size(); ++i) {
      const json& p = list[i];
      auto layerOk = [](const json& l) {
        return l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() < 32;
      };
      if (!p.is_array() || p.size() != 2 || !layerOk(p[0]) || !layerOk(p[1]))
        return "/ignore/" + std::to_string(i) + ": expected a pair of layers 0-31";
      s.ignore.emplace_back(int(p[0].get<int64_t>()), int(p[1].get<int64_t>()));
    }
  }
  out = s;
  return "";
}

// ---------------------------------------------------------------- world

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene) {
  // The implementation has to exist first, since apply() works through it. Its constructor sets
  // gravity to (0, -9.81) and lets all layers collide, which is what the early returns below leave
  // in place.
  impl_ = std::make_unique<WorldImpl>(*this, scene);
  // Project-wide settings; a missing file keeps the defaults.
  const DataFiles& files = scene.engine().files();
  std::optional<std::string> text = files.read("physics.json");
  if (!text) return;
  json doc;
  std::string why;
  if (!readJson(*text, doc, &why)) {
    Log::error(files.label("physics.json") + ": " + why + "; physics keeps its defaults");
    return;
  }
  PhysicsSettings s;
  std::string err = PhysicsSettings::parse(doc, s);
  // One bad key rejects the whole document: nothing from it is applied, not even the keys that
  // were read before the error.
  if (!err.empty()) {
    Log::error(files.label("physics.json") + ": " + err);
    return;
  }
  apply(s);
}

// Defined here and not in the header, because destroying the unique_ptr needs the complete
// WorldImpl type, which the header only declares.
PhysicsWorld::~PhysicsWorld() = default;

Vec2 PhysicsWorld::gravity() const { return fromB2(impl_->world.GetGravity()); }
void PhysicsWorld::setGravity(Vec2 g) {
  if (!finite(g)) {
    Log::error("physics: gravity must be finite");
    return;
  }
  // Box2D stores the new vector without waking sleeping bodies, hence the loop below. Held bodies
  // are left out of it: they are dynamic inside Box2D, so waking one would let a body that game
  // code sees as static start to fall.
  impl_->world.SetGravity(toB2(g));
  // Resting bodies must notice the new pull.
  for (b2Body* b = impl_->world.GetBodyList(); b; b = b->GetNext())
    if (b->GetType() == b2_dynamicBody && !WorldImpl::heldBodyOf(b)) b->SetAwake(true);
}
int PhysicsWorld::velocityIterations() const { return impl_->velocityIterations; }
int PhysicsWorld::positionIterations() const { return impl_->positionIterations; }
void PhysicsWorld::setIterations(int velocity, int position) {
  // Out-of-range counts are pulled in, not refused: 0 becomes 1 and 500 becomes 100.
  // PhysicsSettings::parse rejects such values, but other callers pass theirs straight through.
  impl_->velocityIterations = std::clamp(velocity, 1, 100);
  impl_->positionIterations = std::clamp(position, 1, 100);
}

void PhysicsWorld::apply(const PhysicsSettings& s) {
  setGravity(s.gravity);
  setIterations(s.velocityIterations, s.positionIterations);
  // Pairs are only ever switched off here. Applying settings with a shorter list does not make
  // earlier ignored pairs collide again.
  for (auto [a, b] : s.ignore) setLayerCollision(a, b, false);
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::error("physics: layers are 0-31, got " + std::to_string(a) + " and " + std::to_string(b));
    return;
  }
  uint32_t* m = impl_->matrix;
  // Both rows are remembered because refiltering touches the whole world and is worth doing only
  // on a real change. The matrix stays symmetric: ignoring layers 3 and 5 clears bit 5 of row 3
  // and bit 3 of row 5.
  uint32_t before[2] = {m[a], m[b]};
  if (collide) {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
  if (before[0] != m[a] || before[1] != m[b]) impl_->refilterAll();
}

bool PhysicsWorld::layerCollides(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  // One row is enough, as setLayerCollision keeps both in step. For layers 3 and 5 this shifts row
  // 3 right by five and tests the lowest bit.
  return (impl_->matrix[a] >> b) & 1u;
}

uint32_t PhysicsWorld::layerCollisionMask(int layer) const {
  return layer >= 0 && layer < 32 ? impl_->matrix[layer] : 0;
}

uint64_t PhysicsWorld::stepCount() const { return impl_->steps; }

b2World* PhysicsWorld::raw() {
  // Moved transforms come first, because syncing may mark colliders for the rebuild that resolve()
  // then does. The returned world belongs to this object, and later transform edits are not in it
  // until the next sync.
  impl_->syncFromTransforms();
  impl_->resolve(true);
  return &impl_->world;
}

void PhysicsWorld::fixedStep(float dt) {
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  WorldImpl& w = *impl_;
  // Handlers run before the transforms are read, so whatever they move still takes part in this
  // step.
  w.deliver();  // what game code caused since the last step
  w.migrateStrays();
  // Set before the sync, since sweepTo() divides by it to find the speed that reaches the new pose
  // in exactly this step.
  w.stepSeconds = dt;
  w.syncFromTransforms();
  w.resolve();
  w.guardHeldBeforeStep();
  auto t1 = Clock::now();
  w.world.Step(dt, w.velocityIterations, w.positionIterations);
  auto t2 = Clock::now();
  ++w.steps;
  w.endSweeps();
  // Has to follow Step: only then has Box2D reported which rebuilt fixtures touch again, so that a
  // pair still in limbo has truly parted.
  w.sweepLimbo();
  w.guardHeldAfterStep();
  w.revealPairs();
  // Poses are written before the notices go out, so handlers see their objects where this step
  // left them.
  w.writeTransforms();
  w.deliver();
  auto t3 = Clock::now();
  ++timing_.steps;
  timing_.box2dSeconds += std::chrono::duration<double>(t2 - t1).count();
  // The total includes the time spent in game code's notice handlers, as both deliver() calls lie
  // between t0 and t3.
  timing_.totalSeconds += std::chrono::duration<double>(t3 - t0).count();
}

void PhysicsWorld::lateUpdate() { impl_->deliver(); }

namespace {

// Box2D's tree offers the fixtures whose bounding boxes meet the query box; this callback filters
// them and runs the exact shape test. Returning true asks for the next candidate, false ends the
// query.
class OverlapQuery : public b2QueryCallback {
 public:
  OverlapQuery(b2Vec2 center, float radius, LayerMask mask, bool triggers, bool all)
      : mask_(mask), triggers_(triggers), all_(all) {
    circle_.m_p = center;
    circle_.m_radius = radius;
    // The circle's centre is already in world space, so its own transform must be the identity.
    xf_.SetIdentity();
  }
  bool ReportFixture(b2Fixture* f) override {
    if (f->IsSensor() && !triggers_) return true;
    if (!mask_.contains(f->GetFilterData().categoryBits)) return true;
    auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
    if (!c) return true;
    // A collider may own several fixtures, such as the boxes of a polyline, and is to be listed
    // once. Checking before the overlap test also saves the remaining tests for a collider already
    // found.
    if (std::find(hits.begin(), hits.end(), c) != hits.end()) return true;
    for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
      if (b2TestOverlap(&circle_, 0, f->GetShape(), child, xf_, f->GetBody()->GetTransform())) {
        hits.push_back(c);
        // With `all_` off the first hit ends the query. Which one that is depends on the tree's
        // order, not on the distance to the centre.
        return all_;
      }
    }
    return true;
  }
  b2AABB aabb() const {
    b2AABB box;
    // The margin only widens the set of candidates; the exact test in ReportFixture still decides
    // what counts as a hit.
    float r = circle_.m_radius + kSlop;
    box.lowerBound = circle_.m_p - b2Vec2(r, r);
    box.upperBound = circle_.m_p + b2Vec2(r, r);
    return box;
  }
  std::vector<Collider2D*> hits;

 private:
  b2CircleShape circle_;
  b2Transform xf_;
  LayerMask mask_;
  bool triggers_, all_;
};

}  // namespace

std::vector<Collider2D*> PhysicsWorld::overlapCircleAll(Vec2 center, float radius, LayerMask mask,
                                                        bool includeTriggers) {
  if (!finite(center) || !finite(radius) || radius < 0) return {};
  // Brings the world up to date with transforms moved since the last step. A collider that sweeps
  // is the exception: syncing only gives it a velocity, so it is still found at its old pose until
  // the step has run.
  impl_->syncFromTransforms();
  impl_->resolve();
  // A zero radius is a point test; Box2D's distance test needs a tiny disc.
  OverlapQuery q(toB2(center), std::max(radius, 1e-6f), mask, includeTriggers, true);
  impl_->world.QueryAABB(&q, q.aabb());
  // A member of a local object is not moved on return by itself; without std::move the vector
  // would be copied.
  return std::move(q.hits);
}

Collider2D* PhysicsWorld::overlapCircle(Vec2 center, float radius, LayerMask mask,
                                        bool includeTriggers) {
  if (!finite(center) || !finite(radius) || radius < 0) return nullptr;
  impl_->syncFromTransforms();
  impl_->resolve();
  OverlapQuery q(toB2(center), std::max(radius, 1e-6f), mask, includeTriggers, false);
  impl_->world.QueryAABB(&q, q.aabb());
  return q.hits.empty() ? nullptr : q.hits.front();
}

Collider2D* PhysicsWorld::overlapPoint(Vec2 point, LayerMask mask, bool includeTriggers) {
  return overlapCircle(point, 0, mask, includeTriggers);
}

// ---------------------------------------------------------------- settings component

void PhysicsSettings2D::awake() {
  PhysicsWorld& w = scene().system<PhysicsWorld>();
  // Replaces what physics.json set for gravity and iterations, while the ignored layer pairs of
  // that file stay in force.
  w.setGravity(gravity);
  w.setIterations(velocityIterations, positionIterations);
}

INK_COMPONENT(PhysicsSettings2D, "PhysicsSettings2D") {
  t.field("gravity", &PhysicsSettings2D::gravity);
  t.field("velocityIterations", &PhysicsSettings2D::velocityIterations);
  t.field("positionIterations", &PhysicsSettings2D::positionIterations);
}

namespace physics_detail {

namespace {

// Box2D keeps one table for the whole process, the contact kinds per pair of shape types, and
// fills it lazily when the first contact of the process is made, without a lock. Worlds on
// several threads (the level probe runs one per thread) would race to fill it; one contact
// made here, before any world exists, fills it once for all. (Box2D's other process-wide
// values are statistics counters of its distance and time-of-impact routines: written by
// every world, read by none, so they change no result.)
void fillContactTableOnce() {
  static std::once_flag once;
  // Other threads arriving here wait until the first has finished, so none goes on with a
  // half-filled table.
  std::call_once(once, [] {
    b2World w(b2Vec2(0, 0));
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2BodyDef def;
    // Box2D makes no contact unless at least one of the two bodies is dynamic. Both bodies are
    // created at the origin, which is what makes the circles overlap.
    def.type = b2_dynamicBody;
    w.CreateBody(&def)->CreateFixture(&circle, 1);
    w.CreateBody(&def)->CreateFixture(&circle, 1);
    w.Step(1.f / 60.f, 1, 1);  // the two overlapping circles make the process's first contact
  });
}

}  // namespace

// ---------------------------------------------------------------- bookkeeping

WorldImpl::WorldImpl(PhysicsWorld& o, Scene& s) : owner(o), scene(s), world(b2Vec2(0, -9.81f)) {
  fillContactTableOnce();
  // This object is listener and filter at once. Box2D keeps the bare pointers, so the destructor
  // takes them back.
  world.SetContactListener(this);
  world.SetDestructionListener(this);
  world.SetContactFilter(this);
  b2BodyDef def;
  def.type = b2_staticBody;
  ground = world.CreateBody(&def);
  // All bits set: each layer collides with each other one, and with itself, until
  // setLayerCollision clears a pair.
  for (uint32_t& row : matrix) row = 0xFFFFFFFFu;
}

WorldImpl::~WorldImpl() {
  // Components that outlive the world (objects moved to another scene) let go of it here; the
  // Box2D world frees its bodies itself.
  world.SetContactListener(nullptr);
  world.SetDestructionListener(nullptr);
  world.SetContactFilter(nullptr);
  // The world's bodies and fixtures are about to be freed, so any pointer left in a component
  // would dangle and be used when that component is next changed or destroyed.
  for (Collider2D* c : colliders) {
    c->fixtures_.clear();
    c->ownBody_ = nullptr;
    c->body_ = nullptr;
    c->world_ = nullptr;
    c->attached_ = false;
    c->queued_ = false;
  }
  for (auto& link : links) {
    Rigidbody2D* rb = link->rb;
    rb->held_ = false;
    rb->body_ = nullptr;
    rb->world_ = nullptr;
    rb->link_ = nullptr;
    rb->colliders_.clear();
  }
  for (Joint2D* j : joints) {
    j->joint_ = nullptr;
    j->world_ = nullptr;
    j->queued_ = false;
  }
}

Party WorldImpl::partyOf(const Collider2D& c) const {
  Party p;
  Collider2D* mc = const_cast<Collider2D*>(&c);
  // Notices are delivered later, so parties are held by handle, which reads as null once the
  // object is gone. The tag is copied below for the same reason: it must outlive its object.
  p.collider = Handle<Collider2D>(mc);
  GameObject* o = &mc->gameObject();
  p.object = Handle<GameObject>(o);
  // Set only when the body is on another object; otherwise tell() would notify the same object
  // twice.
  if (c.body_ && &c.body_->gameObject() != o)
    p.bodyObject = Handle<GameObject>(&c.body_->gameObject());
  p.tag = o->tag;
  return p;
}

void WorldImpl::queueNotice(bool enter, bool trigger, const Collider2D& a, const Collider2D& b,
                            Vec2 point) {
  // Only recorded here, as this is called from Box2D's callbacks, during which the world is locked
  // and must not be changed by handlers. deliver() sends it later.
  Notice n;
  n.enter = enter;
  n.trigger = trigger;
  n.a = partyOf(a);
  n.b = partyOf(b);
  n.point = point;
  notices.push_back(std::move(n));
}

namespace {
Collider2D* colliderOf(b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}
PairKey keyOf(const Collider2D* a, const Collider2D* b) {
  // Box2D may report the two colliders in either order; sorting by address gives both orders the
  // same key.
  return a < b ? PairKey{a, b} : PairKey{b, a};
}

Vec2 noticePoint(b2Contact* contact, bool trigger) {
  // Box2D computes no contact points for sensors, so the centre of the second fixture's bounding
  // box stands in for one.
  if (trigger) return fromB2(contact->GetFixtureB()->GetAABB(0).GetCenter());
  b2WorldManifold m;
  contact->GetWorldManifold(&m);
  int n = contact->GetManifold()->pointCount;
  if (n <= 0) return {};
  // Two contact points are averaged: (1, 0) and (3, 0) give (2, 0).
  return fromB2(n == 2 ? 0.5f * (m.points[0] + m.points[1]) : m.points[0]);
}
}  // namespace

void WorldImpl::BeginContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  Collider2D* a = colliderOf(fa);
  Collider2D* b = colliderOf(fb);
  if (!a || !b || a == b) return;
  PairState& p = pairs[keyOf(a, b)];
  // The count is of touching fixture pairs, and only the first one is news. A polyline resting on
  // the ground with two of its boxes counts to 2 but gives one enter, and its exit waits until the
  // count is back at 0.
  if (p.count++ > 0) return;
  if (p.limbo) {  // the same pair, touching again after a rebuild: nothing to tell
    p.limbo = false;
    return;
  }
  p.trigger = fa->IsSensor() || fb->IsSensor();
  if (!live(*a) && !live(*b)) {  // a pair static bodies would not have
    // The pair is still tracked, so that its end balances and revealPairs() can announce it later.
    // `hiddenPairs` has to match the number of hidden entries, because revealPairs() stops when it
    // reaches zero.
    p.hidden = true;
    ++hiddenPairs;
    return;
  }
  queueNotice(true, p.trigger, *a, *b, noticePoint(contact, p.trigger));
}

void WorldImpl::EndContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  Collider2D* a = colliderOf(fa);
  Collider2D* b = colliderOf(fb);
  if (!a || !b || a == b) return;
  auto it = pairs.find(keyOf(a, b));
  if (it == pairs.end() || it->second.count <= 0) return;
  if (--it->second.count > 0) return;
  if (it->second.hidden) {  // ends unseen, as it began for game code long ago
    pairs.erase(it);
    --hiddenPairs;
    return;
  }
  if (keepPairs) {  // fixtures rebuilt in place: decide after the next step
    if (!it->second.limbo) {
      // The entry stays in `pairs` with a count of 0. If the new fixtures touch, BeginContact
      // clears the flag and game code hears nothing; otherwise sweepLimbo() sends the exit.
      it->second.limbo = true;
      limbo.push_back(it->first);
    }
    return;
  }
  // Read before the erase, which destroys the state the iterator points to.
  bool trigger = it->second.trigger;
  pairs.erase(it);
  queueNotice(false, trigger, *a, *b, fromB2(fb->GetBody()->GetPosition()));
}

void WorldImpl::hidePairs() {
  // Body by body and contact by contact, so the exits come in the same order every run.
  std::vector<Rigidbody2D*> bodies;
  // Swapping empties the list, which deliver() tests to decide whether another round is due.
  bodies.swap(newlyHeld);
  for (Rigidbody2D* rb : bodies) {
    // The body may have been released or have lost its Box2D body since it was listed.
    if (!rb->held_ || !rb->body_) continue;
    for (b2ContactEdge* ce = rb->body_->GetContactList(); ce; ce = ce->next) {
      b2Contact* c = ce->contact;
      if (!c->IsTouching()) continue;
      Collider2D* a = colliderOf(c->GetFixtureA());
      Collider2D* b = colliderOf(c->GetFixtureB());
      // If either side is live the contact still matters to game code, so it is not ended.
      if (!a || !b || a == b || live(*a) || live(*b)) continue;
      auto it = pairs.find(keyOf(a, b));
      // Two colliders can share several contacts; once the first has hidden the pair, the others
      // are skipped and a single exit goes out. The count is left alone, so later EndContact calls
      // still add up.
      if (it == pairs.end() || it->second.count <= 0 || it->second.hidden) continue;
      it->second.hidden = true;
      ++hiddenPairs;
      queueNotice(false, it->second.trigger, *a, *b,
                  fromB2(c->GetFixtureB()->GetBody()->GetPosition()));
    }
  }
}

void WorldImpl::revealPairs() {
  if (!revealDue) return;
  revealDue = false;
  if (hiddenPairs == 0) return;
  // Walks the contacts, not the map, since the enter notice needs a contact to take its point
  // from. It ends early once no hidden pair is left.
  for (b2Contact* c = world.GetContactList(); c && hiddenPairs > 0; c = c->GetNext()) {
    if (!c->IsTouching()) continue;
    Collider2D* a = colliderOf(c->GetFixtureA());
    Collider2D* b = colliderOf(c->GetFixtureB());
    if (!a || !b || a == b || (!live(*a) && !live(*b))) continue;
    auto it = pairs.find(keyOf(a, b));
    if (it == pairs.end() || !it->second.hidden) continue;
    it->second.hidden = false;
    --hiddenPairs;
    queueNotice(true, it->second.trigger, *a, *b, noticePoint(c, it->second.trigger));
  }
}

void WorldImpl::sweepLimbo() {
  if (limbo.empty()) return;
  // Taken out first, leaving the member empty for the next rebuild. A key may appear twice after
  // repeated rebuilds; the second lookup then finds the entry gone or its flag cleared.
  auto keys = std::move(limbo);
  limbo.clear();
  for (const PairKey& k : keys) {
    auto it = pairs.find(k);
    if (it == pairs.end() || !it->second.limbo) continue;
    if (it->second.count > 0) {
      it->second.limbo = false;
      continue;
    }
    bool trigger = it->second.trigger;
    pairs.erase(it);
    // The contact no longer exists, so the exit carries a default point. The key's pointers are
    // dereferenced, so both colliders must still exist at this time.
    queueNotice(false, trigger, *k.a, *k.b, {});
  }
}

void WorldImpl::SayGoodbye(b2Joint* joint) {
  auto* j = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer);
  if (!j) return;
  // Box2D destroys a joint along with either of its bodies and calls this first; the pointer would
  // dangle otherwise.
  j->joint_ = nullptr;
  queueJoint(*j);  // made again when its bodies allow
}

void WorldImpl::SayGoodbye(b2Fixture* fixture) {
  // Bodies are destroyed only after their colliders let go of the fixtures; this is a guard.
  if (Collider2D* c = colliderOf(fixture)) {
    auto& f = c->fixtures_;
    f.erase(std::remove(f.begin(), f.end(), fixture), f.end());
  }
}

void WorldImpl::tell(const Notice& n, const Party& own, const Party& other) {
  Collision col;
  // Null when the other party was destroyed after the notice was queued; the tag still tells
  // handlers what it was.
  col.collider = other.collider.get();
  col.gameObject = other.object.get();
  col.tag = other.tag;
  col.ownCollider = own.collider.get();
  col.point = n.point;
  GameObject* targets[2] = {own.object.get(), own.bodyObject.get()};
  for (GameObject* o : targets) {
    if (!o || o->destroyed()) continue;
    // Handlers may add components: work from a snapshot, skip the ones destroyed meanwhile.
    std::vector<Component*> list;
    list.reserve(o->components().size());
    for (auto& c : o->components()) list.push_back(c.get());
    for (Component* c : list) {
      // Checked before each call, because an earlier handler in this same loop may have destroyed
      // the component or the whole object.
      if (c->destroyed() || o->destroyed()) continue;
      if (n.trigger)
        n.enter ? c->onTriggerEnter(col) : c->onTriggerExit(col);
      else
        n.enter ? c->onCollisionEnter(col) : c->onCollisionExit(col);
    }
  }
}

void WorldImpl::deliver() {
  if (delivering) return;  // handlers' own changes are picked up by the loop below
  delivering = true;
  // Handlers may cause more notices (disabling a body in a handler gives its exits): deliver
  // those too, within reason.
  for (int round = 0; round < 16 && (!newlyHeld.empty() || !notices.empty()); ++round) {
    // Done ahead of the swap below, so the exits of freshly frozen bodies go out in this same
    // round.
    if (!newlyHeld.empty()) hidePairs();
    std::vector<Notice> batch;
    // Handlers may queue notices while the batch is being walked; they land in the emptied list
    // and wait for the next round. Whatever is left after 16 rounds stays queued for the next
    // deliver().
    batch.swap(notices);
    for (const Notice& n : batch) {
      tell(n, n.a, n.b);
      tell(n, n.b, n.a);
    }
  }
  delivering = false;
}

// ---------------------------------------------------------------- transforms

void WorldImpl::syncFromTransforms() {
  for (auto& link : links) {
    Rigidbody2D& rb = *link->rb;
    if (!rb.body_) continue;
    Transform& t = rb.transform();
    uint64_t v = t.hierarchyVersion();
    // writeTransforms() stores the version left by its own write, so a difference here means that
    // something else changed the transform since.
    if (v != link->syncedVersion) {
      link->syncedVersion = v;
      b2Vec2 p = toB2(t.position().xy());
      float angle = t.rotation() * kDegToRad;
      const b2Transform& xf = rb.body_->GetTransform();
      // The version also changes when only the scale does, so the pose is compared exactly and an
      // unmoved body is spared the teleport.
      if (p != xf.p || angle != rb.body_->GetAngle()) teleport(rb.body_, p, angle);
      // A rescaled object needs its shapes made again.
      if (Vec2 sc = t.lossyScale(); sc != link->scale) {
        link->scale = sc;
        for (Collider2D* c : rb.colliders_) markDirty(*c);
      }
    }
    if (link->childColliders > 0) {
      for (Collider2D* c : rb.colliders_) {
        if (&c->gameObject() == &rb.gameObject()) continue;
        // The difference tells the child's own movement from its body's, given that moving the
        // body raises both versions alike. With versions 7 and 10 it is 3; after the body moves, 8
        // and 11 still give 3; if the child moves too, 12 gives 4 and its shapes are rebuilt.
        uint64_t rel = c->transform().hierarchyVersion() - v;
        if (rel != c->poseVersion_) {
          c->poseVersion_ = rel;
          markDirty(*c);
        }
      }
    }
  }
  for (Collider2D* c : loneColliders) {
    if (!c->ownBody_) continue;
    Transform& t = c->transform();
    uint64_t v = t.hierarchyVersion();
    if (v == c->poseVersion_) continue;
    c->poseVersion_ = v;
    b2Vec2 p = toB2(t.position().xy());
    float angle = t.rotation() * kDegToRad;
    if (c->sweep_ && sweepTo(c->ownBody_, p, angle)) {
      // The transform may be moved and synced several times before a step, by queries for
      // instance, but one entry is enough for endSweeps().
      if (std::find(sweeping.begin(), sweeping.end(), c) == sweeping.end()) sweeping.push_back(c);
    } else {
      teleport(c->ownBody_, p, angle);
    }
    if (Vec2 sc = t.lossyScale(); sc != c->builtScale_) markDirty(*c);
  }
}

bool WorldImpl::sweepTo(b2Body* body, b2Vec2 position, float angle) {
  b2Vec2 d = position - body->GetPosition();
  // Takes the shorter way round: from 10 to 350 degrees the turn is -20, not 340.
  float turn = std::remainder(angle - body->GetAngle(), 2 * b2_pi);
  if (d.Length() > Collider2D::kSweepReach || std::fabs(turn) > Collider2D::kSweepTurn * kDegToRad)
    return false;
  // A static body cannot have a velocity in Box2D. Once switched, the body stays kinematic for
  // later sweeps.
  if (body->GetType() != b2_kinematicBody) body->SetType(b2_kinematicBody);
  // The body's angle is kept on the transform's own turn count, so no step spins it round.
  body->SetTransform(body->GetPosition(), angle - turn);
  float dt = stepSeconds > 0 ? stepSeconds : 1.f / 60.f;
  // The speed that covers the distance in one step: 0.1 units in 1/60 s needs 6 units per second.
  body->SetLinearVelocity((1.f / dt) * d);
  body->SetAngularVelocity(turn / dt);
  body->SetAwake(true);
  return true;
}

void WorldImpl::endSweeps() {
  for (Collider2D* c : sweeping) {
    if (!c->ownBody_) continue;
    // The body has arrived; with its velocity left on, the next step would carry it past the pose
    // its object has.
    c->ownBody_->SetLinearVelocity(b2Vec2_zero);
    c->ownBody_->SetAngularVelocity(0);
  }
  sweeping.clear();
}

void WorldImpl::writeTransforms() {
  if (!linksSorted) {
    // Parents go before children: setting a parent's pose moves the objects below it, whose own
    // poses must therefore be written afterwards. The serial makes the order of equal depths
    // definite.
    std::stable_sort(links.begin(), links.end(), [](const auto& a, const auto& b) {
      return a->depth != b->depth ? a->depth < b->depth : a->serial < b->serial;
    });
    linksSorted = true;
  }
  for (auto& link : links) {
    link->written = false;
    Rigidbody2D& rb = *link->rb;
    b2Body* b = rb.body_;
    if (!b) continue;
    bool moved = b->IsEnabled() && b->GetType() != b2_staticBody && b->IsAwake();
    // A body below a moved body keeps its own world pose: its transform is rewritten.
    if (!moved && !link->parentBody.empty()) {
      Rigidbody2D* p = link->parentBody.get();
      // The parent comes earlier in the sorted list, so its flag already belongs to this pass.
      // Without the rewrite, a sleeping child would be dragged along by its parent's transform,
      // and the next sync would teleport its body there.
      moved = p && p->link_ && p->link_->written;
    }
    if (!moved) continue;
    Transform& t = rb.transform();
    t.setPose(fromB2(b->GetPosition()), b->GetAngle() * kRadToDeg);
    // Recorded after the write, so the next sync does not take this pose for a move by game code.
    link->syncedVersion = t.hierarchyVersion();
    link->written = true;
  }
}

}  // namespace physics_detail
}  // namespace ink
