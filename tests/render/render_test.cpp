// The renderer as a player sees it: the camera's letterboxed mapping, strokes drawn in their
// body's space, shapes and text at the right pixels of an offscreen frame.
#include "platform/render/render.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/render_sdl.h"
#include "platform/render/shapes.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"
#include "support/harness.h"

namespace ink {
namespace {

// Writes the frame for a look when INKFALL_TEST_PNG names a directory.
void keep(const Pixels& img, const std::string& name) {
  if (const char* dir = std::getenv("INKFALL_TEST_PNG"))
    img.save(std::string(dir) + "/" + name + ".png");
}

bool near(Color a, Color b, float tol = 0.03f) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

::testing::AssertionResult colorAt(const Pixels& img, Vec2 p, Color want, float tol = 0.03f) {
  Color got = img.at(int(p.x), int(p.y));
  if (near(got, want, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "at (" << p.x << ", " << p.y << "): got rgb(" << int(got.r * 255) << ", "
         << int(got.g * 255) << ", " << int(got.b * 255) << "), want rgb(" << int(want.r * 255)
         << ", " << int(want.g * 255) << ", " << int(want.b * 255) << ")";
}

// A headless engine drawing into an offscreen surface.
class Offscreen : public ::testing::Test {
 protected:
  void open(Vec2 size = {1280, 720}) {
    std::string err;
    auto r = SdlRenderer::offscreen(size, &err);
    ASSERT_TRUE(r) << err;
    renderer = r.get();
    h.engine().setRenderer(std::move(r));
    h.engine().openEmptyScene("Render");
    GameObject* camObj = h.scene().createObject("Main Camera");
    camObj->tag = "MainCamera";
    camera = camObj->addComponent<Camera>();
  }
  Pixels frame() {
    h.run(1);
    return renderer->readPixels();
  }
  ShapeRenderer* box(Vec2 at, Vec2 size, Color c, int order = 0) {
    auto* s = h.scene().createObject("Box")->addComponent<ShapeRenderer>();
    s->transform().setPosition(at);
    s->shape = ShapeKind::Rectangle;
    s->size = size;
    s->color = c;
    s->sortingOrder = order;
    return s;
  }

  testing::Harness h{false};
  SdlRenderer* renderer = nullptr;
  Camera* camera = nullptr;
};

const Color kRed = Color::rgba8(220, 40, 40);
const Color kBlue = Color::rgba8(40, 80, 220);

// ------------------------------------------------------------------ camera

TEST(CameraMapping, WorldAndScreenRoundTripOnEveryWindowShape) {
  struct Case {
    Vec2 screen;
    Rect viewport;  // expected letterboxed view
  };
  const Case cases[] = {
      {{1280, 720}, {0, 0, 1280, 720}},
      {{1000, 1000}, {0, 218.75f, 1000, 562.5f}},  // bars above and below
      {{2000, 720}, {360, 0, 1280, 720}},          // bars left and right
      {{640, 360}, {0, 0, 640, 360}},
  };
  testing::Harness h(false);
  GameObject* o = h.scene().createObject("Cam");
  auto* cam = o->addComponent<Camera>();
  o->transform().setPosition(Vec3{2, -1, -10});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y);
    Rect v = cam->viewport(c.screen);
    EXPECT_NEAR(v.x, c.viewport.x, 0.01f);
    EXPECT_NEAR(v.y, c.viewport.y, 0.01f);
    EXPECT_NEAR(v.w, c.viewport.w, 0.01f);
    EXPECT_NEAR(v.h, c.viewport.h, 0.01f);
    Affine2 m = worldToScreenMatrix(*cam, c.screen);
    for (Vec2 w : {Vec2{2, -1}, Vec2{-6.5f, 3.2f}, Vec2{10.8f, -6}}) {
      Vec2 s = m.apply(w);
      Vec2 viaCamera = cam->worldToScreen(w, c.screen);
      EXPECT_NEAR(s.x, viaCamera.x, 1e-3f);
      EXPECT_NEAR(s.y, viaCamera.y, 1e-3f);
      Vec2 back = cam->screenToWorld(s, c.screen);
      EXPECT_NEAR(back.x, w.x, 1e-4f);
      EXPECT_NEAR(back.y, w.y, 1e-4f);
    }
    // The camera's position is the centre of the view; world y grows upwards.
    Vec2 centre = m.apply({2, -1});
    EXPECT_NEAR(centre.x, v.x + v.w / 2, 1e-3f);
    EXPECT_NEAR(centre.y, v.y + v.h / 2, 1e-3f);
    EXPECT_LT(m.apply({2, 0}).y, centre.y);
    // Half the view height is orthographicSize world units.
    EXPECT_NEAR(m.apply({2, -1 + cam->orthographicSize}).y, v.y, 1e-3f);
  }
}

TEST(CameraMapping, ObjectSpaceComposesParentsLikeTheTransform) {
  testing::Harness h(false);
  GameObject* parent = h.scene().createObject("P");
  GameObject* child = h.scene().createObject("C", parent);
  parent->transform().setLocalPosition({3, 1, 0});
  parent->transform().setLocalRotation(30);
  parent->transform().setLocalScale({2, 0.5f, 1});
  child->transform().setLocalPosition({1, 2, 0});
  child->transform().setLocalRotation(-75);
  Affine2 m = localToWorld(child->transform());
  for (Vec2 p : {Vec2{0, 0}, Vec2{1, 0}, Vec2{-2.5f, 4}}) {
    Vec2 want = child->transform().transformPoint(p);
    Vec2 got = m.apply(p);
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    Vec2 back = m.inverse().apply(got);
    EXPECT_NEAR(back.x, p.x, 1e-4f);
    EXPECT_NEAR(back.y, p.y, 1e-4f);
  }
}

// ------------------------------------------------------------------ line geometry

// Whether `p` lies in one of the strip's triangles.
bool covered(const std::vector<Vertex>& v, const std::vector<int>& idx, Vec2 p) {
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    Vec2 a = v[idx[i]].pos, b = v[idx[i + 1]].pos, c = v[idx[i + 2]].pos;
    float d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    if (!(neg && pos)) return true;
  }
  return false;
}

TEST(LineGeometry, PositionsCountAndStay) {
  testing::Harness h(false);
  auto* line = h.scene().createObject("Stroke")->addComponent<LineRenderer>();
  EXPECT_EQ(line->positionCount(), 0);
  line->setPositionCount(3);
  line->setPosition(0, {0, 0});
  line->setPosition(1, {1, 0});
  line->setPosition(2, {1, 1});
  line->setPosition(7, {9, 9});  // out of range: ignored
  EXPECT_EQ(line->positionCount(), 3);
  EXPECT_EQ(line->getPosition(2), (Vec3{1, 1, 0}));
  EXPECT_EQ(line->getPosition(5), Vec3{});
  EXPECT_FLOAT_EQ(line->length(), 2);
  line->setPositionCount(2);
  EXPECT_EQ(line->positionCount(), 2);
  EXPECT_FLOAT_EQ(line->length(), 1);
}

TEST(LineGeometry, StripCoversTheWidthAndTapersWithIt) {
  testing::Harness h(false);
  auto* line = h.scene().createObject("Stroke")->addComponent<LineRenderer>();
  line->setPositions({{0, 0}, {2, 0}, {4, 1}, {4, 3}});
  line->setWidth(0.4f, 0.1f);
  const auto& v = line->localVertices();
  const auto& idx = line->localIndices();
  ASSERT_FALSE(idx.empty());
  EXPECT_EQ(idx.size() % 3, 0u);
  // Near the start the strip is 0.4 wide, near the end 0.1.
  EXPECT_TRUE(covered(v, idx, {0.3f, 0.18f}));
  EXPECT_TRUE(covered(v, idx, {0.3f, -0.18f}));
  EXPECT_FALSE(covered(v, idx, {0.3f, 0.25f}));
  EXPECT_TRUE(covered(v, idx, {4.04f, 2.8f}));
  EXPECT_FALSE(covered(v, idx, {4.12f, 2.8f}));
  // Round caps reach half a width past the ends, in the line's direction.
  EXPECT_TRUE(covered(v, idx, {-0.18f, 0}));
  EXPECT_FALSE(covered(v, idx, {-0.25f, 0}));
  EXPECT_TRUE(covered(v, idx, {4, 3.04f}));
  // Nothing strays beyond the widest half width plus the miter allowance.
  for (const Vertex& p : v) {
    EXPECT_GE(p.pos.x, -0.21f);
    EXPECT_LE(p.pos.y, 3.06f);
  }
}

TEST(LineGeometry, SharpTurnsAndRepeatsStayBounded) {
  struct Case {
    const char* what;
    std::vector<Vec3> points;
  };
  const Case cases[] = {
      {"hairpin", {{0, 0}, {3, 0}, {0, 0.05f}}},
      {"repeated points", {{0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {2, 0}}},
      {"one point", {{1, 1}}},
      {"a tap: two equal points", {{1, 1}, {1, 1}}},
  };
  testing::Harness h(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* line = h.scene().createObject("Stroke")->addComponent<LineRenderer>();
    line->setPositions(c.points);
    line->setWidth(0.2f, 0.2f);
    const auto& v = line->localVertices();
    ASSERT_FALSE(v.empty());
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (auto& p : c.points)
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)},
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    for (const Vertex& p : v) {
      EXPECT_TRUE(std::isfinite(p.pos.x) && std::isfinite(p.pos.y));
      // Miters are limited to 2.5 half widths.
      EXPECT_GE(p.pos.x, lo.x - 0.26f);
      EXPECT_LE(p.pos.x, hi.x + 0.26f);
      EXPECT_GE(p.pos.y, lo.y - 0.26f);
      EXPECT_LE(p.pos.y, hi.y + 0.26f);
    }
    // A single spot still shows as a dot of the line's width.
    EXPECT_TRUE(covered(v, line->localIndices(), c.points.back().xy() + Vec2{0.05f, 0}));
  }
}

