// Colliders: their data checks, their shapes, and how they become Box2D fixtures.
#include <algorithm>
#include <cstring>

#include "platform/base/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"

namespace ink {

using namespace physics_detail;

namespace physics_detail {

// ---------------------------------------------------------------- geometry helpers

namespace {

// Projects p onto the line through a and b and clamps the result to the segment, so a point past
// an end is measured to that end. For p (3,4), a (0,0), b (1,0), t clamps from 3 to 1 and the
// distance is that from (3,4) to (1,0).
float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 ab = b - a;
  float len2 = ab.lengthSquared();
  // A segment of almost no length has no usable direction, and the division below would blow up.
  // simplifyPolyline relies on this case for closed strokes, whose first and last points coincide.
  if (len2 <= 1e-12f) return distance(p, a);
  float t = std::clamp(dot(p - a, ab) / len2, 0.f, 1.f);
  return distance(p, a + ab * t);
}

}  // namespace

// Douglas-Peucker with an explicit stack, so a long stroke cannot exhaust the call stack. It keeps
// both ends, then splits each range at its farthest point while that lies beyond the tolerance.
// With tolerance 0.1, (0,0) (1,0.05) (2,0) (2,2) splits at (2,0), then drops (1,0.05), which is
// 0.05 off its chord. The vector passed as out must not be the input, since it is cleared first.
void simplifyPolyline(const std::vector<Vec2>& in, float tolerance, std::vector<Vec2>& out) {
  out.clear();
  size_t n = in.size();
  if (n <= 2) {
    out = in;
    return;
  }
  std::vector<char> keep(n, 0);
  keep[0] = keep[n - 1] = 1;
  std::vector<std::pair<size_t, size_t>> stack{{0, n - 1}};
  while (!stack.empty()) {
    auto [i, j] = stack.back();
    stack.pop_back();
    if (j <= i + 1) continue;
    float worst = -1;
    size_t at = i;
    for (size_t k = i + 1; k < j; ++k) {
      float d = segmentDistance(in[k], in[i], in[j]);
      if (d > worst) {
        worst = d;
        at = k;
      }
    }
    if (worst > tolerance) {
      keep[at] = 1;
      stack.push_back({i, at});
      stack.push_back({at, j});
    }
  }
  for (size_t k = 0; k < n; ++k)
    if (keep[k]) out.push_back(in[k]);
}

// Returns an empty string for a usable polygon, else the reason it is refused. The checks build on
// each other: count and finiteness first, then distinct points, then a hull with area, and at last
// the given points against that hull. Both the data checks and FixtureSink use it, the latter on
// points already scaled.
std::string polygonProblem(const Vec2* pts, int count) {
  if (count < 3 || count > b2_maxPolygonVertices)
    return "a polygon needs 3 to " + std::to_string(b2_maxPolygonVertices) + " points, got " +
           std::to_string(count);
  for (int i = 0; i < count; ++i)
    if (!finite(pts[i])) return "point " + std::to_string(i) + " is not a finite number";
  // Box2D welds points closer than half its slop, then wraps a convex hull.
  const float weld = 0.5f * kSlop;
  std::vector<Vec2> u;
  for (int i = 0; i < count; ++i) {
    bool unique = true;
    // Each point is compared with those kept so far, not just its neighbour, so a duplicate
    // anywhere in the list is dropped from the hull input.
    for (Vec2 q : u)
      if ((pts[i] - q).lengthSquared() < weld * weld) unique = false;
    if (unique) u.push_back(pts[i]);
  }
  if (u.size() < 3) return "points too close together (less than 3 distinct points)";
  // Monotone chain hull without collinear points.
  std::vector<Vec2> s = u;
  std::sort(s.begin(), s.end(),
            [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<Vec2> hull(2 * s.size());
  size_t k = 0;
  // Lower chain, left to right: a point that makes a right turn or lies straight on pops its
  // predecessor. The unit square sorts to (0,0) (0,1) (1,0) (1,1); (0,1) is popped when (1,0)
  // arrives, leaving (0,0) (1,0) (1,1).
  for (size_t i = 0; i < s.size(); ++i) {
    while (k >= 2 && cross(hull[k - 1] - hull[k - 2], s[i] - hull[k - 2]) <= 0) --k;
    hull[k++] = s[i];
  }
  // Upper chain, right to left, starting at the last point but one because the last already ends
  // the lower chain. The bound t keeps the pops from eating into the lower chain. The walk ends on
  // the starting point again, which is why the resize below drops one entry.
  for (size_t i = s.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 1] - hull[k - 2], s[i] - hull[k - 2]) <= 0) --k;
    hull[k++] = s[i];
  }
  hull.resize(k > 0 ? k - 1 : 0);
  if (hull.size() < 3) return "points are collinear (no area)";
  float hullArea = 0;
  for (size_t i = 0; i < hull.size(); ++i) hullArea += cross(hull[i], hull[(i + 1) % hull.size()]);
  hullArea *= 0.5f;
  // Written as a negated comparison so that a NaN area from overflowing coordinates is refused
  // too.
  if (!(hullArea > 1e-6f)) return "points are collinear (no area)";
  // Every point must lie on the hull's outline: a point inside means a concave outline.
  for (Vec2 p : u) {
    float d = 1e30f;
    for (size_t i = 0; i < hull.size(); ++i)
      d = std::min(d, segmentDistance(p, hull[i], hull[(i + 1) % hull.size()]));
    if (d > kSlop) return "points do not make a convex polygon";
  }
  // In order around the outline (either way), not criss-crossing.
  float area = 0;
  // The shoelace sum over the points in their given order matches the hull's area for a simple
  // outline, while crossing edges cancel out. The bow tie (0,0) (1,1) (1,0) (0,1) sums to 0
  // against a hull area of 1 and is refused. The absolute value accepts both windings, and the one
  // percent of slack absorbs points slightly inside the hull.
  for (int i = 0; i < count; ++i) area += cross(pts[i], pts[(i + 1) % count]);
  area = 0.5f * std::fabs(area);
  if (area < 0.99f * hullArea - 1e-6f) return "points are not in order around the polygon";
  return "";
}

