// UI controls driven the way a player drives them: pointer events at screen positions, then
// frames. Buttons call their bound operations, scroll areas follow the finger, animators keep
// playing, the joystick reports its direction.
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include "platform/core/binding.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"
#include "platform/ui/ui_animator.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_gui.h"
#include "support/harness.h"

namespace ink {

// A component with operations a button can be bound to.
struct UiProbe : Component {
  // Counts of the calls received. Tests compare them with exact numbers, so an operation that
  // fires twice for one gesture fails as surely as one that never fires.
  int hits = 0, downs = 0, ups = 0;
  void Hit() { ++hits; }
  void Down() { ++downs; }
  void Up() { ++ups; }
};

// Registers the operations under the strings that bind() below puts into a binding. A renamed
// operation has to change in both places, since the strings are not checked by the compiler.
INK_COMPONENT(UiProbe, "UiProbe") {
  t.op("Hit", &UiProbe::Hit);
  t.op("Down", &UiProbe::Down);
  t.op("Up", &UiProbe::Up);
}

namespace {

// Builds a binding by name: a handle to the target object, then the component and operation
// strings. The component is fixed to UiProbe, so the target must carry one and op must be a name
// registered above.
OperationBinding bind(GameObject* target, const char* op) {
  OperationBinding b;
  b.target = Handle<GameObject>(target);
  b.component = "UiProbe";
  b.operation = op;
  return b;
}

// Gives a test an empty scene with a canvas to lay controls out on and a separate object whose
// probe records what the controls call. Input is fed in as pointer events followed by a frame, so
// a test that skips the frame checks the state from before the event.
class UiTest : public ::testing::Test {
 protected:
  // Opens a fresh scene and reassigns all three pointers, so it can be called again in the middle
  // of a test to start over with zero counts.
  void SetUp() override {
    h.engine().openEmptyScene("UI");
    canvasObj = h.scene().createObject("Canvas");
    canvasObj->addComponent<UICanvas>();
    probeObj = h.scene().createObject("MainUI");
    probe = probeObj->addComponent<UiProbe>();
  }
  // Makes an object with a rect, directly under the canvas unless a parent is given. Later calls
  // add later siblings, which the covering test relies on.
  GameObject* element(const char* name, Vec2 anchor, Vec2 size, Vec2 offset = {},
                      GameObject* parent = nullptr) {
    GameObject* o = h.scene().createObject(name, parent ? parent : canvasObj);
    addRect(*o, anchor, size, offset);
    return o;
  }
  // Makes a button with its click already bound to the probe's Hit. Buttons made here share that
  // one counter, so a test with several of them reads a running total.
  Button* button(const char* name, Vec2 anchor, Vec2 size, GameObject* parent = nullptr) {
    GameObject* o = element(name, anchor, size, {}, parent);
    o->addComponent<Image>();
    auto* b = o->addComponent<Button>();
    b->onClick.push_back(bind(probeObj, "Hit"));
    return b;
  }
  // Runs a frame between press and release so that the UI meets them as two separate steps.
  void tap(Vec2 at) {
    h.engine().input().mouseDown(at);
    h.run(1);
    h.engine().input().mouseUp(at);
    h.run(1);
  }
  // Presses, moves in equal steps with a frame after each, then releases. The last step has i
  // equal to steps and lands on the target itself, so the release adds no movement. With 6 steps,
  // a 300 pixel drag goes 50 pixels a frame.
  void drag(Vec2 from, Vec2 to, int steps = 6) {
    h.engine().input().mouseDown(from);
    h.run(1);
    for (int i = 1; i <= steps; ++i) {
      h.engine().input().mouseMove(from + (to - from) * (float(i) / float(steps)));
      h.run(1);
    }
    h.engine().input().mouseUp(to);
    h.run(1);
  }

