/*
 * Checks one level file for mistakes a player would notice and returns them as findings. The
 * Linter reads the file's metadata, opens the level through LevelRun, copies the colliders as
 * world polygons before anything moves, then steps the level once and runs its checks. The
 * geometry checks compare those copied polygons, while the checks on renderers, labels and the
 * hint read the live objects after the step. A level that cannot be loaded or opened ends the run
 * early with a single kind of finding, "solution"; otherwise each check adds its own.
 */
#include "play/level_lint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/templates.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"
#include "platform/render/shapes.h"
#include "platform/ui/ui_controls.h"
#include "play/level_proof.h"
#include "save/keys.h"

namespace inkfall {

using ink::Vec2;

std::string LintFinding::text() const {
  return file + ": " + (object.empty() ? "" : object + ": ") + message + " [" + rule + "]";
}

namespace {

// ------------------------------------------------------------------ plane geometry

using Polygon = std::vector<Vec2>;  // convex, either winding

// Starts inside out, with min above max, so the first point added sets both corners and a box
// without points is recognised by empty().
struct Box {
  Vec2 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vec2 max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  void add(Vec2 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y)};
  }
  bool empty() const { return min.x > max.x; }
};

// Separation of two convex polygons along the best axis: > 0 apart by that much, < 0
// overlapping that deep.
float separation(const Polygon& a, const Polygon& b) {
  // Projects both polygons on the normal of each edge and keeps the largest gap. Unit squares
  // spanning x 0 to 1 and 0.9 to 1.9 at the same height give -0.1 across and -1 upwards, so the
  // result is -0.1; moved to 1.5, the second square gives 0.5.
  float best = -std::numeric_limits<float>::max();
  auto axes = [&](const Polygon& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      Vec2 e = p[(i + 1) % p.size()] - p[i];
      Vec2 n = Vec2{-e.y, e.x}.normalized();
      // Two equal neighbouring points make an edge without a direction, which can't serve as an
      // axis.
      if (n.lengthSquared() == 0) continue;
      float amin = std::numeric_limits<float>::max(), amax = -amin;
      float bmin = amin, bmax = -amin;
      for (Vec2 q : a) amin = std::min(amin, ink::dot(q, n)), amax = std::max(amax, ink::dot(q, n));
      for (Vec2 q : b) bmin = std::min(bmin, ink::dot(q, n)), bmax = std::max(bmax, ink::dot(q, n));
      best = std::max(best, std::max(bmin - amax, amin - bmax));
    }
  };
  axes(a);
  axes(b);
  return best;
}

// The smallest value over all pairs, so the closest or deepest pair decides. If either list is
// empty the result is the largest float, which reads as far apart.
float separation(const std::vector<Polygon>& a, const std::vector<Polygon>& b) {
  float best = std::numeric_limits<float>::max();
  for (auto& p : a)
    for (auto& q : b) best = std::min(best, separation(p, q));
  return best;
}