// ---------------------------------------------------------------- fixtures

namespace {

// Receives shapes in the collider's own space, maps them into the body's space and creates one
// fixture for each, recorded in the collider's fixture list. A shape that cannot be built sets the
// error instead, and shapes after it are still tried. The transform is held by reference and must
// outlive the sink.
class FixtureSink : public ShapeSink {
 public:
  FixtureSink(Collider2D& c, b2Body* body, const Affine& xf, b2FixtureDef def)
      : c_(c), body_(body), xf_(xf), def_(def) {}

  void circle(Vec2 center, float r) override {
    float rr = r * xf_.scale();
    // The negated test also catches a NaN radius; a scale of 0 ends up here as well.
    if (!(rr > 0) || !finite(rr)) return fail("circle radius scales to " + std::to_string(rr));
    b2CircleShape s;
    s.m_p = toB2(xf_.apply(center));
    s.m_radius = rr;
    make(s);
  }
  void box(Vec2 center, Vec2 h, float radians) override {
    // Uneven scale can turn a rotated box into a parallelogram, which SetAsBox cannot express. The
    // corners are therefore turned and placed first, and the polygon path applies the transform to
    // them.
    if (!xf_.similarity()) {
      Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
      for (Vec2& p : corners) p = rotate(p, radians) + center;
      return polygon(corners, 4);
    }
    float sc = xf_.scale();
    Vec2 hh = h * sc;
    if (!(hh.x > 0 && hh.y > 0) || !finite(hh)) return fail("box has no area after scaling");
    b2PolygonShape s;
    s.SetAsBox(hh.x, hh.y, toB2(xf_.apply(center)), radians + xf_.rotation());
    make(s);
  }
  void polygon(const Vec2* pts, int n) override {
    Vec2 tp[b2_maxPolygonVertices];
    // Must come before the copy loop, because the local arrays hold b2_maxPolygonVertices entries.
    if (n > b2_maxPolygonVertices) return fail("too many polygon points");
    for (int i = 0; i < n; ++i) tp[i] = xf_.apply(pts[i]);
    // Points that were fine as given can fail after scaling: a small scale may bring them within
    // welding distance, and a zero scale on one axis flattens them to a line.
    std::string problem = polygonProblem(tp, n);
    if (!problem.empty()) return fail("polygon after scaling: " + problem);
    b2Vec2 v[b2_maxPolygonVertices];
    for (int i = 0; i < n; ++i) v[i] = toB2(tp[i]);
    b2PolygonShape s;
    s.Set(v, n);
    make(s);
  }
  void capsule(Vec2 a, Vec2 b, float r) override {
    Vec2 pa = xf_.apply(a), pb = xf_.apply(b);
    float rr = r * xf_.scale();
    Vec2 d = pb - pa;
    float len = d.length();
    if (rr > kSlop) {
      // Ends this close give no dependable direction for a box, so the stroke becomes a dot: a
      // circle at the midpoint with the full radius.
      if (len < kSlop) {
        b2CircleShape s;
        s.m_p = toB2((pa + pb) * 0.5f);
        s.m_radius = rr;
        return make(s);
      }
      // A box one slop thick, rounded by the rest of the radius: a capsule Box2D collides with
      // everything, other strokes included.
      b2PolygonShape s;
      s.SetAsBox(0.5f * len, kSlop, toB2((pa + pb) * 0.5f), std::atan2(d.y, d.x));
      // The half thickness kSlop plus this radius adds up to rr, so the stroke has the requested
      // width. The rounding also reaches past both ends of the box, which gives the caps.
      s.m_radius = rr - kSlop;
      return make(s);
    }
    // Too thin for a rounded box, the stroke becomes a plain line segment; one without length is
    // dropped silently and is not an error.
    if (len < kSlop) return;
    b2EdgeShape s;
    s.SetTwoSided(toB2(pa), toB2(pb));
    make(s);
  }

