/*
 * Turns pointer, button, joystick and key input into JSON scripts and back, replays them and
 * records them. Reading goes from fromText through fromJson, which checks everything in a
 * temporary and replaces the caller's script only on success. PointerPlayer flattens a script into
 * events sorted by time, and feed passes those due to the engine's input frame by frame.
 * PointerRecorder does the reverse, with capture extending its script each frame. Buttons are kept
 * by name and joystick drags as directions, so both are looked up on the screen again at replay.
 */
#include "platform/io/pointer_script.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/base/json_read.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"

namespace ink {

namespace {

// Milliseconds and thousandths of a unit are plenty, and keep files readable.
double rounded(double v) { return std::round(v * 1000) / 1000; }

// "Hud/Play" gives two parts and "" gives one empty part, so the result is never empty. At the
// last part slash is npos, and substr cuts the oversized length to what is left.
std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (true) {
    size_t slash = path.find('/', at);
    parts.push_back(path.substr(at, slash - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return parts;
}

// Does `o` end the path `parts` (its own name last, its parents' before)?
bool endsPath(const GameObject& o, const std::vector<std::string>& parts) {
  // Compares from the last part upwards. {"Hud", "Play"} matches a Play whose parent is Hud,
  // whatever stands above Hud; running out of parents before parts is a mismatch.
  const GameObject* at = &o;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it, at = at->parent())
    if (!at || at->name != *it) return false;
  return true;
}

// Depth first, an object before its children and the children in order. An inactive object hides
// its whole subtree, so a script can only name what is active.
GameObject* firstMatch(GameObject& o, const std::vector<std::string>& parts) {
  if (!o.activeInHierarchy()) return nullptr;
  if (endsPath(o, parts)) return &o;
  for (auto& ch : o.children())
    if (GameObject* f = firstMatch(*ch, parts)) return f;
  return nullptr;
}

// Reads the list `key` of {"<what>": name, "from": t, "to": t}.
bool readHolds(const nlohmann::json& v, const char* key, const char* what,
               std::vector<HeldInput>& out, std::string* error) {
  auto fail = [&](const std::string& path, const std::string& msg) {
    if (error) *error = path + ": " + msg;
    return false;
  };
  out.clear();
  // A missing list is valid and means no holds.
  if (!v.contains(key)) return true;
  const std::string base = std::string("/") + key;
  const nlohmann::json& list = v[key];
  if (!list.is_array())
    return fail(base,
                std::string("expected a list of {\"") + what + "\": name, \"from\": t, \"to\": t}");
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& h = list[i];
    std::string p = base + "/" + std::to_string(i);
    if (!h.is_object())
      return fail(p, std::string("expected {\"") + what + "\": name, \"from\": t, \"to\": t}");
    for (auto& [k, _] : h.items())
      if (k != what && k != "from" && k != "to") return fail(p, "unknown key \"" + k + "\"");
    if (!h.contains(what) || !h[what].is_string() || h[what].get<std::string>().empty())
      return fail(p + "/" + what, "expected a name");
    if (!h.contains("from") || !h["from"].is_number()) return fail(p + "/from", "expected a time");
    if (!h.contains("to") || !h["to"].is_number()) return fail(p + "/to", "expected a time");
    HeldInput held{h[what].get<std::string>(), h["from"].get<double>(), h["to"].get<double>()};
    // The names carry a slash for the error path, and key + 1 skips it to index the object. This
    // key hides the parameter of the same name inside the loop. The negated range test also
    // refuses NaN, for which every comparison is false.
    for (auto [t, key] : {std::pair{held.from, "/from"}, std::pair{held.to, "/to"}})
      if (!(t >= 0 && t <= PointerScript::kMaxSeconds))
        return fail(p + key, "expected a time from 0 to 3600 seconds, got " + h[key + 1].dump());
    // Equal times are allowed: a hold may press and release at the same moment, and the player
    // still spreads it over two frames.
    if (held.to < held.from) return fail(p + "/to", "the release comes before the press");
    out.push_back(std::move(held));
  }
  return true;
}

// Reads a list of timed point lists ("strokes", "joystick"): [[[t, a, b], ...], ...], times never
// going backwards within the list. `limit` bounds a and b.
bool readTracks(const nlohmann::json& list, const std::string& base, double limit,
                std::vector<std::vector<PointerPoint>>& out, std::string* error) {
  auto fail = [&](const std::string& path, const std::string& what) {
    if (error) *error = path + ": " + what;
    return false;
  };
  if (!list.is_array()) return fail(base, "expected a list of [[t, x, y], ...]");
  // Kept across the whole list, not reset per track: after a stroke ending at 2.0 the next may
  // start at 2.0 but not at 1.9. duration() relies on this order for strokes.
  double lastT = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& st = list[i];
    std::string sp = base + "/" + std::to_string(i);
    if (!st.is_array() || st.empty()) return fail(sp, "expected a non-empty list of [t, x, y]");
    std::vector<PointerPoint> pts;
    for (size_t k = 0; k < st.size(); ++k) {
      const auto& p = st[k];
      std::string pp = sp + "/" + std::to_string(k);
      if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() ||
          !p[2].is_number())
        return fail(pp, "expected [t, x, y] numbers");
      double t = p[0].get<double>();
      if (!(t >= 0 && t <= PointerScript::kMaxSeconds))
        return fail(pp + "/0", "expected a time from 0 to 3600 seconds, got " + p[0].dump());
      if (t < lastT) return fail(pp, "times must not go backwards");
      lastT = t;
      // Index 0 is the time, so 1 and 2 are the two values that limit bounds. A limit of 1 means
      // joystick directions and selects the matching message.
      for (size_t c = 1; c <= 2; ++c)
        if (!(std::fabs(p[c].get<double>()) <= limit))
          return fail(pp + "/" + std::to_string(c),
                      limit == 1 ? "expected a direction from -1 to 1, got " + p[c].dump()
                                 : "expected a coordinate from -100000 to 100000, got " +
                                       p[c].dump());
      pts.push_back({t, {p[1].get<float>(), p[2].get<float>()}});
    }
    // Tracks are appended and out is not cleared, so a failure leaves the earlier ones in it.
    // fromJson passes a temporary script, which keeps that from its caller.
    out.push_back(std::move(pts));
  }
  return true;
}