// Any simple polygon (convex or not), by the crossing rule.
bool inside(const Polygon& poly, Vec2 p) {
  // Flips once for each edge that a ray from p towards larger x crosses. Comparing both ends with
  // the same strict test counts a shared corner once and leaves out horizontal edges, so the
  // division never has a zero divisor.
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    Vec2 a = poly[i], b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Lowest and highest y of a convex polygon on the vertical line at x (none when it misses).
std::optional<std::pair<float, float>> spanAt(const Polygon& poly, float x) {
  float lo = std::numeric_limits<float>::max(), hi = -lo;
  bool any = false;
  for (size_t i = 0; i < poly.size(); ++i) {
    Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
    // A positive product means both ends lie on the same side of x. An end exactly on the line
    // gives 0 and counts as a hit.
    if ((a.x - x) * (b.x - x) > 0) continue;
    float y = a.x == b.x ? a.y : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    // A vertical edge that gets this far lies on the line itself, so both its ends belong to the
    // span; the slope formula would divide by zero for it.
    if (a.x == b.x) {
      lo = std::min({lo, a.y, b.y});
      hi = std::max({hi, a.y, b.y});
    } else {
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
    any = true;
  }
  if (!any) return std::nullopt;
  return std::make_pair(lo, hi);
}

// ------------------------------------------------------------------ the level as it opens

std::string objectPath(const ink::GameObject& o, const ink::GameObject& root) {
  // Built from the object upwards, putting each parent's name in front. The root's own name is
  // left out, so the root itself gives an empty path.
  std::string path;
  for (const ink::GameObject* p = &o; p && p != &root; p = p->parent())
    path = path.empty() ? p->name : p->name + "/" + path;
  return path;
}

// The nearest body on the object or above it owns the collider, which is how colliders on child
// objects come to share one body.
ink::Rigidbody2D* bodyOf(const ink::GameObject& o) {
  for (const ink::GameObject* p = &o; p; p = p->parent())
    if (auto* rb = p->getComponent<ink::Rigidbody2D>()) return rb;
  return nullptr;
}

std::vector<Polygon> worldShapes(ink::Collider2D& c) {
  const ink::Transform& t = c.transform();
  // Takes the points by value, so the collider's own points are not changed by the move to world
  // space.
  auto world = [&](std::vector<Vec2> local) {
    for (Vec2& p : local) p = t.transformPoint(p);
    return local;
  };
  std::vector<Polygon> out;
  if (auto* box = dynamic_cast<ink::BoxCollider2D*>(&c)) {
    Vec2 h = box->size() * 0.5f;
    float a = box->angle() * ink::kPi / 180;
    Polygon p;
    for (Vec2 corner : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}})
      p.push_back(c.offset() + ink::rotate(corner, a));
    out.push_back(world(p));
  } else if (auto* circle = dynamic_cast<ink::CircleCollider2D*>(&c)) {
    Polygon p;
    // The 16 corners lie on the circle, so the flat sides run slightly inside it: at the middle of
    // a side about 2 % of the radius is missing. Depths measured against circles can come out
    // smaller by that much.
    for (int i = 0; i < 16; ++i) {
      float a = 2 * ink::kPi * float(i) / 16;
      p.push_back(c.offset() + Vec2{std::cos(a), std::sin(a)} * circle->radius());
    }
    out.push_back(world(p));
  } else if (auto* poly = dynamic_cast<ink::PolygonCollider2D*>(&c)) {
    Polygon p;
    for (Vec2 q : poly->points()) p.push_back(c.offset() + q);
    out.push_back(world(p));
  } else if (auto* edge = dynamic_cast<ink::EdgeCollider2D*>(&c)) {
    const auto& pts = edge->points();
    // A bare line has no area to overlap with, so each segment becomes a thin rectangle, at least
    // 0.01 wide to each side and lengthened by the same amount at both ends.
    float r = std::max(edge->edgeRadius(), 0.01f);
    for (size_t i = 1; i < pts.size(); ++i) {
      Vec2 a = c.offset() + pts[i - 1], b = c.offset() + pts[i];
      Vec2 d = (b - a).normalized(), n{-d.y * r, d.x * r};
      d = d * r;
      out.push_back(world({a - d - n, b + d - n, b + d + n, a - d + n}));
    }
  }
  return out;
}

// One solid collider as the level file places it. The shapes, bounds and path are copies taken
// before the first step, whereas the pointers lead to live objects. Each piece is exactly one of
// three kinds: it has a body, it is a machine, or it is fixed.
struct Piece {
  ink::Collider2D* collider;
  ink::GameObject* object;
  ink::Rigidbody2D* body;  // null: fixed geometry, or a machine
  std::vector<Polygon> shapes;
  Box bounds;
  std::string path;
  // No body, but moved by the level itself (an elevator platform, a spinning bar): it moves,
  // so it looks like a mover, and it hangs on its rails or post.
  bool machine() const { return !body && collider->sweeps(); }
  bool fixed() const { return !body && !collider->sweeps(); }
};

bool painted(const ink::Color& c) { return c.a > 0.05f; }