  std::string error;

 private:
  void make(const b2Shape& shape) {
    // The definition points at a shape on the caller's stack. That is enough because CreateFixture
    // clones the shape before it returns.
    def_.shape = &shape;
    c_.rawFixtures().push_back(body_->CreateFixture(&def_));
  }
  void fail(const std::string& e) {
    // The first failure is kept, so a stroke with many bad segments yields one log line from
    // buildFixtures.
    if (error.empty()) error = e;
  }
  Collider2D& c_;
  b2Body* body_;
  const Affine& xf_;
  b2FixtureDef def_;
};

// The search starts at the collider's own object and climbs through the parents, so a body on the
// same object wins over one further up. A body already marked destroyed is passed over and the
// climb goes on.
Rigidbody2D* nearestBody(const Collider2D& c) {
  for (GameObject* o = &c.gameObject(); o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get()); rb && !rb->destroyed()) return rb;
  return nullptr;
}

}  // namespace

// Colliders under a Rigidbody2D share its body; the others have a static body of their own. The
// result may be null while the Rigidbody2D has no Box2D body, and callers check for that.
b2Body* WorldImpl::bodyOf(const Collider2D& c) const {
  if (c.body_) return c.body_->body_;
  return c.ownBody_;
}

// Maps collider space to body space. The collider's origin and unit axes are taken to world space,
// then the body's position and rotation are undone. Scale is left in the matrix, since Box2D
// bodies have none and it must be baked into the shapes. A collider on the body's own object with
// scale (2,1) gets the axes (2,0) and (0,1) and no translation.
Affine WorldImpl::colliderToBody(const Collider2D& c) const {
  Affine xf;
  GameObject& co = c.gameObject();
  Transform& ct = co.transform();
  GameObject& bo = c.body_ ? c.body_->gameObject() : co;
  // Same object at unit scale needs no mapping, and the flag that stays set here is what
  // coveredByEdge tests for.
  if (&co == &bo && ct.lossyScale() == Vec2(1, 1)) return xf;
  Vec2 o = ct.transformPoint({0, 0});
  Vec2 ex = ct.transformPoint({1, 0}) - o;
  Vec2 ey = ct.transformPoint({0, 1}) - o;
  Transform& bt = bo.transform();
  Vec2 bp = bt.position().xy();
  float br = -bt.rotation() * kDegToRad;
  o = rotate(o - bp, br);
  ex = rotate(ex, br);
  ey = rotate(ey, br);
  xf.a = ex.x;
  xf.c = ex.y;
  xf.b = ey.x;
  xf.d = ey.y;
  xf.t = o;
  xf.identity = false;
  return xf;
}

b2Filter WorldImpl::filterFor(const Collider2D& c) const {
  // Box2D's filter bits are only 16 wide and we have 32 layers: the fixture keeps its layer
  // number and the contact filter (ShouldCollide) reads the 32-bit matrix.
  b2Filter f;
  f.categoryBits = uint16_t(std::clamp(c.gameObject().layer(), 0, 31));
  f.maskBits = 0xFFFF;
  f.groupIndex = 0;
  return f;
}

// The category field holds a layer number, not a bit mask. Layers 3 and 5 read bit 5 of matrix[3].
// Just the row of the first fixture is looked at, and Box2D may pass the two in either order, so
// the matrix has to be symmetric.
bool WorldImpl::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  int la = a->GetFilterData().categoryBits, lb = b->GetFilterData().categoryBits;
  return (matrix[la & 31] >> (lb & 31)) & 1u;
}