nlohmann::json tracksJson(const std::vector<std::vector<PointerPoint>>& tracks) {
  nlohmann::json out = nlohmann::json::array();
  for (auto& s : tracks) {
    nlohmann::json pts = nlohmann::json::array();
    // Rounding also tidies floats widened to double: 0.1f is held as about 0.100000001 and is
    // written as 0.1.
    for (auto& p : s) pts.push_back({rounded(p.t), rounded(p.world.x), rounded(p.world.y)});
    out.push_back(std::move(pts));
  }
  return out;
}

nlohmann::json holdsJson(const std::vector<HeldInput>& holds, const char* what) {
  nlohmann::json list = nlohmann::json::array();
  for (auto& h : holds)
    list.push_back({{what, h.name}, {"from", rounded(h.from)}, {"to", rounded(h.to)}});
  return list;
}

}  // namespace

nlohmann::json PointerScript::toJson() const {
  // "strokes" is written even when empty because fromJson insists on it; the other lists are left
  // out when empty.
  nlohmann::json out = {{"strokes", tracksJson(strokes)}};
  if (!buttons.empty()) out["buttons"] = holdsJson(buttons, "button");
  if (!keys.empty()) out["keys"] = holdsJson(keys, "key");
  if (!joystick.empty()) out["joystick"] = tracksJson(joystick);
  return out;
}