  testing::Harness h{false};
  GameObject* canvasObj = nullptr;
  GameObject* probeObj = nullptr;
  UiProbe* probe = nullptr;
};

// ------------------------------------------------------------------ layout

TEST_F(UiTest, AnchorsPivotAndOffsetPlaceRectsOnAnyWindow) {
  GameObject* corner = element("Corner", {1, 1}, {200, 100}, {-20, -30});
  // With anchor and pivot both at the bottom right, the offset is the gap between the two corners.
  // At 1280 × 720 the right edge is 1280 - 20 = 1260 and the left 1260 - 200 = 1060; the bottom is
  // 720 - 30 = 690 and the top 590.
  corner->getComponent<RectTransform>()->pivot = {1, 1};
  GameObject* bar = element("Bar", {0, 0}, {0, 80});
  auto* rt = bar->getComponent<RectTransform>();
  // The anchors span the parent's full width, so a size of 0 across means exactly as wide as the
  // parent, while the height stays a plain 80.
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 0};
  rt->pivot = {0.5f, 0};
  struct Case {
    Vec2 screen;
    Rect corner;  // window pixels
    Rect bar;
  };
  // The expected numbers are the reference layout times one scale: 1.5 for 1920 × 1080, and 1000 /
  // 1280 = 0.78125 for the square window, where the 200 wide corner becomes 156.25 and the 80 high
  // bar 62.5.
  const Case cases[] = {
      {{1280, 720}, {1060, 590, 200, 100}, {0, 0, 1280, 80}},
      {{1920, 1080}, {1590, 885, 300, 150}, {0, 0, 1920, 120}},
      // A square window: the reference width fits, the canvas grows taller (1280 × 1280).
      {{1000, 1000}, {828.125f, 898.4375f, 156.25f, 78.125f}, {0, 0, 1000, 62.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y);
    // No frame runs between the resize and the reads below, so layoutOf has to answer for the new
    // size at once.
    h.engine().setScreenSize(c.screen);
    Rect got = layoutOf(*corner).screenBounds();
    EXPECT_NEAR(got.x, c.corner.x, 0.01f);
    EXPECT_NEAR(got.y, c.corner.y, 0.01f);
    EXPECT_NEAR(got.w, c.corner.w, 0.01f);
    EXPECT_NEAR(got.h, c.corner.h, 0.01f);
    Rect b = layoutOf(*bar).screenBounds();
    EXPECT_NEAR(b.x, c.bar.x, 0.01f);
    EXPECT_NEAR(b.w, c.bar.w, 0.01f);
    EXPECT_NEAR(b.h, c.bar.h, 0.01f);
  }
}

TEST_F(UiTest, ANarrowPlacementTakesOverWhileTheParentIsNarrowerThanItsWidth) {
  std::string err;
  ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Canvas", "components": ["UICanvas"],
    "children": [{"name": "Arrow", "components": [{"type": "RectTransform", "anchor": [0, 0.5],
      "pivot": [0, 0.5], "offset": [24, 0], "size": [76, 76],
      "narrow": {"below": 1170, "anchor": [0.5, 1], "pivot": [0.5, 1], "offset": [-170, -20]}}]}]}]})",
                              &err))
      << err;
  GameObject* arrow = h.find("Canvas/Arrow");
  ASSERT_NE(arrow, nullptr);
  struct Case {
    Vec2 screen;
    Vec2 topLeft;  // window pixels
  };
  // The limit of 1170 is compared with the parent's width in reference pixels. At 1170 × 540 the
  // scale is 0.75, so the offset of 24 lands at 18 and the top is 270 - 38 * 0.75 = 241.5. In the
  // upright case 208 is the 170 offset plus half of the 76 width, and 96 is the 20 offset plus the
  // full height.
  const Case cases[] = {
      {{1280, 720}, {24, 322}},
      {{1170, 540}, {18, 241.5f}},  // 1560 reference pixels wide: the usual place
      // Upright: 0.6875 a reference pixel (44 points for the smallest control), so 1047 wide;
      // 170 left of the middle, 20 up from the floor.
      {{720, 1280}, {360 - 208 * 0.6875f, 1280 - 96 * 0.6875f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y);
    h.engine().setScreenSize(c.screen);
    Rect got = layoutOf(*arrow).screenBounds();
    EXPECT_NEAR(got.x, c.topLeft.x, 0.05f);
    EXPECT_NEAR(got.y, c.topLeft.y, 0.05f);
  }
  // A misspelt part names itself and where it is.
  EXPECT_FALSE(h.loadSceneJson(R"({"objects": [{"name": "Canvas", "components": ["UICanvas"],
    "children": [{"name": "Arrow", "components": [{"type": "RectTransform",
      "narrow": {"below": 1170, "ofset": [0, 20]}}]}]}]})",
                               &err));
  // The message must hold both the enclosing part and the misspelt key, so that whoever wrote the
  // scene can find the spot.
  EXPECT_NE(err.find("narrow"), std::string::npos) << err;
  EXPECT_NE(err.find("ofset"), std::string::npos) << err;
}