// Registers the collider with its world and picks its body: the nearest Rigidbody2D, or a new
// static body at its own pose. No fixtures are made here; markDirty leaves that to a later
// rebuild. A call on the wrong world is passed on to the right one, and an object without a world
// stays unattached.
void WorldImpl::attach(Collider2D& c) {
  if (c.attached_) return;
  if (WorldImpl* w = worldFor(c.gameObject()); w != this) {
    if (w) w->attach(c);
    return;
  }
  c.world_ = &owner;
  c.attached_ = true;
  // The index lets forget remove the collider from the list without a search, so it must always
  // match the collider's slot.
  c.worldIndex_ = colliders.size();
  colliders.push_back(&c);
  if (Rigidbody2D* rb = nearestBody(c)) {
    ensureBody(*rb);
    c.body_ = rb;
    rb->colliders_.push_back(&c);
    if (&c.gameObject() != &rb->gameObject() && rb->link_) {
      ++rb->link_->childColliders;
      c.poseVersion_ = c.transform().hierarchyVersion() - rb->transform().hierarchyVersion();
    }
    markMass(*rb);
  } else {
    Transform& t = c.transform();
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = toB2(t.position().xy());
    def.angle = t.rotation() * kDegToRad;
    c.ownBody_ = world.CreateBody(&def);
    c.poseVersion_ = t.hierarchyVersion();
    loneColliders.push_back(&c);
  }
  markDirty(c);
}

void WorldImpl::detach(Collider2D& c) {
  if (!c.attached_) return;
  // Fixtures go before forget, which clears the body pointers that destroyFixtures needs to find
  // them. The body is saved for the same reason: the loop below still needs it.
  destroyFixtures(c);
  Rigidbody2D* rb = c.body_;
  forget(c);
  // Circles it covered need shapes of their own now.
  if (rb && dynamic_cast<EdgeCollider2D*>(&c))
    for (Collider2D* o : rb->colliders_)
      if (o->covered_) markDirty(*o);
}

// Removes every trace of the collider from the world's lists but does not destroy fixtures on a
// Rigidbody2D; it merely drops the pointers. The caller has to deal with those first, as detach
// does. A static body of its own is destroyed here, together with whatever hangs on it.
void WorldImpl::forget(Collider2D& c) {
  if (!c.attached_) return;
  c.fixtures_.clear();
  if (Rigidbody2D* rb = c.body_) {
    auto& list = rb->colliders_;
    list.erase(std::remove(list.begin(), list.end(), &c), list.end());
    if (&c.gameObject() != &rb->gameObject() && rb->link_) --rb->link_->childColliders;
    markMass(*rb);
  }
  if (c.ownBody_) {
    world.DestroyBody(c.ownBody_);
    loneColliders.erase(std::remove(loneColliders.begin(), loneColliders.end(), &c),
                        loneColliders.end());
    sweeping.erase(std::remove(sweeping.begin(), sweeping.end(), &c), sweeping.end());
  }
  if (c.queued_)
    dirtyColliders.erase(std::remove(dirtyColliders.begin(), dirtyColliders.end(), &c),
                         dirtyColliders.end());
  // Pairs waiting on a rebuild end now: this collider will not touch anything again.
  if (!limbo.empty()) {
    // Pairs that have touched again (count above 0) or are no longer in limbo are left alone. The
    // trigger flag is copied before the erase because the iterator dies with it, and the limbo
    // list is trimmed after the loop because k refers into it.
    for (const PairKey& k : limbo) {
      if (k.a != &c && k.b != &c) continue;
      auto it = pairs.find(k);
      if (it == pairs.end() || !it->second.limbo || it->second.count > 0) continue;
      bool trigger = it->second.trigger;
      pairs.erase(it);
      queueNotice(false, trigger, *k.a, *k.b, {});
    }
    limbo.erase(std::remove_if(limbo.begin(), limbo.end(),
                               [&](const PairKey& k) { return k.a == &c || k.b == &c; }),
                limbo.end());
  }
  // Swap-remove from the world's list.
  Collider2D* last = colliders.back();
  // The last collider takes the freed slot: removing index 1 of 5 moves the one at 4 to 1, and its
  // stored index must follow. If this collider is the last itself, the assignments change nothing.
  colliders[c.worldIndex_] = last;
  last->worldIndex_ = c.worldIndex_;
  colliders.pop_back();
  c.body_ = nullptr;
  c.ownBody_ = nullptr;
  c.attached_ = false;
  c.dirty_ = false;
  c.queued_ = false;
  c.covered_ = false;
  c.world_ = nullptr;
}

void WorldImpl::markDirty(Collider2D& c) {
  if (!c.attached_) return;
  c.dirty_ = true;
  if (c.body_) markMass(*c.body_);
  // Colliders of a body with simulation off wait until it comes on.
  bool live = c.ownBody_ || (c.body_ && c.body_->body_ && bodyEnabled(*c.body_));
  // The queued flag keeps a collider from entering the list twice when several setters run in a
  // row.
  if (live && !c.queued_) {
    c.queued_ = true;
    dirtyColliders.push_back(&c);
  }
}

void WorldImpl::destroyFixtures(Collider2D& c) {
  b2Body* b = bodyOf(c);
  if (!b) {
    c.fixtures_.clear();
    return;
  }
  // Newest first: Box2D keeps fixtures in a list with the newest at its head.
  for (auto it = c.fixtures_.rbegin(); it != c.fixtures_.rend(); ++it) b->DestroyFixture(*it);
  c.fixtures_.clear();
}

