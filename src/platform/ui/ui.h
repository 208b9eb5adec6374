// The screen-space UI: canvases, anchored rectangles, the base of drawn controls, and the
// pointer dispatch that gives a press to the control under it.
//
// UI space is in reference pixels (a canvas's reference resolution, 1280 × 720 by default,
// scaled to fit the window), x to the right and y DOWN, origin at the top-left. An element's
// rectangle is placed in its parent's rectangle by a RectTransform:
//   anchorMin/anchorMax — fractions (0..1) of the parent's width and height; equal anchors pin
//                         a point, different ones stretch between them;
//   size                — the rectangle's size in reference pixels (added to the stretch);
//   pivot               — fraction of the rectangle that sits on the anchor (+ offset), and
//                         the centre of the object's scale and rotation;
//   offset              — reference pixels from the anchor to the pivot.
// The object's Transform adds to that: localPosition moves it (reference pixels, y down),
// localScale scales and localRotation turns it (degrees, counter-clockwise on screen) about
// the pivot. An object under a canvas without a RectTransform fills its parent.
// Children draw after (over) their parents, siblings in order; the last drawn is hit first.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/render/render.h"

namespace ink {

// Where an element is this frame: its size in reference pixels and the map from its local
// units (0..w, 0..h, y down) to window pixels.
struct UILayout {
  Vec2 size;
  Affine2 toScreen;
  float alpha = 1;     // product of the RectTransform alphas above and at this element
  bool valid = false;  // false: not under an active canvas

  Rect localRect() const { return {0, 0, size.x, size.y}; }
  // Window-pixel bounding box.
  Rect screenBounds() const;
  Vec2 screenCenter() const { return toScreen.apply(size * 0.5f); }
  Vec2 toLocal(Vec2 screen) const { return toScreen.inverse().apply(screen); }
  bool contains(Vec2 screen) const { return localRect().contains(toLocal(screen)); }
};

class UICanvas : public Component {
 public:
  Vec2 referenceResolution{1280, 720};
  int sortingOrder = 0;  // canvases with a higher order draw over lower ones
  // Small windows: the smallest control of this canvas (reference pixels) is kept at least
  // kMinTouchPoints on screen, as long as at least `minimumLayout` reference pixels still fit.
  float smallestControl = 64;
  Vec2 minimumLayout{960, 540};

  // Reference → window pixels: the reference area fits the window, except that on a small or
  // narrow window the scale does not drop below what keeps the smallest control touchable
  // (then the layout is narrower than the reference and its anchored parts close in).
  float scaleFactor(Vec2 screen) const;

  void onEnable() override;
  void onDisable() override;
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 offset;
  Vec2 size{100, 100};
  float alpha = 1;  // multiplies this element and its children (fades)
  // Another placement while the parent is narrower than `below` reference pixels (a tall
  // window): each part given replaces the usual one, the rest stay. Written in a data file as
  // "narrow": {"below": 1170, "anchor": [0.5, 0.5], "offset": [-170, 350]} (also "anchorMin",
  // "anchorMax", "pivot").
  struct Narrow {
    float below = 0;  // 0: never
    std::optional<Vec2> anchorMin, anchorMax, pivot, offset;
  };
  Narrow narrow;

  void setAnchor(Vec2 a) { anchorMin = anchorMax = a; }
  // Fills the parent (anchors 0..1, size 0).
  void stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    size = {0, 0};
  }
};

// A UI component that is drawn and may catch the pointer.
class UIElement : public Component {
 public:
  bool raycastTarget = true;  // catches the pointer (and hides it from what is below)

  virtual void drawUI(Canvas& canvas, const UILayout& layout) {}
  // `local`: the point in this element's local units.
  virtual bool hitTest(Vec2 local, const UILayout& layout) const {
    return layout.localRect().contains(local);
  }

  // Computed now from the canvas and the window size.
  UILayout layout() const;
  Vec2 screenCenter() const { return layout().screenCenter(); }
};