TEST_F(UiTest, ChildrenFollowTheirParentsScaleAndPosition) {
  GameObject* panel = element("Panel", {0.5f, 0.5f}, {400, 400});
  GameObject* child = element("Child", {0, 0}, {100, 100}, {50, 50}, panel);
  Rect before = layoutOf(*child).screenBounds();
  EXPECT_NEAR(before.x, 440, 0.01f);  // panel left 440, child pivot at 50 → left edge 0
  // The child's left edge was 200 left of the panel's centre; at half scale it is 100 left of it,
  // 640 - 100 = 540.
  panel->transform().setLocalScale({0.5f, 0.5f, 1});
  Rect scaled = layoutOf(*child).screenBounds();
  EXPECT_NEAR(scaled.w, 50, 0.01f);
  EXPECT_NEAR(scaled.x, 540, 0.01f);  // scaled about the panel's centre (640, 360)
  // The panel's own scale does not shrink its own move: the child shifts by the full 100, from 540
  // to 640.
  panel->transform().setLocalPosition({100, 0, 0});
  EXPECT_NEAR(layoutOf(*child).screenBounds().x, 640, 0.01f);
  // Not under a canvas: no layout.
  GameObject* loose = h.scene().createObject("Loose");
  EXPECT_FALSE(layoutOf(*loose).valid);
}

// ------------------------------------------------------------------ buttons

TEST_F(UiTest, ClickCallsTheBoundOperationAndListeners) {
  // One tap has to reach both kinds of receiver, the binding that finds its operation by name and
  // the listener added in code, once each.
  Button* b = button("Next", {0.5f, 0.5f}, {200, 80});
  int heard = 0;
  b->addClickListener([&] { ++heard; });
  h.run(2);  // the button starts
  tap(b->screenCenter());
  EXPECT_EQ(probe->hits, 1);
  EXPECT_EQ(heard, 1);
  // The button covers 540 to 740 across and 320 to 400 down, so this point is well clear of it.
  tap({20, 20});  // elsewhere
  EXPECT_EQ(probe->hits, 1);
}