TEST(LineGeometry, GradientRunsAlongTheLength) {
  testing::Harness h(false);
  auto* line = h.scene().createObject("Stroke")->addComponent<LineRenderer>();
  line->setPositions({{0, 0}, {1, 0}, {4, 0}});
  line->setColorGradient(Gradient::twoColor(Color::rgba8(255, 0, 0), Color::rgba8(0, 0, 255)));
  const auto& v = line->localVertices();
  // The vertices at x = 1 are a quarter of the way along: mostly red.
  bool seen = false;
  for (const Vertex& p : v)
    if (std::fabs(p.pos.x - 1) < 1e-4f) {
      EXPECT_NEAR(p.r, 191, 2);
      EXPECT_NEAR(p.b, 64, 2);
      seen = true;
    }
  EXPECT_TRUE(seen);
}

TEST(LineGeometry, GeometryIsBuiltOnceAndOnlyRebuiltOnChange) {
  testing::Harness h(false);
  auto* line = h.scene().createObject("Stroke")->addComponent<LineRenderer>();
  line->setPositions({{0, 0}, {1, 0}});
  const Vertex* first = line->localVertices().data();
  size_t count = line->localVertices().size();
  line->transform().setPosition(Vec2{5, 5});  // moving the body does not touch the strip
  EXPECT_EQ(line->localVertices().data(), first);
  EXPECT_EQ(line->localVertices().size(), count);
  line->addPosition({2, 0});
  EXPECT_GT(line->localVertices().size(), count);
}

