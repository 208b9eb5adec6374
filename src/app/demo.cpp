/*
 * Builds a playable scene entirely in code. openDemo creates the world first, since the display
 * needs the zone made there, and then the objects that act on each frame. The tag "DemoBody" ties
 * the parts together: falling bodies and drawn strokes both carry it, and the spawner's limit, its
 * clean-up and the Reset button all find them by it. Trigger events feed the zone's count, and the
 * display polls that count every update.
 */
#include "app/demo.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/camera.h"
#include "platform/core/input.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"
#include "platform/render/shapes.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_animator.h"
#include "platform/ui/ui_controls.h"

namespace inkapp {

using namespace ink;

namespace {

// Soft palette: warm paper sky, sage hills, candy bodies.
const Color kInk = Color::rgba8(64, 58, 86);
const Color kInkSoft = Color::rgba8(120, 112, 140);
const Color kPanel = Color::rgba8(255, 253, 248, 236);
// dropOne picks from this table with a hard-coded 6, so a change in the number of colours must be
// made there too.
const Color kBodyColors[] = {Color::rgba8(244, 160, 96),  Color::rgba8(236, 128, 150),
                             Color::rgba8(118, 170, 232), Color::rgba8(250, 206, 92),
                             Color::rgba8(150, 130, 220), Color::rgba8(96, 196, 180)};

// Scales the three colour channels and keeps alpha, so a translucent colour stays as translucent
// as it was.
Color darker(Color c, float f = 0.72f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
// Moves each channel the fraction f of its way to 1: a channel of 0.5 with f 0.2 becomes 0.6.
// Alpha is kept.
Color lighter(Color c, float f = 0.35f) {
  return {c.r + (1 - c.r) * f, c.g + (1 - c.g) * f, c.b + (1 - c.b) * f, c.a};
}

ShapeRenderer* shape(GameObject* o, ShapeKind kind, Vec2 size, Color color, int order) {
  auto* s = o->addComponent<ShapeRenderer>();
  s->shape = kind;
  s->size = size;
  s->color = color;
  s->sortingOrder = order;
  return s;
}

GameObject* decor(Scene& scene, const char* name, Vec2 at, ShapeKind kind, Vec2 size, Color c,
                  int order) {
  GameObject* o = scene.createObject(name);
  o->transform().setPosition(at);
  shape(o, kind, size, c, order);
  return o;
}

// A small deterministic generator, so a run looks the same every time.
struct Lcg {
  uint32_t s = 12345;
  // The unsigned state wraps at 32 bits, which is the generator's modulus. The low 8 bits are
  // dropped and the upper 24 divided by 2^24, which a float holds exactly, so the result is at
  // least 0 and below 1.
  float next() {
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / float(1u << 24);
  }
  float range(float lo, float hi) { return lo + (hi - lo) * next(); }
};

// Makes a dynamic body whose collider matches its picture: `size` is the diameter of a ball or the
// side of a crate. The tag makes it count towards the spawner's limit and lets Reset remove it.
GameObject* spawnBody(Scene& scene, Vec2 at, bool circle, float size, Color c) {
  GameObject* o = scene.createObject(circle ? "Ball" : "Crate");
  o->tag = "DemoBody";
  o->transform().setPosition(at);
  o->addComponent<Rigidbody2D>();
  auto* s = shape(o, circle ? ShapeKind::Circle : ShapeKind::RoundedRectangle, {size, size}, c, 10);
  s->gradient = Gradient::twoColor(lighter(c, 0.2f), c);
  s->cornerRadius = size * 0.18f;
  s->outlineColor = darker(c);
  s->outlineWidth = 0.05f;
  s->shadowColor = Color::rgba8(60, 50, 70, 40);
  s->shadowOffset = {0.05f, -0.07f};
  if (circle) {
    o->addComponent<CircleCollider2D>()->setRadius(size * 0.5f);
    // A shine, so a rolling ball shows that it turns.
    GameObject* shine = scene.createObject("Shine", o);
    // Off centre and a child of the ball, so it circles the middle as the ball turns. For size 0.9
    // it sits 0.162 left and 0.162 up.
    shine->transform().setLocalPosition({-size * 0.18f, size * 0.18f, 0});
    shape(shine, ShapeKind::Circle, {size * 0.22f, size * 0.22f}, Color{1, 1, 1, 0.7f}, 11);
  } else {
    o->addComponent<BoxCollider2D>()->setSize({size, size});
    GameObject* band = scene.createObject("Band", o);
    shape(band, ShapeKind::Rectangle, {size * 0.62f, size * 0.12f}, Color{1, 1, 1, 0.45f}, 11);
  }
  return o;
}

// Lights up while any body is inside.
class DemoZone : public Component {
 public:
  int inside = 0;
  ShapeRenderer* look = nullptr;
  void onTriggerEnter(const Collision&) override { ++inside, refresh(); }
  // The count stops at zero, so an exit without a counted enter cannot make it negative and hide
  // the next body.
  void onTriggerExit(const Collision&) override { inside = std::max(0, inside - 1), refresh(); }
  void start() override { refresh(); }
  void refresh() {
    // Without a picture to paint, the zone still counts.
    if (!look) return;
    bool on = inside > 0;
    look->gradient =
        on ? Gradient::twoColor(Color::rgba8(150, 228, 190, 190), Color::rgba8(96, 200, 160, 200))
           : Gradient::twoColor(Color::rgba8(255, 255, 255, 90), Color::rgba8(255, 255, 255, 40));
    look->outlineColor = on ? Color::rgba8(54, 150, 112) : Color::rgba8(255, 255, 255, 200);
  }
};

// Drops new bodies now and then, and clears those that fell off the world.
class DemoSpawner : public Component {
 public:
  // Delays handed to after(): one before the first drop, the other between later drops.
  double firstDrop = 2.5, every = 1.2;
  int maxBodies = 26;
  Lcg rng;
  void start() override {
    after(firstDrop, [this] { drop(); });
  }
  // Books the next call whether or not it dropped anything, so dropping resumes by itself once the
  // count is below maxBodies again. Strokes carry the same tag and use up the same limit.
  void drop() {
    int live = int(scene().findWithTag("DemoBody").size());
    if (live < maxBodies) dropOne();
    after(every, [this] { drop(); });
  }
  // Makes one body with no look at maxBodies, so the buttons can go past the limit. It draws five
  // numbers in a fixed order (kind, size, colour, place, tilt); another order or an extra draw
  // changes every later body of a run.
  void dropOne() {
    bool circle = rng.next() < 0.45f;
    float size = rng.range(0.6f, 1.05f);
    // A draw of 0.5 gives index 3; the remainder keeps the index within the six colours.
    Color c = kBodyColors[int(rng.next() * 6) % 6];
    GameObject* o = spawnBody(scene(), {rng.range(-6.5f, 6.5f), 6.2f}, circle, size, c);
    o->transform().setRotation(rng.range(-30, 30));
  }
  void update() override {
    // The ground's underside is at -4.9, so -9 is well below it. Fallen strokes go the same way as
    // bodies.
    for (GameObject* o : scene().findWithTag("DemoBody"))
      if (o->transform().position().y < -9) scene().destroy(o);
  }
};

// Strokes with the mouse or a finger: drawn while held, a body once let go.
class DemoPen : public Component {
 public:
  // The order of the three checks lets a press and release in the same frame still make a stroke:
  // it begins, gains no point and ends at once.
  void update() override {
    Input& in = engine().input();
    UIEvents& ui = UIEvents::of(engine());
    Vec2 world = engine().screenToWorld(in.pointerPosition());
    if (in.pointerPressed() && !ui.pressStartedOverUI() && in.touchCount() <= 1) begin(world);
    if (stroke_ && in.pointerHeld()) extend(world);
    if (in.pointerReleased() && stroke_) end();
  }

 private:
  void begin(Vec2 world) {
    GameObject* o = scene().createObject("Stroke");
    o->tag = "DemoBody";
    o->transform().setPosition(world);
    auto* body = o->addComponent<Rigidbody2D>();
    // Physics stays off while the line is drawn; otherwise the stroke would fall away from the
    // pointer and origin_ would no longer match the object's place.
    body->setSimulated(false);
    line_ = o->addComponent<LineRenderer>();
    line_->setWidth(0.14f, 0.14f);
    line_->setColorGradient(
        Gradient::twoColor(Color::rgba8(72, 66, 112), Color::rgba8(128, 96, 170)));
    line_->sortingOrder = 20;
    // The object stands at the press point, so the first point is its local zero. extend and end
    // rely on there being at least this one.
    line_->addPosition({0, 0});
    stroke_ = Handle<GameObject>(o);
    origin_ = world;
  }
  // Adds a point only once the pointer is 0.08 from the last one. After a press at (1, 2), a move
  // to (1.05, 2) is skipped and one to (1.1, 2) adds the local point (0.1, 0).
  void extend(Vec2 world) {
    if (!line_ || !stroke_) return;
    Vec2 local = world - origin_;
    Vec3 last = line_->getPosition(line_->positionCount() - 1);
    if (distance(last.xy(), local) >= 0.08f) line_->addPosition(Vec3(local));
  }
  void end() {
    GameObject* o = stroke_.get();
    // Cleared before the early return, so a stroke that is already gone does not linger into the
    // next release.
    stroke_.reset();
    if (!o || !line_) return;
    std::vector<Vec2> pts;
    for (int i = 0; i < line_->positionCount(); ++i) pts.push_back(line_->getPosition(i).xy());
    // A plain click leaves one point, but an edge needs two, so a second is put 0.01 beside it.
    if (pts.size() < 2) pts.push_back(pts.back() + Vec2{0.01f, 0});
    auto* edge = o->addComponent<EdgeCollider2D>();
    // Half the line's width of 0.14, so the stroke collides where it is seen.
    edge->setEdgeRadius(0.07f);
    edge->setPoints(pts);
    auto* body = o->getComponent<Rigidbody2D>();
    // An edge has no area to take a mass from, so the mass comes from the point count: 10 points
    // give 0.2, and from 100 points on it stays at 2.
    body->setMass(std::min(2.f, 0.02f * float(pts.size())));
    // Switched on last, when the shape and the mass are both in place.
    body->setSimulated(true);
    line_ = nullptr;
  }

  Handle<GameObject> stroke_;
  // A plain pointer into the stroke's object, so it is followed only after stroke_ has been
  // checked.
  LineRenderer* line_ = nullptr;
  Vec2 origin_;
};

// The heads-up display: how many bodies the zone holds, as text and as stars.
class DemoHud : public Component {
 public:
  Handle<DemoZone> zone;
  Text* label = nullptr;
  Image* pill = nullptr;
  std::vector<Image*> stars;
  Animator* pulse = nullptr;
  // Touches the widgets only when the count changes. label and pill are used unchecked and must be
  // set before the first update; pulse may be null, and a zone that is gone counts as empty.
  void update() override {
    DemoZone* z = zone.get();
    int n = z ? z->inside : 0;
    if (n != shown_) {
      shown_ = n;
      label->text = n == 0   ? "Zone empty"
                    : n == 1 ? "1 body in the zone"
                             : std::to_string(n) + " bodies in the zone";
      pill->color = n > 0 ? Color::rgba8(214, 246, 228, 240) : kPanel;
      // Lights the first n stars: 2 bodies light two of the three, and 5 light them all.
      for (size_t i = 0; i < stars.size(); ++i)
        stars[i]->color = int(i) < n ? Color::rgba8(250, 196, 64) : Color::rgba8(222, 214, 228);
      if (pulse) {
        pulse->stop();
        pulse->play("pop");
      }
    }
  }

 private:
  // No real count is -1, so the first update always fills in the text and colours.
  int shown_ = -1;
};

// Escape leaves the demo.
class DemoKeys : public Component {
 public:
  void update() override {
    if (engine().input().keyPressed(Key::Escape)) engine().quit();
  }
};

// Each call in the demo passes the same anchor and pivot, so the offset reads as the distance from
// a point of the parent to the same point of the new node.
GameObject* uiNode(Scene& scene, GameObject* parent, const char* name, Vec2 anchor, Vec2 size,
                   Vec2 offset, Vec2 pivot) {
  GameObject* o = scene.createObject(name, parent);
  addRect(*o, anchor, size, offset, pivot);
  return o;
}

Text* label(Scene& scene, GameObject* parent, const char* name, const std::string& text, float size,
            Color color, bool bold, TextAlign align, Vec2 anchor, Vec2 boxSize, Vec2 offset,
            Vec2 pivot) {
  GameObject* o = uiNode(scene, parent, name, anchor, boxSize, offset, pivot);
  auto* t = o->addComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->bold = bold;
  t->alignment = align;
  return t;
}

Button* roundButton(Scene& scene, GameObject* parent, const char* name, const char* glyph,
                    Vec2 offset, Color color) {
  GameObject* o = uiNode(scene, parent, name, {1, 0}, {76, 76}, offset, {1, 0});
  auto* img = o->addComponent<Image>();
  img->shape = ImageShape::Circle;
  img->gradient = Gradient::twoColor(lighter(color, 0.25f), color);
  img->outlineColor = darker(color, 0.8f);
  img->outlineWidth = 3;
  img->shadowColor = Color::rgba8(60, 50, 80, 60);
  img->shadowOffset = {0, 5};
  auto* b = o->addComponent<Button>();
  o->addComponent<PressScale>();
  label(scene, o, "Glyph", glyph, 40, Color{1, 1, 1, 1}, true, TextAlign::Center, {0.5f, 0.5f},
        {76, 76}, {0, -2}, {0.5f, 0.5f});
  return b;
}

// Hands the zone back through zoneOut for the display to watch. Sorting orders set the depth:
// scenery from -100 to -79, ground 0 and 1, plank 2, zone 5 and 6, bodies 10 and 11, strokes 20.
void buildWorld(Scene& scene, DemoZone*& zoneOut) {
  GameObject* cam = scene.createObject("Main Camera");
  cam->tag = "MainCamera";
  cam->transform().setPosition(Vec3{0, 0, -10});
  cam->addComponent<Camera>()->backgroundColor = Color::rgba8(250, 242, 226);

  // Sky, sun, clouds and hills, all behind the bodies.
  auto* sky = decor(scene, "Sky", {0, 0}, ShapeKind::Rectangle, {18, 10}, Color{}, -100)
                  ->getComponent<ShapeRenderer>();
  sky->gradient = Gradient{{{0, Color::rgba8(188, 222, 240)},
                            {0.65f, Color::rgba8(236, 240, 232)},
                            {1, Color::rgba8(252, 238, 214)}}};
  decor(scene, "Sun Halo", {6.3f, 3.2f}, ShapeKind::Circle, {2.6f, 2.6f},
        Color::rgba8(255, 236, 180, 90), -95);
  decor(scene, "Sun", {6.3f, 3.2f}, ShapeKind::Circle, {1.5f, 1.5f}, Color::rgba8(255, 222, 140),
        -94);
  for (auto [x, y, w] : {std::tuple{-5.5f, 3.4f, 2.4f}, {-1.2f, 4.0f, 1.8f}, {2.8f, 3.0f, 2.0f}}) {
    // Sizes follow the width w: the first cloud, 2.4 wide, gets a puff about 1 across, 0.288 left
    // of its centre.
    decor(scene, "Cloud", {x, y}, ShapeKind::Capsule, {w, 0.55f}, Color{1, 1, 1, 0.85f}, -90);
    decor(scene, "Cloud Top", {x - w * 0.12f, y + 0.22f}, ShapeKind::Circle, {w * 0.42f, w * 0.42f},
          Color{1, 1, 1, 0.85f}, -90);
  }
  decor(scene, "Hill Far", {-4.5f, -4.4f}, ShapeKind::Circle, {11, 4.6f},
        Color::rgba8(198, 224, 190), -80);
  decor(scene, "Hill Far 2", {5.5f, -4.6f}, ShapeKind::Circle, {10, 4.0f},
        Color::rgba8(190, 218, 184), -80);
  decor(scene, "Hill Near", {0.5f, -4.9f}, ShapeKind::Circle, {9, 3.2f},
        Color::rgba8(172, 208, 166), -79);

  // The ground the bodies land on.
  GameObject* ground = scene.createObject("Ground");
  // With a height of 1.3 the top surface lies at -3.6.
  ground->transform().setPosition(Vec2{0, -4.25f});
  auto* gs = shape(ground, ShapeKind::RoundedRectangle, {16.4f, 1.3f}, Color{}, 0);
  gs->gradient = Gradient::twoColor(Color::rgba8(140, 196, 120), Color::rgba8(104, 160, 96));
  gs->cornerRadius = 0.35f;
  gs->outlineColor = Color::rgba8(84, 132, 80);
  gs->outlineWidth = 0.06f;
  ground->addComponent<BoxCollider2D>()->setSize({16.4f, 1.3f});
  GameObject* grass = scene.createObject("Grass", ground);
  grass->transform().setLocalPosition({0, 0.5f, 0});
  shape(grass, ShapeKind::Capsule, {16.0f, 0.16f}, Color::rgba8(176, 222, 150), 1);

  // A plank that sends a rolling ball towards the middle.
  GameObject* plank = scene.createObject("Plank");
  // The tilt lowers the right end. The plank spans about x -3.85 to -0.55, so the ball dropped at
  // -3.3 lands near its high end.
  plank->transform().setPose({-2.2f, -0.9f}, -14);
  auto* ps =
      shape(plank, ShapeKind::RoundedRectangle, {3.4f, 0.26f}, Color::rgba8(206, 160, 112), 2);
  ps->cornerRadius = 0.12f;
  ps->outlineColor = Color::rgba8(150, 108, 72);
  ps->outlineWidth = 0.04f;
  plank->addComponent<BoxCollider2D>()->setSize({3.4f, 0.26f});

  // The zone.
  GameObject* zoneObj = scene.createObject("Zone");
  // Half the height of 2.1 below -2.55 is -3.6, so the zone stands exactly on the ground.
  zoneObj->transform().setPosition(Vec2{4.6f, -2.55f});
  auto* zl = shape(zoneObj, ShapeKind::RoundedRectangle, {3.0f, 2.1f}, Color{}, 5);
  zl->cornerRadius = 0.25f;
  zl->outlineWidth = 0.06f;
  auto* trig = zoneObj->addComponent<BoxCollider2D>();
  trig->setSize({3.0f, 2.1f});
  // As a trigger it reports bodies and lets them through; a solid box would keep them out and the
  // count would stay at zero.
  trig->setTrigger(true);
  auto* zone = zoneObj->addComponent<DemoZone>();
  // Needed before start runs, as the first refresh gives the zone its gradient and outline colour.
  zone->look = zl;
  GameObject* flag = scene.createObject("Flag Pole", zoneObj);
  // The pole is 1 high, so its foot is at 1.05, the zone's top edge.
  flag->transform().setLocalPosition({1.25f, 1.55f, 0});
  shape(flag, ShapeKind::Rectangle, {0.06f, 1.0f}, kInkSoft, 6);
  GameObject* cloth = scene.createObject("Flag", flag);
  cloth->transform().setLocalPosition({-0.27f, 0.3f, 0});
  auto* cl = shape(cloth, ShapeKind::Polygon, {1, 1}, Color::rgba8(240, 110, 120), 6);
  // The straight side at 0.24, shifted by -0.27, meets the pole's left side at -0.03.
  cl->points = {{0.24f, 0.2f}, {0.24f, -0.2f}, {-0.26f, 0}};
  zoneOut = zone;

  // The first bodies: a crate on its own on the left, a ball that drops into the zone, a
  // small stack in the middle and a ball that rolls down the plank.
  spawnBody(scene, {-6.4f, -1.6f}, false, 1.0f, kBodyColors[0]);
  spawnBody(scene, {4.6f, -0.6f}, true, 0.9f, kBodyColors[2]);
  spawnBody(scene, {1.1f, -2.9f}, false, 0.9f, kBodyColors[1]);
  spawnBody(scene, {1.15f, -1.9f}, false, 0.8f, kBodyColors[4]);
  spawnBody(scene, {-3.3f, 0.4f}, true, 0.6f, kBodyColors[3]);
}

void buildHud(Scene& scene, DemoZone* zone) {
  GameObject* canvas = scene.createObject("Canvas");
  canvas->addComponent<UICanvas>();

  GameObject* title = uiNode(scene, canvas, "Title", {0, 0}, {400, 100}, {24, 24}, {0, 0});
  auto* tp = title->addComponent<Image>();
  tp->color = kPanel;
  tp->cornerRadius = 24;
  tp->shadowColor = Color::rgba8(70, 60, 90, 50);
  // The panel's image takes no pointer hits, so it does not itself stop DemoPen from starting a
  // stroke there.
  tp->raycastTarget = false;
  label(scene, title, "Name", "Inkfall", 40, kInk, true, TextAlign::Left, {0, 0}, {360, 52},
        {26, 10}, {0, 0});
  label(scene, title, "Hint", "Draw a line: it falls and pushes.", 19, kInkSoft, false,
        TextAlign::Left, {0, 0}, {360, 30}, {28, 60}, {0, 0});

  GameObject* pill = uiNode(scene, canvas, "Zone Pill", {0.5f, 0}, {330, 96}, {0, 24}, {0.5f, 0});
  auto* pi = pill->addComponent<Image>();
  pi->color = kPanel;
  pi->cornerRadius = 28;
  pi->shadowColor = Color::rgba8(70, 60, 90, 50);
  pi->raycastTarget = false;
  auto* anim = pill->addComponent<Animator>();
  AnimState pop;
  // DemoHud plays the state by this name, so the two must match.
  pop.name = "pop";
  pop.duration = 0.35f;
  pop.ease = Ease::Back;
  pop.scale = {{0.9f, 0.9f}, {1, 1}};
  anim->addState(pop);
  auto* hud = pill->addComponent<DemoHud>();
  hud->zone = Handle<DemoZone>(zone);
  hud->pill = pi;
  hud->pulse = anim;
  hud->label = label(scene, pill, "Count", "", 22, kInk, true, TextAlign::Center, {0.5f, 0},
                     {320, 34}, {0, 10}, {0.5f, 0});
  for (int i = 0; i < 3; ++i) {
    // The centres lie at -48, 0 and 48, which leaves 10 between stars 38 wide.
    GameObject* s =
        uiNode(scene, pill, "Star", {0.5f, 1}, {38, 38}, {float(i - 1) * 48, -10}, {0.5f, 1});
    auto* img = s->addComponent<Image>();
    img->shape = ImageShape::Star;
    img->outlineColor = Color::rgba8(200, 150, 60, 160);
    img->outlineWidth = 2;
    img->raycastTarget = false;
    hud->stars.push_back(img);
  }

  // The offset of -116 is the margin of 24, the Reset button's width of 76 and a gap of 16.
  auto* drop =
      roundButton(scene, canvas, "Drop", "+", {-24 - 76 - 16, 24}, Color::rgba8(120, 196, 160));
  auto* reset =
      roundButton(scene, canvas, "Reset", "\u21bb", {-24, 24}, Color::rgba8(240, 150, 120));
  // The spawner is looked up at each click because openDemo adds it only after the display is
  // built.
  drop->addClickListener([&scene] {
    if (auto* s = scene.findComponent<DemoSpawner>()) s->dropOne();
  });
  reset->addClickListener([&scene] {
    // Takes strokes away along with the bodies, then drops six new ones at once without waiting
    // for the timer.
    for (GameObject* o : scene.findWithTag("DemoBody")) scene.destroy(o);
    if (auto* s = scene.findComponent<DemoSpawner>()) {
      for (int i = 0; i < 6; ++i) s->dropOne();
    }
  });

  label(scene, canvas, "Keys", "Esc quits  \u00b7  F11 full screen", 17, Color{1, 1, 1, 0.9f},
        false, TextAlign::Right, {1, 1}, {420, 30}, {-22, -16}, {1, 1});
}

}  // namespace

void openDemo(Engine& engine) {
  engine.openEmptyScene("Demo", -1);
  Scene& scene = engine.scene();
  DemoZone* zone = nullptr;
  buildWorld(scene, zone);
  buildHud(scene, zone);
  GameObject* director = scene.createObject("Director");
  director->addComponent<DemoSpawner>();
  director->addComponent<DemoPen>();
  director->addComponent<DemoKeys>();
  // Called last, so the hook finds the finished scene with its director; it may be unset.
  if (engine.onSceneLoaded) engine.onSceneLoaded(scene);
}

}  // namespace inkapp
