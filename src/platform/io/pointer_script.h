// Recorded pointer input: strokes of timed world points. Level files carry one as their
// reference solution; `--record` writes one and `--replay` plays one back.
//
// JSON form: {"strokes": [[[t, x, y], [t, x, y], ...], ...]}
//   t: seconds since the level started, 0 to kMaxSeconds, never going backwards; x, y: world
//   units, within ±kMaxCoordinate. The pointer goes down at a stroke's first point, moves
//   through the others and comes up at its last.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

namespace ink {

class Engine;

struct PointerPoint {
  double t = 0;
  Vec2 world;
  bool operator==(const PointerPoint&) const = default;
};

struct PointerScript {
  // A script lasts at most an hour: a play that long is already far beyond any level, and a
  // replay ends 30 s after its last point, so a point at t = 1e300 would never let it end.
  static constexpr double kMaxSeconds = 3600;
  static constexpr double kMaxCoordinate = 1e5;  // world units, as for placed objects

  std::vector<std::vector<PointerPoint>> strokes;

  nlohmann::json toJson() const;
  // Null on failure with `error` naming the JSON path inside `value` ("/strokes/2/0: ...").
  static bool fromJson(const nlohmann::json& value, PointerScript& out, std::string* error);
  // The text of a script file, or of a level file (its "meta"/"solution" is the script).
  // False with `error` one line naming the JSON path (the caller adds the file).
  static bool fromText(std::string_view text, PointerScript& out, std::string* error);
  double duration() const;  // time of the last point
  bool operator==(const PointerScript&) const = default;
};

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
  enum class Kind { Down, Move, Up };
  struct Event {
    double t;
    Kind kind;
    Vec2 world;
  };
  std::vector<Event> events_;
  double start_;
  size_t next_ = 0;
};

// Writes down the primary pointer as the engine saw it, one point per frame while held.
class PointerRecorder {
 public:
  explicit PointerRecorder(double startClock) : start_(startClock) {}
  // Call after each frame.
  void capture(Engine& engine);
  const PointerScript& script() const { return script_; }

 private:
  PointerScript script_;
  double start_;
  bool down_ = false;
};

}  // namespace ink