TEST(LineGeometry, PatternsBreakTheStroke) {
  testing::Harness h(false);
  auto* line = h.scene().createObject("Stroke")->addComponent<LineRenderer>();
  line->setPositions({{0, 0}, {4, 0}});
  line->setWidth(0.2f, 0.2f);
  line->setPattern(LinePattern::Dashed, Color{}, 2);  // dashes and gaps 0.4 long
  const auto& v = line->localVertices();
  const auto& idx = line->localIndices();
  EXPECT_TRUE(covered(v, idx, {0.2f, 0}));
  EXPECT_FALSE(covered(v, idx, {0.6f, 0}));  // in the first gap (0.4–0.8, caps reach 0.1)
  EXPECT_TRUE(covered(v, idx, {1.0f, 0}));
  line->setPattern(LinePattern::Dotted, Color{}, 3);
  EXPECT_TRUE(covered(line->localVertices(), line->localIndices(), {0.6f, 0}));
  EXPECT_FALSE(covered(line->localVertices(), line->localIndices(), {0.3f, 0}));
}

// A stroke being drawn grows its picture a point at a time: whenever it is looked at, the picture
// is the one the same positions give when set at once, for every pattern and width, through
// sharp turns, repeats and straight runs, and after an edit in the middle.
TEST(LineGeometry, AGrowingLineDrawsWhatTheSamePositionsDrawAtOnce) {
  std::vector<Vec3> pts;
  for (int i = 0; i < 140; ++i) {
    float t = 0.05f * float(i);
    pts.push_back({t, 0.6f * std::sin(1.3f * t), 0});
    if (i % 23 == 5) pts.push_back(pts.back());                                 // a repeat
    if (i == 70) pts.push_back({t - 1, 0.6f * std::sin(1.3f * t) + 0.05f, 0});  // a hairpin
  }
  for (int i = 0; i < 40; ++i) pts.push_back({7 + 0.06f * float(i), 1, 0});  // a straight run
  struct Case {
    LinePattern pattern;
    float start, end;
  };
  const Case cases[] = {{LinePattern::Solid, 0.1f, 0.1f},    {LinePattern::Outlined, 0.16f, 0.16f},
                        {LinePattern::Dashed, 0.1f, 0.1f},   {LinePattern::Striped, 0.14f, 0.14f},
                        {LinePattern::Dotted, 0.12f, 0.12f}, {LinePattern::Solid, 0.3f, 0.1f},
                        {LinePattern::Striped, 0.1f, 0.2f}};
  testing::Harness h(false);
  for (const Case& c : cases) {
    SCOPED_TRACE("pattern " + std::to_string(int(c.pattern)) + ", widths " +
                 std::to_string(c.start) + " to " + std::to_string(c.end));
    auto make = [&] {
      auto* l = h.scene().createObject("Stroke")->addComponent<LineRenderer>();
      l->setWidth(c.start, c.end);
      l->setColorGradient(Gradient::twoColor(Color::rgba8(200, 30, 30), Color::rgba8(30, 30, 200)));
      l->setPattern(c.pattern, Color::rgba8(250, 250, 250), 2);
      return l;
    };
    auto same = [&](LineRenderer* grown, size_t count) {
      LineRenderer* whole = make();
      whole->setPositions(std::vector<Vec3>(pts.begin(), pts.begin() + long(count)));
      const auto& gv = grown->localVertices();
      const auto& wv = whole->localVertices();
      ASSERT_EQ(gv.size(), wv.size()) << "at " << count << " points";
      for (size_t i = 0; i < gv.size(); ++i) {
        ASSERT_EQ(gv[i].pos, wv[i].pos) << "vertex " << i << " at " << count << " points";
        ASSERT_TRUE(gv[i].r == wv[i].r && gv[i].g == wv[i].g && gv[i].b == wv[i].b &&
                    gv[i].a == wv[i].a)
            << "vertex " << i << " colour at " << count << " points";
      }
      ASSERT_EQ(grown->localIndices(), whole->localIndices()) << "at " << count << " points";
      whole->gameObject().scene()->destroy(&whole->gameObject());
    };
    // Grown as the stroke does it (one more position, then set), looked at now and then.
    LineRenderer* grown = make();
    for (size_t i = 0; i < pts.size(); ++i) {
      grown->setPositionCount(int(i) + 1);
      grown->setPosition(int(i), pts[i]);
      if (i % 7 == 0 || i < 4) same(grown, i + 1);
    }
    same(grown, pts.size());
    // Or appended; then one edit near the start builds it again.
    LineRenderer* appended = make();
    for (size_t i = 0; i < pts.size(); ++i) {
      appended->addPosition(pts[i]);
      if (i % 11 == 3) same(appended, i + 1);
    }
    same(appended, pts.size());
    Vec3 first = pts[1];
    pts[1] = {0.05f, 0.3f, 0};
    appended->setPosition(1, pts[1]);
    same(appended, pts.size());
    pts[1] = first;
  }
}