// Tells whether a circle would add nothing to a thick edge on the same object, such as the dots on
// a stroke's points, and so needs no fixtures. Material must match, neither may be a trigger, and
// the circle must sit on the body's own object at unit scale.
bool WorldImpl::coveredByEdge(const Collider2D& c) const {
  auto* circle = dynamic_cast<const CircleCollider2D*>(&c);
  if (!circle || !c.body_ || c.isTrigger_ || !c.valid() || !colliderToBody(c).identity)
    return false;
  for (Collider2D* other : c.body_->colliders_) {
    auto* edge = dynamic_cast<const EdgeCollider2D*>(other);
    if (!edge || &edge->gameObject() != &c.gameObject() || edge->isTrigger_ || !edge->valid() ||
        edge->friction_ != c.friction_ || edge->bounciness_ != c.bounciness_)
      continue;
    float R = edge->edgeRadius();
    if (R <= kSlop) continue;
    // The edge's shapes follow its simplified points, which stray up to a tenth of its width
    // from the given ones: a circle on a given point, as wide as the edge, is within it.
    const std::vector<Vec2>& pts = edge->shapePoints();
    Vec2 at = circle->offset() - edge->offset();
    float d = 1e30f;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
      d = std::min(d, segmentDistance(at, pts[i], pts[i + 1]));
    // With R = 0.5 the simplified line may stray by 0.1, so the limit is 0.6. A circle of radius
    // 0.5 on a given point 0.08 off that line reaches 0.58 and counts as covered.
    if (d + circle->radius() <= 1.2f * R + 1e-6f) return true;
  }
  return false;
}

// Run after an edge changed: circles on its object whose covered state no longer holds are marked
// for rebuild. Circles already dirty are skipped because their rebuild asks the question anyway.
// For other kinds of collider this does nothing.
void WorldImpl::recheckCovered(const Collider2D& edge) {
  if (!edge.body_ || !dynamic_cast<const EdgeCollider2D*>(&edge)) return;
  for (Collider2D* c : edge.body_->colliders_)
    if (c != &edge && !c->dirty_ && &c->gameObject() == &edge.gameObject() &&
        dynamic_cast<CircleCollider2D*>(c) && coveredByEdge(*c) != c->covered_)
      markDirty(*c);
}

void WorldImpl::buildFixtures(Collider2D& c) {
  b2Body* b = bodyOf(c);
  c.covered_ = false;
  if (!b || !c.valid()) return;
  // A covered circle ends up with no fixtures at all; overlapPoint has to answer for it by
  // arithmetic.
  if (coveredByEdge(c)) {
    c.covered_ = true;
    return;
  }
  b2FixtureDef def;
  def.friction = c.friction_;
  def.restitution = c.bounciness_;
  def.density = 0;  // masses are set per body (see applyMass)
  def.isSensor = c.isTrigger_;
  def.filter = filterFor(c);
  // The way back from a fixture to its collider; colliderOf reads it when walking contacts.
  def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  Affine xf = colliderToBody(c);
  c.builtScale_ = c.transform().lossyScale();
  FixtureSink sink(c, b, xf, def);
  c.buildShapes(sink);
  if (!sink.error.empty())
    Log::error(c.typeName() + " on \"" + c.gameObject().name + "\": " + sink.error);
}

// Replaces the fixtures at once. Destroying a fixture makes Box2D end its contacts within the
// call, so keepPairs has to hold just around that step, and the previous value is put back
// afterwards. The collider's queued flag is not touched, so it may still be in dirtyColliders.
void WorldImpl::rebuild(Collider2D& c, bool keep) {
  bool wasKeeping = keepPairs;
  keepPairs = keep;
  destroyFixtures(c);
  keepPairs = wasKeeping;
  buildFixtures(c);
  c.dirty_ = false;
  recheckCovered(c);
}

void WorldImpl::refilter(Collider2D& c) {
  b2Filter f = filterFor(c);
  // SetFilterData also makes Box2D look at existing contacts again, so a layer change takes effect
  // on objects already touching.
  for (b2Fixture* fx : c.fixtures_) fx->SetFilterData(f);
}

void WorldImpl::refilterAll() {
  for (Collider2D* c : colliders) {
    // Same bits, but the contact filter must look at existing pairs again.
    for (b2Fixture* fx : c->fixtures_) fx->Refilter();
  }
}

}  // namespace physics_detail

// ---------------------------------------------------------------- Collider2D

namespace {
const Collider2D* colliderOf(b2Fixture* f) {
  return reinterpret_cast<const Collider2D*>(f->GetUserData().pointer);
}
}  // namespace