// A gradient with keys takes the place of the plain colour, and one visible key is enough. An
// outline counts only if it has both width and paint.
bool hasPaint(const ink::ShapeRenderer& s) {
  bool fill = s.gradient.keys.empty()
                  ? painted(s.color)
                  : std::any_of(s.gradient.keys.begin(), s.gradient.keys.end(),
                                [](const ink::Gradient::Key& k) { return painted(k.color); });
  return fill || (s.outlineWidth > 0 && painted(s.outlineColor));
}

// Visible world renderers on an object or below it.
bool drawn(const ink::GameObject& o) {
  std::vector<ink::Renderer2D*> rs;
  o.getComponentsInChildren<ink::Renderer2D>(rs);
  for (ink::Renderer2D* r : rs) {
    if (!r->isActiveAndEnabled()) continue;
    if (auto* s = dynamic_cast<ink::ShapeRenderer*>(r); s && !hasPaint(*s)) continue;
    return true;
  }
  return false;
}

// Drops the alpha and writes lower-case hex, the form readPalette() brings its entries to; the two
// must match for the style check's lookups to work.
std::string rgb(const ink::Color& c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r8(), c.g8(), c.b8());
  return buf;
}

std::vector<std::string> fills(const ink::ShapeRenderer& s) {
  std::vector<std::string> out;
  if (s.gradient.keys.empty())
    out.push_back(rgb(s.color));
  else
    for (auto& k : s.gradient.keys) out.push_back(rgb(k.color));
  return out;
}

struct Palette {
  bool loaded = false;
  std::set<std::string> fills, outlines;
};

Palette readPalette(const std::filesystem::path& resources) {
  Palette p;
  std::ifstream in(resources / "level_styles.json");
  if (!in) return p;
  ink::json doc = ink::json::parse(in, nullptr, false, /*ignore_comments=*/true);
  // A malformed style file turns the palette rule off rather than taking the proof down.
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("fixed") || !doc["fixed"].is_object())
    return p;
  // Cuts the colour after "#rrggbb", so "#AABBCCFF" is stored as "#aabbcc" and compares equal to
  // what rgb() makes.
  auto lower = [](std::string s) {
    for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s.substr(0, 7);
  };
  auto collect = [&](const char* key, std::set<std::string>& into) {
    const ink::json& list = doc["fixed"].value(key, ink::json::array());
    if (!list.is_array()) return;
    for (auto& f : list)
      if (f.is_string()) into.insert(lower(f.get<std::string>()));
  };
  collect("fills", p.fills);
  collect("outlines", p.outlines);
  p.loaded = true;
  return p;
}

// Draw order as the world pass sorts it: later entries are drawn in front.
bool inFront(const ink::Renderer2D& a, const ink::Renderer2D& b) {
  if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
  float za = a.transform().position().z, zb = b.transform().position().z;
  // At equal sorting order the smaller z is in front; at equal z the later serial is.
  if (za != zb) return za < zb;
  return a.serial() > b.serial();
}

bool isDescendant(const ink::GameObject& o, const ink::GameObject& of) {
  for (const ink::GameObject* p = &o; p; p = p->parent())
    if (p == &of) return true;
  return false;
}

// The outline of what a renderer covers in the world (a sprite's rectangle, a shape's
// outline); empty for lines and anything see-through.
Polygon coverOf(ink::Renderer2D& r) {
  Polygon local;
  if (auto* s = dynamic_cast<ink::ShapeRenderer*>(&r)) {
    // At least half opaque counts as covering, and with a gradient every key must be: one fainter
    // key makes the whole shape see-through for this purpose.
    bool solid = s->gradient.keys.empty()
                     ? s->color.a >= 0.5f
                     : std::all_of(s->gradient.keys.begin(), s->gradient.keys.end(),
                                   [](const ink::Gradient::Key& k) { return k.color.a >= 0.5f; });
    if (!solid) return {};
    local = s->outlinePoints(16);
  } else if (auto* sp = dynamic_cast<ink::SpriteRenderer*>(&r)) {
    Vec2 h = sp->size * 0.5f;
    local = {sp->offset - h, sp->offset + Vec2{h.x, -h.y}, sp->offset + h,
             sp->offset + Vec2{-h.x, h.y}};
  }
  for (Vec2& p : local) p = r.transform().transformPoint(p);
  return local;
}