// The strip follows the positions simplified only within a small part of the width: every
// position lies on it, with most of the half width to spare, and a straight run of positions
// adds no strip points but its ends.
TEST(LineGeometry, TheStripKeepsToEveryPositionAndSkipsStraightRuns) {
  testing::Harness h(false);
  auto* line = h.scene().createObject("Stroke")->addComponent<LineRenderer>();
  line->setWidth(0.1f, 0.1f);
  std::vector<Vec3> pts;
  for (int i = 0; i < 200; ++i) {
    float t = 0.04f * float(i);
    pts.push_back({t, 0.8f * std::sin(t) + 0.01f * std::sin(9.f * t), 0});
  }
  line->setPositions(pts);
  const auto& v = line->localVertices();
  const auto& idx = line->localIndices();
  for (size_t i = 1; i + 1 < pts.size(); ++i) {
    Vec2 p = pts[i].xy();
    Vec2 d = (pts[i + 1].xy() - pts[i - 1].xy()).normalized();
    Vec2 n{-d.y, d.x};
    ASSERT_TRUE(covered(v, idx, p + n * 0.045f)) << "position " << i;
    ASSERT_TRUE(covered(v, idx, p - n * 0.045f)) << "position " << i;
  }
  EXPECT_LT(line->stripPointCount(), 200);

  std::vector<Vec3> straight;
  for (int i = 0; i < 10; ++i) straight.push_back({0.05f * float(i), 2, 0});
  line->setPositions(straight);
  EXPECT_EQ(line->stripPointCount(), 2);
  // Long straight runs are cut into pieces of at most 8 widths (thin triangles draw slowly).
  straight.clear();
  for (int i = 0; i <= 100; ++i) straight.push_back({0.04f * float(i), 2, 0});
  line->setPositions(straight);
  EXPECT_GE(line->stripPointCount(), 6);
  EXPECT_LE(line->stripPointCount(), 8);
}