bool PointerScript::fromJson(const nlohmann::json& v, PointerScript& out, std::string* error) {
  auto fail = [&](const std::string& path, const std::string& what) {
    if (error) *error = path + ": " + what;
    return false;
  };
  if (!v.is_object() || !v.contains("strokes") || !v["strokes"].is_array())
    return fail("", "expected {\"strokes\": [[[t, x, y], ...], ...]}");
  for (auto& [k, _] : v.items())
    if (k != "strokes" && k != "buttons" && k != "keys" && k != "joystick")
      return fail("/" + k, "unknown key (known: strokes, buttons, keys, joystick)");
  // Everything is read into a local script, so out stays untouched when a check fails.
  PointerScript s;
  if (!readTracks(v["strokes"], "/strokes", kMaxCoordinate, s.strokes, error)) return false;
  if (v.contains("joystick") && !readTracks(v["joystick"], "/joystick", 1, s.joystick, error))
    return false;
  if (!readHolds(v, "buttons", "button", s.buttons, error)) return false;
  if (!readHolds(v, "keys", "key", s.keys, error)) return false;
  // Key names can be checked here because the set is fixed. Button names cannot: whether they
  // match depends on the scene at replay.
  for (size_t i = 0; i < s.keys.size(); ++i)
    if (keyFromName(s.keys[i].name) == Key::Unknown)
      return fail("/keys/" + std::to_string(i) + "/key",
                  "unknown key \"" + s.keys[i].name +
                      "\" (known: A-Z, Left, Right, Up, Down, Space, Enter, Escape, Backspace, "
                      "Tab, Shift)");

  // One pointer: a button hold may not overlap (or touch) a stroke or another button hold.
  struct Span {
    // The time one input occupies the pointer. button is also true for joystick drags: it marks a
    // span that tolerates no other span beside it.
    double from, to;
    std::string path;
    bool button;
  };
  std::vector<Span> spans;
  // front() and back() are valid here because readTracks refuses empty tracks.
  for (size_t i = 0; i < s.strokes.size(); ++i)
    spans.push_back(
        {s.strokes[i].front().t, s.strokes[i].back().t, "/strokes/" + std::to_string(i), false});
  for (size_t i = 0; i < s.buttons.size(); ++i)
    spans.push_back({s.buttons[i].from, s.buttons[i].to, "/buttons/" + std::to_string(i), true});
  for (size_t i = 0; i < s.joystick.size(); ++i)
    spans.push_back({s.joystick[i].front().t, s.joystick[i].back().t,
                     "/joystick/" + std::to_string(i), true});
  // Sorted by start, so one pass that remembers the span reaching furthest is enough to find an
  // overlap.
  std::stable_sort(spans.begin(), spans.end(),
                   [](const Span& a, const Span& b) { return a.from < b.from; });
  const Span* busy = nullptr;  // the span reaching furthest so far
  for (const Span& span : spans) {
    // Touching counts as overlapping once a button or the joystick is involved: a hold from 1.0 to
    // 1.5 and a stroke from 1.5 are refused, while two strokes meeting at 1.5 pass. Keys are not
    // in the list, so they may overlap anything.
    if (busy && (span.button || busy->button) && span.from <= busy->to)
      return fail(span.button ? span.path : busy->path,
                  "the pointer is busy then (" + busy->path + " and " + span.path +
                      " overlap): buttons and the joystick are held with the same pointer that "
                      "draws");
    if (!busy || span.to > busy->to) busy = &span;
  }
  out = std::move(s);
  return true;
}

bool PointerScript::fromText(std::string_view text, PointerScript& out, std::string* error) {
  nlohmann::json doc;
  JsonReadOptions options;
  options.comments = true;
  if (!readJson(text, doc, error, options)) return false;
  // A level file works too: its reference solution is the script.
  if (doc.is_object() && doc.contains("meta") && doc["meta"].is_object() &&
      doc["meta"].contains("solution")) {
    if (!fromJson(doc["meta"]["solution"], out, error)) {
      // Prefixes the inner path so the message points into the whole document: "/strokes/0"
      // becomes "/meta/solution/strokes/0".
      if (error) *error = "/meta/solution" + *error;
      return false;
    }
    return true;
  }
  return fromJson(doc, out, error);
}