// Disabling, destroying and deleting all end in detach. The first one clears attached_, which
// makes the later ones do nothing.
Collider2D::~Collider2D() {
  if (attached_ && world_) world_->impl().detach(*this);
}

void Collider2D::onEnable() {
  if (!attached_ && gameObject().scene()) scene().system<PhysicsWorld>().impl().attach(*this);
}

void Collider2D::onDisable() {
  if (attached_ && world_) world_->impl().detach(*this);
}

void Collider2D::onDestroy() {
  if (attached_ && world_) world_->impl().detach(*this);
}

void Collider2D::onLayerChanged() {
  if (attached_ && world_) world_->impl().refilter(*this);
}

void Collider2D::shapeChanged() {
  if (attached_ && world_) world_->impl().markDirty(*this);
}

void Collider2D::materialChanged() {
  if (!attached_ || !world_) return;
  // A circle with the edge's material sheds its own fixtures, or gets them back when they part.
  if (covered_ || dynamic_cast<CircleCollider2D*>(this)) world_->impl().markDirty(*this);
  world_->impl().recheckCovered(*this);
}

// Stores the result of a check and returns whether it passed. An unchanged message is not logged
// again, so setting the same bad value each frame gives one line; radius -1 followed by -2 gives
// two, since the number is part of the text.
bool Collider2D::accept(const std::string& error) {
  if (error == error_) return error.empty();
  error_ = error;
  if (!error.empty())
    Log::error(std::string(typeName()) + ": " + error + "; the collider has no shape");
  return error.empty();
}

// A bad offset is refused and the old one stays, unlike sizes, radii and points, which are stored
// even when their check fails.
void Collider2D::setOffset(Vec2 offset) {
  if (!finite(offset)) {
    Log::error(typeName() + ": offset must be finite");
    return;
  }
  if (offset == offset_) return;
  offset_ = offset;
  shapeChanged();
}

void Collider2D::setTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  if (!attached_ || !world_) return;
  // Pairs change kind: current contacts end now (exits of the old kind), new ones begin with the
  // next step.
  WorldImpl& w = world_->impl();
  w.destroyFixtures(*this);
  w.markDirty(*this);
}

void Collider2D::setFriction(float friction) {
  if (!finite(friction) || friction < 0) {
    Log::error(typeName() + ": friction must be a number of at least 0");
    return;
  }
  friction_ = friction;
  // Must follow the assignment, because coveredByEdge compares the stored friction of circle and
  // edge.
  materialChanged();
  for (b2Fixture* f : fixtures_) f->SetFriction(friction);
  // Contacts mix their friction when they begin: refresh the ones in progress.
  if (!fixtures_.empty())
    for (b2ContactEdge* ce = fixtures_[0]->GetBody()->GetContactList(); ce; ce = ce->next)
      if (colliderOf(ce->contact->GetFixtureA()) == this ||
          colliderOf(ce->contact->GetFixtureB()) == this)
        ce->contact->ResetFriction();
}

void Collider2D::setBounciness(float bounciness) {
  if (!finite(bounciness) || bounciness < 0) {
    Log::error(typeName() + ": bounciness must be a number of at least 0");
    return;
  }
  bounciness_ = bounciness;
  materialChanged();
  for (b2Fixture* f : fixtures_) f->SetRestitution(bounciness);
  if (!fixtures_.empty())
    for (b2ContactEdge* ce = fixtures_[0]->GetBody()->GetContactList(); ce; ce = ce->next)
      if (colliderOf(ce->contact->GetFixtureA()) == this ||
          colliderOf(ce->contact->GetFixtureB()) == this)
        ce->contact->ResetRestitution();
}

void Collider2D::setDensity(float density) {
  // Density does not reach the fixtures, which are built with 0; it just makes the body's mass due
  // for recalculation, and no rebuild is needed.
  if (!finite(density) || density < 0) {
    Log::error(typeName() + ": density must be a number of at least 0");
    return;
  }
  if (density == density_) return;
  density_ = density;
  if (attached_ && world_ && body_) world_->impl().markMass(*body_);
}

// More than a getter: pending changes are built first, so the count reflects the latest setters.
// Pairs are not kept across this rebuild.
int Collider2D::fixtureCount() {
  if (attached_ && world_ && dirty_) world_->impl().rebuild(*this, false);
  return int(fixtures_.size());
}

bool Collider2D::overlapPoint(Vec2 p) {
  if (!finite(p)) return false;
  // Called for its rebuild, which brings both fixtures_ and covered_ up to date before they are
  // read.
  fixtureCount();
  if (covered_ && body_ && body_->body_) {
    // The cast holds because coveredByEdge accepts nothing but circles. It also demands an
    // identity transform, so the body's local space is the collider's own and offset and radius
    // apply unscaled.
    auto* self = static_cast<CircleCollider2D*>(this);
    Vec2 local = fromB2(body_->body_->GetLocalPoint(toB2(p)));
    return distance(local, self->offset()) <= self->radius();
  }
  for (b2Fixture* f : fixtures_)
    if (f->TestPoint(toB2(p))) return true;
  return false;
}