// ------------------------------------------------------------------ offscreen frames

TEST_F(Offscreen, ShapesLandWhereTheCameraPutsThem) {
  open();
  box({-3, 0}, {1.5f, 1.5f}, kRed);
  auto* circle = h.scene().createObject("Ball")->addComponent<ShapeRenderer>();
  circle->shape = ShapeKind::Circle;
  circle->size = {1.2f, 1.2f};
  circle->color = kBlue;
  circle->transform().setPosition(Vec2{3, 1});
  Pixels img = frame();
  keep(img, "shapes");
  ASSERT_EQ(img.width, 1280);
  Vec2 screen = h.engine().screenSize();
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({-3, 0}, screen), kRed));
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({-3.6f, 0.6f}, screen), kRed));
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({3, 1}, screen), kBlue));
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({3.5f, 1}, screen), kBlue));
  // A box's corner is square, a circle's bounding-box corner is background.
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({3.55f, 1.55f}, screen), camera->backgroundColor));
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({0, 0}, screen), camera->backgroundColor));
}

TEST_F(Offscreen, LetterboxBarsFrameTheView) {
  open({1000, 1000});
  camera->backgroundColor = Color::rgba8(240, 230, 210);
  box({0, 0}, {40, 40}, kRed);  // larger than the view: clipped to it
  Pixels img = frame();
  keep(img, "letterbox");
  Color bar = renderer->style.barColor;
  EXPECT_TRUE(colorAt(img, {500, 100}, bar));
  EXPECT_TRUE(colorAt(img, {500, 900}, bar));
  EXPECT_TRUE(colorAt(img, {500, 500}, kRed));
  EXPECT_TRUE(colorAt(img, {10, 225}, kRed));
}

