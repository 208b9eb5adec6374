/*
 * Implements the drawn controls and their answers to the pointer. Drawing happens in the local
 * units of a UILayout, while pointer calls arrive in window pixels and are converted through the
 * control's layout. Queries such as a button's press, a scroll value or a stick's direction first
 * run the frame's pointer dispatch, so the answer does not depend on which component updates
 * first. Images and texts take their tint from a nearby Button. The end of the code binds the
 * fields to data files, including enum words and lists of operations.
 */
#include "platform/ui/ui_controls.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace ink {

namespace {

Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Works on a copy, so the gradient stored in the image keeps its own colours.
Gradient tinted(const Gradient& g, Color t) {
  Gradient out = g;
  for (auto& k : out.keys) k.color = mul(k.color, t);
  return out;
}

// Makes the frame's pointer events known before a control answers a query.
void syncPointer(const Component& c) {
  // Skipped for a component that has not started, is destroyed or has no scene; its query then
  // answers from the state it already holds.
  if (c.started() && c.gameObject().scene() && !c.destroyed()) UIEvents::of(c.engine()).process();
}

// The images of a button draw in its state: the nearest Button on the object or above it
// within a couple of levels (an icon on a button dims with it).
Color buttonTint(const GameObject& o) {
  const GameObject* at = &o;
  // Depth 0 is the object itself and depth 1 its parent; a Button on the grandparent is not found.
  for (int depth = 0; at && depth < 2; ++depth, at = at->parent())
    if (const Button* b = at->getComponent<Button>()) return b->tint();
  return Color{};
}

}  // namespace

// ------------------------------------------------------------------ Image