// Controls that take the pointer: a press on them (or on a child element) goes here.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual bool acceptsPointer() const = 0;
  // False for scroll areas, which take presses through their drag area only.
  virtual bool takesPressesDirectly() const { return true; }
  virtual void pointerDown(Vec2 screen) {}
  virtual void pointerDrag(Vec2 screen) {}
  virtual void pointerUp(Vec2 screen, bool over) {}
  // The press was handed to a scroll area (the finger moved) or the control went away.
  virtual void pointerCancel() {}
  // A tap (press and release on it, without moving off) while it could not take the press:
  // the control may answer why (a locked card shakes). The press itself went elsewhere.
  virtual void pointerRefused() {}
};

// Layout of any object: valid when it is under an active canvas.
UILayout layoutOf(const GameObject& object, Vec2 screen);
UILayout layoutOf(const GameObject& object);  // for the engine's screen

// Per-frame pointer dispatch over every canvas of the active and surviving scenes. The first
// query in a frame works out the frame's events: a press goes to the topmost hit element, then
// bubbles to the nearest control (Button, Slider, Joystick) above it; moving more than
// kDragThreshold pixels while pressed hands the press to a scroll area above the control.
class UIEvents : public EngineService {
 public:
  static constexpr float kDragThreshold = 12;  // window pixels
  // The smallest target a finger hits reliably, window points (44 is the usual guideline).
  static constexpr float kMinTouchPoints = 44;
  // Window pixels per window point (2 on a HiDPI screen); set by the window.
  float pixelsPerPoint = 1;
  float minTouchPixels() const { return kMinTouchPoints * pixelsPerPoint; }

  explicit UIEvents(Engine& engine) : engine_(engine) {}
  static UIEvents& of(Engine& engine);

  // Runs the dispatch once per frame; later calls in the same frame do nothing.
  void process();

  // The element (object) under a window point, null for none.
  GameObject* hit(Vec2 screen);
  // True when the pointer is over a UI element or an immediate-mode control.
  bool pointerOverUI();
  // True when the press held now (or released this frame) began over the UI; the drawing
  // controllers skip such presses.
  bool pressStartedOverUI();
  // The control holding the pointer, if any.
  PointerHandler* captured();

  // Scroll areas: `area` catches presses and drags for `handler`.
  void addDragArea(GameObject* area, Component* handler);
  void removeDragArea(Component* handler);

  // Immediate-mode controls of the last pass (window pixels), over everything else.
  void setGuiRects(std::vector<Rect> rects) { guiRects_ = std::move(rects); }

 private:
  struct Area {
    Handle<GameObject> area;
    Handle<Component> handler;
  };
  PointerHandler* handlerFor(GameObject* hitObject, PointerHandler** dragParent,
                             Component** refused = nullptr);
  PointerHandler* liveHandler(const Handle<Component>& h);
  GameObject* hitIn(GameObject& o, const UILayout& parent, Vec2 screen, Vec2 size);

  Engine& engine_;
  uint64_t processedFrame_ = 0;
  Handle<Component> target_;
  Handle<Component> dragParent_;
  Handle<Component> refused_;  // the control under the press that could not take it
  Vec2 pressAt_;
  bool pressOverUI_ = false;
  std::vector<Area> areas_;
  std::vector<Rect> guiRects_;
};

// The canvases of one scene.
class UIList : public SceneSystem {
 public:
  explicit UIList(Scene& scene) : scene_(scene) {}
  void add(UICanvas* c);
  void remove(UICanvas* c);
  void collect(std::vector<UICanvas*>& out);

 private:
  Scene& scene_;
  std::vector<Handle<UICanvas>> items_;
};

// Every active canvas of the active and surviving scenes, in drawing order.
std::vector<UICanvas*> canvasesInOrder(Engine& engine);
// The UI pass of a frame.
void drawUI(Engine& engine, Canvas& canvas, Vec2 screen);

// Shorthand for code that builds UI: a child object of `parent` with a RectTransform.
RectTransform* addRect(GameObject& object, Vec2 anchor, Vec2 size, Vec2 offset = {},
                       Vec2 pivot = {0.5f, 0.5f});

}  // namespace ink