TEST_F(Offscreen, StrokeMovesWithItsBody) {
  open();
  GameObject* body = h.scene().createObject("Stroke");
  auto* line = body->addComponent<LineRenderer>();
  line->setPositions({{-1, 0}, {1, 0}});
  line->setWidth(0.3f, 0.3f);
  line->setColorGradient(Gradient::solid(kBlue));
  body->transform().setPosition(Vec2{-2, 2});
  body->transform().setRotation(90);  // the stroke now runs vertically
  Vec2 screen = h.engine().screenSize();
  Pixels img = frame();
  keep(img, "stroke");
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({-2, 2.8f}, screen), kBlue));
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({-2, 1.2f}, screen), kBlue));
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({-1.2f, 2}, screen), camera->backgroundColor));
  body->transform().setPosition(Vec2{4, -2});
  img = frame();
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({4, -1.3f}, screen), kBlue));
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({-2, 2.8f}, screen), camera->backgroundColor));
}

// A stroke with a gradient, as the player sees it: along its middle and towards both edges
// every pixel is the stroke's (no seam of paper anywhere along it) in the gradient's colour at
// that point of its length, whether it runs level, slanted or round, with a strong gradient or
// a faint one or many keys; and as it grows the colours stretch along the new length.
TEST_F(Offscreen, AGradientStrokeIsItsColourAllAlongItsLength) {
  open();
  Vec2 screen = h.engine().screenSize();
  struct Shape {
    const char* name;
    std::vector<Vec3> points;
  };
  std::vector<Shape> shapes = {{"level", {}}, {"slanted", {}}, {"round", {}}};
  for (int i = 0; i <= 60; ++i) {
    float t = float(i) / 60;
    shapes[0].points.push_back({-4 + 8 * t, 1, 0});
    shapes[1].points.push_back({-3 + 6 * t, -2 + 3.7f * t, 0});
    shapes[2].points.push_back({3.2f * std::cos(3 * t), 3.2f * std::sin(3 * t) - 1, 0});
  }
  const std::pair<const char*, Gradient> gradients[] = {
      {"strong", Gradient::twoColor(Color::rgba8(255, 0, 0), Color::rgba8(0, 0, 255))},
      {"faint", Gradient::twoColor(Color::rgba8(57, 64, 94), Color::rgba8(74, 82, 120))},
      {"keys", Gradient{{{0, Color::rgba8(239, 111, 108)},
                         {0.3f, Color::rgba8(242, 211, 107)},
                         {0.7f, Color::rgba8(124, 196, 127)},
                         {1, Color::rgba8(157, 124, 216)}}}}};
  const float width = 0.3f;
  for (const Shape& shape : shapes) {
    for (const auto& [gname, gradient] : gradients) {
      SCOPED_TRACE(std::string(shape.name) + " stroke, " + gname + " gradient");
      GameObject* o = h.scene().createObject("Stroke");
      auto* line = o->addComponent<LineRenderer>();
      line->setWidth(width, width);
      line->setColorGradient(gradient);
      // Drawn twice: two thirds of it, then grown to its whole length a position at a time.
      size_t part = shape.points.size() * 2 / 3;
      line->setPositions({shape.points.begin(), shape.points.begin() + long(part)});
      for (size_t drawn : {part, shape.points.size()}) {
        while (size_t(line->positionCount()) < drawn)
          line->addPosition(shape.points[size_t(line->positionCount())]);
        Pixels img = frame();
        keep(img, std::string("gradient-stroke-") + shape.name + "-" + gname);
        float total = 0;
        for (size_t i = 1; i < drawn; ++i)
          total += distance(shape.points[i - 1].xy(), shape.points[i].xy());
        float along = 0;
        int seams = 0, off = 0;
        for (size_t i = 1; i < drawn; ++i) {
          Vec2 a = shape.points[i - 1].xy(), b = shape.points[i].xy();
          float len = distance(a, b);
          Vec2 side = Vec2{a.y - b.y, b.x - a.x} / len;
          // Every half pixel along it.
          Vec2 sa = camera->worldToScreen(a, screen), sb = camera->worldToScreen(b, screen);
          int steps = int(std::ceil(2 * distance(sa, sb)));
          for (int k = 0; k < steps; ++k) {
            float f = float(k) / float(steps);
            Color want = gradient.evaluate((along + f * len) / total);
            for (float across : {-0.35f, 0.f, 0.35f}) {
              Vec2 p = camera->worldToScreen(a + (b - a) * f + side * (across * width), screen);
              Color got = img.at(int(p.x), int(p.y));
              if (near(got, camera->backgroundColor, 0.02f)) ++seams;
              else if (!near(got, want, 0.03f)) ++off;
            }
          }
          along += len;
        }
        EXPECT_EQ(seams, 0) << "paper shows through the stroke at " << drawn << " positions";
        EXPECT_EQ(off, 0) << "pixels off the gradient at " << drawn << " positions";
      }
      h.scene().destroy(o);
    }
  }
}

