/*
 * Turns raw mouse, touch and key events into one steady state per frame. The event calls only
 * append to queue_, and beginFrame replays that queue in arrival order before emptying it, so the
 * state moves only there or in reset. Press and release marks are rebuilt for each frame, while
 * held keys, the finger map and the primary finger carry over to the next. The two key-name
 * functions stand apart and convert between Key values and text.
 */
#include "platform/core/input.h"

#include <string>

namespace ink {

namespace {
// Letters are absent because both callers compute them. Being a function-local static, the table
// is ready even for a call made during another file's static initialisation.
const std::map<std::string, Key>& namedKeys() {
  static const std::map<std::string, Key> named = {
      {"Left", Key::Left},     {"Right", Key::Right},         {"Up", Key::Up},
      {"Down", Key::Down},     {"Space", Key::Space},         {"Enter", Key::Enter},
      {"Escape", Key::Escape}, {"Backspace", Key::Backspace}, {"F11", Key::F11},
      {"Tab", Key::Tab},       {"Shift", Key::Shift}};
  return named;
}
}  // namespace

Key keyFromName(const std::string& name) {
  // Relies on A to Z being contiguous in Key: "C" gives 'C' - 'A' = 2, hence Key::A + 2 = Key::C.
  // Single letters match in either case, but longer names must match exactly, so "left" gives
  // Key::Unknown.
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
    return Key(int(Key::A) + (name[0] - 'A'));
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
    return Key(int(Key::A) + (name[0] - 'a'));
  auto it = namedKeys().find(name);
  return it == namedKeys().end() ? Key::Unknown : it->second;
}

std::string keyName(Key key) {
  if (key >= Key::A && key <= Key::Z) return std::string(1, char('A' + (int(key) - int(Key::A))));
  for (auto& [name, k] : namedKeys())
    if (k == key) return name;
  return "";
}

void Input::mouseDown(Vec2 p) { queue_.push_back({Kind::MouseDown, 0, p}); }
void Input::mouseMove(Vec2 p) { queue_.push_back({Kind::MouseMove, 0, p}); }
void Input::mouseUp(Vec2 p) { queue_.push_back({Kind::MouseUp, 0, p}); }
void Input::fingerDown(int64_t f, Vec2 p) { queue_.push_back({Kind::FingerDown, f, p}); }
void Input::fingerMove(int64_t f, Vec2 p) { queue_.push_back({Kind::FingerMove, f, p}); }
void Input::fingerUp(int64_t f, Vec2 p) { queue_.push_back({Kind::FingerUp, f, p}); }
void Input::keyDown(Key k) { queue_.push_back({Kind::KeyDown, 0, {}, k}); }
void Input::keyUp(Key k) { queue_.push_back({Kind::KeyUp, 0, {}, k}); }

void Input::loseFocus() { queue_.push_back({Kind::FocusLost, 0, {}, Key::Unknown}); }

// Events still queued are dropped unseen; position_ keeps its last value.
void Input::reset() {
  queue_.clear();
  pressed_ = held_ = released_ = focusLost_ = false;
  touchCount_ = 0;
  mouseDown_ = false;
  fingers_.clear();
  primaryFinger_ = -1;
  keysHeld_.clear();
  keysDown_.clear();
  keysUp_.clear();
}

void Input::beginFrame() {
  pressed_ = released_ = focusLost_ = false;
  keysDown_.clear();
  keysUp_.clear();
  // Fingers that were down when the frame began, plus every finger that touches during it.
  std::set<int64_t> touching;
  for (auto& [id, pos] : fingers_) touching.insert(id);

  for (const Event& e : queue_) {
    switch (e.kind) {
      case Kind::MouseDown:
        // A second down without an up between them moves the pointer but is not a new press.
        if (!mouseDown_) pressed_ = true;
        mouseDown_ = true;
        position_ = e.pos;
        break;
      case Kind::MouseMove:
        // While a finger leads, mouse motion (often synthesised from it) is ignored.
        if (primaryFinger_ < 0) position_ = e.pos;
        break;
      case Kind::MouseUp:
        if (mouseDown_) released_ = true;
        mouseDown_ = false;
        position_ = e.pos;
        break;
      case Kind::FingerDown:
        fingers_[e.finger] = e.pos;
        touching.insert(e.finger);
        if (primaryFinger_ < 0) {
          primaryFinger_ = e.finger;
          pressed_ = true;
          position_ = e.pos;
        }
        break;
      case Kind::FingerMove:
        // A move for a finger not in the map, such as one cleared by a focus loss, must not insert
        // it, or it would count as touching in later frames.
        if (fingers_.count(e.finger)) fingers_[e.finger] = e.pos;
        if (e.finger == primaryFinger_) position_ = e.pos;
        break;
      case Kind::FingerUp:
        fingers_.erase(e.finger);
        touching.insert(e.finger);
        if (e.finger == primaryFinger_) {
          // Another finger still down does not take over: with fingers 5 and 6 down, lifting 5
          // ends the pointer until a new finger lands.
          primaryFinger_ = -1;
          released_ = true;
          position_ = e.pos;
        }
        break;
      case Kind::KeyDown:
        // Repeated downs for a key already held are not presses.
        if (!keysHeld_.count(e.key)) keysDown_.insert(e.key);
        keysHeld_.insert(e.key);
        break;
      case Kind::KeyUp:
        // erase returns 0 for a key that was not held, so a late up after a focus loss reports no
        // second release.
        if (keysHeld_.erase(e.key)) keysUp_.insert(e.key);
        break;
      case Kind::FocusLost:
        // The window will not hear the matching ups: everything held lets go here.
        focusLost_ = true;
        if (mouseDown_ || primaryFinger_ >= 0) released_ = true;
        mouseDown_ = false;
        for (auto& [id, pos] : fingers_) touching.insert(id);
        fingers_.clear();
        primaryFinger_ = -1;
        for (Key k : keysHeld_) keysUp_.insert(k);
        keysHeld_.clear();
        break;
    }
  }
  queue_.clear();
  touchCount_ = int(touching.size());
  // A down and an up queued in the same frame leave pressed_ and released_ both true and held_
  // false.
  held_ = mouseDown_ || primaryFinger_ >= 0;
}

}  // namespace ink
