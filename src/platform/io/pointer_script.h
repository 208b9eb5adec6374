// Recorded input: strokes of timed world points, HUD buttons held by the pointer, and keys held
// on the keyboard. Level files carry one as their reference solution; `--record` writes one and
// `--replay` plays one back.
//
// JSON form (only "strokes" is required; files with strokes alone stay valid):
//   {"strokes":  [[[t, x, y], [t, x, y], ...], ...],
//    "buttons":  [{"button": "Elevate Up", "from": t, "to": t}, ...],
//    "keys":     [{"key": "Up", "from": t, "to": t}, ...],
//    "joystick": [[[t, dx, dy], [t, dx, dy], ...], ...]}
//   t: seconds since the level started, 0 to kMaxSeconds, never going backwards; x, y: world
//   units, within ±kMaxCoordinate. The pointer goes down at a stroke's first point, moves
//   through the others and comes up at its last.
//   A button is held by the same pointer: it goes down on the centre of the named UI object at
//   `from` and comes up there at `to`, so a button hold may not overlap a stroke or another
//   hold. The name is the object's name, or a path of names ending in it ("Top/Home") when
//   names repeat; the first active object that matches is pressed. A key ("Up", "Left", "S":
//   names as keyFromName reads them) goes down at `from` and up at `to`, whatever the pointer
//   does meanwhile.
//   A joystick drag is the same pointer on the HUD's joystick (the first active one): it goes
//   down where the stick gives the first direction, moves through the others and comes up at
//   the last; dx, dy are the stick's direction, each −1..1, y up. Like a button hold it may not
//   overlap a stroke, a button hold or another drag. The keyboard's steering is in "keys".
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/input.h"

namespace ink {

class Engine;
class GameObject;
class Joystick;
class Scene;

struct PointerPoint {
  double t = 0;
  Vec2 world;
  bool operator==(const PointerPoint&) const = default;
};

// A button or key held from `from` to `to` (seconds since the level started).
struct HeldInput {
  std::string name;  // the button's object name or path; the key's name
  double from = 0;
  double to = 0;
  bool operator==(const HeldInput&) const = default;
};

struct PointerScript {
  // A script lasts at most an hour: a play that long is already far beyond any level, and a
  // replay ends 30 s after its last point, so a point at t = 1e300 would never let it end.
  static constexpr double kMaxSeconds = 3600;
  static constexpr double kMaxCoordinate = 1e5;  // world units, as for placed objects

  std::vector<std::vector<PointerPoint>> strokes;
  std::vector<HeldInput> buttons;
  std::vector<HeldInput> keys;
  // Joystick drags: each point's `world` is the stick's direction then, not a place.
  std::vector<std::vector<PointerPoint>> joystick;

  // "buttons", "keys" and "joystick" are written only when they hold something.
  nlohmann::json toJson() const;
  // False on failure with `error` naming the JSON path inside `value` ("/strokes/2/0: ...").
  static bool fromJson(const nlohmann::json& value, PointerScript& out, std::string* error);
  // The text of a script file, or of a level file (its "meta"/"solution" is the script).
  // False with `error` one line naming the JSON path (the caller adds the file).
  static bool fromText(std::string_view text, PointerScript& out, std::string* error);
  double duration() const;  // time of the last point or release
  bool operator==(const PointerScript&) const = default;
};

// The active object a button name or path of a script means (see above), or null.
GameObject* findScriptButton(Engine& engine, const std::string& nameOrPath);
// The joystick a script's drags steer: the first active one on the screen, or null.
Joystick* findScriptJoystick(Engine& engine);
// The shortest name or path of `object` that findScriptButton finds it by.
std::string scriptButtonName(Engine& engine, GameObject& object);

// Feeds a script into the engine's input, frame by frame, on the game clock.
class PointerPlayer {
 public:
  // `startClock`: the game clock at which the script's time 0 falls.
  PointerPlayer(const PointerScript& script, double startClock);
  // Queues the events due by the next frame; call right before engine.tick(). The next frame's
  // clock is the current one plus `nextFrameTime`.
  void feed(Engine& engine, double nextFrameTime);
  bool finished() const { return next_ >= events_.size(); }

 private:
  enum class Kind { Down, Move, Up, ButtonDown, ButtonUp, KeyDown, KeyUp, StickDown, StickMove, StickUp };
  struct Event {
    double t;
    Kind kind;
    Vec2 world;
    std::string button;
    Key key = Key::Unknown;
  };
  std::vector<Event> events_;
  double start_;
  size_t next_ = 0;
  Vec2 buttonAt_;            // where the held button was pressed (window pixels)
  bool buttonHeld_ = false;  // the press found its button
  bool stickHeld_ = false;   // the press found a joystick
};

// Writes down the input as the engine saw it: the primary pointer one point per frame while
// held, presses that begin on a UI button as button holds, and key holds.
class PointerRecorder {
 public:
  explicit PointerRecorder(double startClock) : start_(startClock) {}
  // Call after each frame.
  void capture(Engine& engine);
  // The recording so far; holds still going on end at the last frame captured.
  PointerScript script() const;

 private:
  void captureKeys(Engine& engine, double t);

  PointerScript script_;
  double start_;
  double last_ = 0;
  bool down_ = false;
  bool onButton_ = false;                         // the pointer held now went down on a button
  Handle<Joystick> onStick_;                      // ... or on this joystick
  std::vector<std::pair<Key, size_t>> keysDown_;  // key, index in script_.keys
};

}  // namespace ink