TEST_F(Offscreen, SortingOrderThenDepthThenCreation) {
  open();
  Vec2 screen = h.engine().screenSize();
  // Same place: later creation draws on top at equal order and depth.
  box({-4, 0}, {1, 1}, kRed);
  box({-4, 0}, {1, 1}, kBlue);
  // A lower sorting order stays underneath whatever the creation order.
  box({0, 0}, {1, 1}, kRed, 5);
  box({0, 0}, {1, 1}, kBlue, 2);
  // At equal order, the one further back (greater z) draws first.
  auto* front = box({4, 0}, {1, 1}, kRed);
  front->transform().setPosition(Vec3{4, 0, -1});
  auto* back = box({4, 0}, {1, 1}, kBlue);
  back->transform().setPosition(Vec3{4, 0, 3});
  Pixels img = frame();
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({-4, 0}, screen), kBlue));
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({0, 0}, screen), kRed));
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({4, 0}, screen), kRed));
}

TEST_F(Offscreen, HiddenAndDisabledRenderersDrawNothing) {
  open();
  Vec2 screen = h.engine().screenSize();
  auto* a = box({-2, 0}, {1, 1}, kRed);
  auto* b = box({2, 0}, {1, 1}, kRed);
  a->setEnabled(false);
  b->gameObject().setActive(false);
  Pixels img = frame();
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({-2, 0}, screen), camera->backgroundColor));
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({2, 0}, screen), camera->backgroundColor));
  a->setEnabled(true);
  b->gameObject().setActive(true);
  img = frame();
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({-2, 0}, screen), kRed));
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({2, 0}, screen), kRed));
  h.scene().destroy(&a->gameObject());
  img = frame();
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({-2, 0}, screen), camera->backgroundColor));
}

TEST_F(Offscreen, VerticalGradientRunsTopToBottom) {
  open();
  Vec2 screen = h.engine().screenSize();
  auto* s = box({0, 0}, {4, 4}, kRed);
  s->gradient = Gradient{{{0, kRed}, {0.5f, Color::rgba8(255, 255, 255)}, {1, kBlue}}};
  Pixels img = frame();
  keep(img, "gradient");
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({0, 1.95f}, screen), kRed, 0.04f));
  EXPECT_TRUE(
      colorAt(img, camera->worldToScreen({0, 0}, screen), Color::rgba8(255, 255, 255), 0.04f));
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({0, -1.95f}, screen), kBlue, 0.04f));
}

