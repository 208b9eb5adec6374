/*
 * Lays out, draws and hit-tests the UI, and routes the pointer to its controls. Each scene's
 * UIList holds its enabled canvases; canvasesInOrder merges and sorts them, drawing walks that
 * order forwards and hit testing walks it backwards, so the topmost control is found first.
 * Layouts are not stored: both walks compute them from the canvas down through childLayout, so
 * they agree on where things are. UIEvents handles the pointer once per frame and remembers the
 * pressed control, the drag area behind it and a refused control until the press ends.
 */
#include "platform/ui/ui.h"

#include <algorithm>

#include "platform/base/log.h"

namespace ink {

namespace {
constexpr float kDegToRad = kPi / 180.f;

// Tests only the component's own flag, not whether its object is active. A disabled canvas counts
// as an ordinary object, so its children are laid out by the next live canvas above.
UICanvas* liveCanvasOn(const GameObject& o) {
  UICanvas* c = o.getComponent<UICanvas>();
  return c && c->enabled() ? c : nullptr;
}

// The root is measured in canvas units: a 1280x720 screen at scale 2 gives a 640x360 layout whose
// transform doubles it back to pixels. Only alpha is taken from a RectTransform on the canvas
// object; its anchors, offset and size have no effect here.
UILayout rootLayout(const UICanvas& canvas, Vec2 screen) {
  UILayout l;
  float s = canvas.scaleFactor(screen);
  l.size = {screen.x / s, screen.y / s};
  l.toScreen = Affine2::scaling({s, s});
  l.valid = true;
  if (auto* rt = canvas.gameObject().getComponent<RectTransform>()) l.alpha = rt->alpha;
  return l;
}

// Layout of `o` inside its parent's layout.
UILayout childLayout(const GameObject& o, const UILayout& parent) {
  UILayout l;
  l.valid = parent.valid;
  Vec2 ps = parent.size;
  Vec2 size, pivot{0.5f, 0.5f}, pivotPos;
  float alpha = parent.alpha;
  if (const RectTransform* rt = o.getComponent<RectTransform>()) {
    const RectTransform::Narrow& n = rt->narrow;
    // Compared in the parent's canvas units, not in screen pixels. A narrow value left unset falls
    // back to the ordinary one.
    bool narrow = ps.x < n.below;
    Vec2 anchorMin = narrow ? n.anchorMin.value_or(rt->anchorMin) : rt->anchorMin;
    Vec2 anchorMax = narrow ? n.anchorMax.value_or(rt->anchorMax) : rt->anchorMax;
    Vec2 offset = narrow ? n.offset.value_or(rt->offset) : rt->offset;
    pivot = narrow ? n.pivot.value_or(rt->pivot) : rt->pivot;
    Vec2 a0{anchorMin.x * ps.x, anchorMin.y * ps.y};
    Vec2 a1{anchorMax.x * ps.x, anchorMax.y * ps.y};
    Vec2 span = a1 - a0;
    // size is added to the span between the anchors, so it may be negative when they differ. With
    // a parent 400 wide, anchors 0 and 1, size -20, pivot 0.5 and no offset, the width is 380, the
    // pivot lies at 200 and the left edge at 10.
    size = span + rt->size;
    pivotPos = a0 + Vec2{span.x * pivot.x, span.y * pivot.y} + offset;
    alpha *= rt->alpha;
  } else {
    // Without a RectTransform the object takes its parent's whole area, centred, so it can serve
    // as a plain group.
    size = ps;
    pivotPos = ps * 0.5f;
  }
  const Transform& t = o.transform();
  pivotPos += t.localPosition().xy();
  // The matrices below apply from right to left: the pivot moves to the origin, then come scale,
  // rotation and the move to pivotPos, so the object scales and turns about its pivot. l.size
  // stays unscaled because the transform carries the scale.
  Vec3 s = t.localScale();
  // Counter-clockwise on screen is a negative angle in y-down space.
  Affine2 local = Affine2::translation(pivotPos) *
                  Affine2::rotation(-t.localRotation() * kDegToRad) * Affine2::scaling({s.x, s.y}) *
                  Affine2::translation({-pivot.x * size.x, -pivot.y * size.y});
  l.size = size;
  l.toScreen = parent.toScreen * local;
  l.alpha = alpha;
  return l;
}

// Parents draw before their children and earlier siblings before later ones. hitIn goes through
// the same tree in reverse with the same alpha cutoff, so a change to order or cutoff belongs in
// both.
void drawTree(const GameObject& o, const UILayout& l, Canvas& canvas) {
  if (!o.activeInHierarchy() || l.alpha <= 0.001f) return;
  for (auto& c : o.components()) {
    auto* e = dynamic_cast<UIElement*>(c.get());
    if (!e || !e->isActiveAndEnabled()) continue;
    canvas.setTransform(l.toScreen);
    canvas.setAlpha(l.alpha);
    e->drawUI(canvas, l);
  }
  for (auto& ch : o.children()) {
    if (liveCanvasOn(*ch)) continue;  // a nested canvas draws on its own
    drawTree(*ch, childLayout(*ch, l), canvas);
  }
}

bool inAny(const std::vector<Rect>& rects, Vec2 p) {
  for (const Rect& r : rects)
    if (r.contains(p)) return true;
  return false;
}

}  // namespace

// ------------------------------------------------------------------ layout

Rect UILayout::screenBounds() const {
  // All four corners are needed because a rotated rectangle's extremes may be any of them. The
  // result is the upright box around them: a 100x50 element turned by 90 degrees gives 50x100.
  Vec2 c[4] = {toScreen.apply({0, 0}), toScreen.apply({size.x, 0}), toScreen.apply(size),
               toScreen.apply({0, size.y})};
  Vec2 lo = c[0], hi = c[0];
  for (Vec2 p : c) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

float UICanvas::scaleFactor(Vec2 screen) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // The smaller ratio makes the whole reference area fit: 800x600 against 1280x720 gives
  // min(0.625, 0.833) = 0.625.
  float s = std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
  if (smallestControl > 0 && minimumLayout.x > 0 && minimumLayout.y > 0) {
    float perPoint = 1;
    if (const Scene* sc = gameObject().scene())
      if (auto* events = sc->engine().service<UIEvents>()) perPoint = events->pixelsPerPoint;
    // touchable is the scale at which the smallest control spans kMinTouchPoints points; fits is
    // the largest at which minimumLayout still fits the screen. Together they can only raise the
    // scale: with s 0.625, touchable 1.1 and fits 0.9 the result is 0.9.
    float touchable = UIEvents::kMinTouchPoints * perPoint / smallestControl;
    float fits = std::min(screen.x / minimumLayout.x, screen.y / minimumLayout.y);
    s = std::max(s, std::min(touchable, fits));
  }
  // rootLayout divides by this value, so a screen of zero size must not yield 0.
  return s > 0 ? s : 1;
}

void UICanvas::onEnable() { scene().system<UIList>().add(this); }
void UICanvas::onDisable() {
  if (auto* l = scene().findSystem<UIList>()) l->remove(this);
}

// Collects the objects below the nearest live canvas, then applies childLayout from the outermost
// inwards, since each layout needs its parent's. The canvas object itself gets the root layout;
// with no live canvas above, a default UILayout comes back.
UILayout layoutOf(const GameObject& object, Vec2 screen) {
  std::vector<const GameObject*> chain;
  const GameObject* at = &object;
  const UICanvas* canvas = nullptr;
  while (at) {
    if ((canvas = liveCanvasOn(*at))) break;
    chain.push_back(at);
    at = at->parent();
  }
  if (!canvas) return {};
  UILayout l = rootLayout(*canvas, screen);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) l = childLayout(**it, l);
  return l;
}