void Image::drawUI(Canvas& canvas, const UILayout& layout) {
  Rect r = layout.localRect();
  if (r.w <= 0 || r.h <= 0) return;
  Color t = buttonTint(gameObject());
  Color c = mul(color, t);
  Gradient g = gradient.keys.empty() ? Gradient{} : tinted(gradient, t);
  // A gradient with keys replaces the flat colour; `color` then plays no part in the fill.
  Paint paint = g.keys.empty() ? Paint(c) : Paint(g, gradientDirection);
  // Capped at half the shorter side: a 200 × 40 box with a corner radius of 50 gets 20, a pill.
  float radius = std::min(cornerRadius, std::min(r.w, r.h) * 0.5f);
  float fill = clamp01(fillAmount);
  // Leaves before the shadow is drawn, so an empty image shows no shadow either.
  if (fill <= 0) return;

  // The shape's outline, in local units.
  std::vector<Vec2> outline;
  // Builds the shape for a given box, because the shadow needs it at several sizes before the
  // image itself does. A Texture image uses a plain rectangle here, for its shadow and for the
  // case where no texture is set.
  auto buildOutline = [&](const Rect& box) {
    outline.clear();
    switch (shape) {
      case ImageShape::Rectangle:
      case ImageShape::Texture:
        shapeRoundedRect(box, 0, 1, outline);
        break;
      case ImageShape::RoundedRectangle:
        shapeRoundedRect(box, radius, std::max(2, canvas.circleSegments(radius) / 4), outline);
        break;
      case ImageShape::Circle:
        shapeEllipse(box, canvas.circleSegments(std::max(box.w, box.h) * 0.5f), outline);
        break;
      case ImageShape::Star:
        shapeStar(box, 5, 0.45f, canvas.transform().determinant() > 0, outline);
        break;
      case ImageShape::Polygon:
        // Points are fractions of the box: {0.5, 0} in a 100 × 50 box lands at the middle of the
        // top edge.
        for (Vec2 p : points) outline.push_back({box.x + p.x * box.w, box.y + p.y * box.h});
        break;
    }
  };

  if (shadowColor.a > 0) {
    // Three widening layers: a soft edge without a blur.
    for (int i = 0; i < 3; ++i) {
      // The layers grow by 0, 2.5 and 5 units on each side, and the innermost carries half the
      // shadow's alpha against a quarter for the others. The shadow takes the full shape, whatever
      // fillAmount is.
      float grow = float(i) * 2.5f;
      Rect s{r.x + shadowOffset.x - grow, r.y + shadowOffset.y - grow, r.w + 2 * grow,
             r.h + 2 * grow};
      buildOutline(s);
      Color sc = shadowColor;
      // Only the tint's alpha is applied, so the shadow fades with its button but keeps its hue.
      sc.a *= t.a * (i == 0 ? 0.5f : 0.25f);
      canvas.fillPolygon(outline, sc);
    }
  }

  if (shape == ImageShape::Texture && texture) {
    Rect dst = r;
    // Fits the texture inside the rectangle and centres it. A square texture in a 200 × 100 box
    // has ta = 1 against a box ratio of 2, so it is drawn 100 wide, starting 50 from the left.
    if (preserveAspect && texture->height() > 0) {
      float ta = float(texture->width()) / float(texture->height());
      if (r.w / r.h > ta)
        dst = {r.x + (r.w - r.h * ta) * 0.5f, r.y, r.h * ta, r.h};
      else
        dst = {r.x, r.y + (r.h - r.w / ta) * 0.5f, r.w, r.w / ta};
    }
    canvas.drawTexture(*texture, dst, c);
    // A texture ends here: the gradient, the partial fill and the outline below do not apply to
    // it.
    return;
  }

  buildOutline(r);
  if (fill < 1) {
    if (fillMethod == FillMethod::Radial) {
      // A pie from the top, clockwise on screen, over the ellipse of the rectangle.
      std::vector<Vec2> pie{{r.x + r.w * 0.5f, r.y + r.h * 0.5f}};
      // The number of steps follows the fill, so a thin slice costs fewer points than a full turn,
      // with at least three for a smooth edge.
      int n = std::max(3, int(canvas.circleSegments(std::max(r.w, r.h) * 0.5f) * fill) + 1);
      for (int i = 0; i <= n; ++i) {
        // With y down, growing angles turn clockwise. A fill of 0.25 runs from -90° (top) to 0°
        // (right).
        float a = -kPi / 2 + 2 * kPi * fill * float(i) / float(n);
        pie.push_back({r.x + r.w * 0.5f + std::cos(a) * r.w * 0.5f,
                       r.y + r.h * 0.5f + std::sin(a) * r.h * 0.5f});
      }
      outline = pie;
    } else if (fillMethod == FillMethod::Horizontal) {
      // Keeps the part between two limits along x: a 200-wide image at 0.25 keeps 0 to 50.
      outline = clipConvex(outline, {1, 0}, r.x, r.x + r.w * fill);
    } else {
      // Fills from the bottom up: a 100-high image at 0.25 keeps y from 75 to 100, since y points
      // down.
      outline = clipConvex(outline, {0, 1}, r.y + r.h * (1 - fill), r.y + r.h);
    }
  }
  // Clipping can leave fewer than three points, which is no area to fill.
  if (outline.size() >= 3) canvas.fillPolygon(outline, paint);
  // A partly filled image gets no outline.
  if (outlineWidth > 0 && outlineColor.a > 0 && fill >= 1) {
    Color oc = mul(outlineColor, t);
    switch (shape) {
      case ImageShape::RoundedRectangle:
        canvas.outlineRoundedRect(r, radius, outlineWidth, oc);
        break;
      case ImageShape::Circle:
        // A true circle needs equal sides, within half a unit; a stretched one falls through and
        // strokes the ellipse's polygon.
        if (std::fabs(r.w - r.h) < 0.5f) {
          canvas.outlineCircle({r.x + r.w * 0.5f, r.y + r.h * 0.5f}, r.w * 0.5f, outlineWidth, oc);
          break;
        }
        [[fallthrough]];
      default:
        if (shape == ImageShape::Rectangle)
          canvas.outlineRect(r, outlineWidth, oc);
        else
          canvas.outlinePolygon(outline, outlineWidth, oc);
    }
  }
}