// A sloped four-point piece (a ramp) with a gradient keeps its slope: only true rectangles take
// the row-by-row fill.
TEST_F(Offscreen, SlopedQuadWithAGradientIsNotItsBoundingBox) {
  open();
  Vec2 screen = h.engine().screenSize();
  auto* s = box({0, 0}, {4, 4}, kRed);
  s->shape = ShapeKind::Polygon;
  s->points = {{-3, -2}, {3, -2}, {3, -1.5f}, {-3, 2}};
  s->gradient = Gradient{{{0, kRed}, {1, kBlue}}};
  Pixels img = frame();
  keep(img, "sloped-quad");
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({-2.5f, -1.8f}, screen), kBlue, 0.3f));
  // Above the slope, inside the bounding box: the background shows.
  EXPECT_TRUE(
      colorAt(img, camera->worldToScreen({2.5f, 1.5f}, screen), camera->backgroundColor, 0.04f));
}

TEST_F(Offscreen, TextPutsInkInItsBox) {
  open();
  GameObject* canvasObj = h.scene().createObject("Canvas");
  canvasObj->addComponent<UICanvas>();
  GameObject* label = h.scene().createObject("Label", canvasObj);
  addRect(*label, {0.5f, 0.5f}, {600, 120});
  auto* text = label->addComponent<Text>();
  text->text = "Level 12";
  text->fontSize = 64;
  text->bold = true;
  text->color = Color::rgba8(20, 20, 20);
  Pixels img = frame();
  keep(img, "text");
  int dark = 0, outside = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      Color c = img.at(x, y);
      if (c.r < 0.3f && c.g < 0.3f && c.b < 0.3f) {
        bool inBox = x >= 340 && x < 940 && y >= 300 && y < 420;
        (inBox ? dark : outside)++;
      }
    }
  EXPECT_GT(dark, 800);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(measureText("Level 12", 64, true).x, 100);
  EXPECT_EQ(measureText("", 64, true).x, 0);
}

TEST(Textures, PixelsSurviveAPngRoundTripAndBadDataIsRefused) {
  testing::TempDir dir;
  std::vector<uint8_t> px(3 * 2 * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 10);
  std::string err;
  ASSERT_TRUE(savePng(dir.path() / "t.png", 3, 2, px, &err)) << err;
  auto t = Texture::load(dir.path() / "t.png", &err);
  ASSERT_TRUE(t) << err;
  EXPECT_EQ(t->width(), 3);
  EXPECT_EQ(t->height(), 2);
  EXPECT_EQ(t->pixels(), px);

  const char junk[] = "not a picture at all";
  EXPECT_EQ(Texture::decode(junk, sizeof junk, &err), nullptr);
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(Texture::decode(nullptr, 0, &err), nullptr);
  EXPECT_EQ(Texture::load(dir.path() / "missing.png", &err), nullptr);
  EXPECT_NE(err.find("missing.png"), std::string::npos);
}

TEST_F(Offscreen, TexturesDrawAndGoAwayCleanly) {
  open();
  Vec2 screen = h.engine().screenSize();
  std::vector<uint8_t> px(4 * 4 * 4);
  for (size_t i = 0; i < px.size(); i += 4)
    px[i] = 255, px[i + 1] = 200, px[i + 2] = 0, px[i + 3] = 255;
  auto* sprite = h.scene().createObject("Sprite")->addComponent<SpriteRenderer>();
  sprite->texture = Texture::fromPixels(4, 4, px);
  sprite->size = {2, 2};
  Pixels img = frame();
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({0.5f, 0.5f}, screen), Color::rgba8(255, 200, 0)));
  sprite->texture.reset();  // the backend drops its copy
  img = frame();
  EXPECT_TRUE(colorAt(img, camera->worldToScreen({0.5f, 0.5f}, screen), camera->backgroundColor));
}

TEST_F(Offscreen, CaptureKeepsTheFrameBeforePresent) {
  open();
  box({0, 0}, {2, 2}, kRed);
  renderer->setCapture(true);
  h.run(1);
  const Pixels& img = renderer->lastFrame();
  ASSERT_FALSE(img.empty());
  EXPECT_TRUE(colorAt(img, {640, 360}, kRed));
}

}  // namespace
}  // namespace ink
