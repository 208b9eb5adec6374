// What the controls look like on an offscreen frame: a meter shows its value as fill, a
// disabled button is dimmed, a pressed one darkens, the joystick knob follows the finger.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/line_renderer.h"
#include "platform/render/render_sdl.h"
#include "platform/render/shapes.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"
#include "support/harness.h"

namespace ink {
namespace {

class UiLook : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = SdlRenderer::offscreen({1280, 720});
    ASSERT_TRUE(r);
    renderer = r.get();
    h.engine().setRenderer(std::move(r));
    h.engine().openEmptyScene("Gallery");
    GameObject* cam = h.scene().createObject("Main Camera");
    cam->tag = "MainCamera";
    cam->addComponent<Camera>()->backgroundColor = Color::rgba8(246, 240, 228);
    canvas = h.scene().createObject("Canvas");
    canvas->addComponent<UICanvas>();
  }
  GameObject* node(const char* name, Vec2 anchor, Vec2 size, Vec2 offset,
                   GameObject* parent = nullptr) {
    GameObject* o = h.scene().createObject(name, parent ? parent : canvas);
    addRect(*o, anchor, size, offset);
    return o;
  }
  Image* panel(const char* name, Vec2 at, Vec2 size, Color c) {
    auto* img = node(name, {0, 0}, size, at)->addComponent<Image>();
    img->color = c;
    img->cornerRadius = 22;
    img->shadowColor = Color::rgba8(70, 60, 90, 50);
    return img;
  }
  Text* text(GameObject* parent, const char* s, float size, TextAlign a = TextAlign::Center) {
    GameObject* o = h.scene().createObject("Label", parent);
    auto* t = o->addComponent<Text>();
    t->text = s;
    t->fontSize = size;
    t->alignment = a;
    t->bold = true;
    return t;
  }
  Pixels frame() {
    h.run(1);
    Pixels img = renderer->readPixels();
    if (const char* dir = std::getenv("INKFALL_TEST_PNG"))
      img.save(std::string(dir) + "/ui_gallery.png");
    return img;
  }
  static bool near(Color a, Color b, float tol = 0.04f) {
    return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol &&
           std::fabs(a.b - b.b) <= tol;
  }

  testing::Harness h{false};
  SdlRenderer* renderer = nullptr;
  GameObject* canvas = nullptr;
};

TEST_F(UiLook, ControlsShowTheirState) {
  // A meter at 25 of 100.
  GameObject* meterObj = node("Meter", {0, 0}, {400, 36}, {400, 100});
  auto* meter = meterObj->addComponent<Slider>();
  meter->maxValue = 100;
  meter->interactable = false;
  meter->trackColor = Color::rgba8(220, 214, 230);
  meter->fillColor = Color::rgba8(110, 190, 150);

  // Buttons: usable, disabled, held.
  const Color face = Color::rgba8(120, 170, 240);
  Button* buttons[3];
  const char* names[3] = {"Play", "Locked", "Held"};
  for (int i = 0; i < 3; ++i) {
    Image* img = panel(names[i], {float(80 + 300 * i), 300}, {240, 100}, face);
    img->outlineColor = Color::rgba8(70, 110, 180);
    img->outlineWidth = 4;
    text(&img->gameObject(), names[i], 36)->color = Color{1, 1, 1, 1};
    buttons[i] = img->gameObject().addComponent<Button>();
  }
  buttons[1]->interactable = false;

  // Stars as a rating, a round badge, a radial timer.
  for (int i = 0; i < 3; ++i) {
    auto* star = node("Star", {0, 0}, {70, 70}, {float(80 + 80 * i), 520})->addComponent<Image>();
    star->shape = ImageShape::Star;
    star->color = i < 2 ? Color::rgba8(250, 196, 64) : Color::rgba8(222, 214, 228);
    star->outlineColor = Color::rgba8(200, 150, 60);
    star->outlineWidth = 3;
  }
  auto* timer = node("Timer", {0, 0}, {90, 90}, {400, 510})->addComponent<Image>();
  timer->shape = ImageShape::Circle;
  timer->color = Color::rgba8(240, 130, 120);
  timer->fillMethod = FillMethod::Radial;
  timer->fillAmount = 0.7f;

  auto* stick = node("Stick", {0, 0}, {200, 200}, {1000, 480})->addComponent<Joystick>();
  stick->baseColor = Color::rgba8(90, 80, 120, 60);

  // A few pens drawn in the world behind the UI.
  const LinePattern pens[] = {LinePattern::Solid, LinePattern::Dashed, LinePattern::Dotted,
                              LinePattern::Striped, LinePattern::Outlined};
  for (int i = 0; i < 5; ++i) {
    auto* line = h.scene().createObject("Pen")->addComponent<LineRenderer>();
    std::vector<Vec3> pts;
    for (int k = 0; k <= 40; ++k) pts.push_back({-2.5f + k * 0.1f, 0.25f * std::sin(k * 0.3f), 0});
    line->setPositions(pts);
    line->setWidth(0.16f, 0.16f);
    line->setColorGradient(
        Gradient::twoColor(Color::rgba8(70, 70, 120), Color::rgba8(200, 90, 140)));
    line->setPattern(pens[i], Color::rgba8(250, 220, 120), 1.5f);
    line->transform().setPosition(Vec2{4.5f, 2.0f - i * 0.6f});
  }

  h.run(2);
  meter->setValue(25);
  Vec2 held = buttons[2]->screenCenter() + Vec2{-80, -30};
  h.engine().input().mouseDown(held);
  Pixels img = frame();

  // Offsets place centres (pivot 0.5). The meter spans x 200–600: filled at 10 % of its
  // length, track at 75 %.
  EXPECT_TRUE(near(img.at(240, 100), meter->fillColor));
  EXPECT_TRUE(near(img.at(500, 100), meter->trackColor));
  // The usable button shows its face; the disabled one is paler (blended with the page).
  Color usable = img.at(150, 335), locked = img.at(450, 335), pressed = img.at(750, 335);
  EXPECT_TRUE(near(usable, face)) << usable.r << " " << usable.g << " " << usable.b;
  EXPECT_GT(locked.r, usable.r + 0.2f);
  EXPECT_LT(pressed.b, usable.b - 0.05f);  // darker while held
  EXPECT_TRUE(buttons[2]->isPressed());
  // The third star is the grey one.
  EXPECT_TRUE(near(img.at(240, 522), Color::rgba8(222, 214, 228)));
  EXPECT_TRUE(near(img.at(80, 522), Color::rgba8(250, 196, 64)));
  // The radial timer: filled clockwise from the top for 70 %: the right half is filled, the
  // upper-left quarter is not.
  EXPECT_TRUE(near(img.at(430, 510), timer->color));
  EXPECT_FALSE(near(img.at(380, 490), timer->color));
}

}  // namespace
}  // namespace ink