bool Image::hitTest(Vec2 local, const UILayout& layout) const {
  Rect r = layout.localRect();
  if (!r.contains(local)) return false;
  // Shapes other than the circle catch the pointer over their whole rectangle, including the empty
  // corners around a star.
  if (shape != ImageShape::Circle) return true;
  Vec2 c{r.w * 0.5f, r.h * 0.5f};
  // Scales the ellipse to a unit circle. In a 200 × 100 image the point (180, 50) gives (0.8, 0)
  // and hits, while (180, 90) gives (0.8, 0.8), squared length 1.28, and misses.
  Vec2 d{(local.x - c.x) / c.x, (local.y - c.y) / c.y};
  return d.lengthSquared() <= 1;
}

// ------------------------------------------------------------------ Text

void Text::drawUI(Canvas& canvas, const UILayout& layout) {
  if (text.empty()) return;
  TextStyle s;
  s.size = fontSize;
  s.color = mul(color, buttonTint(gameObject()));
  s.bold = bold;
  s.align = alignment;
  s.wrap = wrap;
  Rect r = layout.localRect();
  if (shadowColor.a > 0) {
    TextStyle sh = s;
    sh.color = shadowColor;
    // The text's alpha already includes the button's tint, so the shadow fades together with the
    // letters.
    sh.color.a *= s.color.a;
    canvas.drawText(text, {r.x + shadowOffset.x, r.y + shadowOffset.y, r.w, r.h}, sh);
  }
  canvas.drawText(text, r, s);
}

// ------------------------------------------------------------------ Button

Color Button::tint() const {
  // Disabled is tested before pressed, so a button switched off under the finger looks disabled at
  // once.
  if (!interactable || !enabled()) return disabledTint;
  if (pressed_) return pressedTint;
  return Color{};
}

// Keeps the dispatch running each frame, so presses reach their callbacks even when no code asks
// isPressed().
void Button::update() { syncPointer(*this); }

bool Button::isPressed() const {
  syncPointer(*this);
  return pressed_;
}

void Button::click() {
  // The check sits here rather than in pointerUp() so that the "Click" operation from data obeys
  // it too.
  if (!usable()) return;
  for (auto& b : onClick)
    if (b.bound()) b.invoke();
  // Copy: a listener may add listeners.
  auto listeners = clickListeners_;
  for (auto& fn : listeners) fn();
}

// Grows the target, not the drawing, to a size a finger can hit. At 0.5 window pixels per unit and
// a minimum of 44 pixels, least is 88 units: a 60-wide button then takes x from -14 to 74, evenly
// on both sides.
bool Button::hitTest(Vec2 local, const UILayout& layout) const {
  Rect r = layout.localRect();
  float perUnit = layout.toScreen.scale();  // window pixels per local unit
  if (perUnit > 0) {
    float minPixels = UIEvents::kMinTouchPoints;
    if (auto* events = engine().service<UIEvents>()) minPixels = events->minTouchPixels();
    float least = minPixels / perUnit;
    if (r.w < least) r = {r.x - (least - r.w) * 0.5f, r.y, least, r.h};
    if (r.h < least) r = {r.x, r.y - (least - r.h) * 0.5f, r.w, least};
  }
  return r.contains(local);
}

void Button::pointerRefused() {
  for (auto& b : onRefused)
    if (b.bound()) b.invoke();
  // Copied for the same reason as in click(): a listener may change the list while it is being
  // walked.
  auto listeners = refusedListeners_;
  for (auto& fn : listeners) fn();
}

void Button::pointerDown(Vec2) {
  // Set before the callbacks, so a callback that asks isPressed() already gets true.
  pressed_ = true;
  for (auto& b : onDown)
    if (b.bound()) b.invoke();
  auto listeners = pressListeners_;
  for (auto& fn : listeners) fn();
}

void Button::release() {
  // Lift, cancel and disabling all end here, and the flag lets only the first of them through. It
  // is cleared before the callbacks, so a callback that disables the button does not send the
  // release twice.
  if (!pressed_) return;
  pressed_ = false;
  for (auto& b : onUp)
    if (b.bound()) b.invoke();
  auto listeners = releaseListeners_;
  for (auto& fn : listeners) fn();
}