// ---------------------------------------------------------------- shapes

std::string BoxCollider2D::validate(Vec2 size) {
  if (!finite(size)) return "box size must be finite";
  if (!(size.x > 0 && size.y > 0))
    return "box size must be positive in both directions, got [" + std::to_string(size.x) + ", " +
           std::to_string(size.y) + "]";
  return "";
}

// The size is stored even if it fails the check. The rebuild then produces no shape, and a later
// good size brings the collider back.
void BoxCollider2D::setSize(Vec2 size) {
  size_ = size;
  accept(validate(size));
  shapeChanged();
}

void BoxCollider2D::setAngle(float degrees) {
  if (!finite(degrees)) {
    Log::error("BoxCollider2D: angle must be finite");
    return;
  }
  angle_ = degrees;
  shapeChanged();
}

void BoxCollider2D::buildShapes(ShapeSink& sink) const {
  if (!valid()) return;
  // The sink takes half extents: a size of (2,1) is passed as (1,0.5). The angle turns the box
  // about its own centre, so it does not swing the offset around.
  sink.box(offset(), size_ * 0.5f, angle_ * kDegToRad);
}

std::string CircleCollider2D::validate(float radius) {
  if (!finite(radius) || !(radius > 0))
    return "circle radius must be a positive number, got " + std::to_string(radius);
  return "";
}

void CircleCollider2D::setRadius(float radius) {
  radius_ = radius;
  accept(validate(radius));
  shapeChanged();
}

void CircleCollider2D::buildShapes(ShapeSink& sink) const {
  if (!valid()) return;
  sink.circle(offset(), radius_);
}

std::string PolygonCollider2D::validate(const std::vector<Vec2>& points) {
  return polygonProblem(points.data(), int(points.size()));
}

void PolygonCollider2D::setPoints(std::vector<Vec2> points) {
  points_ = std::move(points);
  accept(validate(points_));
  shapeChanged();
}

void PolygonCollider2D::buildShapes(ShapeSink& sink) const {
  // This guard also protects the fixed array below, since validation limits the number of points
  // to its length.
  if (!valid()) return;
  Vec2 p[b2_maxPolygonVertices];
  for (size_t i = 0; i < points_.size(); ++i) p[i] = points_[i] + offset();
  sink.polygon(p, int(points_.size()));
}

EdgeCollider2D::EdgeCollider2D() = default;

std::string EdgeCollider2D::validate(const std::vector<Vec2>& points, float edgeRadius) {
  if (!finite(edgeRadius) || edgeRadius < 0)
    return "edge radius must be a number of at least 0, got " + std::to_string(edgeRadius);
  if (points.size() < 2)
    return "an edge needs at least 2 points, got " + std::to_string(points.size());
  for (size_t i = 0; i < points.size(); ++i)
    if (!finite(points[i])) return "point " + std::to_string(i) + " is not a finite number";
  return "";
}

void EdgeCollider2D::setPoints(const std::vector<Vec2>& points) {
  size_t old = points_.size();
  // A list that extends the current one (a growing stroke) only appends; the rest was checked.
  bool extends = valid() && points.size() > old && old > 0 &&
                 std::memcmp(points.data(), points_.data(), old * sizeof(Vec2)) == 0;
  if (extends) {
    for (size_t i = old; i < points.size(); ++i)
      if (!finite(points[i])) {
        // A bad new point sends the whole list down the full path, where validate reports it by
        // index.
        extends = false;
        break;
      }
  }
  if (extends) {
    points_.insert(points_.end(), points.begin() + old, points.end());
  } else {
    points_.assign(points.begin(), points.end());
    accept(validate(points_, edgeRadius_));
  }
  simplifiedValid_ = false;
  shapeChanged();
}

void EdgeCollider2D::appendPoint(Vec2 point) {
  if (!finite(point)) {
    // The message is built before the push, so the current size is the index of the new point. The
    // bad point is stored, and appending more cannot cure the list; setPoints can replace it.
    accept("point " + std::to_string(points_.size()) + " is not a finite number");
    points_.push_back(point);
  } else {
    points_.push_back(point);
    // A finite point cannot break a valid edge, so the full check is skipped then. An invalid one
    // is checked again because this point may complete it, as when the list had fewer than two.
    if (!valid()) accept(validate(points_, edgeRadius_));
  }
  simplifiedValid_ = false;
  shapeChanged();
}