class Linter {
 public:
  Linter(ink::Engine& engine, int level, const LintOptions& o)
      : engine_(engine), level_(level), o_(o) {}

  // The order matters: checkMeta() fills solution_ for checkHint(), and collectPieces() must come
  // before the step. The pointers gathered here lead into the engine's scene, so they are used
  // only while the run is in place.
  std::vector<LintFinding> run() {
    const std::string path = levels::levelTemplate(level_);
    file_ = engine_.templates().labelFor(path);
    std::string err;
    ink::Prefab t = engine_.templates().load(path, &err);
    if (!t) {
      add("solution", "", err);
      return findings_;
    }
    checkMeta(*t);
    LevelRun run(engine_, level_);
    if (!run.ok()) {
      add("solution", "", run.error());
      return findings_;
    }
    root_ = levelRoot();
    if (!root_) {
      add("solution", "", "the play scene holds no level root named " + levelName());
      return findings_;
    }
    world_ = &engine_.scene().system<ink::PhysicsWorld>();
    collectPieces();  // as the file places them, before anything has moved
    run.step();       // start steps hide what the level does not show at first
    checkFloating();
    checkOverlaps();
    checkBoxInGoal();
    checkHiddenGoal();
    checkTexts();
    checkHint();
    checkColours();
    checkStyle();
    return findings_;
  }

 private:
  void add(std::string rule, std::string object, std::string message) {
    findings_.push_back({std::move(rule), file_, std::move(object), std::move(message)});
  }

  std::string levelName() const {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", level_);
    return buf;
  }

  ink::GameObject* levelRoot() const {
    // A prefix test: for level 7 the first root whose name begins with "007" is taken, whatever
    // follows the number.
    for (auto& r : engine_.scene().roots())
      if (r->name.rfind(levelName(), 0) == 0) return r.get();
    return nullptr;
  }

  // Problems found here do not end the run. They leave solution_ empty, which makes checkHint()
  // pass over the hint, while the other checks go on.
  void checkMeta(const ink::Template& t) {
    const ink::json& meta = t.meta();
    LevelMeta m;
    std::string err;
    if (!readLevelMeta(engine_, level_, m, &err)) {
      // The reader's message starts with the file; keep only what follows it.
      std::string prefix = file_ + ": ";
      add("solution", "", err.rfind(prefix, 0) == 0 ? err.substr(prefix.size()) : err);
    } else if (m.solution.strokes.empty()) {
      add("solution", "", "/meta/solution: the reference solution draws no stroke");
    } else {
      solution_ = m.solution;
    }
    for (const char* key : {"title", "idea"}) {
      if (!meta.is_object() || !meta.contains(key) || !meta[key].is_string() ||
          meta[key].get<std::string>().empty())
        add("text", "",
            std::string("/meta/") + key + ": the level has no " + key +
                " (the level guide and docs/levels.md show it)");
    }
  }

  // Sorts the active colliders into goal zones and solid pieces. Of the triggers only those on an
  // object named "Target" are kept, and colliders tagged "Pen" are left out, so neither other
  // triggers nor the pen take part in any geometry check.
  void collectPieces() {
    std::vector<ink::Collider2D*> colliders;
    root_->getComponentsInChildren<ink::Collider2D>(colliders);
    for (ink::Collider2D* c : colliders) {
      if (!c->isActiveAndEnabled() || !c->valid()) continue;
      if (c->gameObject().tag == "Pen") continue;
      ink::GameObject& o = c->gameObject();
      if (c->isTrigger()) {
        if (o.name == "Target") goal_.push_back(worldShapes(*c));
        continue;
      }
      Piece p{c, &o, bodyOf(o), worldShapes(*c), {}, objectPath(o, *root_)};
      for (auto& poly : p.shapes)
        for (Vec2 q : poly) p.bounds.add(q);
      // A collider that yields no polygons would have no bounds either, so it never becomes a
      // piece.
      if (p.shapes.empty()) continue;
      pieces_.push_back(std::move(p));
    }
  }

  // Solid for the level's bodies (no-draw areas stop only the pen).
  bool solid(const Piece& p) const { return world_->layerCollides(p.object->layer(), 0); }