void Button::pointerUp(Vec2, bool over) {
  // The release comes first: the up callbacks run before the click ones, and the button is no
  // longer pressed during the click. Lifting the finger off the button releases it without a
  // click.
  release();
  if (over) click();
}

void Button::pointerCancel() { release(); }

// A button switched off while held still sends its release, so whatever onDown began gets its
// matching end.
void Button::onDisable() { release(); }

// ------------------------------------------------------------------ Spinner

void Spinner::drawUI(Canvas& canvas, const UILayout& layout) {
  Rect r = layout.localRect();
  Vec2 c{r.w * 0.5f, r.h * 0.5f};
  float radius = std::min(r.w, r.h) * 0.5f;
  if (backColor.a > 0) canvas.fillCircle(c, radius, backColor);
  int n = std::max(3, dots);
  // Whole turns are dropped before the conversion to float, which would grow coarse as the clock
  // gets large: 41.25 turns become 0.25. The real clock keeps it turning while the game is paused.
  float turn = float(std::fmod(engine().time().realClock * turnsPerSecond, 1.0));
  for (int i = 0; i < n; ++i) {
    float a = 2 * kPi * (float(i) / float(n) + turn);
    // With 8 dots the alpha factors run from 1/8 to 1 in the direction of turning, which makes a
    // fading tail.
    float fade = float(i + 1) / float(n);  // the last dot leads
    Vec2 p = c + Vec2{std::cos(a), std::sin(a)} * (radius * 0.58f);
    canvas.fillCircle(p, radius * 0.14f, Color{color.r, color.g, color.b, color.a * fade});
  }
}

// ------------------------------------------------------------------ PressScale

void PressScale::start() { rest_ = transform().localScale(); }

void PressScale::update() {
  Button* b = gameObject().getComponent<Button>();
  float target = b && b->isPressed() ? pressedScale : 1.f;
  // Once settled, the scale is left untouched, so other code may set it between presses.
  if (std::fabs(target - current_) < 1e-4f) return;
  // The press look answers in real time, paused or not.
  float k = std::min(1.f, speed * engine().time().unscaledFrameTime);
  // Covers a share k of the remaining distance: speed 10 and a 0.02 s frame give 0.2, a fifth of
  // the way. The cap at 1 makes a long frame land on the target instead of passing it.
  current_ += (target - current_) * k;
  // An approach by shares would creep on for many frames, so the last thousandth is jumped.
  if (std::fabs(target - current_) < 1e-3f) current_ = target;
  transform().setLocalScale({rest_.x * current_, rest_.y * current_, rest_.z});
}

// ------------------------------------------------------------------ Slider

float Slider::normalizedValue() const {
  float span = maxValue - minValue;
  // Works for a reversed range as well: from 10 down to 0, the value 8 gives -2 / -10 = 0.2. An
  // empty range counts as 0 instead of dividing by zero.
  return span != 0 ? clamp01((value_ - minValue) / span) : 0;
}

void Slider::setValue(float v) {
  // std::clamp needs its limits in order, and a reversed range has minValue above maxValue.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  bool changed = v != value_;
  // Value and fill are stored before the callback, so it sees the new state. Setting the same
  // value again calls nothing, which also stops a callback that writes the value back from
  // looping.
  value_ = v;
  if (Image* f = fill.get()) f->fillAmount = normalizedValue();
  if (changed && onValueChanged) onValueChanged(v);
}

void Slider::update() {
  syncPointer(*this);
  // Repeated each frame because the range can change without going through setValue().
  if (Image* f = fill.get()) f->fillAmount = normalizedValue();
}

void Slider::pointerDrag(Vec2 screen) {
  UILayout l = layout();
  if (l.size.x <= 0) return;
  // A point a quarter along a 200-wide track gives f = 0.25, so a range of 0 to 10 yields 2.5.
  // Dragging past an end holds that end's value.
  float f = clamp01(l.toLocal(screen).x / l.size.x);
  setValue(minValue + f * (maxValue - minValue));
}