void EdgeCollider2D::setEdgeRadius(float radius) {
  if (radius == edgeRadius_) return;
  edgeRadius_ = radius;
  accept(validate(points_, radius));
  // The tolerance depends on the radius, so the cached points are stale even though the given ones
  // did not change.
  simplifiedValid_ = false;
  shapeChanged();
}

// Thin edges use the given points as they are. Thick ones use a simplified copy, computed on first
// use and kept until points or radius change; each setter must clear simplifiedValid_. A radius of
// 0.5 gives a tolerance of 0.1.
const std::vector<Vec2>& EdgeCollider2D::shapePoints() const {
  if (edgeRadius_ <= kSlop) return points_;
  if (!simplifiedValid_) {
    // Within a tenth of the edge's width of the given line.
    simplifyPolyline(points_, 0.2f * edgeRadius_, simplified_);
    simplifiedValid_ = true;
  }
  return simplified_;
}

void EdgeCollider2D::buildShapes(ShapeSink& sink) const {
  if (!valid()) return;
  const std::vector<Vec2>& pts = shapePoints();
  Vec2 off = offset();
  bool any = false;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    if (edgeRadius_ <= kSlop && distance(pts[i], pts[i + 1]) < kSlop) continue;
    // Repeated points of a rounded edge add nothing beyond the first.
    if (edgeRadius_ > kSlop && any && distance(pts[i], pts[i + 1]) < kSlop) continue;
    sink.capsule(pts[i] + off, pts[i + 1] + off, edgeRadius_);
    any = true;
  }
}

// ---------------------------------------------------------------- registration

namespace {
// Data files get the checks as field errors (the loader adds file and path); code gets a log line.
template <class C, class V>
void checked(C& c, const json& j, FieldContext& ctx, std::string (*check)(V), void (C::*set)(V)) {
  std::remove_cvref_t<V> v{};
  readField(j, v, ctx);
  std::string e = check(v);
  if (!e.empty()) throw FieldError(e);
  (c.*set)(v);
}
}  // namespace

INK_COMPONENT(Collider2D, "Collider2D") {
  t.property("offset", &Collider2D::setOffset);
  t.property("isTrigger", &Collider2D::setTrigger);
  numberAtLeast(t, "friction", &Collider2D::setFriction, 0, "a friction");
  numberAtLeast(t, "bounciness", &Collider2D::setBounciness, 0, "a bounciness");
  numberAtLeast(t, "density", &Collider2D::setDensity, 0, "a density (kg/m²)");
  t.property("sweep", &Collider2D::setSweep);
}

INK_COMPONENT(BoxCollider2D, "BoxCollider2D") {
  t.base("Collider2D");
  t.custom("size", [](BoxCollider2D& c, const json& j, FieldContext& ctx) {
    Vec2 v;
    readField(j, v, ctx);
    // Checking before the setter turns bad data into a field error; the setter alone would log it
    // and keep the bad size.
    if (auto e = BoxCollider2D::validate(v); !e.empty()) throw FieldError(e);
    c.setSize(v);
  });
  t.property("angle", &BoxCollider2D::setAngle);
}

INK_COMPONENT(CircleCollider2D, "CircleCollider2D") {
  t.base("Collider2D");
  t.custom("radius", [](CircleCollider2D& c, const json& j, FieldContext& ctx) {
    float r = 0;
    readField(j, r, ctx);
    if (auto e = CircleCollider2D::validate(r); !e.empty()) throw FieldError(e);
    c.setRadius(r);
  });
}

INK_COMPONENT(PolygonCollider2D, "PolygonCollider2D") {
  t.base("Collider2D");
  t.custom("points", [](PolygonCollider2D& c, const json& j, FieldContext& ctx) {
    std::vector<Vec2> pts;
    readField(j, pts, ctx);
    if (auto e = PolygonCollider2D::validate(pts); !e.empty()) throw FieldError(e);
    c.setPoints(std::move(pts));
  });
}

INK_COMPONENT(EdgeCollider2D, "EdgeCollider2D") {
  t.base("Collider2D");
  t.custom("points", [](EdgeCollider2D& c, const json& j, FieldContext& ctx) {
    std::vector<Vec2> pts;
    readField(j, pts, ctx);
    if (auto e = EdgeCollider2D::validate(pts); !e.empty()) throw FieldError(e);
    c.setPoints(pts);
  });
  t.custom("edgeRadius", [](EdgeCollider2D& c, const json& j, FieldContext& ctx) {
    float r = 0;
    readField(j, r, ctx);
    // The radius is checked by itself here, as the points are a separate field with their own
    // check.
    if (!finite(r) || r < 0) throw FieldError("edge radius must be a number of at least 0");
    c.setEdgeRadius(r);
  });
}

}  // namespace ink