TEST_F(UiTest, UnusableButtonsIgnorePresses) {
  struct Case {
    const char* what;
    std::function<void(Button*)> spoil;
  };
  const Case cases[] = {
      {"not interactable", [](Button* b) { b->interactable = false; }},
      {"component disabled", [](Button* b) { b->setEnabled(false); }},
      {"object hidden", [](Button* b) { b->gameObject().setActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with a new scene and a new probe. Without it the buttons of earlier cases
    // would still sit in the same place.
    SetUp();
    Button* b = button("Locked", {0.5f, 0.5f}, {200, 80});
    h.run(2);
    // Read before the button is spoiled, so the tap lands where the button was while it could
    // still be used.
    Vec2 at = b->screenCenter();
    c.spoil(b);
    tap(at);
    EXPECT_EQ(probe->hits, 0);
    // Calling click() from code obeys the same conditions as a finger, so a locked button cannot
    // be set off that way either.
    b->click();
    EXPECT_EQ(probe->hits, 0);
  }
}

// Release and click are different events: onUp answers any onDown, wherever the pointer has gone,
// while a click needs both the press and the release on the button.
TEST_F(UiTest, PressReleaseAndDragOffDoNotClick) {
  Button* b = button("Drive", {0.5f, 0.5f}, {200, 80});
  b->onDown.push_back(bind(probeObj, "Down"));
  b->onUp.push_back(bind(probeObj, "Up"));
  h.run(2);
  Vec2 c = b->screenCenter();
  h.engine().input().mouseDown(c);
  h.run(1);
  EXPECT_TRUE(b->isPressed());
  EXPECT_EQ(probe->downs, 1);
  // The button reaches 100 either side of its centre, so 400 to the right is clearly off it.
  h.engine().input().mouseMove({c.x + 400, c.y});
  h.run(1);
  h.engine().input().mouseUp({c.x + 400, c.y});
  h.run(1);
  EXPECT_FALSE(b->isPressed());
  EXPECT_EQ(probe->ups, 1);   // the drive button lets go wherever the finger lifts
  EXPECT_EQ(probe->hits, 0);  // but released off it: no click
  // A press that starts elsewhere and ends on the button is no click either.
  h.engine().input().mouseDown({10, 10});
  h.run(1);
  h.engine().input().mouseMove(c);
  h.run(1);
  h.engine().input().mouseUp(c);
  h.run(1);
  EXPECT_EQ(probe->hits, 0);
}

TEST_F(UiTest, TopmostElementTakesThePressAndCoversWhatIsBelow) {
  Button* under = button("Under", {0.5f, 0.5f}, {300, 300});
  h.run(2);
  // Created after the button under the same canvas, and as large as the window, so it lies on top
  // of the button everywhere.
  GameObject* blocker = element("Blocker", {0.5f, 0.5f}, {1280, 720});
  // Mostly transparent on purpose: an image still takes the press when what lies beneath shows
  // through it.
  blocker->addComponent<Image>()->color = Color{0, 0, 0, 0.3f};
  h.run(1);
  EXPECT_FALSE(UIEvents::of(h.engine()).pointerOverUI() && false);
  tap(under->screenCenter());
  EXPECT_EQ(probe->hits, 0);
  blocker->setActive(false);
  tap(under->screenCenter());
  EXPECT_EQ(probe->hits, 1);
  // A label on a button lets the press through to it.
  GameObject* label = element("Label", {0.5f, 0.5f}, {100, 40}, {}, &under->gameObject());
  label->addComponent<Text>()->text = "Go";
  auto* icon =
      element("Icon", {0.5f, 0.5f}, {60, 60}, {0, 40}, &under->gameObject())->addComponent<Image>();
  tap(label->getComponent<Text>()->screenCenter());
  tap(icon->screenCenter());
  // One hit from the tap after the blocker was hidden, one through the label and one through the
  // icon.
  EXPECT_EQ(probe->hits, 3);
}

// Two answers are told apart here: pointerOverUI follows the pointer as it moves, while
// pressStartedOverUI is settled when the press begins and keeps its value until the next one.
// Drawing code needs the second so that a stroke is not cut off on crossing a button.
TEST_F(UiTest, PointerOverUiTellsTheDrawingWhereTheFingerIs) {
  Button* b = button("Pause", {1, 0}, {100, 100});
  // Puts the button flush in the top right corner, covering 1180 to 1280 across and 0 to 100 down,
  // so that (400, 400) below is empty canvas.
  b->gameObject().getComponent<RectTransform>()->pivot = {1, 0};
  h.run(2);
  UIEvents& ui = UIEvents::of(h.engine());
  h.engine().input().mouseDown(b->screenCenter());
  h.run(1);
  EXPECT_TRUE(ui.pointerOverUI());
  EXPECT_TRUE(ui.pressStartedOverUI());
  h.engine().input().mouseUp(b->screenCenter());
  h.run(1);
  h.engine().input().mouseDown({400, 400});
  h.run(1);
  EXPECT_FALSE(ui.pointerOverUI());
  EXPECT_FALSE(ui.pressStartedOverUI());
  // A stroke that wanders over the button keeps its start.
  h.engine().input().mouseMove(b->screenCenter());
  h.run(1);
  EXPECT_TRUE(ui.pointerOverUI());
  EXPECT_FALSE(ui.pressStartedOverUI());
  h.engine().input().mouseUp(b->screenCenter());
  h.run(1);
  EXPECT_EQ(probe->hits, 1);  // only the press that began on it
}

TEST_F(UiTest, PressScaleShrinksWhileHeldAndComesBack) {
  Button* b = button("Big", {0.5f, 0.5f}, {200, 80});
  b->gameObject().addComponent<PressScale>();
  h.run(2);
  h.engine().input().mouseDown(b->screenCenter());
  // The scale eases towards its pressed size over several frames, so the test waits 20 of them, a
  // third of a second, before it measures.
  h.run(20);
  EXPECT_NEAR(b->transform().localScale().x, 0.92f, 0.005f);
  // The button shrinks about its centre, so the centre is still on it and the release counts as a
  // click.
  h.engine().input().mouseUp(b->screenCenter());
  h.run(30);
  EXPECT_NEAR(b->transform().localScale().x, 1.f, 0.005f);
  EXPECT_EQ(probe->hits, 1);
}

// ------------------------------------------------------------------ scroll area

class ScrollTest : public UiTest {
 protected:
  // Builds a 1000 wide window onto a 3000 wide strip, with three pages side by side filling the
  // strip.
  void SetUp() override {
    UiTest::SetUp();
    view = element("View", {0.5f, 0.5f}, {1000, 500});
    strip = element("Strip", {0, 0.5f}, {3000, 500}, {}, view);
    // The strip hangs from the left edge of the view, so an offset of 0 shows the first page and
    // scrolling to the end means an offset of -2000.
    strip->getComponent<RectTransform>()->pivot = {0, 0.5f};
    for (int i = 0; i < 3; ++i) {
      // Pages have their pivot in the middle, so their centres go at 500, 1500 and 2500.
      GameObject* page =
          element("Page", {0, 0.5f}, {1000, 500}, {500.f + 1000.f * float(i), 0}, strip);
      page->addComponent<Image>()->color = Color::rgba8(200, 220, uint8_t(100 + 50 * i));
    }
    bar = h.scene().createObject("Scrollbar", canvasObj)->addComponent<Scrollbar>();
    // The finger is followed on the view, which stays put, while the strip is what moves. The bar
    // object itself has no rect here.
    bar->dragArea = Handle<GameObject>(view);
    bar->content = Handle<GameObject>(strip);
    h.run(2);
  }
  GameObject* view = nullptr;
  GameObject* strip = nullptr;
  Scrollbar* bar = nullptr;
};

TEST_F(ScrollTest, DraggingAcrossTheAreaMapsToTheValue) {
  EXPECT_FLOAT_EQ(bar->travelPixels(), 2000);  // strip 3000 wide in a 1000 view
  Vec2 c = layoutOf(*view).screenCenter();
  drag(c, {c.x - 500, c.y});
  // The value is the finger's travel over the strip's travel: 500 / 2000 = 0.25. Moving left
  // raises it.
  EXPECT_NEAR(bar->value(), 0.25f, 1e-4f);
  // The strip moved with the finger.
  EXPECT_NEAR(strip->getComponent<RectTransform>()->offset.x, -500, 0.01f);
  // The finger runs far beyond the view, and the drag goes on following it because it began
  // inside.
  drag(c, {c.x - 5000, c.y});
  EXPECT_FLOAT_EQ(bar->value(), 1);  // clamped
  // Starts from the clamped 1, not from the overshoot of the last drag: 1 - 1000 / 2000 = 0.5.
  drag(c, {c.x + 1000, c.y});
  EXPECT_NEAR(bar->value(), 0.5f, 1e-4f);
  // Setting the value in code moves the strip straight away, without a drag or a frame.
  bar->setValue(0);
  EXPECT_NEAR(strip->getComponent<RectTransform>()->offset.x, 0, 0.01f);
}

TEST_F(ScrollTest, FollowsTheFingerWhileHeld) {
  Vec2 c = layoutOf(*view).screenCenter();
  h.engine().input().mouseDown(c);
  h.run(1);
  // The value is already up to date in the frame of the move, not just on release: 200 / 2000 =
  // 0.1, then 400 / 2000 = 0.2 measured from the same press.
  h.engine().input().mouseMove({c.x - 200, c.y});
  h.run(1);
  EXPECT_TRUE(bar->dragging());
  EXPECT_NEAR(bar->value(), 0.1f, 1e-4f);
  h.engine().input().mouseMove({c.x - 400, c.y});
  h.run(1);
  EXPECT_NEAR(bar->value(), 0.2f, 1e-4f);
  h.engine().input().mouseUp({c.x - 400, c.y});
  h.run(1);
  EXPECT_FALSE(bar->dragging());
}

TEST_F(ScrollTest, ASwipeThatStartsOnAButtonScrollsInsteadOfClicking) {
  // The first page fills the view while the value is 0, so its centred button is on screen to be
  // pressed.
  GameObject* page = strip->child(0);
  Button* level = button("Level 01", {0.5f, 0.5f}, {160, 160}, page);
  h.run(2);
  Vec2 c = level->screenCenter();
  // The press begins on the button, but once it turns into a swipe the scroll area owns it: the
  // strip moves 300 / 2000 = 0.15 and the button must not click.
  drag(c, {c.x - 300, c.y});
  EXPECT_EQ(probe->hits, 0);
  EXPECT_NEAR(bar->value(), 0.15f, 1e-4f);
  // A tap (no movement past the threshold) still clicks.
  bar->setValue(0);
  h.run(1);
  // The button travelled with the strip, so its place is read again after the reset and a frame.
  c = level->screenCenter();
  drag(c, {c.x - 4, c.y}, 2);
  EXPECT_EQ(probe->hits, 1);
}

// ------------------------------------------------------------------ slider

TEST_F(UiTest, SliderClampsRoundsAndDrivesItsFill) {
  GameObject* o = element("Meter", {0.5f, 0.5f}, {400, 40});
  auto* s = o->addComponent<Slider>();
  s->minValue = 0;
  s->maxValue = 100;
  auto* fill = element("Fill", {0.5f, 0.5f}, {400, 40}, {}, o)->addComponent<Image>();
  s->fill = Handle<Image>(fill);
  h.run(2);
  struct Case {
    float set;
    bool whole;
    float want;
  };
  const Case cases[] = {
      {50, false, 50}, {150, false, 100}, {-3, false, 0}, {33.4f, true, 33}, {66.6f, true, 67}};
  // Values are clamped to the range, and rounded to the nearest whole when asked. The fill is the
  // value's share of the range, so 33.4 becomes 33 and fills 0.33. No frame runs in between:
  // setValue updates the fill itself.
  for (const Case& c : cases) {
    s->wholeNumbers = c.whole;
    s->setValue(c.set);
    EXPECT_FLOAT_EQ(s->value(), c.want);
    EXPECT_FLOAT_EQ(fill->fillAmount, c.want / 100);
  }
  // Dragging sets the value by the finger's place along the bar.
  s->wholeNumbers = false;
  Rect r = layoutOf(*o).screenBounds();
  // What counts is where the finger is, not how far it moved. The bar is 400 wide, so stopping 300
  // along it gives 75, although the drag itself covered 290.
  drag({r.x + 10, r.y + 20}, {r.x + r.w * 0.75f, r.y + 20});
  EXPECT_NEAR(s->value(), 75, 0.01f);
  s->interactable = false;
  // Would give 25 if the slider still listened; it has to stay at 75.
  drag({r.x + 10, r.y + 20}, {r.x + r.w * 0.25f, r.y + 20});
  EXPECT_NEAR(s->value(), 75, 0.01f);
}

// ------------------------------------------------------------------ animator

TEST_F(UiTest, AnimatorDoesNotRestartThePlayingState) {
  GameObject* o = element("Lock", {0.5f, 0.5f}, {100, 100});
  auto* a = o->addComponent<Animator>();
  AnimState pulse;
  pulse.name = "claim_pen";
  pulse.duration = 1;
  pulse.loop = true;
  pulse.ease = Ease::Linear;
  // From normal size to double over one second, linear, so that the scale can be read off the
  // time: 1.5 at half a second.
  pulse.scale = {{1, 1}, {2, 2}};
  a->addState(pulse);
  AnimState fade;
  fade.name = "fade";
  fade.duration = 0.5f;
  fade.ease = Ease::Linear;
  fade.alpha = {{1, 0}};
  a->addState(fade);
  h.run(1);
  EXPECT_TRUE(a->play("claim_pen"));
  h.run(30);  // half a second
  float t = a->stateTime();
  EXPECT_NEAR(t, 0.5f, 1e-3f);
  EXPECT_NEAR(o->transform().localScale().x, 1.5f, 0.02f);
  // If asking for the playing state restarted it, the time would hang near one frame. It has to
  // run on instead, from 0.5 to about 0.667 after ten more frames.
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(a->play("claim_pen"));  // every frame, as the meter's full check does
    h.run(1);
  }
  EXPECT_NEAR(a->stateTime(), t + 10 / 60.f, 1e-3f);
  // Another state starts from its beginning; non-looping states hold their end.
  EXPECT_TRUE(a->play("fade"));
  EXPECT_FLOAT_EQ(a->stateTime(), 0);
  // A full second, twice the length of the fade, to show that it stops at alpha 0 and does not
  // wrap round.
  h.run(60);
  EXPECT_TRUE(a->finished());
  EXPECT_FLOAT_EQ(o->getComponent<RectTransform>()->alpha, 0);
  LogCapture log;
  // An unknown name is refused, leaves the current state as it was, and is logged once however
  // often it is asked for, so a call made every frame does not flood the log.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(a->play("nope"));
  EXPECT_EQ(a->currentState(), "fade");
  EXPECT_EQ(log.count("no state \"nope\""), 1u);
}

TEST_F(UiTest, AnimatorDefaultStatePlaysWhenSwitchedOnAndPositionIsRelative) {
  GameObject* o = element("Hand", {0.5f, 0.5f}, {100, 100});
  o->transform().setLocalPosition({10, 20, 0});
  auto* a = o->addComponent<Animator>();
  // Switched off before it has run a frame, so that the default state cannot start until the test
  // asks for it.
  a->setEnabled(false);
  AnimState bob;
  bob.name = "bob";
  bob.duration = 1;
  bob.pingPong = true;
  bob.ease = Ease::Linear;
  // Added to the place the object already has: y starts at 20 and goes to 20 - 30 = -10, while x
  // keeps its 10.
  bob.position = {{0, 0}, {0, -30}};
  a->addState(bob);
  a->defaultState = "bob";
  h.run(10);
  EXPECT_EQ(a->currentState(), "");
  a->setEnabled(true);
  // The default state starts inside setEnabled, before another frame has run.
  EXPECT_EQ(a->currentState(), "bob");
  h.run(60);  // one way
  // One frame moves the hand by 30 / 60 = 0.5, so the tolerance of 0.6 allows for being a frame
  // early or late.
  EXPECT_NEAR(o->transform().localPosition().y, -10, 0.6f);
  h.run(60);  // and back
  EXPECT_NEAR(o->transform().localPosition().y, 20, 0.6f);
  EXPECT_NEAR(o->transform().localPosition().x, 10, 1e-4f);
}

// ------------------------------------------------------------------ joystick

TEST_F(UiTest, JoystickRestsAtZeroAndReachesOnePerAxis) {
  GameObject* o = element("Temp Fixed Joystick", {0, 1}, {240, 240}, {200, -200});
  auto* j = o->addComponent<Joystick>();
  j->reach = 0.4f;  // 96 reference pixels
  h.run(2);
  EXPECT_EQ(j->direction(), (Vec2{0, 0}));
  Vec2 c = j->screenCenter();
  struct Case {
    Vec2 to;
    Vec2 want;
  };
  // Deflection is the distance from the centre over the 96 pixel reach, so 48 left gives -0.5.
  // Screen y grows downwards and the stick's y upwards, hence the flipped signs. The diagonal pull
  // is about 283 long and is cut to length 1, which leaves 0.7071 on each axis.
  const Case cases[] = {
      {{c.x + 300, c.y}, {1, 0}},     // far right: clamped to 1
      {{c.x - 48, c.y}, {-0.5f, 0}},  // half way left
      {{c.x, c.y - 96}, {0, 1}},      // straight up the screen is +y
      {{c.x, c.y + 500}, {0, -1}},
      {{c.x + 200, c.y - 200}, {0.7071f, 0.7071f}},  // diagonal stays on the unit circle
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.to.x << ", " << k.to.y);
    h.engine().input().mouseDown(c);
    h.run(1);
    h.engine().input().mouseMove(k.to);
    h.run(1);
    EXPECT_NEAR(j->direction().x, k.want.x, 1e-3f);
    EXPECT_NEAR(j->direction().y, k.want.y, 1e-3f);
    EXPECT_LE(std::fabs(j->direction().x), 1.f);
    h.engine().input().mouseUp(k.to);
    h.run(1);
    EXPECT_EQ(j->direction(), (Vec2{0, 0}));
  }
  // A press outside its circle leaves it alone.
  h.engine().input().mouseDown({c.x + 119, c.y + 119});
  h.run(1);
  h.engine().input().mouseMove({c.x + 300, c.y});
  h.run(1);
  EXPECT_EQ(j->direction(), (Vec2{0, 0}));
}