void Slider::drawUI(Canvas& canvas, const UILayout& layout) {
  // With a separate fill image the slider draws nothing itself; that image shows the value.
  if (fill) return;
  Rect r = layout.localRect();
  float radius = r.h * 0.5f;
  canvas.fillRoundedRect(r, radius, trackColor);
  float f = normalizedValue();
  if (f > 0) {
    std::vector<Vec2> pts;
    shapeRoundedRect(r, radius, std::max(2, canvas.circleSegments(radius) / 4), pts);
    // The full rounded bar is cut at the value rather than drawn shorter, so the left end keeps
    // its curve at small values.
    pts = clipConvex(pts, {1, 0}, r.x, r.x + r.w * f);
    if (pts.size() >= 3) canvas.fillPolygon(pts, fillColor);
  }
  if (showKnob) {
    // The knob's centre runs over the full width, so at either end part of the knob hangs outside
    // the rectangle.
    Vec2 c{r.x + r.w * f, r.y + r.h * 0.5f};
    canvas.fillCircle(c + Vec2{0, 2}, r.h * 0.8f, Color{0, 0, 0, 0.12f});
    canvas.fillCircle(c, r.h * 0.8f, knobColor);
  }
}

// ------------------------------------------------------------------ Scrollbar

void Scrollbar::awake() {
  if (dragArea.empty()) dragArea = Handle<GameObject>(&gameObject());
}

void Scrollbar::registerArea() {
  GameObject* a = dragArea.get();
  // Called on every update, so an unchanged area must return here rather than register again.
  if (a == registeredArea_.get() && !registeredArea_.empty()) return;
  registeredArea_ = Handle<GameObject>(a);
  UIEvents::of(engine()).addDragArea(a, this);
}

void Scrollbar::onEnable() { registerArea(); }

void Scrollbar::onDisable() {
  dragging_ = false;
  // Forgetting the area makes the next onEnable() register it afresh, since it is removed from the
  // events below.
  registeredArea_.reset();
  if (auto* e = engine().service<UIEvents>()) e->removeDragArea(this);
}

void Scrollbar::start() {
  registerArea();
  if (GameObject* c = content.get(); c && !contentBaseKnown_) {
    // The unscrolled offset is recorded once only. Later offsets already contain the scroll, and
    // taking one as the base would apply it twice.
    if (auto* rt = c->getComponent<RectTransform>()) contentBaseX_ = rt->offset.x;
    contentBaseKnown_ = true;
  }
  // Places the content for a value set before the scroll started.
  applyToContent();
}

// Window pixels the finger travels for the value to go from 0 to 1. With content 3000 wide, a view
// 1000 wide and a scale of 0.5, that is 2000 units or 1000 pixels.
float Scrollbar::travelPixels() const {
  GameObject* area = dragArea.get();
  if (!area) return 1;
  UILayout view = layoutOf(*area);
  float pxPerUnit = view.toScreen.scale();
  float travel = 0;
  if (GameObject* c = content.get()) travel = layoutOf(*c).size.x - view.size.x;
  // Without content wider than the view, one view width stands for the whole range.
  if (travel <= 0) travel = view.size.x;
  // pointerDrag() divides by this, so it must not reach zero.
  return std::max(1.f, travel * pxPerUnit);
}

float Scrollbar::value() const {
  syncPointer(*this);
  return value_;
}

void Scrollbar::setValue(float v) {
  value_ = clamp01(v);
  applyToContent();
}

void Scrollbar::applyToContent() {
  GameObject* c = content.get();
  GameObject* area = dragArea.get();
  if (!c || !area) return;
  auto* rt = c->getComponent<RectTransform>();
  if (!rt) return;
  // setValue() can arrive before start(), so the base is recorded here too, before the offset is
  // first changed.
  if (!contentBaseKnown_) {
    contentBaseX_ = rt->offset.x;
    contentBaseKnown_ = true;
  }
  // Content 3000 wide in a 1000-wide view at value 0.25 sits 500 units left of its base. Content
  // that fits has no travel and stays put.
  float travel = std::max(0.f, layoutOf(*c).size.x - layoutOf(*area).size.x);
  rt->offset.x = contentBaseX_ - value_ * travel;
}