double PointerScript::duration() const {
  // The last stroke is enough because strokes are in time order. Button and key holds may be
  // listed in any order, so all of them are compared.
  double end = strokes.empty() || strokes.back().empty() ? 0 : strokes.back().back().t;
  for (auto& b : buttons) end = std::max(end, b.to);
  for (auto& k : keys) end = std::max(end, k.to);
  for (auto& d : joystick) end = std::max(end, d.back().t);
  return end;
}

// The current scene is searched before the persistent one, and the first match wins. The match
// goes by name and path alone; the object need not carry a Button.
GameObject* findScriptButton(Engine& engine, const std::string& nameOrPath) {
  std::vector<std::string> parts = splitPath(nameOrPath);
  for (Scene* s : {&engine.scene(), &engine.persistentScene()})
    for (auto& r : s->roots())
      if (GameObject* f = firstMatch(*r, parts)) return f;
  return nullptr;
}

Joystick* findScriptJoystick(Engine& engine) {
  // Takes the first joystick that is enabled and has a valid layout, the current scene's before
  // the persistent one's.
  for (Scene* s : {&engine.scene(), &engine.persistentScene()})
    for (Joystick* j : s->findComponents<Joystick>())
      if (j->isActiveAndEnabled() && j->layout().valid) return j;
  return nullptr;
}

// Finds the shortest path that leads findScriptButton back to this object, adding one parent at a
// time. If the lookup for "Play" meets another Play first, the result may become "Hud/Play". When
// no parent is left, the full path is returned as it stands.
std::string scriptButtonName(Engine& engine, GameObject& object) {
  std::string path = object.name;
  for (GameObject* at = object.parent();; at = at->parent()) {
    if (findScriptButton(engine, path) == &object || !at) return path;
    path = at->name + "/" + path;
  }
}

// ------------------------------------------------------------------------------ player

PointerPlayer::PointerPlayer(const PointerScript& script, double startClock) : start_(startClock) {
  for (auto& stroke : script.strokes) {
    if (stroke.empty()) continue;
    // The first point presses, the last releases and those between move, so three points give
    // Down, Move, Up. A single point gives Down and Up at the same time and place, a tap.
    events_.push_back({stroke.front().t, Kind::Down, stroke.front().world, {}});
    for (size_t i = 1; i + 1 < stroke.size(); ++i)
      events_.push_back({stroke[i].t, Kind::Move, stroke[i].world, {}});
    events_.push_back({stroke.back().t, Kind::Up, stroke.back().world, {}});
  }
  for (auto& b : script.buttons) {
    // Only the name is stored; the button is looked up when the press is due, since it may not
    // exist before then.
    events_.push_back({b.from, Kind::ButtonDown, {}, b.name});
    events_.push_back({b.to, Kind::ButtonUp, {}, b.name});
  }
  for (auto& drag : script.joystick) {
    if (drag.empty()) continue;
    events_.push_back({drag.front().t, Kind::StickDown, drag.front().world, {}});
    for (size_t i = 1; i + 1 < drag.size(); ++i)
      events_.push_back({drag[i].t, Kind::StickMove, drag[i].world, {}});
    events_.push_back({drag.back().t, Kind::StickUp, drag.back().world, {}});
  }
  for (auto& k : script.keys) {
    events_.push_back({k.from, Kind::KeyDown, {}, {}, keyFromName(k.name)});
    events_.push_back({k.to, Kind::KeyUp, {}, {}, keyFromName(k.name)});
  }
  // Strokes come in time order already; holds join them by time (a stable sort keeps a
  // stroke's events, and a hold's press before its release, in order).
  std::stable_sort(events_.begin(), events_.end(),
                   [](const Event& a, const Event& b) { return a.t < b.t; });
}