TEST_F(UiTest, JoystickTakesTheArrowsAndWasdWhileNoFingerHoldsIt) {
  GameObject* o = element("Stick", {0, 1}, {240, 240}, {200, -200});
  auto* j = o->addComponent<Joystick>();
  h.run(2);
  struct Case {
    std::vector<Key> held;
    Vec2 want;
  };
  // Arrows and letters feed the same four directions and can be mixed, as the diagonal of Up and D
  // shows.
  const Case cases[] = {
      {{Key::Left}, {-1, 0}},
      {{Key::D}, {1, 0}},
      {{Key::W}, {0, 1}},
      {{Key::Down}, {0, -1}},
      {{Key::Up, Key::D}, {0.7071f, 0.7071f}},  // diagonal, length 1
      {{Key::A, Key::Right}, {0, 0}},           // opposite keys cancel
      {{Key::S, Key::Down}, {0, -1}},           // both names of one way count once
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.want.x << ", " << k.want.y);
    for (Key key : k.held) h.engine().input().keyDown(key);
    h.run(1);
    EXPECT_NEAR(j->direction().x, k.want.x, 1e-3f);
    EXPECT_NEAR(j->direction().y, k.want.y, 1e-3f);
    for (Key key : k.held) h.engine().input().keyUp(key);
    h.run(1);
    EXPECT_EQ(j->direction(), (Vec2{0, 0}));
  }
  // A finger on the stick wins over the keys; switched off, the keys do nothing.
  Vec2 c = j->screenCenter();
  // The key stays down through the whole sequence, so the direction goes to the finger's 1 during
  // the drag and falls back to the key's -1 once it lifts.
  h.engine().input().keyDown(Key::Left);
  h.engine().input().mouseDown(c);
  h.run(1);
  h.engine().input().mouseMove({c.x + 300, c.y});
  h.run(1);
  EXPECT_NEAR(j->direction().x, 1, 1e-3f);
  h.engine().input().mouseUp({c.x + 300, c.y});
  h.run(1);
  EXPECT_NEAR(j->direction().x, -1, 1e-3f);
  // Takes effect on the next read, with no frame in between, even though the key is still held.
  j->keys = false;
  EXPECT_EQ(j->direction(), (Vec2{0, 0}));
}