void Scrollbar::update() {
  registerArea();  // code may point the scroll at another area after it woke
  syncPointer(*this);
}

void Scrollbar::pointerDown(Vec2 screen) {
  dragging_ = true;
  // Drags are measured from the press rather than added up, so a finger that overshoots an end and
  // returns finds the strip where it was.
  dragStartX_ = screen.x;
  dragStartValue_ = value_;
}

void Scrollbar::pointerDrag(Vec2 screen) {
  // Disabling clears the flag, so drags left over from an earlier press move nothing.
  if (!dragging_) return;
  // The strip follows the finger: moving it left shows more of the right.
  setValue(dragStartValue_ - (screen.x - dragStartX_) / travelPixels());
}

void Scrollbar::drawUI(Canvas& canvas, const UILayout& layout) {
  if (!showBar) return;
  Rect r = layout.localRect();
  canvas.fillRoundedRect(r, r.h * 0.5f, barColor);
  // The handle's length does not depend on the content: on a 200 × 10 bar it is 40, and at value
  // 0.5 it starts at 80, using up the remaining 160.
  float hw = std::max(r.h * 2, r.w * 0.2f);
  Rect h{r.x + (r.w - hw) * value_, r.y, hw, r.h};
  canvas.fillRoundedRect(h, r.h * 0.5f, handleColor);
}

// ------------------------------------------------------------------ Joystick

void Joystick::update() { syncPointer(*this); }

Vec2 Joystick::direction() const {
  syncPointer(*this);
  // A held stick wins over the keys. Before the start or outside a scene the keys are not read,
  // and the stored direction is returned.
  if (held_ || !keys || !started() || !gameObject().scene()) return direction_;
  return keyDirection(engine().input());
}

Vec2 Joystick::keyDirection(const Input& in) {
  auto on = [&](Key a, Key b) { return in.key(a) || in.key(b); };
  Vec2 d{float(on(Key::Right, Key::D)) - float(on(Key::Left, Key::A)),
         float(on(Key::Up, Key::W)) - float(on(Key::Down, Key::S))};
  // Opposite keys cancel out. Right and up together give (1, 1), shortened to about (0.71, 0.71)
  // so that diagonals are no faster.
  return d.lengthSquared() > 1 ? d.normalized() : d;
}

void Joystick::onDisable() {
  // Without this the last direction would live on after the stick is switched off in mid-press.
  held_ = false;
  direction_ = {};
}

bool Joystick::hitTest(Vec2 local, const UILayout& layout) const {
  Vec2 c = layout.size * 0.5f;
  float r = std::min(layout.size.x, layout.size.y) * 0.5f;
  // Only the inscribed circle catches the pointer, the same one drawUI() fills.
  return (local - c).lengthSquared() <= r * r;
}

// The reverse of pointerDrag(): the window point at which a finger would give the direction d. The
// y flip is needed because directions point up and local units down.
Vec2 Joystick::screenPointFor(Vec2 d) const {
  UILayout l = layout();
  float reachUnits = reach * std::min(l.size.x, l.size.y);
  return l.toScreen.apply(l.size * 0.5f + Vec2{d.x, -d.y} * reachUnits);
}

void Joystick::pointerDown(Vec2 screen) {
  held_ = true;
  // The press itself already steers, so touching off-centre gives a direction without any
  // movement.
  pointerDrag(screen);
}