void PointerPlayer::feed(Engine& engine, double nextFrameTime) {
  // The script time the coming frame reaches: started at 10 with the clock at 12 and a frame of
  // 0.02, events up to 2.02 are due. The tiny addition keeps rounding from pushing an event into
  // the next frame.
  const double now = engine.time().clock + nextFrameTime - start_ + 1e-9;
  Input& in = engine.input();
  // Moves due together collapse into the frame; a press or a release of the pointer ends the
  // frame's share, so a press and its release (a tap) never land in the same frame. Keys go
  // through in the same way: a key pressed in this frame is released in a later one.
  std::vector<Key> pressedNow;
  while (next_ < events_.size() && events_[next_].t <= now) {
    const Event& e = events_[next_];
    // Returns before next_ advances, so the release stays first in line for the next call, and
    // events behind it wait too, keeping their order.
    if (e.kind == Kind::KeyUp &&
        std::find(pressedNow.begin(), pressedNow.end(), e.key) != pressedNow.end())
      return;
    ++next_;
    switch (e.kind) {
      case Kind::Down:
        in.mouseDown(engine.worldToScreen(e.world));
        // Leaves the loop with other events perhaps already due; they are taken up by the next
        // call, so a crowded script runs late rather than losing input.
        return;
      case Kind::Move:
        in.mouseMove(engine.worldToScreen(e.world));
        break;
      case Kind::Up: {
        Vec2 screen = engine.worldToScreen(e.world);
        in.mouseMove(screen);
        in.mouseUp(screen);
        return;
      }
      case Kind::ButtonDown: {
        GameObject* button = findScriptButton(engine, e.button);
        UILayout layout = button ? layoutOf(*button) : UILayout{};
        // Remembers whether the press took place, so that the matching ButtonUp is ignored when it
        // was skipped.
        buttonHeld_ = layout.valid;
        if (!buttonHeld_) {
          Log::warning("replay: no button \"" + e.button +
                       "\" on the screen; its press is skipped");
          // Goes on instead of returning: the pointer did not change, so later events may still
          // share this frame.
          break;
        }
        buttonAt_ = layout.screenCenter();
        in.mouseMove(buttonAt_);
        in.mouseDown(buttonAt_);
        return;
      }
      case Kind::ButtonUp:
        if (!buttonHeld_) break;
        buttonHeld_ = false;
        // Released at the point where it was pressed, even if the button has moved or gone since.
        in.mouseUp(buttonAt_);
        return;
      case Kind::StickDown: {
        Joystick* stick = findScriptJoystick(engine);
        stickHeld_ = stick != nullptr;
        if (!stick) {
          Log::warning("replay: no joystick on the screen; its drag is skipped");
          break;
        }
        // For joystick events world holds a direction, not a place; the stick turns it into a
        // screen point for its present layout.
        Vec2 at = stick->screenPointFor(e.world);
        in.mouseMove(at);
        in.mouseDown(at);
        return;
      }
      case Kind::StickMove:
        if (!stickHeld_) break;
        if (Joystick* stick = findScriptJoystick(engine)) in.mouseMove(stick->screenPointFor(e.world));
        break;
      case Kind::StickUp: {
        if (!stickHeld_) break;
        stickHeld_ = false;
        Joystick* stick = findScriptJoystick(engine);
        // If the stick has vanished during the drag, the pointer comes up where it is, so it does
        // not stay pressed.
        Vec2 at = stick ? stick->screenPointFor(e.world) : in.pointerPosition();
        in.mouseMove(at);
        in.mouseUp(at);
        return;
      }
      case Kind::KeyDown:
        in.keyDown(e.key);
        pressedNow.push_back(e.key);
        // Keys do not end the frame's share, so several of them can go down together with a
        // pointer event.
        break;
      case Kind::KeyUp:
        in.keyUp(e.key);
        break;
    }
  }
}

// ------------------------------------------------------------------------------ recorder