  // Looks for fixed pieces that hang a little above another one. A piece touching any other fixed
  // solid object, at whatever side, counts as carried and is passed over; for the rest the
  // smallest vertical gap to each fixed piece below is measured.
  void checkFloating() {
    std::set<const ink::GameObject*> reported;
    for (const Piece& a : pieces_) {
      if (!a.fixed() || !solid(a) || reported.count(a.object)) continue;
      // Carried by anything fixed it touches (a shelf on a pillar, a wall on the floor).
      bool carried = false;
      for (const Piece& c : pieces_)
        if (&c != &a && c.fixed() && c.object != a.object && solid(c) &&
            separation(a.shapes, c.shapes) <= o_.touching)
          carried = true;
      if (carried) continue;
      for (const Piece& b : pieces_) {
        if (&b == &a || !b.fixed() || !solid(b) || b.object == a.object) continue;
        // The shared width is narrowed by 0.01 at both ends, so pieces that merely meet side by
        // side are not taken to lie above one another. A common width of 0.02 or less drops out.
        float x0 = std::max(a.bounds.min.x, b.bounds.min.x) + 0.01f;
        float x1 = std::min(a.bounds.max.x, b.bounds.max.x) - 0.01f;
        if (x1 <= x0) continue;
        float gap = std::numeric_limits<float>::max();
        float bottom = 0, top = 0;
        // Seventeen vertical lines, both ends included: for a shared width from 0 to 8 they stand
        // 0.5 apart. At each, the lowest point of a is compared with the highest point of b, and
        // the narrowest gap is kept with its two heights for the message.
        for (int i = 0; i <= 16; ++i) {
          float x = x0 + (x1 - x0) * float(i) / 16;
          std::optional<float> lowA, highB;
          for (auto& poly : a.shapes)
            if (auto s = spanAt(poly, x)) lowA = std::min(lowA.value_or(s->first), s->first);
          for (auto& poly : b.shapes)
            if (auto s = spanAt(poly, x)) highB = std::max(highB.value_or(s->second), s->second);
          if (!lowA || !highB || *highB > *lowA) continue;  // b is not below a here
          if (*lowA - *highB < gap) {
            gap = *lowA - *highB;
            bottom = *lowA;
            top = *highB;
          }
        }
        // At or below `touching` the piece counts as resting, and above floatGap the distance is
        // taken as intended. Only the range between them is reported, once per object.
        if (gap > o_.touching && gap <= o_.floatGap) {
          char buf[200];
          std::snprintf(buf, sizeof buf,
                        "floats %.2f above \"%s\" without touching it (its bottom at %.2f, the "
                        "top of \"%s\" at %.2f): rest it on \"%s\" or leave a clear gap",
                        gap, b.path.c_str(), bottom, b.path.c_str(), top, b.path.c_str());
          add("floating", a.path, buf);
          reported.insert(a.object);
          break;
        }
      }
    }
  }