void Joystick::pointerDrag(Vec2 screen) {
  if (!held_) return;
  UILayout l = layout();
  float reachUnits = reach * std::min(l.size.x, l.size.y);
  if (reachUnits <= 0) return;
  // With reach 0.25 on a 200-unit stick, full deflection is 50 units. A finger 40 units right of
  // the centre gives 0.8.
  Vec2 d = (l.toLocal(screen) - l.size * 0.5f) / reachUnits;
  if (d.length() > 1) d = d.normalized();
  // Inside the dead zone the result is zero; beyond it the value is not rescaled, so it sets in at
  // about deadZone rather than at 0.
  if (d.length() < deadZone) d = {};
  direction_ = {std::clamp(d.x, -1.f, 1.f), std::clamp(-d.y, -1.f, 1.f)};  // y up
}

void Joystick::pointerUp(Vec2, bool) {
  held_ = false;
  direction_ = {};
}

void Joystick::drawUI(Canvas& canvas, const UILayout& layout) {
  Vec2 c = layout.size * 0.5f;
  float r = std::min(layout.size.x, layout.size.y) * 0.5f;
  canvas.fillCircle(c, r, baseColor);
  canvas.outlineCircle(c, r, std::max(2.f, r * 0.06f), rimColor);
  // Equals the reach used in pointerDrag(), as 2 * r is the shorter side, so the knob stays under
  // the finger until full deflection.
  float reachUnits = reach * 2 * r;
  // Asks direction() rather than the stored value, so the knob also moves with the keys.
  Vec2 d = direction();
  Vec2 knob = c + Vec2{d.x, -d.y} * reachUnits;
  float kr = r * 0.42f;
  canvas.fillCircle(knob + Vec2{0, 3}, kr, Color{0, 0, 0, 0.12f});
  canvas.fillCircle(knob, kr, knobColor);
  canvas.outlineCircle(knob, kr, std::max(1.5f, kr * 0.08f), rimColor);
}

// ------------------------------------------------------------------ data

template <>
struct FieldTraits<ImageShape> {
  static const char* name() {
    return "\"rectangle\", \"roundedRectangle\", \"circle\", \"star\", \"polygon\" or \"texture\"";
  }
  static void read(const json& j, ImageShape& out, FieldContext&) {
    static const std::pair<const char*, ImageShape> names[] = {
        {"rectangle", ImageShape::Rectangle}, {"roundedRectangle", ImageShape::RoundedRectangle},
        {"circle", ImageShape::Circle},       {"star", ImageShape::Star},
        {"polygon", ImageShape::Polygon},     {"texture", ImageShape::Texture}};
    // name() supplies the list of accepted words along with the table, so both must be extended
    // when a shape is added.
    readEnumField(j, out, names, name());
  }
};

template <>
struct FieldTraits<FillMethod> {
  static const char* name() { return "\"horizontal\", \"vertical\" or \"radial\""; }
  static void read(const json& j, FillMethod& out, FieldContext&) {
    static const std::pair<const char*, FillMethod> names[] = {
        {"horizontal", FillMethod::Horizontal},
        {"vertical", FillMethod::Vertical},
        {"radial", FillMethod::Radial}};
    readEnumField(j, out, names, name());
  }
};

// One binding or a list of them.
void readBindings(const json& j, std::vector<OperationBinding>& out, FieldContext& ctx) {
  // The list in the data replaces the earlier bindings, and null leaves it empty.
  out.clear();
  if (j.is_null()) return;
  // Sized before reading: the loader keeps the address of each binding until the end.
  if (j.is_array()) {
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        readField(j[i], out[i], ctx);
      } catch (const FieldError& e) {
        throw FieldError("item " + std::to_string(i) + ": " + e.what());
      }
    }
  } else {
    out.resize(1);
    readField(j, out[0], ctx);
  }
}

INK_COMPONENT(Spinner, "Spinner") {
  t.field("color", &Spinner::color);
  t.field("backColor", &Spinner::backColor);
  t.field("dots", &Spinner::dots);
  t.field("turnsPerSecond", &Spinner::turnsPerSecond);
  t.field("raycastTarget", &Spinner::raycastTarget);
}