void PointerRecorder::capture(Engine& engine) {
  const Input& in = engine.input();
  double t = engine.time().clock - start_;
  // Kept so that script() can close inputs still held at the latest captured time.
  last_ = t;
  // Comes before the pointer part, whose early returns would otherwise skip the keys in many
  // frames.
  captureKeys(engine, t);
  Vec2 screen = in.pointerPosition();
  Vec2 w = engine.screenToWorld(screen);
  if (in.pointerPressed() && !down_) {
    down_ = true;
    onButton_ = false;
    onStick_.reset();
    // A press on a HUD button is kept as a hold of that button, so it replays on the button
    // wherever the window's shape puts it.
    for (GameObject* at = UIEvents::of(engine).hit(screen); at; at = at->parent()) {
      // The hit may be a child of the control, such as its label, so the parents are searched as
      // well; the nearest Button or Joystick decides.
      if (at->getComponent<Button>()) {
        onButton_ = true;
        script_.buttons.push_back({scriptButtonName(engine, *at), t, t});
        break;
      }
      // A drag of the joystick is kept as the directions it gave, so it replays on the stick
      // wherever the HUD puts it.
      if (Joystick* stick = at->getComponent<Joystick>()) {
        onStick_ = stick;
        script_.joystick.push_back({{t, stick->direction()}});
        break;
      }
    }
    if (!onButton_ && !onStick_) script_.strokes.push_back({{t, w}});
    // A press whose release comes in a later frame is done here. When both fall in one frame, the
    // code goes on and records the release at the same time t.
    if (!in.pointerReleased()) return;
  }
  if (!down_) return;
  if (!onStick_.empty()) {
    auto& drag = script_.joystick.back();
    Joystick* stick = onStick_.get();
    // A stick that is gone ends the drag just as a release does; the pointer is then ignored until
    // its next press.
    if (in.pointerReleased() || !stick) {
      // It comes up where it last steered (the stick itself is at rest again by now).
      drag.push_back({t, drag.back().world});
      down_ = false;
      onStick_.reset();
    } else if (!(stick->direction() == drag.back().world)) {
      // Only changes of direction are kept. A stick held steady adds no points, and the gap
      // between times stands for the pause.
      drag.push_back({t, stick->direction()});
    }
    return;
  }
  if (onButton_) {
    // Moved forward in each frame of the hold, the release frame included, so the entry has a
    // valid end throughout.
    script_.buttons.back().to = t;
    if (in.pointerReleased()) down_ = false;
    return;
  }
  auto& s = script_.strokes.back();
  if (in.pointerReleased()) {
    s.push_back({t, w});
    down_ = false;
  } else if (in.pointerHeld() && !(s.back().world == w)) {
    s.push_back({t, w});
  }
}

void PointerRecorder::captureKeys(Engine& engine, double t) {
  const Input& in = engine.input();
  // Runs before the loop below so that a key released in this frame still gets its end time before
  // it leaves keysDown_. The list stores indices, not pointers, because script_.keys may
  // reallocate as it grows.
  for (auto& [key, index] : keysDown_) script_.keys[index].to = t;
  for (int k = int(Key::A); k <= int(Key::Shift); ++k) {
    Key key = Key(k);
    if (key == Key::F11) continue;  // the window's full-screen switch, not play
    // A key pressed and released within one frame passes both tests and leaves a hold with equal
    // times, which the player releases one frame later.
    if (in.keyPressed(key)) {
      keysDown_.push_back({key, script_.keys.size()});
      script_.keys.push_back({keyName(key), t, t});
    }
    if (in.keyReleased(key))
      std::erase_if(keysDown_, [&](const std::pair<Key, size_t>& d) { return d.first == key; });
  }
}

// Works on a copy, so recording can go on afterwards. A held joystick drag gets a closing point
// with its last direction, since a steady stick has added none; an unfinished stroke ends at its
// last recorded point.
PointerScript PointerRecorder::script() const {
  PointerScript s = script_;
  if (down_ && onButton_ && !s.buttons.empty()) s.buttons.back().to = last_;
  if (down_ && !onStick_.empty() && !s.joystick.empty())
    s.joystick.back().push_back({last_, s.joystick.back().back().world});
  return s;
}

}  // namespace ink
