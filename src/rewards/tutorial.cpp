#include "rewards/tutorial.h"

#include <string>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/store/prefs.h"
#include "save/keys.h"

namespace inkfall {

namespace {

constexpr int kDone = 5;  // the value stored once a tutorial has been won through

}  // namespace

// ------------------------------------------------------------------ Tutorial

void Tutorial::remove(std::vector<ink::Handle<ink::GameObject>>& objects) {
  // A handle whose object is gone reads empty, so removing twice does nothing.
  for (auto& o : objects)
    if (ink::GameObject* g = o.get(); g && !g->destroyed()) scene().destroy(g);
}

void Tutorial::start() {
  if (level == 0)
    ink::Log::warning("Tutorial on \"" + gameObject().name +
                      "\": no level set; its mark is kept under \"Tutorial0\"");
  if (engine().prefs().getInt(keys::tutorial(level), 0) != 0) {
    remove(noOFF);
    remove(tuto);
  }
}

void Tutorial::update() {
  const ink::Input& in = engine().input();
  if (in.pointerHeld() || in.pointerPressed()) remove(tuto);
  if (ink::GameObject* panel = win.get(); panel && panel->activeInHierarchy()) {
    engine().prefs().setInt(keys::tutorial(level), kDone);
    remove(noOFF);
    remove(tuto);
  }
}

INK_COMPONENT(Tutorial, "Tutorial") {
  t.field("tuto", &Tutorial::tuto);
  t.field("noOFF", &Tutorial::noOFF);
  t.field("win", &Tutorial::win);
  t.field("level", &Tutorial::level);
}

// ------------------------------------------------------------------ TutorialDraw

// The hand and the path points are siblings, so the hand moves in their parent's space: a
// point reached is the very same local position, with no rounding through world space.

void TutorialDraw::start() {
  ink::GameObject& self = gameObject();
  hand = self.child(0);
  points.clear();
  for (size_t i = 1; i < self.childCount(); ++i) points.emplace_back(self.child(i));
  if (!hand || points.empty()) {
    ink::Log::error("TutorialDraw on \"" + self.name +
                    "\": needs the hand as its first child and path points after it");
    setEnabled(false);
    return;
  }
  hand->transform().setLocalPosition(points.front()->transform().localPosition());
}

void TutorialDraw::AutoDrawLine() {
  ink::GameObject* h = hand.get();
  if (!h || points.empty()) return;
  if (location < 0 || size_t(location) >= points.size()) location = 0;
  ink::GameObject* target = points[size_t(location)].get();
  if (!target) return;

  ink::Vec2 at = h->transform().localPosition().xy();
  ink::Vec2 to = target->transform().localPosition().xy();
  ink::Vec2 gap = to - at;
  float distance = gap.length();
  if (distance != 0) {
    // speed is in world units; the parent's scale (normally 1) turns it into local ones.
    float scale = transform().lossyScale().x;
    float step = speed * engine().time().frameTime / (scale > 0 ? scale : 1);
    ink::Vec2 next = step >= distance ? to : at + gap * (step / distance);
    h->transform().setLocalPosition(ink::Vec3(next, 0));
    return;
  }
  if (size_t(location) + 1 == points.size()) {
    h->setActive(false);
    after(kRestart, [this] { restart(); });
    return;
  }
  location += 1;
}

void TutorialDraw::restart() {
  location = 0;
  ink::GameObject* h = hand.get();
  ink::GameObject* first = points.empty() ? nullptr : points.front().get();
  if (!h || !first) return;
  h->transform().setLocalPosition(first->transform().localPosition());
  h->setActive(true);
}

INK_COMPONENT(TutorialDraw, "TutorialDraw") {
  t.field("location", &TutorialDraw::location);
  t.field("speed", &TutorialDraw::speed);
}

}  // namespace inkfall