INK_COMPONENT(Image, "Image") {
  t.field("color", &Image::color);
  t.field("gradient", &Image::gradient);
  t.field("gradientDirection", &Image::gradientDirection);
  t.field("shape", &Image::shape);
  t.field("cornerRadius", &Image::cornerRadius);
  t.field("points", &Image::points);
  t.field("fillAmount", &Image::fillAmount);
  t.field("fillMethod", &Image::fillMethod);
  t.field("outlineColor", &Image::outlineColor);
  t.field("outlineWidth", &Image::outlineWidth);
  t.field("shadowColor", &Image::shadowColor);
  t.field("shadowOffset", &Image::shadowOffset);
  t.field("preserveAspect", &Image::preserveAspect);
  t.field("raycastTarget", &Image::raycastTarget);
}

INK_COMPONENT(Text, "Text") {
  t.field("text", &Text::text);
  t.field("fontSize", &Text::fontSize);
  t.field("color", &Text::color);
  t.field("alignment", &Text::alignment);
  t.field("bold", &Text::bold);
  t.field("wrap", &Text::wrap);
  t.field("shadowColor", &Text::shadowColor);
  t.field("shadowOffset", &Text::shadowOffset);
  t.field("raycastTarget", &Text::raycastTarget);
}

INK_COMPONENT(Button, "Button") {
  t.field("interactable", &Button::interactable);
  // Custom readers let each event take either one operation or a list.
  t.custom("onClick",
           [](Button& b, const json& j, FieldContext& ctx) { readBindings(j, b.onClick, ctx); });
  t.custom("onDown",
           [](Button& b, const json& j, FieldContext& ctx) { readBindings(j, b.onDown, ctx); });
  t.custom("onUp",
           [](Button& b, const json& j, FieldContext& ctx) { readBindings(j, b.onUp, ctx); });
  t.custom("onRefused",
           [](Button& b, const json& j, FieldContext& ctx) { readBindings(j, b.onRefused, ctx); });
  t.field("pressedTint", &Button::pressedTint);
  t.field("disabledTint", &Button::disabledTint);
  t.field("raycastTarget", &Button::raycastTarget);
  t.op("Click", &Button::click);
}

INK_COMPONENT(PressScale, "PressScale") {
  t.field("pressedScale", &PressScale::pressedScale);
  t.field("speed", &PressScale::speed);
}

INK_COMPONENT(Slider, "Slider") {
  t.field("minValue", &Slider::minValue);
  t.field("maxValue", &Slider::maxValue);
  // Kept as written; clamped to the range when the slider starts.
  t.custom("value", [](Slider& s, const json& j, FieldContext& ctx) {
    float v = 0;
    readField(j, v, ctx);
    // Not setValue(), which would clamp against whatever range is set at that moment, perhaps
    // before minValue and maxValue have been read.
    s.presetValue(v);
  });
  t.field("wholeNumbers", &Slider::wholeNumbers);
  t.field("interactable", &Slider::interactable);
  t.field("trackColor", &Slider::trackColor);
  t.field("fillColor", &Slider::fillColor);
  t.field("knobColor", &Slider::knobColor);
  t.field("showKnob", &Slider::showKnob);
  t.field("fill", &Slider::fill);
  t.field("raycastTarget", &Slider::raycastTarget);
}

INK_COMPONENT(Scrollbar, "Scrollbar") {
  // Goes through the setter, so a value from data is clamped to 0..1; if the content cannot be
  // reached yet, start() applies it.
  t.property("value", &Scrollbar::setValue);
  t.field("dragArea", &Scrollbar::dragArea);
  t.field("content", &Scrollbar::content);
  t.field("showBar", &Scrollbar::showBar);
  t.field("barColor", &Scrollbar::barColor);
  t.field("handleColor", &Scrollbar::handleColor);
}

INK_COMPONENT(Joystick, "Joystick") {
  t.field("reach", &Joystick::reach);
  t.field("deadZone", &Joystick::deadZone);
  t.field("keys", &Joystick::keys);
  t.field("baseColor", &Joystick::baseColor);
  t.field("knobColor", &Joystick::knobColor);
  t.field("rimColor", &Joystick::rimColor);
}

}  // namespace ink