UILayout layoutOf(const GameObject& object) {
  Scene* s = object.scene();
  return layoutOf(object, s ? s->engine().screenSize() : Vec2{1280, 720});
}

UILayout UIElement::layout() const { return layoutOf(gameObject()); }

// Reuses a RectTransform that is already there and overwrites its anchor, size, offset and pivot.
// Its alpha and narrow placement are kept.
RectTransform* addRect(GameObject& object, Vec2 anchor, Vec2 size, Vec2 offset, Vec2 pivot) {
  auto* rt = object.getComponent<RectTransform>();
  if (!rt) rt = object.addComponent<RectTransform>();
  rt->setAnchor(anchor);
  rt->size = size;
  rt->offset = offset;
  rt->pivot = pivot;
  return rt;
}

// ------------------------------------------------------------------ canvases

void UIList::add(UICanvas* c) {
  // A canvas can arrive twice, from onEnable and from collect, and a duplicate would be drawn
  // twice.
  for (auto& h : items_)
    if (h.get() == c) return;
  items_.emplace_back(c);
}

void UIList::remove(UICanvas* c) {
  items_.erase(
      std::remove_if(items_.begin(), items_.end(),
                     [c](const Handle<UICanvas>& h) { return !h.alive() || h.get() == c; }),
      items_.end());
}