  bool jointed(const ink::Rigidbody2D* a, const ink::Rigidbody2D* b) const {
    // A joint sits on one of the two bodies and names the other, so both directions are tried. A
    // joint that lets its bodies collide does not excuse an overlap.
    if (!a || !b) return false;
    for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}})
      for (ink::Joint2D* j : x->gameObject().getComponents<ink::Joint2D>())
        if (!j->enableCollision && j->connectedBody.get() == y) return true;
    return false;
  }

  void checkOverlaps() {
    std::set<std::pair<const void*, const void*>> seen;
    for (size_t i = 0; i < pieces_.size(); ++i)
      for (size_t k = i + 1; k < pieces_.size(); ++k) {
        const Piece& a = pieces_[i];
        const Piece& b = pieces_[k];
        if (!a.body && !b.body) continue;  // fixed pieces may be built from overlapping parts
        // Colliders of the same body move together and may overlap freely.
        if (a.body == b.body) continue;
        if (!world_->layerCollides(a.object->layer(), b.object->layer())) continue;
        if (jointed(a.body, b.body)) continue;
        // Separation is negative for an overlap, so -0.3 becomes a depth of 0.3; pieces that are
        // apart give a negative depth and fall out on the next line.
        float depth = -separation(a.shapes, b.shapes);
        if (depth <= o_.overlapDepth) continue;
        // At least one of the two has a body by now, so the mover's body is never null below.
        const Piece& mover = a.body ? a : b;
        const Piece& other = a.body ? b : a;
        const void* ka = mover.body;
        const void* kb = other.body ? static_cast<const void*>(other.body) : other.object;
        // Keyed by the mover's body and the partner's body, or the partner's object if it has
        // none. A second collider of the same mover against the same partner adds no further
        // finding.
        if (!seen.insert({ka, kb}).second) continue;
        char buf[200];
        std::snprintf(buf, sizeof buf, "starts %.2f deep inside \"%s\": bodies must start clear",
                      depth, other.path.c_str());
        add("overlap", objectPath(mover.body->gameObject(), *root_), buf);
      }
  }

  void checkBoxInGoal() {
    // Without a "Target" trigger there is no zone to start in.
    if (goal_.empty()) return;
    std::set<const ink::Rigidbody2D*> reported;
    for (const Piece& p : pieces_) {
      bool box = false;
      // The tag may sit on the collider's object or on a parent below the level root, so a box
      // built from child colliders is recognised as well.
      for (const ink::GameObject* o = p.object; o && o != root_; o = o->parent())
        box = box || o->tag == "BoxCheck";
      if (!box || reported.count(p.body)) continue;
      for (auto& zone : goal_)
        if (-separation(p.shapes, zone) > o_.touching) {
          add("box-in-goal", p.path,
              "starts inside the goal zone \"Target\": the level would be won without a "
              "stroke's help");
          reported.insert(p.body);
          break;
        }
    }
  }

  // Estimates by sampling how much of the goal is covered. The renderers on "Target" itself form
  // the zone and those below it the flag; each group is judged separately, so a hidden flag is
  // reported even when the zone is in plain view.
  void checkHiddenGoal() {
    ink::GameObject* target = root_->findChild("Target");
    if (!target) {
      for (auto& ch : root_->children())
        if (ch->name == "Target") target = ch.get();
    }
    if (!target) return;
    std::vector<ink::Renderer2D*> all;
    root_->getComponentsInChildren<ink::Renderer2D>(all);
    std::vector<ink::Renderer2D*> zone, flag;
    for (ink::Renderer2D* r : all) {
      if (!r->isActiveAndEnabled() || !isDescendant(r->gameObject(), *target)) continue;
      (&r->gameObject() == target ? zone : flag).push_back(r);
    }
    auto check = [&](const std::vector<ink::Renderer2D*>& group, const char* what,
                     const std::string& path) {
      if (group.empty()) return;
      std::vector<Polygon> outline;
      Box box;
      for (ink::Renderer2D* r : group) {
        auto* s = dynamic_cast<ink::ShapeRenderer*>(r);
        if (!s) continue;
        Polygon p = s->outlinePoints(16);
        // The assignment inside the call moves the point to world space in place, so the outline
        // stored next and the box agree.
        for (Vec2& q : p) box.add(q = r->transform().transformPoint(q));
        outline.push_back(std::move(p));
      }
      if (box.empty()) return;
      // Occluders: what is drawn in front of every part of the group, outside the goal.
      struct Cover {
        Polygon poly;
        std::string path;
      };
      std::vector<Cover> covers;
      for (ink::Renderer2D* r : all) {
        if (!r->isActiveAndEnabled() || isDescendant(r->gameObject(), *target)) continue;
        // Something drawn between two parts of the group leaves one of them visible in front, so
        // it is not counted as a cover.
        bool front = std::all_of(group.begin(), group.end(),
                                 [&](ink::Renderer2D* g) { return inFront(*r, *g); });
        if (!front) continue;
        Polygon c = coverOf(*r);
        if (c.size() >= 3) covers.push_back({std::move(c), objectPath(r->gameObject(), *root_)});
      }
      int in = 0, covered = 0;
      std::map<std::string, int> by;
      // The box is divided into 24 by 24 cells and each is sampled at its centre: over a width of
      // 12 the samples lie at 0.25, 0.75 and so on up to 11.75. Samples outside every outline are
      // ignored, so the share refers to the shape and not to its box.
      const int n = 24;
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
          Vec2 p{box.min.x + (box.max.x - box.min.x) * (float(i) + 0.5f) / n,
                 box.min.y + (box.max.y - box.min.y) * (float(k) + 0.5f) / n};
          if (std::none_of(outline.begin(), outline.end(),
                           [&](const Polygon& q) { return inside(q, p); }))
            continue;
          ++in;
          // The first cover that hits takes the sample and the loop stops, so overlapping covers
          // do not count it twice and `covered` can't exceed `in`.
          for (const Cover& c : covers)
            if (inside(c.poly, p)) {
              ++covered;
              ++by[c.path];
              break;
            }
        }
      // With no sample inside the outline there is no share to work out, and leaving here also
      // keeps the percentage below from dividing by zero. With 400 samples inside and 100 covered
      // the message would say 25 %.
      if (in == 0 || covered <= o_.hiddenShare * float(in)) return;
      std::string worst;
      int most = 0;
      // Names the cover with the most samples; on a tie the strict comparison keeps the first in
      // alphabetical order.
      for (auto& [name, count] : by)
        if (count > most) most = count, worst = name;
      char buf[240];
      std::snprintf(buf, sizeof buf,
                    "the %s is hidden: %.0f %% of it is covered by \"%s\" drawn in front of it",
                    what, 100.0 * covered / in, worst.c_str());
      add("hidden-goal", path, buf);
    };
    std::string path = objectPath(*target, *root_);
    check(zone, "goal zone", path);
    check(flag, "flag", target->findChild("Flag") ? path + "/Flag" : path);
  }

  void checkTexts() {
    std::vector<ink::Text*> texts;
    root_->getComponentsInChildren<ink::Text>(texts);
    for (ink::Text* t : texts)
      if (t->isActiveAndEnabled() && t->text.empty())
        add("text", objectPath(t->gameObject(), *root_), "a label with no text");
    // The HUD's level label is the level's own text: a file copied from another level (or
    // renumbered) would otherwise show the other level's number.
    ink::GameObject* label =
        level_ <= levels::kLevelCount ? engine_.scene().find("ShowLevelNumber") : nullptr;
    if (label) {
      const ink::Text* t = label->getComponent<ink::Text>();
      const std::string want = "Level " + std::to_string(levels::levelInMode(level_));
      if (t && t->isActiveAndEnabled() && t->text != want)
        add("text", "MainUI/Top/Stars/ShowLevelNumber",
            "the level label reads \"" + t->text + "\", not \"" + want +
                "\" (override its Text in the level file)");
    }
  }

  // The hint button shows a dotted path for the player to trace: it must be one of the
  // solution's strokes, not the shell's placeholder or a stroke from before the level changed.
  void checkHint() {
    // An empty solution has already been reported by checkMeta(), and there would be nothing to
    // measure against.
    if (solution_.strokes.empty()) return;
    ink::GameObject* ui = root_->findChild("MainUI");
    ink::GameObject* hint = ui ? ui->findChild("Hint") : nullptr;
    ink::GameObject* path = hint ? hint->findChild("Path") : nullptr;
    auto* line = path ? path->getComponent<ink::LineRenderer>() : nullptr;
    if (!line || line->positions.empty()) return;
    const ink::Vec3 first = line->positions.front();
    const Vec2 start = path->transform().transformPoint(Vec2{first.x, first.y});
    // Only the first point of the hint is compared, with every point of every stroke, so a hint
    // may begin partway along a stroke and still pass. The hint's point was moved to world space
    // first because the stroke points are in world coordinates.
    float nearest = std::numeric_limits<float>::max();
    for (const auto& stroke : solution_.strokes)
      for (const ink::PointerPoint& p : stroke)
        nearest = std::min(nearest, (p.world - start).length());
    if (nearest <= o_.hintDistance) return;
    char buf[240];
    std::snprintf(buf, sizeof buf,
                  "the hint starts at (%.2f, %.2f), %.1f units from every point of the reference "
                  "solution (override its positions with a solution stroke)",
                  start.x, start.y, nearest);
    add("hint", "MainUI/Hint/Path", buf);
  }

  void checkColours() {
    // Two passes: solid pieces that nothing draws, reported once per owner, then shapes that show
    // the default colour.
    std::set<const ink::GameObject*> reported;
    for (const Piece& p : pieces_) {
      // A collider on a child of a body is drawn with the body.
      const ink::GameObject& owner = p.body ? p.body->gameObject() : *p.object;
      if (reported.count(&owner) || drawn(owner) || drawn(*p.object)) continue;
      reported.insert(&owner);
      add("colour", objectPath(owner, *root_),
          "solid, but nothing draws it (no shape, or shapes without colour)");
    }
    std::vector<ink::ShapeRenderer*> shapes;
    root_->getComponentsInChildren<ink::ShapeRenderer>(shapes);
    // A newly made renderer supplies the default colour, so the check follows if that default
    // changes. A shape given exactly this colour on purpose is reported as well.
    const ink::ShapeRenderer fresh;
    for (ink::ShapeRenderer* s : shapes) {
      if (!s->isActiveAndEnabled()) continue;
      if (s->gradient.keys.empty() && s->color == fresh.color)
        add("colour", objectPath(s->gameObject(), *root_),
            "a shape without \"color\" or \"gradient\" (it shows the default colour)");
    }
  }

  void checkStyle() {
    Palette palette = readPalette(engine_.config().resourceDir);
    if (!palette.loaded) return;
    std::set<const ink::GameObject*> seen;
    for (const Piece& p : pieces_) {
      const ink::GameObject& owner = p.body ? p.body->gameObject() : *p.object;
      if (!seen.insert(&owner).second || !solid(p)) continue;
      for (ink::ShapeRenderer* s : owner.getComponents<ink::ShapeRenderer>()) {
        if (!s->isActiveAndEnabled()) continue;
        std::vector<std::string> f = fills(*s);
        // An empty string stands for no outline, and both branches below then leave the outline
        // out of the decision.
        std::string outline = s->outlineWidth > 0 ? rgb(s->outlineColor) : "";
        // Fixed pieces must match in full: every fill, and the outline if there is one, has to be
        // in the palette.
        if (p.fixed()) {
          bool ok = std::all_of(f.begin(), f.end(),
                                [&](const std::string& c) { return palette.fills.count(c); }) &&
                    (outline.empty() || palette.outlines.count(outline));
          if (!ok)
            add("style", objectPath(owner, *root_),
                "fixed geometry not drawn in the fixed style (fill " + f.front() +
                    (outline.empty() ? "" : ", outline " + outline) +
                    "; use the fills and outlines of data/level_styles.json)");
        } else {
          // For anything that moves a single match is already a clash. A gradient with one palette
          // colour and one other therefore fails both ways: on fixed geometry for the foreign
          // colour, on a mover for the palette one.
          bool clash = std::any_of(f.begin(), f.end(),
                                   [&](const std::string& c) { return palette.fills.count(c); }) ||
                       (!outline.empty() && palette.outlines.count(outline));
          if (clash)
            add("style", objectPath(owner, *root_),
                std::string(p.machine() ? "a machine" : "a moving body") +
                    " drawn in the fixed style: a player would take it for ground");
        }
        break;  // the object's first shape is its look; later ones are details
      }
    }
  }

  ink::Engine& engine_;
  int level_;
  LintOptions o_;
  std::string file_;
  ink::GameObject* root_ = nullptr;
  ink::PhysicsWorld* world_ = nullptr;
  std::vector<Piece> pieces_;
  // One entry per trigger collider on "Target", each with that collider's polygons.
  std::vector<std::vector<Polygon>> goal_;
  std::vector<LintFinding> findings_;
  ink::PointerScript solution_;  // empty when the file's solution is missing or unreadable
};

}  // namespace

// Makes a new Linter for each call, so findings and pieces of one level never carry over to the
// next.
std::vector<LintFinding> lintLevel(ink::Engine& engine, int level, const LintOptions& options) {
  return Linter(engine, level, options).run();
}

}  // namespace inkfall
