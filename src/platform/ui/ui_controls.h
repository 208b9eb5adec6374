// UI controls: Image, Text, Button (with PressScale), Slider, Scrollbar, Joystick.
// All sizes are reference pixels; see ui.h for the layout rules.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/binding.h"
#include "platform/core/input.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace ink {

// Reads one binding or a list of them (the "onClick" style of a data file).
void readBindings(const json& j, std::vector<OperationBinding>& out, FieldContext& ctx);

enum class ImageShape { Rectangle, RoundedRectangle, Circle, Star, Polygon, Texture };
enum class FillMethod { Horizontal, Vertical, Radial };

// A picture drawn in code into the element's rectangle.
class Image : public UIElement {
 public:
  Color color = Color::rgba8(255, 255, 255);
  Gradient gradient;  // when it has keys, fills instead of `color`
  GradientDirection gradientDirection = GradientDirection::Vertical;
  ImageShape shape = ImageShape::RoundedRectangle;
  float cornerRadius = 16;
  std::vector<Vec2> points;  // polygon, fractions 0..1 of the rectangle (y down)
  // Part shown, 0..1: meters and bars. Horizontal fills from the left, Vertical from the
  // bottom, Radial clockwise from the top.
  float fillAmount = 1;
  FillMethod fillMethod = FillMethod::Horizontal;
  Color outlineColor = Color::rgba8(0, 0, 0, 0);
  float outlineWidth = 0;
  Color shadowColor = Color::rgba8(0, 0, 0, 0);  // a soft drop shadow when not transparent
  Vec2 shadowOffset{0, 6};
  TexturePtr texture;  // for shape Texture (set by code)
  bool preserveAspect = false;

  void drawUI(Canvas& canvas, const UILayout& layout) override;
  bool hitTest(Vec2 local, const UILayout& layout) const override;
};

class Text : public UIElement {
 public:
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 32;
  Color color = Color::rgba8(60, 52, 66);
  TextAlign alignment = TextAlign::Center;
  bool bold = false;
  bool wrap = false;
  Color shadowColor = Color::rgba8(0, 0, 0, 0);
  Vec2 shadowOffset{0, 2};

  void setText(std::string t) { text = std::move(t); }
  void drawUI(Canvas& canvas, const UILayout& layout) override;
};

// A pressable rectangle. A press that starts on it and ends on it clicks it: its bindings run
// in order, then the code listeners. While not interactable or disabled it ignores presses and
// its images draw dimmed; a tap on it then runs `onRefused` (say why it cannot be pressed).
// However small it is drawn, it takes presses over at least UIEvents::kMinTouchPoints square
// about its centre.
class Button : public UIElement, public PointerHandler {
 public:
  bool interactable = true;
  std::vector<OperationBinding> onClick;
  std::vector<OperationBinding> onDown;     // when pressed (drive buttons)
  std::vector<OperationBinding> onUp;       // when the press ends, over it or not
  std::vector<OperationBinding> onRefused;  // tapped while it could not be pressed
  Color pressedTint = Color::rgba8(222, 214, 226);
  Color disabledTint = Color{1, 1, 1, 0.45f};

  void addClickListener(std::function<void()> fn) { clickListeners_.push_back(std::move(fn)); }
  void addPressListener(std::function<void()> fn) { pressListeners_.push_back(std::move(fn)); }
  void addReleaseListener(std::function<void()> fn) { releaseListeners_.push_back(std::move(fn)); }
  void addRefusedListener(std::function<void()> fn) { refusedListeners_.push_back(std::move(fn)); }

  bool isPressed() const;
  // Runs the click as if pressed (tests, keyboard shortcuts). Does nothing when not usable.
  void click();
  bool usable() const { return interactable && isActiveAndEnabled(); }
  // Colour multiplier for the images on this object: pressed, disabled or neither.
  Color tint() const;

  void update() override;
  void onDisable() override;

  bool hitTest(Vec2 local, const UILayout& layout) const override;
  bool acceptsPointer() const override { return usable(); }
  void pointerDown(Vec2 screen) override;
  void pointerUp(Vec2 screen, bool over) override;
  void pointerCancel() override;
  void pointerRefused() override;

 private:
  void release();
  bool pressed_ = false;
  std::vector<std::function<void()>> clickListeners_, pressListeners_, releaseListeners_,
      refusedListeners_;
};

// A small waiting mark: dots round a circle, one bright and the rest fading behind it, turning
// in real time (it keeps turning while the game is paused).
class Spinner : public UIElement {
 public:
  Spinner() { raycastTarget = false; }
  Color color = Color::rgba8(107, 99, 128);
  Color backColor = Color::rgba8(255, 253, 248, 230);  // the disc behind the dots
  int dots = 8;
  float turnsPerSecond = 1;

  void drawUI(Canvas& canvas, const UILayout& layout) override;
};

