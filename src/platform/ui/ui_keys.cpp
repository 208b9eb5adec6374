/*
 * Moves a keyboard focus among the buttons on screen, presses the focused one and fires key
 * shortcuts. Whichever navigation, scope or shortcut component updates first in a frame runs
 * process(), and the stored frame number turns the other calls into no-ops. A run finds the active
 * scope, lists the buttons it admits, repairs the focus against that list, applies the keys and
 * runs the shortcuts last. A separate overlay pass draws the ring from the state kept in the
 * service.
 */
#include "platform/ui/ui_keys.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace ink {

namespace {

constexpr float kRowTolerance = 0.5f;  // centres closer than half a button's height share a row
constexpr float kSideWeight = 2;       // a step sideways costs twice a step straight on

template <class T>
std::vector<T*> liveComponents(Engine& engine) {
  // The engine's current scene comes before the persistent one, and callers depend on that order:
  // activeScope() lets a later scope win a tie, and defaultButton() reads the first navigation
  // component.
  std::vector<T*> out;
  for (Scene* s : {&engine.scene(), &engine.persistentScene()})
    for (T* c : s->findComponents<T>())
      if (c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

// The nearest enabled canvas, starting at the object itself; a disabled one is passed over in
// favour of one further up.
const UICanvas* canvasOf(const GameObject& o) {
  for (const GameObject* at = &o; at; at = at->parent())
    if (const UICanvas* c = at->getComponent<UICanvas>(); c && c->enabled()) return c;
  return nullptr;
}

bool under(const GameObject& o, const GameObject& root) {
  for (const GameObject* at = &o; at; at = at->parent())
    if (at == &root) return true;
  return false;
}

FocusScope* scopeOf(const GameObject& o) {
  for (const GameObject* at = &o; at; at = at->parent())
    if (FocusScope* s = at->getComponent<FocusScope>(); s && s->isActiveAndEnabled()) return s;
  return nullptr;
}

// The button's rectangle on screen, and whether enough of it is in the window to be used.
// Transparency does not count: a panel fading in already holds its buttons.
bool onScreen(const Button& b, Vec2 screen, Rect* bounds) {
  UILayout l = b.layout();
  if (!l.valid) return false;
  Rect r = l.screenBounds();
  if (r.w < 1 || r.h < 1) return false;
  // The centre decides. In a window 800 wide, a button 100 wide at x = 750 has its centre at 800
  // and still counts; at x = 760 it does not.
  Vec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
  if (c.x < 0 || c.y < 0 || c.x > screen.x || c.y > screen.y) return false;
  if (bounds) *bounds = r;
  return true;
}

Vec2 centreOf(const Button& b) {
  Rect r = b.layout().screenBounds();
  return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

// The focus ring: a rounded outline a little outside the focused button, breathing slowly.
void drawRing(Engine& engine, Canvas* canvas, Vec2 screen) {
  if (!canvas) return;
  auto* focus = engine.service<KeyboardFocus>();
  if (!focus || !focus->ringVisible()) return;
  Button* b = focus->focused();
  UILayout l = b->layout();
  if (!l.valid) return;
  float px = std::max(1e-3f, l.toScreen.scale());  // window pixels per local unit
  // Dividing by the scale keeps the ring the same size in window pixels: at scale 2 the gap of 5
  // pixels is 2.5 local units.
  float pad = 5 / px, width = 4 / px;
  Rect r{-pad, -pad, l.size.x + 2 * pad, l.size.y + 2 * pad};
  float radius = std::min(r.w, r.h) * 0.5f;
  // Swings between 0.5 and 1, so the alpha stays within a byte and the ring never fades out fully.
  float breath = 0.75f + 0.25f * std::sin(float(engine.time().realClock) * 5);
  canvas->setTransform(l.toScreen);
  canvas->setAlpha(1);
  canvas->outlineRoundedRect(r, std::min(radius, 22 / px), width,
                             Color::rgba8(91, 155, 213, uint8_t(255 * breath)));
  canvas->flush();
}

// Over the UI (100) and under nothing else the game draws.
const bool kRingPass = (addOverlayPass(150, drawRing), true);

}  // namespace

// ------------------------------------------------------------------ components

void KeyboardNavigation::update() { KeyboardFocus::of(engine()).process(); }
void FocusScope::update() { KeyboardFocus::of(engine()).process(); }
void KeyShortcut::update() { KeyboardFocus::of(engine()).process(); }

void KeyShortcut::trigger() {
  // The bindings and listeners below run even when the button is missing or cannot be pressed.
  if (Button* b = button.get()) b->click();
  for (auto& b : onPress)
    if (b.bound()) b.invoke();
  // Iterates a copy, so a listener may add another without upsetting the loop.
  auto listeners = listeners_;
  for (auto& fn : listeners) fn();
}

// ------------------------------------------------------------------ the pass

KeyboardFocus& KeyboardFocus::of(Engine& engine) {
  if (auto* k = engine.service<KeyboardFocus>()) return *k;
  return engine.setService(std::make_unique<KeyboardFocus>(engine));
}

// The scope whose canvas sorts highest. With orders 10, 20, 20 the third wins; a scope under no
// enabled canvas is ignored.
FocusScope* KeyboardFocus::activeScope() {
  FocusScope* best = nullptr;
  int bestOrder = 0;
  for (FocusScope* s : liveComponents<FocusScope>(engine_)) {
    const UICanvas* c = canvasOf(s->gameObject());
    if (!c) continue;
    // Later ones (drawn over the earlier) win ties.
    if (!best || c->sortingOrder >= bestOrder) {
      best = s;
      bestOrder = c->sortingOrder;
    }
  }
  return best;
}

bool KeyboardFocus::navigationOn() {
  return activeScope() || !liveComponents<KeyboardNavigation>(engine_).empty();
}

// Usable buttons in reading order, which is also the Tab order. An active scope narrows them to
// its own descendants; with neither a scope nor a navigation component the list is empty, so
// nothing can hold the focus.
std::vector<Button*> KeyboardFocus::candidates() {
  std::vector<Button*> out;
  FocusScope* scope = activeScope();
  if (!scope && liveComponents<KeyboardNavigation>(engine_).empty()) return out;
  Vec2 screen = engine_.screenSize();
  std::vector<std::pair<Rect, Button*>> placed;
  for (Button* b : liveComponents<Button>(engine_)) {
    if (!b->usable()) continue;
    if (scope && !under(b->gameObject(), scope->gameObject())) continue;
    Rect r;
    if (!onScreen(*b, screen, &r)) continue;
    placed.push_back({r, b});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
    float ay = a.first.y + a.first.h * 0.5f, by = b.first.y + b.first.h * 0.5f;
    // Heights of 40 and 60 give a gap of 20: centres at y 100 and 115 share a row and go left to
    // right, while 100 and 125 go top to bottom.
    float rowGap = kRowTolerance * std::min(a.first.h, b.first.h);
    if (std::fabs(ay - by) > rowGap) return ay < by;
    return a.first.x < b.first.x;
  });
  for (auto& p : placed) out.push_back(p.second);
  return out;
}

Button* KeyboardFocus::defaultButton(const std::vector<Button*>& among, FocusScope* scope) {
  if (among.empty()) return nullptr;
  // A scope's own list replaces the navigation component's, even when it is empty. Entries are
  // tried in order, and the first that is among the candidates wins; failing that, the button
  // nearest the middle of the window.
  const std::vector<Handle<GameObject>>* first = nullptr;
  if (scope) {
    first = &scope->firstSelected;
  } else {
    auto navs = liveComponents<KeyboardNavigation>(engine_);
    if (!navs.empty()) first = &navs.front()->firstSelected;
  }
  if (first)
    for (const Handle<GameObject>& h : *first)
      if (GameObject* o = h.get())
        for (Button* b : among)
          if (&b->gameObject() == o) return b;
  Vec2 mid = engine_.screenSize() * 0.5f;
  Button* best = among.front();
  for (Button* b : among)
    if (distance(centreOf(*b), mid) < distance(centreOf(*best), mid)) best = b;
  return best;
}

// Lowest score wins. Going right, a button 100 straight ahead scores 100 and beats one 60 ahead
// and 30 aside, which scores 60 + 2 × 30 = 120. Returns null at the edge, since arrows do not wrap
// as Tab does.
Button* KeyboardFocus::neighbour(const std::vector<Button*>& among, Button* from, Vec2 dir) {
  if (!from) return nullptr;
  Vec2 c = centreOf(*from);
  Button* best = nullptr;
  float bestScore = 0;
  for (Button* b : among) {
    if (b == from) continue;
    Vec2 d = centreOf(*b) - c;
    float along = d.x * dir.x + d.y * dir.y;
    if (along <= 1) continue;  // not that way
    float side = std::fabs(d.x * dir.y - d.y * dir.x);
    float score = along + kSideWeight * side;
    if (!best || score < bestScore) {
      best = b;
      bestScore = score;
    }
  }
  return best;
}

void KeyboardFocus::setFocus(Button* button, bool showRing) {
  focused_ = button;
  // A null button also hides the ring, whatever the caller asked for.
  ringVisible_ = showRing && button;
}

void KeyboardFocus::runShortcuts(FocusScope* scope) {
  Input& in = engine_.input();
  // The nearest live scope above a shortcut must be the active one: an open panel silences
  // shortcuts outside it, and with no scope active only those under no live scope run.
  std::vector<Handle<KeyShortcut>> due;
  for (KeyShortcut* k : liveComponents<KeyShortcut>(engine_))
    if (k->key != Key::Unknown && in.keyPressed(k->key) && scopeOf(k->gameObject()) == scope)
      due.emplace_back(k);
  // Collected first: a shortcut may open a panel (a new scope) or switch the scene.
  for (auto& h : due)
    if (KeyShortcut* k = h.get()) k->trigger();
}

void KeyboardFocus::process() {
  uint64_t frame = engine_.time().frame;
  if (processedFrame_ == frame) return;
  processedFrame_ = frame;
  Input& in = engine_.input();
  // Only the ring goes; the focus stays, so the next navigation key shows it in the same place.
  if (in.pointerPressed()) ringVisible_ = false;

  FocusScope* scope = activeScope();
  std::vector<Button*> among = candidates();
  // The focus is saved only on going from no scope to one. Moving from one panel straight to
  // another keeps the first save, so closing the last returns to the button outside both, if it is
  // still a candidate.
  if (scope != lastScope_.get()) {
    // A panel opened: the focus goes into it, and comes back where it was when it closes.
    if (scope && !lastScope_.get()) beforeScope_ = focused_;
    Button* back = scope ? nullptr : beforeScope_.get();
    focused_ = back && std::count(among.begin(), among.end(), back) ? back : nullptr;
    if (!scope) beforeScope_.reset();
    lastScope_ = scope;
  }
  // A focused button that was disabled, hidden or moved off screen is dropped here and replaced by
  // the default in the same run. After this the focus is either empty or in `among`, which the Tab
  // step relies on.
  if (focused_.get() && !std::count(among.begin(), among.end(), focused_.get()))
    focused_.reset();
  if (!focused_.get()) focused_ = defaultButton(among, scope);

  bool shift = in.key(Key::Shift);
  Button* current = focused_.get();
  if (current) {
    // Screen directions, y down. If several arrows are pressed in one frame, the last test that
    // matches wins.
    Vec2 dir;
    if (in.keyPressed(Key::Left)) dir = {-1, 0};
    if (in.keyPressed(Key::Right)) dir = {1, 0};
    if (in.keyPressed(Key::Up)) dir = {0, -1};
    if (in.keyPressed(Key::Down)) dir = {0, 1};
    bool tab = in.keyPressed(Key::Tab);
    if ((dir.x != 0 || dir.y != 0 || tab) && !ringVisible_) {
      ringVisible_ = true;  // the first key only shows where the focus is
    } else if (tab) {
      auto at = std::find(among.begin(), among.end(), current);
      long i = at - among.begin(), n = long(among.size());
      // Adding n before the second remainder keeps the index from going negative: with 4 buttons,
      // Shift+Tab from 0 gives (−1 + 4) % 4 = 3.
      focused_ = among[size_t(((i + (shift ? -1 : 1)) % n + n) % n)];
    } else if (dir.x != 0 || dir.y != 0) {
      if (Button* next = neighbour(among, current, dir)) focused_ = next;
    }
    // Works while the ring is hidden too. The focus is read again, so a move made in this same
    // frame is the one pressed.
    if (in.keyPressed(Key::Enter) || in.keyPressed(Key::Space)) {
      if (Button* b = focused_.get(); b && b->usable()) b->click();
    }
  }
  // Uses the scope found at the start of the run, so a panel opened by the click above does not
  // also get its shortcuts from the same key press.
  runShortcuts(scope);
}

// ------------------------------------------------------------------ data

namespace {
// Unknown names are refused on loading, because runShortcuts() skips Key::Unknown and the shortcut
// would silently never fire.
void readKey(KeyShortcut& k, const json& j, FieldContext&) {
  if (!j.is_string()) throw FieldError("expected a key name like \"Escape\"");
  Key key = keyFromName(j.get<std::string>());
  if (key == Key::Unknown) throw FieldError("unknown key \"" + j.get<std::string>() + "\"");
  k.key = key;
}
}  // namespace

INK_COMPONENT(KeyboardNavigation, "KeyboardNavigation") {
  t.field("firstSelected", &KeyboardNavigation::firstSelected);
}

INK_COMPONENT(FocusScope, "FocusScope") { t.field("firstSelected", &FocusScope::firstSelected); }

INK_COMPONENT(KeyShortcut, "KeyShortcut") {
  t.custom("key", readKey);
  t.field("button", &KeyShortcut::button);
  t.custom("onPress", [](KeyShortcut& k, const json& j, FieldContext& ctx) {
    readBindings(j, k.onPress, ctx);
  });
  t.op("Trigger", &KeyShortcut::trigger);
}

}  // namespace ink