// Compacts the list in place while reading it: dead handles are dropped, and a canvas whose object
// now belongs to another scene is handed to that scene's list. An inactive canvas keeps its entry
// but is not returned.
void UIList::collect(std::vector<UICanvas*>& out) {
  size_t keep = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    UICanvas* c = items_[i].get();
    if (!c) continue;
    Scene* home = c->gameObject().scene();
    if (home != &scene_) {
      if (home) home->system<UIList>().add(c);
      continue;
    }
    items_[keep++] = items_[i];
    if (c->isActiveAndEnabled()) out.push_back(c);
  }
  items_.resize(keep);
}

std::vector<UICanvas*> canvasesInOrder(Engine& engine) {
  std::vector<UICanvas*> out;
  for (Scene* s : {&engine.scene(), &engine.persistentScene()})
    if (auto* l = s->findSystem<UIList>()) l->collect(out);
  // The stable sort keeps ties in collection order, so at equal sortingOrder the persistent
  // scene's canvases come later and lie on top.
  std::stable_sort(out.begin(), out.end(),
                   [](UICanvas* a, UICanvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

void drawUI(Engine& engine, Canvas& canvas, Vec2 screen) {
  for (UICanvas* c : canvasesInOrder(engine)) {
    UILayout root = rootLayout(*c, screen);
    drawTree(c->gameObject(), root, canvas);
  }
  canvas.flush();
  canvas.setAlpha(1);
}

namespace {
// The controls are drawn over the world, before the immediate-mode pass.
const bool kUIPass = (addOverlayPass(100,
                                     [](Engine& engine, Canvas* canvas, Vec2 screen) {
                                       if (canvas) drawUI(engine, *canvas, screen);
                                     }),
                      true);
}  // namespace

// ------------------------------------------------------------------ pointer dispatch

UIEvents& UIEvents::of(Engine& engine) {
  if (auto* e = engine.service<UIEvents>()) return *e;
  return engine.setService(std::make_unique<UIEvents>(engine));
}

// Handles outlive what they point to, and a control can be disabled in the middle of a press, so
// stored handlers are checked again through here before they are called.
PointerHandler* UIEvents::liveHandler(const Handle<Component>& h) {
  Component* c = h.get();
  if (!c || c->destroyed() || !c->isActiveAndEnabled()) return nullptr;
  return dynamic_cast<PointerHandler*>(c);
}

GameObject* UIEvents::hitIn(GameObject& o, const UILayout& l, Vec2 screen, Vec2 size) {
  if (!o.activeInHierarchy() || l.alpha <= 0.001f) return nullptr;
  // Children are tried before the object itself, last one first, because they are drawn over it.
  for (auto it = o.children().rbegin(); it != o.children().rend(); ++it) {
    GameObject& ch = **it;
    if (liveCanvasOn(ch)) continue;
    if (GameObject* h = hitIn(ch, childLayout(ch, l), screen, size)) return h;
  }
  Vec2 local = l.toLocal(screen);
  for (auto& c : o.components()) {
    auto* e = dynamic_cast<UIElement*>(c.get());
    if (e && e->raycastTarget && e->isActiveAndEnabled() && e->hitTest(local, l)) return &o;
  }
  // A drag area catches the pointer anywhere in its rectangle, even where no element is a raycast
  // target, such as the gaps between items.
  for (auto& a : areas_)
    if (a.area.get() == &o && a.handler && a.handler->isActiveAndEnabled() &&
        l.localRect().contains(local))
      return &o;
  return nullptr;
}

GameObject* UIEvents::hit(Vec2 screen) {
  Vec2 size = engine_.screenSize();
  auto canvases = canvasesInOrder(engine_);
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    UILayout root = rootLayout(**it, size);
    if (GameObject* h = hitIn((*it)->gameObject(), root, screen, size)) return h;
  }
  return nullptr;
}

// Climbs from the hit object to its canvas. The nearest control that takes presses ends the search
// for controls even if it refuses this one, but drag areas further up still count. A usable button
// on a strip gives the button as handler and the strip as dragParent; an unusable one gives the
// button as refused and the strip as handler.
PointerHandler* UIEvents::handlerFor(GameObject* o, PointerHandler** dragParent,
                                     Component** refused) {
  PointerHandler* handler = nullptr;
  Component* handlerComponent = nullptr;
  bool stopped = false;  // met a control that takes presses (usable or not)
  *dragParent = nullptr;
  if (refused) *refused = nullptr;
  for (GameObject* at = o; at; at = at->parent()) {
    if (!stopped) {
      for (auto& c : at->components()) {
        auto* ph = dynamic_cast<PointerHandler*>(c.get());
        if (!ph || c->destroyed() || !ph->takesPressesDirectly()) continue;
        stopped = true;
        if (ph->acceptsPointer()) {
          handler = ph;
          handlerComponent = c.get();
        } else if (refused) {
          *refused = c.get();
        }
        break;
      }
    }
    for (auto& a : areas_) {
      if (a.area.get() != at) continue;
      Component* hc = a.handler.get();
      auto* ph = hc ? dynamic_cast<PointerHandler*>(hc) : nullptr;
      if (!ph || !ph->acceptsPointer()) continue;
      if (!handler) {
        handler = ph;
        handlerComponent = hc;
        // With an area as handler, controls above it are no longer considered.
        stopped = true;
      } else if (!*dragParent && ph != handler) {
        *dragParent = ph;
      }
    }
    if (liveCanvasOn(*at)) break;
  }
  (void)handlerComponent;
  return handler;
}

void UIEvents::process() {
  uint64_t frame = engine_.time().frame;
  if (processedFrame_ == frame) return;
  // Marked before any callback runs, so a handler that asks pointerOverUI or captured does not
  // start the processing again.
  processedFrame_ = frame;
  Input& in = engine_.input();
  Vec2 p = in.pointerPosition();

  PointerHandler* t = liveHandler(target_);
  // The target died or was disabled during the press, so it gets no cancel call and the drag area
  // behind it is not promoted.
  if (!target_.empty() && !t) {
    target_.reset();
    dragParent_.reset();
  }
  if (in.pointerPressed()) {
    if (t) t->pointerCancel();
    target_.reset();
    dragParent_.reset();
    refused_.reset();
    t = nullptr;
    // Immediate-mode controls lie over everything: a press on one is theirs alone.
    bool onGui = inAny(guiRects_, p);
    GameObject* h = onGui ? nullptr : hit(p);
    // Also true for UI that has no handler, so a press on a plain panel counts as over the UI. It
    // still holds in the frame of the release and is cleared in the first frame with the pointer
    // neither held nor released.
    pressOverUI_ = h != nullptr || onGui;
    pressAt_ = p;
    if (h) {
      PointerHandler* dp = nullptr;
      Component* refused = nullptr;
      t = handlerFor(h, &dp, &refused);
      if (refused) refused_ = Handle<Component>(refused);

      if (t) {
        target_ = Handle<Component>(dynamic_cast<Component*>(t));
        if (dp) dragParent_ = Handle<Component>(dynamic_cast<Component*>(dp));
        t->pointerDown(p);
      }
    }
  } else if (!in.pointerHeld() && !in.pointerReleased()) {
    // Nothing held (a release this component never saw): let go.
    if (t) t->pointerCancel();
    target_.reset();
    dragParent_.reset();
    refused_.reset();
    pressOverUI_ = false;
    return;
  }

  if (!refused_.empty() && distance(p, pressAt_) > kDragThreshold) refused_.reset();  // a swipe
  if (in.pointerReleased() && !refused_.empty()) {
    Component* c = refused_.get();
    refused_.reset();
    // liveHandler would be too strict here, since a refusing control may be a disabled one. The
    // refusal is reported only if the release finds the same control again.
    if (c && !c->destroyed() && c->gameObject().activeInHierarchy()) {
      GameObject* h = hit(p);
      PointerHandler* dp = nullptr;
      Component* again = nullptr;
      if (h) handlerFor(h, &dp, &again);
      if (again == c)
        if (auto* ph = dynamic_cast<PointerHandler*>(c)) ph->pointerRefused();
    }
  }

  // Looked up again because the callbacks above may have destroyed or disabled the target.
  t = liveHandler(target_);
  if (!t) return;
  if (PointerHandler* dp = liveHandler(dragParent_); dp && distance(p, pressAt_) > kDragThreshold) {
    // The finger is moving the strip, not pressing the control on it.
    t->pointerCancel();
    // The area is told of the press where it began, and the drag call below then brings it to the
    // present position: pressed at y 200 and now at 230, it sees the full 30. Clearing dragParent_
    // limits this to one handover per press.
    target_ = dragParent_;
    dragParent_.reset();
    dp->pointerDown(pressAt_);
    t = dp;
  }
  // Runs in the frames of the press and the release too, so a tap that falls within one frame gets
  // down, drag and up in that order.
  t->pointerDrag(p);
  if (in.pointerReleased()) {
    bool over = false;
    if (GameObject* h = hit(p)) {
      PointerHandler* dp = nullptr;
      // The second test covers a strip that was dragged and let go over a button lying on it,
      // where the strip is only the dragParent.
      over = handlerFor(h, &dp) == t || dp == t;
    }
    // Cleared before pointerUp, so that captured() called from inside it returns null.
    target_.reset();
    dragParent_.reset();
    t->pointerUp(p, over);
  }
}

bool UIEvents::pointerOverUI() {
  // Brings the press state up to date whichever caller comes first in the frame; the answer itself
  // concerns where the pointer is now, not where the press began.
  process();
  Vec2 p = engine_.input().pointerPosition();
  return inAny(guiRects_, p) || hit(p) != nullptr;
}

bool UIEvents::pressStartedOverUI() {
  process();
  return pressOverUI_;
}

PointerHandler* UIEvents::captured() {
  process();
  return liveHandler(target_);
}

void UIEvents::addDragArea(GameObject* area, Component* handler) {
  // A handler has at most one area, so adding again moves it, and passing a null area just removes
  // it.
  removeDragArea(handler);
  if (area && handler) areas_.push_back({Handle<GameObject>(area), Handle<Component>(handler)});
}

void UIEvents::removeDragArea(Component* handler) {
  areas_.erase(std::remove_if(areas_.begin(), areas_.end(),
                              [handler](const Area& a) {
                                return !a.handler.alive() || a.handler.get() == handler;
                              }),
               areas_.end());
}

// ------------------------------------------------------------------ data

INK_COMPONENT(UICanvas, "UICanvas") {
  t.field("referenceResolution", &UICanvas::referenceResolution);
  t.field("sortingOrder", &UICanvas::sortingOrder);
  t.field("smallestControl", &UICanvas::smallestControl);
  t.field("minimumLayout", &UICanvas::minimumLayout);
}

INK_COMPONENT(RectTransform, "RectTransform") {
  t.field("anchorMin", &RectTransform::anchorMin);
  t.field("anchorMax", &RectTransform::anchorMax);
  t.property("anchor", &RectTransform::setAnchor);
  t.field("pivot", &RectTransform::pivot);
  t.field("offset", &RectTransform::offset);
  t.field("size", &RectTransform::size);
  t.field("alpha", &RectTransform::alpha);
  // Reads into a fresh Narrow and assigns it only at the end, so an error leaves the component's
  // placement as it was. Keys not given stay unset and fall back to the ordinary values in
  // childLayout.
  t.custom("narrow", [](RectTransform& r, const json& j, FieldContext& ctx) {
    if (!j.is_object()) throw FieldError("expected an object");
    RectTransform::Narrow n;
    for (const auto& [key, value] : j.items()) {
      try {
        Vec2 v;
        if (key == "below") {
          readField(value, n.below, ctx);
          continue;
        }
        readField(value, v, ctx);
        if (key == "anchor") {
          n.anchorMin = n.anchorMax = v;
        } else if (key == "anchorMin") {
          n.anchorMin = v;
        } else if (key == "anchorMax") {
          n.anchorMax = v;
        } else if (key == "pivot") {
          n.pivot = v;
        } else if (key == "offset") {
          n.offset = v;
        } else {
          throw FieldError("not a field of a narrow placement");
        }
      } catch (const FieldError& e) {
        // Puts the key in front so the message locates the mistake, as in "foo: not a field of a
        // narrow placement".
        throw FieldError(key + ": " + e.what());
      }
    }
    // Checked after the loop so that a missing "below" is tested too, by its default value.
    if (n.below <= 0) throw FieldError("below: expected a width above 0");
    r.narrow = n;
  });
}

}  // namespace ink