// Shrinks its object a little while the Button on the same object is held.
class PressScale : public Component {
 public:
  float pressedScale = 0.92f;
  float speed = 18;  // per second: how fast the scale follows

  void start() override;
  void update() override;

 private:
  Vec3 rest_{1, 1, 1};
  float current_ = 1;
};

// A value between minValue and maxValue shown as a filled bar; draggable when interactable.
class Slider : public UIElement, public PointerHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  bool interactable = true;
  Color trackColor = Color::rgba8(226, 218, 232);
  Color fillColor = Color::rgba8(120, 196, 160);
  Color knobColor = Color::rgba8(255, 255, 255);
  bool showKnob = false;
  Handle<Image> fill;  // when set, its fillAmount follows the value (and the bar is not drawn)

  float value() const { return value_; }
  void setValue(float v);
  float normalizedValue() const;
  // Sets the value before the range is known (data files); clamped when the slider starts.
  void presetValue(float v) { value_ = v; }
  std::function<void(float)> onValueChanged;

  void start() override { setValue(value_); }
  void update() override;
  void drawUI(Canvas& canvas, const UILayout& layout) override;
  bool acceptsPointer() const override { return interactable && isActiveAndEnabled(); }
  void pointerDown(Vec2 screen) override { pointerDrag(screen); }
  void pointerDrag(Vec2 screen) override;

 private:
  float value_ = 0;
};

// A horizontal scroll value 0..1 and the drag area in which the strip follows the finger: a
// drag across the area moves `content` with the finger, and the value maps the content's
// travel (0: its left end shown, 1: its right end).
class Scrollbar : public UIElement, public PointerHandler {
 public:
  Scrollbar() { raycastTarget = false; }
  Handle<GameObject> dragArea;  // the scroll view (default: this object)
  Handle<GameObject> content;   // the strip moved by the value (optional)
  bool showBar = false;         // draw a thin bar with a handle in this element's rectangle
  Color barColor = Color::rgba8(0, 0, 0, 40);
  Color handleColor = Color::rgba8(255, 255, 255, 200);

  // This frame's value (the finger's drag is applied first).
  float value() const;
  void setValue(float v);
  bool dragging() const { return dragging_; }
  // Window pixels a drag must cover to move the value from 0 to 1.
  float travelPixels() const;

  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;
  void drawUI(Canvas& canvas, const UILayout& layout) override;

  bool acceptsPointer() const override { return isActiveAndEnabled(); }
  bool takesPressesDirectly() const override { return false; }
  void pointerDown(Vec2 screen) override;
  void pointerDrag(Vec2 screen) override;
  void pointerUp(Vec2 screen, bool over) override { dragging_ = false; }
  void pointerCancel() override { dragging_ = false; }

 private:
  void applyToContent();
  void registerArea();
  Handle<GameObject> registeredArea_;
  float value_ = 0;
  bool dragging_ = false;
  float dragStartX_ = 0, dragStartValue_ = 0;
  float contentBaseX_ = 0;
  bool contentBaseKnown_ = false;
};

// A fixed on-screen stick (it stays where its rectangle is): press inside and drag;
// direction() is the knob's offset from the centre as a fraction of the reach, y up, each axis
// −1..1, (0, 0) at rest. While no finger holds it, the keyboard steers it (`keys`): the arrow
// keys and W, A, S, D push it to the rim, two together diagonally (length 1).
class Joystick : public UIElement, public PointerHandler {
 public:
  float reach = 0.35f;  // knob travel, fraction of the smaller side of the rectangle
  float deadZone = 0.05f;
  bool keys = true;  // the arrow keys and WASD steer it while no finger does
  Color baseColor = Color::rgba8(255, 255, 255, 110);
  Color knobColor = Color::rgba8(255, 255, 255, 220);
  Color rimColor = Color::rgba8(90, 80, 110, 90);

  // This frame's direction (the finger's drag is applied first; without a finger, the keys).
  Vec2 direction() const;
  // The direction the held keys give, (0, 0) with none (or with opposite keys only).
  static Vec2 keyDirection(const Input& in);
  // Where on the screen (window pixels) a finger gives `direction` (each axis −1..1, y up).
  Vec2 screenPointFor(Vec2 direction) const;
  float horizontal() const { return direction().x; }
  float vertical() const { return direction().y; }
  bool held() const { return held_; }

  void update() override;
  void onDisable() override;
  void drawUI(Canvas& canvas, const UILayout& layout) override;
  bool hitTest(Vec2 local, const UILayout& layout) const override;
  bool acceptsPointer() const override { return isActiveAndEnabled(); }
  void pointerDown(Vec2 screen) override;
  void pointerDrag(Vec2 screen) override;
  void pointerUp(Vec2 screen, bool over) override;
  void pointerCancel() override { pointerUp({}, false); }

 private:
  Vec2 direction_;
  bool held_ = false;
};

}  // namespace ink