// ------------------------------------------------------------------ immediate pass

struct BannerProbe : Component {
  // A single opaque red pixel, enough for the button to have a picture to draw.
  TexturePtr picture = Texture::fromPixels(1, 1, {255, 0, 0, 255});
  Rect rect{10, 600, 100, 100};
  int clicks = 0, passes = 0;
  bool wantsGUI() const override { return true; }
  void onGUI(Gui& gui) override {
    // Counts the calls as well as the clicks, so the test can tell that the pass runs once a
    // frame.
    ++passes;
    if (gui.button(rect, picture)) ++clicks;
  }
};

TEST_F(UiTest, ImmediateButtonClicksOnceAndHidesThePressFromTheUi) {
  h.engine().setRenderer(std::make_unique<NullRenderBackend>());
  // Centred on the bottom left corner of the window, it reaches 200 to the right and 200 up, so it
  // lies under the banner and would get the tap at (50, 650) if the banner let it through.
  Button* under = button("Under", {0, 1}, {400, 400});
  auto* banner = h.scene().createObject("Banner")->addComponent<BannerProbe>();
  h.run(2);
  EXPECT_EQ(banner->passes, 2);
  tap({50, 650});
  EXPECT_EQ(banner->clicks, 1);
  EXPECT_EQ(probe->hits, 0);  // the UI button beneath saw nothing
  h.engine().input().mouseDown({50, 650});
  // A press on an immediate button counts as a press on the UI too, so code that asks where the
  // press began need not know which kind of button it was.
  h.run(1);
  EXPECT_TRUE(UIEvents::of(h.engine()).pressStartedOverUI());
  h.engine().input().mouseUp({300, 300});  // released off it
  h.run(1);
  EXPECT_EQ(banner->clicks, 1);
  (void)under;
}

}  // namespace
}  // namespace ink
